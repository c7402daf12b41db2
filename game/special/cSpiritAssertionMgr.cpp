#include "game/special/cSpiritAssertionMgr.h"

#include <cstdio>

#include "game/framework/cSaveBlock.h"

void cSpiritAssertionMgr::reset(u32 phase, s32 backlogLabel) {
  mPhase = phase;
  mBacklogLabel = backlogLabel;
  clear();
}

void cSpiritAssertionMgr::clear() {
  for (cAssertion& a : mAssertion) a = cAssertion{};
  mAssertionNum = 0;
}

bool cSpiritAssertionMgr::add(s32 no, s32 change) {
  if (mAssertionNum >= ASSERTION_MAX) return false;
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
      if (mAssertion[i].no == before) {
        at = i;
        break;
      }
  for (u32 i = mAssertionNum; i > at; --i) mAssertion[i] = mAssertion[i - 1];
  mAssertion[at] = cAssertion{no, change, REQ_NEW};
  ++mAssertionNum;
  return true;
}

bool cSpiritAssertionMgr::requestChange(s32 no) {
  for (u32 i = mAssertionNum; i-- > 0;)
    if (mAssertion[i].no == no) {
      mAssertion[i].req = REQ_CHANGE;
      return true;
    }
  return false;
}

void cSpiritAssertionMgr::commitChanges() {
  for (u32 i = 0; i < mAssertionNum; ++i) {
    if (mAssertion[i].req == REQ_CHANGE) ++mAssertion[i].change;
    mAssertion[i].req = REQ_NONE;
  }
}

void cSpiritAssertionMgr::makeLabel(char (&out)[LABEL_SIZE], s32 no, s32 change) const {
  std::snprintf(out, sizeof out, "AST_%u_%u_%u", mPhase, u32(no), u32(change));
}

void cSpiritAssertionMgr::getLabel(char (&out)[LABEL_SIZE], u32 i) const {
  const cAssertion& a = getAssertion(i);
  makeLabel(out, a.no, a.change);
}

// Phase, backlog label, count, then number, change and mark of each entry.
void cSpiritAssertionMgr::saveState(cSaveBlock& out, u32 at) const {
  out.putU32(at, mPhase);
  out.putS32(at + 4, mBacklogLabel);
  out.putU32(at + 8, mAssertionNum);
  for (u32 i = 0; i < ASSERTION_MAX; ++i) {
    const u32 o = at + 12 + i * 12;
    out.putS32(o, mAssertion[i].no);
    out.putS32(o + 4, mAssertion[i].change);
    out.putU32(o + 8, mAssertion[i].req);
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
  mAssertionNum = in.getU32(at + 8);
  for (u32 i = 0; i < ASSERTION_MAX; ++i) {
    const u32 o = at + 12 + i * 12;
    mAssertion[i] = cAssertion{in.getS32(o), in.getS32(o + 4), in.getU32(o + 8)};
  }
}
