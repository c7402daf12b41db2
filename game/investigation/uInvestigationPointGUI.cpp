#include "game/investigation/uInvestigationPointGUI.h"

#include <algorithm>

#include "game/framework/sAppCamera.h"

KX_DEFINE_DTI(uInvestigationPointGUI, uAppGUI, 0);

namespace {

constexpr f32 kLayoutW = 1066.0f, kLayoutH = 640.0f;

f32 longSide() {
  const sAppCamera* c = sAppCamera::get();
  return c ? f32(std::max(std::max(c->mScreenWidth, c->mScreenHeight), 1)) : 1.0f;
}
f32 shortSide() {
  const sAppCamera* c = sAppCamera::get();
  return c ? f32(std::max(std::min(c->mScreenWidth, c->mScreenHeight), 1)) : 1.0f;
}

}  // namespace

void uInvestigationPointGUI::setup() {
  uAppGUI::setup();
  // The cursor starts hidden.
  setShown(false);
}

void uInvestigationPointGUI::move() {
  uAppGUI::move();
  if (mState == STATE_OPEN) mIdleReached = true;
  if (mState == STATE_DECIDE) {
    setShown(false);
    mState = STATE_IDLE;
    mIdleReached = false;
  }
}

void uInvestigationPointGUI::open() {
  setShown(true);
  mState = STATE_OPEN;
  mIdleReached = false;
}

void uInvestigationPointGUI::close() {
  // A decide runs to its end and hides the cursor itself.
  if (mState == STATE_DECIDE) return;
  setShown(false);
  mState = STATE_IDLE;
  mIdleReached = false;
}

void uInvestigationPointGUI::decide() {
  mState = STATE_DECIDE;
  mIdleReached = true;
}

f32 uInvestigationPointGUI::toLayoutX(f32 px) { return px * kLayoutW / longSide(); }
f32 uInvestigationPointGUI::toLayoutY(f32 px) { return px * kLayoutH / shortSide(); }
f32 uInvestigationPointGUI::fromLayoutX(f32 u) { return longSide() * u / kLayoutW; }
f32 uInvestigationPointGUI::fromLayoutY(f32 u) { return shortSide() * u / kLayoutH; }
