/*
 * Shows a scrolling list of texts with five chapter markers, three buttons and a message line. One
 * routine at a time holds the panel's state: the opening routines lead to moveSelect, which reads
 * touches and hands a scroll to moveScroll and back, while moveLeave and moveEnter end in
 * moveHold. Chapter changes are only noted in mChapter, mFire and mRedraw, and moveSecond applies
 * them to the markers after the routine has run. The list is redrawn by refreshList from
 * mScrollPos and mAssertion, so a change to either shows only after that call.
 */
#include "game/special/uSubPanelAssertionSelectGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/sGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/special/uSpiritVision.h"

KX_DEFINE_DTI(uSubPanelAssertionSelectGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelAssertionSelectGUI);

using Panel = uSubPanelAssertionSelectGUI;

// The three tables share one index: chapter 0 has marker 57, glow 66 and its fire at x 155. The
// ids have gaps and the glows are out of order, so they cannot be computed from the index.
const s32 Panel::cChapter::MARKER_ID[Panel::CHAPTER_NUM] = {57, 58, 59, 61, 62};
const s32 Panel::cChapter::GLOW_ID[Panel::CHAPTER_NUM] = {66, 65, 64, 67, 68};
const KxFloat2 Panel::cChapter::FIRE_POS[Panel::CHAPTER_NUM] = {
    {{155.0f, 215.0f}}, {{210.0f, 215.0f}}, {{260.0f, 215.0f}}, {{315.0f, 215.0f}}, {{370.0f, 215.0f}}};

namespace {

constexpr u32 ALL_MATERIALS = 0xffffffffu;
constexpr u32 FIRE_DRAW_VIEW = 4;  // view 2
const KxVector4 kStartWaitColour(0.38f, 0.4f, 0.48f, 1.0f);

bool isTutorial() {
  sAppUnit* units = sAppUnit::get();
  return units && units->getSpiritVisionTutorial() != -1;
}
// -1 means no tutorial, and a lacking unit system counts as the same.
s32 tutorialNo() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSpiritVisionTutorial() : -1;
}
const cTouchBuffer* touch() { return sAppTouch::getCurrentBuffer(); }
KxPoint touchPoint(const cTouchBuffer* t) { return KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}; }
// The code ends the names of the message objects, as in m_message00_jpn, so there must always be
// one.
const char* languageCode() {
  const sGUI* gui = sGUI::get();
  const char* code = nGUI::getLanguageCode(gui ? gui->getLanguageId(0) : 0);
  return code ? code : "jpn";
}
void play(cGUIInstAnimation* inst, s32 sequence) {
  if (inst) inst->setSequenceId(sequence);
}
// Setting frame 0 makes a repeated tap show the animation from its beginning.
void playFromStart(cGUIInstAnimation* inst, s32 sequence) {
  if (!inst) return;
  inst->setSequenceId(sequence);
  inst->setFrame(true, 0.0f);
}
void reportMissing(const char* what, s32 id) {
  nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() %s is null.\nid=%d\n", what, id);
}

}  // namespace

// ---------------------------------------------------------------- chapter marker

bool Panel::cChapter::setup(Panel* owner, s32 index) {
  mpOwner = owner;
  mIndex = index;
  mpMarker = owner->getInstanceOf(u32(MARKER_ID[index]));
  mpGlow = owner->getInstanceOf(u32(GLOW_ID[index]));
  mpTouch = nullptr;
  // The touch object is looked up inside the marker's own animation, so it can only be found once
  // the marker is.
  if (mpMarker && mpMarker->getAnimationRoot()) mpTouch = mpMarker->getAnimationRoot()->getObject(OBJ_MARKER_TOUCH);
  if (mpMarker && !mpTouch) reportMissing("cGUIObject", OBJ_MARKER_TOUCH);
  // A false result makes the panel's setup kill the panel, so the other methods can count on all
  // three parts while it lives.
  return mpMarker && mpGlow && mpTouch;
}

// Drops what earlier playGlow and pulseMarker calls left waiting, so that an old follow-up cannot
// replace the sequence update is about to set.
void Panel::cChapter::cancelWatches() {
  Panel* owner = mpOwner.get();
  if (!owner) return;
  owner->getAnimMgr().cancel(mpGlow, false);
  owner->getAnimMgr().cancel(mpMarker, false);
}

