/*
 * Runs a message window that types a text, offers buttons and reports the one chosen. open records
 * the request; runState, called once per move, then leads it through opening, printing, choice and
 * decided, and from there to closing or directly to idle. Tags in the text reach onTextCommand and
 * set the choice type, the focus, the cancel button and whether the window closes after the
 * answer. The buttons run small state machines of their own, and a touched one calls back into
 * decide. mFlags carries what outlasts a single state, such as the window being open already.
 */
#include "game/menu/uSysMsgGUI.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/cGUIObjText.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "game/framework/cGUIObjSysMsg.h"
#include "game/framework/cInfoTagElement.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/nSaveData.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/cScriptCommand.h"

KX_DEFINE_DTI(uSysMsgGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uSysMsgGUI::cButton, "uSysMsgGUI::cButton", KxObject, 0);

namespace {

// Indexed by button number, as are the label rows below and the label columns of CHOICES, so the
// orders must stay in step.
constexpr s32 BUTTON_INSTANCE[uSysMsgGUI::BUTTON_NUM] = {8, 10, 11, 15, 16, 17};
// Label objects by language: Japanese, then every other language.
constexpr s32 BUTTON_LABEL[2][uSysMsgGUI::BUTTON_NUM] = {{3, 3, 3, 4, 4, 4}, {9, 9, 9, 7, 7, 7}};
// System, question, scenario and second scenario text.
constexpr s32 TEXT_OBJECT[2][4] = {{34, 25, 35, 47}, {38, 36, 37, 48}};

constexpr s32 SE_KIND = 0;
constexpr u8 LAYOUT_MODE_QUESTION = 17, LAYOUT_MODE_TYPE4 = 1;
constexpr u32 PAD_DECIDE = 0;

// Buttons and labels of the choice types; -1 no button.
struct ChoiceRow {
  // Message number of each button's label, by button index.
  s32 label[uSysMsgGUI::BUTTON_NUM];
  s32 focus;  // -1: the CHOI focus
};
// Indexed by the first CHOI argument. Type 0 has no buttons, so its window closes once the text is
// printed. Types 2 and 3 show the same two labels with the places swapped.
constexpr ChoiceRow CHOICES[uSysMsgGUI::CHOICE_TYPE_NUM] = {
    {{-1, -1, -1, -1, -1, -1}, -1},
    {{-1, -1, 16, -1, -1, -1}, uSysMsgGUI::BUTTON_C},
    {{16, 17, -1, -1, -1, -1}, -1},
    {{17, 16, -1, -1, -1, -1}, -1},
    {{18, 19, -1, -1, -1, -1}, -1},
    {{-1, -1, -1, 80, 81, 82}, 3},
    {{107, 108, -1, -1, -1, -1}, -1},
};

// Window looks: shown, open, close.
constexpr s32 WINDOW_LOOKS[3][3] = {{1, 2, 3}, {1000005, 1000006, 1000007}, {1000009, 1000010, 1000011}};

// A missing instance counts as ended, so a layout without it cannot hold a state up for ever.
bool isEnded(const cGUIInstAnimation* instance) { return !instance || instance->isAnimationEnd(); }

void play(cGUIInstAnimation* instance, s32 sequence) {
  if (instance) instance->setSequenceId(sequence);
}

// Logs a missing instance and returns null; the helpers above and the states accept null.
cGUIInstAnimation* findInstance(const uGUI* gui, s32 id) {
  auto* i = kxCast<cGUIInstAnimation>(gui->getInstance(u32(id)));
  if (!i) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstAnimation", id);
  return i;
}

}  // namespace

// ------------------------------------------------------------------ buttons

void uSysMsgGUI::cButton::bind(uSysMsgGUI* owner, s32 index, cGUIInstAnimation* instance, cGUIObjMessage* label) {
  mpOwner = owner;
  mIndex = index;
  mpInst = instance;
  mpObjLabel = label;
  if (mpInst) mpInst->setMouseReaction(true);
  close(false);
}

