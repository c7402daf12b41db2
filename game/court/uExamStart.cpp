#include "game/court/uExamStart.h"

KX_DEFINE_DTI(uExamStart, uAppUnit, 0);

void uExamStart::move() {
  uAppUnit::move();
  if (mState < STATE_END) ++mState;
}
