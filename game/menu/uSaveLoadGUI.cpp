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
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSysMsgGUI.h"

KX_DEFINE_DTI(uSaveLoadGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cBase, "uSaveLoadGUI::cBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cInfo, "uSaveLoadGUI::cInfo", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cTab, "uSaveLoadGUI::cTab", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cSlot, "uSaveLoadGUI::cSlot", uSaveLoadGUI::cBase, 0);

const char* const uSaveLoadGUI::SAVELOAD_MESSAGES = "msg\\ios_saveload_jpn";
const char* const uSaveLoadGUI::TITLE_MESSAGES = "msg\\title_jpn";

namespace {

constexpr s32 SE_KIND = 0, SE_REFUSE = 9;
constexpr u32 PAD_DECIDE = 0, PAD_TOUCH = 14;

// Message numbers of the screen's and the title's message files; -1: none.
constexpr s32 MSG_CAPTION[] = {0, 1, 2, 0, 0};
constexpr s32 MSG_SLOT_NAME[] = {3, 4};
constexpr s32 MSG_NO_DATA = 5;
constexpr s32 MSG_EPISODE[] = {6, 7, 9, 10, 11, 8, 8};
constexpr s32 MSG_EPISODE_TITLE[] = {17, 18, 19, 20, 21, 22, 22};
constexpr s32 MSG_SCE_MODE[] = {13, 14};
constexpr s32 MSG_DAY[] = {15, 16, 17};
constexpr s32 MSG_PART[] = {18, 19, 20};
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

bool isJapanese() {
  const sGUI* gui = sGUI::get();
  return !gui || gui->getLanguageId(0) == 0;
}

// The three touch states of a part: a touch or the pad's touch button.
struct TouchInput {
  bool held = false, released = false, pressed = false;
};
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

// The hub's unit of a slot, or null without a report.
uSaveLoadGUI* hubScreen() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSaveLoadGUI() ? units->getSaveLoadGUI().get() : nullptr;
}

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

void uSaveLoadGUI::cBase::init(uAppGUI* owner, cGUIInstAnimation* instance) {
  mpOwner = owner;
  mpInstBase = instance;
  mPartState = PART_INACTIVE;
  if (mpInstBase) mpInstBase->setSequenceId(SEQ_HIDDEN);
}

void uSaveLoadGUI::cBase::open() {
  if (!mpInstBase) return;
  play(SEQ_OPEN, true);
  mPartState = PART_OPENING;
}

void uSaveLoadGUI::cBase::close() {
  if (!mpInstBase) return;
  play(SEQ_CLOSE, true);
  mPartState = PART_CLOSING;
}

void uSaveLoadGUI::cBase::setVisible(bool on) {
  if (mpInstBase) mpInstBase->setVisible(on);
}

void uSaveLoadGUI::cBase::update() {
  if ((mPartState == PART_OPENING || mPartState == PART_CLOSING) && isAnimationEnd()) mPartState = PART_INACTIVE;
}

void uSaveLoadGUI::cBase::play(s32 sequence, bool force) {
  if (!mpInstBase) return;
  if (!force && mpInstBase->getSequenceId() == sequence) return;
  mpInstBase->setSequenceId(sequence);
}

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
  mpObjText = instance ? getObject<cGUIObjMessage>(instance, INFO_TEXT_ID[isJapanese() ? 0 : 1]) : nullptr;
}

void uSaveLoadGUI::cInfo::setMode(s32 mode, bool animate) {
  const uSaveLoadGUI* screen = getScreen();
  setText(mpObjText, messageText(screen ? screen->getMessages() : nullptr, lookUp(MSG_CAPTION, mode)));
  mMode = mode;
  if (animate) open();
}

void uSaveLoadGUI::cInfo::play(s32 sequence, bool force) {
  cBase::play(sequence, force);
  if (mpInstBase) mpInstBase->setFrame(true, mMode >= 0 && mMode < 5 ? INFO_FRAME[mMode] : 0.0f);
}

// ------------------------------------------------------------------ cTab

void uSaveLoadGUI::cTab::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s32 kind, s32 textObjectId) {
  init(owner, instance);
  mKind = kind;
  mpObjText = instance && textObjectId != NO_TEXT ? getObject<cGUIObjMessage>(instance, textObjectId) : nullptr;
}

void uSaveLoadGUI::cTab::setLabel(s32 label, bool animate) {
  if (mpObjText) {
    const uSaveLoadGUI* screen = getScreen();
    const s32 n = label == 0 ? 22 : label == 3 ? 21 : -1;
    setText(mpObjText, messageText(screen ? screen->getMessages() : nullptr, n));
  }
  mLabel = label;
  if (!mpInstBase) return;
  play(animate ? SEQ_OPEN : SEQ_NORMAL, false);
  mPartState = animate ? PART_OPENING : PART_IDLE;
}