void uSysMsgGUI::cButton::play(s32 sequence) {
  if (mpInst) mpInst->setSequenceId(sequence);
}

// True for a button without an instance, which lets its states run through without anything to
// show.
bool uSysMsgGUI::cButton::isAnimationEnd() const { return isEnded(mpInst); }

// Only notes the label and the focus. The text and the opening sequence follow in update, so the
// button is not open yet when this returns.
void uSysMsgGUI::cButton::setup(s32 label, bool focus) {
  mLabel = label;
  mFlags = focus ? mFlags | BTN_FLAG_FOCUS : mFlags & ~BTN_FLAG_FOCUS;
  if (mpInst) mpInst->setVisible(true);
  setState(BTN_OPENING);
}

// An animated close is played by update over the next frames; the other kind hides the button at
// once and skips BTN_CLOSING.
void uSysMsgGUI::cButton::close(bool animated) {
  if (animated) {
    setState(BTN_CLOSING);
    return;
  }
  // A hidden button leaves the hit test too: buttons share places.
  play(SEQ_HIDDEN);
  if (mpInst) mpInst->setVisible(false);
  setState(BTN_HIDDEN);
}

// Returns the button to its idle look and BTN_SHOWN whatever it was doing; the argument is the new
// value of the focus flag, not a request to drop it.
void uSysMsgGUI::cButton::unfocus(bool focus) {
  play(SEQ_IDLE);
  mFlags = focus ? mFlags | BTN_FLAG_FOCUS : mFlags & ~BTN_FLAG_FOCUS;
  setState(BTN_SHOWN);
}

void uSysMsgGUI::cButton::decide() {
  play(SEQ_DECIDE);
  setState(BTN_DECIDED);
}

// Opening and closing take two steps: step 0 starts the sequence and a later frame tests for its
// end. Testing in the same step could take the end of the sequence before for the end of the new
// one.
void uSysMsgGUI::cButton::update() {
  switch (mState) {
    case BTN_OPENING:
      if (mStep == 0) {
        play(SEQ_OPEN);
        if (mpObjLabel) {
          const char* text = mpOwner ? mpOwner->getMessageText(mLabel) : "";
          mpObjLabel->setMessage(text, u32(std::strlen(text)));
        }
        mStep = 1;
      } else if (isAnimationEnd()) {
        play(SEQ_IDLE);
        // The focus flag picks the state, but both states take touches the same way in
        // updateShown.
        setState(isFocus() ? BTN_FOCUSED : BTN_SHOWN);
      }
      break;
    case BTN_CLOSING:
      if (mStep == 0) {
        play(SEQ_CLOSE);
        mStep = 1;
      } else if (isAnimationEnd()) {
        setState(BTN_HIDDEN);
      }
      break;
    case BTN_DECIDED:
      if (isAnimationEnd()) setState(BTN_HIDDEN);
      break;
    case BTN_SHOWN:
    case BTN_FOCUSED:
      updateShown();
      break;
    default:
      // A hidden button takes no input: its instance shows nothing to touch.
      break;
  }
}

