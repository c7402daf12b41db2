#include "game/court/uObjectionGUI.h"

KX_DEFINE_DTI(uObjectionGUI, uAppGUI, 0);

void uObjectionGUI::move() {
  uAppGUI::move();
  if (mTime > 0.0f) mTime = mTime > getDeltaTime() ? mTime - getDeltaTime() : 0.0f;
}

void uObjectionGUI::request(s32 kind, s32 speaker, s32) {
  mKind = kind;
  mSpeaker = speaker;
  ++mRequestCount;
  mTime = SHOUT_FRAMES;
}
