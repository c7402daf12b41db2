#pragma once
// The rule most action tables follow, for the files that build tables: a
// record per action number in the order listed, its loop main entry the
// record's position in the list (0, 1, 2, ...), no in, out, talking or blend
// entries unless a change below gives them.
#include <array>
#include <initializer_list>

#include "game/character/uActCharacter.h"

namespace kxact {

using ActionData = uActCharacter::ActionData;
using ActionMotion = uActCharacter::ActionMotion;

struct Range {
  s32 first, last;
};

// Not constant: a count that differs from the listed actions stops the build.
inline void recordCountDiffers() {}

template <u32 N>
constexpr std::array<ActionData, N> ruleTable(std::initializer_list<Range> actions,
                                              std::initializer_list<Range> noPrevOut) {
  std::array<ActionData, N> table{};
  u32 n = 0;
  for (const Range& r : actions)
    for (s32 action = r.first; action <= r.last; ++action) {
      if (n == N) recordCountDiffers();
      ActionData& d = table[n];
      d.mActionNo = action;
      d.mLoopMotion.mMainNo = s32(n);
      for (const Range& p : noPrevOut)
        if (action >= p.first && action <= p.last) d.mNoPrevOut = 1;
      ++n;
    }
  if (n != N) recordCountDiffers();
  return table;
}

// What a record adds to the rule: in and out motions, the loop's talking and
// blend entries (its main entry stays the rule's) and a handler.
struct Change {
  s32 action;
  ActionMotion in;
  ActionMotion out;
  s32 loopTalk = -1;
  s32 loopBlend = -1;
  uActCharacter::Handler handler = nullptr;
};

// Not constant: a change for an action the table lacks stops the build.
inline void changeWithoutRecord() {}

template <size_t N>
constexpr std::array<ActionData, N> changed(std::array<ActionData, N> table, std::initializer_list<Change> changes) {
  for (const Change& c : changes) {
    bool found = false;
    for (ActionData& d : table)
      if (d.mActionNo == c.action) {
        d.mInMotion = c.in;
        d.mOutMotion = c.out;
        d.mLoopMotion.mTalkNo = c.loopTalk;
        d.mLoopMotion.mBlendNo = c.loopBlend;
        d.mHandler = c.handler;
        found = true;
      }
    if (!found) changeWithoutRecord();
  }
  return table;
}

template <class C>
constexpr uActCharacter::Handler handler(void (C::*h)()) {
  return static_cast<uActCharacter::Handler>(h);
}

}  // namespace kxact
