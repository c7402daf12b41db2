/*
 * Shows up to four topic buttons and runs them as a mode machine stepped from moveSecond. Opening
 * builds the list from the scenario's set for the current place and normally leads to choosing,
 * where touch and pad move the cursor and its position is written back to the scenario. isDecide
 * reports the choice; the decide and close modes play the buttons out and end hidden. In the
 * evolve mode the highlight's animation event swaps a topic for its follow-up. mRno is the step
 * within a mode, and mRoutineNo has to be changed together with mMode.
 */
#include "game/investigation/uSubPanelTopicGUI.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/sGUI.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/investigation/cTopicTable.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSubPanelTopicGUI, uSubPanelBaseGUI, 0);

namespace {

// The clones are put under the list instance; the template itself serves as the first button.
constexpr u32 kListInstance = 5, kTemplateInstance = 8, kHiddenInstance = 3;
// The clones take ids of their own, so that an animation event names its
// button.
constexpr s32 kCloneId = 0x10000;

// The scenario's kept position; one off the four buttons (a record from
// elsewhere) is the first.
u32 keptSelect() {
  const sScenario* s = sScenario::get();
  return s && s->mTopicSel >= 0 && u32(s->mTopicSel) < uSubPanelTopicGUI::TOPIC_NUM ? u32(s->mTopicSel) : 0;
}

bool padTrigger(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(button);
}
void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}
// Ids off the topic table carry no mark.
bool isMarkable(s32 id) { return id >= 0 && u32(id) < nTopicTable::ROW_NUM; }
bool isInstant() { return sAppFlag::isSystemFlag(uSubPanelTopicGUI::SYS_FLAG_INSTANT); }

cGUIObject* markObject(const cSubPanelChoiceButton& b, s32 id) {
  cGUIObjRoot* root = b.mpInst ? b.mpInst->getAnimationRoot() : nullptr;
  return root ? root->getObject(id) : nullptr;
}
void showObject(const cSubPanelChoiceButton& b, s32 id, bool on) {
  if (cGUIObject* o = markObject(b, id)) o->setVisible(on);
}

}  // namespace

uSubPanelTopicGUI::uSubPanelTopicGUI() { setGUIPath(LAYOUT); }
uSubPanelTopicGUI::uSubPanelTopicGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT) {}

void uSubPanelTopicGUI::registerProperties(KxPropertyList* list) { uSubPanelBaseGUI::registerProperties(list); }

void uSubPanelTopicGUI::setup() {
  uSubPanelBaseGUI::setup();
  mpListInst = getInstance(kListInstance);
  cGUIInstance* first = getInstance(kTemplateInstance);
  if (!mpListInst || !kxCast<cGUIInstAnimation>(first))
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", LAYOUT,
                      mpListInst ? s32(kTemplateInstance) : s32(kListInstance));
  if (cGUIInstance* hidden = getInstance(kHiddenInstance)) hidden->setVisible(false);
  updateAnimation(0.0f);
  cGUIInstance* button[TOPIC_NUM] = {first, nullptr, nullptr, nullptr};
  if (kxCast<cGUIInstAnimation>(first) && mpListInst) {
    for (u32 i = 1; i < TOPIC_NUM; ++i) {
      button[i] = cloneInstance(first);
      if (!button[i]) continue;
      button[i]->setId(kCloneId + s32(i));
      // The instance and its animation root get the same id, because onAnimationEvent finds the
      // button by comparing the instance's id with the one the event carries.
      if (auto* a = kxCast<cGUIInstAnimation>(button[i]))
        if (cGUIObjRoot* root = a->getAnimationRoot()) root->setInstanceId(kCloneId + s32(i));
      button[i]->setEnable(true);
      mpListInst->addChild(button[i]);
    }
  }
  for (u32 i = 0; i < TOPIC_NUM; ++i) {
    mTopicButton[i].setupNoLabel(this, kxCast<cGUIInstAnimation>(button[i]));
    mTopicButton[i].mTouch.setup(this, button[i]);
  }
  setPlay(true);
  mMode = MODE_HIDDEN;
  mRoutineNo = 0;
  mRno = 0;
  mTopicNum = mSelect = 0;
  mAppearTimer = 0.0f;
  mIsTouch = mIsTouchPrev = false;
}