// Input counts only while the window is in STATE_CHOICE. As decide leaves that state, the buttons
// updated later in the same frame return here and a single touch cannot decide two of them.
void uSysMsgGUI::cButton::updateShown() {
  if (!mpOwner || !mpInst || mpOwner->getState() != STATE_CHOICE) return;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return;
  const KxPoint at{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  // The touch point must lie on the button for the pad as well. A finger that goes down on the
  // button shows it pressed, one that slides off sets it back to idle, and a release out there
  // decides nothing.
  if (!mpOwner->isHitObject(mpInst, at)) {
    play(SEQ_IDLE);
    return;
  }
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  if (t->mRelease == 1 || (pad && pad->isTrigger(PAD_DECIDE))) {
    mpOwner->decide(mIndex);
  } else if (t->mOn != 0 || (pad && pad->isOn(PAD_DECIDE))) {
    play(SEQ_PRESSED);
  } else {
    play(SEQ_IDLE);
  }
}

// ------------------------------------------------------------------ the window

// Created with its draw gate closed: opening the window opens it.
uSysMsgGUI::uSysMsgGUI() : uAppGUI(LAYOUT_PATH) {
  setShown(false);
  setState(STATE_IDLE);
}

uSysMsgGUI::~uSysMsgGUI() {
  if (mpGUIMsg)
    if (sResource* manager = sResource::get()) manager->releaseResource(mpGUIMsg);
  mpGUIMsg = nullptr;
}

void uSysMsgGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mButton[ BUTTON_L ]", this, &mButton[BUTTON_L]);
  list->addField<KX_PROP_CLASS>("mButton[ BUTTON_R ]", this, &mButton[BUTTON_R]);
  list->addField<KX_PROP_CLASS>("mButton[ BUTTON_C ]", this, &mButton[BUTTON_C]);
  list->addField<KX_PROP_CLASSREF>("mpInstNull", this, &mpInstNull);
  list->addField<KX_PROP_CLASSREF>("mpInstWnd", this, &mpInstWnd);
  list->addField<KX_PROP_CLASSREF>("mpInstBack", this, &mpInstBack);
  list->addField<KX_PROP_CLASSREF>("mpObjSysMsg", this, &mpObjSysMsg);
  list->addField<KX_PROP_CLASSREF>("mpObjQueMsg", this, &mpObjQueMsg);
  list->addField<KX_PROP_CLASSREF>("mpObjSceMsg", this, &mpObjSceMsg);
  list->addField<KX_PROP_CLASSREF>("mpGUIMsg", this, &mpGUIMsg, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("Loading", this, &uSysMsgGUI::isLoading, &uSysMsgGUI::setLoading);
  list->addAccessor<KX_PROP_BOOL>("PageClear", this, &uSysMsgGUI::isPageClear, &uSysMsgGUI::setPageClear);
}

void uSysMsgGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  const bool japanese = uAppGUI::isJapanese();
  // Requested only while none is held, so a second setup does not take another reference; the
  // destructor releases the one taken here.
  if (sResource* manager = sResource::get(); manager && !mpGUIMsg)
    mpGUIMsg = static_cast<rGUIMessage*>(
        manager->requestResource(&rGUIMessage::DTI, japanese ? MSG_PATH_JPN : MSG_PATH_ENG, sResource::REQUEST_NOW));

  mpInstNull = getInstance(u32(INST_NULL));
  if (!mpInstNull)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstance", INST_NULL);
  mpInstWnd = findInstance(this, INST_WINDOW);
  mpInstBack = findInstance(this, INST_BACK);
  mpInstProgress = findInstance(this, INST_PROGRESS);
  mpInstLoading = findInstance(this, INST_LOADING);

  // Row of the object tables: 0 Japanese, 1 any other language.
  const u32 lang = japanese ? 0 : 1;
  mpObjSysMsg = getObject<cGUIObjMessage>(mpInstWnd, TEXT_OBJECT[lang][0]);
  mpObjQueMsg = getObject<cGUIObjMessage>(mpInstWnd, TEXT_OBJECT[lang][1]);
  mpObjSceMsg = getObject<cGUIObjMessage>(mpInstWnd, TEXT_OBJECT[lang][2]);
  mpObjSceMsg2 = getObject<cGUIObjMessage>(mpInstWnd, TEXT_OBJECT[lang][3]);
  // The typed texts hand their tags to this window.
  for (cGUIObjMessage* o : {mpObjSysMsg, mpObjQueMsg, mpObjSceMsg, mpObjSceMsg2})
    if (auto* typed = kxCast<cGUIObjSysMsg>(o)) typed->setOwner(this);

  if (mpInstNull) mpInstNull->setVisible(false);
  if (mpInstProgress) mpInstProgress->setVisible(false);
  play(mpInstWnd, SEQ_HIDDEN);

  for (s32 n = 0; n < BUTTON_NUM; ++n) {
    cGUIInstAnimation* inst = findInstance(this, BUTTON_INSTANCE[n]);
    mButton[n].bind(this, n, inst, getObject<cGUIObjMessage>(inst, BUTTON_LABEL[lang][n]));
  }
  mSlot.setupInMessage(this, findInstance(this, INST_SLOT));
  updateBackSize();
  setState(STATE_IDLE);
}

