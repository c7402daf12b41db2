#include "game/special/uSpiritVision.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSpiritVision, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVision);

namespace {

// The segments of each kind: how many assertions a segment starts with and
// the backlog label of its first one.
struct Segment {
  s32 assertionNum;
  s32 backlogLabel;
};
constexpr Segment kKind0[] = {{3, 65}, {3, 68}, {3, -1}};
constexpr Segment kKind1[] = {{5, 77}, {5, 82}, {5, -1}, {5, -1}, {5, -1}, {5, -1}};
constexpr Segment kKind2[] = {{5, 87}, {5, 92}, {5, -1}};
constexpr Segment kKind3[] = {{5, 97}, {5, 102}, {6, -1}, {5, -1}, {5, -1}};
constexpr Segment kKind4[] = {{5, 108}, {5, -1}, {5, -1}};
constexpr Segment kKind6[] = {{3, 71}, {3, 74}, {3, -1}};
struct Kind {
  const Segment* segments;
  u32 segmentNum;
  u32 totalFrame;
  const char* messageName;
};
constexpr Kind kKinds[uSpiritVision::KIND_NUM] = {
    {kKind0, 3, 578, "spirit00"},  {kKind1, 6, 1080, "spirit20"}, {kKind2, 3, 390, "spirit21"},
    {kKind3, 5, 1500, "spirit40"}, {kKind4, 3, 790, "spirit41"},  {nullptr, 0, 0, nullptr},
    {kKind6, 3, 578, "spirit80"},
};
bool isKind(s32 kind) { return kind >= 0 && kind < uSpiritVision::KIND_NUM; }

// Tutorial steps that wait for the player, and those that run no routine.
bool isPlayerStep(s32 step) { return step == 2 || step == 4 || step == 7 || step == 14; }
bool isRoutineless(s32 step) { return step >= 9 && step <= 12; }

}  // namespace

u32 uSpiritVision::getChapterNum(s32 kind) { return isKind(kind) ? kKinds[kind].segmentNum : 0; }
u32 uSpiritVision::getTotalFrame(s32 kind) { return isKind(kind) ? kKinds[kind].totalFrame : 0; }

const char* uSpiritVision::getKindMessageName(s32 kind) { return isKind(kind) ? kKinds[kind].messageName : nullptr; }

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
  mRunState = RUN_PLAY;
  mRoutine.set(this, type == PLAY_TUTORIAL ? &uSpiritVision::routineTutorialPlay : &uSpiritVision::routinePlay, 0);
}

void uSpiritVision::setChapter(s32 chapter) {
  if (!isKind(mKind) || chapter < 0 || u32(chapter) >= kKinds[mKind].segmentNum) return;
  const Segment& s = kKinds[mKind].segments[chapter];
  mChapter = chapter;
  mAssertionMgr.reset(u32(chapter), s.backlogLabel);
  for (s32 n = 1; n <= s.assertionNum; ++n) mAssertionMgr.add(n, 0);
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
  if (!stepMovie() && mWatchOnly) endPlay();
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
  out.putS32(16, mChapter);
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
  mChapter = in.getS32(16);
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
