/*
 * Stores units in linked lists, one per move line, next to group member lists and two 64-bit
 * switch masks. Insertion and removal keep a unit's links, line number, group mask and group
 * entries in step under the system's lock. Each update pass goes line by line through passGate(),
 * advances unit states and calls the units' move functions directly or queues them as jobs on
 * sMain. A killed unit is deleted by later first passes. Drawing filters units by flags, view and
 * groups, then records into one target or into two slices that are merged at the end.
 */
#include "engine/framework/sUnit.h"
#include "engine/core/KxSingleton.h"

#include <algorithm>
#include <chrono>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(sUnit, cSystem, 0);
KX_DEFINE_DTI_NAMED(sUnit::MoveLine, "sUnit::MoveLine", KxObject, 0);
KX_DEFINE_DTI_NAMED(sUnit::UnitGroup, "sUnit::UnitGroup", KxObject, 0);

std::atomic<sUnit*> sUnit::spInstance{nullptr};

namespace {

// Names with a numbered tail, built at compile time.
struct NumberedNames {
  char text[64][20];
};

constexpr u32 copyName(char* out, const char* text) {
  u32 n = 0;
  for (; text[n]; ++n) out[n] = text[n];
  out[n] = '\0';
  return n;
}

// Digits come out lowest first and are copied back in reverse: 42 fills digits with '2', '4' and
// appends "42". The do loop runs once even for 0, which gives "Line0".
constexpr void writeName(char* out, const char* prefix, u32 number) {
  u32 n = copyName(out, prefix);
  char digits[4] = {};
  u32 d = 0;
  do {
    digits[d++] = char('0' + number % 10);
    number /= 10;
  } while (number);
  while (d) out[n++] = digits[--d];
  out[n] = '\0';
}

constexpr NumberedNames makeLineNames() {
  NumberedNames names{};
  for (u32 i = 0; i < 64; ++i) writeName(names.text[i], "Line", i);
  return names;
}

constexpr NumberedNames makeGroupNames() {
  NumberedNames names{};
  // Indices 0 to 4 take these names, 5 to 15 become SystemGroup5 to SystemGroup15, and 16 to 63
  // become Group16 to Group63.
  const char* const fixed[5] = {"SystemFilter", "SystemShadow", "SystemLight", "SystemFog", "SystemEffect"};
  for (u32 i = 0; i < 5; ++i) copyName(names.text[i], fixed[i]);
  for (u32 i = 5; i < 16; ++i) writeName(names.text[i], "SystemGroup", i);
  for (u32 i = 16; i < 64; ++i) writeName(names.text[i], "Group", i);
  return names;
}

constexpr NumberedNames kLineNames = makeLineNames();
constexpr NumberedNames kGroupNames = makeGroupNames();

}  // namespace

// ---- move lines and groups ----

u32 sUnit::MoveLine::getUnitNum() const {
  u32 n = 0;
  for (const cUnit* u = mpHead; u; u = u->getNext()) ++n;
  return n;
}

void sUnit::UnitGroup::remove(const cUnit* unit) {
  // Stops at the first match, which is enough because setUnitGroup() takes a unit out of its
  // groups before adding it again.
  for (u32 i = 0; i < mMember.length(); ++i) {
    if (mMember.get(i) != unit) continue;
    mMember.erase(i);
    return;
  }
}

KxObject* sUnit::MoveLine::getUnitAt(u32 index) const {
  cUnit* u = mpHead;
  // Ends early when the list runs out, so index 5 in a line of three units returns null.
  for (; u && index; --index) u = u->getNext();
  return u;
}

void sUnit::MoveLine::setUnitAt(KxObject* object, u32) {
  sUnit* units = sUnit::get();
  // The index is ignored and a nonzero group mask is kept. insertUnit() refuses a unit that is
  // already in a line, so it must be removed first to change lines.
  if (cUnit* unit = kxCast<cUnit>(object); unit && units) units->addUnit(getIndex(), unit, unit->getUnitGroup());
}

void sUnit::MoveLine::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CSTRING>("mName", this, &mName, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_BOOL>("mParallel", this, &MoveLine::isParallel, &MoveLine::setParallel);
  list->addAccessor<KX_PROP_BOOL>("mPause", this, &MoveLine::isPause, &MoveLine::setPause);
  list->addAccessor<KX_PROP_BOOL>("mDraw", this, &MoveLine::isDraw, &MoveLine::setDraw);
  list->addField<KX_PROP_F32>("mDeltaTime", this, &mDeltaTime);
  list->addAccessor<KX_PROP_U32>("UnitNum", this, &MoveLine::getUnitNum, &MoveLine::setCount);
  list->addArrayAccessor<KX_PROP_CLASSREF>("Unit", this, &MoveLine::getUnitAt, &MoveLine::getUnitNum,
                                           &MoveLine::setUnitAt, &MoveLine::resizeUnits);
}

