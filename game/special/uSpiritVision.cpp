/*
 * Runs spirit vision as a chain of per-frame routines: a movie plays, the player pauses it, skips
 * between chapters or points at something, and the choice is judged against the segment's answers.
 * The set-up creates the parts and leaves the unit idle; a play mode, a tutorial step or a
 * positioned movie then installs the first routine. Each routine counts its steps in mRno and
 * hands over to the next one. Requests from the sub panel arrive as event bits and are answered
 * through its state and mAnswer. A save keeps the choice and the assertion list, and a restored
 * play starts its movie again.
 */
#include "game/special/uSpiritVision.h"

#include <cmath>
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sPad.h"
#include "engine/framework/sMain.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/movie/uMovie.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/nSpirit.h"
#include "game/special/rMovieHitData.h"
#include "game/special/uCaptionGUI.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritBGGUI.h"
#include "game/special/uSpiritMainGUI.h"
#include "game/special/uSpiritSensesGUI.h"
#include "game/special/uSpiritVisualCursorGUI.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"

KX_DEFINE_DTI(uSpiritVision, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVision);

namespace {

using nSpirit::isKind;

constexpr s32 SENSE_ICON_NUM = 16;
// The cast turns negative numbers into huge ones, so a single comparison rejects both -1 and 16
// while 0 to 15 pass.
bool isIcon(s32 senseNo) { return u32(senseNo) < u32(SENSE_ICON_NUM); }

constexpr f32 MAIN_COVER_FRAMES = 8.0f, MAIN_UNCOVER_FRAMES = 16.0f, END_COVER_FRAMES = 16.0f;
constexpr f32 OPEN_FRAMES = 20.0f, SAVE_WAIT_FRAMES = 8.0f;
constexpr s32 FINISHED_CHAPTER = 5;

void setSysFlag(u32 bit, bool on) {
  if (sAppFlag* f = sAppFlag::get()) on ? f->onFlag(0, bit) : f->offFlag(0, bit);
}
void setRenderMode(bool on) {
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(on);
}
void playSe(s32 kind, s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(kind, no);
}
uSubPanelCtrlGUI* controller() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
void setPanelState(s32 state) {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}
// True from the moment the state is queued in mStateNext, before getState reports it. The court
// record and save routines drop mBusy on this earlier sign.
bool isPanelStateTaken(const uSubPanelCtrlGUI* ctrl, s32 state) {
  return ctrl->getState() == state || ctrl->mStateNext == state;
}
void acknowledge(uSubPanelCtrlGUI* ctrl) {
  if (ctrl) ctrl->mAnswer = 1;
}
void setSkipButton(bool on) {
  if (sAppUnit* units = sAppUnit::get()) units->setSkipGUIDisp(on);
}
bool isSkipDecided() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isSkipDecided();
}
// A part on its line; false (the part deleted) when it cannot be added.
template <class T>
bool addPart(T* part, u32 line, cUnitRef<T>& ref) {
  // ref is written only after addUnit has succeeded. A failed part leaves the member as it was,
  // and the caller's raw pointer must not be used after a false result.
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(part, line, 0)) {
    delete part;
    return false;
  }
  ref = part;
  return true;
}
template <class R>
void endPart(R& ref) {
  // The reference is dropped at once, so a second call for the same part finds nothing to kill.
  // The ending routines and kill() can therefore both name the same parts.
  if (cUnit* u = ref.get()) u->kill();
  ref = nullptr;
}
// The movie runs: started and its player in the playing state.
bool isMoviePlaying(const uMovieSpiritualism* movie) {
  const uMovie* m = movie ? movie->getMovie() : nullptr;
  return movie && movie->isStarted() && m && m->getStatus() == uMovie::STATUS_PLAYING;
}
// The movie is over: no routine runs, no player, or it stopped by itself.
bool isMovieOver(const uMovieSpiritualism* movie) { return !movie || !movie->isExecute() || movie->isEnd(); }

}  // namespace

u32 uSpiritVision::getTotalFrame(s32 kind) { return nSpirit::getFrameCount(kind); }

const char* uSpiritVision::getKindMessageName(s32 kind) {
  const nSpirit::cSpiritKindInfo* info = nSpirit::getKindInfo(kind);
  return info ? info->mpMessageName : nullptr;
}

// The unit may go away in the middle of a play, so the system flag and the render mode are put
// back here too. releaseResources clears mpHitData and mpEffect as it releases them, so running it
// after kill() drops neither reference twice.
uSpiritVision::~uSpiritVision() {
  showEnd();
  releaseResources();
  releaseKindMessage();
}

uSpiritSensesGUI* uSpiritVision::getSensesGUI() const { return mpSensesGUI.get(); }
uSpiritMainGUI* uSpiritVision::getMainGUI() const { return mpMainGUI.get(); }
uSpiritBGGUI* uSpiritVision::getBGGUI() const { return mpBGGUI.get(); }
uCaptionGUI* uSpiritVision::getCaption() const { return mpCaption.get(); }
uSpiritVisualCursorGUI* uSpiritVision::getCursor() const { return mpCursor.get(); }

bool uSpiritVision::isEvent(const uSubPanelCtrlGUI* ctrl, u32 event) {
  // Events are bit numbers spread over 32-bit words: event 37 is bit 5 of mEventFlag[1]. A null
  // controller or a number of 64 and above reads as not set, which keeps the index at 0 or 1.
  return ctrl && event < 64 && (ctrl->mEventFlag[event / 32] >> (event % 32) & 1u) != 0;
}

// ------------------------------------------------------------ life cycle

void uSpiritVision::setup() {
  uAppUnit::setup();
  // A kind without segments has no movie. The flag makes updateStart show the background with its
  // timeline instead of waiting for a player that would not start.
  mNoTable = getSegmentNum(mKind) == 0;
  // A restored selection outlives the segment's fresh list.
  const u32 select = mPanelSelect;
  setSegment(mSegment);
  mPanelSelect = select;
  if (!mNoTable) loadKindMessage();
  const char* name = getDTI()->getName();

  if (sAppFade* fades = sAppFade::get()) {
    mpMasterFader[APP_DISP_M] = fades->mpMasterFader[APP_DISP_M].get();
    mpMasterFader[APP_DISP_S] = fades->mpMasterFader[APP_DISP_S].get();
  }
  // The later covers and openings run on these two faders, so the unit gives up when either is
  // absent, before it has created any part.
  if (!mpMasterFader[APP_DISP_M].get() || !mpMasterFader[APP_DISP_S].get()) {
    kill();
    return;
  }

  // A part that cannot be added ends the set-up with the later ones uncreated. The references may
  // therefore be empty, which is why the routines test them before use.
  if (!addPart(new uMovieSpiritualism, sAppUnit::LINE_GUI_00, mpMovie)) return;
  auto* panel = new uSubPanelAssertionSelectGUI(controller());
  panel->setPriority(PANEL_PRIORITY);
  if (!addPart(panel, sAppUnit::LINE_GUI_00, mpAssertionPanel)) return;
  if (!addPart(new uSpiritVisualCursorGUI, sAppUnit::LINE_GUI_01, mpCursor)) {
    debugReport(&gKxDebugChannel, "%s::setup() Can't created uSpiritVisualCursorGUI unit.\n", name);
    return;
  }
  auto* main = new uSpiritMainGUI;
  main->setPriority(MAIN_PRIORITY);
  if (!addPart(main, sAppUnit::LINE_GUI_00, mpMainGUI)) return;
  main->setShown(false);
  auto* bg = new uSpiritBGGUI;
  bg->setPriority(BG_PRIORITY);
  if (!addPart(bg, sAppUnit::LINE_GUI_01, mpBGGUI)) return;
  bg->setShown(false);
  if (!addPart(new uCaptionGUI, sAppUnit::LINE_GUI_01, mpCaption)) return;

  sResource* resources = sResource::get();
  for (u32 i = 0; i < 2; ++i) {
    auto* sch = new uScheduler;
    if (resources) {
      cResource* r = resources->requestResource(&rScheduler::DTI, TIMELINE_PATH[i], sResource::REQUEST_NOW);
      sch->setScheduler(kxCast<rScheduler>(r));
      if (r) r->release();  // the player holds its own reference
    }
    // Both timelines wait paused, hidden and at frame 0 until playTimeline wakes them.
    sch->setPause(true);
    sch->mLoop = false;
    sch->setFrame(0);
    if (i == 0) sch->mSpeed = 0.0f;
    sch->cUnit::setShown(false);
    sAppUnit* units = sAppUnit::get();
    if (!units || !units->addUnit(sch, sAppUnit::LINE_SCHEDULER, i == 0 ? TIMELINE_GROUPS : 0)) {
      delete sch;
      kill();
      return;
    }
    mpTimeline[i] = sch;
  }
  if (resources)
    mpEffect = kxCast<rEffect2D>(resources->requestResource(&rEffect2D::DTI, EFFECT_PATH, sResource::REQUEST_NOW));
  // The set-up ends without a routine: move() has nothing to run until setPlayMode, startTutorial,
  // positionMovie or a similar call installs one.
  mRoutine.clear();
  mRno = 0;
}

void uSpiritVision::kill() {
  // The parts are units of their own, added to the unit system separately, so ending this unit has
  // to kill each of them.
  endPart(mpMovie);
  killSensesGUI();
  endPart(mpAssertionPanel);
  endPart(mpMainGUI);
  endPart(mpBGGUI);
  endPart(mpCaption);
  endPart(mpCursor);
  for (auto& t : mpTimeline) endPart(t);
  endPart(mpRepeatEffect);
  releaseResources();
  releaseKindMessage();
  uAppUnit::kill();
}

void uSpiritVision::releaseResources() {
  if (mpHitData) mpHitData->release();
  mpHitData = nullptr;
  if (mpEffect) mpEffect->release();
  mpEffect = nullptr;
  uAppGUI::releaseMessage(mpCommonMessage);
}

void uSpiritVision::loadKindMessage() {
  // The old message goes first, because restoreData loads the message again after the set-up
  // already has.
  releaseKindMessage();
  const char* name = getKindMessageName(mKind);
  if (!name) return;
  char path[64];
  // The buffer takes 63 characters and eight of them are fixed text, so snprintf would cut a
  // message name longer than 55.
  std::snprintf(path, sizeof path, "msg\\%s_jpn", name);
  mpKindMessage = uAppGUI::requestMessage(path);
}

