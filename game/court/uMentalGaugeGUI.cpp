#include "game/court/uMentalGaugeGUI.h"

#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uMentalGaugeGUI, uAppGUI, 0);

namespace {
f32 countDown(f32 t, f32 dt) { return t > dt ? t - dt : 0.0f; }
}  // namespace

void uMentalGaugeGUI::move() {
  uAppGUI::move();
  const f32 dt = getDeltaTime();
  if (mBusyTime > 0.0f) mBusyTime = countDown(mBusyTime, dt);
  if (mDamageTime > 0.0f) mDamageTime = countDown(mDamageTime, dt);
}

void uMentalGaugeGUI::appear() {
  if (mShown) return;
  mShown = true;
  mBusyTime = MOVE_FRAMES;
}

void uMentalGaugeGUI::disappear() {
  if (!mShown) return;
  mShown = false;
  mBusyTime = MOVE_FRAMES;
}

void uMentalGaugeGUI::setForceIn() {
  mShown = true;
  mBusyTime = 0.0f;
}

s32 uMentalGaugeGUI::segmentsOf(s32 life) {
  if (life <= 0) return 0;
  if (life >= LIFE_MAX) return LIFE_MAX / SEGMENT_LIFE;
  return (life + SEGMENT_LIFE - 1) / SEGMENT_LIFE;
}

void uMentalGaugeGUI::applyDamage() {
  if (sAppSound* sound = sAppSound::get()) {
    sound->playSe(SE_KIND_DAMAGE, SE_NO_DAMAGE);
    sound->vibrate();
  }
  if (sScenario* s = sScenario::get()) {
    // The damage is a script value: a loss past the life leaves 0.
    const s64 life = s64(s->getLife()) - s64(mDamage);
    s->setLife(life > 0 ? s32(life) : 0);
    mSegment = segmentsOf(s->getLife());
  }
  mDamageTime = DAMAGE_FRAMES;
  mDamageMark = true;
}

void uMentalGaugeGUI::refresh() {
  if (const sScenario* s = sScenario::get()) mSegment = segmentsOf(s->getLife());
  if (mDamageMark) {
    mDamage = 0;
    mDamageMark = false;
  }
}

// Block: the shown byte.
void uMentalGaugeGUI::saveState(cSaveBlock& out) const { out.putU8(0, mShown ? 1 : 0); }

bool uMentalGaugeGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uMentalGaugeGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mShown = in.getU8(0) != 0;
  return true;
}
