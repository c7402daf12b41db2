#include "game/special/uInsightGUI.h"

#include "engine/model/uModelMotion.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInsightGUI, uAppGUI, 0);

namespace {
uCharacter* character(s32 id) {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return scene && id != 0 ? scene->getCharacter(id, 0) : nullptr;
}
}  // namespace

void uInsightGUI::setup() {
  uAppGUI::setup();
  if (const sScenario* s = sScenario::get()) {
    const s32* start = s->mInsightInfo.mStartValue;
    mTarget = start[0];
    if (uCharacter* c = character(mTarget)) c->setAction(start[1]);
  }
}

void uInsightGUI::move() {
  uAppGUI::move();
  if (mStateReq == STATE_CLOSE) {
    mState = STATE_CLOSED;
    mStateReq = -1;
  }
}

void uInsightGUI::requestState(s32 state) {
  if (state == STATE_ANSWERED) {
    mState = state;
    mStateReq = -1;
  } else if (state == STATE_CLOSE) {
    mState = state;
    mStateReq = state;
  }
}

void uInsightGUI::clearTargetLayer() {
  uCharacter* c = character(mTarget);
  if (!c) return;
  if (uModel::Motion* layer = c->getMotion(TARGET_LAYER)) {
    layer->setMotionNo(LAYER_CLEAR_MOTION);
    layer->mInterFrame = LAYER_CLEAR_FRAMES;
  }
}