void uSpiritVision::releaseKindMessage() { uAppGUI::releaseMessage(mpKindMessage); }

void uSpiritVision::killSensesGUI() { endPart(mpSensesGUI); }

void uSpiritVision::move() {
  uAppUnit::move();
  // The routine runs before the repeat check, so an effect that it ends in this frame is neither
  // restarted nor heard again.
  mRoutine.run(this);
  if (mRepeatTimer > 0.0f) mRepeatTimer -= getDeltaTime();
  if (uEffect2D* effect = mpRepeatEffect.get(); effect && mRepeatTimer <= 0.0f) {
    effect->restart();
    playSe(SE_KIND, 1);
    mRepeatTimer = REPEAT_FRAMES;
  }
}

void uSpiritVision::moveThird() {
  uAppUnit::moveThird();
  // During a chapter skip the icons keep the frame they had. Otherwise they follow the movie, or
  // the last stored frame when there is no movie.
  if (isChapterSkip()) return;
  if (uSpiritSensesGUI* senses = mpSensesGUI.get()) {
    const uMovieSpiritualism* movie = mpMovie.get();
    senses->setFrame(movie ? f32(movie->getFrame()) : mMovieFrame);
  }
}

void uSpiritVision::startSpiritVision(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) {
    debugReport(&gKxDebugChannel, "uSpiritVision::startSpiritVision() Invalid mSpiritKind.\nmSpiritKind=%d\n", kind);
  }
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createSpiritVision();
  // createSpiritVision gives no result here, so the unit's existence is asked separately. Without
  // it neither the scenario flag is set nor the sound set loaded.
  if (!units->isExistSpiritVision()) return;
  units->getSpiritVision()->mKind = kind;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_SPIRIT;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
}

void uSpiritVision::endSpiritVision() {
  // The counterpart of startSpiritVision: it gives back the sound set, the unit and the scenario
  // flag that the start took, so the two calls belong in pairs.
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND);
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSpiritVision();
    units->deleteSpiritAssertionChangeGUI();
  }
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_SPIRIT);
}

// ------------------------------------------------------------ the screen

void uSpiritVision::coverM(f32 frames) {
  if (uMasterFader* f = mpMasterFader[APP_DISP_M].get()) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, frames);
}
void uSpiritVision::uncoverM(f32 frames) {
  // The fader's present colour is kept, so opening from a cover of another colour does not first
  // jump to black.
  if (uMasterFader* f = mpMasterFader[APP_DISP_M].get()) f->request(f->getColor(), 1.0f, 0.0f, frames);
}
bool uSpiritVision::isMasterIdle() const {
  // Done moving: a cover that has come to rest counts as idle.
  const uMasterFader* f = mpMasterFader[APP_DISP_M].get();
  // A missing fader counts as idle as well, so the routines that wait for a cover do not hang on
  // it.
  return !f || !f->isRunning();
}

void uSpiritVision::playTimeline(u32 i, f32 speed) {
  // Each call goes back to frame 0, so calling it on a running timeline starts that one over.
  // Speed 0, as subInReady passes, shows the timeline without moving it on.
  uScheduler* sch = getTimeline(i);
  if (!sch) return;
  sch->setPause(false);
  sch->setFrame(0);
  sch->mSpeed = speed;
  sch->cUnit::setShown(true);
}

void uSpiritVision::stopTimelines() {
  // Timeline 0 alone is stopped. Timeline 1, which playStopEffect starts, is left as it is.
  if (uScheduler* sch = getTimeline(0)) {
    sch->setPause(true);
    sch->cUnit::setShown(false);
  }
}

void uSpiritVision::setPanelInput(bool on) {
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setInputEnable(on);
}

void uSpiritVision::dimPanelButtons(bool dim) {
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setButtonDim(dim);
}

void uSpiritVision::loadHitData() {
  if (mpHitData) mpHitData->release();
  mpHitData = nullptr;
  const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, mSegment);
  sResource* resources = sResource::get();
  if (!s || !resources) return;  // no resource system: nothing to hit
  char path[96];
  std::snprintf(path, sizeof path, "%s%s", rMovieHitData::FOLDER, s->mpHitDataName ? s->mpHitDataName : "");
  cResource* r = resources->requestResource(&rMovieHitData::DTI, path, sResource::REQUEST_NOW);
  mpHitData = kxCast<rMovieHitData>(r);
  if (!mpHitData) {
    // A resource of another type casts to null but still carries the reference taken by the
    // request, so r is released even though mpHitData stays empty.
    if (r) r->release();
    // Files are data: the play goes on and no place is ever hit.
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::subInReady() Can't load MovieHit resource.\npath=%s\n", getDTI()->getName(),
                      path);
  }
}

void uSpiritVision::subInReady() {
  // Prepares a play behind black. The master fader covers in zero frames, and then the camera,
  // messages, hit data and senses GUI are replaced and the movie is asked to play. The opening is
  // left to the caller: updateStart uncovers the picture itself, while a positioned movie only
  // waits for the fader to rest.
  if (uMasterFader* f = mpMasterFader[APP_DISP_M].get()) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
  // The main GUI has its own cover, which moveHint for one leaves black. It is opened here, since
  // the master fader hides the picture now.
  if (uSpiritMainGUI* main = mpMainGUI.get()) main->fadeUncover(0.0f);
  setRenderMode(false);
  setSysFlag(SHOW_SYS_FLAG, true);
  mDecided = false;
  mAnswer = -1;
  useSecondCamera();
  playTimeline(0, 0.0f);
  uAppGUI::releaseMessage(mpCommonMessage);
  mpCommonMessage = uAppGUI::requestMessage(COMMON_MESSAGE);
  if (getSegmentNum(mKind) != 0) {
    mNoTable = false;
    loadHitData();
  } else {
    mNoTable = true;
    // With no segment there is nothing to point at, so the play is forced to watching. updateStart
    // reads the flag right after this call to choose the panel state.
    mWatchOnly = 1;
  }
  killSensesGUI();
  // The senses GUI is made anew for every play. Its set-up reads the kind and the label once, so
  // both are given before the unit is handed over.
  auto* senses = new uSpiritSensesGUI;
  senses->setKind(u32(mKind));
  const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, mSegment);
  if (!mNoTable && !mPlayOnce && s && s->mpLabelName) senses->setLabel(s->mpLabelName);
  senses->cUnit::setShown(false);
  // A false result means that addPart has already deleted the unit. When there is no unit system
  // at all the failure is expected and not reported.
  if (!addPart(senses, sAppUnit::LINE_GUI_00, mpSensesGUI) && sAppUnit::get())
    debugReport(&gKxDebugChannel, "%s::subInReady() mpSensesGUI add error.\n", getDTI()->getName());
  if (!mNoTable && s)
    if (uMovieSpiritualism* movie = mpMovie.get()) movie->play(s->mpMovieName);
  mPause = false;
  mSkipped = false;
}

void uSpiritVision::useSecondCamera() {
  sAppCamera* cameras = sAppCamera::get();
  if (!cameras) return;
  if (uFreeCamera* second = cameras->resetSecondCamera()) cameras->setMainViewCamera(second);
}

void uSpiritVision::giveBackCamera() {
  if (sAppCamera* cameras = sAppCamera::get()) cameras->setMainViewCamera(cameras->getDefaultCamera());
}

void uSpiritVision::showEnd() {
  // Reverses the flag and render mode of subInReady. It writes fixed values, so the destructor may
  // repeat what closePlay or the closing of a positioned movie has done.
  setSysFlag(SHOW_SYS_FLAG, false);
  setRenderMode(true);
}

// ------------------------------------------------------------ the plays

void uSpiritVision::setPlayMode(s32 type) {
  // PLAY_INVESTIGATE clears both flags, PLAY_ONCE sets both, and another type sets mWatchOnly
  // alone. updateStart and moveMain read them to choose the panel state, the icons and the way the
  // play ends.
  mWatchOnly = type != PLAY_INVESTIGATE;
  mPlayOnce = type == PLAY_ONCE;
  mTutorialNo = -1;
  mTutorial = false;
  mEnded = 0;
  mFinished = 0;
  // moveMain takes no panel event while this is set. updateStartWait is handed the movie's frame
  // to settle when the wait is over.
  mStartWait = true;
  mMovieFrame = 0.0f;
  mSkipRequest = SKIP_NONE;
  mSeeking = 0;
  if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->goHome();
  mPlayState = RUN_PLAY;
  mRoutine.set(this, type == PLAY_ONCE ? &uSpiritVision::movePlayOnceStart : &uSpiritVision::moveStart, 0);
}

// The opening shared by the normal, once-only and tutorial starts. It returns true while it still
// has work, and false in the frame that opens the picture, when the calling routine installs its
// successor. The steps are the cover, the preparation, and the wait for the movie and a short
// delay.
bool uSpiritVision::updateStart() {
  switch (mRno) {
    case 0:
      if (uMasterFader* f = mpMasterFader[APP_DISP_M].get()) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
      mRno = 1;
      return true;
    case 1:
      subInReady();
      // This has to follow subInReady, which can force mWatchOnly. Watching comes first in the
      // choice and gives PANEL_NONE; otherwise tutorial step 0 gives PANEL_TUTORIAL0, and any
      // other step or none gives PANEL_PLAY.
      setPanelState(mWatchOnly ? PANEL_NONE : mTutorialNo == 0 ? PANEL_TUTORIAL0 : PANEL_PLAY);
      mTimer = START_DELAY_FRAMES;
      if (mNoTable) {
        if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(true);
        playTimeline(0, 1.0f);
      }
      mRno = 2;
      return true;
    case 2: {
      const uMovieSpiritualism* movie = mpMovie.get();
      // The return comes before the timer is counted, so the delay begins only once the movie is
      // really playing. A kind without a table goes straight to the delay.
      if (!mNoTable && !isMoviePlaying(movie)) return true;
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) return true;
      initChapters();
      if (!mNoTable)
        if (sAppSound* sound = sAppSound::get()) sound->playStream(0, STREAM_REQUEST);
      uncoverM(OPEN_FRAMES);
      // Watching blacks out the second screen at once. A play with the panel opens that screen
      // only if it is covered, because the fade starts from full black and would flash on a screen
      // that is already open.
      if (uMasterFader* s = mpMasterFader[APP_DISP_S].get()) {
        if (mWatchOnly)
          s->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
        else if (s->isCover())
          s->request(s->getColor(), 1.0f, 0.0f, OPEN_FRAMES);
      }
      if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) {
        panel->setPlayLook(SEQ_PLAYING);
        panel->mRedraw = true;
        panel->setChapter(-1);
      }
      mBusy = false;
      if (!mPlayOnce)
        if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(true);
      if (uSpiritMainGUI* main = mpMainGUI.get()) main->setShown(true);
      return false;
    }
    default: return false;
  }
}

