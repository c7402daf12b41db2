#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uKokoroScope, uAppUnit, 0);

namespace {
f32 countDown(f32 t, f32 dt) { return t > dt ? t - dt : 0.0f; }
}  // namespace

void uKokoroScope::move() {
  uAppUnit::move();
  mTurnTime = countDown(mTurnTime, getDeltaTime());
  mResetTime = countDown(mResetTime, getDeltaTime());
}

void uKokoroScope::reset() {
  mPage = 0;
  mTurnTime = 0.0f;
  mResetTime = TURN_FRAMES;
  ++mResetCount;
}
