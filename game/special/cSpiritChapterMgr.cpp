/*
 * Splits a movie into five equal parts and finds chapters by time; init has to run first, as the
 * starts are all 0 until then.
 */
#include "game/special/cSpiritChapterMgr.h"

#include <cmath>

KX_DEFINE_DTI(cSpiritChapterMgr, cAppObjUnit, 0);

void cSpiritChapterMgr::init(u32 totalFrames) {
  for (u32 i = 0; i < CHAPTER_NUM; ++i) {
    // Rounds to the nearest frame: with 903 in total, chapter 1 starts at frame 181, or 6,033,333
    // microseconds.
    const f32 at = std::floor(f32(totalFrames) / 5.0f * f32(i) + 0.5f);
    mStart[i] = frameToUs(u32(at));
  }
}

s32 cSpiritChapterMgr::getChapter(s64 t) const {
  for (s32 c = CHAPTER_NUM - 1; c >= 1; --c)
    if (t >= mStart[c] - EARLY_US) return c;  // the starts are small: no overflow at the ends of t
  return 0;
}

s64 cSpiritChapterMgr::getPrevTime(s64 t) const {
  for (s32 c = CHAPTER_NUM - 1; c >= 1; --c)
    if (mStart[c] + BACK_US <= t) return mStart[c];
  return mStart[0];
}

s64 cSpiritChapterMgr::getNextTime(s64 t) const {
  const s32 c = getChapter(t);
  return c >= s32(CHAPTER_NUM) - 1 ? NO_TIME : mStart[c + 1];
}
