/*
 * Shows the places the player can move to and lets one be chosen by touch or pad. setMode selects
 * the mode and moveSecond runs it, with mRno as the step inside the mode. Opening copies the
 * scenario's used entries into mPlace, fills the slots and starts a layout flow; onFlowChanged
 * sets mFlowDone when that flow ends, which lets the panel go on to waiting. Leaving the waiting
 * mode takes a setMode call from outside, for which isDecided and getChosenPlace give the answer.
 * Closing ends hidden by the same flow signal.
 */
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/render/rTexture.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uIOSSubPanelDetecMoveGUI, uSubPanelBaseGUI, 0);

namespace {

// Runs parallel to kSlotTexture by slot number: slot 3 is layout instance 7 and texture entry 12.
// The instance numbers skip 3 and 4, so they cannot be computed from the slot.
constexpr s32 kSlotInstance[uIOSSubPanelDetecMoveGUI::PLACE_NUM] = {2, 5, 6, 7, 8, 9, 10, 11};
constexpr u32 kSlotTexture[uIOSSubPanelDetecMoveGUI::PLACE_NUM] = {9, 10, 11, 12, 13, 14, 15, 16};

const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }
void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}

// The object of a slot instance; a missing one is printed by the lookup.
template <class T>
T* slotObject(cGUIInstAnimation* slot, s32 id) {
  return slot ? uAppGUI::getObject<T>(slot, id) : nullptr;
}

}  // namespace

uIOSSubPanelDetecMoveGUI::uIOSSubPanelDetecMoveGUI() { setGUIPath(LAYOUT); }
uIOSSubPanelDetecMoveGUI::uIOSSubPanelDetecMoveGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT) {}
uIOSSubPanelDetecMoveGUI::~uIOSSubPanelDetecMoveGUI() { releaseMessage(mpBgMsgRes); }

void uIOSSubPanelDetecMoveGUI::registerProperties(KxPropertyList* list) { uSubPanelBaseGUI::registerProperties(list); }

void uIOSSubPanelDetecMoveGUI::setup() {
  uSubPanelBaseGUI::setup();
  // Drops the hold of an earlier setup before the member is overwritten.
  releaseMessage(mpBgMsgRes);
  mpBgMsgRes = requestMessage("msg\\bg_jpn");
  for (u32 i = 0; i < PLACE_NUM; ++i) {
    mpSlotInst[i] = kxCast<cGUIInstAnimation>(getInstance(u32(kSlotInstance[i])));
    if (!mpSlotInst[i])
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", LAYOUT,
                        kSlotInstance[i]);
    mTouchPanel[i].setup(this, mpSlotInst[i]);
  }
  setPlay(true);
  // Gets the next call past setMode's same-mode check, so that the panel is really hidden even if
  // it was hidden before.
  mState = -1;
  setMode(MODE_HIDDEN);
}

// A mode out of range or already current is ignored, so repeating a call does not restart a
// running mode. A real change resets mRno, because each mode begins its work at step 0.
void uIOSSubPanelDetecMoveGUI::setMode(s32 mode) {
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || mode == mState) return;
  mState = mode;
  mRno = 0;
  setMove(mode != MODE_HIDDEN);
  setDraw(mode != MODE_HIDDEN);
  mRoutineNo = mode == MODE_HIDDEN || mode == MODE_DECIDED ? 0 : mode == MODE_WAIT ? 1 : 2;
}

const uIOSSubPanelDetecMoveGUI::Place* uIOSSubPanelDetecMoveGUI::getChosenPlace() const {
  if (mCursor < 0 || u32(mCursor) >= PLACE_NUM || !mPlace[mCursor].mUsed) return nullptr;
  return &mPlace[mCursor];
}

// One bit per background number, 32 to a word: number 37 is bit 5 of word 1. Negative numbers and
// those beyond the bit array count as not visited, as does a missing scenario.
bool uIOSSubPanelDetecMoveGUI::isVisited(s32 bgNo) {
  const sScenario* s = sScenario::get();
  if (!s || bgNo < 0 || u32(bgNo) >= sizeof s->mMoveBit * 8) return false;
  return s->mMoveBit[u32(bgNo) / 32] & (1u << (u32(bgNo) % 32));
}

// Stops at the first unused slot, so it is right only while the used places are packed from slot
// 0, as stepOpen leaves them.
u32 uIOSSubPanelDetecMoveGUI::usedCount() const {
  u32 n = 0;
  while (n < PLACE_NUM && mPlace[n].mUsed) ++n;
  return n;
}

void uIOSSubPanelDetecMoveGUI::move() {
  uSubPanelBaseGUI::move();
  for (cSubPanelButtonTouch& t : mTouchPanel) t.update(false);
}

void uIOSSubPanelDetecMoveGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mState) {
    case MODE_OPEN:
      stepOpen();
      break;
    case MODE_WAIT:
      stepWait();
      break;
    case MODE_CLOSE:
      if (mRno == 0) {
        // Cleared before the flow starts, since a flow that cannot start sets it at once; clearing
        // it afterwards would leave the panel waiting for an end that never comes.
        mFlowDone = false;
        if (!startFlow(FLOW_CLOSE)) mFlowDone = true;
        mRno = 1;
      } else if (mFlowDone) {
        setMode(MODE_HIDDEN);
      }
      break;
    case MODE_DECIDE:
      if (mRno == 0) {
        playSe(1);
        mRno = 1;
      } else {
        // Reached on the call after the sound, so MODE_DECIDE lasts for one more moveSecond before
        // the choice is final.
        setMode(MODE_DECIDED);
      }
      break;
    default:
      break;
  }
}

void uIOSSubPanelDetecMoveGUI::draw(cDraw* draw) {
  for (u32 i = 0; i < PLACE_NUM; ++i) {
    if (!mPlace[i].mUsed || !mpSlotInst[i]) continue;
    cGUIObjRoot* root = mpSlotInst[i]->getAnimationRoot();
    if (!root) continue;
    // Both marks are set again at each draw, ahead of the base class's drawing, so a visited bit
    // that changes while the panel is open shows at once.
    if (cGUIObject* o = root->getObject(OBJ_NOT_VISITED)) o->setVisible(!isVisited(mPlace[i].mBgNo));
    if (cGUIObject* o = root->getObject(OBJ_CURRENT)) o->setVisible(mPlace[i].mIsCurrent != 0);
  }
  uSubPanelBaseGUI::draw(draw);
}

void uIOSSubPanelDetecMoveGUI::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  if (!now || !old) return;
  // Only the step from a flow to its own end counts; any other change of flow leaves mFlowDone as
  // it was.
  if ((old->mId == u32(FLOW_CLOSE) && now->mId == u32(FLOW_CLOSE_END)) ||
      (old->mId == u32(FLOW_OPEN) && now->mId == u32(FLOW_OPEN_END)))
    mFlowDone = true;
}

// Without the layout's flow there is nothing to wait for.
bool uIOSSubPanelDetecMoveGUI::startFlow(s32 id) { return getResource() && playSequence(u32(id)); }

// Answers for the slot under the cursor and leaves the mode alone. A release on that slot or the
// pad's trigger will do, but the pad also needs input to be enabled. An unused slot gives false,
// and so does the current place, with a sound.
bool uIOSSubPanelDetecMoveGUI::isDecided() {
  if (mState != MODE_WAIT) return false;
  const bool touched = mCursor >= 0 && u32(mCursor) < PLACE_NUM && mTouchPanel[mCursor].isRelease();
  const sAppPad::cPad* p = pad();
  if (!touched && !(uSubPanelCtrlGUI::isInputEnable() && p && p->isTrigger(0))) return false;
  const Place* chosen = getChosenPlace();
  if (!chosen) return false;
  if (chosen->mIsCurrent) {
    // The player is there already.
    playSe(9);
    return false;
  }
  return true;
}

s32 uIOSSubPanelDetecMoveGUI::lookOf(u32 slot, s32 heldCursor) const {
  if (slot >= PLACE_NUM) return SEQ_HIDDEN;
  const Place& p = mPlace[slot];
  const bool held = heldCursor >= 0 && u32(heldCursor) == slot;
  // The current place is tested before the held state, so it keeps its own pair of looks while
  // touched. A heldCursor of -1 matches no slot.
  if (p.mUsed && p.mIsCurrent) return held ? SEQ_CURRENT_HELD : SEQ_CURRENT;
  if (held) return SEQ_HELD;
  return p.mUsed ? SEQ_IDLE : SEQ_HIDDEN;
}

void uIOSSubPanelDetecMoveGUI::refreshLooks(s32 heldCursor) {
  rGUI* layout = getResource();
  for (u32 i = 0; i < PLACE_NUM; ++i) {
    if (!mpSlotInst[i]) continue;
    mpSlotInst[i]->setSequenceId(lookOf(i, heldCursor));
    cGUIObjRoot* root = mpSlotInst[i]->getAnimationRoot();
    auto* picture = root ? kxCast<cGUIObjTexture>(root->getObject(OBJ_PICTURE)) : nullptr;
    // The slot's texture is assigned again after the sequence is set, and only when the layout has
    // that entry.
    if (picture && layout && layout->getTexture(kSlotTexture[i])) picture->setTextureId(kSlotTexture[i]);
  }
}

