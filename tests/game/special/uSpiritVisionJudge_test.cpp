// The judgement of spirit vision against the kind table's accepted answers:
// which answer a choice matches, the kind of miss, and the sense part's
// rules (icons against places, the hit id of a place, SenseKind -1 as any).
#include <gtest/gtest.h>

#include "game/special/nSpirit.h"
#include "game/special/uSpiritVision.h"

namespace {

using Sense = cSenseTag::Data;
using Assertion = cAssertionTag::Data;

constexpr Sense NONE = nSpirit::NO_SENSE;
constexpr Sense PLACE = nSpirit::PLACE_SENSE;
constexpr Sense icon(s32 no, u32 evolve, s32 kind = -1) { return Sense{no, evolve, kind, 0}; }

TEST(SpiritVisionJudge, TheTablesAnswersAndTheMissKinds) {
  struct Case {
    const char* what;
    s32 kind, segment;
    Assertion assertion;
    Sense sense;
    s32 hitId;
    s32 answer;
    u32 miss;
  };
  const Case cases[] = {
      // Kind 2 segment 1 accepts 2.0 with the place of hit id -1.
      {"nothing under the cursor", 2, 1, {2, 0}, NONE, -1, 0, 0},
      {"a place of another id", 2, 1, {2, 0}, PLACE, 3, -1, 2},
      {"an icon is no place", 2, 1, {2, 0}, icon(1, 0), -1, -1, 2},
      {"no assertion chosen", 2, 1, {-1, 0}, NONE, -1, -1, 1},
      // Kind 0 segment 1: 2.0 with icon 3 evolution 0 of any kind, or the place of id 0.
      {"the icon of any kind", 0, 1, {2, 0}, icon(3, 0, 5), -1, 0, 0},
      {"the place of id 0", 0, 1, {2, 0}, PLACE, 0, 1, 0},
      {"nothing is not the place of id 0", 0, 1, {2, 0}, NONE, -1, -1, 2},
      {"another evolution", 0, 1, {2, 0}, icon(3, 1), -1, -1, 2},
      {"the right icon for another assertion", 0, 1, {1, 0}, icon(3, 0), -1, -1, 1},
      {"the right place for another change", 0, 1, {2, 1}, PLACE, 0, -1, 1},
      {"neither", 0, 1, {1, 0}, icon(4, 0), -1, -1, 3},
      // Kind 0 segment 0: two answers for 3.0, icon 0 evolution 0 or 1.
      {"the first answer", 0, 0, {3, 0}, icon(0, 0), -1, 0, 0},
      {"the second answer of the same assertion", 0, 0, {3, 0}, icon(0, 1, 2), -1, 1, 0},
      // Kind 0 segment 2: 2.0 then 3.0, both icon 0 evolution 1.
      {"a miss of neither, then of the sense", 0, 2, {3, 0}, icon(0, 0), -1, -1, 2},
      {"the sense twice for another assertion", 0, 2, {1, 0}, icon(0, 1), -1, -1, 1},
      {"the later answer matches", 0, 2, {3, 0}, icon(0, 1), -1, 1, 0},
      // Kind 1 segment 4 wants SenseKind 0.
      {"the wanted SenseKind", 1, 4, {0, 0}, icon(0, 0, 0), -1, 0, 0},
      {"another SenseKind", 1, 4, {0, 0}, icon(0, 0, 1), -1, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uSpiritVision v;
    v.mKind = c.kind;
    v.mSegment = c.segment;
    v.mAssertionTag.mData = c.assertion;
    v.mSenseTag.mData = c.sense;
    v.mHitId = c.hitId;
    v.mMissKind = 9;
    EXPECT_EQ(v.judge(), c.answer);
    EXPECT_EQ(v.mMissKind, c.miss);
  }
}

// Outside the table nothing is judged and the last miss kind stays.
TEST(SpiritVisionJudge, AKindOrSegmentOutsideTheTableJudgesNothing) {
  struct Case {
    s32 kind, segment;
  };
  for (const Case c : {Case{7, 0}, Case{0, 3}, Case{5, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.kind * 10 + c.segment);
    uSpiritVision v;
    v.mKind = c.kind;
    v.mSegment = c.segment;
    v.mAssertionTag.mData = {2, 0};
    v.mMissKind = 3;
    EXPECT_EQ(v.judge(), -1);
    EXPECT_EQ(v.mMissKind, 3u);
  }
}

// The sense part alone: icon numbers below 16 (unsigned, so -1 and 10000
// are not icons) never meet a place or nothing.
TEST(SpiritVisionJudge, TheSensePartKeepsIconsAndPlacesApart) {
  auto answer = [](Sense s, s32 hitId) {
    nSpirit::cSpiritAnswerInfo a;
    a.mAssertion.mData = {1, 0};
    a.mSense.mData = s;
    a.mHitId = hitId;
    return a;
  };
  struct Case {
    const char* what;
    Sense want;
    s32 wantHit;
    Sense have;
    s32 haveHit;
    bool ok;
  };
  const Case cases[] = {
      {"the same icon", icon(15, 3, 2), -1, icon(15, 3, 2), -1, true},
      {"icon 16 is none", icon(16, 0), -1, icon(15, 0), -1, false},
      {"a place of the same id", PLACE, 4, PLACE, 4, true},
      {"nothing with hit id -1 is the place of -1", PLACE, -1, NONE, -1, true},
      {"an icon against a place", icon(0, 0), -1, PLACE, 0, false},
      {"a place against an icon", PLACE, -1, icon(0, 0), -1, false},
      {"another SenseKind", icon(2, 0, 1), -1, icon(2, 0, 3), -1, false},
      {"the wave kind is not compared", icon(2, 0, 1), -1, Sense{2, 0, 1, 7}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uSpiritVision v;
    v.mSenseTag.mData = c.have;
    v.mHitId = c.haveHit;
    EXPECT_EQ(v.isAnswerSense(answer(c.want, c.wantHit)), c.ok);
  }
}

// Without a senses GUI, hit data or a movie unit, the cursor is over
// nothing: no sense and hit id -1, whatever was there before.
TEST(SpiritVisionSense, MissingPartsAnswerNoSense) {
  uSpiritVision v;
  v.mSenseTag.mData = icon(3, 1, 2);
  v.mHitId = 5;
  v.updateSense();
  EXPECT_EQ(v.mSenseTag.mData, NONE);
  EXPECT_EQ(v.mHitId, -1);
}

}  // namespace
