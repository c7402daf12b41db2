/*
 * Shows the selected item's name, description and age with its detail button, and plays the
 * arrival, replacement and leaving of an evidence. The low byte of mRno is the state and the next
 * byte a step; setState writes both, so a newly entered state starts at step 0. The show methods
 * put up texts and start a flow, then onFlowEvent and moveThird do the rest as that flow advances.
 * updateDetailButton takes input in the idle and pressed states, and moveSecond returns the
 * decided and opening states to idle. setup has to run first, as it finds the instances, text
 * objects and message files used by the others.
 */
#include "game/court/uCourtFileGUIPlate.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUIBase.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uPlate, "uCourtFileGUI::uPlate", uAppGUI, 0);

namespace {

using uPlate = uCourtFileGUI::uPlate;

constexpr u32 PAD_DETAIL = 0, PAD_DECIDE = 14;
// Text objects by language: name, evidence description, person-file
// description (plate instance), detail label (detail button instance).
constexpr s32 OBJ_NAME[2] = {5, 28}, OBJ_EVI[2] = {6, 29}, OBJ_CAS[2] = {6, 30}, OBJ_DETAIL[2] = {3, 11};
constexpr s32 OBJ_STYLE = 26, OBJ_AGE = 31;
constexpr s32 STYLE_LANG0 = 1000008, STYLE_EVIDENCE = 1000009, STYLE_PROFILE = 1000010;
// The plate instance's own looks.
constexpr s32 SEQ_IDLE = 1, SEQ_HELD = 10006, SEQ_DECIDED = 10009;
// These pairs are indexed by language(), which gives 0 or 1 and nothing else.
constexpr s32 SEQ_ARRIVAL[2] = {1000011, 1000012}, SEQ_REPLACE[2] = {1000013, 1000014}, SEQ_LEAVE[2] = {1000015, 1000016};
constexpr s32 SEQ_DETAIL_LEAVE = 1000004;
// The plate unit's sequences.
constexpr u32 FLOW_OPEN = 6, FLOW_OPEN_LOW = 17, FLOW_ARRIVAL = 9, FLOW_LEAVE = 10, FLOW_REPLACE = 12;
// Indexed by the layout kept in GUI variable 1. open() stores 0 or 3 there, which close with flows
// 7 and 15; layouts 1 and 2 share flow 10.
constexpr u32 FLOW_CLOSE[4] = {7, 10, 10, 15};

const sAppPad::cPad* firstPad() { return sAppPad::getPlayerTable(); }

// A null text is put as an empty one, so the old text is cleared and strlen never gets null.
void putText(cGUIObjMessage* object, const char* text) {
  if (!object) return;
  if (!text) text = "";
  object->setMessage(text, u32(std::strlen(text)));
}

// Keeps at most size - 1 bytes: a 64-byte buffer holds 63 and the terminator. strncpy writes no
// terminator when the text fills its limit, so the last byte is set by hand. size must be at least
// 1.
void copyText(char* to, const char* text, size_t size) {
  if (!text) text = "";
  std::strncpy(to, text, size - 1);
  to[size - 1] = '\0';
}

// Never returns null: a missing file, a negative index or a message the file lacks all give an
// empty string.
const char* messageOf(const rGUIMessage* file, s32 index) {
  const char* m = file && index >= 0 ? file->getMessage(index) : nullptr;
  return m ? m : "";
}

void setVisibleOf(cGUIObject* object, bool on) {
  if (object) object->setVisible(on);
}

}  // namespace

uPlate::uPlate() { setGUIPath(LAYOUT); }

// kill() leaves this file held and setup() asks for it only when the pointer is null, so its
// release belongs here. The name and caption files are released in kill().
uPlate::~uPlate() { releaseMessage(mpUIMsg); }

// A missing GUI system counts as 1. The result indexes the two-entry tables above, so it must stay
// within 0 and 1.
s32 uPlate::language() {
  const sGUI* gui = sGUI::get();
  return gui && gui->getLanguageId(0) == 0 ? 0 : 1;
}

// Scenario 1 with caption 29, or scenario 2 with caption 66, gives LABEL_SPECIAL. The two values
// must match as a pair: scenario 1 with caption 66 is still LABEL_NORMAL.
s32 uPlate::normalLabel(u32 scenarioNo, s32 captionIndex) {
  if ((scenarioNo == 1 && captionIndex == 29) || (scenarioNo == 2 && captionIndex == 66)) return LABEL_SPECIAL;
  return LABEL_NORMAL;
}

