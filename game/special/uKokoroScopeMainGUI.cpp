/*
 * Runs the scope's main layout: the statement lines, the caption, the cursor, the emotion gauges
 * and the screen filter. Longer actions are routines: a request such as open selects one,
 * moveSecond runs it once a frame, and it clears itself when finished. The steps inside a routine
 * are counted in mRno, which has to be 0 on entry. Page data is read from the owner's page manager
 * at each use, so the owner must have moved to the new page before it calls showPage, updateLevels
 * or refreshCaption.
 */
#include "game/special/uKokoroScopeMainGUI.h"

#include <cstring>

#include "engine/framework/sMain.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/cGUIObjText.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uKokoroScopeMainGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uKokoroScopeMainGUI);

// A snapshot of the current page, filled by currentPage. The statement can be null even when the
// page exists, so code that reads levels tests it separately.
struct PageView {
  u32 page = 0, count = 0, statementIndex = 0;
  const nKokoroScopeTable::KOKORO_STATEMENT* statement = nullptr;
};

// Indexed by slot number, so the order has to follow the slot enum. getSlot turns a running
// routine back into this index for the save block.
const uKokoroScopeMainGUI::Routine uKokoroScopeMainGUI::kRoutines[SLOT_NUM] = {
    nullptr,
    &uKokoroScopeMainGUI::moveOpen,
    &uKokoroScopeMainGUI::moveOpenEmotions,
    &uKokoroScopeMainGUI::moveSettle,
    &uKokoroScopeMainGUI::moveOpenPointing,
    &uKokoroScopeMainGUI::moveInsert,
    &uKokoroScopeMainGUI::moveMode1,
};

namespace {
bool isMoviePlaying() {
  const sScenario* s = sScenario::get();
  return s && s->isMovieAnimePlaying();
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(uKokoroScopeMainGUI::SE_KIND, no);
}

// Setting the frame to 0 as well makes the sequence start from its beginning, even if the instance
// was already on it.
void rewind(cGUIInstAnimation* instance, s32 sequence) {
  if (!instance) return;
  instance->setSequenceId(sequence);
  instance->setFrame(true, 0.0f);
}
}  // namespace

// Maps a page position to the id of its text object. In Japanese page 0 gives 20, page 1 gives 24
// and page 2 gives 25; in other languages page 0 gives 41 and page 3 gives 44. A page past the
// last line gives -1.
s32 uKokoroScopeMainGUI::getLineObjectId(u32 page, bool japanese) {
  if (page >= LINE_NUM) return -1;
  if (japanese) return page == 0 ? 20 : s32(23 + page);
  return s32(41 + page);
}

// The added 1 keeps 0 free, which moveOpen writes while no page is up. Statement index 2, reached
// backward on the last page, gives 3 + PAGE_BACKWARD + PAGE_LAST.
s32 uKokoroScopeMainGUI::getPageValue(u32 statementIndex, bool backward, bool last) {
  return s32(statementIndex) + 1 + (backward ? PAGE_BACKWARD : 0) + (last ? PAGE_LAST : 0);
}

uKokoroScopeMainGUI::uKokoroScopeMainGUI() : uAppGUI(LAYOUT_PATH) {}

uKokoroScopeMainGUI::~uKokoroScopeMainGUI() { mFilter.release(); }

void uKokoroScopeMainGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW);
  const bool japanese = isJapanese();
  // A missing instance is logged and returned as null rather than stopping setup, so users of
  // these pointers have to test them.
  auto take = [&](s32 id) {
    cGUIInstAnimation* i = kxCast<cGUIInstAnimation>(getInstance(u32(id)));
    if (!i) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                              cGUIInstAnimation::DTI.getName(), id);
    return i;
  };
  mpInstRoot = take(INST_ROOT);
  mpInstFrame = take(INST_FRAME);
  mpInstText = take(INST_TEXT);
  mpInstInsert = take(INST_INSERT);
  mpInstMark = take(INST_MARK);
  mLineSpace = japanese ? 2.0f : 1.5f;
  for (u32 i = 0; i < LINE_NUM; ++i) {
    mpLine[i] = mpInstText ? getObject<cGUIObjText>(mpInstText, getLineObjectId(i, japanese)) : nullptr;
  }
  cGUIInstAnimation* caption = take(INST_CAPTION);
  mCaption.initialize(caption,
                      caption ? getObject<cGUIObjMessage>(caption, japanese ? 6 : 40) : nullptr);
  mCursor.initialize(take(INST_CURSOR), japanese);
  for (u32 i = 0; i < EMOTION_NUM; ++i) {
    const cKokoroScopeEmotion::Row* row = cKokoroScopeEmotion::getRow(i);
    mEmotion[i].initialize(i, take(row->instance[0]), take(row->instance[1]), take(row->instance[2]));
  }
  updateAnimation(0.0f);
  // A copy of the caption rides under the root, mirrored in Y.
  mpCaptionCopy = caption && mpInstRoot ? cloneInstance(caption) : nullptr;
  if (mpCaptionCopy) {
    mpCaptionCopy->setEnable(true);
    mpInstRoot->addChild(mpCaptionCopy);
    if (auto* copy = kxCast<cGUIInstNull>(mpCaptionCopy)) copy->setPositionY(-copy->getPositionY());
  }
  mFilter.create();
  setShown(false);
  setVar(VAR_LOOK, LOOK_SETUP);
  if (sAppGUI* gui = sAppGUI::get()) {
    const uKokoroScope* owner = mpOwner.get();
    const nKokoroScopeTable::KOKORO_FILE* file = owner ? nKokoroScopeTable::getFile(s32(owner->mScope)) : nullptr;
    // The Japanese font depends on the scope, so it needs the owner set before setup; without an
    // owner or a table entry no font is loaded. Other languages share one fixed font. kill clears
    // the same font slot.
    const char* font = japanese ? (file && file->font ? file->font : nullptr) : ENGLISH_FONT_PATH;
    if (font) gui->loadFont(FONT_SLOT, font);
  }
  mRoutine.clear();
}

void uKokoroScopeMainGUI::kill() {
  mFilter.release();
  if (sAppGUI* gui = sAppGUI::get()) gui->clearFont(FONT_SLOT);
  uAppGUI::kill();
}

void uKokoroScopeMainGUI::moveSecond() {
  uAppGUI::moveSecond();
  const f32 delta = getDeltaTime();
  // The routine runs before the filter, gauges and caption, so what it changes is picked up by
  // their updates in the same frame.
  mRoutine.run(this);
  mFilter.update();
  for (cKokoroScopeEmotion& e : mEmotion) e.update(delta);
  mCaption.update();
  setDraw(!isMoviePlaying());
}

// ------------------------------------------------------------------ helpers

s32 uKokoroScopeMainGUI::getSlot() const {
  // The slot is found by comparing routine pointers. A running routine that is not in the table
  // gives -1, and an idle controller gives SLOT_NONE.
  for (s32 i = 1; i < SLOT_NUM; ++i)
    if (mRoutine.get() == kRoutines[i]) return i;
  return mRoutine.isExecute() ? -1 : SLOT_NONE;
}

void uKokoroScopeMainGUI::setRoutine(s32 slot) {
  // SLOT_NONE and any number outside the table both clear the routine.
  mRoutine.set(this, slot > SLOT_NONE && slot < SLOT_NUM ? kRoutines[slot] : nullptr, 0);
}

s32 uKokoroScopeMainGUI::getVar(s32 id) const {
  const cGUIVarInt* v = kxCast<cGUIVarInt>(getVariable(u32(id)));
  // -1 stands for a variable that is absent or not an integer, and cannot be told from a stored
  // -1.
  return v ? v->getInt() : -1;
}

void uKokoroScopeMainGUI::setVar(s32 id, s32 value) {
  if (cGUIVarInt* v = getVarPointer<cGUIVarInt>(id)) v->setValue(value);
}