void uSaveLoadGUI::cTab::hide(bool closing) {
  if (!mpInstBase) return;
  play(closing ? SEQ_CLOSE : SEQ_HIDDEN, false);
  mPartState = closing ? PART_CLOSING : PART_INACTIVE;
}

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
  uSaveLoadGUI::releaseMessages(mpMsgSaveLoad);
  uSaveLoadGUI::releaseMessages(mpMsgTitle);
}

void uSaveLoadGUI::cSlot::bind(uAppGUI* owner, cGUIInstAnimation* instance) {
  init(owner, instance);
  releaseMessages();
  for (cGUIObjMessage*& o : mpObjText) o = nullptr;
  mpObjPanel = mpObj52 = nullptr;
  mpObjPicture = nullptr;
  mDispFlags = 0;
  mPictureIndex = -1;
  if (!instance) return;
  const s32* ids = SLOT_TEXT_ID[isJapanese() ? 0 : 1];
  for (u32 i = 0; i < TEXT_NUM; ++i) mpObjText[i] = getObject<cGUIObjMessage>(instance, ids[i]);
  mpObjPanel = getObject<cGUIObject>(instance, OBJ_PANEL);
  mpObjPicture = getObject<cGUIObjTexture>(instance, OBJ_PICTURE);
  mpObj52 = getObject<cGUIObject>(instance, OBJ_HIDDEN);
  setObjVisible(mpObj52, false);
  // The panel's own texts: inside the message window no screen lends them.
  mpMsgSaveLoad = requestMessages(SAVELOAD_MESSAGES);
  mpMsgTitle = requestMessages(TITLE_MESSAGES);
}

void uSaveLoadGUI::cSlot::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s64 row) {
  bind(owner, instance);
  mRow = row;
}

void uSaveLoadGUI::cSlot::setupInMessage(uAppGUI* owner, cGUIInstAnimation* instance) {
  bind(owner, instance);
  mRow = 0;
  mDispFlags = DISP_IN_MESSAGE;
}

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
  mMode = mode;
  if (!mpInstBase) return;
  refresh(empty, focused, false);
  if (animate)
    open();
  else
    playResting();
}

bool uSaveLoadGUI::cSlot::isPictureShown() const {
  return (mDispFlags & DISP_PICTURE) && mPictureIndex >= 0 && mPictureIndex < 3;
}

void uSaveLoadGUI::cSlot::refresh(bool empty, bool focused, bool playing) {
  if (!mpInstBase) return;
  mDispFlags &= ~(DISP_EMPTY | DISP_FOCUSED | DISP_DISABLED);
  if (empty) mDispFlags |= DISP_EMPTY;
  if (focused) mDispFlags |= DISP_FOCUSED;
  if (empty && mMode != 1) mDispFlags |= DISP_DISABLED;

  mPictureIndex = setSlotTexts(mRow, empty, mpObjText, mpObj52, mpMsgSaveLoad, mpMsgTitle);

  if (playing) play(mDispFlags & DISP_DISABLED ? SEQ_DISABLED : mDispFlags & DISP_FOCUSED ? SEQ_FOCUSED : SEQ_NORMAL, false);

  const sAppSaveData* save = sAppSaveData::get();
  const u8* header = save ? save->getSlotHeader(mRow) : nullptr;
  if (header && header[nSaveData::SLOT_MARK] != 0)
    mDispFlags |= DISP_PICTURE;
  else
    mDispFlags &= ~DISP_PICTURE;
  if (!empty) setObjVisible(mpObjPicture, isPictureShown());
}

void uSaveLoadGUI::cSlot::setFocus(bool focus, bool) {
  if (!mpInstBase) return;
  if (focus) {
    if (mpInstBase->getSequenceId() != mapSequence(mDispFlags, SEQ_PRESSED)) play(SEQ_NORMAL, false);
    mDispFlags |= DISP_FOCUSED;
    mPartState = PART_FOCUSED;
  } else {
    const uSaveLoadGUI* screen = getScreen();
    const s32 mode = screen ? screen->getMode() : mMode;
    play(mode != 1 && (mDispFlags & DISP_EMPTY) ? SEQ_DISABLED : SEQ_NORMAL, false);
    mDispFlags &= ~DISP_FOCUSED;
    mPartState = PART_IDLE;
  }
}

void uSaveLoadGUI::cSlot::decide() {
  if (!mpInstBase) return;
  play(SEQ_NORMAL, false);
  mPartState = PART_DECIDED;
}

