#pragma once
// For the files that build action tables and the classes' own steps. The
// rule most tables follow: a record per action number in the order listed,
// its loop main entry the record's position in the list (0, 1, 2, ...), no
// in, out, talking or blend entries unless a change below gives them.
#include <array>
#include <initializer_list>
#include <iterator>

#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "game/character/uActCharacter.h"
#include "game/framework/sAppFlag.h"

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

// ---- what the classes' own steps and hooks share ----

constexpr ActionMotion NO{};
constexpr ActionMotion M(s32 main, s32 talk = -1, s32 blend = -1) { return {main, talk, blend}; }

// System flags (the SYS set of the story flags).
inline bool sysFlag(u32 n) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, n);
}
inline void setSysFlag(u32 n, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, n) : flags->offFlag(0, n);
}

inline bool among(s32 v, std::initializer_list<s32> list) {
  for (s32 x : list)
    if (v == x) return true;
  return false;
}

// The records of the current and the previous action.
struct Records {
  const ActionData* current;
  const ActionData* previous;
};
template <class Table>
Records records(const uActCharacter* c, const Table& table) {
  return {uActCharacter::findAction(c->mAction, std::data(table), u32(std::size(table))),
          uActCharacter::findAction(c->mPrevAction, std::data(table), u32(std::size(table)))};
}

// The extra motion, or else the default step.
inline void extraOrStep(uActCharacter* c, const Records& r, s32 entry) {
  if (!c->insertExtraMotion(entry)) c->stepAction(r.current, r.previous);
}

// ---- draw hooks (on job threads: they only read the unit) ----

inline const rModel::Primitive& primitiveOf(const void* primitive) {
  return *static_cast<const rModel::Primitive*>(primitive);
}
inline bool isTranslucentLayer(const cDraw* draw) { return draw->getLayer() == 4 || draw->getLayer() == 5; }
// The model drawn see-through with flat transparency, outside its pre-pass.
inline bool isTranslucentPass(const uBaseModel* model, const cDraw* draw) {
  return draw->getTransparency() < 1.0f && model->isFlatTransparency() &&
         draw->getBranchMode() != uBaseModel::PASS_FLAT_TRANSPARENCY;
}
// The cut-out classes' draw priority: the base rule, then for a jointed
// model the opaque key, or the translucent base plus the primitive's own
// priority in the translucent layers.
inline void setCutOutPriority(uActCharacter* c, cDraw* draw, const void* primitive, u32 opaqueKey,
                              u32 transparentBase) {
  c->uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
  if (!c->getJointNum()) return;
  draw->setPriority(isTranslucentLayer(draw) ? transparentBase + primitiveOf(primitive).getPriority() : opaqueKey);
}

}  // namespace kxact