void uSpiritVision::moveStart() {
  if (updateStart()) return;
  mRoutine.set(this, &uSpiritVision::moveResume, 0);
}

void uSpiritVision::movePlayOnceStart() {
  if (updateStart()) return;
  mEnded = 0;
  mRoutine.set(this, &uSpiritVision::movePlayOnce, 0);
}

void uSpiritVision::movePlayOnce() {
  const uMovieSpiritualism* movie = mpMovie.get();
  // A missing movie counts as ended, so the wait cannot last forever. The end is reported through
  // mEnded alone: picture, camera and mPlayState stay as they are.
  if (movie && movie->isExecute() && !movie->isEnd()) return;
  mEnded = 1;
  mRoutine.clear();
}

void uSpiritVision::moveResume() {
  // The gate into moveMain after the opening, the court record or a save. It waits for the
  // controller and for the master fader to rest, settles the start wait from the movie's present
  // frame, and only then lets the play go on.
  if (mRno != 0) return;
  uMovieSpiritualism* movie = mpMovie.get();
  if (!movie) {
    // Without a movie there is nothing to go back to, so the play ends here as idle instead of
    // waiting in this routine.
    mRoutine.clear();
    mRno = 0;
    mPlayState = RUN_IDLE;
    return;
  }
  if (!controller()) return;
  updateChapterMarker();
  if (!isMasterIdle()) return;
  if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
  updateStartWait(f32(movie->getFrame()));
  setPanelInput(!mStartWait);
  if (mWatchOnly && isSkippable()) setSkipButton(true);
  mRoutine.set(this, &uSpiritVision::moveMain, 0);
}

void uSpiritVision::toPlayRoutine(u32 delay) { mRoutine.set(this, &uSpiritVision::moveMain, delay); }

void uSpiritVision::moveMain() {
  // The play's frame loop, in order of precedence: the movie's end, the skip of a watched movie,
  // then court record, play button, save, pointing and hint, and last a chapter skip. A request
  // that is taken returns at once, so one frame serves one request.
  updateChapterMarker();
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  uMovieSpiritualism* movie = mpMovie.get();
  // The last frame is kept so that the icons and getNow still have a position when the movie unit
  // is gone.
  if (movie) mMovieFrame = f32(movie->getFrame());
  if (isMovieOver(movie)) {
    finishMovie();
    if (mPlayOnce) {
      coverM(END_COVER_FRAMES);
      mRoutine.set(this, &uSpiritVision::moveEnd, 1);
    } else {
      // An investigation that nobody has answered loops: moveReplay starts the same movie again
      // and leads back here. A watched movie closes through moveWatchEnd.
      mRoutine.set(this, mWatchOnly ? &uSpiritVision::moveWatchEnd : &uSpiritVision::moveReplay, 1);
    }
    return;
  }
  if (mWatchOnly) {
    if (isSkippable() && isSkipDecided()) {
      setSkipButton(false);
      mSkipped = true;
      finishMovie();
      coverM(END_COVER_FRAMES);
      if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(false);
      mRoutine.set(this, &uSpiritVision::moveEnd, 1);
    }
    return;
  }
  updateStartWait(mMovieFrame);
  // With mTutorialNo at -1 the panel opens when the start wait is over. With a tutorial step it is
  // open during the wait too, though the events below are still passed over until mStartWait
  // clears.
  const bool open = !mStartWait || mTutorialNo != -1;
  setPanelInput(open);
  if (mTutorialNo != 4) dimPanelButtons(!open);
  if (mStartWait) return;
  // setMoviePause keeps the former pause in mPausePrev, by which the routine that follows decides
  // whether to resume. playStopEffect has to be called before the detour, because it does nothing
  // once mPause is set.
  auto detour = [&](void (uSpiritVision::*routine)()) {
    setMoviePause(true);
    mRoutine.set(this, routine, 1);
  };
  if (isEvent(ctrl, EV_CFILE)) {
    acknowledge(ctrl);
    // On a movie that is already paused playStopEffect makes no sound, so the press gets one of
    // its own.
    if (mPause) playSe(0, 7);
    mBusy = true;
    playStopEffect();
    detour(&uSpiritVision::moveCourtRecordWait);
    return;
  }
  if (isPlayButtonHit()) {
    pressPlayButton();
    return;
  }
  if (isEvent(ctrl, EV_SAVE)) {
    acknowledge(ctrl);
    mBusy = true;
    if (mPause) playSe(0, 7);
    playStopEffect();
    detour(&uSpiritVision::moveSave);
    return;
  }
  if (isEvent(ctrl, EV_POINT)) {
    acknowledge(ctrl);
    if (mPause) playSe(0, 1);
    mBusy = true;
    playStopEffect();
    detour(&uSpiritVision::movePointOutWait);
    return;
  }
  if (isHintReady() && isEvent(ctrl, EV_HINT)) {
    acknowledge(ctrl);
    mBusy = true;
    detour(&uSpiritVision::moveHint);
    return;
  }
  // While the controller holds a decision, a touch is not taken for a chapter skip as well.
  if (!ctrl->mIsDecided) checkChapterSkip();
}

void uSpiritVision::moveCourtRecordWait() {
  uSubPanelCtrlGUI* ctrl = controller();
  // Without a controller the wait falls through, and moveCourtRecord then waits for one itself.
  if (ctrl && !isEvent(ctrl, EV_CFILE_DONE)) return;
  mRoutine.set(this, &uSpiritVision::moveCourtRecord, 1);
}

void uSpiritVision::moveCourtRecord() {
  // Asks for the record's state, waits until the controller has reached it, then until it has left
  // it. The state found afterwards picks the way back: PANEL_POINTING leads to moveSenseSelect,
  // PANEL_PLAY to moveResume, and with any other state the routine keeps waiting.
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  switch (mRno) {
    case 0:
      // The selection is kept because openAssertionPanel opens the list at mPanelSelect.
      if (panel) mPanelSelect = panel->mScrollPos;
      setPanelState(PANEL_CFILE);
      if (panel) panel->setQuiet(true);
      mRno = 1;
      break;
    case 1:
      // The controller leaves the play's state only once this unit is no
      // longer busy: the taken request is enough.
      if (isPanelStateTaken(ctrl, PANEL_CFILE)) mBusy = false;
      if (ctrl->getState() == PANEL_CFILE) mRno = 2;
      break;
    case 2:
      if (ctrl->getState() == PANEL_CFILE) break;
      mRno = 3;
      break;
    default: {
      // The panel stays quiet until its own animation has finished, and only then is the next
      // routine chosen.
      if (panel && panel->isBusy()) break;
      if (panel) panel->setQuiet(false);
      const s32 state = ctrl->getState();
      if (state == PANEL_POINTING) {
        mRoutine.set(this, &uSpiritVision::moveSenseSelect, 1);
      } else if (state == PANEL_PLAY) {
        unpauseUnlessBefore();
        mRoutine.set(this, &uSpiritVision::moveResume, 1);
      }
      break;
    }
  }
}

void uSpiritVision::moveSave() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  switch (mRno) {
    case 0:
      if (panel) panel->setQuiet(true);
      mTimer = SAVE_WAIT_FRAMES;
      mRno = 1;
      break;
    case 1:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      // The selection has to be stored before the save state is requested, since saveState writes
      // mPanelSelect and not the panel's live scroll position.
      if (panel) mPanelSelect = panel->mScrollPos;
      setPanelState(PANEL_SAVE);
      mRno = 2;
      break;
    case 2:
      // mBusy is dropped as soon as the request is queued; waiting for the state itself would
      // block, as the controller stays in the play's state while this unit is busy.
      if (isPanelStateTaken(ctrl, PANEL_SAVE)) mBusy = false;
      if (ctrl->getState() == PANEL_SAVE) mRno = 3;
      break;
    case 3:
      if (ctrl->getState() == PANEL_SAVE) break;
      mRno = 4;
      break;
    default:
      if (panel && panel->isBusy()) break;
      if (panel) panel->setQuiet(false);
      // The movie resumes only if it was running before the save. A movie the player had paused
      // stays paused.
      if (!mPausePrev) setMoviePause(false);
      mRoutine.set(this, &uSpiritVision::moveResume, 1);
      break;
  }
}

void uSpiritVision::moveWatchEnd() {
  uSpiritMainGUI* main = mpMainGUI.get();
  // The fade is sampled before the switch, so a fade requested in one step is first waited for in
  // the next step, a frame later.
  const bool busy = main && main->isFadeBusy();
  switch (mRno) {
    case 0:
      // A kind without a table is covered at once and stays covered: the next step shows the
      // background and uncovers only when there was a movie.
      if (main) main->fadeCover(mNoTable ? 0.0f : MAIN_COVER_FRAMES);
      mRno = 1;
      break;
    case 1:
      if (busy) break;
      if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(false);
      if (!mNoTable) {
        if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(true);
        if (main) main->fadeUncover(MAIN_UNCOVER_FRAMES);
        playTimeline(0, 1.0f);
      }
      mRno = 2;
      break;
    case 2:
      if (busy) break;
      mTimer = WATCH_END_FRAMES;
      mRno = 3;
      break;
    case 3:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      mRno = 4;
      break;
    default:
      if (busy) break;
      // The master cover is requested before moveEnd is installed, because its first step waits
      // for that fade to come to rest and then hides the parts behind it.
      coverM(END_COVER_FRAMES);
      mRoutine.set(this, &uSpiritVision::moveEnd, 0);
      break;
  }
}