// Size of the back for a screen with long side l and short side s: it keeps the screen's
// proportions and covers at least 1066 by 640. With 1024 by 768 the limit 5 * 768 / 3 is 1280, so
// the width stays 1066 and the height becomes 800. With 1920 by 1080 the limit is 1800, so the
// height stays 640 and the width becomes about 1138.
KxVector2 uSysMsgGUI::calcBackSize(s32 l, s32 s) {
  // Without a scene both sides are 0; this also keeps the divisions below from dividing by zero.
  if (l <= 0 || s <= 0) return KxVector2(1066.0f, 640.0f);
  if (l <= 5 * s / 3) return KxVector2(1066.0f, 1066.0f * f32(s) / f32(l) + 0.5f);
  return KxVector2(640.0f * f32(l) / f32(s) + 0.5f, 640.0f);
}

void uSysMsgGUI::updateBackSize() {
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  s32 w = scene ? scene->getWidth() : 0, h = scene ? scene->getHeight() : 0;
  // calcBackSize wants the long side first, whichever way the screen is turned.
  if (w < h) std::swap(w, h);
  mBackSize = calcBackSize(w, h);
  if (!mpInstBack || !mpInstBack->getAnimationRoot()) return;
  if (auto* back = kxCast<cGUIObjPolygon>(mpInstBack->getAnimationRoot()->getObject(OBJ_BACK)))
    back->setSize(KxFloat2{{mBackSize.x, mBackSize.y}});
}

// Never answers null: a negative number, an unknown one or a missing message file gives an empty
// text, which lets the callers take strlen of it directly.
const char* uSysMsgGUI::getMessageText(s32 n) const {
  const char* text = mpGUIMsg && n >= 0 ? mpGUIMsg->getMessage(n) : nullptr;
  return text ? text : "";
}

// Only stores the request; the texts are filled in by the first step of STATE_OPENING. The three
// sounds are picked from in decide.
void uSysMsgGUI::open(s32 message, s32 param, s32 windowType, s32 se1, s32 se2, s32 se3) {
  mMessageNo = message;
  mParam = param;
  mWindowType = windowType;
  mSe[0] = se1;
  mSe[1] = se2;
  mSe[2] = se3;
  setFlag(FLAG_LOADING | FLAG_DECIDED, false);
  // Back to no choice, so a text without a CHOI tag does not inherit the buttons of the text
  // before it.
  mChoiceType = 0;
  setShown(true);
  setState(STATE_OPENING);
  if (sAppUnit* units = sAppUnit::get(); units && units->isExistLoadingIconGUI())
    if (uLoadingIconGUI* icon = units->getLoadingIconGUI().get()) icon->requestHide(0);
}

// Closes from whatever state the window is in. Animated, STATE_FORCE_CLOSING does the work over
// several frames; otherwise all is put away here and the window is idle on return.
void uSysMsgGUI::forceClose(bool animated) {
  showLoadingMark(false);
  if (animated) {
    setState(STATE_FORCE_CLOSING);
    return;
  }
  play(mpInstBack, SEQ_CLOSE);
  play(mpInstWnd, SEQ_HIDDEN);
  for (cButton& b : mButton) b.close(false);
  setFlag(FLAG_OPEN | FLAG_LOADING | FLAG_BACK, false);
  if (mpInstNull) mpInstNull->setVisible(false);
  setState(STATE_IDLE);
}

