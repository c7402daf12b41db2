#include "game/character/uQuakeEffect.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uQuakeEffect, uAppUnit, 0);

namespace {
constexpr f32 kAmplitude[uQuakeEffect::POWER_NUM] = {0.5f, 1.5f, 3.5f, 0.25f};

void writeF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}
}  // namespace

uQuakeEffect::uQuakeEffect(s32 index) : mIndex(index & 1) {}

void uQuakeEffect::setup() {
  uAppUnit::setup();
  setDrawView(mIndex == 0 ? 1 : 2);
}

f32 uQuakeEffect::getAmplitude(s32 power) { return power >= 0 && power < POWER_NUM ? kAmplitude[power] : 0.0f; }

void uQuakeEffect::request(s32 power, f32 frames) {
  if (mEndless) return;
  mPause = false;
  mPower = power;
  mFrame = 0.0f;
  mFrameMax = frames;
  mQuakeOffset = KxVector3();
}

void uQuakeEffect::requestEndless(s32 power) {
  mPause = false;
  mEndless = true;
  mPower = power;
  mFrame = mFrameMax = 0.0f;
  mQuakeOffset = KxVector3();
}

void uQuakeEffect::stop() {
  mEndless = false;
  mFrame = mFrameMax;
  mQuakeOffset = KxVector3();
}

f32 uQuakeEffect::nextUnit() {
  mRandom ^= mRandom << 13;
  mRandom ^= mRandom >> 17;
  mRandom ^= mRandom << 5;
  return f32(mRandom >> 8) / f32(1u << 23) - 1.0f;
}

void uQuakeEffect::writeOffsets(const KxVector3& camera, const KxVector3& raw) {
  if (sAppEffect* effects = sAppEffect::get()) {
    effects->mCameraQuakeOffset[mIndex] = camera;
    effects->mRawQuakeOffset[mIndex] = raw;
  }
}

void uQuakeEffect::move() {
  if (!isRunning()) {
    writeOffsets(KxVector3(), KxVector3());
    return;
  }
  // A point inside the unit ball, by rejection.
  KxVector3 p;
  do {
    p = KxVector3(nextUnit(), nextUnit(), nextUnit());
  } while (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f);
  const f32 a = getAmplitude(mPower);
  mQuakeOffset = KxVector3(p.x * a, p.y * a, p.z * a);

  KxVector3 camera = mQuakeOffset;
  sAppUnit* units = sAppUnit::get();
  auto* scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  if (uAppLayout* layout = scene && scene->isAlive() ? scene->getLayout() : nullptr) {
    const f32 k = layout->getQuakeFactor();
    camera = layout->isCloseUpCamera() ? KxVector3(camera.x / 3.0f, camera.y / 3.0f, camera.z / 3.0f)
                                       : KxVector3(camera.x * k, camera.y * k, camera.z * k);
  }
  const sScenario* scenario = sScenario::get();
  if (scenario && !scenario->mScreenQuake)
    writeOffsets(KxVector3(), KxVector3());
  else
    writeOffsets(camera, mQuakeOffset);

  mFrame += mSpeed * getDeltaTime();
  if (!mEndless && mFrame >= mFrameMax) stop();
}

void uQuakeEffect::saveState(u8* out) const {
  std::memset(out, 0, STATE_SIZE);
  kxWrite32(out, u32(mPower));
  writeF32(out + 4, mFrame);
  writeF32(out + 8, mFrameMax);
  writeF32(out + 12, mSpeed);
  out[16] = mPause;
  out[17] = mEndless;
  writeF32(out + 20, mQuakeOffset.x);
  writeF32(out + 24, mQuakeOffset.y);
  writeF32(out + 28, mQuakeOffset.z);
  kxWrite32(out + 32, mRandom);
}

bool uQuakeEffect::loadState(const u8* in) {
  if (!in) return false;
  const s32 power = s32(kxRead32(in));
  if (power < 0 || power >= POWER_NUM || in[16] > 1 || in[17] > 1) return false;
  const u32 floats[] = {4, 8, 12, 20, 24, 28};
  for (u32 o : floats)
    if (!std::isfinite(kxReadF32(in + o))) return false;
  mPower = power;
  mFrame = kxReadF32(in + 4);
  mFrameMax = kxReadF32(in + 8);
  mSpeed = kxReadF32(in + 12);
  mPause = in[16];
  mEndless = in[17];
  mQuakeOffset = KxVector3(kxReadF32(in + 20), kxReadF32(in + 24), kxReadF32(in + 28));
  mRandom = kxRead32(in + 32);
  if (mRandom == 0) mRandom = 0x2545f491u;  // the generator never leaves 0
  return true;
}
