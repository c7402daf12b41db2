/*
 * Drives one gauge out of a table row chosen by mIndex, with mLevel picking the entry inside the
 * row. The look methods set sequences at once, while update runs the timed part: an optional
 * needle swing, then the state in which the sound repeats. startSwing and turnOn are the two ways
 * in, and mPointing and mLevel should be set before them, since both decide the path and the look.
 */
#include "game/special/cKokoroScopeEmotion.h"

#include <cmath>

#include "engine/core/KxRandom.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(cKokoroScopeEmotion, cAppObjUnit, 0);

namespace {
// The six gauge sequences are indexed by level, so row 0 at level 3 plays 1000089.
constexpr cKokoroScopeEmotion::Row kRows[cKokoroScopeEmotion::EMOTION_NUM] = {
    {{7, 4, 5}, {1000018, 1000087, 1000088, 1000089, 1000106, 1000134}, 1000056, 1000133, -27.0f, -70.0f, 210,
     {1000120, 1000119}, {1000112, 1000111}},
    {{11, 12, 13}, {1000022, 1000095, 1000096, 1000097, 1000108, 1000138}, 1000058, 1000137, 207.0f, 250.0f, 213,
     {1000124, 1000123}, {1000116, 1000115}},
    {{8, 9, 10}, {1000020, 1000091, 1000092, 1000093, 1000107, 1000136}, 1000057, 1000135, 27.0f, 70.0f, 211,
     {1000122, 1000121}, {1000114, 1000113}},
    {{14, 15, 16}, {1000024, 1000098, 1000099, 1000100, 1000109, 1000140}, 1000059, 1000139, 152.0f, 109.0f, 212,
     {1000126, 1000125}, {1000118, 1000117}},
};
// The last entry is the first of four consecutive sequences: level 5 with variant 3 gives 1000130.
constexpr s32 kEffect[cKokoroScopeEmotion::LEVEL_MAX + 1] = {1000012, 1000013, 1000014, 1000015, 1000110, 1000127};
constexpr s32 SEQ_POINTING4_EFFECT = 1000016, SEQ_POINTING5_EFFECT = 1000131;

bool isMoviePlaying() {
  const sScenario* s = sScenario::get();
  return s && s->isMovieAnimePlaying();
}

void play(cGUIInstAnimation* instance, s32 sequence) {
  if (instance) instance->setSequenceId(sequence);
}
}  // namespace

const cKokoroScopeEmotion::Row* cKokoroScopeEmotion::getRow(u32 index) {
  return index < EMOTION_NUM ? &kRows[index] : nullptr;
}

s32 cKokoroScopeEmotion::getEffectSequence(s32 level, s32 variant) {
  if (level < 0 || level > LEVEL_MAX) return kEffect[0];
  return level == LEVEL_MAX ? kEffect[LEVEL_MAX] + variant : kEffect[level];
}

s32 cKokoroScopeEmotion::pickVariant(u32 first, u32 second) {
  // Remainders 0 to 39 are 40 of the 100 possible ones, hence the 40 % chance.
  if (first % 100 <= 39) return 0;
  return s32(second % 3) + 1;
}

// Resets the state and step but not the level, the pointing value or the swing flag, which keep
// what they had.
void cKokoroScopeEmotion::initialize(u32 index, cGUIInstAnimation* needle, cGUIInstAnimation* gauge,
                                     cGUIInstAnimation* effect) {
  mIndex = index;
  mpNeedle = needle;
  mpGauge = gauge;
  mpEffect = effect;
  mState = STATE_OFF;
  mStep = 0;
}

void cKokoroScopeEmotion::setLevel(s32 level) { mLevel = level < 0 ? 0 : (level > LEVEL_MAX ? LEVEL_MAX : level); }

void cKokoroScopeEmotion::setNeedle(f32 degrees) {
  if (mpNeedle) mpNeedle->setRotationZ(degrees);
}

f32 cKokoroScopeEmotion::getNeedleAngle() const {
  return mpNeedle ? mpNeedle->getRotationZ() : 0.0f;
}

