/*
 * Runs the save, load and delete screen as a state machine with two slot panels, a caption and six
 * tabs. Each frame moveSecond steps the screen first and the parts after it; a part that takes
 * input calls decideSlot or onTabDecided, and the state set there is handled in the next frame.
 * Questions go through the shared message window and file work through the save process GUI, both
 * polled with -1 meaning not finished. Parts take input only in STATE_WAIT with the window idle
 * and every slot and tab settled. open starts a run, and endWith stores the result and returns to
 * STATE_IDLE.
 */
#include "game/menu/uSaveLoadGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSManualGUI.h"
#include "game/menu/uIOSOptionGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uSaveLoadGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cBase, "uSaveLoadGUI::cBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cInfo, "uSaveLoadGUI::cInfo", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cTab, "uSaveLoadGUI::cTab", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cSlot, "uSaveLoadGUI::cSlot", uSaveLoadGUI::cBase, 0);

const char* const uSaveLoadGUI::SAVELOAD_MESSAGES = "msg\\ios_saveload_jpn";
const char* const uSaveLoadGUI::TITLE_MESSAGES = "msg\\title_jpn";

namespace {

constexpr s32 SE_KIND = 0, SE_DECIDE = 1, SE_REFUSE = 9;
// Tab kinds.
constexpr s32 KIND_TITLE = 1, KIND_OPTION = 2, KIND_MANUAL = 5;
constexpr u32 PAD_DECIDE = 0, PAD_TOUCH = 14;

// Message numbers of the screen's and the title's message files; -1: none.
constexpr s32 MSG_CAPTION[] = {0, 1, 2, 0, 0};
constexpr s32 MSG_SLOT_NAME[] = {3, 4};
constexpr s32 MSG_NO_DATA = 5;
// Indexed by the scenario number of the slot header, as is the title table below: scenario 2 gives
// message 9 here and 19 there. Scenarios 5 and 6 share their entries.
constexpr s32 MSG_EPISODE[] = {6, 7, 9, 10, 11, 8, 8};
constexpr s32 MSG_EPISODE_TITLE[] = {17, 18, 19, 20, 21, 22, 22};
constexpr s32 MSG_SCE_MODE[] = {13, 14};
constexpr s32 MSG_DAY[] = {15, 16, 17};
constexpr s32 MSG_PART[] = {18, 19, 20};
// Caption frame by mode; modes 3 and 4 fall back to frame 0.
constexpr f32 INFO_FRAME[] = {0.0f, 1.0f, 2.0f, 0.0f, 0.0f};

// Slot panel objects: Japanese, then every other language.
constexpr s32 SLOT_TEXT_ID[2][uSaveLoadGUI::cSlot::TEXT_NUM] = {{17, 18, 28, 19, 29, 30, 32},
                                                                 {57, 59, 58, 60, 61, 62, 56}};
constexpr s32 OBJ_PANEL = 7, OBJ_PICTURE = 36, OBJ_HIDDEN = 52;
constexpr s32 INFO_TEXT_ID[2] = {10, 38};

// The protagonist bands of the picture texture by picture index.
constexpr f32 PICTURE_BAND[3][4] = {{0, 0, 512, 82}, {0, 192, 512, 274}, {0, 96, 512, 178}};

template <size_t N>
s32 lookUp(const s32 (&table)[N], s64 index) {
  // The lower bound is tested before the cast, since -1 as an unsigned number would be huge. In a
  // table of seven entries index 6 is the last one found; index 7 gives -1, which messageText
  // turns into the empty text.
  return index >= 0 && u64(index) < N ? table[index] : -1;
}

// Message n, or the empty text for a missing file or number.
const char* messageText(const rGUIMessage* messages, s32 n) {
  if (!messages || n < 0) return "";
  const char* text = messages->getMessage(n);
  return text ? text : "";
}

void setText(cGUIObjMessage* object, const char* text) {
  if (object) object->setMessage(text, u32(std::strlen(text)));
}

void setObjVisible(cGUIObject* object, bool on) {
  if (object) object->setVisible(on);
}

// The three touch states of a part: a touch or the pad's touch button.
struct TouchInput {
  bool held = false, released = false, pressed = false;
};
// Touch and pad are merged by OR, so either can drive a part. A missing touch or pad system simply
// adds nothing.
TouchInput readTouch() {
  TouchInput in;
  const sAppTouch* touch = sAppTouch::get();
  if (const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr) {
    in.held = t->mOn == 1;
    in.released = t->mRelease == 1;
    in.pressed = t->mTrigger == 1;
  }
  if (sAppPad* pad = kxCast<sAppPad>(sPad::get())) {
    const sAppPad::cPad& p = pad->getTable(0);
    in.held = in.held || p.isOn(PAD_TOUCH);
    in.released = in.released || p.isRelease(PAD_TOUCH);
    in.pressed = in.pressed || p.isTrigger(PAD_TOUCH);
  }
  return in;
}

bool isPadDecide() {
  sAppPad* pad = kxCast<sAppPad>(sPad::get());
  return pad && pad->getTable(0).isTrigger(PAD_DECIDE);
}

uSysMsgGUI* sysMsgWindow() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSysMsgGUI() ? units->getSysMsgGUI().get() : nullptr;
}

uBackBtnGUI* backButton() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistBackBtnGUI() ? units->getBackBtnGUI().get() : nullptr;
}

// The hub's unit of a slot, or null without a report.
uSaveLoadGUI* hubScreen() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSaveLoadGUI() ? units->getSaveLoadGUI().get() : nullptr;
}

// The instance at its sequence's last frame.
void endSequence(cGUIInstAnimation* instance) {
  // The instance is not tested here: skipOpening and runOpen do so before they call.
  instance->jumpToFrame(true, f32(instance->getSequenceFrameNum()));
}

// Opening, closing and decided parts are not settled. As isInputAllowed asks this of all slots and
// tabs, one decided part blocks input on the others until it is done.
bool isPartSettled(u8 state) {
  return state == uSaveLoadGUI::cBase::PART_INACTIVE || state == uSaveLoadGUI::cBase::PART_IDLE ||
         state == uSaveLoadGUI::cBase::PART_FOCUSED;
}

}  // namespace

// ------------------------------------------------------------------ cBase

void uSaveLoadGUI::cBase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("mPartState", this, &mPartState);
  list->addField<KX_PROP_CLASSREF>("mpInstBase", this, &mpInstBase);
}

// The instance may be null, for a layout without this part. The part then stays PART_INACTIVE, as
// the methods that would open or close it return early.
void uSaveLoadGUI::cBase::init(uAppGUI* owner, cGUIInstAnimation* instance) {
  mpOwner = owner;
  mpInstBase = instance;
  mPartState = PART_INACTIVE;
  if (mpInstBase) mpInstBase->setSequenceId(SEQ_HIDDEN);
}

void uSaveLoadGUI::cBase::open() {
  if (!mpInstBase) return;
  // Forced, so the opening starts from its beginning even when that sequence is already the
  // current one.
  play(SEQ_OPEN, true);
  mPartState = PART_OPENING;
}

// Leaves mPartState alone: the callers, setLabel and cSlot::show, set the resting state themselves
// right after it.
void uSaveLoadGUI::cBase::skipOpening() {
  if (!mpInstBase) return;
  play(SEQ_OPEN, true);
  endSequence(mpInstBase);
}

void uSaveLoadGUI::cBase::close() {
  if (!mpInstBase) return;
  play(SEQ_CLOSE, true);
  mPartState = PART_CLOSING;
}

void uSaveLoadGUI::cBase::setVisible(bool on) {
  if (mpInstBase) mpInstBase->setVisible(on);
}

// Here an opened part ends in PART_INACTIVE just as a closed one does. Tabs and slots have their
// own update, which moves them on to a state that takes input.
void uSaveLoadGUI::cBase::update() {
  if ((mPartState == PART_OPENING || mPartState == PART_CLOSING) && isAnimationEnd()) mPartState = PART_INACTIVE;
}

