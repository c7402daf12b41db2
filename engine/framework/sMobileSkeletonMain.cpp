#include "engine/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(sMobileSkeletonMain, sMain, 0);

void sMobileSkeletonMain::update() { sMain::update(); }