void uSpiritVision::moveReplay() {
  uSpiritMainGUI* main = mpMainGUI.get();
  uMovieSpiritualism* movie = mpMovie.get();
  // The steps below use the movie without further tests, so a play that has lost it ends here as
  // idle.
  if (!movie) {
    mRoutine.clear();
    mPlayState = RUN_IDLE;
    return;
  }
  const bool busy = main && main->isFadeBusy();
  // Loops the movie behind the main GUI's cover: cover, stop the movie, show the background and
  // its timeline, cover again, start the same movie, and uncover when it plays.
  switch (mRno) {
    case 0:
      if (main) main->fadeCover(MAIN_COVER_FRAMES);
      dimPanelButtons(true);
      mRno = 1;
      break;
    case 1:
      if (busy) break;
      if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapter(-1);
      movie->requestStop();
      mRno = 2;
      break;
    case 2:
      // The old run has to be over before step 5 calls play() on the same movie unit.
      if (movie->isExecute()) break;
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(false);
      if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(true);
      if (main) main->fadeUncover(MAIN_UNCOVER_FRAMES);
      playTimeline(0, 1.0f);
      mRno = 3;
      break;
    case 3:
      if (busy) break;
      mTimer = WATCH_END_FRAMES;
      mRno = 4;
      break;
    case 4:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      if (main) main->fadeCover(MAIN_COVER_FRAMES);
      mRno = 5;
      break;
    case 5: {
      if (busy) break;
      if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(false);
      // The timeline that ran forward while the background was shown now runs back, behind the
      // cover.
      if (uScheduler* sch = getTimeline(0)) sch->mSpeed = -1.0f;
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(true);
      const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, mSegment);
      if (s) movie->play(s->mpMovieName);
      mRno = 6;
      break;
    }
    default:
      if (!isMoviePlaying(movie)) break;
      if (main) main->fadeUncover(MAIN_COVER_FRAMES);
      // The restarted movie begins with its input closed, like a first start. The way on depends
      // on the tutorial: step 4 goes back to the point button, another step to the play button,
      // and no tutorial to moveMain.
      mStartWait = true;
      setPanelInput(false);
      if (mTutorialNo == -1)
        toPlayRoutine(0);
      else
        mRoutine.set(this, mTutorialNo == 4 ? &uSpiritVision::moveTutorialButtonSelect : &uSpiritVision::moveTutorialPlayButton, 0);
      break;
  }
}

void uSpiritVision::moveEnd() {
  switch (mRno) {
    case 0:
      // Callers that fade out request coverM before they install this routine, and this step waits
      // for that cover so that the parts vanish behind it. Hiding, stopping and closing then take
      // a frame each.
      if (!isMasterIdle()) break;
      if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(false);
      if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(false);
      mRno = 1;
      break;
    case 1:
      if (uMovieSpiritualism* movie = mpMovie.get()) movie->requestStop();
      killSensesGUI();
      endPart(mpRepeatEffect);
      if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->cUnit::setShown(false);
      if (uSpiritMainGUI* main = mpMainGUI.get()) main->setShown(false);
      mRno = 2;
      break;
    default: closePlay(); break;
  }
}

void uSpiritVision::closePlay() {
  // The last act shared by moveEnd and endPlay. The cleared routine and RUN_IDLE belong together:
  // finishPlay reads both to tell whether a play is still there to be ended.
  giveBackCamera();
  stopTimelines();
  mStartWait = false;
  mEnded = 1;
  mFinished = 1;
  showEnd();
  mRoutine.clear();
  mRno = 0;
  mPlayState = RUN_IDLE;
}

void uSpiritVision::setSegment(s32 segment) {
  const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, segment);
  // An unknown segment changes nothing: the former segment, list and selection stay.
  if (!s) return;
  mSegment = segment;
  // The list is rebuilt from the table with every assertion at its starting mChangeNo, so changes
  // made during play are lost. This is why a restored list is loaded after the set-up.
  mAssertionMgr.reset(u32(segment), s->mBacklogLabel);
  for (s32 i = 0; i < s->mAssertionNum; ++i) {
    const cAssertionTag::Data& a = s->mpAssertion[i].mData;
    mAssertionMgr.add(a.mAssertNo, s32(a.mChangeNo));
  }
  mPanelSelect = 0;
}

u32 uSpiritVision::getSegmentNum(s32 kind) {
  const nSpirit::cSpiritKindInfo* info = nSpirit::getKindInfo(kind);
  return info ? u32(info->mSegmentNum) : 0;
}

bool uSpiritVision::isPlaying() const {
  // This does not ask whether the movie runs. It is true during a chapter skip, the end of a watch
  // and a replay, and otherwise while the panel is busy.
  if (isChapterSkip() || isWatchEnd() || isReplay()) return true;
  // The panel's list and hold routines are its rest: only its animations hold.
  const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  return panel && panel->isBusy();
}

bool uSpiritVision::isOperable() const {
  // A positioned movie and a once-only play take no operation even while their routine runs. With
  // no routine at all the scenario decides.
  if (mPlayState == RUN_POSITIONED || mPlayOnce) return false;
  if (mRoutine.isExecute()) return true;
  const sScenario* s = sScenario::get();
  return s && s->isScriptOperable();
}

bool uSpiritVision::isMoviePaused() {
  const uSpiritVision* v = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
  // With no spirit vision unit in its slot the answer is true, the same as for a paused movie.
  return !v || v->mPause;
}

bool uSpiritVision::isHintReady() {
  const sScenario* s = sScenario::get();
  return s && s->mIsConsult && s->isSpiritHintFailed();
}

bool uSpiritVision::isSkippable() const {
  const sAppSaveData* save = sAppSaveData::get();
  if (!save) return false;
  // Skip mode 2 allows the skip whatever the kind. Otherwise the kind's own bit must be set, for
  // example bit 3 for kind 3. The range test refuses kinds outside 0 to 31 and keeps the shift
  // within 32 bits.
  if (save->getSkipMode() == 2) return true;
  return mKind >= 0 && mKind < 32 && (save->getSpiritSeenBits() >> u32(mKind) & 1u) != 0;
}

// ------------------------------------------------------------ the panel

void uSpiritVision::openAssertionPanel() {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  if (!panel) return;
  panel->clearAssertion();
  for (u32 i = 0; i < mAssertionMgr.mAssertionNum; ++i) {
    char label[cSpiritAssertionMgr::LABEL_SIZE];
    mAssertionMgr.getLabel(label, i);
    // An assertion whose text is missing is still added, with null. The panel's entries thus keep
    // the same numbers as mAssertionMgr, which is later indexed with the panel's mScrollPos.
    const s32 index = mpKindMessage ? mpKindMessage->getIndex(label) : -1;
    panel->addAssertion(index < 0 ? nullptr : mpKindMessage->getMessage(index));
  }
  const bool hint = isHintReady();
  panel->mHintEnable = hint;
  // mHintShown still holds the value of the previous opening here. mHintNow is therefore true only
  // for the opening at which the hint has newly become ready, and the next line but one updates
  // the memory.
  panel->mHintNow = hint && !mHintShown;
  panel->mHintDone = mHintUsed;
  mHintShown = hint;
  panel->open(mPanelSelect, false);
}

void uSpiritVision::showPanel() {
  mPanelShown = true;
  openAssertionPanel();
}
void uSpiritVision::hidePanel() {
  mPanelShown = false;
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->close();
}
void uSpiritVision::hidePanelForSelect() {
  // The step from the list to pointing: the list leaves and the cursor comes in. returnFromSelect
  // is its reverse, while hideSelect ends the pointing without bringing the list back.
  mPanelShown = false;
  mSelectShown = true;
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->leave();
  if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->startIn();
}
void uSpiritVision::showSelect() {
  mSelectShown = true;
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->reopen();
}
void uSpiritVision::hideSelect() {
  mSelectShown = false;
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->hide();
  if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->startOut();
}
void uSpiritVision::returnFromSelect() {
  mSelectShown = false;
  mPanelShown = true;
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->enter();
  if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->startOut();
}

void uSpiritVision::setMoviePause(bool on) {
  // One earlier state is remembered, not a stack. A running movie gives mPausePrev false and
  // mPause true, and the way back resumes it. A second call with true would record the pause
  // itself, and the movie would then stay paused.
  mPausePrev = mPause;
  mPause = on;
  if (uMovieSpiritualism* movie = mpMovie.get()) on ? movie->pause() : movie->resume();
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) {
    panel->mPause = on;
    panel->setPlayLook(on ? SEQ_PAUSED : SEQ_PLAYING);
    panel->mRedraw = true;
  }
}

void uSpiritVision::playStopEffect() {
  if (mPause) return;
  playTimeline(1, 1.0f);
  playSe(SE_KIND, 2);
}

bool uSpiritVision::pressPlayButton() {
  if (mPause) {
    playSe(0, 1);
  } else {
    const uMovieSpiritualism* movie = mpMovie.get();
    // A stop needs a movie that is really playing, so a press while the player is still starting
    // does nothing and returns false. A resume is accepted without this test.
    if (!movie || !movie->isReallyPlaying()) return false;
  }
  // Reached for a resume too, but mPause is still set then and playStopEffect returns at once, so
  // only a stop shows the effect.
  playStopEffect();
  setMoviePause(!mPause);
  return true;
}

void uSpiritVision::finishMovie() {
  // Used for a movie that ran out, one that was skipped and a play ended from outside, so a
  // skipped movie is marked as seen as well. The panel's input stays closed until a later start
  // opens it.
  setSkipButton(false);
  if (sAppSaveData* save = sAppSaveData::get(); save && mKind >= 0) save->setSpiritSeen(u32(mKind));
  mStartWait = true;
  setPanelInput(false);
  if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapter(FINISHED_CHAPTER);
}

// ------------------------------------------------------------ tutorials

namespace {
const char kNoController[] = "%s::%s() uSubPanelCtrlGUIが、取得できませんでした。\n";
// A state change in progress counts as busy. A missing controller counts as free, so the tutorial
// steps that wait on this go on without one.
bool isControllerBusy(const uSubPanelCtrlGUI* ctrl) { return ctrl && (ctrl->isBusy() || ctrl->isStateChanging()); }
}  // namespace

