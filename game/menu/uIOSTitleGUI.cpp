/*
 * Drives the title screen's layout: the top menu's buttons, the episode carousel with its start
 * and chapter items, and the chapter list. setup loads the chapter tables and message files, finds
 * the layout parts and clones the chapter items, and it must run before the other methods have
 * anything to act on. enterMode builds the panels for the current mode and starts its flow, while
 * playModeLeave picks the leaving flow and tells the layout which kind was chosen. The cursor
 * numbers, the current episode and the panel table are shared state: the focus and decide methods
 * read them, and the build and move methods rewrite them.
 */
#include "game/menu/uIOSTitleGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uIOSTitleGUI, uAppGUI, 0);

namespace {

constexpr u32 PRIORITY = 5;
constexpr s32 SE_KIND = 0, SE_CURSOR = 0;
// Message numbers of the title file.
constexpr u32 MSG_ITEM_START = 8, MSG_ITEM_CHAPTERS = 9, MSG_EPISODE_HEAD = 10, MSG_EPISODE_TITLE = 17,
              MSG_CHAPTER_KIND = 25;
// isTransitionPlaying reports true while one of these flows is current. The list holds the leaving
// flows 13, 33 and 37 and the entering flows 12, 35 and 39 that a true flag selects, but not their
// false-flag partners 5, 34 and 38.
constexpr u32 TRANSITIONS[] = {12, 13, 14, 15, 22, 23, 25, 28, 33, 35, 37, 39};
// Each flow enterFlow can return is listed here, so that buildMode can tell an entry already under
// way and not start a second one. A new result of enterFlow needs an entry here too.
constexpr u32 ENTERS[] = {5, 12, 34, 35, 38, 39};
// The carousel's pictures: the centre shows P[e + 1], its sides P[e] and P[e + 2].
constexpr s32 PICTURES[] = {1000015, 1000010, 1000011, 1000012, 1000013, 1000014, 1000015, 1000010};
constexpr f32 DIMMED = 0.25f;

// The flag picks between the two entries of a mode: mode 1 gives 35 with it and 34 without. An
// unknown mode gives 34 whatever the flag.
u32 enterFlow(s32 mode, bool flag) {
  switch (mode) {
    case 0: return flag ? 12 : 5;
    case 1: return flag ? 35 : 34;
    case 2: return flag ? 39 : 38;
    default: return 34;
  }
}
u32 leaveFlow(s32 mode) { return mode == 0 ? 13 : mode == 1 ? 33 : mode == 2 ? 37 : 34; }

// The id is signed because currentFlow returns -1 when no flow is current, and -1 equals none of
// the listed ids.
template <size_t N>
bool isIn(const u32 (&list)[N], s32 id) {
  for (u32 v : list)
    if (s32(v) == id) return true;
  return false;
}

u32 languageId() {
  const sGUI* gui = sGUI::get();
  return gui ? gui->getLanguageId(0) : 0;
}

// The result is never null: a missing file, a number past the end and a missing text all give an
// empty string. setText depends on this, since it passes the text straight to strlen.
const char* messageOf(const rGUIMessage* file, u32 n) {
  if (!file || n >= file->getMessageNum()) return "";
  const char* text = file->getMessage(s32(n));
  return text ? text : "";
}

void setText(cGUIObjMessage* object, const char* text) {
  if (object) object->setMessage(text, u32(std::strlen(text)));
}

// Scales red, green and blue alike and keeps alpha at 1, so a dimmed picture darkens without
// turning transparent.
void setGrey(cGUIInstNull* instance, f32 g) {
  if (instance) instance->setColorScale(KxVector4(g, g, g, 1.0f));
}

}  // namespace

// The screen starts hidden and in the set-up state; setup moves it to state 0 as its last step.
uIOSTitleGUI::uIOSTitleGUI() : uAppGUI(LAYOUT_PATH) {
  setShown(false);
  mRno = RNO_SETUP;
}

uIOSTitleGUI::~uIOSTitleGUI() { releaseMessages(); }

void uIOSTitleGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_S32>("mNowPanel", this, &mNowPanel);
  list->addField<KX_PROP_S32>("mNowScenPanel", this, &mNowScenPanel);
  list->addField<KX_PROP_S32>("mNowMode", this, &mNowMode);
  list->addField<KX_PROP_U32>("mNowTopNum", this, &mNowTopNum);
  list->addField<KX_PROP_U32>("mNowSceNum", this, &mNowSceNum);
  list->addField<KX_PROP_U32>("mNowChapNum", this, &mNowChapNum);
  list->addField<KX_PROP_BOOL>("mIsSceLeftMove", this, &mIsSceLeftMove);
  list->addField<KX_PROP_BOOL>("mIsSceRightMove", this, &mIsSceRightMove);
  list->addField<KX_PROP_BOOL>("mIsChapters", this, &mIsChapters);
  list->addField<KX_PROP_BOOL>("mIsShortCutFade", this, &mIsShortCutFade);
  list->addField<KX_PROP_BOOL>("mIsEventKey", this, &mIsEventKey);
}

// ------------------------------------------------------------------ set-up

void uIOSTitleGUI::releaseMessages() {
  releaseMessage(mpMsgTitle);
  releaseMessage(mpMsgUI);
  for (rGUIMessage*& m : mpMsgChapter) releaseMessage(m);
}

// What is held is released first, so a repeated call does not overwrite pointers to files still
// requested.
void uIOSTitleGUI::loadMessages() {
  releaseMessages();
  mpMsgTitle = requestMessage(TITLE_MESSAGES);
  mpMsgUI = requestMessage(UI_MESSAGES);
  for (u32 e = 0; e < EPISODE_NUM; ++e) {
    char path[32];
    // snprintf cuts a path at 31 characters, so a longer pattern needs a larger buffer or the
    // request would name another file.
    std::snprintf(path, sizeof path, CHAPTER_MESSAGES, e);
    mpMsgChapter[e] = requestMessage(path);
  }
}

// A part that is absent stays null, and the methods here test for that before they touch it. The
// text object ids differ between the Japanese layout and the others, so a layout change has to be
// matched in both numbers of each pair.
void uIOSTitleGUI::findParts() {
  const bool japanese = uAppGUI::isJapanese();
  auto anim = [&](u32 id) { return kxCast<cGUIInstAnimation>(getInstance(id)); };
  mpOptionBtn = anim(INST_OPTION);
  mpManualBtn = anim(INST_MANUAL);
  mpCloudBtn = anim(INST_CLOUD);
  for (u32 i = 0; i < EPISODE_ITEM_NUM; ++i) {
    mEpisodeItem[i].inst = anim(EPISODE_ITEM_INST[i]);
    mEpisodeItem[i].text = getObject<cGUIObjMessage>(mEpisodeItem[i].inst, japanese ? 4 : 7);
  }
  mpSlider = kxCast<cGUIInstNull>(getInstance(INST_SLIDER));
  mpPicLeft = anim(INST_PICTURE_LEFT);
  mpPicCentre = anim(INST_PICTURE_CENTRE);
  mpPicRight = anim(INST_PICTURE_RIGHT);
  mpTitleBar = anim(INST_TITLE_BAR);
  mpTitleBarText = getObject<cGUIObjMessage>(mpTitleBar, japanese ? 10 : 12);
  mpArrowLeft = anim(INST_ARROW_LEFT);
  mpArrowRight = anim(INST_ARROW_RIGHT);
  mpChapterList = kxCast<cGUIInstNull>(getInstance(INST_CHAPTER_LIST));
  mChapterItem[0].inst = anim(INST_CHAPTER_ITEM);
  const u32 parts[] = {INST_OPTION, INST_MANUAL,   INST_CLOUD,         INST_SLIDER,     INST_PICTURE_LEFT,
                       INST_PICTURE_CENTRE, INST_PICTURE_RIGHT, INST_TITLE_BAR, INST_ARROW_LEFT,
                       INST_ARROW_RIGHT, INST_CHAPTER_LIST, INST_CHAPTER_ITEM};
  // A missing part is only reported; set-up goes on with the parts that were found.
  for (u32 id : parts)
    if (!getInstance(id))
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstance", s32(id));
}