void uSubPanelTopicGUI::setMode(u32 mode) {
  if (mode >= MODE_NUM) return;
  if (mode == MODE_CLOSE && mMode == MODE_HIDDEN) return;
  mMode = mode;
  mRno = 0;
  // Hidden and choose store their own number, steady stores 1, and the modes that are still moving
  // store 2.
  mRoutineNo = mode == MODE_HIDDEN || mode == MODE_CHOOSE ? s32(mode) : mode == MODE_STEADY ? 1 : 2;
}

s32 uSubPanelTopicGUI::getTopicNo() const { return mSelect < TOPIC_NUM ? mTopic[mSelect].id : 0; }
s32 uSubPanelTopicGUI::getTopicLabel() const { return mSelect < TOPIC_NUM ? mTopic[mSelect].label : 0; }

bool uSubPanelTopicGUI::isDecide() const {
  if (isBusy() || mMode != MODE_CHOOSE) return false;
  // mIsTouchPrev is still true in the step that sees the finger lift, so a touch decides only if
  // its press was noticed by stepChoose.
  if (mSelect < TOPIC_NUM && mTopicButton[mSelect].mTouch.isRelease() && mIsTouchPrev) return true;
  return uSubPanelCtrlGUI::isInputEnable() && padTrigger(0);
}

f32 uSubPanelTopicGUI::buttonPosY(u32 count, u32 index) {
  // Offsets are centred on 0 and 98 apart: three buttons stand at 98, 0 and -98. A row is
  // meaningful only up to its own count, hence the index test below.
  static constexpr f32 kY[TOPIC_NUM][TOPIC_NUM] = {
      {0, 0, 0, 0}, {49, -49, 0, 0}, {98, 0, -98, 0}, {147, 49, -49, -147}};
  if (count == 0 || count > TOPIC_NUM || index >= count) return 0.0f;
  return kY[count - 1][index];
}

void uSubPanelTopicGUI::updateTouch() {
  if (mMode == MODE_HIDDEN) return;
  for (cSubPanelChoiceButton& b : mTopicButton) b.mTouch.update(false);
}

bool uSubPanelTopicGUI::isAnyBusy() const {
  for (u32 i = 0; i < mTopicNum && i < TOPIC_NUM; ++i)
    if (mTopicButton[i].isBusy()) return true;
  return false;
}

void uSubPanelTopicGUI::setAll(s32 state) {
  for (u32 i = 0; i < mTopicNum && i < TOPIC_NUM; ++i) mTopicButton[i].setState(state);
}

// The label of a shown topic from its file in the table; an id off the
// table or a file index off the list shows an empty label.
void uSubPanelTopicGUI::bindLabel(u32 index) {
  cSubPanelChoiceButton& b = mTopicButton[index];
  const s32 labelObject = isJapanese() ? OBJ_LABEL_JPN : OBJ_LABEL;
  nTopicTable::Row row;
  const char* file = nTopicTable::getRow(mTopic[index].id, &row) ? nTopicTable::getMessagePath(row.file) : nullptr;
  if (!file) {
    b.releaseMessage();
    b.setMessage(nullptr, labelObject);
    b.setMessageNo(0);
    return;
  }
  char path[sGUI::PATH_SIZE];
  const sGUI* gui = sGUI::get();
  // If no language path can be made, the table's path is used as it is.
  if (!gui || !gui->replaceLanguagePath(path, file, 0)) std::snprintf(path, sizeof path, "%s", file);
  b.setMessage(path, labelObject);
  b.setMessageNo(s32(row.message));
}

// The shown topics: the non-empty records of the current place's set, in order.
void uSubPanelTopicGUI::build() {
  mTopicNum = 0;
  for (Topic& t : mTopic) t = Topic{};
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  // Without a scene the place is -1, which fails the range test below and leaves the list empty
  // and mTopicSetNo as it was.
  const s32 place = scene ? scene->mBgNo : -1;
  // A place off the sets has no topics.
  if (place >= 0 && u32(place) < sScenario::PLACE_NUM) {
    mTopicSetNo = u32(place);
    // Gaps are closed: ids 5, 0, 9 become topics 0 and 1. A position in mTopic is therefore not a
    // position in the set, so later calls to the scenario pass the id.
    for (const sScenario::cTopic::Entry& e : s->mTopic[place].mEntry)
      if (e.id != 0) mTopic[mTopicNum++] = Topic{e.id, e.labelNo, e.nextId, e.nextLabelNo};
  }
  mSelect = keptSelect();
  // stepOpen takes D_HIDDEN to mean not yet started, so the buttons must all begin there.
  for (cSubPanelChoiceButton& b : mTopicButton) b.setState(D_HIDDEN, true);
  for (u32 i = 0; i < mTopicNum; ++i) {
    bindLabel(i);
    mTopicButton[i].setPosition(0.0f, buttonPosY(mTopicNum, i));
    showObject(mTopicButton[i], OBJ_READ, s && isMarkable(mTopic[i].id) && s->isTopicRead(mTopic[i].id));
  }
}