void uSpiritVision::reportNoController(const char* routine) const {
  // A missing controller is a broken screen, not a reason to end the game.
  nativeDebugPrintf(KX_DEBUG_ERROR, kNoController, getDTI()->getName(), routine);
}

void uSpiritVision::setTutorialHighlight(bool on) {
  const uSubPanelCtrlGUI* ctrl = controller();
  uSubPanelButtonGUI* bar = ctrl ? ctrl->getButtonGUI() : nullptr;
  if (cSubPanelButton* b = bar ? bar->getButtonAt(TUTORIAL_BUTTON_SLOT) : nullptr)
    b->setSequence(on ? SEQ_BUTTON_HIGHLIGHT : SEQ_BUTTON_REST);
}

void uSpiritVision::setButtonsLocked(bool on) {
  const uSubPanelCtrlGUI* ctrl = controller();
  uSubPanelButtonGUI* bar = ctrl ? ctrl->getButtonGUI() : nullptr;
  if (!bar) return;
  // positionMovie's routine locks these buttons and its closing routine unlocks them; the ordinary
  // end in closePlay does not touch them.
  for (s32 kind : LOCKED_KINDS) bar->setButtonDisable(kind, on);
}

void uSpiritVision::startTutorial(s32 step) {
  // The timed steps keep mTutorial set while their routine runs; steps 8, 9, 11 and 12 clear it at
  // once. Step 8 still installs a routine, so the movie can play on while a later step changes the
  // panel around it, and moveTutorialPlayButton reads the new mTutorialNo.
  mWatchOnly = 0;
  mTutorial = true;
  // A step out of range leaves mTutorialNo and a routine that is already running alone; mWatchOnly
  // has been cleared by then.
  if (step < 0 || step >= TUTORIAL_NUM) {
    mTutorial = false;
    return;
  }
  mTutorialNo = step;
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  switch (step) {
    case 0:
      mEnded = 0;
      mStartWait = true;
      mPlayState = RUN_PLAY;
      mRoutine.set(this, &uSpiritVision::moveTutorialStart, 0);
      break;
    case 4: mRoutine.set(this, &uSpiritVision::moveTutorialButtonSelect, 0); break;
    case 7: mRoutine.set(this, &uSpiritVision::moveTutorialSenseSelect, 0); break;
    case 8:
      if (panel) panel->setArrowLook(true);
      mEnded = 0;
      mStartWait = true;
      mPlayState = RUN_PLAY;
      mTutorial = false;
      mRoutine.set(this, &uSpiritVision::moveTutorialPlayStart, 0);
      break;
    case 9:
      if (panel) {
        panel->setPlayDim(false);
        panel->setPlayPulse(true);
      }
      mTutorial = false;
      break;
    case 10: break;  // the flag stays with no routine: the wait ends at once
    case 11:
      if (panel) panel->setChapterPulse(true);
      mTutorial = false;
      break;
    case 12:
      if (panel) {
        panel->setPlayDim(true);
        panel->setPlayPulse(false);
        panel->setChapterDim(false);
        panel->setChapterPulse(true);
        panel->setChapterBlink(true);
      }
      mTutorial = false;
      break;
    case 14: mRoutine.set(this, &uSpiritVision::moveTutorialChapter, 0); break;
    default: mRoutine.set(this, &uSpiritVision::moveTutorial, 0); break;
  }
}

// Steps 1-3, 5, 6, 13 and 15: a change, or a short wait and a change.
void uSpiritVision::moveTutorial() {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  uSubPanelCtrlGUI* ctrl = controller();
  auto done = [&] { mRoutine.clear(); };
  switch (mTutorialNo) {
    case 1:
      if (panel) panel->setArrowBlink(true);
      done();
      break;
    case 2:
      // Only the third assertion ends it, not any change of selection.
      if (panel && (panel->isBusy() || panel->mScrollPos != 2)) break;
      if (panel) panel->setArrowBlink(false);
      done();
      break;
    case 3:
    case 5:
      // The state is requested in one frame and the controller is asked from the next frame on, so
      // that the answer can already reflect the request.
      if (mRno == 0) {
        setPanelState(mTutorialNo == 3 ? PANEL_TUTORIAL_ONLY : PANEL_TUTORIAL_SELECT);
        mRno = 1;
        break;
      }
      if (isControllerBusy(ctrl)) break;
      if (mTutorialNo == 3)
        setTutorialHighlight(true);
      else if (panel)
        panel->mTutorial = true;
      done();
      break;
    case 6:
      if (panel) panel->mTutorial = false;
      setTutorialHighlight(true);
      done();
      break;
    case 13:
      if (panel) {
        panel->setChapterPulse(false);
        panel->setChapterBlink(false);
      }
      // The target is chosen away from the present chapter, so that reaching it takes a skip: from
      // chapter 4 the marker of 1 blinks, from chapter 2 that of 3. Step 14 waits for this number.
      // Without a panel it is 3.
      mTutorialChapter = panel && panel->mChapter >= 3 ? 1 : 3;
      if (panel) panel->setMarkerBlink(s32(mTutorialChapter), true);
      done();
      break;
    case 15:
      if (mRno == 0) {
        setPanelState(PANEL_NONE);
        mRno = 1;
        break;
      }
      if (isControllerBusy(ctrl)) break;
      mRoutine.set(this, &uSpiritVision::moveEnd, 0);
      break;
    default: done(); break;
  }
}

void uSpiritVision::moveTutorialStart() {
  if (updateStart()) return;
  mRoutine.set(this, &uSpiritVision::moveTutorialWatch, 0);
}

void uSpiritVision::moveTutorialWatch() {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  if (panel) {
    panel->setPlayDim(true);
    panel->setChapterDim(true);
  }
  updateChapterMarker();
  const uMovieSpiritualism* movie = mpMovie.get();
  // The lesson stops the movie at TUTORIAL_PAUSE_FRAME, or at its end if that comes sooner. A
  // missing movie does not hold it up.
  if (movie && movie->getFrame() < u32(TUTORIAL_PAUSE_FRAME) && !isMovieOver(movie)) return;
  playStopEffect();
  setMoviePause(true);
  mRoutine.clear();
}

void uSpiritVision::moveTutorialButtonSelect() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) {
    reportNoController("moveTutorialButtonSelect");
    mRoutine.clear();
    return;
  }
  updateChapterMarker();
  uMovieSpiritualism* movie = mpMovie.get();
  switch (mRno) {
    case 0:
      setMoviePause(false);
      ctrl->mAnswer = ACK_RESET;
      mRno = 1;
      break;
    case 1:
      setTutorialHighlight(true);
      // A movie that runs out before the press is played again. mTutorialNo is still 4, so
      // moveReplay leads back to this routine.
      if (isMovieOver(movie)) {
        mStartWait = true;
        if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->setChapter(FINISHED_CHAPTER);
        mRoutine.set(this, &uSpiritVision::moveReplay, 1);
        break;
      }
      if (movie) updateStartWait(f32(movie->getFrame()));
      if (mStartWait) break;
      if (!isEvent(ctrl, EV_POINT)) break;
      playStopEffect();
      setMoviePause(true);
      setTutorialHighlight(false);
      ctrl->mAnswer = ACK_TAKEN;
      mRno = 2;
      break;
    default: {
      if (!isEvent(ctrl, EV_POINT_DONE)) break;
      const uSpiritSensesGUI* senses = mpSensesGUI.get();
      // The movie has been paused since the press, so this asks whether the press came at the
      // right moment: the answer is 0 if either of the first two hit areas of icon 0 is visible,
      // otherwise -1. Where the cursor stands plays no part.
      mAnswer = senses && (senses->isHitVisible(0, 0) || senses->isHitVisible(0, 1)) ? 0 : -1;
      const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
      mAssertionTag = mAssertionMgr.getAssertion(panel ? panel->mScrollPos : 0).mTag;
      mSenseTag.mData = nSpirit::NO_SENSE;
      mHitId = -1;
      ctrl->mIsDecided = false;
      ctrl->releaseDecided();
      mRoutine.clear();
      break;
    }
  }
}

void uSpiritVision::moveTutorialSenseSelect() {
  // Pointing as in moveSenseSelect, but without a way to cancel or to open the court record. A
  // wrong answer gives the decision back to the controller and clears the routine with mAnswer at
  // -1; a right one goes on to the objection.
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) {
    reportNoController("moveTutorialSenseSelect");
    mRoutine.clear();
    return;
  }
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  if (mRno == 0) {
    if (panel) panel->mTutorial = false;
    setTutorialHighlight(true);
    ctrl->mAnswer = ACK_RESET;
    if (panel) {
      const uCaptionGUI* caption = mpCaption.get();
      panel->setMessage(caption ? caption->getCaptionText(POINT_CAPTION) : nullptr);
    }
    mRno = 1;
    return;
  }
  if (!ctrl->mIsDecided) {
    moveCursor();
    updateSense();
  }
  if (!isEvent(ctrl, EV_POINT_DONE)) return;
  setTutorialHighlight(false);
  if (panel) panel->mTutorial = false;
  mAnswer = judge();
  if (mAnswer == -1) {
    ctrl->mIsDecided = false;
    ctrl->releaseDecided();
    if (panel) panel->hideMessage();
    mRoutine.clear();
    return;
  }
  if (!isIcon(mSenseTag.mData.mSenseNo)) {
    const KxVector4 at = mpCursor.get() ? mpCursor->getPosition() : KxVector4(0.0f, 0.0f, 0.0f, 0.0f);
    mPointPos = KxVector3(at.x, at.y, at.z);
  }
  // moveObjection judges once more. The assertion, the sense and the hit id stay as they are in
  // between, so it reaches the same answer.
  mRoutine.set(this, &uSpiritVision::moveObjection, 1);
}

void uSpiritVision::moveTutorialPlayStart() {
  if (updateStart()) return;
  mRoutine.set(this, &uSpiritVision::moveTutorialPlayButton, 0);
}

