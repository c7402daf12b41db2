/*
 * Drives the extras index, a carousel of entries turned by arrows, drags or flicks, and leads to
 * the chosen entry's screen or back to the title. mOffset is the carousel's distance from rest:
 * the touch steps and the easing change it, and follow hands it to the index GUI. stepWait,
 * stepPress and drag share mTouchBegan, mDragging and mDragStart, which decide whether a touch
 * belongs to an entry or to the carousel. Leaving starts a fade in one step and asks for the new
 * area in a later one.
 */
#include "game/menu/aScrnExtraIOS.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "game/framework/cFlag.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraIndexGUI.h"

KX_DEFINE_DTI(aScrnExtraIOS, aAppArea, 0);

namespace {

using X = uIOSExtraIndexGUI;
// Tested in this order, the costumes first.
constexpr s32 HIT_ORDER[3] = {X::ENTRY_COSTUME, X::ENTRY_MOVIE, X::ENTRY_EVENT};
// Covers the six lowest bits; a value of 0x40 alone counts as no episode done.
constexpr u32 EPISODE_BITS = 0x3f;
constexpr s32 CHANGE_PARAM = 3;

const cTouchBuffer& touch() {
  static const cTouchBuffer none;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t ? *t : none;
}

f32 frameDelta() {
  const sMain* main = sMain::get();
  return main ? main->getDeltaTime() : 1.0f;
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}

bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}

// Fades picture and streams together, but the steps that follow wait only for isFadeBusy, which
// looks at the picture.
void leaveFade() {
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(aScrnExtraIOS::FADE_FRAMES);
  if (sAppSound* sound = sAppSound::get()) sound->stopAllStreamFade(aScrnExtraIOS::STREAM_FADE_MS);
}

bool isBackWaiting(const uBackBtnGUI* back) { return back && back->mRno == uBackBtnGUI::STEP_WAIT; }
bool isBackPressed(const uBackBtnGUI* back) { return back && (back->mBtnFlags & uBackBtnGUI::BTN_DECIDED); }

}  // namespace

// Looks the screens up by class name, so the strings must match the names the classes are defined
// under. An unknown entry or name gives null, which STEP_FADE_ENTRY answers by bringing the index
// back.
const KxDTI* aScrnExtraIOS::entryArea(s32 entry) {
  switch (entry) {
    case X::ENTRY_MOVIE:
      return KxDTI::findByName("aScrnExMoviecutIOS");
    case X::ENTRY_EVENT:
      return KxDTI::findByName("aScrnExEventcutIOS");
    case X::ENTRY_COSTUME:
      return KxDTI::findByName("aScrnExCostumeIOS");
    default:
      return nullptr;
  }
}

bool aScrnExtraIOS::isReady() {
  if (!aAppArea::isReady()) return false;
  if (sAppResource* resource = sAppResource::get(); resource && (resource->getFlag() & sAppResource::FLAG_ARCHIVE))
    resource->addArchive(sAppResource::LIST_MODE, ARCHIVE_PATH, false);
  return true;
}

void aScrnExtraIOS::start() {
  aAppArea::start();
  if (sAppUnit* units = sAppUnit::get()) {
    units->createIOSExtraIndexGUI();
    mpIndex = units->getIOSExtraIndexGUI();
    // A back button left over from another extras screen is reused, which is why end does not
    // delete it.
    if (!units->isExistBackBtnGUI()) units->createBackBtnGUI();
    mpBack = units->getBackBtnGUI();
  }
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  mRno = STEP_START;
}

void aScrnExtraIOS::end() {
  if (sAppUnit* units = sAppUnit::get()) units->deleteIOSExtraIndexGUI();
  aAppArea::end();
}

// Without valid system data nothing is locked or marked. Movies and event cuts are locked only
// when no episode bit is set and the title notice is 0 as well; either one opens both. The costume
// entry is not locked here, and its new mark shows until its flag is set, or when there are no
// flags at all.
void aScrnExtraIOS::setLocks() {
  X* index = mpIndex.get();
  if (!index || !nSaveData::isSystemDataValid()) return;
  const sAppSaveData* save = sAppSaveData::get();
  if (save && (save->getEpisodesDone() & EPISODE_BITS) == 0 && save->getNotice(sAppSaveData::NOTICE_TITLE) == 0) {
    index->lock(X::ENTRY_MOVIE);
    index->lock(X::ENTRY_EVENT);
  }
  const sAppFlag* flags = sAppFlag::get();
  index->showNewMark(X::ENTRY_COSTUME, !(flags && flags->mExtraNewFlag.is(aScrnExtraIOS::EXTRA_NEW_COSTUME)));
}

