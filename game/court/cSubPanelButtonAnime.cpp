/*
 * Steps a button through its display states: setState records the change and picks the first step
 * in mRno, and update then advances that step once per call until it is back at 0. The sequences
 * come from mAnimSeq, which setup fills through initAnimTable before it plays the first one. Label
 * text needs both a message resource, requested and released here, and a message object found in
 * the instance's animation. Colouring and the save record work on the same bound instance, and a
 * null instance is tolerated throughout.
 */
#include "game/court/cSubPanelButtonAnime.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/uAppGUI.h"

// Entries that initAnimTable leaves alone stay SEQ_NONE, which playSequence ignores and update
// steps over. The table cannot be filled here, because initAnimTable is pure virtual and the
// derived part does not exist yet.
cSubPanelButtonAnime::cSubPanelButtonAnime() {
  for (auto& row : mAnimSeq)
    for (u32& seq : row) seq = SEQ_NONE;
}

cSubPanelButtonAnime::~cSubPanelButtonAnime() { releaseMessage(); }

void cSubPanelButtonAnime::setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath,
                                 s32 labelObjectId, s32 messageNo) {
  mpParent = owner;
  mpInst = instance;
  mRno = mState = mStateOld = mMessageNo = 0;
  mMessageObjId = labelObjectId;
  // The table must be filled before state 0's steady sequence is looked up, and the label must be
  // bound before setMessageNo, which returns at once without one.
  initAnimTable();
  playSequence(mAnimSeq[0][SEQ_STEADY]);
  setMessage(messagePath, labelObjectId);
  setMessageNo(messageNo);
  if (mpInst) mpInst->setColorControl(0);
}

void cSubPanelButtonAnime::setupNoLabel(uAppGUI* owner, cGUIInstAnimation* instance) {
  mpParent = owner;
  mpInst = instance;
  mRno = mState = mStateOld = mMessageNo = 0;
  mMessageObjId = 0;
  initAnimTable();
  playSequence(mAnimSeq[0][SEQ_STEADY]);
  releaseMessage();
  mpObjMess = nullptr;
  if (mpInst) mpInst->setColorControl(0);
}

// The pointer is cleared even when the resource manager is already gone, so a second call, such as
// the destructor's after setupNoLabel, does nothing.
void cSubPanelButtonAnime::releaseMessage() {
  if (!mpMessageRes) return;
  if (sResource* manager = sResource::get())
    manager->releaseResource(mpMessageRes);
  mpMessageRes = nullptr;
}

void cSubPanelButtonAnime::setMessage(const char* path, s32 labelObjectId) {
  releaseMessage();
  sResource* manager = sResource::get();
  if (path && manager)
    mpMessageRes = kxCast<rGUIMessage>(manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW));
  bindLabel(labelObjectId);
}

void cSubPanelButtonAnime::bindLabel(s32 labelObjectId) {
  mMessageObjId = labelObjectId;
  mpObjMess = nullptr;
  cGUIObjRoot* root = mpInst ? mpInst->getAnimationRoot() : nullptr;
  // Only a message object can carry the label; any other leaves none.
  if (root) mpObjMess = kxCast<cGUIObjMessage>(root->getObject(labelObjectId));
}

// Without a label the number is not recorded either: mMessageNo keeps its earlier value, and that
// is what gets saved.
void cSubPanelButtonAnime::setMessageNo(s32 no) {
  if (!mpObjMess) return;
  mMessageNo = no;
  const char* text = mpMessageRes ? mpMessageRes->getMessage(no) : nullptr;
  if (text)
    mpObjMess->setMessage(text, u32(std::strlen(text)));
  else
    mpObjMess->clearMessage();
}

void cSubPanelButtonAnime::setPosition(f32 x, f32 y) {
  if (!mpInst) return;
  mpInst->setPositionX(x);
  mpInst->setPositionY(y);
}

void cSubPanelButtonAnime::playSequence(u32 id) {
  if (mpInst && id != SEQ_NONE) mpInst->setSequenceId(s32(id));
}

// A button without an instance counts as finished, so update cannot hang in the waiting steps 2
// and 4.
bool cSubPanelButtonAnime::isAnimationEnd() const { return !mpInst || mpInst->isAnimationEnd(); }

// Asking for the current state changes nothing, even in mid-transition. States 0 and 1 bypass the
// stepper: their steady sequence starts at once, with no leave or enter. Going from 2 to 4 sets
// mRno to 1, or to 3 with skipLeave, and update plays the rest.
void cSubPanelButtonAnime::setState(s32 state, bool skipLeave) {
  if (state == mState || state < 0 || u32(state) >= STATE_NUM) return;
  mStateOld = mState;
  mState = state;
  if (state == 0 || state == 1) {
    mRno = 0;
    playSequence(mAnimSeq[state][SEQ_STEADY]);
    return;
  }
  mRno = skipLeave ? 3 : 1;
}