void uSaveLoadGUI::cBase::play(s32 sequence, bool force) {
  if (!mpInstBase) return;
  // Without force a sequence that is already playing is left running. The input code calls this in
  // every frame and would otherwise hold the animation at its start.
  if (!force && mpInstBase->getSequenceId() == sequence) return;
  mpInstBase->setSequenceId(sequence);
}

// Compares the object the layout finds under the touch point with this part's instance. Without a
// touch buffer nothing is hit, so the pad's touch button alone cannot decide a part.
bool uSaveLoadGUI::cBase::isHit() const {
  const uSaveLoadGUI* screen = getScreen();
  if (!screen || !mpInstBase || screen->getState() != STATE_WAIT) return false;
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr;
  if (!t) return false;
  return screen->getHitObjectId(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}) == mpInstBase->getId();
}

bool uSaveLoadGUI::cBase::isAnimationEnd() const { return !mpInstBase || mpInstBase->isAnimationEnd(); }

uSaveLoadGUI* uSaveLoadGUI::cBase::getScreen() const { return kxCast<uSaveLoadGUI>(mpOwner); }

// Gathers the conditions for input in one place: the screen waits, the message window is idle, the
// back button has finished its animation and every slot and tab is settled. A part whose owner is
// not this screen gets a null from getScreen and takes no input.
bool uSaveLoadGUI::cBase::isInputAllowed() const {
  const uSaveLoadGUI* screen = getScreen();
  if (!screen || !mpInstBase || screen->getState() != STATE_WAIT) return false;
  if (sAppUnit* units = sAppUnit::get(); units && units->isExistSysMsgGUI()) {
    const uSysMsgGUI* window = units->getSysMsgGUI().get();
    if (window && window->mRno != SYSMSG_IDLE) return false;
  }
  return screen->isInputReady() && screen->isPartsSettled();
}

// ------------------------------------------------------------------ cInfo

void uSaveLoadGUI::cInfo::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance) {
  init(owner, instance);
  mpObjText = instance ? getObject<cGUIObjMessage>(instance, INFO_TEXT_ID[uAppGUI::isJapanese() ? 0 : 1]) : nullptr;
}

void uSaveLoadGUI::cInfo::setMode(s32 mode, bool animate) {
  const uSaveLoadGUI* screen = getScreen();
  setText(mpObjText, messageText(screen ? screen->getMessages() : nullptr, lookUp(MSG_CAPTION, mode)));
  // Stored before the opening, because cInfo::play picks the caption frame from mMode.
  mMode = mode;
  if (animate) open();
}

void uSaveLoadGUI::cInfo::play(s32 sequence, bool force) {
  cBase::play(sequence, force);
  // The frame is set after the sequence and on every call, even if the sequence did not change.
  // Mode 2 shows frame 2; a mode outside 0 to 4 shows frame 0.
  if (mpInstBase) mpInstBase->setFrame(true, mMode >= 0 && mMode < 5 ? INFO_FRAME[mMode] : 0.0f);
}

// ------------------------------------------------------------------ cTab

void uSaveLoadGUI::cTab::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s32 kind, s32 textObjectId) {
  init(owner, instance);
  mKind = kind;
  mpObjText = instance && textObjectId != NO_TEXT ? getObject<cGUIObjMessage>(instance, textObjectId) : nullptr;
}

// Label 0 takes message 22 and label 3 message 21; other labels get the empty text. With animation
// the tab becomes idle through update, without it the opening is skipped and the tab is idle at
// once.
void uSaveLoadGUI::cTab::setLabel(s32 label, bool animate) {
  if (mpObjText) {
    const uSaveLoadGUI* screen = getScreen();
    const s32 n = label == 0 ? 22 : label == 3 ? 21 : -1;
    setText(mpObjText, messageText(screen ? screen->getMessages() : nullptr, n));
  }
  // Must come before the sequences below: cTab::play chooses the variant by mLabel.
  mLabel = label;
  if (!mpInstBase) return;
  if (!animate) skipOpening();
  play(animate ? SEQ_OPEN : SEQ_NORMAL, false);
  mPartState = animate ? PART_OPENING : PART_IDLE;
}

// With closing the tab plays its closing sequence and update makes it inactive at the end; without
// it the tab is hidden and inactive at once.
void uSaveLoadGUI::cTab::hide(bool closing) {
  if (!mpInstBase) return;
  play(closing ? SEQ_CLOSE : SEQ_HIDDEN, false);
  mPartState = closing ? PART_CLOSING : PART_INACTIVE;
}

// Translates a general sequence into that of the label's variant: label 3 with SEQ_CLOSE is column
// 2 and gives 1000021. A sequence outside the four columns, such as SEQ_HIDDEN, and a label
// missing from the table pass through unchanged.
s32 uSaveLoadGUI::cTab::mapSequence(s32 label, s32 sequence) {
  // Normal, open, close and pressed looks of each label's variant.
  struct Looks {
    s32 label, looks[4];
  };
  static constexpr Looks TABLE[] = {
      {0, {1000034, 1000035, 1000036, 1000039}}, {3, {1000019, 1000020, 1000021, 1000044}},
      {4, {1000065, 1000066, 1000067, 1000068}}, {5, {1000060, 1000061, 1000062, 1000063}},
      {6, {1000055, 1000056, 1000057, 1000058}}, {7, {1000049, 1000050, 1000051, 1000052}},
  };
  const s32 column = sequence == SEQ_NORMAL    ? 0
                     : sequence == SEQ_OPEN    ? 1
                     : sequence == SEQ_CLOSE   ? 2
                     : sequence == SEQ_PRESSED ? 3
                                               : -1;
  if (column < 0) return sequence;
  for (const Looks& l : TABLE)
    if (l.label == label) return l.looks[column];
  return sequence;
}

void uSaveLoadGUI::cTab::play(s32 sequence, bool force) { cBase::play(mapSequence(mLabel, sequence), force); }