void uIOSTitleGUI::setup() {
  uAppGUI::setup();
  mChapter0.load();
  mChapter1.load();
  mChapter2.load();
  mChapter3.load();
  mChapter4.load();
  mChapter5.load();
  loadMessages();
  findParts();
  updateAnimation(0.0f);

  // The chapter items: the template and its copies under the list. A copy
  // that cannot be made ends the list there, and no later item exists.
  mChapterItemsMade = 0;
  // Without the template no item is made, and without the list only the template counts.
  // mChapterItemsMade therefore counts an unbroken run from item 0, which buildChapterList uses as
  // its upper limit.
  if (cGUIInstAnimation* item = mChapterItem[0].inst) {
    mChapterItemsMade = 1;
    for (u32 i = 1; i < CHAPTER_ITEM_NUM && mpChapterList; ++i) {
      cGUIInstance* copy = cloneInstance(item);
      cGUIInstAnimation* clone = kxCast<cGUIInstAnimation>(copy);
      if (!clone) {
        // The clone exists but is not of the animated type, so it is freed here before it has been
        // given to the list.
        delete copy;
        break;
      }
      clone->setEnable(true);
      mpChapterList->addChild(clone);
      mChapterItem[i].inst = clone;
      ++mChapterItemsMade;
    }
  }
  const bool japanese = uAppGUI::isJapanese();
  // Each copy has text objects of its own, so they are looked up per item and only after the
  // cloning is done.
  for (u32 i = 0; i < mChapterItemsMade; ++i) {
    mChapterItem[i].kindText = getObject<cGUIObjMessage>(mChapterItem[i].inst, japanese ? 8 : 15);
    mChapterItem[i].titleText = getObject<cGUIObjMessage>(mChapterItem[i].inst, japanese ? 10 : 16);
  }

  // Playing stays off until enterMode has built a mode and switches it on.
  setPlay(false);
  setDrawView(DRAW_VIEW_GUI);
  setPriority(PRIORITY);
  mRno = 0;
}

// Brightness follows the drag: at rest the centre is at 1 and both sides at 0.25. With the right
// picture at 200 and the slider at 100, r is 0.5, and left and centre both get 0.625. A negative r
// brightens the right picture instead. r is not clamped, so a drag beyond one step goes outside
// the 0.25 to 1 range.
void uIOSTitleGUI::moveThird() {
  moveAnimation();
  if (!mpSlider || !mpPicLeft || !mpPicCentre || !mpPicRight) return;
  // The share of a carousel step dragged; a right picture at the origin gives no step.
  const f32 step = mpPicRight->getPositionX();
  const f32 r = step != 0.0f ? mpSlider->getPositionX() / step : 0.0f;
  if (r >= 0.0f) {
    setGrey(mpPicLeft, 0.25f + 0.75f * r);
    setGrey(mpPicCentre, 0.25f + 0.75f * (1.0f - r));
    setGrey(mpPicRight, 0.25f);
  } else {
    setGrey(mpPicLeft, 0.25f);
    setGrey(mpPicCentre, 0.25f + 0.75f * (1.0f + r));
    setGrey(mpPicRight, 0.25f + 0.75f * -r);
  }
}

// Only argument 0 raises the flag, whichever flow sent the event.
void uIOSTitleGUI::onFlowEvent(s32 flowId, u32 argument) {
  (void)flowId;
  if (argument == 0) mIsEventKey = true;
}

// ------------------------------------------------------------------ tables

const cChapterParam* uIOSTitleGUI::chapterRow(u32 episode, u32 row) const {
  switch (episode) {
    case 0: return mChapter0.row(row);
    case 1: return mChapter1.row(row);
    case 2: return mChapter2.row(row);
    case 3: return mChapter3.row(row);
    case 4: return mChapter4.row(row);
    case 5: return mChapter5.row(row);
    default: return nullptr;
  }
}

// The smaller of the loaded row count and the episode's fixed limit: 12 loaded rows under a limit
// of 10 give 10. An unknown episode returns before CHAPTER_ROWS is indexed.
u32 uIOSTitleGUI::getUsedRows(u32 episode) const {
  u32 present = 0;
  switch (episode) {
    case 0: present = mChapter0.rowCount(); break;
    case 1: present = mChapter1.rowCount(); break;
    case 2: present = mChapter2.rowCount(); break;
    case 3: present = mChapter3.rowCount(); break;
    case 4: present = mChapter4.rowCount(); break;
    case 5: present = mChapter5.rowCount(); break;
    default: return 0;
  }
  return present < CHAPTER_ROWS[episode] ? present : CHAPTER_ROWS[episode];
}

// Row 0 means either a match in the first row or no match at all, and callers can't tell the two
// apart. Both lead to the same result: a lone start item and a chapter list of one.
u32 uIOSTitleGUI::findChapterRow(u32 chapter, u32 episode) const {
  const u32 n = getUsedRows(episode);
  for (u32 r = 0; r < n; ++r)
    if (const cChapterParam* p = chapterRow(episode, r); p && p->chapnum == chapter) return r;
  return 0;
}