// Plays a transition and leaves it to the owner's animation manager to go on to the resting
// sequence given in then.
void Panel::cChapter::playGlow(s32 sequence, s32 then) {
  Panel* owner = mpOwner.get();
  if (!mpGlow) return;
  mpGlow->setSequenceId(sequence);
  if (owner) owner->getAnimMgr().entry(mpGlow, cGUIAnimMgr::KIND_INSTANCE, u32(then));
}

// There is no flag for blinking; it is read from the sequence the marker is playing, so setting
// another sequence ends it.
bool Panel::cChapter::isBlinking() const {
  const s32 s = mpMarker ? mpMarker->getSequenceId() : -1;
  return s == SEQ_BLINK || s == SEQ_BLINK_ONE;
}

// A blinking marker keeps blinking through chapter changes.
void Panel::cChapter::playMarker(s32 sequence) {
  if (!isBlinking()) play(mpMarker, sequence);
}

void Panel::cChapter::pulseMarker() {
  if (isBlinking() || !mpMarker) return;
  playFromStart(mpMarker, SEQ_PULSE);
  if (Panel* owner = mpOwner.get()) owner->getAnimMgr().entry(mpMarker, cGUIAnimMgr::KIND_INSTANCE, SEQ_REST);
}

// Moves this marker to ahead, current or passed by comparing the panel's chapter with its own
// index. When the chapter goes from 1 to 3, marker 1 turns from current to passed, marker 2 goes
// from ahead straight to passed, marker 3 becomes current, and markers 0 and 4 keep their states.
void Panel::cChapter::update(s32 chapter, bool fire) {
  const Panel* owner = mpOwner.get();
  // The pause only selects other resting sequences. A change of mPause therefore shows at the next
  // update, not at once.
  const bool paused = owner && owner->mPause;
  const s32 current = paused ? SEQ_CURRENT_PAUSED : SEQ_CURRENT;
  const s32 passed = paused ? SEQ_PASSED_PAUSED : SEQ_PASSED;
  cancelWatches();
  // The reset plays no transition: the glow is hidden at once from whatever state it was in.
  if (chapter == -1) {
    mState = STATE_AHEAD;
    play(mpGlow, SEQ_HIDDEN);
    playMarker(SEQ_REST);
    endFireEffect();
    return;
  }
  switch (mState) {
    case STATE_AHEAD:
      if (chapter == mIndex) {
        playGlow(SEQ_TO_CURRENT, current);
        if (fire)
          pulseMarker();
        else
          playMarker(SEQ_REST);
        // Group 0 is the fire of the current chapter and group 1 that of a passed one.
        setFireEffect(0);
        mState = STATE_CURRENT;
      } else if (chapter > mIndex) {
        playGlow(SEQ_AHEAD_TO_PASSED, passed);
        playMarker(SEQ_REST);
        setFireEffect(1);
        mState = STATE_PASSED;
      }
      break;
    case STATE_CURRENT:
      if (chapter < mIndex) {
        playGlow(SEQ_CURRENT_TO_AHEAD, SEQ_HIDDEN);
        playMarker(SEQ_REST);
        endFireEffect();
        mState = STATE_AHEAD;
      } else if (chapter == mIndex) {
        if (fire) {
          // With fire set, the arrival is played again although the chapter is the same.
          playGlow(SEQ_TO_CURRENT, current);
          pulseMarker();
        } else if (mpGlow && mpGlow->getSequenceId() != current) {
          // This also cuts short a transition still running: its follow-up was cancelled above, so
          // the resting sequence has to be set here.
          play(mpGlow, current);
        }
      } else {
        playGlow(SEQ_CURRENT_TO_PASSED, passed);
        playMarker(SEQ_REST);
        setFireEffect(1);
        mState = STATE_PASSED;
      }
      break;
    // This is STATE_PASSED.
    default:
      if (chapter < mIndex) {
        playGlow(SEQ_PASSED_TO_AHEAD, SEQ_HIDDEN);
        playMarker(SEQ_REST);
        endFireEffect();
        mState = STATE_AHEAD;
      } else if (chapter > mIndex) {
        if (mpGlow && mpGlow->getSequenceId() != passed) play(mpGlow, passed);
      } else {
        playGlow(SEQ_TO_CURRENT, current);
        // Going back to a passed chapter pulses the marker whether fire is set or not, unlike
        // reaching it from ahead.
        pulseMarker();
        setFireEffect(0);
        mState = STATE_CURRENT;
      }
      break;
  }
}