void uSpiritVision::moveTutorialPlayButton() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) {
    // The original's text names the button routine here too.
    reportNoController("moveTutorialButtonSelect");
    mRoutine.clear();
    return;
  }
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  setPanelInput(false);
  updateChapterMarker();
  uMovieSpiritualism* movie = mpMovie.get();
  switch (mRno) {
    case 0:
      setMoviePause(false);
      if (panel) {
        panel->setChapterDim(true);
        // Steps 9 and 10 are about the play button, so it is not dimmed for them when a replay
        // brings this routine back to its first step.
        if (mTutorialNo != 9 && mTutorialNo != 10) panel->setPlayDim(true);
      }
      mRno = 1;
      break;
    case 1:
      if (!isMasterIdle()) break;
      if (mTutorialNo == 10 && panel) {
        panel->setPlayDim(false);
        panel->setPlayPulse(true);
      }
      mRno = 2;
      break;
    case 2: {
      if (isMovieOver(movie)) {
        mStartWait = true;
        if (panel) {
          panel->setPlayPulse(false);
          panel->setChapter(FINISHED_CHAPTER);
        }
        mRoutine.set(this, &uSpiritVision::moveReplay, 1);
        break;
      }
      if (movie) updateStartWait(f32(movie->getFrame()));
      if (mStartWait) break;
      // The press may come as the controller's event or as a touch on the panel's own button. Only
      // the controller's event is acknowledged.
      const bool bar = isEvent(ctrl, EV_PLAY);
      if (!bar && !isPlayButtonHit()) break;
      playStopEffect();
      setMoviePause(true);
      if (bar) ctrl->mAnswer = ACK_TAKEN;
      mRno = 3;
      break;
    }
    case 3:
      if (panel) {
        panel->setPlayDim(true);
        panel->setPlayPulse(false);
      }
      mTimer = PLAY_BUTTON_HOLD_FRAMES;
      // The pressed look is held for PLAY_BUTTON_HOLD_FRAMES before the decision is released and
      // the routine cleared, which marks the step as over.
      mRno = 4;
      break;
    default:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      ctrl->mIsDecided = false;
      ctrl->spiritDim(true);
      mRoutine.clear();
      break;
  }
}

void uSpiritVision::moveTutorialChapter() {
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  // The arrival is tested before a new skip is looked for. A skip goes through moveChapterSkip,
  // and returnFromSkip leads back here because mTutorialNo is 14, until the wanted chapter is
  // reached.
  if (!panel || panel->mChapter == s32(mTutorialChapter)) {
    if (panel) {
      panel->setMarkerBlink(s32(mTutorialChapter), false);
      panel->setChapterDim(true);
    }
    mRoutine.clear();
    return;
  }
  checkChapterSkip();
}

void uSpiritVision::positionMovie(s32 frame) {
  // A negative frame counts as 0. RUN_POSITIONED marks the run as a still picture: isOperable
  // refuses it, and finishPlay leaves it to closePositionedMovie.
  mTutorialFrame = u32(frame < 0 ? 0 : frame);
  mWatchOnly = 0;
  mTutorial = false;
  mPlayState = RUN_POSITIONED;
  mRoutine.set(this, &uSpiritVision::movePositionMovie, 0);
}

void uSpiritVision::movePositionMovie() {
  uMovieSpiritualism* movie = mpMovie.get();
  // Brings the movie to rest at mTutorialFrame: prepare, wait until it plays, pause it after a
  // short delay, wait again and then seek. The seek is made on a player that has already started
  // and been paused.
  switch (mRno) {
    case 0:
      subInReady();
      setButtonsLocked(true);
      mRno = 1;
      break;
    case 1:
      if (!isMoviePlaying(movie)) break;
      initChapters();
      mTimer = POSITION_WAIT_FRAMES;
      mRno = 2;
      break;
    case 2:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      if (movie) movie->pause();
      if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(true);
      if (uSpiritMainGUI* main = mpMainGUI.get()) main->setShown(true);
      mTimer = POSITION_WAIT_FRAMES;
      mRno = 3;
      break;
    case 3:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f || (movie && movie->isSeeking())) break;
      if (movie) movie->seek(cSpiritChapterMgr::frameToUs(mTutorialFrame));
      mRno = 4;
      break;
    case 4:
    case 5:
    case 6:
      // The seek is asked three times whether it is over, a frame apart.
      if (movie && movie->isSeeking()) break;
      ++mRno;
      break;
    default:
      if (!isMasterIdle()) break;
      mRoutine.clear();
      break;
  }
}

void uSpiritVision::closePositionedMovie() { mRoutine.set(this, &uSpiritVision::moveClosePositionedMovie, 0); }

void uSpiritVision::moveClosePositionedMovie() {
  // The counterpart of movePositionMovie, done in a single frame once the master fader rests. It
  // sets mEnded but not mFinished, and it gives the locked buttons back.
  if (!isMasterIdle()) return;
  if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
  if (uSpiritSensesGUI* senses = mpSensesGUI.get()) senses->cUnit::setShown(false);
  if (uMovieSpiritualism* movie = mpMovie.get()) movie->requestStop();
  killSensesGUI();
  if (uSpiritMainGUI* main = mpMainGUI.get()) main->setShown(false);
  giveBackCamera();
  stopTimelines();
  mEnded = 1;
  showEnd();
  setButtonsLocked(false);
  mRoutine.clear();
  mPlayState = RUN_IDLE;
}

void uSpiritVision::finishTutorial() {
  mEnded = 0;
  mRoutine.set(this, &uSpiritVision::moveFinishTutorial, 0);
}

void uSpiritVision::moveFinishTutorial() {
  // The routine is replaced in the same call, so the cover is requested just once; moveEnd would
  // otherwise be chased by a new fade in every frame.
  coverM(FINISH_COVER_FRAMES);
  mRoutine.set(this, &uSpiritVision::moveEnd, 1);
}

void uSpiritVision::finishPlay() {
  // Only a normal play that is still running is ended here. An idle unit has nothing to close, and
  // a positioned movie has its own closing routine.
  if (mRoutine.isExecute() && mPlayState == RUN_PLAY) endPlay();
}

// A play's end at once: the end routine's work without its fades.
void uSpiritVision::endPlay() {
  finishMovie();
  if (uMovieSpiritualism* movie = mpMovie.get()) movie->requestStop();
  killSensesGUI();
  if (uSpiritMainGUI* main = mpMainGUI.get()) main->setShown(false);
  if (uSpiritBGGUI* bg = mpBGGUI.get()) bg->setShown(false);
  closePlay();
}

// ---------------------------------------------------------------- save

// The block: play state, kind, segment, the choice (decision and hint
// bytes, sense, hit id, place, assertion, answer), the list and the panel's
// selection; reserved words stay 0.
void uSpiritVision::saveState(cSaveBlock& out) const {
  // The byte offsets are the format shared with checkState and loadState, so a field moved here
  // has to move in those two as well.
  out.putU32(0, u32(mPlayState));
  out.putS32(4, mKind);
  out.putS32(8, mSegment);
  out.putU8(16, mDecided ? 1 : 0);
  out.putU8(17, mHintShown ? 1 : 0);
  out.putU8(18, mHintUsed ? 1 : 0);
  const cSenseTag::Data& t = mSenseTag.mData;
  out.putS32(20, t.mSenseNo);
  out.putU32(24, t.mEvolve);
  out.putS32(28, t.mSenseKind);
  out.putS32(32, t.mSenseWaveKind);
  out.putS32(36, mHitId);
  out.putF32(48, mPointPos.x);
  out.putF32(52, mPointPos.y);
  out.putF32(56, mPointPos.z);
  out.putS32(72, mAssertionTag.mData.mAssertNo);
  out.putU32(76, mAssertionTag.mData.mChangeNo);
  out.putS32(80, mAnswer);
  mAssertionMgr.saveState(out, MGR_AT);
  out.putU32(196, mPanelSelect);
}

bool uSpiritVision::checkState(const cSaveBlockView& in) {
  // loadState calls this before it writes anything, so a block that fails leaves the unit
  // unchanged.
  if (in.room() < BLOCK_SIZE) return false;
  const s32 kind = in.getS32(4);
  // Read as unsigned, a negative segment becomes a huge number: -1 turns into 4294967295 and fails
  // the range test below.
  const u32 segment = in.getU32(8);
  // A kind without a segment table keeps segment 0.
  const bool segmentOk = segment < getSegmentNum(kind) || (segment == 0 && getSegmentNum(kind) == 0);
  return isKind(kind) && segmentOk && in.getU32(0) <= u32(RUN_POSITIONED) && in.getU32(196) < PANEL_SELECT_MAX &&
         cSpiritAssertionMgr::checkState(in, MGR_AT);
}

bool uSpiritVision::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mPlayState = s32(in.getU32(0));
  mSegment = in.getS32(8);
  mDecided = in.getU8(16) != 0;
  mHintShown = in.getU8(17) != 0;
  mHintUsed = in.getU8(18) != 0;
  mSenseTag.mData = cSenseTag::Data{in.getS32(20), in.getU32(24), in.getS32(28), in.getS32(32)};
  mHitId = in.getS32(36);
  mPointPos = KxVector3(in.getF32(48), in.getF32(52), in.getF32(56));
  mAssertionTag.mData = cAssertionTag::Data{in.getS32(72), in.getU32(76)};
  mAnswer = in.getS32(80);
  mPanelSelect = in.getU32(196);
  // resumePlay works through its steps over several calls, so a newly loaded block has to begin at
  // step 0 again.
  mRestoreStep = 0;
  return true;
}

void uSpiritVision::restoreData(const cSaveBlockView& in) {
  loadKindMessage();
  mAssertionMgr.loadState(in, MGR_AT);
}

bool uSpiritVision::restoreState(const cSaveBlockView& in) {
  // The set-up fills the segment's list: the block's comes after it.
  if (getBeFlag() == STATE_NEW) return true;
  // A true result asks for another call and false means done. A running play has to be started
  // again over several frames, while in any other state filling in the data is enough.
  if (mPlayState == RUN_PLAY) return resumePlay(in);
  restoreData(in);
  return false;
}