// The row belongs to the current episode, so the answer changes with mNowSceNum. A row out of
// range gives 0.
u32 uIOSTitleGUI::getChapNum(u32 row) const {
  const cChapterParam* p = row < getUsedRows(mNowSceNum) ? chapterRow(mNowSceNum, row) : nullptr;
  return p ? p->chapnum : 0;
}

u32 uIOSTitleGUI::getSceneNum(u32 row) const {
  const cChapterParam* p = row < getUsedRows(mNowSceNum) ? chapterRow(mNowSceNum, row) : nullptr;
  return p ? p->scenenum : 0;
}

const char* uIOSTitleGUI::titleMessage(u32 n) const { return messageOf(mpMsgTitle, n); }

const char* uIOSTitleGUI::kindMessage(const cChapterParam* row) const {
  // A kind past the file's numbers has no text (and never wraps onto one).
  return row && row->chapmode < 0xFFFFFFFFu - MSG_CHAPTER_KIND ? titleMessage(row->chapmode + MSG_CHAPTER_KIND) : "";
}

// ------------------------------------------------------------------ tests

bool uIOSTitleGUI::isTouchOn(const cGUIInstance* instance) const {
  if (!instance) return false;
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr;
  if (!t) return false;
  // The hit test yields a single id for the position, which is compared with this instance's. The
  // touch coordinates lose their fractions first, so 120.9 is tested as 120.
  return getHitObjectId(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}) == instance->getId();
}

s32 uIOSTitleGUI::currentFlow() const {
  const nGUI::FlowInfo* f = getFlow();
  return f ? s32(f->mId) : -1;
}

bool uIOSTitleGUI::isTransitionPlaying() const { return isIn(TRANSITIONS, currentFlow()); }

// Only the slots of the range set by setPanelRange are waited for; the hidden slots outside it do
// not count.
bool uIOSTitleGUI::isPanelAnimEnd() const {
  for (u32 s = mRangeFirst; s <= mRangeLast && s < PANEL_NUM; ++s)
    if (!isAnimEnd(mPanel[s].inst)) return false;
  return true;
}

bool uIOSTitleGUI::isEpisodeItemsAnimEnd() const {
  for (const Panel& p : mEpisodeItem)
    if (!isAnimEnd(p.inst)) return false;
  return true;
}

// The whole array is asked, not just the first mChapterItemNum items that buildChapterList put on
// show.
bool uIOSTitleGUI::isChapterItemsAnimEnd() const {
  for (const ChapterItem& c : mChapterItem)
    if (!isAnimEnd(c.inst)) return false;
  return true;
}

// ------------------------------------------------------------------ cursor and focus

void uIOSTitleGUI::setPanelFocus(u32 slot, bool on) {
  if (slot < PANEL_NUM) play(mPanel[slot].inst, on ? SEQ_FOCUSED : SEQ_NORMAL);
}

void uIOSTitleGUI::setEpisodeItemFocus(u32 item, bool on) {
  if (item >= EPISODE_ITEM_NUM) return;
  // Only the items the episode offers react: the pair with chapters, else the lone start.
  if (mIsChapters ? item == 2 : item != 2) return;
  play(mEpisodeItem[item].inst, on ? SEQ_FOCUSED : SEQ_NORMAL);
}

// The number is a position in the list as built, so nothing reacts before buildChapterList has set
// mChapterItemNum.
void uIOSTitleGUI::setChapterItemFocus(u32 item, bool on) {
  if (item >= mChapterItemNum) return;
  cGUIInstAnimation* i = mChapterItem[item].inst;
  if (!i) return;
  play(i, on ? SEQ_FOCUSED : SEQ_NORMAL);
  i->setMouseReaction(true);
  i->setVisible(true);
}

// A button that already has the wanted look is left alone, so repeated calls do not set its
// sequence again.
void uIOSTitleGUI::focusSide(cGUIInstAnimation* button, bool on) {
  const s32 look = on ? SEQ_FOCUSED : SEQ_NORMAL;
  if (button && button->getSequenceId() != look) button->setSequenceId(look);
}

// Covers the top menu only. The episode items are switched separately, off in buildMode and on in
// setEpisodeItems, because they overlap these buttons.
void uIOSTitleGUI::setMouseReaction(bool on) {
  for (Panel& p : mPanel)
    if (p.inst) p.inst->setMouseReaction(on);
  for (cGUIInstAnimation* b : {mpOptionBtn, mpManualBtn, mpCloudBtn})
    if (b) b->setMouseReaction(on);
}