void uSaveLoadGUI::cTab::update() {
  switch (mPartState) {
    case PART_OPENING:
      if (isAnimationEnd()) {
        play(SEQ_NORMAL, false);
        mPartState = PART_IDLE;
      }
      break;
    case PART_CLOSING:
      if (isAnimationEnd()) mPartState = PART_INACTIVE;
      break;
    case PART_IDLE:
      if (isInputAllowed()) {
        const TouchInput in = readTouch();
        const bool hit = isHit();
        // The release decides, not the press, so a player can slide off the tab to take the touch
        // back.
        if (hit && in.released) {
          mPartState = PART_DECIDED;
          play(SEQ_NORMAL, false);
        } else if (hit && in.held) {
          play(SEQ_PRESSED, false);
        } else {
          play(SEQ_NORMAL, false);
        }
      }
      break;
    case PART_DECIDED:
      // The screen hears of the choice only when the animation has ended. Until then PART_DECIDED
      // keeps the other parts from taking input.
      if (isAnimationEnd()) {
        if (uSaveLoadGUI* screen = getScreen()) screen->onTabDecided(mKind);
        play(SEQ_NORMAL, false);
        mPartState = PART_IDLE;
      }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ cSlot

uSaveLoadGUI::cSlot::~cSlot() { releaseMessages(); }

void uSaveLoadGUI::cSlot::releaseMessages() {
  uAppGUI::releaseMessage(mpMsgSaveLoad);
  uAppGUI::releaseMessage(mpMsgTitle);
}

void uSaveLoadGUI::cSlot::bind(uAppGUI* owner, cGUIInstAnimation* instance) {
  init(owner, instance);
  // A panel may be bound again, so the files it requested before are given back first.
  releaseMessages();
  for (cGUIObjMessage*& o : mpObjText) o = nullptr;
  mpObjPanel = mpObj52 = nullptr;
  mpObjPicture = nullptr;
  mDispFlags = 0;
  mPictureIndex = -1;
  if (!instance) return;
  const s32* ids = SLOT_TEXT_ID[uAppGUI::isJapanese() ? 0 : 1];
  for (u32 i = 0; i < TEXT_NUM; ++i) mpObjText[i] = getObject<cGUIObjMessage>(instance, ids[i]);
  mpObjPanel = getObject<cGUIObject>(instance, OBJ_PANEL);
  mpObjPicture = getObject<cGUIObjTexture>(instance, OBJ_PICTURE);
  mpObj52 = getObject<cGUIObject>(instance, OBJ_HIDDEN);
  setObjVisible(mpObj52, false);
  // The panel's own texts: inside the message window no screen lends them.
  mpMsgSaveLoad = uAppGUI::requestMessage(SAVELOAD_MESSAGES);
  mpMsgTitle = uAppGUI::requestMessage(TITLE_MESSAGES);
}

void uSaveLoadGUI::cSlot::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s64 row) {
  bind(owner, instance);
  mRow = row;
}

void uSaveLoadGUI::cSlot::setupInMessage(uAppGUI* owner, cGUIInstAnimation* instance) {
  bind(owner, instance);
  mRow = 0;
  // Set after bind, which clears the flags. refresh leaves this bit alone, so the panel keeps its
  // message window sequences and takes no input.
  mDispFlags = DISP_IN_MESSAGE;
}

// Disabled wins over focused: a panel with both flags plays SEQ_DISABLED and rests in PART_IDLE,
// not PART_FOCUSED.
void uSaveLoadGUI::cSlot::playResting() {
  if (mDispFlags & DISP_DISABLED) {
    play(SEQ_DISABLED, false);
    mPartState = PART_IDLE;
  } else if (mDispFlags & DISP_FOCUSED) {
    play(SEQ_FOCUSED, false);
    mPartState = PART_FOCUSED;
  } else {
    play(SEQ_NORMAL, false);
    mPartState = PART_IDLE;
  }
}

void uSaveLoadGUI::cSlot::show(bool empty, bool focused, s32 mode, bool animate) {
  // Needed before refresh, which decides from mMode whether an empty panel is disabled.
  mMode = mode;
  if (!mpInstBase) return;
  // Called without playing, as the branches below start the sequence. With animation update calls
  // playResting after the opening, otherwise it runs here.
  refresh(empty, focused, false);
  if (animate) {
    open();
  } else {
    skipOpening();
    playResting();
  }
}

bool uSaveLoadGUI::cSlot::isPictureShown() const {
  return (mDispFlags & DISP_PICTURE) && mPictureIndex >= 0 && mPictureIndex < 3;
}

// Brings flags, texts and picture in line with the slot's data. The flags are rebuilt first
// because the sequence is mapped through DISP_EMPTY; mPartState is not touched, so a panel can be
// refreshed in the middle of an animation.
void uSaveLoadGUI::cSlot::refresh(bool empty, bool focused, bool playing) {
  if (!mpInstBase) return;
  mDispFlags &= ~(DISP_EMPTY | DISP_FOCUSED | DISP_DISABLED);
  if (empty) mDispFlags |= DISP_EMPTY;
  if (focused) mDispFlags |= DISP_FOCUSED;
  // In mode 1 an empty slot can still be chosen. In mode 0, for example, an empty focused panel
  // ends with the empty, focused and disabled flags together.
  if (empty && mMode != 1) mDispFlags |= DISP_DISABLED;

  mPictureIndex = setSlotTexts(mRow, empty, mpObjText, mpObj52, mpMsgSaveLoad, mpMsgTitle);

  if (playing) play(mDispFlags & DISP_DISABLED ? SEQ_DISABLED : mDispFlags & DISP_FOCUSED ? SEQ_FOCUSED : SEQ_NORMAL, false);

  const sAppSaveData* save = sAppSaveData::get();
  const u8* header = save ? save->getSlotHeader(mRow) : nullptr;
  // The picture needs this mark in the header as well as an index from 0 to 2; isPictureShown
  // tests both.
  if (header && header[nSaveData::SLOT_MARK] != 0)
    mDispFlags |= DISP_PICTURE;
  else
    mDispFlags &= ~DISP_PICTURE;
  // play above still worked with the old DISP_PICTURE bit, so the visibility is set again now that
  // the bit is current. An empty panel has its picture hidden by play.
  if (!empty) setObjVisible(mpObjPicture, isPictureShown());
}

void uSaveLoadGUI::cSlot::setFocus(bool focus, bool) {
  if (!mpInstBase) return;
  if (focus) {
    // A panel that shows its pressed look keeps it when the focus arrives, so a touch in progress
    // is not visibly broken off.
    if (mpInstBase->getSequenceId() != mapSequence(mDispFlags, SEQ_PRESSED)) play(SEQ_NORMAL, false);
    mDispFlags |= DISP_FOCUSED;
    mPartState = PART_FOCUSED;
  } else {
    const uSaveLoadGUI* screen = getScreen();
    // The screen's mode comes first, as it may have changed since the panel was last shown; the
    // panel's own mMode serves only without a screen.
    const s32 mode = screen ? screen->getMode() : mMode;
    play(mode != 1 && (mDispFlags & DISP_EMPTY) ? SEQ_DISABLED : SEQ_NORMAL, false);
    mDispFlags &= ~DISP_FOCUSED;
    mPartState = PART_IDLE;
  }
}

// Starts the decided phase. update turns it into PART_INACTIVE at the end of the animation, and
// that is what STATE_SLOT_CHOSEN waits for before it asks its question.
void uSaveLoadGUI::cSlot::decide() {
  if (!mpInstBase) return;
  play(SEQ_NORMAL, false);
  mPartState = PART_DECIDED;
}

void uSaveLoadGUI::cSlot::setThumbnail(s32 index) {
  setSlotThumbnail(index, mpInstBase);
  mPictureIndex = index;
  // setSlotThumbnail shows the picture for a valid index without looking at the mark, so the
  // visibility has to be corrected after it.
  setObjVisible(mpObjPicture, isPictureShown());
}

// Picks the empty variant of a sequence, and inside the message window also separate opening and
// closing ones. For an empty panel SEQ_CLOSE becomes 1000002 on the screen and 1000043 in the
// window. On the screen the range 1000005 to 1000008 is shifted by 5, so 1000006 becomes 1000011.
s32 uSaveLoadGUI::cSlot::mapSequence(u32 dispFlags, s32 sequence) {
  const bool empty = dispFlags & DISP_EMPTY;
  if (dispFlags & DISP_IN_MESSAGE) {
    switch (sequence) {
      case SEQ_NORMAL: return empty ? 1000000 : SEQ_NORMAL;
      case SEQ_OPEN: return empty ? 1000042 : 1000040;
      case SEQ_CLOSE: return empty ? 1000043 : 1000041;
      case SEQ_FOCUSED: return empty ? 1000003 : SEQ_FOCUSED;
      case SEQ_DISABLED: return empty ? 1000009 : SEQ_DISABLED;
      case SEQ_PRESSED: return empty ? 1000004 : SEQ_PRESSED;
      default: return sequence;
    }
  }
  if (!empty) return sequence;
  switch (sequence) {
    case SEQ_NORMAL: return 1000000;
    case SEQ_OPEN: return 1000001;
    case SEQ_CLOSE: return 1000002;
    case SEQ_FOCUSED: return 1000003;
    case SEQ_DISABLED: return 1000009;
    case SEQ_PRESSED: return 1000004;
    default: return sequence >= 1000005 && sequence <= 1000008 ? sequence + 5 : sequence;
  }
}

void uSaveLoadGUI::cSlot::play(s32 sequence, bool force) {
  if (!mpInstBase) return;
  cBase::play(mapSequence(mDispFlags, sequence), force);
  // From here on the visibility of the panel's objects is derived again from the flags, even if
  // the sequence stayed the same. This also hides the picture and the slot texts of an empty
  // panel, which setSlotTexts leaves as they were.
  setThumbnail(mPictureIndex);
  // The snapshot slot has no name.
  setObjVisible(mpObjText[TEXT_SLOT_NAME], mRow == 0 || mRow == 1);
  const bool empty = mDispFlags & DISP_EMPTY;
  for (u32 i : {TEXT_EPISODE, TEXT_TITLE, TEXT_MODE_DAY, TEXT_DATE}) setObjVisible(mpObjText[i], !empty);
  // setSlotTexts fills this text in, but a panel that has been played keeps it hidden.
  setObjVisible(mpObjText[TEXT_PART], false);
  setObjVisible(mpObjText[TEXT_NO_DATA], empty);
  setObjVisible(mpObjPicture, !empty && isPictureShown());
  setObjVisible(mpObj52, false);
}

void uSaveLoadGUI::cSlot::handleInput(bool focused) {
  if (!isInputAllowed()) return;
  uSaveLoadGUI* screen = getScreen();
  const auto decideIt = [&] {
    if (screen) screen->decideSlot(mRow);
    mPartState = PART_DECIDED;
  };
  // The pad acts on the focused panel alone, while a touch may decide either panel. The return
  // keeps a touch in the same frame from deciding a second time.
  if (focused && isPadDecide()) {
    decideIt();
    return;
  }
  const TouchInput in = readTouch();
  const bool hit = isHit();
  if (mDispFlags & DISP_DISABLED) {
    // A focused panel reacts as an enabled one.
    if (!focused) {
      // The refusal sounds on the press, so it is heard once per touch and not in every frame of a
      // held one.
      if (hit && in.pressed)
        if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_REFUSE);
      return;
    }
  }
  if (hit && in.released)
    decideIt();
  else if (hit && in.held)
    play(SEQ_PRESSED, false);
  else
    play(SEQ_NORMAL, false);
}