void uKokoroScopeMainGUI::setFade(f32 value) {
  // The value acts as a switch: 0.1 shows the text just as 1.0 does, and 0 hides it.
  if (mpInstText) mpInstText->setVisible(value > 0.0f);
}

bool uKokoroScopeMainGUI::isPointing() const {
  const uKokoroScope* owner = mpOwner.get();
  // Without an owner the answer is false, so the emotion look is used.
  return owner && owner->mPhase == 1;
}

const PageView* uKokoroScopeMainGUI::currentPage(PageView* out) const {
  const uKokoroScope* owner = mpOwner.get();
  if (!owner || owner->mPageMgr.getCount() == 0) return nullptr;
  const cKokoroScopePageMgr& pages = owner->mPageMgr;
  const cKokoroScopePageMgr::Page* p = pages.getPage(pages.getCurrent());
  if (!p) return nullptr;
  out->page = pages.getCurrent();
  out->count = pages.getCount();
  out->statementIndex = p->statementIndex;
  out->statement = p->statement;
  return out;
}

// Relies on the order of the gauge states: everything numbered above STATE_ON counts as still
// switching. A new state placed after it would make the opening and settling routines wait for it.
bool uKokoroScopeMainGUI::anyGaugeSwitching() const {
  for (const cKokoroScopeEmotion& e : mEmotion)
    if (e.mState > cKokoroScopeEmotion::STATE_ON) return true;
  return false;
}

// ------------------------------------------------------------------ operations

void uKokoroScopeMainGUI::open(bool quick) {
  // Kept in a member because the opening routines read it over several frames, long after this
  // call returns.
  mQuickOpen = quick;
  setRoutine(SLOT_OPEN);
}

void uKokoroScopeMainGUI::hide() {
  setShown(false);
  for (cKokoroScopeEmotion& e : mEmotion) e.turnOff();
  mFilter.stop(true);
  // Drops an opening that is still under way, so it cannot show the unit again on a later frame.
  mRoutine.clear();
}

void uKokoroScopeMainGUI::showPlain() {
  setShown(true);
  // Writing the state directly ends any swing at once, so anyGaugeSwitching is false right after
  // this call.
  for (cKokoroScopeEmotion& e : mEmotion) e.mState = cKokoroScopeEmotion::STATE_ON;
  mFilter.start();
  mRoutine.clear();
}

// Leaves the unit shown but hides its parts one by one. They stay hidden until something shows
// them again: setFade for the text, setInsertMark for the mark and setGaugesOff(false) for the
// frame.
void uKokoroScopeMainGUI::showReview() {
  setShown(true);
  playSequence(u32(SEQ_REVIEW));
  setGaugesOff(true);
  mFilter.stop(true);
  if (mpInstText) mpInstText->setVisible(false);
  if (mpInstMark) mpInstMark->setVisible(false);
  if (mpInstFrame) mpInstFrame->setVisible(false);
  if (cGUIInstAnimation* caption = mCaption.getInstance()) caption->setVisible(false);
  mRoutine.clear();
}

void uKokoroScopeMainGUI::setInsertMark(bool shown) {
  if (mpInstMark) mpInstMark->setVisible(shown);
}

void uKokoroScopeMainGUI::refreshCaption() {
  PageView v;
  if (currentPage(&v)) mCaption.start(s32(v.count), v.page);
}

void uKokoroScopeMainGUI::resetLevels() {
  for (cKokoroScopeEmotion& e : mEmotion) {
    e.setLevel(0);
    e.refresh();
  }
}

void uKokoroScopeMainGUI::updateLevels(bool force) {
  PageView v;
  // Without a page or statement the gauges keep their old levels.
  if (!currentPage(&v) || !v.statement) return;
  for (u32 i = 0; i < EMOTION_NUM; ++i) {
    const s32 before = mEmotion[i].mLevel;
    mEmotion[i].setLevel(v.statement->level[i]);
    // Normally just the gauges whose level changed are refreshed. restore forces all of them,
    // since a level may match while the look does not.
    if (force || mEmotion[i].mLevel != before) mEmotion[i].refresh();
  }
}

