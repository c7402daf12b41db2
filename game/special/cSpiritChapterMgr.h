#pragma once
// The five chapters of a spirit vision movie, as start times in
// microseconds. A time shortly before a chapter already counts as that
// chapter, and "previous" shortly after a start means the chapter before.
#include "engine/core/KxTypes.h"
#include "game/framework/cAppObjUnit.h"

class cSpiritChapterMgr : public cAppObjUnit {
  KX_DECLARE_DTI(cSpiritChapterMgr)
 public:
  static constexpr u32 CHAPTER_NUM = 5;
  static constexpr s64 EARLY_US = 200000;  // a chapter begins this early for getChapter
  static constexpr s64 BACK_US = 800000;   // getPrevTime skips a start this recent
  static constexpr s64 NO_TIME = 0x7fffffffffffffffll;

  // Frames at 30 a second as microseconds: whole seconds exactly, the rest
  // in steps of 33,333.
  static constexpr s64 frameToUs(u32 frame) { return s64(frame / 30) * 1000000 + s64(frame % 30) * 33333; }

  void init(u32 totalFrames);
  // Indices past 4 (and negative ones) give chapter 4.
  s64 get(s32 i) const { return mStart[u32(i) < CHAPTER_NUM ? u32(i) : CHAPTER_NUM - 1]; }
  s32 getChapter(s64 t) const;
  s64 getPrevTime(s64 t) const;
  // NO_TIME in the last chapter.
  s64 getNextTime(s64 t) const;

  s64 mStart[CHAPTER_NUM] = {};
};
