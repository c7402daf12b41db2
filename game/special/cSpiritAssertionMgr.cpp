/*
 * Holds up to eight assertions packed at the front of a fixed array, filled by appending or
 * inserting. A change request only marks an entry; commitChanges later applies and clears the
 * marks. The saved part carries the marks too, so a pending request survives a save. checkState
 * has to run before loadState, which limits the count but takes the marks as they come.
 */
#include "game/special/cSpiritAssertionMgr.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "game/framework/cSaveBlock.h"
#include "game/script/uBackLogGUI.h"

KX_DEFINE_DTI(cSpiritAssertionMgr, cAppObjUnit, 0);
KX_DEFINE_DTI_NAMED(cSpiritAssertionMgr::cAssertion, "cSpiritAssertionMgr::cAssertion", KxObject, 0);

void cSpiritAssertionMgr::cAssertion::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mTag", this, &mTag);
  list->addField<KX_PROP_U32>("mReqChange", this, &mReqChange);
}

void cSpiritAssertionMgr::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mPhase", this, &mPhase);
  list->addField<KX_PROP_S32>("mBacklogLabel", this, &mBacklogLabel);
  list->addField<KX_PROP_U32>("mAssertionNum", this, &mAssertionNum);
  list->addArray<KX_PROP_CLASS>("mAssertion", this, mAssertion, ASSERTION_MAX);
}

void cSpiritAssertionMgr::writeBacklog(uBackLogGUI* backlog) const {
  if (!backlog || mBacklogLabel == -1) return;
  // Labels run on from the base: base 40 with three assertions logs 40, 41 and 42.
  for (u32 i = 0; i < mAssertionNum; ++i) backlog->addLog(13, 21, mBacklogLabel + s32(i), 0, 30);
}

void cSpiritAssertionMgr::reset(u32 phase, s32 backlogLabel) {
  mPhase = phase;
  mBacklogLabel = backlogLabel;
  clear();
}

// Phase and backlog label are kept; reset replaces them before it calls this.
void cSpiritAssertionMgr::clear() {
  for (cAssertion& a : mAssertion) a = cAssertion{};
  mAssertionNum = 0;
}

bool cSpiritAssertionMgr::add(s32 no, s32 change) {
  if (mAssertionNum >= ASSERTION_MAX) return false;
  // Starts unmarked, unlike an entry from insertAssertion, which carries REQ_NEW until the marks
  // are cleared or replaced.
  mAssertion[mAssertionNum++] = cAssertion{no, change, REQ_NONE};
  return true;
}

// Every inserted assertion is counted, wherever it goes: one left outside
// the count would be lost to the panel, the judgement and the save.
bool cSpiritAssertionMgr::insertAssertion(s32 before, s32 no, s32 change) {
  if (mAssertionNum >= ASSERTION_MAX) return false;
  u32 at = mAssertionNum;
  if (before != -1)
    for (u32 i = 0; i < mAssertionNum; ++i)
      if (mAssertion[i].getNo() == before) {
        at = i;
        break;
      }
  // Runs from the end down so that no entry is overwritten before it is copied; the check for a
  // full list guarantees the extra slot. Inserting 7 before 2 in 1, 2, 3 gives 1, 7, 2, 3.
  for (u32 i = mAssertionNum; i > at; --i) mAssertion[i] = mAssertion[i - 1];
  mAssertion[at] = cAssertion{no, change, REQ_NEW};
  ++mAssertionNum;
  return true;
}

bool cSpiritAssertionMgr::requestChange(s32 no) {
  // Testing before the decrement lets the unsigned index reach 0 and stop there, and skips an
  // empty list.
  for (u32 i = mAssertionNum; i-- > 0;)
    if (mAssertion[i].getNo() == no) {
      mAssertion[i].mReqChange = REQ_CHANGE;
      return true;
    }
  return false;
}

void cSpiritAssertionMgr::commitChanges() {
  for (u32 i = 0; i < mAssertionNum; ++i) {
    // The mark is a value and not a tally, so two requests before one commit raise the number by
    // 1. A REQ_NEW entry just loses its mark.
    if (mAssertion[i].mReqChange == REQ_CHANGE) ++mAssertion[i].mTag.mData.mChangeNo;
    mAssertion[i].mReqChange = REQ_NONE;
  }
}

void cSpiritAssertionMgr::makeLabel(char (&out)[LABEL_SIZE], s32 no, s32 change) const {
  std::snprintf(out, sizeof out, "AST_%u_%u_%u", mPhase, u32(no), u32(change));
}

void cSpiritAssertionMgr::getLabel(char (&out)[LABEL_SIZE], u32 i) const {
  const cAssertion& a = getAssertion(i);
  makeLabel(out, a.getNo(), a.getChange());
}

// Phase, backlog label, count, then number, change and mark of each entry.
void cSpiritAssertionMgr::saveState(cSaveBlock& out, u32 at) const {
  out.putU32(at, mPhase);
  out.putS32(at + 4, mBacklogLabel);
  out.putU32(at + 8, mAssertionNum);
  // Entries past the count are written as zeros.
  for (u32 i = 0; i < ASSERTION_MAX && i < mAssertionNum; ++i) {
    // Entry 0 lies at byte 12 of this part and entry 7 at byte 96, ending at 108, which is
    // SAVE_SIZE.
    const u32 o = at + 12 + i * 12;
    out.putS32(o, mAssertion[i].getNo());
    out.putS32(o + 4, mAssertion[i].getChange());
    out.putU32(o + 8, mAssertion[i].mReqChange);
  }
  // The zeros keep the part's size fixed and read as REQ_NONE in checkState, which tests the marks
  // of all eight slots.
  for (u32 i = mAssertionNum; i < ASSERTION_MAX; ++i) {
    const u32 o = at + 12 + i * 12;
    out.putU32(o, 0);
    out.putU32(o + 4, 0);
    out.putU32(o + 8, 0);
  }
}

bool cSpiritAssertionMgr::checkState(const cSaveBlockView& in, u32 at) {
  if (in.getU32(at + 8) > ASSERTION_MAX) return false;
  for (u32 i = 0; i < ASSERTION_MAX; ++i)
    if (in.getU32(at + 12 + i * 12 + 8) > REQ_NEW) return false;
  return true;
}

void cSpiritAssertionMgr::loadState(const cSaveBlockView& in, u32 at) {
  mPhase = in.getU32(at);
  mBacklogLabel = in.getS32(at + 4);
  // The check refuses a larger count; a caller without it still stays in the list.
  const u32 count = in.getU32(at + 8);
  mAssertionNum = count < ASSERTION_MAX ? count : ASSERTION_MAX;
  // Rewrites all eight slots, so nothing of a longer earlier list remains.
  for (u32 i = 0; i < ASSERTION_MAX; ++i) {
    const u32 o = at + 12 + i * 12;
    mAssertion[i] = cAssertion{in.getS32(o), in.getS32(o + 4), in.getU32(o + 8)};
  }
}
