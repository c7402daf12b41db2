#include "game/special/uInsightDemoGUI.h"

KX_DEFINE_DTI(uInsightDemoGUI, uAppGUI, 0);

void uInsightDemoGUI::requestDemo(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) return;
  mDemoKind = kind;
  mFrame = 0.0f;
  mPlaying = true;
  mDone = false;
}

void uInsightDemoGUI::move() {
  uAppGUI::move();
  if (!mPlaying) return;
  mFrame += getDeltaTime();
  if (mFrame >= DEMO_FRAMES) {
    mPlaying = false;
    mDone = true;
  }
}
