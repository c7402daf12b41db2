/*
 * Turns compact constant rows into the linked records that callers read for a spirit kind: kind,
 * then segment, then accepted answers. The rows are copied once into a single function-local
 * table, whose records point at one another, and from then on it is only read. Lookups by kind or
 * segment check their numbers first and hand out pointers into that table, which stay valid until
 * the program ends. Movie lengths sit in a separate plain array, indexed by the same kind number.
 */
#include "game/special/nSpirit.h"

namespace nSpirit {

namespace {

// One accepted answer in plain numbers, so that the rows can be constexpr; the Table constructor
// unpacks it into the assertion tag, the sense tag and the hit id. The second segment of kind 0,
// for instance, takes assertion 2 with either sense 3 or PLACE at hit id 0.
struct Answer {
  s32 assertNo, changeNo, senseNo;
  u32 evolve;
  s32 senseKind, hitId;
};
// Fills the unused answer slots, since each segment has exactly ANSWER_NUM of them.
constexpr Answer EMPTY{-1, 0, -1, 0, -1, 0};

struct Segment {
  s32 assertionNum;
  const char* movie;
  const char* hitData;
  const char* label;
  s32 backlogLabel;
  Answer answers[ANSWER_NUM];
};

// Assertions run 1..n with change 0 in every segment.
constexpr Segment kKind0[] = {
    {3, "sp_0000", "sp_00_00", "wait", 65, {{3, 0, 0, 0, -1, -1}, {3, 0, 0, 1, -1, -1}, EMPTY, EMPTY}},
    {3, "sp_0000", "sp_00_00", "wait", 68, {{2, 0, 3, 0, -1, -1}, {2, 0, cSenseTag::PLACE, 0, -1, 0}, EMPTY, EMPTY}},
    {3, "sp_0000", "sp_00_00", "wait", -1, {{2, 0, 0, 1, -1, -1}, {3, 0, 0, 1, -1, -1}, EMPTY, EMPTY}},
};
// The last two rows have no label, and their one answer names assertion 0, a number outside the 1
// to 6 that the table builds.
constexpr Segment kKind1[] = {
    {5, "sp_0200", "sp_02_00", "wait_00", 77, {{3, 0, 0, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0200", "sp_02_00", "wait_01", 82, {{3, 0, 5, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0200", "sp_02_00", "wait_01", -1, {{3, 0, cSenseTag::PLACE, 0, -1, 0}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0201", "sp_02_01", "wait_01", -1, {{3, 0, cSenseTag::PLACE, 0, -1, 1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0200_0_jpn", "sp_02_00", nullptr, -1, {{0, 0, 0, 0, 0, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0200_1", "sp_02_00", nullptr, -1, {{0, 0, 0, 0, 0, -1}, EMPTY, EMPTY, EMPTY}},
};
constexpr Segment kKind2[] = {
    {5, "sp_0210", "sp_02_10", "wait_00", 87, {{2, 0, 1, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0210", "sp_02_10", "wait_00", 92, {{2, 0, cSenseTag::PLACE, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0210", "sp_02_10", "wait_00", -1, {{1, 0, 3, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
};
constexpr Segment kKind3[] = {
    {5, "sp_0400", "sp_04_00", "wait_00", 97, {{3, 0, 3, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0400", "sp_04_00", "wait_01", 102, {{3, 0, 5, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {6, "sp_0400", "sp_04_00", "wait_02", -1, {{1, 0, 9, 0, -1, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0400_0_jpn", "sp_04_00", nullptr, -1, {{0, 0, 0, 0, 0, -1}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0400_1_jpn", "sp_04_00", nullptr, -1, {{0, 0, 0, 0, 0, -1}, EMPTY, EMPTY, EMPTY}},
};
constexpr Segment kKind4[] = {
    {5, "sp_0410", "sp_04_10", "wait_00", 108, {{3, 0, cSenseTag::PLACE, 0, -1, 0}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0411", "sp_04_11", "wait_00", -1, {{4, 0, cSenseTag::PLACE, 0, -1, 0}, EMPTY, EMPTY, EMPTY}},
    {5, "sp_0410_0", "sp_04_11", nullptr, -1, {{0, 0, 0, 0, 0, -1}, EMPTY, EMPTY, EMPTY}},
};
// Kind 6 is kind 0 with its own backlog labels.
constexpr Segment kKind6[] = {
    {3, kKind0[0].movie, kKind0[0].hitData, "wait", 71,
     {kKind0[0].answers[0], kKind0[0].answers[1], kKind0[0].answers[2], kKind0[0].answers[3]}},
    {3, kKind0[1].movie, kKind0[1].hitData, "wait", 74,
     {kKind0[1].answers[0], kKind0[1].answers[1], kKind0[1].answers[2], kKind0[1].answers[3]}},
    {3, kKind0[2].movie, kKind0[2].hitData, "wait", -1,
     {kKind0[2].answers[0], kKind0[2].answers[1], kKind0[2].answers[2], kKind0[2].answers[3]}},
};

struct Kind {
  const Segment* segments;
  u32 segmentNum;
  const char* message;
  const char* gui;
};
// Indexed by kind number, so the order matters and kind 5 keeps an empty row. Each count is
// written by hand and must equal the length of its array, because the constructor reads that many
// rows.
constexpr Kind kKinds[KIND_NUM] = {
    {kKind0, 3, "spirit00", "sp_image00"}, {kKind1, 6, "spirit20", "sp_image20"},
    {kKind2, 3, "spirit21", "sp_image21"}, {kKind3, 5, "spirit40", "sp_image40"},
    {kKind4, 3, "spirit41", "sp_image41"}, {nullptr, 0, nullptr, nullptr},
    {kKind6, 3, "spirit80", "sp_image00"},
};

// Must cover the longest list above, the six rows of kKind1: the copy loop does not check it.
constexpr u32 kMaxSegments = 6;
// Must cover the largest assertionNum above, the 6 in kKind3.
constexpr s32 kMaxAssertions = 6;

// The records hold tag objects, so the table is built from the rows above
// once, on first use.
struct Table {
  cAssertionTag assertions[kMaxAssertions];
  cSpiritSegmentInfo segments[KIND_NUM][kMaxSegments];
  cSpiritKindInfo kinds[KIND_NUM];

  Table() {
    for (s32 n = 0; n < kMaxAssertions; ++n) assertions[n].mData = {n + 1, 0};
    for (s32 k = 0; k < KIND_NUM; ++k) {
      const Kind& from = kKinds[k];
      cSpiritKindInfo& to = kinds[k];
      to.mSegmentNum = from.segmentNum;
      to.mpSegment = from.segments ? segments[k] : nullptr;
      to.mpMessageName = from.message;
      to.mpGUIName = from.gui;
      for (u32 s = 0; s < from.segmentNum; ++s) {
        const Segment& row = from.segments[s];
        cSpiritSegmentInfo& seg = segments[k][s];
        seg.mAssertionNum = row.assertionNum;
        // Every segment shares this one array and its count cuts it short: a count of 3 sees
        // assertions 1 to 3. The pointer leads into the Table itself, so a copied Table would
        // still refer to the first one.
        seg.mpAssertion = assertions;
        seg.mpMovieName = row.movie;
        seg.mpHitDataName = row.hitData;
        seg.mpLabelName = row.label;
        seg.mBacklogLabel = row.backlogLabel;
        for (u32 a = 0; a < ANSWER_NUM; ++a) {
          const Answer& r = row.answers[a];
          cSpiritAnswerInfo& out = seg.mAnswer[a];
          out.mAssertion.mData = {r.assertNo, u32(r.changeNo)};
          out.mSense.mData = {r.senseNo, r.evolve, r.senseKind, 0};
          out.mHitId = r.hitId;
        }
      }
    }
  }
};

const Table& table() {
  static const Table t;
  return t;
}

}  // namespace

// Going through table() builds the records here if nothing has asked for them yet. The functions
// below call table() too, so they do not depend on this pointer being initialised first.
const cSpiritKindInfo* const KIND_INFO = table().kinds;
const u32 FRAME_COUNT[KIND_NUM] = {578, 1080, 390, 1500, 790, 0, 578};

const cSpiritKindInfo* getKindInfo(s32 kind) { return isKind(kind) ? &table().kinds[kind] : nullptr; }

const cSpiritSegmentInfo* getSegmentInfo(s32 kind, s32 segment) {
  const cSpiritKindInfo* info = getKindInfo(kind);
  // The sign is tested before the cast, which would turn -1 into a huge number. Kind 0 has three
  // segments, so 2 is the last one accepted and 3 gives null.
  if (!info || !info->mpSegment || segment < 0 || u64(segment) >= info->mSegmentNum) return nullptr;
  return &info->mpSegment[segment];
}

u32 getFrameCount(s32 kind) { return isKind(kind) ? FRAME_COUNT[kind] : 0; }

}  // namespace nSpirit
