#include "game/framework/sAppArea.h"

KX_DEFINE_DTI(sAppArea, sArea, 0);

void sAppArea::request(const KxDTI* area) { sArea::request(area); }