void uSaveLoadGUI::cSlot::update() {
  switch (mPartState) {
    case PART_OPENING:
      // The resting look is chosen at this moment, so a flag changed during the opening is
      // respected.
      if (isAnimationEnd()) playResting();
      break;
    case PART_CLOSING:
    case PART_DECIDED:
      // The panel then takes no input until the screen gives it a resting state again, usually
      // through setFocus.
      if (isAnimationEnd()) mPartState = PART_INACTIVE;
      break;
    case PART_IDLE:
    case PART_FOCUSED:
      // A panel inside the message window never decides.
      if (!(mDispFlags & DISP_IN_MESSAGE)) handleInput(mPartState == PART_FOCUSED);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ the screen

// Created hidden: the draw gate opens with the screen.
uSaveLoadGUI::uSaveLoadGUI() : uAppGUI(LAYOUT_PATH) { setShown(false); }

uSaveLoadGUI::~uSaveLoadGUI() {
  releaseMessage(mpMsgSaveLoad);
  releaseMessage(mpMsgTitle);
}

void uSaveLoadGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  mpInstBase = getInstance(u32(INST_BASE));
  if (mpInstBase) mpInstBase->setVisible(false);
  // Given back before they are requested again, so a second setup does not hold the files twice.
  releaseMessage(mpMsgSaveLoad);
  releaseMessage(mpMsgTitle);
  mpMsgSaveLoad = uAppGUI::requestMessage(SAVELOAD_MESSAGES);
  mpMsgTitle = uAppGUI::requestMessage(TITLE_MESSAGES);
  auto animation = [this](s32 id) { return kxCast<cGUIInstAnimation>(getInstance(u32(id))); };
  mpInstCaption = animation(INST_INFO);
  mInfo.setup(this, mpInstCaption);
  mSlot[0].setup(this, animation(INST_SLOT_0), 0);
  mSlot[1].setup(this, animation(INST_SLOT_1), 1);
  const bool japanese = uAppGUI::isJapanese();
  struct TabPlace {
    s32 instance, kind, text, textOther;
  };
  // An entry's place is the tab's index in mTab, and its kind is what onTabDecided receives: the
  // third entry, instance 56, reports kind 2, the option tab. The last two numbers are the text
  // objects for Japanese and for the other languages; four tabs have none.
  static constexpr TabPlace TABS[TAB_NUM] = {{51, 0, 9, 19},
                                             {50, 1, 9, 24},
                                             {56, 2, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {55, 4, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {54, 3, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {57, 5, cTab::NO_TEXT, cTab::NO_TEXT}};
  for (u32 i = 0; i < TAB_NUM; ++i)
    mTab[i].setup(this, animation(TABS[i].instance), TABS[i].kind, japanese ? TABS[i].text : TABS[i].textOther);
  if (sAppUnit* units = sAppUnit::get()) {
    units->createSysMsgGUI();
    units->createBackBtnGUI();
    units->createIOSManualGUI();
    units->createIOSOptionGUI();
    // Every file of the screen goes through it.
    units->createSaveDataGUI();
  }
}

void uSaveLoadGUI::kill() {
  if (sAppUnit* units = sAppUnit::get()) {
    // The window outlives this screen, so a question still open in it is closed here. Of the units
    // made in setup only the manual and the option screen are deleted.
    if (uSysMsgGUI* w = sysMsgWindow()) w->forceClose(false);
    units->deleteIOSManualGUI();
    units->deleteIOSOptionGUI();
  }
  uAppGUI::kill();
}

void uSaveLoadGUI::moveSecond() {
  uAppGUI::moveSecond();
  // The screen goes first, so the parts see this frame's state at once, while a choice made by a
  // part below is handled in the next frame.
  updateScreen();
  mInfo.update();
  for (cSlot& s : mSlot) s.update();
  for (cTab& t : mTab) t.update();
}

void uSaveLoadGUI::open(s32 mode, s32 context, bool clearSaved, bool animate, s64 requestedSlot, bool, bool quiet,
                        bool) {
  // Only notes what is wanted: the layout is built by runOpen in the next update. FLAG_SAVED
  // survives from the previous run unless clearSaved is set, so a save made earlier can still
  // count as done.
  mMode = mode;
  mContext = context;
  mRequestedSlot = requestedSlot;
  if (clearSaved) mFlags &= ~FLAG_SAVED;
  mFlags = animate ? mFlags | FLAG_ANIMATE : mFlags & ~FLAG_ANIMATE;
  mFlags = quiet ? mFlags | FLAG_QUIET : mFlags & ~FLAG_QUIET;
  setState(STATE_OPEN);
}

// ---- the state machine ----

void uSaveLoadGUI::updateScreen() {
  // Read once, before ask and requestOutcome advance it. A test for sub == 0 below therefore holds
  // in the first frame of a state, even though the sub-step changes during that same frame.
  const s32 sub = getSubStep();
  s32 answer = -1;
  switch (getState()) {
    case STATE_OPEN: runOpen(); break;
    case STATE_CLOSE: runClose(); break;
    case STATE_WAIT: runWait(); break;
    case STATE_SLOT_CHOSEN:
      // The question waits until the panel's decided animation has run out.
      if (!isSlotPanel(mCursorSlot) || mSlot[mCursorSlot].getPartState() != cBase::PART_INACTIVE) break;
      if (mMode == MODE_LOAD) setState(STATE_LOAD_ASK);
      else if (mMode == MODE_DELETE) setState(STATE_DELETE_ASK);
      else if (mMode == MODE_SAVE) setState(STATE_SAVE_ASK);
      break;
    case STATE_LOAD_ASK:
      if (sub == 0) setBackDisabled(true);
      // Yes leads straight to the load from context 0 or after a save in this run. In context 1
      // without FLAG_SAVED a second question comes first, as progress would be lost.
      if (askOrCancel(MSG_LOAD, 1, 1) == 0)
        setState(mContext != 0 && !(mFlags & FLAG_SAVED) ? STATE_LOAD_ASK_AGAIN : STATE_LOAD);
      break;
    case STATE_LOAD_ASK_AGAIN:
      if (askOrCancel(MSG_LOAD_IN_GAME, 1, 1) == 0) setState(STATE_LOAD);
      break;
    case STATE_LOAD: {
      const s32 outcome = requestOutcome();
      if (outcome < 0) break;
      if (outcome == 1) {
        closeWindow();
        setState(STATE_CANCEL);
      } else if (outcome == 2) {
        closeWindow();
        // Outcome 2 means that the save data went back to its defaults, so both panels are shown
        // empty before the caller is told.
        for (cSlot& s : mSlot) s.refresh(true, false, true);
        endWith(RESULT_RESET);
      } else {
        // The message window is the caller's now.
        setBackDisabled(false);
        endWith(RESULT_LOADED);
      }
      break;
    }
    case STATE_SAVE_ASK:
      if (sub == 0) setBackDisabled(true);
      if (askOrCancel(nSaveData::isSlotValid(mCursorSlot) ? MSG_SAVE_OVER : MSG_SAVE_EMPTY, 1, 13) == 0)
        setState(STATE_SAVE);
      break;
    case STATE_SAVE:
      // Sub-step 0 sends the request and 1 polls it, 2 waits for the window to close, and 3 waits
      // for the panel before the input is given back.
      if (sub <= 1) {
        const s32 outcome = requestOutcome();
        if (outcome < 0) break;
        if (outcome == 1) {
          // Nothing was committed: the panels keep what they showed.
          closeWindow();
          setState(STATE_CANCEL);
          break;
        }
        // The slot just saved is refreshed below; this empties the other one: with the cursor on 0
        // it is panel 1. A result outside the two panels is ignored by refreshEmpty.
        if (outcome == 2) refreshEmpty(1 - mCursorSlot);
        if (uSysMsgGUI* w = sysMsgWindow()) w->requestClose();
        if (sAppSaveData* save = sAppSaveData::get()) save->commitSystemBlock();
        mFlags |= FLAG_SAVED;
        // Comes after the commit, so that the panel reads the slot as it was just written.
        if (isSlotPanel(mCursorSlot)) mSlot[mCursorSlot].refresh(!nSaveData::isSlotValid(mCursorSlot), true, true);
        nextSubStep();
      } else if (sub == 2) {
        if (!isWindowIdle()) break;
        closeWindow();
        nextSubStep();
      } else {
        if (isSlotPanel(mCursorSlot) && mSlot[mCursorSlot].getPartState() != cBase::PART_INACTIVE) break;
        setBackDisabled(false);
        // The decided panel has become PART_INACTIVE, which takes no input; the focus makes it
        // usable again.
        if (isSlotPanel(mCursorSlot)) mSlot[mCursorSlot].setFocus(true, false);
        setState(STATE_WAIT);
      }
      break;
    case STATE_SYSTEM_ASK:
      if ((answer = ask(MSG_SYSTEM, 4, 13)) < 0) break;
      if (answer != 0) {
        closeWindow();
        endWith(RESULT_BACK);
      } else {
        setState(STATE_SYSTEM_SAVE);
      }
      break;
    case STATE_SYSTEM_SAVE:
    case STATE_SYSTEM_SAVE_QUIET: {
      // Both the quiet state and FLAG_QUIET are needed to skip the window. A save that followed
      // the question waits for the window to become idle even with the flag set.
      const bool quietEnd = getState() == STATE_SYSTEM_SAVE_QUIET && (mFlags & FLAG_QUIET);
      if (sub <= 1) {
        const s32 outcome = requestOutcome();
        if (outcome < 0) break;
        if (outcome == 1) {
          closeWindow();
          setState(STATE_CANCEL);
          break;
        }
        if (!quietEnd)
          if (uSysMsgGUI* w = sysMsgWindow()) w->requestClose();
        if (sAppSaveData* save = sAppSaveData::get()) save->commitSystemBlock();
        mFlags |= FLAG_SAVED;
        nextSubStep();
      } else if (quietEnd || isWindowIdle()) {
        if (getState() == STATE_SYSTEM_SAVE)
          if (sAppFade* fade = sAppFade::get())
            if (uMasterFader* master = fade->mpMasterFader[APP_DISP_M].get()) master->setBackPriority(true);
        setState(STATE_SYSTEM_WRITTEN);
      }
      break;
    }
    case STATE_DELETE_ASK:
      if (sub == 0) setBackDisabled(false);
      if (askOrCancel(MSG_DELETE, 1, 1) == 0) setState(STATE_DELETE_ASK_AGAIN);
      break;
    case STATE_DELETE_ASK_AGAIN:
      if (askOrCancel(MSG_DELETE_AGAIN, 1, 1) == 0) setState(STATE_DELETE);
      break;
    case STATE_DELETE:
      if (sub <= 1) {
        const s32 outcome = requestOutcome();
        if (outcome < 0) break;
        if (outcome == 1) {
          closeWindow();
          setState(STATE_CANCEL);
          break;
        }
        if (outcome == 2) {
          closeWindow();
          for (cSlot& s : mSlot) s.refresh(true, false, true);
          endWith(RESULT_RESET);
          break;
        }
        if (uSysMsgGUI* w = sysMsgWindow()) w->requestClose();
        if (isSlotPanel(mCursorSlot)) {
          mSlot[mCursorSlot].refresh(!nSaveData::isSlotValid(mCursorSlot), false, true);
          mSlot[mCursorSlot].setFocus(false, false);
        }
        // With no snapshot left, the cursor goes to the first slot that still holds data. If
        // neither does, it stays where it is.
        if (!nSaveData::isSlotValid(nSaveData::SLOT_SNAPSHOT)) {
          for (s64 slot = 0; slot < 2; ++slot)
            if (nSaveData::isSlotValid(slot)) {
              moveCursor(slot);
              break;
            }
        }
        nextSubStep();
      } else if (sub == 2) {
        if (!isWindowIdle()) break;
        closeWindow();
        nextSubStep();
      } else {
        setBackDisabled(false);
        setState(STATE_WAIT);
      }
      break;
    case STATE_CANCEL:
      // Brings the chosen panel back from PART_INACTIVE. A cursor that names no panel is passed
      // over.
      if (isSlotPanel(mCursorSlot)) mSlot[mCursorSlot].setFocus(true, false);
      setBackDisabled(false);
      // The system file's screens take no input: waiting would never end.
      if (mMode == MODE_SYSTEM_ASK || mMode == MODE_SYSTEM)
        endWith(RESULT_BACK);
      else
        setState(STATE_WAIT);
      break;
    case STATE_TITLE_ASK:
    case STATE_TITLE_ASK_UNSAVED: {
      const bool first = getState() == STATE_TITLE_ASK;
      if (first && sub == 0) setBackDisabled(true);
      if ((answer = ask(first ? MSG_TITLE : MSG_UNSAVED, 2, 1)) < 0) break;
      if (answer != 0) {
        closeWindow();
        moveCursor(mReturnSlot);
        setState(STATE_WAIT);
        setBackDisabled(false);
      } else {
        // A yes to the first question is enough only with FLAG_SAVED; otherwise the warning about
        // unsaved progress follows. A yes to that one goes straight to the title.
        setState(!first || (mFlags & FLAG_SAVED) ? STATE_TITLE : STATE_TITLE_ASK_UNSAVED);
      }
      break;
    }
    case STATE_TITLE:
      if (sAppFade* fade = sAppFade::get())
        if (uMasterFader* master = fade->mpMasterFader[APP_DISP_M].get()) master->setBackPriority(true);
      endWith(RESULT_TITLE);
      break;
    case STATE_TO_LOAD:
    case STATE_TO_SAVE:
    case STATE_TO_DELETE:
      // Built again where it was, without animations.
      mMode = getState() - STATE_TO_LOAD;
      mRequestedSlot = mCursorSlot;
      mFlags &= ~(FLAG_ANIMATE | FLAG_QUIET);
      setState(STATE_OPEN);
      break;
    case STATE_BACK_ASK_UNSAVED:
      if ((answer = ask(MSG_UNSAVED, 1, 1)) < 0) break;
      if (answer != 0) {
        // The tap has used up the back button, so it is opened again before the screen returns to
        // waiting.
        openBack(false);
        closeWindow();
        setState(STATE_WAIT);
      } else {
        mFlags |= FLAG_BACK_CLOSE;
        setState(STATE_CLOSE);
      }
      break;
    case STATE_SYSTEM_WRITTEN: endWith(RESULT_SYSTEM_WRITTEN); break;
    case STATE_MANUAL: {
      sAppUnit* units = sAppUnit::get();
      uIOSManualGUI* manual =
          units && units->isExistSlot(sAppUnit::SLOT_IOSManualGUI) ? units->getIOSManualGUI().get() : nullptr;
      const bool shown = manual && manual->isOpen();
      // Without a manual, or once it has closed, the screen returns to waiting by itself. While it
      // is shown, a tap on the back button only asks it to close, and the next frame looks whether
      // it did.
      if (shown && !isBackTapped()) break;
      // It may first go back to its index page.
      if (shown) {
        manual->close();
        break;
      }
      setState(STATE_WAIT);
      openBack(false);
      break;
    }
    case STATE_OPTION: {
      sAppUnit* units = sAppUnit::get();
      uIOSOptionGUI* option =
          units && units->isExistSlot(sAppUnit::SLOT_IOSOptionGUI) ? units->getIOSOptionGUI().get() : nullptr;
      if ((option && option->isBusy()) || !isBackTapped()) break;
      setState(STATE_WAIT);
      if (option) option->close();
      openBack(false);
      break;
    }
    default: break;
  }
}

// STATE_IDLE has no case in updateScreen, so the screen rests with this result until open is
// called again.
void uSaveLoadGUI::endWith(s32 result) {
  mResult = result;
  setState(STATE_IDLE);
}

void uSaveLoadGUI::runOpen() {
  // The first pass builds the screen; later passes wait for the opening animations and then pick
  // the state by mode. Without animations the second pass usually goes on at once.
  if (getSubStep() != 0) {
    if (isAnimating()) return;
    setState(mMode == MODE_SYSTEM ? STATE_SYSTEM_SAVE_QUIET : mMode == MODE_SYSTEM_ASK ? STATE_SYSTEM_ASK : STATE_WAIT);
    return;
  }
  const bool animate = mFlags & FLAG_ANIMATE;
  sAppUnit* units = sAppUnit::get();
  const sAppCamera* camera = sAppCamera::get();
  if (camera && camera->mLayoutClass == 2 && mMode != MODE_SYSTEM && units && units->isExistMsgWndGUI()) {
    if (uMsgWndGUI* w = units->getMsgWndGUI().get()) {
      mSavedWindowPriority = w->getPriority();
      w->setDim(true);
      if (const sScenario* scenario = sScenario::get())
        if (const uScriptPlayer* player = scenario->getActiveScriptPlayer()) w->setPriority(player->getPriority() + 1);
    }
  }
  setShown(true);
  if (mpInstBase) mpInstBase->setVisible(true);
  // Cleared first because chooseCursor sets a cursor only for loading, saving and deleting; in the
  // other modes there must be none.
  mCursorSlot = mReturnSlot = CURSOR_NONE;
  if (mMode != MODE_SYSTEM_ASK) {
    mInfo.setMode(mMode, animate);
    // requestOutcome passes this flag on as the mark of a save: 0 from context 2, 1 from the
    // others.
    mFlags = mContext != 2 ? mFlags | FLAG_MARK : mFlags & ~FLAG_MARK;
    chooseCursor();
    if (mMode == MODE_LOAD || mMode == MODE_SAVE || mMode == MODE_DELETE)
      for (s64 slot = 0; slot < 2; ++slot)
        mSlot[slot].show(!nSaveData::isSlotValid(slot), slot == mCursorSlot, mMode, animate);
    showTabs(animate);
  }
  if (mMode == MODE_LOAD || mMode == MODE_SAVE || mMode == MODE_DELETE) {
    // Both tables are indexed by the mode: index 1 opens with 1000023 and rests on 1000022.
    // Without animation the opening is put at its last frame before the resting sequence replaces
    // it.
    static constexpr s32 OPEN_SEQ[] = {1000026, 1000023, 1000020}, REST_SEQ[] = {1000025, 1000022, 1000019};
    if (mpInstCaption) {
      mpInstCaption->setVisible(true);
      mpInstCaption->setSequenceId(OPEN_SEQ[mMode]);
      if (!animate) {
        endSequence(mpInstCaption);
        mpInstCaption->setSequenceId(REST_SEQ[mMode]);
      }
    }
    openBack(animate);
  } else if (mpInstCaption) {
    mpInstCaption->setVisible(false);
  }
  nextSubStep();
}

// A requested slot that holds data wins; otherwise the later time stamp does. Times 500 and 700
// give slot 1, equal times give slot 0 because only a later one replaces the best, and with no
// valid slot the result is CURSOR_NONE.
s64 uSaveLoadGUI::chooseNewestCursor(s64 requestedSlot) {
  for (s64 slot = 0; slot < 2; ++slot)
    if (nSaveData::isSlotValid(slot) && slot == requestedSlot) return slot;
  // The time stamps come from the file: compared as the signed times they are.
  const sAppSaveData* save = sAppSaveData::get();
  s64 best = CURSOR_NONE;
  s64 bestTime = 0;
  for (s64 slot = 0; slot < 2; ++slot) {
    if (!save || !nSaveData::isSlotValid(slot)) continue;
    const s64 time = s64(kxRead64(save->getSlotHeader(slot) + nSaveData::SLOT_TIME));
    // The first valid slot is taken whatever its time, so one with a zero or negative stamp can
    // still be chosen.
    if (best == CURSOR_NONE || time > bestTime) {
      best = slot;
      bestTime = time;
    }
  }
  return best;
}

void uSaveLoadGUI::chooseCursor() {
  if (mMode == MODE_LOAD || mMode == MODE_DELETE) {
    mCursorSlot = chooseNewestCursor(mRequestedSlot);
  } else if (mMode == MODE_SAVE) {
    // For a save an empty slot is a fine target, so the requested or current slot is taken without
    // a look at its data. Failing both, the cursor goes to slot 1 only if slot 0 is used and slot
    // 1 is free; in the other three cases it goes to slot 0.
    const sAppSaveData* save = sAppSaveData::get();
    if (mRequestedSlot != SLOT_NONE)
      mCursorSlot = mRequestedSlot;
    else if (save && save->mCurrentSlot != SLOT_NONE)
      mCursorSlot = save->mCurrentSlot;
    else
      mCursorSlot = nSaveData::isSlotValid(0) && !nSaveData::isSlotValid(1) ? 1 : 0;
  }
}

void uSaveLoadGUI::showTabs(bool animate) {
  cTab& del = mTab[TAB_DELETE];
  cTab& title = mTab[TAB_TITLE];
  const u32 named[] = {TAB_OPTION, TAB_TWITTER, TAB_FACEBOOK, TAB_MANUAL};
  if (mMode == MODE_DELETE || mMode == MODE_SYSTEM_ASK || mMode == MODE_SYSTEM) {
    for (cTab& t : mTab) t.hide(false);
  } else if (mMode == MODE_SAVE) {
    // Contexts 0, 1, 2 and 4 show the tabs. For the rest the tabs are left as they are.
    if (mContext < 0 || mContext > 4 || mContext == 3) return;
    title.setLabel(0, animate);
    del.hide(false);
    mTab[TAB_TWITTER].setLabel(6, animate);
    mTab[TAB_OPTION].setLabel(5, animate);
    mTab[TAB_MANUAL].setLabel(4, animate);
    mTab[TAB_FACEBOOK].setLabel(7, animate);
  } else if (mMode == MODE_LOAD) {
    for (u32 t : named) mTab[t].hide(false);
    // A load in context 1 offers the way to the title, other loads offer the delete tab; the two
    // are not shown together.
    if (mContext == 1) {
      title.setLabel(0, animate);
      del.hide(false);
    } else {
      title.hide(false);
      del.setLabel(3, animate);
    }
  }
}

void uSaveLoadGUI::runClose() {
  // The first pass starts the closing animations, later ones wait for them. RESULT_BACK is given
  // only at the end, so a caller does not go on while the screen is still moving.
  if (getSubStep() != 0) {
    if (isAnimating()) return;
    if (uBackBtnGUI* back = backButton()) back->close();
    mFlags &= ~FLAG_BACK_CLOSE;
    endWith(RESULT_BACK);
    return;
  }
  sAppUnit* units = sAppUnit::get();
  const sAppCamera* camera = sAppCamera::get();
  if (camera && camera->mLayoutClass == 2 && units && units->isExistMsgWndGUI())
    if (uMsgWndGUI* w = units->getMsgWndGUI().get()) {
      w->setDim(false);
      w->setPriority(mSavedWindowPriority);
    }
  mInfo.close();
  for (cSlot& s : mSlot) s.close();
  if (mMode == MODE_LOAD) {
    if (mContext == 1) mTab[TAB_TITLE].close();
    mTab[TAB_DELETE].close();
    for (u32 t : {TAB_OPTION, TAB_TWITTER, TAB_FACEBOOK, TAB_MANUAL}) mTab[t].hide(false);
  } else if (mMode == MODE_SAVE && mContext >= 0 && mContext <= 2) {
    for (cTab& t : mTab) t.close();
  }
  if (mMode == MODE_LOAD || mMode == MODE_SAVE || mMode == MODE_DELETE) {
    static constexpr s32 CLOSE_SEQ[] = {1000027, 1000024, 1000021};
    // With this flag the back button closes together with the screen; without it the button stays
    // until the animations have ended.
    if (mFlags & FLAG_BACK_CLOSE)
      if (uBackBtnGUI* back = backButton()) back->close();
    if (mpInstCaption) {
      mpInstCaption->setVisible(true);
      mpInstCaption->setSequenceId(CLOSE_SEQ[mMode]);
    }
  } else if (mpInstCaption) {
    mpInstCaption->setVisible(false);
  }
  nextSubStep();
}

void uSaveLoadGUI::runWait() {
  // A tap counts only while no message is open, so it cannot leave the screen behind a question.
  if (!isWindowIdle() || !isBackTapped()) return;
  const auto leave = [this] {
    // Only context 3 asks about unsaved progress on the way out, and only if this run has not
    // saved.
    if (mContext == 3 && !(mFlags & FLAG_SAVED)) {
      setState(STATE_BACK_ASK_UNSAVED);
    } else {
      mFlags |= FLAG_BACK_CLOSE;
      setState(STATE_CLOSE);
    }
  };
  switch (mMode) {
    case MODE_LOAD:
      // In context 1 the load screen goes back to the save screen and does not close. The delete
      // screen likewise goes back to loading.
      if (mContext == 1)
        setState(STATE_TO_SAVE);
      else
        leave();
      break;
    case MODE_DELETE: setState(STATE_TO_LOAD); break;
    case MODE_SAVE:
      for (u32 t : {TAB_OPTION, TAB_TWITTER, TAB_FACEBOOK, TAB_MANUAL}) mTab[t].hide(true);
      leave();
      break;
    default: break;
  }
}

// ---- questions and requests ----

s32 uSaveLoadGUI::ask(s32 message, s32 windowType, s32 firstSe) {
  uSysMsgGUI* w = sysMsgWindow();
  // The first frame opens the question and reports -1, since the window still holds its previous
  // result. Later frames report -1 until the window is idle, then 0 for yes and 1 for anything
  // else.
  if (getSubStep() == 0) {
    if (w) w->open(message, -1, windowType, firstSe, 2, 0);
    nextSubStep();
    return -1;
  }
  // Without a window nothing can say yes.
  if (!w) return 1;
  if (w->getState() != SYSMSG_IDLE) return -1;
  return w->getResult() == 0 ? 0 : 1;
}

// A refusal has already closed the window and set STATE_CANCEL when this returns, so callers act
// on 0 alone and must not set another state for a positive answer.
s32 uSaveLoadGUI::askOrCancel(s32 message, s32 windowType, s32 firstSe) {
  const s32 answer = ask(message, windowType, firstSe);
  if (answer > 0) {
    closeWindow();
    setState(STATE_CANCEL);
  }
  return answer;
}

// Sends the request that fits the current state in the first frame and polls it afterwards: -1 is
// still running, 0 done, 1 failed, 2 done but with the save data reset to its defaults. A missing
// save process GUI counts as failed.
s32 uSaveLoadGUI::requestOutcome() {
  sAppUnit* units = sAppUnit::get();
  uSaveDataGUI* gui = units && units->isExistSlot(sAppUnit::SLOT_SaveDataGUI) ? units->getSaveDataGUI().get() : nullptr;
  if (!gui) return 1;
  if (getSubStep() == 0) {
    // Kept for the comparison at the end: valid before and invalid after gives outcome 2, while
    // data that was invalid from the start gives 0.
    mSystemValidAtRequest = nSaveData::isSystemDataValid();
    const bool quiet = mFlags & FLAG_QUIET;
    const u8 mark = (mFlags & FLAG_MARK) ? 1 : 0;
    switch (getState()) {
      case STATE_LOAD: gui->requestLoad(mCursorSlot); break;
      case STATE_SAVE: gui->requestSave(mCursorSlot, quiet, mark); break;
      case STATE_DELETE: gui->requestDelete(mCursorSlot, true); break;
      default: gui->requestSave(SLOT_NONE, quiet, mark); break;
    }
    nextSubStep();
    return -1;
  }
  // mFailed is read only once the GUI is idle, which for a failure is after the player has closed
  // its notice.
  if (!gui->isIdle()) return -1;
  if (gui->mFailed) return 1;
  // The save data set back to its defaults while the request ran.
  return mSystemValidAtRequest && !nSaveData::isSystemDataValid() ? 2 : 0;
}

void uSaveLoadGUI::closeWindow() {
  if (uSysMsgGUI* w = sysMsgWindow()) w->forceClose(true);
}

void uSaveLoadGUI::refreshEmpty(s64 slot) {
  if (isSlotPanel(slot)) mSlot[slot].refresh(true, false, true);
}

void uSaveLoadGUI::setBackDisabled(bool on) {
  if (uBackBtnGUI* back = backButton())
    back->mBtnFlags = on ? back->mBtnFlags | uBackBtnGUI::BTN_DISABLED : back->mBtnFlags & ~uBackBtnGUI::BTN_DISABLED;
}

bool uSaveLoadGUI::isBackTapped() const {
  const uBackBtnGUI* back = backButton();
  return back && (back->mBtnFlags & uBackBtnGUI::BTN_DECIDED);
}

void uSaveLoadGUI::openBack(bool animate) {
  if (uBackBtnGUI* back = backButton()) back->open(animate);
}

bool uSaveLoadGUI::isWindowIdle() const {
  const uSysMsgGUI* w = sysMsgWindow();
  return !w || w->getState() == SYSMSG_IDLE;
}

// ---- the parts' call-backs ----

void uSaveLoadGUI::decideSlot(s64 row) {
  mDecidedRow = row;
  for (s64 slot = 0; slot < 2; ++slot)
    if (slot != row && (mSlot[slot].getDispFlags() & cSlot::DISP_FOCUSED)) mSlot[slot].setFocus(false, false);
  // A row without a panel is only noted in mDecidedRow; the cursor and the state stay as they are.
  if (!isSlotPanel(row)) return;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_DECIDE);
  mSlot[row].decide();
  mCursorSlot = row;
  setState(STATE_SLOT_CHOSEN);
}

void uSaveLoadGUI::onTabDecided(s32 kind) {
  mDecidedTab = kind;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_DECIDE);
  sAppUnit* units = sAppUnit::get();
  switch (mMode) {
    case MODE_LOAD:
    case MODE_DELETE:
      if (kind == KIND_TITLE)
        setState(STATE_TITLE_ASK);
      else
        setState(mMode == MODE_LOAD && mContext == 1 ? STATE_TO_SAVE : STATE_TO_DELETE);
      break;
    case MODE_SAVE:
      if (kind == KIND_MANUAL) {
        if (units && units->isExistSlot(sAppUnit::SLOT_IOSManualGUI))
          if (uIOSManualGUI* manual = units->getIOSManualGUI().get()) manual->open(true, false);
        setState(STATE_MANUAL);
      } else if (kind == KIND_OPTION) {
        if (units && units->isExistSlot(sAppUnit::SLOT_IOSOptionGUI))
          if (uIOSOptionGUI* option = units->getIOSOptionGUI().get()) option->open(true);
        setState(STATE_OPTION);
      } else if (kind == KIND_TITLE) {
        // Remembered so that a refused return to the title can put the cursor back.
        mReturnSlot = mCursorSlot;
        setState(STATE_TITLE_ASK);
      }
      // The two sharing tabs only sound.
      break;
    default: break;
  }
}

// An empty panel does not receive the cursor. A slot that has no panel, such as CURSOR_NONE, only
// takes the focus from the current panel and leaves mCursorSlot unchanged.
void uSaveLoadGUI::moveCursor(s64 slot) {
  if (isSlotPanel(slot) && (mSlot[slot].getDispFlags() & cSlot::DISP_EMPTY)) return;
  if (mCursorSlot != slot && isSlotPanel(mCursorSlot)) mSlot[mCursorSlot].setFocus(false, false);
  if (isSlotPanel(slot) && slot != mCursorSlot) {
    mSlot[slot].setFocus(true, false);
    mCursorSlot = slot;
  }
}

bool uSaveLoadGUI::isSettled() const {
  const s32 state = getState();
  return (state == STATE_IDLE || state == STATE_WAIT || state == STATE_MANUAL || state == STATE_OPTION) &&
         isPartsSettled();
}

bool uSaveLoadGUI::isAnimating() const {
  const auto moving = [](const cBase& part) {
    return part.getPartState() == cBase::PART_OPENING || part.getPartState() == cBase::PART_CLOSING;
  };
  if (moving(mInfo)) return true;
  for (const cSlot& s : mSlot)
    if (moving(s)) return true;
  for (const cTab& t : mTab)
    if (moving(t)) return true;
  // Tested apart from the parts, because runOpen and runClose set the caption's sequence directly
  // on the instance.
  return mpInstCaption && !mpInstCaption->isAnimationEnd();
}

bool uSaveLoadGUI::isPartsSettled() const {
  for (const cSlot& s : mSlot)
    if (!isPartSettled(s.getPartState())) return false;
  for (const cTab& t : mTab)
    if (!isPartSettled(t.getPartState())) return false;
  return true;
}

bool uSaveLoadGUI::isInputReady() const {
  sAppUnit* units = sAppUnit::get();
  // Without a back button there is nothing to wait for, so a missing unit does not lock the input.
  if (!units || !units->isExistBackBtnGUI()) return true;
  const uBackBtnGUI* back = units->getBackBtnGUI().get();
  // A button without its instance does not hold the screen back.
  return !back || !back->mpInstBtn || back->mpInstBtn->isAnimationEnd();
}

s32 uSaveLoadGUI::setSlotTexts(s64 row, bool empty, cGUIObjMessage* const texts[cSlot::TEXT_NUM], cGUIObject* object52,
                               const rGUIMessage* saveLoadMsg, const rGUIMessage* titleMsg) {
  // Serves the screen's panels as well as one inside the message window, so everything it needs
  // comes in as arguments. Single text objects may be null, as the helpers skip them. It returns
  // the picture index, or -1 for none.
  if (!texts) return -1;
  cGUIObjMessage* name = texts[cSlot::TEXT_SLOT_NAME];
  if (row == 0 || row == 1) {
    setText(name, messageText(saveLoadMsg, MSG_SLOT_NAME[row]));
    setObjVisible(name, true);
  } else {
    setText(name, "");
    setObjVisible(name, false);
  }
  setObjVisible(object52, false);

  const sAppSaveData* save = sAppSaveData::get();
  const u8* header = save ? save->getSlotHeader(row) : nullptr;
  // Returns before the other texts are touched: they keep their old content, and cSlot::play hides
  // them for an empty panel.
  if (empty || !header) {
    setText(texts[cSlot::TEXT_NO_DATA], messageText(saveLoadMsg, MSG_NO_DATA));
    setObjVisible(texts[cSlot::TEXT_NO_DATA], true);
    return -1;
  }
  // The fields come from a file: a value outside its table gives no text.
  const auto field = [header](u32 offset) { return s64(s32(kxRead32(header + offset))); };
  // The fields are widened with their sign, so a stored 0xFFFFFFFF is -1 and finds no message.
  const s64 scenario = field(nSaveData::SLOT_SCENARIO);
  setText(texts[cSlot::TEXT_EPISODE], messageText(saveLoadMsg, lookUp(MSG_EPISODE, scenario)));
  setText(texts[cSlot::TEXT_TITLE], messageText(titleMsg, lookUp(MSG_EPISODE_TITLE, scenario)));
  // Long enough for a normal date of 19 characters. Six extreme values of 11 characters with five
  // separators would need 71, and snprintf then cuts the text at 62.
  char line[63];
  std::snprintf(line, sizeof line, "%s%s",
                messageText(saveLoadMsg, lookUp(MSG_SCE_MODE, field(nSaveData::SLOT_SCE_MODE))),
                messageText(saveLoadMsg, lookUp(MSG_DAY, field(nSaveData::SLOT_NOW_DAY))));
  setText(texts[cSlot::TEXT_MODE_DAY], line);
  setText(texts[cSlot::TEXT_PART], messageText(saveLoadMsg, lookUp(MSG_PART, field(nSaveData::SLOT_NOW_PART))));
  std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d", s32(field(nSaveData::SLOT_YEAR)),
                s32(field(nSaveData::SLOT_MONTH)), s32(field(nSaveData::SLOT_DAY)), s32(field(nSaveData::SLOT_HOUR)),
                s32(field(nSaveData::SLOT_MINUTE)), s32(field(nSaveData::SLOT_SECOND)));
  setText(texts[cSlot::TEXT_DATE], line);
  for (u32 i = cSlot::TEXT_EPISODE; i <= cSlot::TEXT_DATE; ++i) setObjVisible(texts[i], true);
  setObjVisible(texts[cSlot::TEXT_NO_DATA], false);

  const s64 player = field(nSaveData::SLOT_PLAYER);
  // Other player numbers give -1, which hides the picture and does not read past the band table.
  const s32 picture = player >= 0 && player < 3 ? s32(player) : -1;
  // The screen's own panel of the row, only when there is a screen.
  if (row == 0 || row == 1)
    if (uSaveLoadGUI* screen = hubScreen()) setSlotThumbnail(picture, screen->mSlot[row].getInstance());
  return picture;
}

void uSaveLoadGUI::setSlotThumbnail(s32 index, cGUIInstAnimation* instance) {
  if (!instance) return;
  cGUIObjTexture* picture = getObject<cGUIObjTexture>(instance, OBJ_PICTURE);
  if (!picture) return;
  // Hides the picture, so that a panel does not keep the band of the slot it showed before.
  if (index < 0 || index >= 3) {
    picture->setVisible(false);
    return;
  }
  picture->setVisible(true);
  // Every picture lies in one texture, as a band 82 high: index 1 shows the part from 192 to 274.
  const f32* band = PICTURE_BAND[index];
  picture->setTextureRect(KxFloat4{{band[0], band[1], band[2], band[3]}});
}