void uSaveLoadGUI::cSlot::setThumbnail(s32 index) {
  setSlotThumbnail(index, mpInstBase);
  mPictureIndex = index;
  setObjVisible(mpObjPicture, isPictureShown());
}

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
  setThumbnail(mPictureIndex);
  // The snapshot slot has no name.
  setObjVisible(mpObjText[TEXT_SLOT_NAME], mRow == 0 || mRow == 1);
  const bool empty = mDispFlags & DISP_EMPTY;
  for (u32 i : {TEXT_EPISODE, TEXT_TITLE, TEXT_MODE_DAY, TEXT_DATE}) setObjVisible(mpObjText[i], !empty);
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
  if (focused && isPadDecide()) {
    decideIt();
    return;
  }
  const TouchInput in = readTouch();
  const bool hit = isHit();
  if (mDispFlags & DISP_DISABLED) {
    // A focused panel reacts as an enabled one.
    if (!focused) {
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
      if (isAnimationEnd()) playResting();
      break;
    case PART_CLOSING:
    case PART_DECIDED:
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
uSaveLoadGUI::uSaveLoadGUI() : uAppGUI("UI\\4_menu\\40_title\\data") { setShown(false); }

uSaveLoadGUI::~uSaveLoadGUI() {
  releaseMessages(mpMsgSaveLoad);
  releaseMessages(mpMsgTitle);
}

rGUIMessage* uSaveLoadGUI::requestMessages(const char* path) {
  sResource* manager = sResource::get();
  if (!manager) return nullptr;
  char localised[sGUI::PATH_SIZE] = {};
  const sGUI* gui = sGUI::get();
  if (!gui || !gui->replaceLanguagePath(localised, path, 0)) std::snprintf(localised, sizeof localised, "%s", path);
  return static_cast<rGUIMessage*>(manager->requestResource(&rGUIMessage::DTI, localised, sResource::REQUEST_NOW));
}

void uSaveLoadGUI::releaseMessages(rGUIMessage*& messages) {
  if (messages)
    if (sResource* manager = sResource::get()) manager->releaseResource(messages);
  messages = nullptr;
}

void uSaveLoadGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  releaseMessages(mpMsgSaveLoad);
  releaseMessages(mpMsgTitle);
  mpMsgSaveLoad = requestMessages(SAVELOAD_MESSAGES);
  mpMsgTitle = requestMessages(TITLE_MESSAGES);
  auto animation = [this](s32 id) { return kxCast<cGUIInstAnimation>(getInstance(u32(id))); };
  mInfo.setup(this, animation(INST_INFO));
  mSlot[0].setup(this, animation(INST_SLOT_0), 0);
  mSlot[1].setup(this, animation(INST_SLOT_1), 1);
  const bool japanese = isJapanese();
  struct TabPlace {
    s32 instance, kind, text, textOther;
  };
  static constexpr TabPlace TABS[TAB_NUM] = {{51, 0, 9, 19},
                                             {50, 1, 9, 24},
                                             {56, 2, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {55, 4, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {54, 3, cTab::NO_TEXT, cTab::NO_TEXT},
                                             {57, 5, cTab::NO_TEXT, cTab::NO_TEXT}};
  for (u32 i = 0; i < TAB_NUM; ++i)
    mTab[i].setup(this, animation(TABS[i].instance), TABS[i].kind, japanese ? TABS[i].text : TABS[i].textOther);
}

void uSaveLoadGUI::moveSecond() {
  uAppGUI::moveSecond();
  mInfo.update();
  for (cSlot& s : mSlot) s.update();
  for (cTab& t : mTab) t.update();
}

void uSaveLoadGUI::decideSlot(s64 row) { mDecidedRow = row; }

void uSaveLoadGUI::onTabDecided(s32 kind) { mDecidedTab = kind; }

bool uSaveLoadGUI::isPartsSettled() const {
  for (const cSlot& s : mSlot)
    if (!isPartSettled(s.getPartState())) return false;
  for (const cTab& t : mTab)
    if (!isPartSettled(t.getPartState())) return false;
  return true;
}

bool uSaveLoadGUI::isInputReady() const {
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->isExistBackBtnGUI()) return true;
  const uBackBtnGUI* back = units->getBackBtnGUI().get();
  // A button without its instance does not hold the screen back.
  return !back || !back->mpInstBtn || back->mpInstBtn->isAnimationEnd();
}

s32 uSaveLoadGUI::setSlotTexts(s64 row, bool empty, cGUIObjMessage* const texts[cSlot::TEXT_NUM], cGUIObject* object52,
                               const rGUIMessage* saveLoadMsg, const rGUIMessage* titleMsg) {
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
  if (empty || !header) {
    setText(texts[cSlot::TEXT_NO_DATA], messageText(saveLoadMsg, MSG_NO_DATA));
    setObjVisible(texts[cSlot::TEXT_NO_DATA], true);
    return -1;
  }
  // The fields come from a file: a value outside its table gives no text.
  const auto field = [header](u32 offset) { return s64(s32(kxRead32(header + offset))); };
  const s64 scenario = field(nSaveData::SLOT_SCENARIO);
  setText(texts[cSlot::TEXT_EPISODE], messageText(saveLoadMsg, lookUp(MSG_EPISODE, scenario)));
  setText(texts[cSlot::TEXT_TITLE], messageText(titleMsg, lookUp(MSG_EPISODE_TITLE, scenario)));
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
  if (index < 0 || index >= 3) {
    picture->setVisible(false);
    return;
  }
  picture->setVisible(true);
  const f32* band = PICTURE_BAND[index];
  picture->setTextureRect(KxFloat4{{band[0], band[1], band[2], band[3]}});
}