// A missing sequence still costs a call: with neither leave nor enter, mRno runs 1, 3, 5, 0, so
// the change takes three updates.
void cSubPanelButtonAnime::update() {
  switch (mRno) {
    case 1: {
      const u32 leave = mAnimSeq[mStateOld][SEQ_LEAVE];
      if (leave == SEQ_NONE) {
        mRno = 3;
      } else {
        playSequence(leave);
        // The hook runs before mRno is written, as in steps 3 and 5, so a step set from inside it,
        // for instance through setState, is overwritten.
        onLeave();
        mRno = 2;
      }
      break;
    }
    case 2:
      if (isAnimationEnd()) mRno = 3;
      break;
    case 3: {
      const u32 enter = mAnimSeq[mState][SEQ_ENTER];
      if (enter == SEQ_NONE) {
        mRno = 5;
      } else {
        playSequence(enter);
        onEnter();
        mRno = 4;
      }
      break;
    }
    case 4:
      if (isAnimationEnd()) mRno = 5;
      break;
    case 5: {
      const u32 steady = mAnimSeq[mState][SEQ_STEADY];
      if (steady != SEQ_NONE) {
        playSequence(steady);
        onSteady();
      }
      mRno = 0;
      break;
    }
    default:
      break;
  }
}

namespace {
// The button bar's slots: instance, texture object (-1 none) and child
// animation object holding object 25.
struct ColourSlot {
  s32 instance, texture, child;
};
constexpr ColourSlot kColourSlots[] = {
    {9, 28, 24},  {20, -1, 27}, {19, 26, 22}, {21, 23, 21}, {22, -1, 21}, {23, -1, 21}, {24, 21, 22}, {25, 21, 22},
    {28, -1, 24}, {29, -1, 22}, {35, -1, 26}, {43, -1, 26}, {42, 21, 22}, {47, 23, 21}, {48, -1, 26},
};
constexpr s32 COLOUR_OBJECT = 25;

void colour(cGUIObject* object, const KxColor& c) {
  if (auto* polygon = kxCast<cGUIObjPolygon>(object)) polygon->setVertexColor(c);
}
}  // namespace

// The slot is found by comparing instance pointers. mpInst is known to be non-null here, so a
// table entry whose lookup gives null cannot match.
void cSubPanelButtonAnime::setEnableColor(bool disabled) {
  if (!mpParent || !mpInst) return;
  const ColourSlot* slot = nullptr;
  for (const ColourSlot& s : kColourSlots)
    if (mpParent->getInstance(u32(s.instance)) == mpInst) slot = &s;
  if (!slot) return;
  // The layout is data: a missing object is printed by the lookups and
  // left uncoloured.
  if (slot->texture >= 0)
    colour(uAppGUI::getObject<cGUIObject>(mpInst, slot->texture),
           disabled ? KxColor(255, 255, 255, 64) : KxColor(255, 255, 255, 255));
  // For instance 20 the texture is -1, so just object 25 under child 27 is tinted; disabling
  // lowers its last colour component from 255 to 60 and keeps the other three.
  if (cGUIObject* child = uAppGUI::getObject<cGUIObject>(mpInst, slot->child))
    colour(uAppGUI::getChildObj<cGUIObject>(child, COLOUR_OBJECT),
           disabled ? KxColor(130, 100, 50, 60) : KxColor(130, 100, 50, 255));
}

bool cSubPanelButtonAnime::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 rno = in.getS32(0), state = in.getS32(4), old = in.getS32(8);
  auto inTable = [](s32 v) { return v >= 0 && u32(v) < STATE_NUM; };
  return rno >= 0 && rno <= 5 && inTable(state) && inTable(old);
}

// The sequence table and the message path are not in the record, so setup must have run before
// loadState can index mAnimSeq or show the text.
void cSubPanelButtonAnime::saveState(cSaveBlock& out) const {
  out.putS32(0, mRno);
  out.putS32(4, mState);
  out.putS32(8, mStateOld);
  out.putF32(12, mpInst ? mpInst->getPositionX() : 0.0f);
  out.putF32(16, mpInst ? mpInst->getPositionY() : 0.0f);
  out.putS32(20, mMessageNo);
  out.putS32(24, mpInst ? mpInst->getAnimationId() : 0);
  out.putS32(28, mMessageObjId);
}

void cSubPanelButtonAnime::loadState(const cSaveBlockView& in) {
  // The owning panel's check has refused a record out of range; these
  // guards only keep a bad record from indexing past the table.
  auto inTable = [](s32 state) { return state >= 0 && u32(state) < STATE_NUM; };
  const s32 rno = in.getS32(0);
  mRno = rno >= 0 && rno <= 5 ? rno : 0;
  // setState overwrites mStateOld with the state held before the load, so the saved one has to be
  // written after it.
  if (inTable(in.getS32(4))) setState(in.getS32(4), false);
  mStateOld = inTable(in.getS32(8)) ? in.getS32(8) : 0;
  mMessageObjId = in.getS32(28);
  if (mpInst) {
    // The two instances the controller moves down once stand where the
    // layout puts them; the controller's shift follows the restore.
    const s32 id = mpInst->getId();
    // A height saved after the controller's shift is dropped here; keeping it would make the shift
    // count twice.
    const f32 y = id == 21 ? -648.0f : id == 42 ? 630.0f : in.getF32(16);
    setPosition(in.getF32(12), y);
  }
  setMessageNo(in.getS32(20));
  if (mpInst) mpInst->setAnimationId(in.getS32(24));
}