void uPlate::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpInstNull", this, &mpInstNull, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstPlate", this, &mpInstPlate, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstCaption", this, &mpInstCaption, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjDetail", this, &mpObjDetail, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjEviInfo", this, &mpObjEviInfo, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjCasInfo", this, &mpObjCasInfo, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjAge", this, &mpObjAge, KX_PROP_NO_SAVE);
  uAppGUI::registerProperties(list);
}

void uPlate::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  mpNameMsg = requestMessage(NAME_MESSAGES);
  mpCaptionMsg = requestMessage(CAPTION_MESSAGES);
  if (!mpUIMsg) mpUIMsg = requestMessage(UI_MESSAGES);
  auto instance = [&](s32 id) {
    cGUIInstance* i = getInstance(u32(id));
    if (!i) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", DTI.getName(), id);
    return i;
  };
  mpInstNull = instance(INST_NULL);
  mpInstPlate = kxCast<cGUIInstAnimation>(instance(INST_PLATE));
  if (mpInstPlate) mpInstPlate->setMouseReaction(true);
  mpInstCaption = kxCast<cGUIInstAnimation>(instance(INST_DETAIL));
  const s32 lang = language();
  mpObjName = getObject<cGUIObjMessage>(mpInstPlate, OBJ_NAME[lang]);
  mpObjEviInfo = getObject<cGUIObjMessage>(mpInstPlate, OBJ_EVI[lang]);
  // Language 0 has one description for both lists.
  mpObjCasInfo = lang == 0 ? mpObjEviInfo : getObject<cGUIObjMessage>(mpInstPlate, OBJ_CAS[lang]);
  mpObjDetail = getObject<cGUIObjMessage>(mpInstCaption, OBJ_DETAIL[lang]);
  // Needs both mpUIMsg and mpObjDetail, so it comes after the file request and the object lookup.
  setLabel(LABEL_NORMAL);
  mpObjStyle = getObject<cGUIObject>(mpInstPlate, OBJ_STYLE);
  mpObjAge = getObject<cGUIObjMessage>(mpInstPlate, OBJ_AGE);
  setPriority(PRIORITY);
  setState(STATE_IDLE);
}

void uPlate::kill() {
  releaseMessage(mpNameMsg);
  releaseMessage(mpCaptionMsg);
  uAppGUI::kill();
}

// ---- helpers ----

s32 uPlate::frameList() const {
  const uCourtFileGUI* owner = mpOwner.get();
  return owner ? owner->getList() : 0;
}

bool uPlate::isPlateShown() const { return isShown(); }

// Without restart the instance's frame is not touched here; setPlateSequence relies on this and
// sets the frame itself at its end.
void uPlate::playSub(cGUIInstAnimation* instance, s32 sequence, bool restart) {
  if (!instance) return;
  instance->setSequenceId(sequence);
  if (restart) instance->setFrame(true, 0.0f);
}

void uPlate::setLabel(s32 message) {
  const char* text = messageOf(mpUIMsg, message);
  putText(mpObjDetail, text);
  copyText(mDetailText, text, sizeof mDetailText);
}

// Language 0 uses one style whatever the list is. Otherwise the list picks it, and a list that is
// neither evidence nor profile leaves the style as it was.
void uPlate::updateStyle() {
  auto* style = kxCast<cGUIObjChildAnimationRoot>(mpObjStyle);
  if (!style) return;
  if (language() == 0) return style->setChildSequenceId(STYLE_LANG0);
  const s32 list = frameList();
  if (list == LIST_EVIDENCE) style->setChildSequenceId(STYLE_EVIDENCE);
  else if (list == LIST_PROFILE) style->setChildSequenceId(STYLE_PROFILE);
}

// Moves the plate, the detail button and the large picture to a new look together, so a press
// shows on all three. The picture follows only when the item has a detail, since the button is
// hidden otherwise.
void uPlate::setPlateSequence(s32 sequence) {
  playSub(mpInstPlate, sequence, false);
  if (mpInstCaption) {
    mpInstCaption->setVisible(mHasDetail);
    mpInstCaption->setSequenceId(sequence);
  }
  if (mHasDetail)
    if (uThumbnail* large = mpOwner ? mpOwner->getThumbnail(0) : nullptr) {
      if (sequence == SEQ_DECIDED) large->playLook(uThumbnail::LOOK_DETAIL_DECIDED);
      else if (sequence == SEQ_HELD) large->playLook(uThumbnail::LOOK_DETAIL_PRESSED);
      else if (sequence == SEQ_IDLE) large->playLook(uThumbnail::LOOK_IDLE);
    }
  // Passing the present shown state refreshes which text fields are visible without showing or
  // hiding the plate itself.
  setListLabels(frameList(), isPlateShown());
  updateStyle();
  // The plate's frame stands for the column: column 3 is frame 3. It is set last, so that the new
  // sequence ends up on the right frame.
  if (mpInstPlate) mpInstPlate->setFrame(true, f32(mColumn));
}