void sUnit::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mMoveLine", this, &mLine[0], mLineCount);
}

// ---- construction ----

sUnit::sUnit(u32 lineCount, u32 groupCount)
    : mLineCount(std::min(lineCount, MOVE_LINE_MAX)), mGroupCount(std::min(groupCount, UNIT_GROUP_MAX)) {
  for (u32 i = 0; i < MOVE_LINE_MAX; ++i) mLine[i].mFlags |= i << MoveLine::INDEX_SHIFT;
  for (u32 i = 0; i < UNIT_GROUP_MAX; ++i) mGroup[i].mName = sUnit::getGroupName(i);
  // Published last, so a thread that gets the pointer also sees the numbered lines and named
  // groups.
  spInstance.store(this, std::memory_order_release);
}

sUnit::~sUnit() {
  reset();
  kxReleaseInstance(spInstance, this);
}

const char* sUnit::getLineName(u32 line) const { return line < 64 ? kLineNames.text[line] : "Undefined"; }

const char* sUnit::getGroupName(u32 group) const { return group < 64 ? kGroupNames.text[group] : "undefined"; }

// ---- adding and removing ----

bool sUnit::insertUnit(u32 index, cUnit* unit, u64 groupMask, Insert where) {
  if (!unit || index >= mLineCount) return false;
  Lock lock(this);
  // Checked inside the lock because a unit has one pair of links: linking it into a second line
  // would break the first.
  if (unit->getMoveLine() != cUnit::NO_LINE) return false;
  MoveLine& line = mLine[index];
  if (where == Insert::TAIL) {
    unit->mpPrev = line.mpTail;
    unit->mpNext = nullptr;
    if (line.mpTail)
      line.mpTail->mpNext = unit;
    else
      line.mpHead = unit;
    line.mpTail = unit;
  } else {
    unit->mpPrev = nullptr;
    unit->mpNext = line.mpHead;
    if (line.mpHead)
      line.mpHead->mpPrev = unit;
    else
      line.mpTail = unit;
    line.mpHead = unit;
  }
  unit->setMoveLine(index);
  // Takes the lock again while it is held here, so Lock has to allow nesting on one thread.
  setUnitGroup(unit, groupMask);
  return true;
}

bool sUnit::addUnit(u32 line, cUnit* unit, u64 groupMask) { return insertUnit(line, unit, groupMask, Insert::TAIL); }

bool sUnit::addUnitTop(u32 line, cUnit* unit, u64 groupMask) {
  return insertUnit(line, unit, groupMask, Insert::HEAD);
}

bool sUnit::addUnitLike(u32 line, cUnit* unit, const cUnit* reference) {
  return addUnit(line, unit, reference ? reference->getUnitGroup() : 0);
}

void sUnit::unlink(MoveLine& line, cUnit* unit) {
  // A missing neighbour marks an end of the list, so the line's head or tail moves instead. Line
  // number and groups are left to the callers, which hold the lock.
  if (unit->mpPrev)
    unit->mpPrev->mpNext = unit->mpNext;
  else
    line.mpHead = unit->mpNext;
  if (unit->mpNext)
    unit->mpNext->mpPrev = unit->mpPrev;
  else
    line.mpTail = unit->mpPrev;
  unit->mpNext = unit->mpPrev = nullptr;
}

bool sUnit::removeUnit(cUnit* unit) {
  if (!unit) return false;
  Lock lock(this);
  const u32 index = unit->getMoveLine();
  if (index == cUnit::NO_LINE || index >= MOVE_LINE_MAX) return false;
  unlink(mLine[index], unit);
  unit->setMoveLine(cUnit::NO_LINE);
  // Has to come before the mask is cleared, since leaveGroups() finds the groups through it. The
  // unit is not deleted, so the caller has to take care of it.
  leaveGroups(unit);
  unit->mUnitGroup = 0;
  return true;
}