bool uSpiritVision::resumePlay(const cSaveBlockView& in) {
  uSubPanelCtrlGUI* ctrl = controller();
  switch (mRestoreStep) {
    case 0:
      restoreData(in);
      openAssertionPanel();
      // The play ignores the panel until the movie is back.
      if (ctrl) ctrl->mIsDecided = true;
      mRestoreStep = 1;
      return true;
    case 1: {
      const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
      // This waits for the panel's opening to finish. Selecting and holding are the routines it
      // rests in, so they do not count.
      if (panel && panel->isRoutine() && !panel->isSelecting() && !panel->isHolding()) return true;
      mStartWait = true;
      // The block holds no movie frame, so the restored play begins at the start of its movie with
      // the saved assertions and selection.
      setPlayMode(PLAY_INVESTIGATE);
      if (ctrl) ctrl->mIsDecided = false;
      mRestoreStep = 2;
      return false;
    }
    // After step 2 the answer stays false, so a further call does not start the play a second
    // time.
    default: return mRestoreStep != 2;
  }
}

// ---------------------------------------------------------------- chapters

void uSpiritVision::setMovie(uMovieSpiritualism* movie) { mpMovie = movie; }
uMovieSpiritualism* uSpiritVision::getMovie() const { return mpMovie.get(); }
void uSpiritVision::setAssertionPanel(uSubPanelAssertionSelectGUI* panel) { mpAssertionPanel = panel; }
uSubPanelAssertionSelectGUI* uSpiritVision::getAssertionPanel() const { return mpAssertionPanel.get(); }

s64 uSpiritVision::getNow() const {
  const uMovieSpiritualism* movie = mpMovie.get();
  // Chapter times use the unit of frameToUs and not frame numbers, so a value from here may be
  // compared with mSeekTime but not with mMovieFrame.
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
  // The button tests go through mTrigger and not mOn, so a finger that stays down does not press
  // again in every frame.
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

bool uSpiritVision::isPlayButtonHit() const {
  const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  const cTouchBuffer* t = touchBegun();
  return panel && t && panel->isPlayButtonHit(touchPoint(t));
}

void uSpiritVision::checkChapterSkip() {
  // Chapters are closed to a watched movie, and a total of 0 frames means there are none to skip
  // to.
  if (mWatchOnly || mTotalFrame == 0) return;
  s32 marker = -1;
  const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  if (const cTouchBuffer* t = touchBegun(); t && panel) marker = panel->getChapterAt(touchPoint(t));
  // A touched marker wins over the previous and next buttons. If nothing was pressed the target is
  // NO_TIME, which requestSkip turns down without any effect.
  const s64 target = marker >= 0 ? mChapterMgr.get(marker) : getSkipTime(getNow());
  requestSkip(target, false);
}

s64 uSpiritVision::getSkipTime(s64 t) {
  const u32 request = mSkipRequest;
  // Reading the queued request also removes it, so one queued press leads to one skip. The
  // previous button is tested before the next one, and NO_TIME comes back when neither applies.
  mSkipRequest = SKIP_NONE;
  if (isPrevHit() || request == SKIP_PREV) return mChapterMgr.getPrevTime(t);
  if (isNextHit() || request == SKIP_NEXT) return mChapterMgr.getNextTime(t);
  return cSpiritChapterMgr::NO_TIME;
}

bool uSpiritVision::requestSkip(s64 target, bool continuing) {
  // continuing is true when one skip follows another, where the movie is already paused. The movie
  // is paused directly and not through setMoviePause, so mPause keeps the player's own choice, and
  // moveChapterSkip reads it to decide whether to resume.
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
  // A queued press cuts the two timed waits short but not the waits for the seek.
  const bool pending = mSkipRequest != SKIP_NONE;
  // The seek waits for the movie at most into the second after the one it
  // was issued in.
  const bool seekWait = movie && movie->isSeeking() && nativeGetTime() <= mSeekClock;
  switch (mRno) {
    case 0:
      if (movie) movie->seek(mSeekTime);
      // This reading limits the wait: a seek issued when the clock reads 100 is waited for while
      // it still reads 100, and given up from 101 on.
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
      // The seek is asked again a frame later, so two tests have to find it over before the hold
      // begins.
      if (seekWait) break;
      mTimer = SKIP_HOLD_FRAMES;
      mRno = 4;
      break;
    case 4: {
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f && !pending) break;
      // A queued press begins its skip from here with the movie still paused. The movie is resumed
      // only when no skip is left and the player had not paused it.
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
    mRoutine.set(this, &uSpiritVision::moveTutorialChapter, 1);
    return;
  }
  toPlayRoutine(1);
}

// ---------------------------------------------------------------- pointing

namespace {
constexpr u32 GUI_VIEWPORT = 2;
bool isPlaceOrNone(s32 senseNo) { return senseNo == cSenseTag::PLACE || senseNo == cSenseTag::NONE; }

// The touch virtual pad held.
bool isPadInUse() {
  const sPad* pads = sPad::get();
  if (!pads) return false;
  const sPad::Pad& pad = pads->getPad();
  return (pad.Kind == 13 || pad.Kind == 14) && pad.On != 0;
}
void setButtonColours(bool enable) {
  if (uSubPanelCtrlGUI* ctrl = controller()) ctrl->setButtonEnableColor(enable);
}
bool isPanelButtonTouched() {
  const uSubPanelCtrlGUI* ctrl = controller();
  const uSubPanelButtonGUI* bar = ctrl ? ctrl->getButtonGUI() : nullptr;
  return bar && bar->isAnyButtonTouched();
}
uMentalGaugeGUI* gauge() { return sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI); }
uObjectionGUI* objection() { return sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI); }
void coverS(uMasterFader* f, f32 frames) {
  if (f) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, frames);
}
}  // namespace

void uSpiritVision::unpauseUnlessBefore() {
  if (!mPausePrev) setMoviePause(false);
}

void uSpiritVision::movePointOutWait() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl || !isEvent(ctrl, EV_POINT_DONE)) return;
  mBusy = false;
  setPanelState(PANEL_POINTING);
  uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
  const u32 select = panel ? panel->mScrollPos : 0;
  // A position past the end of the list falls back to the first assertion: with three assertions 2
  // is kept and 3 becomes 0.
  mAssertionTag = mAssertionMgr.getAssertion(select < mAssertionMgr.mAssertionNum ? select : 0).mTag;
  // Every pointing starts with no sense and no hit id, so what was under the cursor the last time
  // cannot be judged now.
  mSenseTag.mData = nSpirit::NO_SENSE;
  mHitId = -1;
  if (panel) {
    const uCaptionGUI* caption = mpCaption.get();
    panel->setMessage(caption ? caption->getCaptionText(POINT_CAPTION) : nullptr);
  }
  mRoutine.set(this, &uSpiritVision::moveSenseSelect, 1);
}

void uSpiritVision::moveSenseSelect() {
  if (mRno == 0) {
    // Also reached on the way back from the court record, so the cursor comes in again each time.
    if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->startIn();
    mRno = 1;
    return;
  }
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  if (isEvent(ctrl, EV_CFILE_DONE)) {
    mRoutine.set(this, &uSpiritVision::moveCourtRecord, 1);
    return;
  }
  if (isEvent(ctrl, EV_POINT_CANCEL)) {
    mSenseTag.mData = nSpirit::NO_SENSE;
    mHitId = -1;
    // A cancel goes back to moveMain, and the movie resumes only if it was running when the
    // pointing began.
    setPanelState(PANEL_PLAY);
    endPart(mpRepeatEffect);
    if (uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get()) panel->hideMessage();
    mRoutine.set(this, &uSpiritVision::moveMain, 1);
    unpauseUnlessBefore();
    return;
  }
  if (isEvent(ctrl, EV_POINT_DONE)) {
    // An icon is identified by its number, so only a place, or nothing at all, needs the cursor's
    // position to be kept.
    if (!isIcon(mSenseTag.mData.mSenseNo)) {
      const KxVector4 at = mpCursor.get() ? mpCursor->getPosition() : KxVector4(0.0f, 0.0f, 0.0f, 0.0f);
      mPointPos = KxVector3(at.x, at.y, at.z);
    }
    mRoutine.set(this, &uSpiritVision::moveObjection, 1);
    return;
  }
  // Once the controller has a decision the cursor and the sense are frozen, so that what is judged
  // is what lay under the cursor when it was made.
  if (ctrl->mIsDecided) return;
  moveCursor();
  updateSense();
}

void uSpiritVision::moveCursor() {
  uSpiritVisualCursorGUI* cursor = mpCursor.get();
  const uSpiritMainGUI* main = mpMainGUI.get();
  // A touch on one of the panel's buttons moves nothing. Otherwise a tap is looked at first, then
  // an automatic move already under way, then a drag, and one frame handles one of them.
  if (!cursor || isPanelButtonTouched()) return;
  const KxVector4 at = cursor->getPosition();
  const KxVector2 here(at.x, at.y);
  auto place = [&](const KxVector2& to) {
    // The walls keep the cursor in the picture; without them it stays.
    if (!main) return;
    const KxVector2 q = main->clampMove(here, to);
    cursor->setPosition(KxVector4(q.x, q.y, at.z, at.w));
  };
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  const bool down = t && t->mOn != 0;
  const bool pad = isPadInUse();
  // A tap without a direction sends the cursor to the tapped point by itself, but only if the
  // straight way there meets no wall. With a wall in between the tap does nothing.
  if (t && !down && !pad && t->mTap && !t->mUp && !t->mDown && !t->mLeft && !t->mRight) {
    const KxPoint local = nGUI::toViewportPosition(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}, GUI_VIEWPORT, 0);
    mMoveTarget = KxVector2(f32(local.x), f32(local.y));
    mCursorPos = here;
    mAutoMove = main && main->isPathFree(mCursorPos, mMoveTarget);
    if (mAutoMove) setButtonColours(false);
    return;
  }
  if (mAutoMove) {
    const f32 dx = mMoveTarget.x - mCursorPos.x, dy = mMoveTarget.y - mCursorPos.y;
    // Each frame covers the share AUTO_FACTOR of the distance left, so the steps shrink as the
    // target nears and a snap distance is needed to end the move.
    if (std::sqrt(dx * dx + dy * dy) <= AUTO_SNAP) {
      mCursorPos = mMoveTarget;
      mAutoMove = false;
      setButtonColours(true);
      return;
    }
    mCursorPos = KxVector2(mCursorPos.x + dx * AUTO_FACTOR, mCursorPos.y + dy * AUTO_FACTOR);
    place(mCursorPos);
    return;
  }
  KxVector2 move(0.0f, 0.0f);
  // While the finger is down its own movement in this frame counts. After it lifts mAverageMove is
  // used, so the cursor can glide on until that reaches zero.
  if (t) move = down ? t->mFrameMove : t->mAverageMove;
  const bool moving = move.x != 0.0f || move.y != 0.0f;
  if (!mDragGuard && (moving || down || pad)) {
    // The first frame of a drag only greys the buttons.
    setButtonColours(false);
    mDragGuard = true;
    return;
  }
  // The buttons get their colour back only when finger, pad and glide are all at rest.
  if (!moving && !down && !pad && mDragGuard) {
    setButtonColours(true);
    mDragGuard = false;
    return;
  }
  if (moving) place(KxVector2(here.x + move.x, here.y + move.y));
}