// ------------------------------------------------------------------ deciding

void uIOSTitleGUI::decidePanel() {
  if (mNowPanel < 0 || mNowPanel >= s32(PANEL_NUM)) return;
  Panel& p = mPanel[mNowPanel];
  play(p.inst, SEQ_DECIDED);
  // The kind is remembered, not the slot, because slots shift between modes: the episodes button
  // is slot 0 in mode 1 and slot 1 in mode 2. buildMode uses it to put the cursor back.
  mRememberedKind = p.kind;
}

void uIOSTitleGUI::decideSide(cGUIInstAnimation* button) {
  if (button && button->getSequenceId() != SEQ_DECIDED) button->setSequenceId(SEQ_DECIDED);
}

void uIOSTitleGUI::decideEpisodeItem() {
  if (mNowScenPanel >= 0 && mNowScenPanel < s32(EPISODE_ITEM_NUM))
    play(mEpisodeItem[mNowScenPanel].inst, SEQ_ITEM_DECIDED);
}

void uIOSTitleGUI::decideChapterItem() {
  // The chapter number becomes a list position: chapter 7 with top 5 is item 2. Both are unsigned,
  // so a chapter above the top wraps to a huge number and the next test rejects it.
  const u32 n = mNowChapNum - mNowTopNum;
  if (n >= mChapterItemNum) return;
  cGUIInstAnimation* i = mChapterItem[n].inst;
  if (!i) return;
  i->setMouseReaction(true);
  play(i, SEQ_DECIDED);
  i->setVisible(true);
}

// ------------------------------------------------------------------ modes and panels

void uIOSTitleGUI::playFlow(u32 id) {
  // A flow the layout lacks is skipped, and the current one stays as it is.
  if (getSequence(id)) playSequence(id);
}

void uIOSTitleGUI::setInt(u32 variable, s32 value) {
  if (cGUIVarInt* v = getVarPointer<cGUIVarInt>(s32(variable))) v->setValue(value);
}

// The flow is looked up before anything changes, so a layout without it leaves the screen as it
// was. buildMode may itself start the entry of the true flag; the last call then settles on the
// flow chosen by this flag.
void uIOSTitleGUI::enterMode(bool flag) {
  const u32 id = enterFlow(mNowMode, flag);
  if (!getSequence(id)) return;
  setShown(true);
  buildMode(mNowMode);
  setPlay(true);
  playSequence(id);
}

// With the flag only VAR_SIDE_LEAVE is written and the cursor does not matter. Otherwise the kind
// under the cursor decides VAR_LEAVE: in mode 2 with the cursor on continue, flow 37 plays and the
// variable becomes 99, while episodes or extras give 1. The panel table must still be the one of
// the mode being left.
void uIOSTitleGUI::playModeLeave(bool flag) {
  playFlow(leaveFlow(mNowMode));
  if (flag) {
    setInt(VAR_SIDE_LEAVE, 0);
    return;
  }
  const s32 kind = mNowPanel >= 0 && mNowPanel < s32(PANEL_NUM) ? mPanel[mNowPanel].kind : KIND_NONE;
  setInt(VAR_LEAVE, kind == KIND_EPISODES || kind == KIND_EXTRAS ? 1 : 99);
}

void uIOSTitleGUI::showTitle() {
  if (!getSequence(FLOW_TITLE)) return;
  setInt(VAR_LEAVE, 1);
  playSequence(FLOW_TITLE);
  setShown(true);
}

// Rebuilds the panel table from nothing: old slots are hidden and emptied, the mode's buttons are
// set, and the range then gives them their looks. The hiding has to come before setPanel, or it
// would hide a button the new mode has just placed.
void uIOSTitleGUI::buildMode(s32 mode) {
  for (Panel& p : mEpisodeItem)
    if (p.inst) p.inst->setMouseReaction(false);
  if (!isIn(ENTERS, currentFlow())) playFlow(enterFlow(mode, true));
  // A slot keeps no instance of the mode before: one layout button can stand
  // in different slots, and hiding an unused slot must not hide it.
  for (Panel& p : mPanel) {
    play(p.inst, SEQ_HIDDEN);
    p = Panel{};
  }
  u32 last = 0;
  switch (mode) {
    case 0:
      setPanel(0, 11, 0, KIND_NEW_GAME);
      break;
    case 1:
      setPanel(0, 11, 2, KIND_EPISODES);
      setPanel(1, 84, 3, KIND_EXTRAS);
      last = 1;
      break;
    case 2:
      setPanel(0, 78, 1, KIND_CONTINUE);
      setPanel(1, 11, 2, KIND_EPISODES);
      setPanel(2, 80, 3, KIND_EXTRAS);
      last = 2;
      break;
    default:
      break;
  }
  setPanelRange(0, last);
  // Returns the cursor to the kind decided last, if this mode offers it: after episodes was
  // decided, mode 2 starts on slot 1. With no match the cursor stays on slot 0, where
  // setPanelRange put it.
  for (u32 s = mRangeFirst; s <= mRangeLast; ++s)
    if (mPanel[s].kind == mRememberedKind) {
      mNowPanel = s32(s);
      break;
    }
  mNowMode = mode;
}

