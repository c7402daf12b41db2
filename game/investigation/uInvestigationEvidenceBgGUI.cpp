#include "game/investigation/uInvestigationEvidenceBgGUI.h"

KX_DEFINE_DTI(uInvestigationEvidenceBgGUI, uAppUnit, 0);