// Expects mPlace to be filled already and slot to be below PLACE_NUM, which it does not check. An
// unused slot is only hidden; its old name and picture stay in the layout.
void uIOSSubPanelDetecMoveGUI::fillSlot(u32 slot) {
  cGUIInstAnimation* inst = mpSlotInst[slot];
  const Place& p = mPlace[slot];
  if (!p.mUsed) {
    if (inst) inst->setSequenceId(SEQ_HIDDEN);
    return;
  }
  if (inst) {
    cGUIObjRoot* root = inst->getAnimationRoot();
    if (cGUIObjMessage* name = root ? kxCast<cGUIObjMessage>(root->getObject(OBJ_NAME)) : nullptr) {
      const char* text = mpBgMsgRes && p.mBgNo >= 0 ? mpBgMsgRes->getMessage(p.mBgNo) : nullptr;
      if (text)
        name->setMessage(text, u32(std::strlen(text)));
      else
        name->clearMessage();
    }
  }
  // A background number off the table shows the placeholder, as a place
  // not visited does.
  cAppParamHolder<APP_PARAM_ID_BG> table;
  table.load();
  const APP_PARAM_ID_BG::PARAM* row = p.mBgNo >= 0 ? table.row(u32(p.mBgNo)) : nullptr;
  // A place's own picture needs all three: a table row, a visited bit and a path that is not
  // empty.
  const char* picture = row && isVisited(p.mBgNo) && !row->picPath.empty() ? row->picPath.c_str() : PICTURE_NOT_VISITED;
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", PICTURE_FOLDER, picture);
  rGUI* layout = getResource();
  sResource* manager = sResource::get();
  const u32 entry = kSlotTexture[slot];
  if (!layout || !manager || !layout->getTexture(entry)) return;
  rTexture* texture = kxCast<rTexture>(manager->requestResource(&rTexture::DTI, path, sResource::REQUEST_NOW));
  if (!texture) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSSubPanelDetecMoveGUI: no picture %s\n", path);
    return;
  }
  // The layout must take the texture before the request's reference is released on the next line;
  // in the other order the texture could be gone before it is used.
  changeTexture(layout, entry, texture);
  manager->releaseResource(texture);  // the layout holds its own reference
  cGUIObjRoot* root = inst ? inst->getAnimationRoot() : nullptr;
  if (auto* object = root ? kxCast<cGUIObjTexture>(root->getObject(OBJ_PICTURE)) : nullptr) {
    // Applied again from no slot, so that the new texture is taken.
    object->setTextureId(u32(-1));
    object->setTextureId(entry);
  }
}

// Step 0 builds the list and starts the opening flow; step 1 waits for its end. The slots are
// filled before the flow starts, so the panel does not open with the previous places.
void uIOSSubPanelDetecMoveGUI::stepOpen() {
  if (mRno == 1) {
    if (mFlowDone && mState != MODE_WAIT) setMode(MODE_WAIT);
    return;
  }
  for (Place& p : mPlace) p = Place{};
  mCursor = 0;
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  u32 n = 0;
  if (s)
    for (const sScenario::cDetectiveValue& entry : s->mDetectiveValue) {
      // Used entries are packed in order: if entries 0, 3 and 4 are used, they take slots 0, 1 and
      // 2. Those beyond PLACE_NUM are dropped.
      if (!entry.used || n >= PLACE_NUM) continue;
      Place& p = mPlace[n++];
      p.mUsed = 1;
      p.mBgNo = entry.id;
      p.mValue = entry.value;
      // Without a scene no place is marked as current.
      p.mIsCurrent = scene && scene->mLayoutNo == entry.id;
    }
  for (u32 i = 0; i < PLACE_NUM; ++i) fillSlot(i);
  refreshLooks(-1);
  mFlowDone = false;
  if (!startFlow(FLOW_OPEN)) mFlowDone = true;
  mRno = 1;
}

void uIOSSubPanelDetecMoveGUI::stepWait() {
  // Touch goes before the pad: the lowest used slot being touched takes the cursor, and the early
  // return skips the pad for this call.
  for (u32 i = 0; i < PLACE_NUM; ++i) {
    if (!mPlace[i].mUsed || !mTouchPanel[i].isOn()) continue;
    mCursor = s32(i);
    mHeld = true;
    refreshLooks(mCursor);
    return;
  }
  mHeld = false;
  const u32 used = usedCount();
  const sAppPad::cPad* p = pad();
  if (used > 0 && p && uSubPanelCtrlGUI::isInputEnable()) {
    if (p->isTrigger(10) || p->isRepeat(10)) {
      playSe(0);
      // The cursor wraps within the used slots: with three in use, going back from 0 gives 2, and
      // going on from 2 gives 0.
      mCursor = mCursor <= 0 ? s32(used) - 1 : mCursor - 1;
    } else if (p->isTrigger(12) || p->isRepeat(12)) {
      playSe(0);
      mCursor = mCursor + 1 >= s32(used) ? 0 : mCursor + 1;
    }
  }
  refreshLooks(-1);
}