void Panel::cChapter::setFireEffect(u32 bit) {
  uEffect2D* old = mpFire.get();
  // A fire that already shows this group is kept, so it does not start again. For another group
  // the old effect is asked to end and a new one is made.
  if (old && old->getGroupFlagBit(bit)) return;
  endFireEffect();
  Panel* owner = mpOwner.get();
  sAppUnit* units = sAppUnit::get();
  if (!owner || !units) return;
  auto* effect = new uEffect2D;
  if (!units->addUnit(effect, sAppUnit::LINE_EFFECT, 0)) {
    // The unit list did not take the effect, so it is still owned here. mpFire is already null
    // from endFireEffect.
    delete effect;
    nativeDebugPrintf(KX_DEBUG_ERROR,
                      "uSubPanelAssertionSelectGUI::cChapter::setFireEffect() Can't created uEffect2D unit.\n");
    return;
  }
  // The groups are a bit mask: bit 0 gives 1 and bit 1 gives 2.
  effect->setEffect2D(owner->getEffect(), 1u << bit, ALL_MATERIALS);
  effect->setDrawView(FIRE_DRAW_VIEW);
  effect->setScreenPos(FIRE_POS[mIndex].v[0], FIRE_POS[mIndex].v[1]);
  mpFire = effect;
}

void Panel::cChapter::endFireEffect() {
  // The effect is asked to end by itself, whereas killFireEffect removes it directly. The
  // reference is dropped either way, so a new fire can start while the old one is ending.
  if (uEffect2D* e = mpFire.get()) e->requestEnd();
  mpFire = nullptr;
}

void Panel::cChapter::killFireEffect() {
  if (uEffect2D* e = mpFire.get()) e->kill();
  mpFire = nullptr;
}

void Panel::cChapter::updateFireVisible() {
  // The fire is a unit of its own and not part of the layout, so it has to copy the glow's
  // visibility; draw does this on every call.
  if (uEffect2D* e = mpFire.get()) e->setShown(uAppGUI::isVisibleInstance(mpGlow));
}

// ---------------------------------------------------------------- the panel

Panel::uSubPanelAssertionSelectGUI() : uSubPanelBaseGUI(nullptr, LAYOUT_PATH) {}

Panel::uSubPanelAssertionSelectGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT_PATH) {}

Panel::~uSubPanelAssertionSelectGUI() { releaseEffect(); }

void Panel::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mRoutineCtrl", this, &mRoutineCtrl, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mIsViewOnly", this, &mIsViewOnly);
  list->addField<KX_PROP_BOOL>("mIsDecide", this, &mIsDecide);
  list->addField<KX_PROP_S32>("mScrollDir", this, &mScrollDir);
  list->addField<KX_PROP_U32>("mScrollPos", this, &mScrollPos);
  list->addField<KX_PROP_U32>("mAssertionNum", this, &mAssertionNum);
  uSubPanelBaseGUI::registerProperties(list);
}

cGUIInstAnimation* Panel::getInstanceOf(u32 id) const {
  cGUIInstAnimation* inst = kxCast<cGUIInstAnimation>(getInstance(id));
  if (!inst) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", LAYOUT_PATH, s32(id));
  return inst;
}

