/*
 * Shakes the screen by writing a random offset to the effect system on each move. request starts a
 * timed quake and requestLoop one that lasts until stop; move then scales a random point by the
 * power's amplitude, publishes it and advances the time. While nothing runs, move publishes zeros.
 * The state can be saved to a byte block and is checked in full before it is loaded.
 */
#include "game/character/uQuakeEffect.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uQuakeEffect, uAppUnit, 0);

namespace {
// Indexed by power, and not in rising order: power 3 is the weakest at 0.25, power 2 the strongest
// at 3.5.
constexpr f32 kAmplitude[uQuakeEffect::POWER_NUM] = {0.5f, 1.5f, 3.5f, 0.25f};

// Offsets of the state block.
enum : u32 { PAUSE = 0, ENDLESS = 1, INDEX = 4, POWER = 8, FRAME = 12, FRAME_MAX = 16, SPEED = 20, OFFSET = 32 };

void writeF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}

KxVector3 scaled(const KxVector3& v, f32 k) { return KxVector3(v.x * k, v.y * k, v.z * k); }
}  // namespace

// The index selects array entries in writeOffsets, so any value but 1 becomes 0.
uQuakeEffect::uQuakeEffect(s32 index) : mIndex(index == 1 ? 1 : 0) {}

void uQuakeEffect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mFrame", this, &mFrame);
  list->addField<KX_PROP_F32>("mFrameMax", this, &mFrameMax);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
  list->addAccessor<KX_PROP_S32>("mPower", this, &uQuakeEffect::getPower, &uQuakeEffect::setPower);
  list->addField<KX_PROP_VECTOR3>("mQuakeOffset", this, &mQuakeOffset);
  uAppUnit::registerProperties(list);
}

void uQuakeEffect::setup() {
  uAppUnit::setup();
  setDrawView(mIndex == 1 ? 2 : 1);
}

f32 uQuakeEffect::getAmplitude(s32 power) { return isPower(power) ? kAmplitude[power] : 0.0f; }

void uQuakeEffect::request(s32 power, f32 frames) {
  // An endless quake can't be replaced by a timed one; stop must come first. A running timed quake
  // simply starts over with the new power and length.
  if (mEndless || !isPower(power)) return;
  mPause = false;
  mPower = power;
  mFrame = 0.0f;
  mFrameMax = frames;
  mQuakeOffset = KxVector3();
}

void uQuakeEffect::requestLoop(s32 power) {
  if (!isPower(power)) return;
  mPause = false;
  mEndless = true;
  mFrameMax = 0.0f;
  mPower = power;
  mFrame = 0.0f;
  mQuakeOffset = KxVector3();
}

void uQuakeEffect::stop() {
  mEndless = false;
  // Puts a timed quake at its end. The offsets in the effect system are left for move to clear.
  mFrame = mFrameMax;
  mQuakeOffset = KxVector3();
}

void uQuakeEffect::writeOffsets(const KxVector3& camera, const KxVector3& raw) {
  if (sAppEffect* effects = sAppEffect::get()) {
    effects->mCameraQuakeOffset[mIndex] = camera;
    effects->mRawQuakeOffset[mIndex] = raw;
  }
}

void uQuakeEffect::move() {
  if (!isRunning()) {
    // Without these zeros the last random offset would stay in the effect system and hold the
    // camera off its place.
    writeOffsets(KxVector3(), KxVector3());
    return;
  }
  // e is the plain strength, f the one for the layout camera. Power 1 gives e = 1.5; a big-face
  // camera makes f 0.5, another camera with a quake scale of 0.5 makes it 0.75, and without a
  // layout f stays 1.5.
  f32 e = getAmplitude(mPower);
  f32 f = e;
  sAppUnit* units = sAppUnit::get();
  const auto* scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  if (const uAppLayout* layout = scene ? scene->getLayout() : nullptr)
    f = layout->isBigFaceCamera() ? e / 3.0f : e * layout->getQuakeScale();
  const sScenario* scenario = sScenario::get();
  // Only the strength drops to zero; the time below runs on, so a quake still ends on schedule.
  if (scenario && !scenario->mScreenQuake) e = f = 0.0f;

  // One point serves both offsets, so they differ in size but not in direction.
  const KxVector3 v = mRandom.getPointInBall();
  writeOffsets(scaled(v, f), scaled(v, e));
  // The cameras that shake their look-at point read the plain offset here.
  mQuakeOffset = scaled(v, e);

  mFrame += mSpeed * getDeltaTime();
  // With 8 frames and a step of 1, the eighth move gets here. An endless quake skips this, since
  // its maximum of 0 would end it at once.
  if (mFrame >= mFrameMax && !mEndless) {
    mFrame = mFrameMax;
    mQuakeOffset = KxVector3();
  }
}

void uQuakeEffect::save(u8* out) const {
  // Clears the gaps too, such as bytes 2, 3 and 24 to 31, so equal states give equal blocks.
  std::memset(out, 0, STATE_SIZE);
  out[PAUSE] = mPause;
  out[ENDLESS] = mEndless;
  kxWrite32(out + INDEX, u32(mIndex));
  kxWrite32(out + POWER, u32(mPower));
  writeF32(out + FRAME, mFrame);
  writeF32(out + FRAME_MAX, mFrameMax);
  writeF32(out + SPEED, mSpeed);
  writeF32(out + OFFSET, mQuakeOffset.x);
  writeF32(out + OFFSET + 4, mQuakeOffset.y);
  writeF32(out + OFFSET + 8, mQuakeOffset.z);
}

// The flags must be 0 or 1, the index and power in range and the floats finite: a NaN frame would
// never compare as past its maximum, and the quake would not end.
bool uQuakeEffect::check(const u8* in) {
  if (!in || in[PAUSE] > 1 || in[ENDLESS] > 1) return false;
  const u32 index = kxRead32(in + INDEX);
  if (index > 1 || !isPower(s32(kxRead32(in + POWER)))) return false;
  for (u32 o : {u32(FRAME), u32(FRAME_MAX), u32(SPEED), u32(OFFSET), u32(OFFSET + 4), u32(OFFSET + 8)})
    if (!std::isfinite(kxReadF32(in + o))) return false;
  return true;
}

bool uQuakeEffect::load(const u8* in) {
  // Checked before the first write, so a rejected block leaves the current quake as it was.
  if (!check(in)) return false;
  mPause = in[PAUSE];
  mEndless = in[ENDLESS];
  mIndex = s32(kxRead32(in + INDEX));
  mPower = s32(kxRead32(in + POWER));
  mFrame = kxReadF32(in + FRAME);
  mFrameMax = kxReadF32(in + FRAME_MAX);
  mSpeed = kxReadF32(in + SPEED);
  mQuakeOffset = KxVector3(kxReadF32(in + OFFSET), kxReadF32(in + OFFSET + 4), kxReadF32(in + OFFSET + 8));
  // The index may have changed with the load, so the view that setup chose is chosen again.
  setDrawView(mIndex != 0 ? 2 : 1);
  return true;
}
