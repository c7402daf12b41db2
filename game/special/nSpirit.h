#pragma once
// The spirit kinds: each kind's segments with their assertions, movie, hit
// data, senses GUI sequence, backlog label and accepted answers, and each
// kind's movie length. Built once on first use and never changed.
#include "engine/core/KxTypes.h"
#include "game/special/cAssertionTag.h"
#include "game/special/cSenseTag.h"

namespace nSpirit {

inline constexpr s32 KIND_NUM = 7;
inline constexpr u32 ANSWER_NUM = 4;

// The kinds of a sense icon; the layouts of the senses GUIs give the values.
enum SENSE_KIND : s32 { SENSE_KIND_ANY = -1 };
enum SENSE_WAVE_KIND : s32 { SENSE_WAVE_KIND_NONE = 0 };

struct cSpiritAnswerInfo {
  cAssertionTag mAssertion;
  cSenseTag mSense;
  s32 mHitId = 0;
  // An answer without an assertion accepts nothing.
  bool isEmpty() const { return mAssertion.mData.mAssertNo == cAssertionTag::NONE; }
};

struct cSpiritSegmentInfo {
  s32 mAssertionNum = 0;
  const cAssertionTag* mpAssertion = nullptr;
  const char* mpMovieName = nullptr;
  const char* mpHitDataName = nullptr;
  const char* mpLabelName = nullptr;  // the senses GUI's sequence; may be null
  s32 mBacklogLabel = -1;
  cSpiritAnswerInfo mAnswer[ANSWER_NUM];
};

struct cSpiritKindInfo {
  u64 mSegmentNum = 0;
  const cSpiritSegmentInfo* mpSegment = nullptr;  // null for a kind without segments
  const char* mpMessageName = nullptr;
  const char* mpGUIName = nullptr;
};

// Seven records by spirit kind.
extern const cSpiritKindInfo* const KIND_INFO;
extern const u32 FRAME_COUNT[KIND_NUM];

inline bool isKind(s32 kind) { return kind >= 0 && kind < KIND_NUM; }
// Null outside the table.
const cSpiritKindInfo* getKindInfo(s32 kind);
const cSpiritSegmentInfo* getSegmentInfo(s32 kind, s32 segment);
// 0 outside the table.
u32 getFrameCount(s32 kind);

}  // namespace nSpirit