void uKokoroScopeMainGUI::setLine(u32 index, const char* text) {
  cGUIObjText* line = getLine(index);
  if (!line) return;
  if (text)
    line->setMessage(text, u32(std::strlen(text)));
  else
    line->clearMessage();
  // The line goes back to its first text page, and the shared text instance is made visible even
  // when the line was just cleared.
  line->setPage(0, true);
  setFade(1.0f);
}

void uKokoroScopeMainGUI::showPage(bool backward) {
  PageView v;
  if (!currentPage(&v)) return;
  setFade(1.0f);
  mCaption.setPage(v.page);
  // Two numbers are in play: the page position selects the caption mark and the text line, while
  // the layout variable carries the statement index. The last page is the one whose position plus
  // 1 equals the count, such as position 4 of 5.
  setVar(VAR_PAGE, getPageValue(v.statementIndex, backward, v.page + 1 == v.count));
  if (cGUIObjText* line = getLine(v.page)) line->setPage(0, true);
}

bool uKokoroScopeMainGUI::isLinePrinting() const {
  PageView v;
  const cGUIObjText* line = currentPage(&v) ? getLine(v.page) : nullptr;
  // No page or no line counts as not printing, so a caller waiting for the text is not held up.
  return line && line->getTypingState() != cGUIObjText::STATE_IDLE;
}

void uKokoroScopeMainGUI::finishLine(bool setVarToo) {
  PageView v;
  if (!currentPage(&v)) return;
  cGUIObjText* line = getLine(v.page);
  if (!line) return;
  line->finishPage();
  // Statement index 2 gives 3 + PAGE_AT_ONCE; the backward and last-page marks are not included.
  if (setVarToo) setVar(VAR_PAGE, s32(v.statementIndex) + 1 + PAGE_AT_ONCE);
}

void uKokoroScopeMainGUI::setGaugesOff(bool off) {
  for (cKokoroScopeEmotion& e : mEmotion) {
    if (off) {
      e.turnOff();
    } else {
      e.mState = cKokoroScopeEmotion::STATE_ON;
      e.refresh();
    }
  }
  if (mpInstFrame) mpInstFrame->setVisible(!off);
}

void uKokoroScopeMainGUI::setMute(bool mute) {
  for (cKokoroScopeEmotion& e : mEmotion) e.mMute = mute;
}

void uKokoroScopeMainGUI::setGaugeLevel(u32 index, s32 level) {
  if (index >= EMOTION_NUM) return;
  mEmotion[index].setLevel(level);
  mEmotion[index].refresh();
}

// Rebuilds the filter from the gauge levels: level 4 adds its emotion, level 3 does not.
// updateLevels and setGaugeLevel do not call this, so it has to follow them when the filter should
// match.
void uKokoroScopeMainGUI::updateFilter() {
  mFilter.clear();
  for (u32 i = 0; i < EMOTION_NUM; ++i)
    if (mEmotion[i].mLevel > 3) mFilter.add(s32(i));
}

void uKokoroScopeMainGUI::hoverEmotion(u32 index) {
  if (index < EMOTION_NUM) mEmotion[index].hover();
}

void uKokoroScopeMainGUI::decideEmotion(u32 index) {
  if (index < EMOTION_NUM) mEmotion[index].decide();
}

void uKokoroScopeMainGUI::refreshEmotions() {
  for (cKokoroScopeEmotion& e : mEmotion) e.refresh();
}

// ------------------------------------------------------------------ routines

void uKokoroScopeMainGUI::moveOpen() {
  setShown(true);
  setPlay(false);
  setVar(VAR_PAGE, 0);
  // The first frame of an opening just prepares the look for the owner's phase and hands over to
  // the matching routine, which starts the sequence on a later run.
  const bool pointing = isPointing();
  if (pointing) {
    setRoutine(SLOT_OPEN_POINTING);
    setVar(VAR_LOOK, mQuickOpen ? LOOK_POINTING_QUICK : LOOK_POINTING);
  } else {
    setRoutine(SLOT_OPEN_EMOTIONS);
    setVar(VAR_LOOK, LOOK_EMOTIONS);
  }
  for (cKokoroScopeEmotion& e : mEmotion) e.mPointing = pointing ? 1 : 0;
  updateFilter();
  // The filter's contents are ready but it stays stopped until finishOpen, or a flow event, starts
  // it.
  mFilter.stop(true);
}