// Shows the back without the window; the state falls to idle when the back's sequence has ended.
void uSysMsgGUI::showBackOnly() {
  setShown(true);
  if (mpInstNull) mpInstNull->setVisible(true);
  play(mpInstWnd, SEQ_HIDDEN);
  play(mpInstBack, SEQ_BACK_ALONE);
  setFlag(FLAG_BACK, true);
  setState(STATE_BACK_ONLY);
}

void uSysMsgGUI::showSubPart() {
  setShown(true);
  if (mpInstNull) mpInstNull->setVisible(true);
  play(mpInstBack, SEQ_IDLE);
  setFlag(FLAG_BACK, true);
}

void uSysMsgGUI::showPlainLook() {
  play(mpInstBack, SEQ_HIDDEN);
  setFlag(FLAG_BACK, false);
}

void uSysMsgGUI::setNullVisible(bool on) {
  if (mpInstNull) mpInstNull->setVisible(on);
}

void uSysMsgGUI::showLoadingMark(bool on) {
  if (!mpInstLoading) return;
  mpInstLoading->setVisible(on);
  mpInstLoading->setSequenceId(on ? SEQ_IDLE : SEQ_HIDDEN);
}

// look is 0 shown, 1 open, 2 close. Window types 0 and 4 have rows of their own and the rest share
// row 0: type 4 with look 1 gives 1000010.
s32 uSysMsgGUI::windowSequence(s32 look) const {
  const u32 row = mWindowType == 0 ? 1 : mWindowType == 4 ? 2 : 0;
  return WINDOW_LOOKS[row][look];
}

// Also makes the object visible, since clearTexts hid it; objects the window type does not fill
// stay hidden.
void uSysMsgGUI::setText(cGUIObjMessage* object, s32 message) {
  if (!object) return;
  const char* text = getMessageText(message);
  object->setMessage(text, u32(std::strlen(text)));
  object->setVisible(true);
}

void uSysMsgGUI::clearTexts() {
  for (cGUIObjMessage* o : {mpObjSysMsg, mpObjQueMsg, mpObjSceMsg, mpObjSceMsg2}) {
    if (!o) continue;
    o->setVisible(false);
    o->clearMessage();
  }
}

// Fills the objects the window type uses and notes in mpObjPrint the one whose typing
// STATE_PRINTING waits for. Types 0, 2 and 4 print the question text; 1, 3 and 5 print the system
// text beside a slot panel or the scenario texts.
void uSysMsgGUI::fillTexts() {
  cGUIObjMessage* printing = nullptr;
  switch (mWindowType) {
    case 0:
    case 2:
    case 4:
      if (mpObjQueMsg) mpObjQueMsg->setLayout(mWindowType == 4 ? LAYOUT_MODE_TYPE4 : LAYOUT_MODE_QUESTION);
      setText(mpObjQueMsg, mMessageNo);
      printing = mpObjQueMsg;
      break;
    case 1:
    case 5: {
      // Type 5 shows row 2. Type 1 shows the row last decided on the save and load screen when it
      // is 0 to 2, and row 0 otherwise, for example when the screen still holds -1.
      s64 row = 2;
      if (mWindowType == 1) {
        row = 0;
        if (sAppUnit* units = sAppUnit::get(); units && units->isExistSaveLoadGUI())
          if (uSaveLoadGUI* screen = units->getSaveLoadGUI().get())
            if (screen->getDecidedRow() >= 0 && screen->getDecidedRow() <= 2) row = screen->getDecidedRow();
      }
      mSlot.setVisible(true);
      mSlot.setRow(row);
      mSlot.show(!nSaveData::isSlotValid(row), false, 0, true);
      setText(mpObjSysMsg, mMessageNo);
      printing = mpObjSysMsg;
      break;
    }
    case 3:
      setText(mpObjSceMsg, mParam);
      // -1 stands for no second text.
      if (mSecondParam != -1) setText(mpObjSceMsg2, mSecondParam);
      setText(mpObjSysMsg, mMessageNo);
      printing = mpObjSysMsg;
      break;
    default:
      break;
  }
  // If this is null, STATE_PRINTING takes the text as finished at once.
  mpObjPrint = kxCast<cGUIObjText>(printing);
}