void Panel::setup() {
  uSubPanelBaseGUI::setup();
  setPlay(false);
  getAnimMgr().setup(this, 16);
  mQuiet = false;

  // The lookups go on after a failure, so that one run prints every missing part it can reach.
  // Objects inside an instance are tried only if the instance was found.
  bool complete = true;
  auto need = [&](auto* p) {
    if (!p) complete = false;
    return p;
  };
  mpUp = need(getInstanceOf(INST_UP));
  mpDown = need(getInstanceOf(INST_DOWN));
  mpFrame = need(getInstanceOf(INST_FRAME));
  for (u32 i = 0; mpFrame && i < ASSERTION_MAX; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "a_child_testimony%02u", i);
    mpRowObj[i] = need(getObject<cGUIObjChildAnimationRoot>(mpFrame, name));
  }
  mpList = need(getInstanceOf(INST_LIST));
  for (u32 i = 0; mpList && i < ROW_NUM; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m_message%02u_%s", i, languageCode());
    mpRowText[i] = need(getObject<cGUIObjMessage>(mpList, name));
  }
  mpPlay = need(getInstanceOf(INST_PLAY));
  mpPrev = need(getInstanceOf(INST_PREV));
  mpNext = need(getInstanceOf(INST_NEXT));
  mpMessageInst = need(getInstanceOf(INST_MESSAGE));
  if (mpMessageInst) {
    char name[32];
    std::snprintf(name, sizeof name, "m_caption_%s", languageCode());
    mpMessageText = need(getObject<cGUIObjMessage>(mpMessageInst, name));
  }
  for (u32 i = 0; i < CHAPTER_NUM; ++i) {
    if (!mChapterMarker[i].setup(this, s32(i))) complete = false;
    else mChapterMarker[i].update(-1, false);
  }
  if (!complete) {
    // Layout data: the lookups printed what is missing; a panel without its
    // parts would touch them later.
    kill();
    return;
  }
  // Gives back the reference of an earlier setup before the pointer is overwritten.
  releaseEffect();
  if (sResource* res = sResource::get())
    mpEffect = kxCast<rEffect2D>(res->requestResource(&rEffect2D::DTI, EFFECT_PATH, sResource::REQUEST_NOW));
  mPlayPulse = mChapterPulse = false;
}

void Panel::releaseEffect() {
  if (mpEffect) mpEffect->release();
  // Cleared because setup, kill and the destructor all come here, and the reference must be given
  // back only once.
  mpEffect = nullptr;
}

void Panel::killFireEffects() {
  for (cChapter& c : mChapterMarker) c.killFireEffect();
}

void Panel::kill() {
  // The fires are separate units and would outlive the panel. They go before the effect resource
  // they were made from is released.
  killFireEffects();
  releaseEffect();
  mRoutineCtrl.clear();
  uAppGUI::kill();
}

// ---- the list ----

void Panel::clearAssertion() {
  // Only the data is reset. The old texts stay in mAssertion, but nothing at or past mAssertionNum
  // is shown.
  mIsDecide = false;
  mScrollPos = 0;
  mAssertionNum = 0;
}

void Panel::addAssertion(const char* text) {
  // A text beyond ASSERTION_MAX is dropped without a message. A null text is kept as an empty one
  // and still takes a row.
  if (mAssertionNum >= ASSERTION_MAX) return;
  mAssertion[mAssertionNum++] = text ? text : "";
}

void Panel::refreshList() {
  for (u32 i = 0; i < ROW_NUM; ++i) {
    cGUIObjMessage* t = mpRowText[i];
    if (!t) continue;
    // Row 2 holds the selected text, with two rows before it. At scroll position 0, rows 0 and 1
    // come out as -2 and -1 and are hidden; at position 3, row 0 shows text 1. The casts matter,
    // since unsigned values would wrap instead of going below zero.
    const s32 a = s32(i) + s32(mScrollPos) - 2;
    const bool shown = a >= 0 && a < s32(mAssertionNum);
    t->setVisible(shown);
    if (!shown) continue;
    const char* text = mAssertion[a].c_str();
    if (*text)
      t->setMessage(text, u32(std::strlen(text)));
    else
      t->clearMessage();
  }
  // The frame has one sequence for each count, in two runs: 3 texts give SEQ_FRAME_1 + 2 and 7
  // give SEQ_FRAME_6 + 1.
  if (mAssertionNum == 0)
    play(mpFrame, SEQ_HIDDEN);
  else if (mAssertionNum <= 5)
    play(mpFrame, SEQ_FRAME_1 + s32(mAssertionNum) - 1);
  else
    play(mpFrame, SEQ_FRAME_6 + s32(mAssertionNum) - 6);
  for (u32 i = 0; i < mAssertionNum && i < ASSERTION_MAX; ++i)
    if (mpRowObj[i]) mpRowObj[i]->setChildSequenceId(i == mScrollPos ? u32(SEQ_REST) : u32(SEQ_ROW_OTHER));
  if (mpUp) {
    mpUp->setVisible(mScrollPos != 0);
    mpUp->setSequenceId(SEQ_REST);
  }
  if (mpDown) {
    // In 64 signed bits an empty list gives 0 < -1, which hides the arrow; unsigned, the -1 would
    // be a huge number. With 5 texts the arrow goes at position 4.
    mpDown->setVisible(s64(mScrollPos) < s64(mAssertionNum) - 1);
    // The blink wins over the look when both are on.
    mpDown->setSequenceId(mArrowBlink ? SEQ_BLINK : mArrowLook ? SEQ_ROW_OTHER : SEQ_REST);
  }
}