void uSubPanelTopicGUI::move() {
  if (mMode != MODE_HIDDEN) uSubPanelBaseGUI::move();
}

void uSubPanelTopicGUI::draw(cDraw* draw) {
  if (mMode != MODE_HIDDEN) uSubPanelBaseGUI::draw(draw);
}

void uSubPanelTopicGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mMode) {
    case MODE_OPEN:
    case MODE_OPEN_ALT:
      stepOpen();
      break;
    case MODE_CHOOSE:
      stepChoose();
      break;
    case MODE_CLOSE:
    case MODE_CLOSE_ALT:
      stepClose();
      break;
    case MODE_DECIDE:
      stepDecide();
      break;
    case MODE_EVOLVE:
      stepEvolve();
      break;
    case MODE_STEADY:
      setAll(D_SHOWN);
      break;
    default:
      break;
  }
}

void uSubPanelTopicGUI::stepOpen() {
  switch (mRno) {
    case 0:
      build();
      mAppearTimer = 0.0f;
      // The instant flag jumps to the last step, which ends in MODE_STEADY and not in MODE_CHOOSE.
      mRno = isInstant() ? 3 : 1;
      break;
    case 1:
      if (mMode == MODE_OPEN_ALT) {
        setAll(D_APPEAR_ALT);
        mRno = 2;
        break;
      }
      // Button i starts once the timer has passed i. With a delta of 1 per frame the first starts
      // at timer 1 and the second at timer 2, so they come in one by one.
      mAppearTimer += getDeltaTime();
      {
        bool waiting = false;
        for (u32 i = 0; i < mTopicNum; ++i) {
          if (mTopicButton[i].getState() != D_HIDDEN) continue;
          if (f32(i) < mAppearTimer)
            mTopicButton[i].setState(D_APPEAR);
          else
            waiting = true;
        }
        if (!waiting) mRno = 2;
      }
      break;
    case 2:
      if (isAnyBusy()) break;
      mMode = MODE_CHOOSE;
      mRoutineNo = 1;
      // A finger already down when choosing begins does not count until it makes a new press.
      mIsTouch = false;
      break;
    default:  // instant
      setAll(D_SHOWN);
      mIsTouch = false;
      mMode = MODE_STEADY;
      mRno = 0;
      mRoutineNo = 1;
      break;
  }
}

void uSubPanelTopicGUI::stepChoose() {
  sScenario* s = sScenario::get();
  // Without the talk flag the cursor and the touch state stand still.
  if (!s || !(s->mSceFlag & MODE_FLAG_TALK)) return;
  // Read again each frame, so a position set in the scenario from elsewhere takes effect.
  mSelect = keptSelect();
  // Must be copied before this frame's touch is read; isDecide needs the value from before the
  // release.
  mIsTouchPrev = mIsTouch;
  if (const cTouchBuffer* touch = sAppTouch::getCurrentBuffer()) {
    if (touch->mTrigger == 1)
      mIsTouch = true;
    else if (touch->mRelease != 0)
      mIsTouch = false;
  }
  if (mTopicNum > 1) {
    bool touched = false;
    // The first touched button found is taken, and the pad is then not asked in this frame.
    for (u32 i = 0; i < mTopicNum && mIsTouch; ++i)
      if (mTopicButton[i].mTouch.isOn()) {
        mSelect = i;
        touched = true;
        break;
      }
    if (!touched && uSubPanelCtrlGUI::isInputEnable()) {
      // Wraps at both ends: with three topics, stepping back from 0 gives 2 and stepping on from 2
      // gives 0. A kept position past the list, such as 3, goes to 2 or 0.
      const u32 last = mTopicNum - 1;
      if (padTrigger(10)) {
        playSe(0);
        mSelect = mSelect == 0 || mSelect > last ? last : mSelect - 1;
      } else if (padTrigger(12)) {
        playSe(0);
        mSelect = mSelect >= last ? 0 : mSelect + 1;
      }
    }
  }
  for (u32 i = 0; i < mTopicNum; ++i) {
    const bool held = mIsTouch && mTopicButton[i].mTouch.isOn();
    mTopicButton[i].setState(held ? D_HELD : i == mSelect ? D_SELECTED : D_NORMAL);
  }
  // keptSelect reads this back on the next frame and at the next opening; without it a pad step
  // would be lost at once.
  s->mTopicSel = s32(mSelect);
}