void uSpiritVision::updateSense() {
  // Finds what lies under the cursor, icons first and then the movie's places, and leaves it in
  // mSenseTag and mHitId for judge(). It runs each frame of the pointing until a decision is made.
  uSpiritVisualCursorGUI* cursor = mpCursor.get();
  const KxVector4 at = cursor ? cursor->getPosition() : KxVector4(0.0f, 0.0f, 0.0f, 0.0f);
  // The screen the cursor moves on is the game viewport (the cursor GUI and
  // the walls scale the layout by it too).
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  // Without the main unit both scales are 0, and then neither the icons nor the places are
  // searched.
  const f32 sx = main ? main->getViewportWidth() / LAYOUT_W : 0.0f;
  const f32 sy = main ? main->getViewportHeight() / LAYOUT_H : 0.0f;
  const uSpiritSensesGUI* senses = mpSensesGUI.get();
  cSenseTag::Data next = nSpirit::NO_SENSE;
  if (senses && sx != 0.0f && sy != 0.0f) {
    // The icons lie in the layout at the GUI's unit scale and are hit by
    // touch points, so the cursor is asked as the touch showing its layout
    // point.
    const KxPoint least = nGUI::toViewportPosition(KxPoint{0, 0}, GUI_VIEWPORT, 0);  // minus the viewport's corner
    // Dividing by the scale turns viewport pixels into layout units, and subtracting least undoes
    // the viewport's offset. With the viewport's corner at x 100, least.x is -100, so layout x 50
    // is asked as touch x 150.
    next = senses->hitTest(KxPoint{s32(at.x / sx) - least.x, s32(at.y / sy) - least.y});
  }
  mHitId = -1;
  const uMovieSpiritualism* movie = mpMovie.get();
  // The places in the movie are searched only where no icon was hit, so an icon lying over a place
  // hides it.
  if (next.mSenseNo == cSenseTag::NONE && mpHitData && movie) {
    const f32 zx = movie->mSize.x * sx, zy = movie->mSize.y * sy;
    // Before the screen's size is known the picture has no extent: no hit.
    if (zx != 0.0f && zy != 0.0f) {
      // The movie's corner is subtracted and its shown size is scaled to PICTURE_W by PICTURE_H,
      // the space the hit data is asked in. A cursor halfway across the movie gives half of
      // PICTURE_W whatever the viewport's size.
      const KxPoint p{s32((at.x - movie->mPos.x * sx) * (PICTURE_W / zx)),
                      s32((at.y - movie->mPos.y * sy) * (PICTURE_H / zy))};
      const s32 id = mpHitData->findHit(movie->getFrame(), p);
      if (id != rMovieHitData::NO_HIT) {
        mHitId = id;
        next = nSpirit::PLACE_SENSE;
      }
    }
  }
  if (cursor) cursor->mLook = next.mSenseKind;
  const cSenseTag::Data& old = mSenseTag.mData;
  // The cursor flashes on a change and not while it rests on the same icon. Coming from a place or
  // nothing only an icon counts, so moving onto a place is quiet. Coming from an icon every change
  // counts, even one of the wave kind alone.
  bool play = true;
  if (isPlaceOrNone(old.mSenseNo))
    play = !isPlaceOrNone(next.mSenseNo);
  else if (old.mSenseNo == next.mSenseNo && old.mEvolve == next.mEvolve && old.mSenseKind == next.mSenseKind)
    play = old.mSenseWaveKind != next.mSenseWaveKind;
  // The assignment has to follow the comparison, since old refers to this very field.
  mSenseTag.mData = next;
  if (play && cursor) cursor->flash();
  if (!isIcon(next.mSenseNo)) endPart(mpRepeatEffect);
}

bool uSpiritVision::isAnswerSense(const nSpirit::cSpiritAnswerInfo& answer) const {
  const cSenseTag::Data& want = answer.mSense.mData;
  const cSenseTag::Data& have = mSenseTag.mData;
  // An icon does not match a place. A place is compared by its hit id alone; an icon by number,
  // mEvolve and kind, where SENSE_KIND_ANY accepts any kind. The wave kind is not compared.
  if (isIcon(want.mSenseNo) != isIcon(have.mSenseNo)) return false;
  if (want.mSenseNo == cSenseTag::PLACE) return answer.mHitId == mHitId;
  return want.mSenseNo == have.mSenseNo && want.mEvolve == have.mEvolve &&
         (want.mSenseKind == nSpirit::SENSE_KIND_ANY || want.mSenseKind == have.mSenseKind);
}

s32 uSpiritVision::judge() {
  const nSpirit::cSpiritSegmentInfo* s = nSpirit::getSegmentInfo(mKind, mSegment);
  if (!s) return -1;
  // On a miss mMissKind tells how near the choice was: 2 for the right assertion with a wrong
  // sense, 1 for a right sense with another assertion, 3 for neither. 2 outranks 1 and 1 outranks
  // 3 whatever the order of the answers: misses of 3, 1 and 2 end as 2, and so do 2, 1 and 3.
  mMissKind = 0;
  u32 miss = 0;
  for (u32 i = 0; i < nSpirit::ANSWER_NUM; ++i) {
    const nSpirit::cSpiritAnswerInfo& a = s->mAnswer[i];
    if (a.isEmpty()) continue;
    if (a.mAssertion.mData == mAssertionTag.mData) {
      if (isAnswerSense(a)) {
        // An earlier answer may already have left a miss here, so a full match clears it before
        // giving its own index.
        mMissKind = 0;
        return s32(i);
      }
      mMissKind = miss = 2;
    } else if (miss != 2) {
      if (isAnswerSense(a))
        mMissKind = miss = 1;
      else if (miss == 0)
        mMissKind = miss = 3;
    }
  }
  return -1;
}

void uSpiritVision::moveObjection() {
  switch (mRno) {
    case 0: mRno = 1; break;
    case 1: {
      mDecided = true;
      sScenario* scenario = sScenario::get();
      s32 who = scenario ? scenario->mPlayer : 0;
      // who is also the index into SHOUT_SE, so a player number outside 0 to 2 falls back to 0.
      if (who < 0 || who > 2) who = 0;
      if (uObjectionGUI* shout = objection()) {
        const uScriptPlayer* script = scenario ? scenario->getActiveScriptPlayer() : nullptr;
        shout->request(SHOUT_KIND, script ? script->getPlayerCharaType(who) : uScriptPlayer::getPlayerCharaType(who));
      }
      playSe(SHOUT_SE[who], 0);
      if (sAppCamera* cameras = sAppCamera::get()) cameras->resetSecondCamera();
      if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(false);
      endPart(mpRepeatEffect);
      if (uSpiritVisualCursorGUI* cursor = mpCursor.get()) cursor->startOut();
      mAnswer = judge();
      const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
      // A miss counts towards the hint and keeps the selection for the next try. A right answer
      // stops the stream, clears the count and both hint flags, and starts the next list at the
      // top.
      if (mAnswer == -1) {
        if (scenario) scenario->addSpiritHintFailure();
        mPanelSelect = panel ? panel->mScrollPos : 0;
      } else {
        if (sAppSound* sound = sAppSound::get()) sound->stopStream(0);
        if (scenario) scenario->mSpiritHintFailureCount = 0;
        mHintShown = false;
        mHintUsed = false;
        mPanelSelect = 0;
      }
      coverS(mpMasterFader[APP_DISP_S].get(), OBJECTION_COVER_FRAMES);
      mRno = 2;
      break;
    }
    default: {
      const uMasterFader* s = mpMasterFader[APP_DISP_S].get();
      const uObjectionGUI* shout = objection();
      // The second screen's cover and the shout both have to finish before the gauge returns and
      // the main screen is covered. One that is missing is not waited for.
      if ((s && s->isRunning()) || (shout && shout->isPlaying())) break;
      if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(true);
      setPanelState(PANEL_NONE);
      coverM(OBJECTION_END_FRAMES);
      mRoutine.set(this, &uSpiritVision::moveEnd, 1);
      break;
    }
  }
}

void uSpiritVision::moveHint() {
  uSpiritMainGUI* main = mpMainGUI.get();
  switch (mRno) {
    case 0:
      playSe(0, 1);
      mTimer = HINT_WAIT_FRAMES;
      mRno = 1;
      break;
    case 1:
      mTimer -= getDeltaTime();
      if (mTimer > 0.0f) break;
      if (main) main->fadeCover(HINT_COVER_FRAMES);
      coverS(mpMasterFader[APP_DISP_S].get(), HINT_COVER_FRAMES);
      mRno = 2;
      break;
    default: {
      if (main && main->isFadeBusy()) break;
      coverM(HINT_END_FRAMES);
      // The controller does not leave the play's state while this unit is busy, so mBusy is
      // cleared before PANEL_NONE is requested.
      mBusy = false;
      const uSubPanelAssertionSelectGUI* panel = mpAssertionPanel.get();
      mPanelSelect = panel ? panel->mScrollPos : 0;
      setPanelState(PANEL_NONE);
      // The flag goes into the save block and reaches the panel as mHintDone at its next opening;
      // a right answer clears it again.
      mHintUsed = true;
      mRoutine.set(this, &uSpiritVision::moveEnd, 1);
      break;
    }
  }
}