void Panel::playList(s32 sequence) { play(mpList, sequence); }

void Panel::restList() { playList(mIsViewOnly ? SEQ_REST : SEQ_LIST_REST); }

void Panel::resetMarkers() {
  for (cChapter& c : mChapterMarker) c.update(-1, false);
}

// ---- opening and closing ----

bool Panel::isBusy() const { return mRoutineCtrl.isExecute() && !isSelecting() && !isHolding(); }

void Panel::open(u32 selection, bool viewOnly) {
  // An opening, closing or scrolling panel ignores the call, while one that is selecting, holding
  // or without a routine accepts it. The other starters below make no such test and replace the
  // running routine.
  if (isBusy()) return;
  mIsViewOnly = viewOnly;
  mArrowBlink = false;
  mScrollPos = selection;
  setPlay(true);
  const uSpiritVision* vision = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
  if (vision && vision->isStartWait()) {
    // While the vision waits to start, the buttons are dimmed, but a tutorial keeps them at full
    // colour.
    const KxVector4 colour = isTutorial() ? KxVector4::ONE : kStartWaitColour;
    for (cGUIInstAnimation* b : {mpPlay, mpPrev, mpNext})
      if (b) {
        b->setColorScale(colour);
        b->setColorControl(0);
      }
  }
  setRoutine(&Panel::moveOpen);
}

void Panel::close() {
  setRoutine(&Panel::moveClose);
  setPlay(true);
}
void Panel::leave() { setRoutine(&Panel::moveLeave); }
void Panel::hide() { setRoutine(&Panel::moveHide); }
void Panel::reopen() { setRoutine(&Panel::moveReopen); }
void Panel::enter() { setRoutine(&Panel::moveEnter); }

void Panel::startPanel(u32 sequence, bool quietable) {
  // A quiet panel skips the sequence only where the routine allows it: moveOpen, moveClose and
  // moveHide do, moveLeave and moveReopen do not.
  if (!(quietable && mQuiet)) playSequence(sequence);
  setPlay(true);
  // A step of zero time applies the first frame now, without moving the animation on.
  updateAnimation(0.0f);
}

void Panel::moveOpen() {
  // The routines from here on share a form: step 0 starts the sequence and returns, and later
  // passes wait for its end.
  if (mRno == 0) {
    startPanel(PANEL_OPEN, true);
    getAnimMgr().cancelAll(false);
    mChapterShown = true;
    refreshList();
    resetMarkers();
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  restList();
  refreshList();
  // resetMarkers put all markers ahead in step 0; this makes moveSecond bring them to mChapter in
  // the same pass.
  mRedraw = true;
  // moveReopen and moveScroll do not set the timer, so after them it goes on from what is left.
  mHintTimer = HINT_FRAMES;
  mRoutineCtrl.set(this, &Panel::moveSelect, 1);
}

void Panel::moveSelect() {
  // While the owner is busy, neither the hint's time nor touches count.
  if (!isOwnerIdle()) return;
  if (mHintEnable && (mHintNow || !mHintDone)) {
    uSubPanelButtonGUI* bar = mpOwner ? mpOwner->getButtonGUI() : nullptr;
    cSubPanelButton* hint = bar ? bar->getButtonAt(HINT_BUTTON_SLOT) : nullptr;
    mHintTimer -= getDeltaTime();
    // mHintNow shows the hint without waiting, even if it was shown before. Otherwise it comes
    // once, when the timer reaches zero.
    if (!(mHintTimer > 0.0f) || mHintNow) {
      if (hint) hint->setSequence(SEQ_HINT);
      mHintNow = false;
      mHintDone = true;
    }
  }
  const cTouchBuffer* t = touch();
  if (!t || t->mOn != 1) return;
  const KxPoint point = touchPoint(t);
  if (mScrollPos != 0 && checkHitObject(mpUp, point)) {
    // A hit on the arrow uses up the touch even when a tutorial forbids the scroll.
    if (!isTutorial()) scroll(0);
    return;
  }
  if (s64(mScrollPos) < s64(mAssertionNum) - 1 && checkHitObject(mpDown, point)) {
    const s32 tutorial = tutorialNo();
    // Tutorial 2 lets the list go down from 0 to 2 and no further; any other tutorial blocks it.
    if (tutorial == -1 || (tutorial == 2 && mScrollPos != 2)) scroll(1);
  }
}

// The caller must have checked that there is a text in that direction: mScrollPos is unsigned and
// would wrap below 0.
void Panel::scroll(s32 dir) {
  mScrollDir = dir;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 0);
  playList(dir == 0 ? SEQ_SCROLL_UP : SEQ_SCROLL_DOWN);
  // Called before mScrollPos changes, so the old texts are the ones that slide. It also puts the
  // arrows back to their normal sequence, so the pulse has to come after it.
  refreshList();
  cGUIInstAnimation* arrow = dir == 0 ? mpUp : mpDown;
  getAnimMgr().cancel(arrow, false);
  playFromStart(arrow, SEQ_PULSE);
  if (dir == 0)
    --mScrollPos;
  else
    ++mScrollPos;
  mRoutineCtrl.set(this, &Panel::moveScroll, 1);
}

