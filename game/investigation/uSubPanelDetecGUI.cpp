#include "game/investigation/uSubPanelDetecGUI.h"

#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSubPanelDetecGUI, uSubPanelBaseGUI, 0);

namespace {

struct Layout {
  s32 slots[4];
  u32 count;
  s32 firstCursor;
};
// By the number of offered parts besides move: 0-3 with move, 4-6 without.
constexpr Layout kLayout[uSubPanelDetecGUI::LAYOUT_NUM] = {
    {{0}, 1, 0},           {{1, 7}, 2, 7},        {{1, 5, 6}, 3, 5}, {{1, 2, 3, 4}, 4, 2},
    {{13}, 1, 13},         {{11, 12}, 2, 11},     {{8, 9, 10}, 3, 8},
};

bool isOffered(const sScenario* s, s32 part) { return s && s->mDetectiveFlag.button[part] != 0; }

}  // namespace

void uSubPanelDetecGUI::setMode(s32 mode) {
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || mode == mState) return;
  mState = mode;
  mRno = 0;
  mRoutineNo = mode == MODE_HIDDEN ? 0 : mode == MODE_WAIT ? 1 : 2;
}

// The offered parts laid out, then the cursor on the remembered part when a
// button shows it.
void uSubPanelDetecGUI::open() {
  const sScenario* s = sScenario::get();
  s32 offered = 0;
  for (s32 part : {PART_TALK, PART_EXAMINE, PART_PRESENT}) offered += isOffered(s, part);
  mLayout = isOffered(s, PART_MOVE) ? offered : offered + 3;
  for (s32& part : mButtonPart) part = HIDDEN;
  const Layout& l = kLayout[mLayout];
  s32 next = PART_TALK;
  for (u32 i = 0; i < l.count; ++i) {
    const s32 slot = l.slots[i];
    if (slot <= 1) {
      mButtonPart[slot] = PART_MOVE;
      continue;
    }
    while (next <= PART_PRESENT && !isOffered(s, next)) ++next;
    if (next <= PART_PRESENT) mButtonPart[slot] = next++;
  }
  if (mCursorPrev == PART_NONE) {
    mCursor = mButtonPart[l.firstCursor] != HIDDEN ? mButtonPart[l.firstCursor] : PART_NONE;
  } else {
    mCursor = PART_NONE;
    for (s32 part : mButtonPart)
      if (part != HIDDEN && part == mCursorPrev) mCursor = mCursorPrev;
  }
  mCursorInst = -1;
  for (u32 slot = 0; slot < BUTTON_NUM; ++slot)
    if (mButtonPart[slot] != HIDDEN && mButtonPart[slot] == mCursor) {
      mCursorInst = s32(slot);
      break;
    }
}

void uSubPanelDetecGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mState) {
    case MODE_OPEN:
      open();
      setMode(MODE_WAIT);
      return;
    case MODE_CLOSE:
      mCursorPrev = mCursor;
      setMode(MODE_HIDDEN);
      return;
    case MODE_DECIDE:
      // The chosen part stays readable in the cursor.
      mCursorPrev = mCursor;
      mState = MODE_HIDDEN;
      mRoutineNo = 0;
      mRno = 0;
      return;
    default: return;
  }
}

void uSubPanelDetecGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mState);
  out.putS32(4, mLayout);
  out.putS32(8, mCursor);
  out.putS32(12, mCursorPrev);
  out.putS32(16, mCursorInst);
  for (u32 i = 0; i < BUTTON_NUM; ++i) {
    const bool shown = mButtonPart[i] != HIDDEN;
    out.putS32(20 + 12 * i, s32(i));
    out.putS32(24 + 12 * i, shown ? mButtonPart[i] : 0);
    out.putS32(28 + 12 * i, shown ? SEQ_IDLE : SEQ_HIDDEN);
  }
  getRoutineNo(out, 188);
}

bool uSubPanelDetecGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 mode = in.getS32(0), layout = in.getS32(4);
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || layout < 0 || layout >= s32(LAYOUT_NUM)) return false;
  for (u32 i = 0; i < BUTTON_NUM; ++i) {
    const s32 part = in.getS32(24 + 12 * i);
    if (part < PART_TALK || part > PART_MOVE) return false;
  }
  return true;
}

bool uSubPanelDetecGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  setMode(in.getS32(0));
  mLayout = in.getS32(4);
  mCursor = in.getS32(8);
  mCursorPrev = in.getS32(12);
  mCursorInst = in.getS32(16);
  for (u32 i = 0; i < BUTTON_NUM; ++i)
    mButtonPart[i] = in.getS32(28 + 12 * i) == SEQ_IDLE ? in.getS32(24 + 12 * i) : HIDDEN;
  setRoutineNo(in, 188);
  return true;
}