// textId carries two things: the TEXT_UI bit chooses the message file and the remaining bits are
// the message number. Languages 0 and 1 have the text in object 4 or 7; for other languages no
// text is written.
void uIOSTitleGUI::setPanel(u32 slot, u32 instanceId, u32 textId, s32 kind) {
  if (slot >= PANEL_NUM) return;
  Panel& p = mPanel[slot];
  p.inst = kxCast<cGUIInstAnimation>(getInstance(instanceId));
  const u32 language = languageId();
  p.text = language <= 1 ? getObject<cGUIObjMessage>(p.inst, language == 0 ? 4 : 7) : nullptr;
  const rGUIMessage* file = textId & TEXT_UI ? mpMsgUI : mpMsgTitle;
  if (p.text) {
    if (file)
      setText(p.text, messageOf(file, textId & ~TEXT_UI));
    else
      p.text->clearMessage();
  }
  p.kind = kind;
}

// Both ends are clamped to the table and a last below first is raised to it, so at least one slot
// is in range. The first slot becomes the selected one and takes the cursor. Slots outside the
// range lose their kind as well as their look, so set the panels before calling this.
void uIOSTitleGUI::setPanelRange(u32 first, u32 last) {
  if (first >= PANEL_NUM) first = PANEL_NUM - 1;
  if (last >= PANEL_NUM) last = PANEL_NUM - 1;
  if (last < first) last = first;
  for (u32 s = 0; s < PANEL_NUM; ++s) {
    if (s == first) {
      play(mPanel[s].inst, SEQ_SELECTED);
    } else if (s > first && s <= last) {
      play(mPanel[s].inst, SEQ_NORMAL);
    } else {
      play(mPanel[s].inst, SEQ_HIDDEN);
      mPanel[s].kind = KIND_NONE;
    }
  }
  mNowPanel = s32(first);
  mRangeFirst = first;
  mRangeLast = last;
}

// ------------------------------------------------------------------ episodes