void cKokoroScopeEmotion::refresh() {
  const Row* row = getRow(mIndex);
  if (!row) return;
  // Indexes the table without a check, so mLevel has to be within 0-5, as setLevel keeps it.
  play(mpGauge, row->gauge[mLevel]);
  // While pointing, levels 0-3 leave the needle swung out; levels 4 and 5 keep it at rest.
  const bool swung = mPointing == 1 && mLevel != 4 && mLevel != 5;
  setNeedle(swung ? row->swing : row->rest);
  s32 variant = 0;
  if (mLevel == LEVEL_MAX) {
    const u32 first = gKxRandom.getU32();
    // The second number is drawn only when the first did not already settle on variant 0.
    variant = pickVariant(first, first % 100 <= 39 ? 0 : gKxRandom.getU32());
  }
  play(mpEffect, getEffectSequence(mLevel, variant));
}

void cKokoroScopeEmotion::startSwing() {
  mMute = false;
  mState = mPointing == 1 ? STATE_SWING : STATE_SWITCH_ON;
  mStep = 0;
}

void cKokoroScopeEmotion::turnOn() {
  mMute = false;
  refresh();
  mState = STATE_ON;
  mStep = 0;
}

void cKokoroScopeEmotion::setPointingLook() {
  const Row* row = getRow(mIndex);
  if (!row) return;
  if (mLevel == 5) {
    play(mpGauge, row->pointing5);
    play(mpEffect, SEQ_POINTING5_EFFECT);
  } else if (mLevel == 4) {
    play(mpGauge, row->pointing4);
    play(mpEffect, SEQ_POINTING4_EFFECT);
  } else {
    play(mpGauge, SEQ_POINTING_OTHER);
    play(mpEffect, kEffect[0]);
  }
}

void cKokoroScopeEmotion::hover() {
  if (const Row* row = getRow(mIndex)) play(mpGauge, row->hover[mLevel > 0 ? 1 : 0]);
}

void cKokoroScopeEmotion::decide() {
  if (const Row* row = getRow(mIndex)) play(mpGauge, row->decide[mLevel > 0 ? 1 : 0]);
}

void cKokoroScopeEmotion::pulse(f32 delta) {
  if (mLevel == 0 || isMoviePlaying()) {
    // Keeps the timer full, so the sound comes with the next update once the level rises or the
    // movie ends.
    mSeTimer = SE_FRAMES;
    return;
  }
  mSeTimer += delta;
  if (mSeTimer <= SE_FRAMES) return;
  if (!mMute)
    if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, getRow(mIndex)->se);
  // Keeps the overshoot so the rhythm does not drift: 30 + 2 = 32 plays and leaves 2. A delta
  // spanning several periods still plays once.
  mSeTimer = std::fmod(mSeTimer, SE_FRAMES);
}

void cKokoroScopeEmotion::update(f32 delta) {
  const Row* row = getRow(mIndex);
  if (!row) return;
  mDelta = delta;
  switch (mState) {
    case STATE_SWING:
      if (mStep == 0) {
        // The swing waits here until mSwingGo is set from outside; it is not cleared in this
        // class.
        if (!mSwingGo) break;
        mTime = 0.0f;
        // Levels 4 and 5 skip the needle movement and are refreshed in this same update.
        mStep = mLevel == 4 || mLevel == 5 ? 2 : 1;
      }
      if (mStep == 1) {
        f32 t = mTime / SWING_FRAMES;
        if (t >= 1.0f) {
          t = 1.0f;
          mStep = 2;
        }
        // Row 0 halfway, at mTime 3.5, stands at -27 + 0.5 * (-70 + 27) = -48.5 degrees. The end
        // is clamped to exactly the swing angle, and the refresh follows one update later.
        setNeedle(row->rest + t * (row->swing - row->rest));
        mTime += delta;
        break;
      }
      if (mStep == 2) {
        refresh();
        mState = STATE_ON;
        mStep = 0;
        // After a swing the gauge comes on silently: its timer runs, but no sound plays until the
        // flag is cleared, as startSwing and turnOn do.
        mMute = true;
      }
      break;
    case STATE_SWITCH_ON:
      // Turns on without a refresh, so the look set before stays.
      mState = STATE_ON;
      mStep = 0;
      break;
    case STATE_ON:
      if (mStep == 0) {
        mStep = 1;
        // Starts full, so the pulse below exceeds the limit with any positive delta and sounds at
        // once.
        mSeTimer = SE_FRAMES;
      }
      pulse(delta);
      break;
    default: break;
  }
}
