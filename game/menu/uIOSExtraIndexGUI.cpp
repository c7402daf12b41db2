#include "game/menu/uIOSExtraIndexGUI.h"

#include "engine/framework/sAppTouch.h"

KX_DEFINE_DTI(uIOSExtraIndexGUI, uAppGUI, 0);

s32 uIOSExtraIndexGUI::sFrontEntry = uIOSExtraIndexGUI::ENTRY_FIRST_OPENING;

namespace {
constexpr u32 FIT_SCALE_MODE = 5;  // the smaller of the two ratios, on both axes
}

uIOSExtraIndexGUI::uIOSExtraIndexGUI() : uAppGUI(LAYOUT_PATH) {}

cGUIInstNull* uIOSExtraIndexGUI::instOf(u32 id) const {
  for (u32 i = 0; i < I_NUM; ++i)
    if (INST_IDS[i] == id) return mpInst[i];
  return nullptr;
}

void uIOSExtraIndexGUI::setup() {
  uAppGUI::setup();
  for (u32 i = 0; i < I_NUM; ++i) {
    mpInst[i] = kxCast<cGUIInstNull>(getInstance(INST_IDS[i]));
    if (!mpInst[i]) nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSExtraIndexGUI: instance %u is missing\n", INST_IDS[i]);
  }
  mpMark[0] = getObject<cGUIObject>(mpInst[I_10], 11);
  mpMark[1] = getObject<cGUIObject>(mpInst[I_11], 12);
  mpMark[2] = getObject<cGUIObject>(mpInst[I_12], 11);
  mpMark[3] = getObject<cGUIObject>(mpInst[I_13], 12);
  // A first opening shows entry 1 where the layout put it.
  if (!isEntry(sFrontEntry)) {
    sFrontEntry = ENTRY_MOVIE;
    const s32 n = nextEntry(ENTRY_MOVIE), p = prevEntry(ENTRY_MOVIE);
    for (const s32 e : {n, p}) {
      const EntryParts& parts = ENTRY_PARTS[e - 1];
      const f32 x = e == n ? PAGE_WIDTH : -PAGE_WIDTH;
      if (cGUIInstNull* t = instOf(parts.touch)) t->setPositionX(x);
      if (cGUIInstNull* b = instOf(parts.backdrop)) b->setPositionX(x);
    }
  } else {
    arrange(sFrontEntry);
  }
  if (mpInst[I_8]) mpInst[I_8]->setVisible(false);
  if (mpInst[I_13]) mpInst[I_13]->setVisible(false);
  setPriority(0);
  mReady = true;
}

void uIOSExtraIndexGUI::arrange(s32 front) {
  if (!isEntry(front)) front = ENTRY_MOVIE;
  const s32 n = nextEntry(front), p = prevEntry(front);
  for (const s32 e : {front, n, p}) {
    const EntryParts& parts = ENTRY_PARTS[e - 1];
    const f32 x = e == front ? 0.0f : e == n ? PAGE_WIDTH : -PAGE_WIDTH;
    if (cGUIInstNull* t = instOf(parts.touch)) t->setPositionX(x);
    if (cGUIInstNull* b = instOf(parts.backdrop)) b->setPositionX(x);
  }
  sFrontEntry = front;
}

f32 uIOSExtraIndexGUI::getFitScale() const {
  // Offsets and positions are divided by it: a scale of 0 or less is taken as 1.
  const f32 s = getResolutionAdjustScale(FIT_SCALE_MODE).x;
  return s > 0.0f ? s : 1.0f;
}

void uIOSExtraIndexGUI::setOffset(f32 x) {
  if (mpInst[I_CONTAINER]) mpInst[I_CONTAINER]->setPositionX(x / getFitScale());
}

namespace {
bool touchHits(const uAppGUI* gui, const cGUIInstance* instance) {
  if (!instance) return false;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return false;
  return gui->getHitObjectId(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}) == instance->getId();
}
}  // namespace

bool uIOSExtraIndexGUI::isEntryHit(s32 entry) const {
  return mEntryTouch && isEntry(entry) && touchHits(this, getEntryInstance(entry));
}

bool uIOSExtraIndexGUI::isArrowHit(u32 arrow) const {
  return arrow <= ARROW_PREV && touchHits(this, mpInst[arrow == ARROW_NEXT ? I_NEXT : I_PREV]);
}

cGUIInstAnimation* uIOSExtraIndexGUI::getEntryInstance(s32 entry) const {
  return isEntry(entry) ? kxCast<cGUIInstAnimation>(instOf(ENTRY_PARTS[entry - 1].touch)) : nullptr;
}

cGUIObject* uIOSExtraIndexGUI::markOf(s32 entry) const {
  switch (entry) {
    case ENTRY_MOVIE:
      return mpMark[1];
    case ENTRY_EVENT:
      return mpMark[0];
    case ENTRY_COSTUME:
      return mpMark[2];
    default:
      return nullptr;
  }
}

void uIOSExtraIndexGUI::playEntry(s32 entry, s32 sequence) {
  cGUIInstAnimation* inst = getEntryInstance(entry);
  if (!inst) return;
  // A look's tracks may touch the mark; the mark is the save data's to show.
  cGUIObject* mark = markOf(entry);
  const bool shown = mark && mark->isVisible();
  inst->setSequenceId(sequence);
  if (mark) mark->setVisible(shown);
}

bool uIOSExtraIndexGUI::isLocked(s32 entry) const {
  const cGUIInstAnimation* inst = getEntryInstance(entry);
  return inst && inst->getSequenceId() == SEQ_LOCKED;
}

void uIOSExtraIndexGUI::showNewMark(s32 entry, bool on) {
  if (cGUIObject* mark = markOf(entry)) mark->setVisible(on);
}

bool uIOSExtraIndexGUI::isNewMarkShown(s32 entry) const {
  const cGUIObject* mark = markOf(entry);
  return mark && mark->isVisible();
}

void uIOSExtraIndexGUI::playAllNormal() {
  for (s32 e = ENTRY_MOVIE; e <= ENTRY_COSTUME; ++e)
    if (!isLocked(e)) playEntry(e, SEQ_NORMAL);
}

void uIOSExtraIndexGUI::playArrow(u32 arrow, s32 sequence) {
  if (arrow > ARROW_PREV) return;
  if (cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(mpInst[arrow == ARROW_NEXT ? I_NEXT : I_PREV]))
    a->setSequenceId(sequence);
}

bool uIOSExtraIndexGUI::isArrowAnimEnd() const {
  for (const cGUIInstNull* a : {mpInst[I_NEXT], mpInst[I_PREV]})
    if (a && !a->isAnimationEnd()) return false;
  return true;
}

bool uIOSExtraIndexGUI::isEntryAnimEnd() const {
  for (s32 e = ENTRY_MOVIE; e <= ENTRY_COSTUME; ++e)
    if (const cGUIInstAnimation* i = getEntryInstance(e); i && !i->isAnimationEnd()) return false;
  return true;
}
