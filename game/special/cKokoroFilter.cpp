/*
 * Tints the screen by writing a colour and strength into one full-screen plane on each update. A
 * caller creates the plane, fills the slots with clear and add, then calls start; update steps the
 * state, lets tint turn the elapsed time into a colour, and advances the time last. All timing
 * hangs on mTime, which counts from the start of the current slot's pass.
 */
#include "game/special/cKokoroFilter.h"

#include <algorithm>

#include "engine/core/sResource.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(cKokoroFilter, KxObject, 0);

namespace {
// The fourth value of each colour is not used.
constexpr f32 kColor[cKokoroFilter::SLOT_NUM][3] = {{0.8f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.26f, 1.0f},
                                                     {1.0f, 0.95f, 0.0f}};

bool isMoviePlaying() {
  const sScenario* s = sScenario::get();
  return s && s->isMovieAnimePlaying();
}
}  // namespace

// Leaves `out` untouched when it returns false, so the result has to be tested before the colour
// is used.
bool cKokoroFilter::getColor(s32 emotion, f32 out[3]) {
  if (emotion < 0 || u32(emotion) >= SLOT_NUM) return false;
  for (u32 i = 0; i < 3; ++i) out[i] = kColor[emotion][i];
  return true;
}

void cKokoroFilter::create() {
  if (mpPlane.get()) return;
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  auto* plane = new uImagePlaneFilter;
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rTexture::DTI, TEXTURE_PATH, sResource::REQUEST_NOW);
    plane->setTexture(kxCast<rTexture>(r));
    if (r) r->release();  // the plane holds its own reference
  }
  plane->setDrawView(1);
  plane->setShown(false);
  plane->mColor = KxVector4(0, 0, 0, 0);
  // The plane is remembered only once the unit line has taken it; if that fails it is deleted
  // here, and a later create tries again.
  if (!units->addUnit(plane, sAppUnit::LINE_GUI_00, 0)) {
    delete plane;
    return;
  }
  mpPlane = plane;
}

void cKokoroFilter::release() {
  if (uImagePlaneFilter* plane = mpPlane.get()) plane->kill();
  mpPlane = nullptr;
}

// Drops the emotions but leaves the state and mRow alone; start must follow to match the state to
// the new count.
void cKokoroFilter::clear() {
  mCount = 0;
  for (s32& e : mEmotion) e = -1;
}

// A fifth emotion is dropped. The value itself is not checked here: one outside 0-3 takes up a
// slot that tints nothing.
void cKokoroFilter::add(s32 emotion) {
  if (mCount < SLOT_NUM) mEmotion[mCount++] = emotion;
}

void cKokoroFilter::start() {
  uImagePlaneFilter* plane = mpPlane.get();
  if (mCount > 0) {
    if (plane) plane->setShown(true);
    mTime = 0.0f;
    mState = STATE_FADE_IN;
  } else {
    if (plane) plane->setShown(false);
    mState = STATE_OFF;
  }
}

void cKokoroFilter::stop(bool now) {
  if (now) {
    if (uImagePlaneFilter* plane = mpPlane.get()) plane->setShown(false);
    mState = STATE_OFF;
  } else {
    // Rewinds the current slot, so the last pass begins with the fade in from zero strength.
    mTime = 0.0f;
    mState = STATE_LAST;
  }
}

void cKokoroFilter::update() {
  uImagePlaneFilter* plane = mpPlane.get();
  if (!plane) return;
  // Transparent black is the default for the frame; whatever tint leaves alone stays invisible.
  plane->mColor = KxVector4(0, 0, 0, 0);
  // A movie animation covers the screen: no tint over it at all.
  const bool movie = isMoviePlaying();
  plane->setDraw(!movie);
  if (mCount == 0) {
    mRow = 0;
    return;
  }
  // The count may have shrunk since the last update, so the row is brought back in range before it
  // indexes a slot. The zero count has returned above, which keeps the modulo valid.
  mRow %= mCount;
  const bool one = mCount == 1;
  const f32 cycle = one ? CYCLE_ONE : CYCLE_MORE;
  switch (mState) {
    case STATE_CYCLE:
      if (mTime >= cycle) {
        mRow = (mRow + 1) % mCount;
        // With several emotions the blend has already reached the next colour at full strength, so
        // its pass starts at 5, past the fade in. A single emotion has faded out and starts again
        // from 0.
        mTime = one ? 0.0f : FADE_FRAMES;
      }
      break;
    case STATE_LAST:
      if (mTime >= cycle) {
        mTime = cycle;
        mState = STATE_OFF;
      }
      break;
    case STATE_FADE_IN:
      // mTime runs on, so the fade's five frames count as part of the 75 or 35 frame cycle.
      if (mTime >= FADE_FRAMES) mState = STATE_CYCLE;
      break;
    default:
      break;
  }
  if (mState != STATE_OFF && !movie) tint(plane, mTime);
  mTime += plane->getDeltaTime();
}

void cKokoroFilter::tint(uImagePlaneFilter* plane, f32 x) const {
  const bool one = mCount == 1;
  const f32 cycle = one ? CYCLE_ONE : CYCLE_MORE, hold = one ? HOLD_ONE : HOLD_MORE;
  if (x >= cycle) return;  // from the cycle's end on nothing changes
  f32 color[3];
  if (!getColor(mEmotion[mRow], color)) return;
  f32 strength = STRENGTH;
  if (x < FADE_FRAMES) {
    strength = STRENGTH * x / FADE_FRAMES;
  } else if (x >= hold) {
    // Runs from 0 to 1 over the five frames after the hold. One emotion at x = 72 gives t = 0.4
    // and strength 0.15 * 0.6 = 0.09; several at x = 32.5 give t = 0.5, halfway between the two
    // colours.
    const f32 t = (x - hold) / FADE_FRAMES;
    if (one) {
      strength = STRENGTH * (1.0f - t);
    } else {
      f32 next[3];
      // A next slot without a colour leaves this one's.
      if (getColor(mEmotion[(mRow + 1) % mCount], next))
        for (u32 i = 0; i < 3; ++i) color[i] += (next[i] - color[i]) * t;
    }
  }
  if (strength == 0.0f) {
    plane->setDraw(false);
    return;
  }
  plane->setDraw(true);
  plane->mColor = KxVector4(color[0], color[1], color[2], std::clamp(strength, 0.0f, 1.0f));
}