void uIOSTitleGUI::formatTitleBar(char* out, u32 size, const char* first, const char* second) {
  if (!out || size == 0) return;
  // snprintf returns the length the whole text would have had, so a result above the real length
  // shows that it was cut.
  const s32 full = std::snprintf(out, size, "%s  %s", first ? first : "", second ? second : "");
  u32 n = u32(std::strlen(out));
  // Cut short: drop a character whose bytes did not all fit.
  if (full > s32(n) && n > 0) {
    // Steps back over UTF-8 continuation bytes to the lead byte of the last character, which tells
    // how many bytes it needs. With size 10, two ASCII letters, the two spaces and two 3-byte
    // characters leave 9 bytes, the last character having only 2 of its 3; n drops to 7 and the
    // text ends after the first.
    u32 start = n;
    while (start > 0 && (u8(out[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      const u8 lead = u8(out[start - 1]);
      const u32 length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (n - (start - 1) < length) n = start - 1;
    } else {
      n = 0;
    }
    out[n] = '\0';
  }
}

// Brings the title bar, pictures and arrows in line with an episode and unlocks both directions.
// Episode 2 uses messages 12 and 19. An unknown episode shows message 0 in both halves and leaves
// the picture sequences alone, but its number is still stored.
void uIOSTitleGUI::setNowSceNum(u32 episode) {
  const bool known = episode < EPISODE_NUM;
  formatTitleBar(mTitleBarText, TITLE_TEXT_SIZE, titleMessage(known ? episode + MSG_EPISODE_HEAD : 0),
                 titleMessage(known ? episode + MSG_EPISODE_TITLE : 0));
  setText(mpTitleBarText, mTitleBarText);
  mIsSceLeftMove = mIsSceRightMove = true;
  if (mpPicLeft) mpPicLeft->setVisible(true);
  if (mpPicRight) mpPicRight->setVisible(true);
  // No picture list entry lies beyond the last episode.
  if (known) {
    // The list repeats its ends to close the ring: episode 0 has 1000015 on its left, the picture
    // that is the centre of episode 5.
    play(mpPicLeft, PICTURES[episode]);
    play(mpPicCentre, PICTURES[episode + 1]);
    play(mpPicRight, PICTURES[episode + 2]);
  }
  play(mpArrowLeft, SEQ_NORMAL);
  play(mpArrowRight, SEQ_NORMAL);
  mNowSceNum = episode;
}

// Changes only the episode number, wrapping from 0 to the last, and plays the leaving looks and
// the sound. Title and pictures still show the old episode until setNowSceNum is called. False
// means the direction is locked and nothing happened.
bool uIOSTitleGUI::moveEpisodeLeft() {
  if (!mIsSceLeftMove) return false;
  play(mpArrowLeft, SEQ_DECIDED);
  if (mIsSceRightMove) play(mpArrowRight, SEQ_DECIDED);
  for (Panel& p : mEpisodeItem) play(p.inst, SEQ_HIDDEN);
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_CURSOR);
  mNowSceNum = mNowSceNum == 0 || mNowSceNum >= EPISODE_NUM ? EPISODE_NUM - 1 : mNowSceNum - 1;
  return true;
}

// The mirror of moveEpisodeLeft: the last episode, or a number out of range, goes to 0.
bool uIOSTitleGUI::moveEpisodeRight() {
  if (!mIsSceRightMove) return false;
  play(mpArrowRight, SEQ_DECIDED);
  if (mIsSceLeftMove) play(mpArrowLeft, SEQ_DECIDED);
  for (Panel& p : mEpisodeItem) play(p.inst, SEQ_HIDDEN);
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_CURSOR);
  mNowSceNum = mNowSceNum + 1 >= EPISODE_NUM ? 0 : mNowSceNum + 1;
  return true;
}

void uIOSTitleGUI::setEpisodeItems(u32 chapter) {
  // The items lie over the top menu's buttons: they take touches only
  // while the episode select is up.
  for (Panel& p : mEpisodeItem)
    if (p.inst) p.inst->setMouseReaction(true);
  // A chapter beyond the first row offers start and chapter select as items 0 and 1; otherwise
  // item 2 alone offers the start. mIsChapters records the choice, and setEpisodeItemFocus relies
  // on it to ignore the hidden items.
  if (findChapterRow(chapter, mNowSceNum) != 0) {
    play(mEpisodeItem[0].inst, SEQ_NORMAL);
    play(mEpisodeItem[1].inst, SEQ_NORMAL);
    play(mEpisodeItem[2].inst, SEQ_HIDDEN);
    mNowScenPanel = 0;
    mEpisodeItem[0].kind = ITEM_START;
    setText(mEpisodeItem[0].text, titleMessage(MSG_ITEM_START));
    mEpisodeItem[1].kind = ITEM_CHAPTERS;
    setText(mEpisodeItem[1].text, titleMessage(MSG_ITEM_CHAPTERS));
    mIsChapters = true;
  } else {
    play(mEpisodeItem[0].inst, SEQ_HIDDEN);
    play(mEpisodeItem[1].inst, SEQ_HIDDEN);
    play(mEpisodeItem[2].inst, SEQ_NORMAL);
    mNowScenPanel = 2;
    mEpisodeItem[2].kind = ITEM_START;
    setText(mEpisodeItem[2].text, titleMessage(MSG_ITEM_START));
    mIsChapters = false;
  }
}

void uIOSTitleGUI::openEpisodeItems(u32 chapter) {
  setEpisodeItems(chapter);
  if (mpTitleBar) mpTitleBar->setMouseReaction(true);
}

// Switches the episode items as well as the arrows: the items disappear, while the arrows stay in
// place at a quarter of their alpha. A call that changes nothing returns early.
void uIOSTitleGUI::setArrowEnable(bool on) {
  if (on == mEpisodePanelEnabled) return;
  for (Panel& p : mEpisodeItem)
    if (p.inst) p.inst->setVisible(on);
  const KxVector4 colour(1.0f, 1.0f, 1.0f, on ? 1.0f : DIMMED);
  if (mpArrowLeft) mpArrowLeft->setColorScale(colour);
  if (mpArrowRight) mpArrowRight->setColorScale(colour);
  mEpisodePanelEnabled = on;
}

void uIOSTitleGUI::playEpisodeItemSequence(u32 item, s32 sequence) {
  if (item < EPISODE_ITEM_NUM) play(mEpisodeItem[item].inst, sequence);
}

// Takes screen units and stores layout units: 100 at a scale of 2 puts the slider at 50.
void uIOSTitleGUI::setScrollPos(f32 x) {
  if (mpSlider) mpSlider->setPositionX(x / mScreenScale.x);
}

// This is the length of one carousel step on screen, taken from the right picture, and not where
// the slider stands now. Reading it back after setScrollPos does not return the value set.
f32 uIOSTitleGUI::getScrollPos() const {
  return mpPicRight ? mpPicRight->getPositionX() * mScreenScale.x : DEFAULT_SCROLL_STEP;
}

// ------------------------------------------------------------------ chapters

void uIOSTitleGUI::buildChapterList(u32 chapter) {
  // The list runs from the first row up to the given chapter's: a chapter in row 4 gives five
  // items, and one that is not found gives one.
  u32 n = findChapterRow(chapter, mNowSceNum) + 1;
  // Never more items than the set-up could make.
  if (n > mChapterItemsMade) n = mChapterItemsMade;
  const rGUIMessage* names = mNowSceNum < EPISODE_NUM ? mpMsgChapter[mNowSceNum] : nullptr;
  for (u32 i = 0; i < n; ++i) {
    ChapterItem& c = mChapterItem[i];
    if (!c.inst) continue;
    c.inst->setMouseReaction(true);
    play(c.inst, SEQ_NORMAL);
    c.inst->setVisible(true);
    // Titles are taken by row index, so the episode's message file must keep the same order as its
    // chapter table.
    setText(c.titleText, messageOf(names, i));
    const cChapterParam* row = chapterRow(mNowSceNum, i);
    setText(c.kindText, kindMessage(row));
    c.inst->setPositionY(f32(i) * ITEM_SPACING + ITEM_TOP);
  }
  // Items left over from a longer list are hidden, because the instances are reused between
  // episodes.
  for (u32 i = n; i < CHAPTER_ITEM_NUM; ++i)
    if (mChapterItem[i].inst) mChapterItem[i].inst->setVisible(false);
  if (mpChapterList) mpChapterList->setPositionY(0.0f);
  mNowChapNum = 0;
  mNowTopNum = 0;
  mChapterItemNum = n;
}

bool uIOSTitleGUI::slideChapterList() {
  if (!mpChapterList) return true;
  const f32 y = mpChapterList->getPositionY();
  // Moves a fifth of the distance per unit of delta time plus a constant 1: from 100 with a delta
  // of 1 the list goes to 79. The constant makes it arrive instead of creeping ever closer. True
  // comes once the step passes 0, so a step landing exactly on 0 finishes on the following call. A
  // list above 0 snaps back at once, and a missing list counts as finished.
  const f32 next = y - (y * getDeltaTime() * 0.2f + 1.0f);
  mpChapterList->setPositionY(next > 0.0f ? next : 0.0f);
  return next < 0.0f;
}

// The same conversion as the carousel's, on the vertical scale; getListScroll reverses it and does
// return the current position.
void uIOSTitleGUI::setListScroll(f32 y) {
  if (mpChapterList) mpChapterList->setPositionY(y / mScreenScale.y);
}

f32 uIOSTitleGUI::getListScroll() const {
  return mpChapterList ? mpChapterList->getPositionY() * mScreenScale.y : 0.0f;
}

// ------------------------------------------------------------------ tag texts

const char* uIOSTitleGUI::getEpisodeTitleText() const {
  // An unknown episode gives null here, whereas the two chapter texts below give an empty string
  // when nothing is found.
  if (mNowSceNum >= EPISODE_NUM) return nullptr;
  return titleMessage(mNowSceNum + MSG_EPISODE_TITLE);
}

const char* uIOSTitleGUI::getChapterKindText() const {
  // mNowChapNum serves as a row index of the current episode, so it is checked against the rows in
  // use before the table is read.
  const cChapterParam* row = mNowChapNum < getUsedRows(mNowSceNum) ? chapterRow(mNowSceNum, mNowChapNum) : nullptr;
  return kindMessage(row);
}

const char* uIOSTitleGUI::getChapterTitleText() const {
  return messageOf(getChapterMessages(mNowSceNum), mNowChapNum);
}