// A deleted unit leaves its groups too, so no member list keeps it.
void sUnit::destroyUnit(MoveLine& line, cUnit* unit) {
  {
    Lock lock(this);
    unlink(line, unit);
    unit->setMoveLine(cUnit::NO_LINE);
    leaveGroups(unit);
  }
  // Outside the lock's scope, so the destructor does not run under the lock taken above.
  delete unit;
}

void sUnit::leaveGroups(cUnit* unit) {
  const u64 mask = unit->mUnitGroup;
  for (u32 g = 0; g < mGroupCount; ++g)
    if (mask & (1ull << g)) mGroup[g].remove(unit);
}

// ---- groups ----

u64 sUnit::setDefaultUnitGroup(cUnit* unit) {
  unit->mUnitGroup = unit->getDefaultUnitGroup();
  return unit->mUnitGroup;
}

void sUnit::setUnitGroup(cUnit* unit, u64 groupMask) {
  if (!unit || mGroupCount == 0) return;
  Lock lock(this);
  // Old memberships are dropped while the old mask is still in place; once it is overwritten, the
  // old lists could no longer be found.
  leaveGroups(unit);
  if (groupMask != 0)
    unit->mUnitGroup = groupMask;
  else
    setDefaultUnitGroup(unit);
  // Fixed groups are added to whatever was asked for: a mask of 0x20000 with fixed groups 0x1
  // gives 0x20001, so the unit joins groups 0 and 17.
  unit->mUnitGroup |= unit->getFixedUnitGroup();
  const u64 mask = unit->mUnitGroup;
  for (u32 g = 0; g < mGroupCount; ++g)
    if (mask & (1ull << g)) mGroup[g].add(unit);
}

void sUnit::killAll() {
  Lock lock(this);
  for (u32 i = 0; i < mLineCount; ++i)
    for (cUnit* u = mLine[i].mpHead; u; u = u->mpNext) {
      const u32 state = u->getBeFlag();
      if (state != cUnit::STATE_KILL && state != cUnit::STATE_DEAD) u->kill();
    }
}

void sUnit::setMoveGroup(u32 group, bool on) {
  if (group >= mGroupCount) return;
  // A cleared bit is a switched-off group. The range check above also keeps the shift below 64.
  mMoveMask = on ? (mMoveMask | (1ull << group)) : (mMoveMask & ~(1ull << group));
}

void sUnit::setDrawGroup(u32 group, bool on) {
  if (group >= mGroupCount) return;
  mDrawMask = on ? (mDrawMask | (1ull << group)) : (mDrawMask & ~(1ull << group));
}

// One switched-off group is enough to hide a unit: with groups 0b0110 and bit 1 cleared in
// mDrawMask, 0b0010 is left over and the result is false. A unit in no group passes.
bool sUnit::isDrawGroup(const cUnit* unit) const { return unit && (unit->getUnitGroup() & ~mDrawMask) == 0; }

bool sUnit::isDrawUnit(const cUnit* unit) const {
  if (!unit) return false;
  const u32 flags = unit->getFlags();
  if ((flags & cUnit::FLAG_STATE_MASK) != cUnit::STATE_ACTIVE) return false;
  if ((flags & (cUnit::FLAG_DRAW | cUnit::FLAG_SHOWN)) != (cUnit::FLAG_DRAW | cUnit::FLAG_SHOWN)) return false;
  const u32 line = unit->getMoveLine();
  return line < MOVE_LINE_MAX && mLine[line].isDraw() && isDrawGroup(unit);
}

// ---- passes ----

bool sUnit::passGate(const MoveLine& line) const {
  // Without a main system the passes run as if active. A paused line is skipped whole, so its new
  // units are not set up and its killed ones not deleted until the pause ends.
  if (const sMain* main = sMain::get(); main && !main->isUnitPassActive()) return false;
  return !line.isPause() && line.mpHead;
}

bool sUnit::isMovable(const cUnit* unit) const {
  const u32 flags = unit->getFlags();
  return (flags & cUnit::FLAG_STATE_MASK) == cUnit::STATE_ACTIVE && (flags & cUnit::FLAG_MOVE) &&
         (unit->getUnitGroup() & ~mMoveMask) == 0;
}

void sUnit::reset() {
  Lock lock(this);
  for (MoveLine& line : mLine) {
    for (cUnit* u = line.mpHead; u;) {
      // The successor is read before the delete. The unit is also detached first, so a
      // removeUnit() call from its destructor finds no line and returns false.
      cUnit* next = u->mpNext;
      u->mpNext = u->mpPrev = nullptr;
      u->setMoveLine(cUnit::NO_LINE);
      delete u;
      u = next;
    }
    line.mpHead = line.mpTail = nullptr;
  }
  for (UnitGroup& g : mGroup) g.clear();
}