void uPlate::setDepthStates(u32 state) {
  for (cGUIInstance* i : {mpInstNull, static_cast<cGUIInstance*>(mpInstPlate), static_cast<cGUIInstance*>(mpInstCaption)})
    if (auto* n = kxCast<cGUIInstNull>(i)) n->setDepthState(state);
  setDrawView(DRAW_VIEW_GUI);
  if (uThumbnail* large = mpOwner ? mpOwner->getThumbnail(0) : nullptr) large->setDrawView(DRAW_VIEW_GUI);
}

// Tests the last known touch position, whether or not a finger is down. The plate and the detail
// button both count as the button.
bool uPlate::isTouchOnPlate() const {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return false;
  const s32 hit = getHitObjectId(KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
  return (mpInstPlate && hit == mpInstPlate->getId()) || (mpInstCaption && hit == mpInstCaption->getId());
}

// ---- open and close ----

void uPlate::open() {
  // The low layout plays flow 17 and stores 3 in variable 1, the other plays flow 6 and stores 0.
  // close() reads that variable back to choose the matching flow, so the two must change together.
  bool low = false;
  if (uCourtFileGUI* owner = mpOwner.get()) low = owner->updateLowLayout();
  playSequence(low ? FLOW_OPEN_LOW : FLOW_OPEN);
  if (auto* v = getVarPointer<cGUIVarInt>(1)) v->setValue(low ? 3 : 0, true);
  if (mpInstCaption) {
    mpInstCaption->setVisible(mHasDetail);
    mpInstCaption->setSequenceId(SEQ_IDLE);
  }
  setState(STATE_OPENING);
}

void uPlate::close() {
  if (const auto* v = getVarPointer<cGUIVarInt>(1)) {
    const s32 layout = v->getInt();
    // A layout outside the table starts no closing flow, but the plate's frame is still reset
    // below.
    if (layout >= 0 && layout < 4) playSequence(FLOW_CLOSE[layout]);
  }
  if (mpInstPlate) mpInstPlate->setFrame(true, 0.0f);
}

// The closing flows 7, 10 and 15, the arrival 9 and the replacement 12 count as busy. The opening
// flows 6 and 17 do not, and neither does having no flow at all.
bool uPlate::isBusy() const {
  const nGUI::FlowInfo* flow = getFlow();
  if (!flow) return false;
  switch (flow->mId) {
    case 4: case 7: case 9: case 10: case 12: case 15: case 20: return true;
    default: return false;
  }
}

// ---- texts ----

void uPlate::setName(const char* text) { putText(mpObjName, text); }

// The record's current list decides which object and which copy get the text, so the list must be
// switched before this is called. The copy is what the end of the leaving flow puts back.
void uPlate::setCaption(const char* text) {
  if (frameList() == LIST_PROFILE) {
    putText(mpObjCasInfo, text);
    copyText(mCasText, text, sizeof mCasText);
  } else {
    putText(mpObjEviInfo, text);
    copyText(mEviText, text, sizeof mEviText);
  }
  updateStyle();
}

// Null only hides the field; mAgeText keeps the last age given.
void uPlate::setAge(const char* text) {
  if (!text) return setVisibleOf(mpObjAge, false);
  setVisibleOf(mpObjAge, true);
  putText(mpObjAge, text);
  copyText(mAgeText, text, sizeof mAgeText);
}

// Outside the normal plate the label is LABEL_DISPLAY and the plate does not react to touches,
// even if the item has a detail. On the normal plate the label depends on the scenario and the
// caption, and a missing scenario counts as 0.
void uPlate::setEvidence(s32 id, bool hasDetail, bool normal) {
  if (mpInstCaption) mpInstCaption->setVisible(hasDetail);
  s32 label = LABEL_DISPLAY;
  if (normal) {
    const sScenario* s = sScenario::get();
    label = normalLabel(s ? s->mScenarioNo : 0, nCourtItem::evidence(id).captionIndex);
  }
  setLabel(label);
  if (mpInstPlate) mpInstPlate->setMouseReaction(normal && hasDetail);
  updateStyle();
  mHasDetail = hasDetail;
}

void uPlate::setProfileInfo(bool hasDetail, bool normal) {
  if (mpInstCaption) mpInstCaption->setVisible(hasDetail);
  setLabel(normal ? LABEL_NORMAL : LABEL_DISPLAY);
  if (mpInstPlate) mpInstPlate->setMouseReaction(normal && hasDetail);
  updateStyle();
  mHasDetail = hasDetail;
}

// Language 1 has separate fields: age and person description for profiles, evidence description
// for evidence. Language 0 shows no age and uses one description object for both lists. With some
// other list the fields stay as they are and only the whole plate is shown or hidden.
void uPlate::setListLabels(s32 list, bool shown) {
  if (list == LIST_EVIDENCE || list == LIST_PROFILE) {
    if (language() == 1) {
      const bool profile = list == LIST_PROFILE;
      setVisibleOf(mpObjAge, profile && shown);
      setVisibleOf(mpObjCasInfo, profile && shown);
      setVisibleOf(mpObjEviInfo, !profile && shown);
    } else {
      setVisibleOf(mpObjAge, false);
      setVisibleOf(mpObjEviInfo, shown);
    }
  }
  setShown(shown);
}

void uPlate::setColumn(s32 column) {
  if (mpInstPlate) mpInstPlate->setFrame(true, f32(column));
  mColumn = column;
}

void uPlate::setDetailVisible(bool on) {
  if (mpInstNull) mpInstNull->setVisible(on);
}

// ---- the detail button ----

bool uPlate::updateDetailButton() {
  // A press is followed before input permission is tested, so that losing input in mid-press still
  // ends it. The release is not tested for position, because sliding off has already cancelled the
  // press in an earlier frame.
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = firstPad();
  if (getState() == STATE_PRESSED) {
    const bool down = touch && touch->mOn != 0;
    // Input taken away mid-press counts as a release on the button.
    if (!uSubPanelCtrlGUI::isInputEnable() || (!down && !(pad && pad->isOn(PAD_DECIDE)))) {
      setPlateSequence(SEQ_DECIDED);
      setState(STATE_DECIDED);
      return true;
    }
    // Sliding off cancels only for a finger; a press held by the pad alone is not checked against
    // the plate.
    if (down && !isTouchOnPlate()) {
      setPlateSequence(SEQ_IDLE);
      setState(STATE_IDLE);
    }
    return false;
  }
  if (getState() != STATE_IDLE || !mHasDetail || !uSubPanelCtrlGUI::isInputEnable()) return false;
  // This pad button decides at once, with no held stage and no touch position needed. The decide
  // button below goes through the pressed state and needs the touch position on the plate.
  if (pad && pad->isTrigger(PAD_DETAIL)) {
    setPlateSequence(SEQ_DECIDED);
    setState(STATE_DECIDED);
    return true;
  }
  const bool touchStart = touch && touch->mTrigger == 1;
  if ((touchStart || (pad && pad->isTrigger(PAD_DECIDE))) && isTouchOnPlate()) {
    setPlateSequence(SEQ_HELD);
    setState(STATE_PRESSED);
  }
  return false;
}

// ---- arrival and replace displays ----

void uPlate::showEvidenceTexts(s32 id) {
  const nCourtItem::EvidenceRow& row = nCourtItem::evidence(id);
  releaseMessage(mpNameMsg);
  releaseMessage(mpCaptionMsg);
  // An empty row names no file: nothing is asked for.
  if (row.nameFile && *row.nameFile) mpNameMsg = requestMessage(row.nameFile);
  if (row.captionFile && *row.captionFile) mpCaptionMsg = requestMessage(row.captionFile);
  setName(messageOf(mpNameMsg, row.nameIndex));
  // Written to the object alone. mEviText still holds the last text from setCaption, ready to be
  // restored when the display leaves.
  putText(mpObjEviInfo, messageOf(mpCaptionMsg, row.captionIndex));
}

void uPlate::showAddEvidence(s32 id) {
  showEvidenceTexts(id);
  // The display's events may fire as it starts: they read the id.
  mNewId = id;
  playSequence(FLOW_ARRIVAL);
  const s32 lang = language();
  playSub(mpInstPlate, SEQ_ARRIVAL[lang], true);
  if (mpInstCaption) mpInstCaption->setFrame(true, 0.0f);
  // The labels are set for the evidence list by name, as the record may be on another list when an
  // evidence arrives.
  setListLabels(LIST_EVIDENCE, true);
  updateStyle();
  mNewId = id;
  setState(STATE_ARRIVAL);
}

// Starts the leaving flow; its events then close the other parts and restore the texts. The passes
// of this unit do not bring STATE_LEAVING back to idle, so the detail button stays dead until
// open() runs.
void uPlate::hideNewEvidence() {
  playSequence(FLOW_LEAVE);
  playSub(mpInstPlate, SEQ_LEAVE[language()], true);
  playSub(mpInstCaption, SEQ_DETAIL_LEAVE, true);
  setListLabels(LIST_EVIDENCE, true);
  updateStyle();
  setState(STATE_LEAVING);
}

// Starts with the old evidence on the plate. Event 1 of the flow swaps in the new texts and
// pictures, and event 3 the new detail button.
void uPlate::showReplaceEvidence(s32 oldId, s32 newId) {
  showEvidenceTexts(oldId);
  setShown(true);
  mOldId = oldId;
  mNewId = newId;
  playSequence(FLOW_REPLACE);
  playSub(mpInstPlate, SEQ_REPLACE[language()], true);
  if (mpInstCaption) mpInstCaption->setFrame(true, 0.0f);
  setListLabels(LIST_EVIDENCE, true);
  updateStyle();
  mOldId = oldId;
  mNewId = newId;
  setState(STATE_REPLACE);
}

// ---- passes ----

void uPlate::moveThird() {
  uAppGUI::moveThird();
  // Runs once for each display, in the first pass where the expected flow is current. Raising the
  // step from 0 to 1 blocks a repeat, which would put the old evidence's button back after the
  // replacement.
  const u32 state = getState();
  const nGUI::FlowInfo* flow = getFlow();
  const u32 now = flow ? flow->mId : 0;
  const bool arrival = state == STATE_ARRIVAL && now == FLOW_ARRIVAL && getStep() == 0;
  const bool replace = state == STATE_REPLACE && now == FLOW_REPLACE && getStep() == 0;
  if (!arrival && !replace) return;
  const s32 id = arrival ? mNewId : mOldId;
  setListLabels(frameList(), isPlateShown());
  setEvidence(id, nCourtItem::evidence(id).detail[0] != 0, false);
  setState(state, getStep() + 1);
}

void uPlate::moveSecond() {
  uAppGUI::moveSecond();
  const u32 state = getState();
  if (state != STATE_DECIDED && state != STATE_OPENING) return;
  // Without a plate instance there is no animation to wait for, so the state ends at once instead
  // of hanging.
  if (mpInstPlate && !mpInstPlate->isAnimationEnd()) return;
  setPlateSequence(SEQ_IDLE);
  setState(STATE_IDLE);
}

// The flow and the event number together choose the action: the same number means different things
// in different flows.
void uPlate::onFlowEvent(s32 flowId, u32 argument) {
  uAppGUI::onFlowEvent(flowId, argument);
  uCourtFileGUI* owner = mpOwner.get();
  if (flowId == s32(FLOW_REPLACE) && argument == 1) {
    showEvidenceTexts(mNewId);
    if (owner) {
      const char* path = nCourtItem::getPicturePath(0, mNewId);
      // Thumbnail 0 is the large picture, so the small one of column 2 is number 3.
      if (uThumbnail* small = owner->getThumbnail(mColumn + 1)) small->setPicture(path);
      if (uThumbnail* large = owner->getThumbnail(0)) large->setPicture(path);
    }
  } else if (flowId == s32(FLOW_REPLACE) && argument == 3) {
    setEvidence(mNewId, nCourtItem::evidence(mNewId).detail[0] != 0, false);
  } else if ((flowId == s32(FLOW_REPLACE) || flowId == s32(FLOW_ARRIVAL)) && argument == 0) {
    if (flowId == s32(FLOW_ARRIVAL)) setShown(true);
    setDepthStates(1);
  } else if (flowId == s32(FLOW_LEAVE) && argument == 2) {
    if (owner) {
      if (uBase* base = owner->getBase()) base->close(true);
      if (uUnder* under = owner->getUnder()) under->close();
      // Starts at 1: the large picture is not closed here.
      for (s32 k = 1; k < THUMBNAIL_NUM; ++k)
        if (uThumbnail* t = owner->getThumbnail(k)) t->close();
    }
  } else if (flowId == s32(FLOW_LEAVE) && argument == 0) {
    setDepthStates(0);
    // The leaving look may have written over the texts: the last ones come back.
    putText(mpObjEviInfo, mEviText);
    putText(mpObjCasInfo, mCasText);
    putText(mpObjAge, mAgeText);
    putText(mpObjDetail, mDetailText);
  }
}
