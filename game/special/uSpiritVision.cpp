#include "game/special/uSpiritVision.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sAppTouch.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/script/sScenario.h"
#include "engine/effect/uEffect2D.h"
#include "game/special/nSpirit.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"

KX_DEFINE_DTI(uSpiritVision, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVision);

namespace {

using nSpirit::isKind;


// Tutorial steps that wait for the player, and those that run no routine.
bool isPlayerStep(s32 step) { return step == 2 || step == 4 || step == 7 || step == 14; }
bool isRoutineless(s32 step) { return step >= 9 && step <= 12; }

}  // namespace

u32 uSpiritVision::getChapterNum(s32 kind) {
  const nSpirit::cSpiritKindInfo* info = nSpirit::getKindInfo(kind);
  return info ? u32(info->mSegmentNum) : 0;
}
u32 uSpiritVision::getTotalFrame(s32 kind) { return nSpirit::getFrameCount(kind); }

const char* uSpiritVision::getKindMessageName(s32 kind) {
  const nSpirit::cSpiritKindInfo* info = nSpirit::getKindInfo(kind);
  return info ? info->mpMessageName : nullptr;
}

uSpiritVision::~uSpiritVision() { releaseKindMessage(); }

void uSpiritVision::setup() {
  uAppUnit::setup();
  loadKindMessage();
}

void uSpiritVision::kill() {
  releaseKindMessage();
  uAppUnit::kill();
}

void uSpiritVision::loadKindMessage() {
  releaseKindMessage();
  const char* name = getKindMessageName(mKind);
  if (!name) return;
  char path[64];
  std::snprintf(path, sizeof path, "msg\\%s_jpn", name);
  mpKindMessage = uAppGUI::requestMessage(path);
}

void uSpiritVision::releaseKindMessage() { uAppGUI::releaseMessage(mpKindMessage); }

void uSpiritVision::move() {
  uAppUnit::move();
  mRoutine.run(this);
}

void uSpiritVision::startSpiritVision(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) {
    debugReport(&gKxDebugChannel, "uSpiritVision::startSpiritVision() Invalid mSpiritKind.\nmSpiritKind=%d\n", kind);
  }
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createSpiritVision();
  if (!units->isExistSpiritVision()) return;
  units->getSpiritVision()->mKind = kind;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_SPIRIT;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
}

void uSpiritVision::endSpiritVision() {
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND);
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSpiritVision();
    units->deleteSpiritAssertionChangeGUI();
  }
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_SPIRIT);
}

void uSpiritVision::startPlay(s32 type) {
  mPlayType = type;
  mWatchOnly = type != PLAY_INVESTIGATE;
  mTutorialNo = -1;
  mTutorialExecute = false;
  mStop = 0;
  mFinished = 0;
  mPlaySwitch = 0;
  mStartWait = true;
  mMovieFrame = 0.0f;
  mSkipRequest = SKIP_NONE;
  mSeeking = 0;
  initChapters();
  mRunState = RUN_PLAY;
  mRoutine.set(this, type == PLAY_TUTORIAL ? &uSpiritVision::routineTutorialPlay : &uSpiritVision::routinePlay, 0);
}

void uSpiritVision::setSegment(s32 segment) {
  const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, segment);
  if (!s) return;
  mSegment = segment;
  mAssertionMgr.reset(u32(segment), s->mBacklogLabel);
  for (s32 i = 0; i < s->mAssertionNum; ++i) {
    const cAssertionTag::Data& a = s->mpAssertion[i].mData;
    mAssertionMgr.add(a.mAssertNo, s32(a.mChangeNo));
  }
}

void uSpiritVision::startReplay(s32 frame) {
  mReplayFrame = frame;
  mTutorialExecute = false;
  mWatchOnly = 0;
  mMovieFrame = 0.0f;
  mRunState = RUN_REPLAY;
  mRoutine.set(this, &uSpiritVision::routineReplay, 0);
}

void uSpiritVision::endReplay() { mRoutine.set(this, &uSpiritVision::routineReplayEnd, 0); }

void uSpiritVision::restart() {
  mStop = 0;
  mRoutine.set(this, &uSpiritVision::routineRestart, 0);
}

void uSpiritVision::startTutorial(s32 step) {
  mWatchOnly = 0;
  if (step < 0 || step >= TUTORIAL_NUM) {
    mTutorialExecute = false;
    return;
  }
  mTutorialNo = step;
  mTutorialExecute = !isRoutineless(step);
  if (mTutorialExecute) mRoutine.set(this, &uSpiritVision::routineTutorial, 0);
}

void uSpiritVision::finishPlay() {
  if (mRoutine.get() == &uSpiritVision::routinePlay || mRoutine.get() == &uSpiritVision::routineTutorialPlay ||
      mRoutine.get() == &uSpiritVision::routineRestart)
    endPlay();
}