void aScrnExtraIOS::update() {
  X* index = mpIndex.get();
  uBackBtnGUI* back = mpBack.get();
  switch (mRno) {
    case STEP_START: {
      if (!index || !index->isReady()) return;
      setLocks();
      if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(FADE_FRAMES);
      if (back) back->open(false);
      if (sAppSound* sound = sAppSound::get()) {
        const s32 no = sound->getStreamNo(0, BGM_ROW);
        // A negative number means there is no stream to play. One that is already playing is left
        // to run, so returning to the index does not restart the music.
        if (no >= 0 && !sound->isStreamPlaying(0, no)) sound->playStream(0, no);
      }
      mRno = STEP_WAIT;
      return;
    }
    case STEP_WAIT:
      stepWait();
      return;
    case STEP_EASE:
      // The last unit is snapped to 0, which ends the easing and moves on to the arrows.
      if (mOffset > -1.0f && mOffset < 1.0f) {
        mOffset = 0.0f;
        mRno = STEP_ARROWS;
      } else {
        mOffset = aScrnTitleIOS::springStep(mOffset, EASE_SPRING, std::min(frameDelta(), 1.0f));
      }
      follow();
      return;
    case STEP_ARROWS:
      // A pressed arrow finishes its animation before both arrows go back to normal and touches
      // are read again.
      if (index && !index->isArrowAnimEnd()) return;
      if (index) {
        index->playArrow(X::ARROW_NEXT, X::SEQ_NORMAL);
        index->playArrow(X::ARROW_PREV, X::SEQ_NORMAL);
      }
      // A finger held since before the turn must lift before it can drag again.
      mTouchBegan = false;
      mRno = STEP_WAIT;
      return;
    case STEP_PRESS:
      stepPress();
      return;
    case STEP_DECIDED:
      // The decided animation plays to its end before the fade starts.
      if (index && !index->isEntryAnimEnd()) return;
      leaveFade();
      mRno = STEP_FADE_ENTRY;
      return;
    case STEP_FADE_ENTRY:
      if (isFadeBusy()) return;
      if (sAppArea* area = sAppArea::get()) {
        // An entry whose screen is not in the program leaves nothing to
        // ask for: the index comes back instead of a blank screen.
        if (const KxDTI* next = entryArea(X::getFrontEntry())) {
          area->requestChangeArea(next, CHANGE_PARAM, FADE_FRAMES, -1.0f);
          mRno = STEP_CHANGING;
          return;
        }
      }
      if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(FADE_FRAMES);
      if (index) index->playAllNormal();
      if (back) back->open(false);
      mRno = STEP_WAIT;
      return;
    case STEP_FADE_TITLE:
      if (isFadeBusy()) return;
      if (sAppSaveData* save = sAppSaveData::get()) save->mCheckMode = 1;
      if (sAppArea* area = sAppArea::get()) area->requestCheckThenTitleMode(1, CHANGE_PARAM, FADE_FRAMES, -1.0f);
      mRno = STEP_CHANGING;
      return;
    default:
      return;
  }
}

void aScrnExtraIOS::stepWait() {
  X* index = mpIndex.get();
  uBackBtnGUI* back = mpBack.get();
  const cTouchBuffer& t = touch();
  bool mayDrag = true;
  // While the button is not waiting, dragging is off, but arrows and entries are still tested
  // below.
  if (!isBackWaiting(back)) {
    mTouchBegan = false;
    if (isBackPressed(back)) {
      back->close();
      leaveFade();
      X::setFrontEntry(X::ENTRY_FIRST_OPENING);
      mRno = STEP_FADE_TITLE;
      return;
    }
    mayDrag = false;
  }
  // A drag under way takes the whole touch, so arrows and entries under the moving finger do not
  // react.
  if (mayDrag && mDragging) {
    drag();
    return;
  }
  if (!index) return;
  for (const u32 arrow : {u32(X::ARROW_NEXT), u32(X::ARROW_PREV)}) {
    if (!index->isArrowHit(arrow)) continue;
    // An arrow under the finger ends the search even without a tap, so a touch held there neither
    // presses an entry nor starts a drag.
    if (t.mTap == 1) {
      index->playArrow(arrow, X::SEQ_DECIDED);
      if (arrow == X::ARROW_NEXT)
        turnNext();
      else
        turnPrev();
    }
    return;
  }
  for (const s32 e : HIT_ORDER) {
    if (!index->isEntryHit(e) || t.mOn != 1) continue;
    // A locked entry does not look pressed but still enters STEP_PRESS, so that its release can
    // play the locked sound.
    if (!index->isLocked(e)) index->playPressed(e);
    mPressStart = t.mCurrent.x;
    mRno = STEP_PRESS;
    return;
  }
  if (mayDrag) drag();
}