void uKokoroScopeMainGUI::playOpen() {
  const sAppSound* sound = sAppSound::get();
  // The opening sound is left out while SE_OPEN_BUSY is still playing, so the two do not overlap.
  if (!sound || !sound->isSePlaying(SE_KIND, SE_OPEN_BUSY)) playSe(SE_OPEN);
  playSequence(u32(mQuickOpen ? SEQ_OPEN_QUICK : SEQ_OPEN));
}

void uKokoroScopeMainGUI::finishOpen() {
  mFilter.start();
  refreshCaption();
  mRoutine.clear();
}

void uKokoroScopeMainGUI::moveOpenEmotions() {
  switch (mRno) {
    case 0:
      playOpen();
      mRno = 1;
      break;
    case 1:
      // The gauges start swinging only after the opening sequence ends, and the routine finishes
      // once none of them is still switching.
      if (!isSequenceEnd()) break;
      for (cKokoroScopeEmotion& e : mEmotion) e.startSwing();
      mRno = 2;
      break;
    case 2:
      if (anyGaugeSwitching()) break;
      finishOpen();
      break;
    default: break;
  }
}

void uKokoroScopeMainGUI::moveOpenPointing() {
  switch (mRno) {
    case 0:
      playOpen();
      mRno = 1;
      break;
    case 1: {
      // A full opening waits until the layout's flow reaches the ready sequence; a quick one goes
      // on without waiting and turns the gauges straight on instead of swinging them.
      if (!mQuickOpen && !(getFlow() && getFlow()->mId == u32(SEQ_POINTING_READY))) break;
      PageView v;
      if (currentPage(&v) && v.statement) {
        for (u32 i = 0; i < EMOTION_NUM; ++i) {
          cKokoroScopeEmotion& e = mEmotion[i];
          e.setLevel(v.statement->level[i]);
          if (mQuickOpen) {
            e.turnOn();
          } else {
            e.setPointingLook();
            e.startSwing();
          }
        }
      }
      if (!mQuickOpen) playSe(SE_POINTING);
      mRno = 2;
      break;
    }
    case 2:
      if (anyGaugeSwitching()) break;
      // The levels were set in the step before, after moveOpen had filled the filter, so it is
      // rebuilt before it starts.
      updateFilter();
      finishOpen();
      break;
    default: break;
  }
}

void uKokoroScopeMainGUI::moveSettle() {
  // Waits for both the sequence and the gauges, so neither is cut off when the gauges and their
  // frame are hidden.
  if (!isSequenceEnd() || anyGaugeSwitching()) return;
  refreshEmotions();
  setGaugesOff(true);
  mRoutine.clear();
}

void uKokoroScopeMainGUI::moveInsert() {
  // Ends the routine at once when either instance is missing; otherwise the next step would use a
  // null pointer.
  if (!mpInstInsert || !mpInstMark) {
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      rewind(mpInstInsert, 1000025);
      rewind(mpInstMark, 1000032);
      playSe(SE_INSERT);
      mRno = 1;
      break;
    case 1:
      if (!mpInstInsert->isAnimationEnd()) break;
      // The mark changes to its lasting sequence for the phase once the insert animation has
      // ended.
      mpInstMark->setSequenceId(isPointing() ? 1000085 : 1);
      mRoutine.clear();
      break;
    default: break;
  }
}

void uKokoroScopeMainGUI::moveMode1() {
  switch (mRno) {
    case 0:
      setShown(true);
      setVar(VAR_PAGE, 0);
      playSequence(u32(SEQ_MODE1));
      setVar(VAR_LOOK, LOOK_MODE1);
      // The gauges come on directly in the emotion look, with no swing, so the next step waits for
      // the sequence alone.
      for (cKokoroScopeEmotion& e : mEmotion) {
        e.mPointing = 0;
        e.turnOn();
      }
      updateFilter();
      mFilter.stop(true);
      mRno = 1;
      break;
    case 1:
      if (!isSequenceEnd()) break;
      mFilter.start();
      mRoutine.clear();
      break;
    default: break;
  }
}