void uSpiritVision::finishTutorial() {
  if (mRoutine.get() == &uSpiritVision::routineTutorial) {
    mTutorialExecute = false;
    mRoutine.clear();
  }
}

bool uSpiritVision::stepMovie() {
  if (const uMovieSpiritualism* movie = mpMovie.get()) {
    mMovieFrame = f32(movie->getFrame());
    if (mMovieFrame > START_WAIT_FRAME) mStartWait = false;
    return !movie->isEnd();
  }
  mMovieFrame += getDeltaTime();
  if (mMovieFrame > START_WAIT_FRAME) mStartWait = false;
  return mMovieFrame < f32(getTotalFrame(mKind));
}

void uSpiritVision::endPlay() {
  mStop = 1;
  mFinished = 1;
  mStartWait = false;
  mRunState = RUN_IDLE;
  mRoutine.clear();
}

// A watched play ends with its movie; an investigated one when the
// pointing has judged.
void uSpiritVision::routinePlay() {
  if (!stepMovie() && mWatchOnly) {
    endPlay();
    return;
  }
  if (mpMovie) {
    updateChapterMarker();
    checkChapterSkip();
  }
}

void uSpiritVision::routineTutorialPlay() {
  if (!stepMovie()) endPlay();
}

void uSpiritVision::routineRestart() {
  mMovieFrame = 0.0f;
  mStartWait = true;
  mFinished = 0;
  mRunState = RUN_PLAY;
  mRoutine.set(this, mPlayType == PLAY_TUTORIAL ? &uSpiritVision::routineTutorialPlay : &uSpiritVision::routinePlay, 1);
}

void uSpiritVision::routineReplay() {
  mMovieFrame += getDeltaTime();
  if (mMovieFrame < f32(mReplayFrame)) return;
  mMovieFrame = f32(mReplayFrame);
  mRoutine.clear();  // paused at the frame
}

void uSpiritVision::routineReplayEnd() {
  mFinished = 1;
  mRunState = RUN_IDLE;
  mRoutine.clear();
}

void uSpiritVision::routineTutorial() {
  if (isPlayerStep(mTutorialNo)) return;
  mTutorialExecute = false;
  mRoutine.clear();
}

// Block: run state, kind (the second word), tutorial, finished, stop, play
// switch and watch-only bytes, chapter, play type, sense, play value, touch,
// hit id, assertion pair, then the assertion list.
namespace {
constexpr u32 kMgrAt = 56;
static_assert(kMgrAt + cSpiritAssertionMgr::SAVE_SIZE <= uSpiritVision::SAVE_SIZE);
}  // namespace

void uSpiritVision::saveState(cSaveBlock& out) const {
  out.putS32(0, mRunState);
  out.putS32(4, mKind);
  out.putS32(8, mTutorialNo);
  out.putU8(12, mFinished);
  out.putU8(13, mStop);
  out.putU8(14, mPlaySwitch);
  out.putU8(15, mWatchOnly);
  out.putS32(16, mSegment);
  out.putS32(20, mPlayType);
  out.putS32(24, mSense);
  out.putS32(28, mPlayValue);
  for (u32 i = 0; i < 3; ++i) out.putS32(32 + i * 4, mTouch[i]);
  out.putS32(44, mHitId);
  out.putS32(48, mAssertion[0]);
  out.putS32(52, mAssertion[1]);
  mAssertionMgr.saveState(out, kMgrAt);
}

bool uSpiritVision::checkState(const cSaveBlockView& in) {
  const s32 kind = in.getS32(4);
  return in.room() >= SAVE_SIZE && isKind(kind) && cSpiritAssertionMgr::checkState(in, kMgrAt);
}

bool uSpiritVision::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mRunState = in.getS32(0);
  mKind = in.getS32(4);
  mTutorialNo = in.getS32(8);
  mFinished = in.getU8(12);
  mStop = in.getU8(13);
  mPlaySwitch = in.getU8(14);
  mWatchOnly = in.getU8(15);
  mSegment = in.getS32(16);
  mPlayType = in.getS32(20);
  mSense = in.getS32(24);
  mPlayValue = in.getS32(28);
  for (u32 i = 0; i < 3; ++i) mTouch[i] = in.getS32(32 + i * 4);
  mHitId = in.getS32(44);
  mAssertion[0] = in.getS32(48);
  mAssertion[1] = in.getS32(52);
  mAssertionMgr.loadState(in, kMgrAt);
  return true;
}

bool uSpiritVision::isRestoring(const cSaveBlockView&) const { return false; }

// ---------------------------------------------------------------- chapters

