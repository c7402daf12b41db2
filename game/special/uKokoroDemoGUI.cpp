#include "game/special/uKokoroDemoGUI.h"

#include "game/character/uScene.h"
#include "game/character/uAppLayout.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uKokoroDemoGUI, uAppGUI, 0);

void uKokoroDemoGUI::enter(u8 step) {
  mStep = step;
  mStepTime = STEP_FRAMES;
}

void uKokoroDemoGUI::start(s32 kind) {
  if (kind < 0 || kind > 2) return;
  mKind = kind;
  mDone = false;
  if (kind == 0) {
    enter(STEP_OPEN);
    return;
  }
  const sScenario* s = sScenario::get();
  uScene* scene = s ? s->getScene() : nullptr;
  mLook = scene && scene->getCharacterPosition(LOOK_CHARACTER, 0) > 0;
  if (kind == 1 && scene)
    if (uAppLayout* layout = scene->getLayout()) layout->setCamera(mLook ? CAMERA_LOOK_ON : CAMERA_LOOK_OFF);
  enter(STEP_OPEN_SCENE);
}

void uKokoroDemoGUI::requestChange(s32 kind) {
  mChangeKind = kind;
  enter(STEP_CHANGE);
}

void uKokoroDemoGUI::requestMeter(s32 look, s32 from, s32 to) {
  mMeter[0] = look;
  mMeter[1] = from;
  mMeter[2] = to;
  enter(STEP_METER);
}

void uKokoroDemoGUI::requestClose() { enter(STEP_CLOSE); }

void uKokoroDemoGUI::move() {
  uAppGUI::move();
  if (mStep == STEP_IDLE) return;
  const f32 dt = getDeltaTime();
  mStepTime = mStepTime > dt ? mStepTime - dt : 0.0f;
  if (mStepTime > 0.0f) return;
  if (mStep == STEP_OPEN || mStep == STEP_OPEN_SCENE) mDone = true;
  mStep = STEP_IDLE;
}

// Block: the step byte.
void uKokoroDemoGUI::saveState(cSaveBlock& out) const { out.putU8(0, mStep); }

bool uKokoroDemoGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uKokoroDemoGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mStep = in.getU8(0);
  return true;
}
