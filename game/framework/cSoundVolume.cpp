/*
 * Moves a volume linearly toward its target and packs the three floats of the fade for saving. set
 * works out one step per frame, update adds it until the target is met, and a step of zero means
 * no fade is running, whatever the target holds.
 */
#include "game/framework/cSoundVolume.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cSoundVolume, cAppObjSystem, 0);

void cSoundVolume::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("ボリューム", this, &mVolume);
  list->addField<KX_PROP_F32>("変化量", this, &mStep);
  list->addField<KX_PROP_F32>("目標ボリューム", this, &mTarget);
}

void cSoundVolume::set(f32 target, u32 ms) {
  mTarget = target;
  const f32 frames = f32(ms) / FRAME_MS;
  if (frames == 0.0f) {
    mVolume = target;
    mStep = 0.0f;
    return;
  }
  mStep = (target - mVolume) / frames;
}

void cSoundVolume::update(f32 deltaFrames) {
  f32 next = mVolume + mStep * deltaFrames;
  // The step's sign tells which side to test, so overshoot is cut: 1 to 0 in 100 ms steps by about
  // -0.333, and two updates of 2 frames give 0.333, then 0.
  if ((mStep < 0.0f && next <= mTarget) || (mStep > 0.0f && next >= mTarget)) {
    next = mTarget;
    mStep = 0.0f;
  }
  mVolume = next;
}

namespace {
void putF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}
}  // namespace

void cSoundVolume::save(u8* record) const {
  putF32(record, mVolume);
  putF32(record + 4, mStep);
  putF32(record + 8, mTarget);
}

bool cSoundVolume::load(const u8* record) {
  const f32 v = kxReadF32(record), step = kxReadF32(record + 4), target = kxReadF32(record + 8);
  // A damaged record's NaN would reach the mix through every product.
  if (!std::isfinite(v) || !std::isfinite(step) || !std::isfinite(target)) return false;
  mVolume = v;
  mStep = step;
  mTarget = target;
  return true;
}