// ------------------------------------------------------------------ hooks

void uKokoroScopeMainGUI::onFlowEvent(s32 type, u32 value) {
  uAppGUI::onFlowEvent(type, value);
  // Lets the layout time the effects itself: value 0 starts the filter and value 1 releases the
  // swing of every gauge. The filter can therefore be started here before finishOpen starts it
  // too.
  if (type != 8 && type != 17) return;
  if (value == 0) mFilter.start();
  if (value == 1)
    for (cKokoroScopeEmotion& e : mEmotion) e.mSwingGo = true;
}

void uKokoroScopeMainGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  uAppGUI::onAnimationEvent(instanceId, animationId, argument);
  // The argument alone decides; which instance or animation raised the event does not matter.
  if (argument == 5 && mpInstMark) mpInstMark->setSequenceId(1);
}

void uKokoroScopeMainGUI::onTouch(u32 kind, const cGUIObject* object) {
  for (u32 ignored : INPUT_IGNORED)
    if (kind == ignored) return;
  if (!isShown() || !object || !object->isVisible()) return;
  // A hidden parent anywhere above the text keeps the touch silent, even if the touched object
  // itself is marked visible.
  for (const cGUIInstance* i = mpInstText; i; i = i->getParent())
    if (!i->isVisible()) return;
  if (!mpInstText) return;
  const sMain* main = sMain::get();
  const u32 frame = main ? main->getFrameTimer() : 0;
  // Several touch events in one frame make a single sound.
  if (frame == mTouchFrame) return;
  mTouchFrame = frame;
  playSe(SE_TOUCH);
}

// ------------------------------------------------------------------ save

void uKokoroScopeMainGUI::save(cSaveBlock& out) const {
  out.clear();
  out.putU32(SAVE_STEP, mRno);
  // An idle unit is stored as -1 rather than 0, so the saved slot is either -1 or an index of a
  // real routine.
  out.putS32(SAVE_SLOT, getSlot() == SLOT_NONE && !mRoutine.isExecute() ? -1 : getSlot());
  const cGUIInstAnimation* caption = mCaption.getInstance();
  out.putU8(SAVE_CAPTION_SHOWN, caption && caption->isVisible() ? 1 : 0);
  const KxVector2 p = mCursor.getPosition();
  out.putF32(SAVE_CURSOR, p.x);
  out.putF32(SAVE_CURSOR + 4, p.y);
}

bool uKokoroScopeMainGUI::restore(const cSaveBlockView& in) {
  // Called again each frame while it returns true. The first call sets up the look once, and later
  // calls just wait for the caption to become idle before placing the cursor.
  if (mRestoreStep == 0) {
    const bool pointing = isPointing();
    setVar(VAR_LOOK, pointing ? LOOK_POINTING_QUICK : LOOK_EMOTIONS);
    for (cKokoroScopeEmotion& e : mEmotion) e.mPointing = pointing ? 1 : 0;
    // The levels come from the current statement, not from the block, so the owner's pages must be
    // restored first. They also have to be set before updateFilter reads them.
    updateLevels(true);
    setGaugesOff(true);
    updateFilter();
    mFilter.start();
    if (cGUIInstAnimation* caption = mCaption.getInstance()) caption->setVisible(in.getU8(SAVE_CAPTION_SHOWN) != 0);
    mRestoreStep = 1;
  }
  if (!mCaption.isIdle()) return true;
  mCursor.setPosition({in.getF32(SAVE_CURSOR), in.getF32(SAVE_CURSOR + 4)});
  // The saved step and slot are kept for the file; a load always settles.
  setRoutine(SLOT_SETTLE);
  mRestoreStep = 2;
  return false;
}