void uSubPanelTopicGUI::stepClose() {
  if (mRno == 0) {
    // An instant close finishes within this call. An animated one returns after starting and then
    // waits, from the next frame on, until no button is busy.
    if (isInstant()) {
      for (u32 i = 0; i < mTopicNum; ++i) mTopicButton[i].setState(D_HIDDEN, true);
    } else {
      setAll(mMode == MODE_CLOSE ? D_LEAVE : D_LEAVE_ALT);
    }
    mRno = 1;
    if (!isInstant()) return;
  }
  if (isAnyBusy()) return;
  mMode = MODE_HIDDEN;
  mRoutineNo = 0;
  // Released only now, because the labels are still needed while the buttons leave.
  for (u32 i = 0; i < mTopicNum; ++i) mTopicButton[i].releaseMessage();
}

void uSubPanelTopicGUI::stepDecide() {
  switch (mRno) {
    case 0:
      playSe(1);
      for (u32 i = 0; i < mTopicNum; ++i) mTopicButton[i].setState(i == mSelect ? D_DECIDED : D_LEAVE);
      mRno = 1;
      break;
    // The chosen button is waited for first, then the others; the panel hides when none is busy.
    case 1:
      if (mSelect >= TOPIC_NUM || !mTopicButton[mSelect].isBusy()) mRno = 2;
      break;
    default:
      if (isAnyBusy()) break;
      mMode = MODE_HIDDEN;
      mRoutineNo = 0;
      break;
  }
}

void uSubPanelTopicGUI::stepEvolve() {
  if (mRno == 0) {
    const sScenario* s = sScenario::get();
    // This only starts the highlight; the topic itself changes in onAnimationEvent. If no topic
    // has a follow-up, nothing is played and choosing returns once no button is busy.
    for (u32 i = 0; i < mTopicNum; ++i)
      if (s && s->hasTopicFollowUp(mTopicSetNo, mTopic[i].id)) {
        playSe(15);
        mTopicButton[i].setState(D_HIGHLIGHT);
      }
    mRno = 1;
    return;
  }
  if (isAnyBusy()) return;
  mMode = MODE_CHOOSE;
  mRoutineNo = 1;
}

// A shown button's highlight reached its event: its topic becomes the
// follow-up, and the marks waiting for an evolution are cleared.
void uSubPanelTopicGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  (void)animationId;
  if (argument != EVENT_EVOLVE || mMode == MODE_HIDDEN) return;
  sScenario* s = sScenario::get();
  if (!s) return;
  for (u32 i = 0; i < mTopicNum; ++i) {
    const cGUIInstAnimation* inst = mTopicButton[i].mpInst;
    if (!inst || inst->getId() != instanceId) continue;
    // A null answer leaves the topic as it was. The label is bound after this because bindLabel
    // works from the id in mTopic.
    if (const sScenario::cTopic::Entry* e = s->advanceTopic(mTopicSetNo, mTopic[i].id))
      mTopic[i] = Topic{e->id, e->labelNo, e->nextId, e->nextLabelNo};
    bindLabel(i);
    if (s->mTopicMark2Pending.id != 0) {
      // The mark is cleared before the pending record, since that record holds the place and id
      // that name it.
      s->setTopicMark2(false, s->mTopicMark2Pending.place, s->mTopicMark2Pending.id);
      s->setTopicMark2Pending(0, 0);
    }
    if (s->mTopicMark1Pending.id != 0) {
      s->setTopicMark1(false, s->mTopicMark1Pending.place, s->mTopicMark1Pending.id);
      s->setTopicMark1Pending(0, 0);
    }
    return;
  }
}

