#include "game/framework/uLineEffect.h"

#include "engine/core/sResource.h"

KX_DEFINE_DTI(uLineEffect, uAppUnit, 0);

void uLineEffect::setup() {
  uAppUnit::setup();
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rScheduler::DTI, TIMELINE_PATH, sResource::REQUEST_NOW);
    mPlayer.setScheduler(kxCast<rScheduler>(r));
    if (r) r->release();  // the player holds its own reference
  }
  mPlayer.mLoop = false;
  mPlayer.setPause(true);
  mPlayer.setShown(false);
  mPlayer.setup();
  // Start.
  mPlayer.setPause(false);
  if (mPlayer.getData()) mPlayer.setFrame(0);
  mPlayer.setShown(true);
  setState(STATE_LOOP);
}

void uLineEffect::move() {
  switch (getState()) {
    case STATE_LOOP:
      if (mPlayer.getFrame() > LOOP_LAST && mPlayer.getData()) mPlayer.setFrame(LOOP_FIRST);
      break;
    case STATE_END:
      if (mPlayer.getFrameF() + 1.0f >= f32(mPlayer.getFrameNum())) {
        mPlayer.setShown(false);
        mPlayer.setPause(true);
        kill();  // with the units of its timeline
        setState(STATE_IDLE);
      }
      break;
    default: break;
  }
  mPlayer.move();
}

void uLineEffect::kill() {
  mPlayer.kill();
  uAppUnit::kill();  // nothing for a fixed unit or one already past active
}