// The state is asked as well as the animation: a button told to open or close starts its sequence
// only in its next update, and until then its instance may still report the sequence before as
// ended.
bool uSysMsgGUI::isButtonsEnd() const {
  for (const cButton& b : mButton)
    if (!b.isAnimationEnd() || b.getState() == cButton::BTN_OPENING || b.getState() == cButton::BTN_CLOSING)
      return false;
  return true;
}

void uSysMsgGUI::openButtons() {
  const ChoiceRow& row = CHOICES[mChoiceType];
  // A focus in the table wins over the one from the text. Type 5 is fixed to button 3; type 2 with
  // a CHOI focus of 4 finds no label there and falls to button 0.
  s32 focus = row.focus >= 0 ? row.focus : mFocusIndex;
  // A focus the text names off the shown buttons falls to the first shown one.
  if (focus < 0 || focus >= BUTTON_NUM || row.label[focus] < 0) {
    focus = RESULT_NONE;
    for (s32 n = 0; n < BUTTON_NUM && focus == RESULT_NONE; ++n)
      if (row.label[n] >= 0) focus = n;
  }
  for (s32 n = 0; n < BUTTON_NUM; ++n)
    if (row.label[n] >= 0) mButton[n].setup(row.label[n], n == focus);
  // Preset to the focused button, so the result is no answer until decide has run and FLAG_DECIDED
  // is set.
  mResult = focus;
}

void uSysMsgGUI::closeButtons(bool animated) {
  const ChoiceRow& row = CHOICES[mChoiceType];
  for (s32 n = 0; n < BUTTON_NUM; ++n) {
    const u8 s = mButton[n].getState();
    // The page-end button is not of the choice type but must go too.
    if (row.label[n] >= 0 || (s != cButton::BTN_HIDDEN && s != cButton::BTN_CLOSING)) mButton[n].close(animated);
  }
}

// Called by a button from its own update. Outside STATE_CHOICE it does nothing, so an answer
// cannot be given twice.
void uSysMsgGUI::decide(s32 index) {
  if (getState() != STATE_CHOICE || index < 0 || index >= BUTTON_NUM) return;
  for (cButton& b : mButton)
    if (b.getIndex() != index && b.isFocus()) b.unfocus(false);
  s32 se = mSe[0];
  // In window type 4 the buttons 3 to 5 have one sound each, so button 4 plays mSe[1]. Elsewhere
  // the cancel button plays mSe[1] and the others mSe[0].
  if (mWindowType == 4 && index >= 3) se = mSe[index - 3];
  else if (index == mCancelIndex) se = mSe[1];
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, se);
  mButton[index].decide();
  mResult = index;
  setState(STATE_DECIDED);
}

void uSysMsgGUI::onTextCommand(const cInfoTagElement* element) {
  if (!element) return;
  switch (element->tag) {
    // Lets the window close after the answer; without this tag it stays open behind STATE_IDLE for
    // the next message.
    case cGUIMessageAnalyzer::tagCode("CLS"):
      setFlag(FLAG_CLOSE_AFTER, true);
      break;
    case cGUIMessageAnalyzer::tagCode("PRGD"):
      playProgressSequence(SEQ_PROGRESS_DONE);
      break;
    case cGUIMessageAnalyzer::tagCode("PRGI"):
      playProgressSequence(SEQ_PROGRESS_IDLE);
      break;
    case cGUIMessageAnalyzer::tagCode("PRGS"):
      playProgressSequence(SEQ_PROGRESS_START);
      break;
    // Takes choice type, focus and cancel button. Arguments 2, 1, 1 give labels 16 and 17 on
    // buttons 0 and 1, the focus on button 1, and the cancel sound for that button.
    case cGUIMessageAnalyzer::tagCode("CHOI"): {
      cScriptCommand c = {};
      parseScriptCommandArg(element->text, &c, sizeof element->text);
      // The numbers are message text: a type off the table opens nothing
      // (and would wait for ever), a cancel off the buttons is none.
      mChoiceType = s32(c.arg[0]);
      // Compared unsigned, so a negative number is off the table too.
      if (c.arg[0] >= u32(CHOICE_TYPE_NUM)) {
        nativeDebugPrintf(KX_DEBUG_ERROR, "uSysMsgGUI: choice type %d is not known; taken as 0.\n", mChoiceType);
        mChoiceType = 0;
      }
      // Kept unchecked, because openButtons tests it against the buttons really shown.
      mFocusIndex = s32(c.arg[1]);
      mCancelIndex = c.arg[2] < u32(BUTTON_NUM) ? s32(c.arg[2]) : CANCEL_NONE;
      break;
    }
    default:
      break;
  }
}