// Follows the finger that came down on an entry. Held, it may turn into a drag; tapped or
// released, it decides the entry; off all entries, the press is cancelled.
void aScrnExtraIOS::stepPress() {
  X* index = mpIndex.get();
  if (!index) {
    mRno = STEP_WAIT;
    return;
  }
  const cTouchBuffer& t = touch();
  for (const s32 e : HIT_ORDER) {
    if (!index->isEntryHit(e)) continue;
    if (t.mOn == 1) {
      if (std::fabs(t.mCurrent.x - mPressStart) > PRESS_TRAVEL) {
        // The press was the start of a drag: the carousel follows the
        // finger from where it came down, and no entry takes this touch.
        index->setEntryTouch(false);
        index->playAllNormal();
        // Both flags must be set before drag runs: without mTouchBegan it would ignore the finger,
        // and without mDragging it would take the present position as the start and lose the
        // travel so far.
        mTouchBegan = true;
        mDragging = true;
        mDragStart = mPressStart;
        // Set before drag is called, because drag may turn the page and choose STEP_EASE, which
        // must not be overwritten.
        mRno = STEP_WAIT;
        drag();
      }
      return;
    }
    if (t.mTap == 1 || t.mRelease == 1) {
      if (index->isLocked(e)) {
        playSe(SE_LOCKED);
        mRno = STEP_WAIT;
      } else {
        if (uBackBtnGUI* back = mpBack.get()) back->close();
        playSe(SE_DECIDE);
        index->playDecided(e);
        mRno = STEP_DECIDED;
      }
      return;
    }
  }
  // Reached when no entry took the touch; entries accept touches again and lose their pressed
  // look.
  index->setEntryTouch(true);
  index->playAllNormal();
  mRno = STEP_WAIT;
}

// The offset gains a page width as the index steps on, so the new front page starts where it
// already stood. With a width of 500, a drag to -260 becomes 240 and STEP_EASE brings it to 0.
void aScrnExtraIOS::turnNext() {
  X* index = mpIndex.get();
  if (!index) return;
  mOffset += index->getPageWidth();
  index->next();
  playSe(SE_CURSOR);
  follow();
  mRno = STEP_EASE;
}

void aScrnExtraIOS::turnPrev() {
  X* index = mpIndex.get();
  if (!index) return;
  // The mirror of turnNext: with a width of 500, a drag to 260 becomes -240.
  mOffset -= index->getPageWidth();
  index->previous();
  playSe(SE_CURSOR);
  follow();
  mRno = STEP_EASE;
}

// Moves the carousel with the finger, turns it on a long drag or a flick, and otherwise springs it
// back to rest.
void aScrnExtraIOS::drag() {
  X* index = mpIndex.get();
  if (!index) return;
  const cTouchBuffer& t = touch();
  const f32 w = index->getPageWidth();
  // With mOld clear, an earlier drag is over and a new touch may begin one.
  if (t.mOld == 0) {
    mTouchBegan = true;
    mDragging = false;
    index->setEntryTouch(true);
  }
  if (t.mOn == 1 && mTouchBegan) {
    if (!mDragging) {
      mDragStart = t.mCurrent.x;
      mDragging = true;
    }
    mOffset = t.mCurrent.x - mDragStart;
    // Half a page is the turning point: with a width of 500, more than 250 to the right shows the
    // previous entry and more than 250 to the left the next. The turn calls follow itself, hence
    // the return.
    if (mOffset > w * 0.5f) {
      turnPrev();
      return;
    }
    if (mOffset < -w * 0.5f) {
      turnNext();
      return;
    }
  } else if (t.mLeft == 1) {
    turnNext();
    return;
  } else if (t.mRight == 1) {
    turnPrev();
    return;
  } else if (mOffset > -1.0f && mOffset < 1.0f) {
    // Settled with the finger up: the next touch may press an entry again.
    mOffset = 0.0f;
    mDragging = false;
    index->setEntryTouch(true);
  } else {
    mOffset = aScrnTitleIOS::springStep(mOffset, DRAG_SPRING, frameDelta());
  }
  follow();
}

// Hands mOffset to the index GUI, so code that changes the offset has to call this for the
// carousel to move.
void aScrnExtraIOS::follow() {
  if (X* index = mpIndex.get()) index->setOffset(mOffset);
}