void uSubPanelTopicGUI::showMarks() {
  const sScenario* s = sScenario::get();
  const bool marking = mMode == MODE_CHOOSE || mMode == MODE_EVOLVE;
  for (u32 i = 0; i < mTopicNum; ++i) {
    const cSubPanelChoiceButton& b = mTopicButton[i];
    // All three are hidden first, so at most one shows: mark 1 goes before mark 2, and mark 2
    // before read. A read topic with mark 1 shows just mark 1. Outside choosing and evolving none
    // shows.
    showObject(b, OBJ_READ, false);
    showObject(b, OBJ_MARK2, false);
    showObject(b, OBJ_MARK1, false);
    const s32 id = mTopic[i].id;
    if (!marking || !s || !isMarkable(id)) continue;
    if (s->isTopicMark1(mTopicSetNo, id))
      showObject(b, OBJ_MARK1, true);
    else if (s->isTopicMark2(mTopicSetNo, id) || s->isTopicMark2Extra(mTopicSetNo, id))
      showObject(b, OBJ_MARK2, true);
    else if (s->isTopicRead(id))
      showObject(b, OBJ_READ, true);
  }
}

void uSubPanelTopicGUI::moveThird() {
  if (mMode == MODE_HIDDEN) return;
  for (cSubPanelChoiceButton& b : mTopicButton) b.update();
  showMarks();
  uSubPanelBaseGUI::moveThird();
}

// ---- the save block ----

void uSubPanelTopicGUI::saveState(cSaveBlock& out) const {
  // Four topics of 16 bytes fill 16 to 79, so the button blocks start at 80; topic 2 stands at 48.
  // checkState and loadState repeat these offsets and must change with them.
  out.putU32(0, mMode);
  out.putU32(4, mTopicNum);
  out.putU32(8, mSelect);
  out.putU32(12, mTopicSetNo);
  for (u32 i = 0; i < TOPIC_NUM; ++i) {
    const Topic& t = mTopic[i];
    out.putS32(16 + 16 * i, t.id);
    out.putS32(20 + 16 * i, t.label);
    out.putS32(24 + 16 * i, t.nextId);
    out.putS32(28 + 16 * i, t.nextLabel);
    cSaveBlock sub = out.sub(80 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE);
    mTopicButton[i].saveState(sub);
  }
  getRoutineNo(out, 208);
}

bool uSubPanelTopicGUI::checkState(const cSaveBlockView& in) {
  // Size first, so that the reads below stay inside the block.
  if (in.room() < SAVE_SIZE) return false;
  // The count may be 4, but the cursor at most 3. Topic ids are not checked here; bindLabel gives
  // an id off the table an empty label.
  if (in.getU32(0) >= MODE_NUM || in.getU32(4) > TOPIC_NUM || in.getU32(8) >= TOPIC_NUM ||
      in.getU32(12) >= sScenario::PLACE_NUM)
    return false;
  const s32 routine = in.getS32(208);
  if (routine < 0 || routine > 2) return false;
  for (u32 i = 0; i < TOPIC_NUM; ++i)
    if (!cSubPanelButtonAnime::checkState(
            in.sub(80 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE)))
      return false;
  return true;
}

bool uSubPanelTopicGUI::loadState(const cSaveBlockView& in) {
  // The whole check comes before the first change, so a refused block leaves the panel as it was.
  if (!checkState(in)) return false;
  setMode(in.getU32(0));
  // setMode resets mRno but ignores MODE_CLOSE on a hidden panel, so the mode is stored again
  // directly.
  mMode = in.getU32(0);
  mTopicNum = in.getU32(4);
  mSelect = in.getU32(8);
  mTopicSetNo = in.getU32(12);
  for (u32 i = 0; i < TOPIC_NUM; ++i)
    mTopic[i] = Topic{in.getS32(16 + 16 * i), in.getS32(20 + 16 * i), in.getS32(24 + 16 * i), in.getS32(28 + 16 * i)};
  for (u32 i = 0; i < mTopicNum; ++i) bindLabel(i);
  for (u32 i = 0; i < TOPIC_NUM; ++i)
    mTopicButton[i].loadState(in.sub(80 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE));
  // Comes after setMode, which has put a number of its own into mRoutineNo.
  setRoutineNo(in, 208);
  return true;
}