// The instance becomes visible through FLAG_LOADING, which move turns into its visibility each
// frame.
void uSysMsgGUI::playProgressSequence(s32 id) {
  setFlag(FLAG_LOADING, true);
  play(mpInstProgress, id);
}

// In most states step 0 does the work once and the later steps wait for the animations to end. A
// new state needs an exit for each wait, or callers polling the window hang.
void uSysMsgGUI::runState() {
  switch (getState()) {
    case STATE_OPENING:
      if (getStep() == 0) {
        if (mpInstNull) mpInstNull->setVisible(true);
        if (sAppFade* fade = sAppFade::get())
          if (uMasterFader* master = fade->mpMasterFader[APP_DISP_M].get(); master && master->isBusy())
            master->request(master->getColor(), 1.0f, 0.0f, 0.0f);
        // A window left open by the message before keeps its look and only changes its text; the
        // same goes for the back below.
        if (!(mFlags & FLAG_OPEN)) play(mpInstWnd, windowSequence(1));
        if (!(mFlags & FLAG_BACK)) {
          play(mpInstBack, SEQ_OPEN);
          setFlag(FLAG_BACK, true);
        }
        // Clearing comes before fillTexts, which shows the slot panel and the texts this type
        // needs; the other way round it would wipe them. Closing the buttons unanimated also hides
        // those that an earlier answer left on the screen.
        mSlot.setVisible(false);
        clearTexts();
        for (cButton& b : mButton) b.close(false);
        fillTexts();
        setStep(1);
      } else if (isEnded(mpInstWnd) && isEnded(mpInstBack) && isButtonsEnd()) {
        play(mpInstWnd, windowSequence(0));
        setFlag(FLAG_OPEN, true);
        setState(STATE_PRINTING);
      }
      break;
    case STATE_CLOSING:
      if (getStep() == 0) {
        setFlag(FLAG_LOADING, false);
        if (isWindowTypeSlot()) mSlot.close();
        play(mpInstWnd, windowSequence(2));
        closeButtons(true);
        if (mFlags & FLAG_BACK) {
          play(mpInstBack, SEQ_CLOSE);
          setFlag(FLAG_BACK, false);
        }
        setStep(1);
      } else if (isEnded(mpInstWnd) && isEnded(mpInstBack) && isButtonsEnd()) {
        // With FLAG_OPEN gone the next message plays the opening sequence again.
        setFlag(FLAG_OPEN | FLAG_CLOSE_AFTER, false);
        setState(STATE_IDLE);
      }
      break;
    case STATE_PRINTING: {
      const cGUIObjText* t = mpObjPrint;
      const u32 typing = t ? t->getTypingState() : cGUIObjText::STATE_IDLE;
      // The next page has been requested but the text has not taken it up yet. Without this test
      // the old page end would be seen again and ask for a second touch.
      const bool continuing = t && (t->getTypingFlags() & cGUIObjText::REQUEST_NEXT_PAGE);
      if (typing == cGUIObjText::STATE_IDLE) {
        // Choice type 0 has nothing to answer, so the window goes on to close by itself.
        setState(mChoiceType != 0 ? STATE_CHOICE : STATE_CLOSING);
      } else if (typing == cGUIObjText::STATE_PAGE && !continuing) {
        setFlag(FLAG_PAGE_CLEAR, true);
        setFlag(FLAG_LOADING, false);
        setState(STATE_CHOICE);
      }
      break;
    }
    case STATE_CHOICE:
      if (getStep() == 0) {
        // The end of a page borrows STATE_CHOICE with one button to continue, whatever choice type
        // the text has named.
        if (mFlags & FLAG_PAGE_CLEAR) {
          mButton[BUTTON_C].setup(MSG_CONTINUE, true);
          mResult = BUTTON_C;
        } else {
          openButtons();
        }
        setStep(1);
      }
      break;
    case STATE_DECIDED:
      if (isEnded(mpInstWnd) && isButtonsEnd()) {
        if (mFlags & FLAG_PAGE_CLEAR) {
          mButton[BUTTON_C].close(false);
          setFlag(FLAG_PAGE_CLEAR, false);
          // Printing resumes with the next page. The real choice, if any, comes only when the
          // whole text is typed, and its buttons then overwrite mResult.
          if (mpObjPrint) mpObjPrint->request(cGUIObjText::REQUEST_NEXT_PAGE);
          setState(STATE_PRINTING);
        } else {
          // The flag is short-lived: the first move that runs STATE_IDLE removes it, at once for a
          // window that stays open and after the closing for one that closes. A caller has to look
          // at it before then; mResult stays.
          setFlag(FLAG_DECIDED, true);
          setState(mFlags & FLAG_CLOSE_AFTER ? STATE_CLOSING : STATE_IDLE);
        }
      }
      break;
    case STATE_FORCE_CLOSING:
      if (getStep() == 0) {
        play(mpInstBack, SEQ_CLOSE);
        if (mWindowType == 1) mSlot.close();
        setFlag(FLAG_LOADING, false);
        // A window forced to close before its opening had ended has no FLAG_OPEN, so its closing
        // sequence and the buttons are skipped.
        if (mFlags & FLAG_OPEN) {
          play(mpInstWnd, windowSequence(2));
          closeButtons(true);
        }
        setStep(1);
      } else if (isEnded(mpInstWnd) && isEnded(mpInstBack) && isButtonsEnd()) {
        setFlag(FLAG_OPEN | FLAG_BACK, false);
        if (mpInstNull) mpInstNull->setVisible(false);
        mSlot.setVisible(false);
        setState(STATE_IDLE);
      }
      break;
    case STATE_IDLE:
      // Runs every idle frame and strips all but the open window, so what one message left in the
      // flags does not reach the next.
      mFlags &= FLAG_OPEN;
      break;
    case STATE_BACK_ONLY:
      if (isEnded(mpInstBack)) setState(STATE_IDLE);
      break;
    default:
      break;
  }
}

void uSysMsgGUI::move() {
  // Needed below to tell a state that went on from one just entered. A step set to 1 in this frame
  // leaves it as 2, so the states test only for 0; the cap at 0xff keeps the count from wrapping
  // to 0 and running the first step again.
  const u8 before = getState();
  runState();
  // Count the frames a state spends past its first step.
  if (getState() == before && getStep() > 0 && getStep() < 0xff) setStep(u8(getStep() + 1));
  if (mpInstProgress) mpInstProgress->setVisible(mFlags & FLAG_LOADING);
  // After runState, so that buttons it has just set up or closed start their sequences in the same
  // frame.
  for (cButton& b : mButton) b.update();
  mSlot.update();
  uAppGUI::move();
}

void uSysMsgGUI::draw(cDraw* draw) {
  // Measured at each draw, so the back follows a change of the screen size while the window is
  // open.
  updateBackSize();
  uAppGUI::draw(draw);
}
