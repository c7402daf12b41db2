/*
 * Runs flashes as a small state machine on top of a master fader: request enters the show state,
 * move lowers the cover, waits out the pause and either starts the next flash or calls stop. Times
 * count down in mTime, which both states share.
 */
#include "game/framework/uFlashEffect.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFade.h"

KX_DEFINE_DTI(uFlashEffect, uAppUnit, 0);

void uFlashEffect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mFadeTime", this, &mFadeTime);
  list->addField<KX_PROP_F32>("mTime", this, &mTime);
  list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  uAppUnit::registerProperties(list);
}

void uFlashEffect::setup() {
  uAppUnit::setup();
  setDrawView(mIndex == 0 ? 1 : 2);
}

void uFlashEffect::request(s32 count, f32 fadeTime, f32 offTime) {
  mFadeTime = fadeTime;
  mOffTime = offTime;
  mTime = fadeTime;
  mCount = count;
  mRno = RNO_SHOW;
}

void uFlashEffect::cover(f32 level) {
  sAppFade* fade = sAppFade::get();
  // Zero frames make the fader take the level at once.
  if (uMasterFader* m = fade ? fade->mpMasterFader[mIndex].get() : nullptr) m->request(mColor, level, level, 0);
}

void uFlashEffect::stop() {
  mTime = 0.0f;
  mCount = 0;
  mFadeTime = 0.0f;
  mOffTime = 0.0f;
  mRno = RNO_IDLE;
  cover(0.0f);
}

void uFlashEffect::move() {
  const f32 dt = getDeltaTime();
  switch (mRno) {
    case RNO_SHOW:
      if (mTime > 0.0f) {
        // With a fade time of 10, mTime 10 gives 0.6 and mTime 5 gives 0.3.
        cover(mTime < mFadeTime ? 0.6f * mTime / mFadeTime : 0.6f);
        mTime -= dt;
      }
      if (mTime <= 0.0f) {
        mTime = mOffTime;
        mRno = RNO_PAUSE;
      }
      break;
    case RNO_PAUSE:
      if (mTime > 0.0f) mTime -= dt;
      if (mTime <= 0.0f) {
        // The flash just shown is still counted, so 3 gives three flashes, and 1 or less gives
        // one.
        if (mCount < 2) {
          stop();
        } else {
          --mCount;
          mTime = mFadeTime;
          mRno = RNO_SHOW;
        }
      }
      break;
    default: break;
  }
}