void uSpiritVision::setMovie(uMovieSpiritualism* movie) { mpMovie = movie; }
uMovieSpiritualism* uSpiritVision::getMovie() const { return mpMovie.get(); }
void uSpiritVision::setAssertionPanel(uSubPanelAssertionSelectGUI* panel) { mpAssertionPanel = panel; }
uSubPanelAssertionSelectGUI* uSpiritVision::getAssertionPanel() const { return mpAssertionPanel.get(); }

s64 uSpiritVision::getNow() const {
  const uMovieSpiritualism* movie = mpMovie.get();
  return cSpiritChapterMgr::frameToUs(movie ? movie->getFrame() : u32(mMovieFrame));
}

void uSpiritVision::initChapters() {
  mTotalFrame = getTotalFrame(mKind);
  mChapterMgr.init(mTotalFrame);
}

void uSpiritVision::updateChapterMarker() {
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapter(mChapterMgr.getChapter(getNow()));
}

namespace {
const cTouchBuffer* touchBegun() {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t && t->mTrigger == 1 ? t : nullptr;
}
KxPoint touchPoint(const cTouchBuffer* t) { return KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}; }
}  // namespace

bool uSpiritVision::isPrevHit() const {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  const cTouchBuffer* t = touchBegun();
  return panel && t && panel->isPrevChapterHit(touchPoint(t));
}

bool uSpiritVision::isNextHit() const {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  const cTouchBuffer* t = touchBegun();
  return panel && t && panel->isNextChapterHit(touchPoint(t));
}

void uSpiritVision::checkChapterSkip() {
  if (mWatchOnly || mTotalFrame == 0) return;
  s32 marker = -1;
  const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  if (const cTouchBuffer* t = touchBegun(); t && panel) marker = panel->getChapterAt(touchPoint(t));
  const s64 target = marker >= 0 ? mChapterMgr.get(marker) : getSkipTime(getNow());
  requestSkip(target, false);
}

s64 uSpiritVision::getSkipTime(s64 t) {
  const u32 request = mSkipRequest;
  mSkipRequest = SKIP_NONE;
  if (isPrevHit() || request == SKIP_PREV) return mChapterMgr.getPrevTime(t);
  if (isNextHit() || request == SKIP_NEXT) return mChapterMgr.getNextTime(t);
  return cSpiritChapterMgr::NO_TIME;
}

bool uSpiritVision::requestSkip(s64 target, bool continuing) {
  if (target == cSpiritChapterMgr::NO_TIME) return false;
  mChapter = u32(mChapterMgr.getChapter(target));
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapterFire(s32(mChapter));
  // The main GUI's cover over the picture comes with the main GUI.
  if (!continuing)
    if (uMovieSpiritualism* movie = mpMovie.get()) movie->pause();
  mSeeking = 1;
  mSeekTime = target;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SKIP_SE_NO);
  mRoutine.set(this, &uSpiritVision::moveChapterSkip, 1);
  return true;
}

void uSpiritVision::moveChapterSkip() {
  uMovieSpiritualism* movie = mpMovie.get();
  // A press during the skip queues one more; the next button only while
  // there is a next chapter.
  if (mSkipRequest == SKIP_NONE && mTotalFrame != 0) {
    if (isPrevHit())
      mSkipRequest = SKIP_PREV;
    else if (isNextHit() && mChapterMgr.getNextTime(getNow()) != cSpiritChapterMgr::NO_TIME)
      mSkipRequest = SKIP_NEXT;
  }
  const bool pending = mSkipRequest != SKIP_NONE;
  // The seek waits for the movie at most into the second after the one it
  // was issued in.
  const bool seekWait = movie && movie->isSeeking() && nativeGetTime() <= mSeekClock;
  switch (mRno) {
    case 0:
      if (movie) movie->seek(mSeekTime);
      mSeekClock = nativeGetTime();
      mTimer = SKIP_SETTLE_FRAMES;
      mRno = 1;
      break;
    case 1:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f && !pending) break;
      mRno = 2;
      break;
    case 2:
      if (seekWait) break;
      mRno = 3;
      break;
    case 3:
      if (seekWait) break;
      mTimer = SKIP_HOLD_FRAMES;
      mRno = 4;
      break;
    case 4: {
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f && !pending) break;
      if (requestSkip(getSkipTime(getNow()), true)) break;
      mSeeking = 0;
      if (movie && !mPause) movie->resume();
      if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapter(s32(mChapter));
      returnFromSkip();
      break;
    }
    default: break;
  }
}

void uSpiritVision::returnFromSkip() {
  if (mTutorialNo == 14) {
    mRoutine.set(this, &uSpiritVision::routineTutorial, 1);
    return;
  }
  mRoutine.set(this, mPlayType == PLAY_TUTORIAL ? &uSpiritVision::routineTutorialPlay : &uSpiritVision::routinePlay, 1);
}
