/*
 * Eases one time factor with an interpolator and multiplies it by the main delta time. set() loads
 * the interpolator, and only an immediate change writes the factor there and then; otherwise
 * update() advances the ease and derives both published values, so it has to run once per frame.
 * The constructor and reset() both leave a finished ease resting at 1.0.
 */
#include "engine/framework/sAppDeltaTime.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppDeltaTime, cSystem, 0);

std::atomic<sAppDeltaTime*> sAppDeltaTime::spInstance{nullptr};

namespace {
f32 mainDeltaTime() {
  const sMain* main = sMain::get();
  return main ? main->getDeltaTime() : 1.0f;
}
}  // namespace

sAppDeltaTime::sAppDeltaTime() {
  set(0, true, 1.0f, 1.0f);
  spInstance.store(this, std::memory_order_release);
}

sAppDeltaTime::~sAppDeltaTime() {
  kxReleaseInstance(spInstance, this);
}

void sAppDeltaTime::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mInterPolation", this, &mInterPolation);
  list->addField<KX_PROP_F32>("mAppDeltaTime", this, &mAppDeltaTime, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_F32>("mCurrentDeltaTime", this, &mCurrentDeltaTime, KX_PROP_NO_TABLE);
}

void sAppDeltaTime::set(u32 easing, bool immediate, f32 target, f32 duration) {
  mInterPolation.mMode = easing;
  mInterPolation.mStart = mAppDeltaTime;
  mInterPolation.mEnd = target;
  // A negative duration leaves mTime alone as well, so after a finished ease the new one counts as
  // finished too.
  if (duration >= 0.0f) {
    mInterPolation.mTime = 0.0f;
    mInterPolation.mDuration = duration;
  }
  if (immediate) {
    // Marks the ease as over, so that the next update() does not replay it from mStart.
    mInterPolation.mTime = mInterPolation.mDuration;
    mAppDeltaTime = target;
  }
}

void sAppDeltaTime::update() {
  const f32 delta = mainDeltaTime();
  // The ease runs on the unscaled main delta, so a factor of 0 cannot stall it. With mTime 9,
  // delta 2 and duration 10 the clamp gives 10, not 11.
  mInterPolation.mTime = std::min(mInterPolation.mTime + delta, mInterPolation.mDuration);
  mAppDeltaTime = mInterPolation.getValue();
  mCurrentDeltaTime = mAppDeltaTime * delta;
}

bool sAppDeltaTime::isChanging() const {
  // 2^-23: a duration this short has already ended.
  if (mInterPolation.mDuration <= 1.0f / 8388608.0f) return false;
  return mInterPolation.mTime < mInterPolation.mDuration;
}

void sAppDeltaTime::reset() {
  mInterPolation.mMode = 0;
  mInterPolation.mStart = 1.0f;
  mInterPolation.mEnd = 1.0f;
  mInterPolation.mTime = 1.0f;
  mInterPolation.mDuration = 1.0f;
  mAppDeltaTime = 1.0f;
  mCurrentDeltaTime = 1.0f;
}