namespace {

// A parallel line whose units are too cheap to hand to the job worker moves
// them in the walk itself: queuing them and running the batch afterwards
// would cost more than the moves. The walk is timed each frame, so a line
// whose units grow dearer goes back to the worker on the next one.
class InlineTimer {
 public:
  InlineTimer(const sMain* main, const sUnit::MoveLine& line, bool* keep)
      : mpMain(main), mpKeep(main && line.isParallel() ? keep : nullptr) {
    if (mpKeep && *mpKeep) mStart = std::chrono::steady_clock::now();
  }
  // Whether this pass queues its units as jobs.
  bool queues() const { return mpKeep && !*mpKeep; }
  void moved() { ++mMoved; }
  // After the pass: the batch's verdict, or the walk's own time.
  void finish() {
    if (!mpKeep) return;
    // A pass that queued jobs is judged by its batch, so runJob() must have returned before
    // finish() is called.
    if (!*mpKeep) {
      *mpKeep = mpMain->wasLastJobBatchAlone();
      return;
    }
    // The line stays inline with fewer than two moves or job threads, or while the walk stays
    // under the cheap limit per unit: at a limit of 500 ns and 10 units moved, 4000 ns stays
    // inline and 6000 ns goes back to jobs.
    const auto took = std::chrono::steady_clock::now() - mStart;
    *mpKeep = mMoved < 2 || mpMain->getJobThreadNum() < 2 ||
              took < std::chrono::nanoseconds(mpMain->getCheapJobNs()) * mMoved;
  }

 private:
  const sMain* mpMain;
  bool* mpKeep;
  std::chrono::steady_clock::time_point mStart{};
  u32 mMoved = 0;
};

}  // namespace

void sUnit::update() {
  for (u32 i = 0; i < mLineCount; ++i) updateLine(i);
}

void sUnit::updateSecond() {
  for (u32 i = 0; i < mLineCount; ++i) updateLineSecond(i);
}

void sUnit::updateThird() {
  for (u32 i = 0; i < mLineCount; ++i) updateLineThird(i);
}

void sUnit::updateLine(u32 index) {
  if (index >= MOVE_LINE_MAX) return;
  MoveLine& line = mLine[index];
  if (!passGate(line)) return;
  sMain* main = sMain::get();
  // The line's factor scales the frame step: a main step of 1.0 and a factor of 0.5 give each unit
  // 0.5.
  const f32 step = (main ? main->getDeltaTime() : 1.0f) * line.mDeltaTime;
  InlineTimer timer(main, line, &line.mInline[0]);
  const bool parallel = timer.queues();
  for (cUnit* u = line.mpHead; u;) {
    cUnit* next = u->mpNext;
    u->mDeltaTime = step;
    switch (u->getBeFlag()) {
      case cUnit::STATE_DEAD:
        u->setBeFlag(cUnit::STATE_NONE);
        destroyUnit(line, u);
        break;
      case cUnit::STATE_KILL:
        // Deletion takes two visits: this one marks the unit dead, and the line's next first pass
        // deletes it.
        u->setBeFlag(cUnit::STATE_DEAD);
        break;
      case cUnit::STATE_NEW:
        u->setBeFlag(cUnit::STATE_ACTIVE);
        // Runs in the walk itself, even on a parallel line, and before isMovable(), so flags it
        // changes already count for this move.
        u->setup();
        [[fallthrough]];
      default:
        if (isMovable(u)) {
          timer.moved();
          if (parallel)
            main->addJob(u, &cUnit::move);
          else
            u->move();
        }
        break;
    }
    u = next;
  }
  if (parallel) main->runJob(sMain::JOB_MODE_PLAIN);
  timer.finish();
}

void sUnit::updateLineSecond(u32 index) {
  if (index >= MOVE_LINE_MAX) return;
  MoveLine& line = mLine[index];
  if (!passGate(line)) return;
  for (cUnit* u = line.mpHead; u;) {
    cUnit* next = u->mpNext;
    // Catches units that are still new after the first pass, such as those added by a later line.
    // They get their setup and first move now, so moveSecond() does not meet a unit that was never
    // set up.
    if (u->getBeFlag() == cUnit::STATE_NEW) {
      u->setBeFlag(cUnit::STATE_ACTIVE);
      u->setup();
      if (isMovable(u)) u->move();
    }
    if (isMovable(u)) u->moveSecond();
    u = next;
  }
}