void Panel::moveScroll() {
  if (mpList && !mpList->isAnimationEnd()) return;
  // The list returns to its resting place in the same pass as the new texts are set, so the rows
  // seem to stay where the slide left them.
  restList();
  refreshList();
  mRoutineCtrl.set(this, &Panel::moveSelect, 1);
}

void Panel::moveClose() {
  if (mRno == 0) {
    startPanel(PANEL_CLOSE, true);
    getAnimMgr().cancelAll(false);
    for (cChapter& c : mChapterMarker) c.endFireEffect();
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  restList();
  refreshList();
  // From now on moveSecond leaves the markers alone until the panel is opened or reopened.
  mChapterShown = false;
  mRoutineCtrl.clear();
}

void Panel::moveLeave() {
  if (mRno == 0) {
    startPanel(PANEL_LEAVE, false);
    getAnimMgr().cancelAll(false);
    refreshList();
    for (cChapter& c : mChapterMarker) c.endFireEffect();
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  playList(SEQ_REST);
  refreshList();
  // Unlike moveClose, this ends in the hold routine, which isBusy does not count as busy, and
  // mChapterShown stays as it was.
  setRoutine(&Panel::moveHold);
}

void Panel::moveHide() {
  if (mRno == 0) {
    getAnimMgr().cancelAll(false);
    startPanel(PANEL_HIDE, true);
    refreshList();
    mRno = 1;
    return;
  }
  if (isSequenceEnd()) mRoutineCtrl.clear();
}

void Panel::moveReopen() {
  if (mRno == 0) {
    getAnimMgr().cancelAll(false);
    startPanel(PANEL_REOPEN, false);
    mChapterShown = true;
    refreshList();
    resetMarkers();
    // Set in step 0, so the markers return to mChapter while the panel is still coming in;
    // moveOpen waits for the end of its sequence.
    mRedraw = true;
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  restList();
  refreshList();
  mRoutineCtrl.set(this, &Panel::moveSelect, 1);
}

void Panel::moveEnter() {
  if (mRno == 0) {
    // No sequence is chosen here; the routine waits for the end of the one already set.
    setPlay(true);
    updateAnimation(0.0f);
    refreshList();
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  playList(SEQ_REST);
  refreshList();
  setRoutine(&Panel::moveHold);
}

// ---- the passes ----

void Panel::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  // The routine runs first, so a redraw it asks for is done in this pass.
  mRoutineCtrl.run(this);
  if (!mRedraw) return;
  mRedraw = false;
  if (!mChapterShown) return;
  for (cChapter& c : mChapterMarker) c.update(mChapter, mFire);
  mFire = false;
}

void Panel::moveThird() {
  // The colour comes from the owner, so buttons that pulse together stay in step.
  const KxColor pulse = mpOwner ? mpOwner->mBlinkColor : KxColor(0, 0, 0, 0);
  auto pulseOn = [&](cGUIInstAnimation* b) {
    if (!b) return;
    b->setAmbientColor(pulse);
    b->setColorControl(0);
  };
  if (mPlayPulse) pulseOn(mpPlay);
  if (mChapterPulse) {
    pulseOn(mpNext);
    pulseOn(mpPrev);
  }
  moveAnimation();
}

void Panel::draw(cDraw* draw) {
  uAppGUI::draw(draw);
  for (cChapter& c : mChapterMarker) c.updateFireVisible();
}

// ---- markers, buttons and the message line ----

void Panel::setChapter(s32 n) {
  // The same chapter asks for no redraw. setChapterForce leaves out this test, and setChapterFire
  // also replays the arrival of the current marker.
  if (n == mChapter) return;
  mChapter = n;
  mRedraw = true;
}

void Panel::setChapterForce(s32 n) {
  mChapter = n;
  mRedraw = true;
}

void Panel::setChapterFire(s32 n) {
  mChapter = n;
  mRedraw = true;
  mFire = true;
}

s32 Panel::getChapterAt(const KxPoint& point) const {
  if (!mInputEnable) return -1;
  // The first marker hit wins; -1 means none, or that input is off.
  for (u32 i = 0; i < CHAPTER_NUM; ++i)
    if (isHitInstanceObject(mChapterMarker[i].getMarker(), OBJ_MARKER_TOUCH, point)) return s32(i);
  return -1;
}

bool Panel::isTriggerHit(cGUIInstAnimation* button, const KxPoint& point) {
  const cTouchBuffer* t = touch();
  if (!mInputEnable || !t || t->mTrigger != 1 || !button) return false;
  return isHitObject(button, point);
}

bool Panel::isPrevChapterHit(const KxPoint& point) {
  if (!isTriggerHit(mpPrev, point)) return false;
  // The test has an effect: each hit restarts the button's pulse.
  playFromStart(mpPrev, SEQ_PULSE);
  return true;
}

bool Panel::isNextChapterHit(const KxPoint& point) {
  if (!isTriggerHit(mpNext, point)) return false;
  playFromStart(mpNext, SEQ_PULSE);
  return true;
}

bool Panel::isPlayButtonHit(const KxPoint& point) const {
  // The cast is needed because isTriggerHit is not const. The button's look is left as it is,
  // unlike that of the chapter buttons.
  return const_cast<Panel*>(this)->isTriggerHit(mpPlay, point);
}

namespace {
void dimButton(cGUIInstAnimation* b, bool dim) {
  if (!b) return;
  b->setColorScale(dim ? kStartWaitColour : KxVector4::ONE);
  b->setColorControl(0);
}
}  // namespace

void Panel::setButtonDim(bool dim) {
  setPlayDim(dim);
  setChapterDim(dim);
}

void Panel::setPlayDim(bool dim) { dimButton(mpPlay, dim); }

void Panel::setChapterDim(bool dim) {
  dimButton(mpPrev, dim);
  dimButton(mpNext, dim);
}

void Panel::setPlayLook(u32 sequence) { play(mpPlay, s32(sequence)); }

void Panel::setPlayPulse(bool on) {
  mPlayPulse = on;
  // moveThird just stops writing the colour, so the last pulse colour would stay on the button if
  // it were not cleared here.
  if (!on && mpPlay) mpPlay->setAmbientColor(KxColor(0, 0, 0, 0));
}

void Panel::setChapterPulse(bool on) {
  mChapterPulse = on;
  if (on) return;
  for (cGUIInstAnimation* b : {mpNext, mpPrev})
    if (b) b->setAmbientColor(KxColor(0, 0, 0, 0));
}

void Panel::setArrowBlink(bool on) {
  mArrowBlink = on;
  refreshList();
}

void Panel::setArrowLook(bool on) {
  mArrowLook = on;
  refreshList();
}

void Panel::setChapterBlink(bool on) {
  // Uses play and not playMarker, which would leave a blinking marker as it is and so never end
  // the blink.
  for (cChapter& c : mChapterMarker) play(c.getMarker(), on ? SEQ_BLINK : SEQ_REST);
}

void Panel::setMarkerBlink(s32 index, bool on) {
  if (index < 0 || index >= s32(CHAPTER_NUM)) return;
  play(mChapterMarker[index].getMarker(), on ? SEQ_BLINK_ONE : SEQ_REST);
}

void Panel::setMessage(const char* text) {
  if (!mpMessageText) return;
  if (text && *text)
    mpMessageText->setMessage(text, u32(std::strlen(text)));
  else
    mpMessageText->clearMessage();
  // An empty or null text still makes the line visible, which undoes an earlier hideMessage.
  mpMessageText->setVisible(true);
}

void Panel::hideMessage() {
  if (mpMessageText) mpMessageText->setVisible(false);
}