void sUnit::updateLineThird(u32 index) {
  if (index >= MOVE_LINE_MAX) return;
  MoveLine& line = mLine[index];
  if (!passGate(line)) return;
  sMain* main = sMain::get();
  InlineTimer timer(main, line, &line.mInline[1]);
  const bool parallel = timer.queues();
  for (cUnit* u = line.mpHead; u;) {
    cUnit* next = u->mpNext;
    if (u->getBeFlag() == cUnit::STATE_NEW) {
      u->setBeFlag(cUnit::STATE_ACTIVE);
      u->setup();
      // A unit that first appears in this pass catches up on both earlier moves, in order, before
      // its third.
      if (isMovable(u)) {
        u->move();
        u->moveSecond();
      }
    }
    if (isMovable(u)) {
      timer.moved();
      if (parallel)
        main->addJob(u, &cUnit::moveThird);
      else
        u->moveThird();
    }
    u = next;
  }
  if (parallel) main->runJob(sMain::JOB_MODE_PLAIN);
  timer.finish();
}

void sUnit::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  for (u32 i = 0; i < mLineCount; ++i) shiftOriginLine(i, offset, origin);
}

void sUnit::shiftOriginLine(u32 index, const KxVector3& offset, const KxVector3& origin) {
  if (index >= MOVE_LINE_MAX) return;
  // Does not ask passGate() or look at unit states, so paused lines and inactive units move with
  // the rest of the world.
  for (cUnit* u = mLine[index].mpHead; u; u = u->mpNext) u->shiftOrigin(offset, origin);
}

// ---- draw pass ----

bool sUnit::isDrawable(const MoveLine& line, const cUnit* unit, u32 viewMask, u32 viewBit) const {
  const u32 flags = unit->getFlags();
  return line.isDraw() && (flags & cUnit::FLAG_STATE_MASK) == cUnit::STATE_ACTIVE &&
         (flags & (cUnit::FLAG_DRAW | cUnit::FLAG_SHOWN)) == (cUnit::FLAG_DRAW | cUnit::FLAG_SHOWN) &&
         (unit->getDrawMode() & viewMask) && (unit->getDrawView() & viewBit) &&
         (unit->getUnitGroup() & ~mDrawMask) == 0;
}

void sUnit::draw(cDraw* draw) {
  if (!draw) return;
  const u32 viewMask = draw->getViewMask();
  // Viewport 2 gives 0b100, which isDrawable() tests against the unit's getDrawView(); the draw
  // mode must match viewMask as well.
  const u32 viewBit = 1u << draw->getViewportIndex();
  sMain* main = sMain::get();
  // Jobs need a main system with more than one job thread and no batch already running; otherwise
  // units are drawn here, in line order.
  const bool serial = !main || main->getJobThreadNum() <= 1 || cSystem::isMultiThread() || main->isJobRunning();
  // Primitives recorded during the pass are sorted and drawn at its end,
  // into the slices while they are still split.
  sPrimitive* primitive = sPrimitive::get();
  if (serial) {
    if (primitive) primitive->beginDraw(draw, nullptr, 0);
    for (u32 i = 0; i < mLineCount; ++i) {
      const MoveLine& line = mLine[i];
      for (cUnit* u = line.mpHead; u; u = u->mpNext)
        if (isDrawable(line, u, viewMask, viewBit)) u->draw(draw);
    }
    if (primitive) primitive->endDraw(draw, nullptr, 0);
    return;
  }
  draw->split(mSlice, 2);
  if (primitive) primitive->beginDraw(draw, mSlice, 2);
  main->setJobDrawContext(0, &mSlice[0]);
  main->setJobDrawContext(1, &mSlice[1]);
  for (u32 i = 0; i < mLineCount; ++i) {
    const MoveLine& line = mLine[i];
    for (cUnit* u = line.mpHead; u; u = u->mpNext)
      if (isDrawable(line, u, viewMask, viewBit)) main->addJob(u, &cUnit::draw);
  }
  main->runJob(sMain::JOB_MODE_DRAW);
  // Cleared before the merge, so the job contexts do not keep pointing at finished slices.
  main->setJobDrawContext(0, nullptr);
  main->setJobDrawContext(1, nullptr);
  if (primitive) primitive->endDraw(draw, mSlice, 2);
  draw->merge(mSlice, 2);
}
