/*
 * Runs one play as a chain of routines, with move() running the current one. Start, hit-data load
 * and wait-for-movie lead to the play routine, which hands over to cursor, court record, channel
 * and seek routines and gets control back from them, or to the judge, which leads to the finish.
 * mRno is the step inside the current routine and returns to 0 on each setRoutine(). mPause keeps
 * the pause chosen by the player apart from the short pauses of seeks and channel switches, so
 * these know whether to resume. setup() has to come before execute(), since it creates the
 * sub-units that the routines drive.
 */
#include "game/special/uPointOutMovie.h"

#include <cmath>
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/nGUIUtility.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/rMovieHitData.h"
#include "game/special/uCaptionGUI.h"
#include "game/special/uMoviePointOut.h"
#include "game/special/uPointOutMovieCursorGUI.h"
#include "game/special/uPointOutMovieGUI.h"
#include "game/special/uSubPanelMovieCtrlGUI.h"

KX_DEFINE_DTI(uPointOutMovie, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uPointOutMovie);

namespace {
constexpr u32 GUI_VIEWPORT = 2;
// Indexed by the scenario's player number; moveJudge() turns anything outside 0 to 2 into 0 before
// using it.
constexpr s32 SHOUT_SE[3] = {32, 33, 35};

// Zero in both directions without the skeleton main, so a caller that divides by the size has to
// test it first.
KxVector2 viewportSize() {
  const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
  return main ? KxVector2(main->getViewportWidth(), main->getViewportHeight()) : KxVector2(0.0f, 0.0f);
}
void playSe(s32 kind, s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(kind, no);
}
void setPanelState(s32 state) {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}
// A missing hub counts as not busy, so moveFinish() cannot wait for ever on a panel that is not
// there.
bool isPanelBusy() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isBusySubPanelCtrlGUI();
}
// The word in which the EVENT1 bits are tested; a missing controller reads as no event raised.
u32 eventWord(const uSubPanelCtrlGUI* ctrl) { return ctrl ? ctrl->mEventFlag[1] : 0; }
uMentalGaugeGUI* gauge() { return sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI); }
// Adds a sub-unit to its line; one that cannot be added is a program error.
template <class T>
T* addSubUnit(T* sub, u32 line, const char* owner, const char* name) {
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(sub, line, 0)) {
    delete sub;
    debugReport(&gKxDebugChannel, "%s::setup() Can't created %s unit.\n", owner, name);
  }
  return sub;
}
}  // namespace

// After kill() the slots are already null and this does nothing; it matters for a unit destroyed
// without kill().
uPointOutMovie::~uPointOutMovie() { releaseHitData(); }

uMoviePointOut* uPointOutMovie::getPlayer() const { return mpPlayer.get(); }
uPointOutMovieGUI* uPointOutMovie::getGUI() const { return mpGUI.get(); }
uSubPanelMovieCtrlGUI* uPointOutMovie::getPanel() const { return mpPanel.get(); }
uPointOutMovieCursorGUI* uPointOutMovie::getCursor() const { return mpCursor.get(); }
uCaptionGUI* uPointOutMovie::getCaption() const { return mpCaption.get(); }

// Looked up on each call instead of being held, and null when the slot is empty, so callers test
// the result.
uSubPanelCtrlGUI* uPointOutMovie::controller() {
  return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
}

// ------------------------------------------------------------ life cycle

void uPointOutMovie::startPointOutMovie(s32 kind) {
  if (kind >= KIND_NUM)
    debugReport(&gKxDebugChannel, "uPointOutMovie::startPointOutMovie() Invalid mSpiritKind.\nmSpiritKind=%d\n", kind);
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createPointOutMovie();
  uPointOutMovie* unit = units->getPointOutMovie();
  if (!unit) return;
  // The kind can follow the creation because setup() does not read it; the routines do, once
  // execute() has started them.
  unit->mSpiritKind = kind;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_POINT_OUT_MOVIE;
}

void uPointOutMovie::endPointOutMovie() {
  if (sAppUnit* units = sAppUnit::get()) units->deletePointOutMovie();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_POINT_OUT_MOVIE);
}

void uPointOutMovie::setup() {
  uAppUnit::setup();
  mParam.load();
  const char* name = getDTI()->getName();

  uMoviePointOut* player = addSubUnit(new uMoviePointOut, sAppUnit::LINE_GUI_00, name, "uMoviePointOut");
  mpPlayer = player;
  uPointOutMovieGUI* gui = addSubUnit(new uPointOutMovieGUI, sAppUnit::LINE_GUI_01, name, "uPointOutMovieGUI");
  mpGUI = gui;
  gui->mChannelFrame = s32(mChannel);
  // The GUI is given the player here, which is why the player has to be created first.
  gui->setMovie(player);
  mpPanel = addSubUnit(new uSubPanelMovieCtrlGUI(controller()), sAppUnit::LINE_GUI_01, name, "uSubPanelMovieCtrlGUI");
  mpCursor = addSubUnit(new uPointOutMovieCursorGUI, sAppUnit::LINE_GUI_01, name, "uPointOutMovieCursorGUI");

  sAppFade* fades = sAppFade::get();
  if (fades) mpMasterFader = fades->mpMasterFader[APP_DISP_M].get();
  if (!mpMasterFader.get()) debugReport(&gKxDebugChannel, "%s::setup() mpMasterFader is nullptr.\n", name);

  // Without the band the play runs uncaptioned.
  auto* caption = new uCaptionGUI;
  sAppUnit* units = sAppUnit::get();
  if (units && units->addUnit(caption, sAppUnit::LINE_GUI_01, 0)) {
    mpCaption = caption;
    mSetupDone = true;
  } else {
    delete caption;
  }
}

// The sub-units were added to the hub as units of their own, so each is ended here before the
// owner. The master fader is left alone: it comes from sAppFade and was not created by this unit.
void uPointOutMovie::kill() {
  auto end = [](auto& ref) {
    if (cUnit* u = ref.get()) u->kill();
    ref = nullptr;
  };
  end(mpPlayer);
  end(mpGUI);
  end(mpPanel);
  end(mpCursor);
  end(mpCaption);
  releaseHitData();
  uAppUnit::kill();
}

// Nulling each slot lets kill(), and the destructor after it, both call this without releasing
// anything twice.
void uPointOutMovie::releaseHitData() {
  for (rMovieHitData*& h : mpHitData) {
    if (h) h->release();
    h = nullptr;
  }
}

// ------------------------------------------------------------ answers

void uPointOutMovie::execute() {
  // The answers, the last hit id and the channel carry over from an earlier play; a caller that
  // wants fresh answers calls clearAnswer() itself.
  setRoutine(&uPointOutMovie::moveStart, 0);
  mFinished = false;
}

// With {7, -1, -1, -1}, registering 9 gives {7, 9, -1, -1}. Duplicates are not looked for and take
// a slot each.
void uPointOutMovie::registerAnswer(s32 id) {
  for (s32& a : mAnswer)
    if (a == -1) {
      a = id;
      return;
    }
}

void uPointOutMovie::clearAnswer() {
  for (s32& a : mAnswer) a = -1;
}

bool uPointOutMovie::isCorrect(s32 id) const {
  // -1 is the empty-slot mark as well as the result of a play without a hit, so it is turned away
  // before the scan.
  if (id == -1) return false;
  // With {4, 9, -1, -1}, 9 is found in the second slot, while 5 stops at the third and answers
  // false.
  for (s32 a : mAnswer) {
    if (a == -1) return false;
    if (a == id) return true;
  }
  return false;
}

// ------------------------------------------------------------ questions

bool uPointOutMovie::isOperable() const {
  // A running play can be operated whatever the script is doing; only an idle unit asks the
  // scenario.
  if (mRoutine.isExecute()) return true;
  const sScenario* scenario = sScenario::get();
  return scenario && scenario->isScriptOperable();
}

bool uPointOutMovie::isBusy() const {
  return mRoutine.isExecute() && !isPlayWait() && mRoutine.get() != &uPointOutMovie::moveCourtRecord;
}

bool uPointOutMovie::isWaitPointing() const {
  const uSubPanelMovieCtrlGUI* panel = mpPanel.get();
  // A missing panel counts as at rest here and in isDecideEnable().
  return (!mRoutine.isExecute() || isPlayWait() || isCursorMove()) && !(panel && panel->isBusy());
}

bool uPointOutMovie::isDecideEnable() const {
  const uSubPanelMovieCtrlGUI* panel = mpPanel.get();
  // The cursor routine counts as busy, so nothing can be decided while the cursor is still moving;
  // the play and court record routines do not.
  return mControlEnable && !isBusy() && !(panel && panel->isBusy());
}

bool uPointOutMovie::isPanelOperate() const {
  const uSubPanelMovieCtrlGUI* panel = mpPanel.get();
  return panel && panel->isOperate();
}
void uPointOutMovie::panelOperate() {
  if (uSubPanelMovieCtrlGUI* panel = mpPanel.get()) panel->operate();
}
void uPointOutMovie::resetPanelOperate() {
  if (uSubPanelMovieCtrlGUI* panel = mpPanel.get()) panel->resetOperate();
}

// A table value outside 1-2 would run the hit-data loop and the channel
// arithmetic past the two slots.
u32 uPointOutMovie::getMovieNum() const {
  const u32 n = mParam.getMovieNum(u32(mSpiritKind));
  return n == 2 ? 2 : 1;
}

// ------------------------------------------------------------ helpers

void uPointOutMovie::setStateIcon(s32 frame) const {
  if (uPointOutMovieGUI* gui = mpGUI.get()) gui->mStateFrame = frame;
}
void uPointOutMovie::releaseControl() const {
  if (uPointOutMovieGUI* gui = mpGUI.get()) gui->releaseControl();
}
void uPointOutMovie::setButtonsEnabled(bool on) const {
  if (uSubPanelCtrlGUI* ctrl = controller()) ctrl->setButtonEnableColor(on);
}

void uPointOutMovie::clampToPicture(KxVector2& p) const {
  const uPointOutMovieGUI* gui = mpGUI.get();
  if (!gui) return;
  const KxVector2 size = viewportSize();
  // Truncates twice: first the layout edge to a whole unit, then the scaled result to a whole
  // pixel. At a scale of 1.5 an edge of 33.7 becomes 33, then 49.5, then 49.
  auto edge = [](f32 v, f32 scale) { return f32(s32(f32(s32(v)) * scale)); };
  const f32 sx = size.x / uPointOutMovieCursorGUI::LAYOUT_WIDTH, sy = size.y / uPointOutMovieCursorGUI::LAYOUT_HEIGHT;
  const f32 left = edge(gui->mPictureRect[0], sx), top = edge(gui->mPictureRect[1], sy);
  const f32 right = edge(gui->mPictureRect[2], sx), bottom = edge(gui->mPictureRect[3], sy);
  if (p.x < left)
    p.x = left;
  else if (p.x > right)
    p.x = right;
  if (p.y < top)
    p.y = top;
  else if (p.y > bottom)
    p.y = bottom;
}

// ------------------------------------------------------------ routines

void uPointOutMovie::moveStart() {
  uMoviePointOut* player = mpPlayer.get();
  uPointOutMovieGUI* gui = mpGUI.get();
  uPointOutMovieCursorGUI* cursor = mpCursor.get();
  uMasterFader* fader = mpMasterFader.get();
  switch (mRno) {
    case 0:
      if (player) player->createTVNoise();
      // Takes the cover from full to none in the fader's current colour; the noise is requested
      // first so that it is set up before the cover lifts.
      if (fader) fader->request(fader->getColor(), 1.0f, 0.0f, FADE_IN_FRAMES);
      mRno = 1;
      break;
    case 1: {
      // A missing fader counts as a finished fade, so the start goes on without it.
      if (fader && fader->isRunning()) break;
      if (gui) {
        gui->startIn();
        gui->mStateFrame = 1;
      }
      if (cursor) cursor->startIn();
      setPanelState(SUB_PANEL_STATE);
      // The panel and the GUI get the same answer, so that both agree on whether there is a second
      // channel.
      const bool multi = getMovieNum() > 1;
      if (uSubPanelMovieCtrlGUI* panel = mpPanel.get()) panel->mMultiChannel = multi;
      if (gui) gui->mMultiChannel = multi;
      if (mShowGauge)
        if (uMentalGaugeGUI* g = gauge()) g->setForceIn();
      mRno = 2;
      break;
    }
    case 2:
      if (gui && gui->isBusy()) break;
      // CAPTION_ROW has two entries, while the default kind is KIND_NUM, or 2. Without this a unit
      // that was given no kind would read past the table; with it, it shows row 51.
      if (mSpiritKind >= KIND_NUM || mSpiritKind < 0) mSpiritKind = 0;
      if (uCaptionGUI* caption = mpCaption.get()) caption->setCaption(CAPTION_ROW[mSpiritKind], false);
      mRno = 3;
      break;
    default:
      // Loading begins only when the cursor's own entry routine has come to rest; a missing cursor
      // does not hold the start.
      if (cursor && cursor->isRoutine() && !cursor->isIdle()) break;
      setRoutine(&uPointOutMovie::moveLoadHitData, 1);
      break;
  }
}

void uPointOutMovie::moveLoadHitData() {
  const u32 num = getMovieNum();
  if (mRno == 0) {
    sResource* resources = sResource::get();
    // The hit data of each channel is requested up front, so a channel switch during the play has
    // no hit data to wait for.
    for (u32 i = 0; i < num; ++i) {
      const char* movie = mParam.getMovieName(u32(mSpiritKind), i);
      char path[96] = {};
      // The name is cut to HIT_NAME_MAX characters, and a missing name leaves the folder alone as
      // the path.
      std::snprintf(path, sizeof path, "%s%.*s", rMovieHitData::FOLDER, int(HIT_NAME_MAX), movie ? movie : "");
      // The slot may still hold the data of an earlier play, whose reference would be lost if it
      // were simply overwritten.
      if (mpHitData[i]) mpHitData[i]->release();
      mpHitData[i] = resources ? kxCast<rMovieHitData>(resources->requestResource(&rMovieHitData::DTI, path,
                                                                                   HIT_REQUEST_FLAGS))
                               : nullptr;
    }
    mRno = 1;
    return;
  }
  // Failed counts as done just like loaded, and empty slots are passed over, so missing hit data
  // cannot hold up the play; moveJudge() then reports no hit for that channel.
  for (u32 i = 0; i < num; ++i)
    if (const rMovieHitData* h = mpHitData[i]; h && !(h->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)))
      return;
  // The movie is started only after the wait above, so a point-out on its very first frames
  // already finds its hit data.
  if (uMoviePointOut* player = mpPlayer.get()) player->requestStart(u32(mSpiritKind), mChannel);
  setRoutine(&uPointOutMovie::moveWaitStart, 1);
}

void uPointOutMovie::moveWaitStart() {
  uMoviePointOut* player = mpPlayer.get();
  // A movie that cannot load never starts: the play ends without a hit
  // instead of holding the script's wait for ever.
  if (!player || player->isLoadFailed()) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::moveWaitStart() the movie cannot be played; no hit.\n",
                      getDTI()->getName());
    // Overwrites the result of an earlier play, which the script would otherwise branch on.
    mHitID = -1;
    mControlEnable = false;
    setRoutine(&uPointOutMovie::moveFinish, 1);
    return;
  }
  // Tried again on each run until the player reports its start; restarts after the movie's end
  // come through here too.
  if (!player->mStarted) return;
  setStateIcon(0);
  // Every start, a restart included, begins unpaused, even if the player had paused before the
  // movie ran out.
  mPause = false;
  mControlEnable = true;
  if (uPointOutMovieCursorGUI* cursor = mpCursor.get()) cursor->show();
  if (uPointOutMovieGUI* gui = mpGUI.get()) gui->mPause = mPause;
  setRoutine(&uPointOutMovie::movePlay, 1);
}

// The checks run in order of priority: movie end, controller events, a touch on the picture, then
// the GUI's controls. Each one that fires leaves the routine, so at most one is handled per run.
void uPointOutMovie::movePlay() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  uMoviePointOut* player = mpPlayer.get();
  uPointOutMovieGUI* gui = mpGUI.get();
  if (player && player->isMovieEnd()) return startMovieEnd();
  // Back to 0 while the play takes input; moveJudge() and moveCourtRecord() set 1 when they take
  // up an event, and startMovieEnd() sets 2.
  ctrl->mAnswer = 0;
  if (gui) {
    gui->mStateFrame = mPause ? 1 : 0;
    gui->updateIcons();
  }
  const u32 events = eventWord(ctrl);
  // The movie is paused before judging so that the picture stays on the moment the player chose
  // while the controller finishes its part.
  if (events & uSubPanelCtrlGUI::EVENT1_POM_1) {
    if (player) player->requestPause();
    mPause = true;
    if (gui) gui->mPause = true;
    return setRoutine(&uPointOutMovie::moveJudge, 1);
  }
  if (events & uSubPanelCtrlGUI::EVENT1_POM_3) {
    if (player) player->requestPause();
    // Stays set after the court record closes, so the movie waits there until the player uses the
    // play control.
    mPause = true;
    if (gui) {
      gui->mPause = true;
      gui->mCourtRecord = true;
    }
    return setRoutine(&uPointOutMovie::moveCourtRecord, 1);
  }
  const uSubPanelButtonGUI* bar = ctrl->getButtonGUI();
  // Only a touch outside both the button bar and the GUI's own controls moves the cursor; without
  // a bar the cursor routine is not entered at all.
  if (uPointOutMovieGUI::isTouched() && bar && !bar->isAnyButtonTouched() && !(gui && gui->isTouchOnControl())) {
    // moveCursor() has to turn the buttons on again on each of its ways back to the play.
    setButtonsEnabled(false);
    return setRoutine(&uPointOutMovie::moveCursor, 1);
  }
  if (!gui) return;
  switch (gui->mControl) {
    case uPointOutMovieGUI::CONTROL_REWIND:
      // Pauses the movie without touching mPause, which moveRewind() reads later to decide whether
      // to resume. Fast forward does the same.
      if (!mPause && player) player->requestPause();
      setRoutine(&uPointOutMovie::moveRewind, 0);
      break;
    case uPointOutMovieGUI::CONTROL_PLAY:
      mPause = !mPause;
      if (player) {
        if (!mPause)
          player->requestResume();
        else
          player->requestPause();
      }
      gui->mStateFrame = mPause ? 1 : 0;
      gui->mPause = mPause;
      // Waits for the finger to lift; going straight back to the play would toggle the pause again
      // on each run while the control is held.
      setRoutine(&uPointOutMovie::moveReleaseWait, 1);
      break;
    case uPointOutMovieGUI::CONTROL_FORWARD:
      if (player && player->canSkipForward(PROBE_MS)) {
        if (!mPause) player->requestPause();
        setRoutine(&uPointOutMovie::moveFastForward, 0);
        break;
      }
      // When no skip is possible the control stays pressed until the finger lifts, and the return
      // passes over the control sound.
      if (!gui->mHold) gui->releaseControl();
      return;
    case uPointOutMovieGUI::CONTROL_CHANNEL: {
      // With two movies the channel goes 0, 1, 0. With one, 0 becomes 1 and wraps to 0, which
      // equals the current channel, so the control is released without a switch or a sound.
      u32 next = mChannel + 1;
      if (next >= getMovieNum()) next = 0;
      if (next == mChannel) {
        gui->releaseControl();
        return;
      }
      mChannel = next;
      gui->mChannelFrame = s32(next);
      setRoutine(&uPointOutMovie::moveSwitchChannel, 0);
      break;
    }
    default:
      gui->releaseControl();
      return;
  }
  // Reached only by the cases that accepted their control; refused ones have already returned.
  playSe(SE_KIND, SE_CONTROL);
}

void uPointOutMovie::moveCursor() {
  uPointOutMovieCursorGUI* cursor = mpCursor.get();
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  const KxVector4 at = cursor ? cursor->getPosition() : KxVector4();
  KxVector2 pos(at.x, at.y);
  // A tap that carries none of the four direction flags starts a glide to the tapped spot; any
  // other touch drags the cursor. A new tap during a glide gives it a new target from the current
  // position.
  if (t && t->mTap && !t->mUp && !t->mDown && !t->mLeft && !t->mRight) {
    mGlide = true;
    // The touch has to be brought into viewport coordinates, the space in which the cursor
    // position is kept.
    const KxPoint local = nGUI::toViewportPosition(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}, GUI_VIEWPORT, 0);
    mGlideTarget = KxVector2(f32(local.x), f32(local.y));
    mGlidePos = pos;
  }
  if (mGlide) {
    const f32 dx = mGlideTarget.x - mGlidePos.x, dy = mGlideTarget.y - mGlidePos.y;
    // Each run covers half of the remaining way, and the last GLIDE_SNAP pixels in one go, as
    // halving alone would only creep up on the target. From 40 pixels away the distance goes 20,
    // 10, 5, 2.5, and the fifth run lands.
    if (std::sqrt(dx * dx + dy * dy) > GLIDE_SNAP) {
      mGlidePos = KxVector2(mGlidePos.x + dx * 0.5f, mGlidePos.y + dy * 0.5f);
    } else {
      mGlidePos = mGlideTarget;
      mGlide = false;
      setButtonsEnabled(true);
      setRoutine(&uPointOutMovie::movePlay, 1);
    }
    pos = mGlidePos;
  } else {
    KxVector2 move(0.0f, 0.0f);
    if (t) move = t->mOn == 1 ? t->mFrameMove : t->mAverageMove;
    pos = KxVector2(pos.x + move.x, pos.y + move.y);
    // A finger resting on the picture keeps the routine alive although nothing moves; it ends only
    // when both the touch and the movement are gone.
    if (move.x == 0.0f && move.y == 0.0f && !uPointOutMovieGUI::isTouched()) {
      setButtonsEnabled(true);
      setRoutine(&uPointOutMovie::movePlay, 1);
    }
  }
  // Applies to glides and drags alike. The glide target itself is not limited, so a tap outside
  // the picture stops the cursor at its edge.
  clampToPicture(pos);
  if (cursor) cursor->setPosition(KxVector4(pos.x, pos.y, at.z, at.w));
}

void uPointOutMovie::moveJudge() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return setRoutine(&uPointOutMovie::movePlay, 1);
  uMoviePointOut* player = mpPlayer.get();
  uPointOutMovieGUI* gui = mpGUI.get();
  switch (mRno) {
    case 0:
      // Tested in the first step only: a movie that has just ended wins over the decision, but
      // once the controller has been answered the judging runs through.
      if (player && player->isMovieEnd()) return startMovieEnd();
      ctrl->mAnswer = 1;
      mRno = 1;
      break;
    case 1: {
      if (!(eventWord(ctrl) & uSubPanelCtrlGUI::EVENT1_POM_1_DONE)) break;
      const sScenario* scenario = sScenario::get();
      s32 who = scenario ? scenario->mPlayer : 0;
      // Keeps the index inside SHOUT_SE.
      if (who < 0 || who > 2) who = 0;
      if (uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI)) {
        const uScriptPlayer* script = scenario ? scenario->getActiveScriptPlayer() : nullptr;
        shout->request(SHOUT_KIND, script ? script->getPlayerCharaType(who) : uScriptPlayer::getPlayerCharaType(who));
      }
      playSe(SHOUT_SE[who], SHOUT_SE_NO);
      // The gauge and the panel are hidden for the length of the shout; the last step brings both
      // back.
      if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(false);
      if (gui) gui->setPanelHide(true);
      const KxVector2 size = viewportSize();
      const KxVector4 c = mpCursor.get() ? mpCursor->getPosition() : KxVector4();
      // Scales the cursor from viewport pixels to the 400 x 240 space used for the hit lookup. In
      // a 1600 x 960 viewport a cursor at (800, 240) becomes (200, 60). A size of 0 gives 0
      // instead of a division by zero.
      const KxPoint point{size.x > 0.0f ? s32(c.x * PICTURE_W / size.x) : 0,
                          size.y > 0.0f ? s32(c.y * PICTURE_H / size.y) : 0};
      const rMovieHitData* hits = getHitData(mChannel);
      // The lookup needs the hit data of the current channel and the player's frame; if either is
      // missing the result is a miss.
      mHitID = hits && player ? hits->findHit(player->mFrame, point) : rMovieHitData::NO_HIT;
      // Only a right answer stops the stream; after a miss or a wrong spot it is left as it was.
      if (mHitID != -1 && isCorrect(mHitID))
        if (sAppSound* sound = sAppSound::get()) sound->stopStream(0);
      mRno = 2;
      break;
    }
    default: {
      const uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI);
      // Right or wrong, the play ends once the shout is over; the script tells the cases apart by
      // mHitID.
      if (shout && shout->isPlaying()) break;
      if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(true);
      if (gui) gui->setPanelHide(false);
      setRoutine(&uPointOutMovie::moveFinish, 1);
      break;
    }
  }
}

void uPointOutMovie::moveCourtRecord() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  uMoviePointOut* player = mpPlayer.get();
  switch (mRno) {
    case 0:
      if (player && player->isMovieEnd()) return startMovieEnd();
      ctrl->mAnswer = 1;
      setStateIcon(1);
      mRno = 1;
      break;
    case 1:
      if (!(eventWord(ctrl) & uSubPanelCtrlGUI::EVENT1_POM_3_DONE)) break;
      setPanelState(COURT_RECORD_STATE);
      mRno = 2;
      break;
    case 2:
      // Waits until the controller has really entered the record state. Without this step the next
      // one could still find the old SUB_PANEL_STATE and take the record for closed before it had
      // opened.
      if (ctrl->mState != COURT_RECORD_STATE) break;
      ctrl->mIsDecided = false;
      mControlEnable = true;
      if (uPointOutMovieGUI* gui = mpGUI.get()) gui->updateIcons();
      mRno = 3;
      break;
    default:
      // The controller's return to the point-out state is the sign that the record has been
      // closed.
      if (ctrl->mState != SUB_PANEL_STATE) break;
      if (uPointOutMovieGUI* gui = mpGUI.get()) gui->mCourtRecord = false;
      setRoutine(&uPointOutMovie::movePlay, 1);
      break;
  }
}

// movePlay() has already moved mChannel on; this routine brings the player into line with it and
// hides the cursor meanwhile.
void uPointOutMovie::moveSwitchChannel() {
  uMoviePointOut* player = mpPlayer.get();
  uPointOutMovieCursorGUI* cursor = mpCursor.get();
  switch (mRno) {
    case 0:
      if (player) player->requestPause();
      setStateIcon(1);
      mRno = 1;
      break;
    case 1:
      if (cursor) cursor->hide();
      if (player) player->requestChannel(mChannel);
      mRno = 2;
      break;
    case 2:
      if (player && player->isChannelSwitching()) break;
      mRno = 3;
      break;
    default:
      // mPause still tells how the movie stood before the switch, so a movie the player had paused
      // stays paused on the new channel.
      if (!mPause) {
        if (player) player->requestResume();
        setStateIcon(0);
      }
      if (cursor) cursor->show();
      releaseControl();
      setRoutine(&uPointOutMovie::movePlay, 1);
      break;
  }
}

void uPointOutMovie::moveReleaseWait() {
  const uPointOutMovieGUI* gui = mpGUI.get();
  if (gui && gui->mHold) return;
  releaseControl();
  setRoutine(&uPointOutMovie::movePlay, 1);
}

void uPointOutMovie::moveRewind() {
  uMoviePointOut* player = mpPlayer.get();
  const uPointOutMovieGUI* gui = mpGUI.get();
  // No step advances during a seek, so a held control cannot pile up further seeks.
  if (player && player->isSeeking()) return;
  switch (mRno) {
    case 0:
      // Each pass goes back 2000 ms while playing but 200 ms while paused, so three passes make
      // 6000 or 600 ms. The hold is tested between passes, so letting go ends the rewind after the
      // current one.
      if (gui && gui->mHold) {
        if (player) player->skipBack(mPause ? SKIP_PAUSED_MS : SKIP_MS);
        setStateIcon(mPause ? 3 : 5);
        mRno = 1;
        break;
      }
      if (!mPause && player) player->requestResume();
      releaseControl();
      setRoutine(&uPointOutMovie::movePlay, 1);
      break;
    case 1:
      // The paused rewind has no wait of its own and is paced by the seeks alone.
      if (mPause) {
        mRno = 0;
        break;
      }
      // Steps the movie on after the seek, then leaves ten frames before the next pass.
      if (player) player->stepFrames(2);
      mTimer = 10.0f;
      mRno = 3;
      break;
    default:
      mTimer -= getDeltaTime();
      if (mTimer <= 0.0f) mRno = 0;
      break;
  }
}

void uPointOutMovie::moveFastForward() {
  uMoviePointOut* player = mpPlayer.get();
  const uPointOutMovieGUI* gui = mpGUI.get();
  if (player && player->isSeeking()) return;
  if (player && player->isMovieEnd()) {
    releaseControl();
    return startMovieEnd();
  }
  // A seek that took too long is given up and the movie set running again. If the player had
  // paused it, step 6 has to pause it once more before the next pass.
  if (player && player->isSeekTimeout()) {
    player->setSeekTimeout(false);
    player->resumeMovie();
    mRno = mPause ? 6 : 0;
    return;
  }
  switch (mRno) {
    case 0: {
      const s32 step = mPause ? SKIP_PAUSED_MS : SKIP_MS;
      if (player && player->canSkipForward(step)) {
        if (gui && gui->mHold) {
          player->skipForward(step);
          setStateIcon(mPause ? 2 : 4);
          mRno = 1;
          break;
        }
        if (!mPause) player->requestResume();
        releaseControl();
        setRoutine(&uPointOutMovie::movePlay, 1);
        break;
      }
      // When the player refuses another full step the movie is treated as ended, as if it had run
      // out by itself.
      if (player) player->requestStop();
      releaseControl();
      startMovieEnd();
      break;
    }
    case 1:
      // Unlike the rewind, a paused forward also waits between passes, for half as long as a
      // playing one.
      if (mPause) {
        mTimer = 5.0f;
      } else {
        if (player) player->stepFrames(2);
        mTimer = 10.0f;
      }
      mRno = 3;
      break;
    case 6:
      if (player) player->requestPause();
      mRno = 0;
      break;
    default:
      mTimer -= getDeltaTime();
      if (mTimer <= 0.0f) mRno = 0;
      break;
  }
}

// The common way out for a movie that runs to its end, whichever routine notices it. Control stays
// off until moveWaitStart() sees the movie running again.
void uPointOutMovie::startMovieEnd() {
  setStateIcon(1);
  if (uPointOutMovieCursorGUI* cursor = mpCursor.get()) cursor->hide();
  mTimer = RESTART_FRAMES;
  setRoutine(&uPointOutMovie::moveRestartWait, 1);
  mControlEnable = false;
  if (uSubPanelCtrlGUI* ctrl = controller()) ctrl->mAnswer = 2;
}

// Reaching the end does not finish the play: after RESTART_FRAMES the movie starts over, and so on
// until the player points something out.
void uPointOutMovie::moveRestartWait() {
  mTimer -= getDeltaTime();
  if (mTimer > 0.0f) return;
  releaseControl();
  if (uMoviePointOut* player = mpPlayer.get()) player->restartMovie();
  setRoutine(&uPointOutMovie::moveWaitStart, 1);
}

// The order hides the teardown: the screen is covered first, and only then are the movie, caption,
// GUI and cursor taken away.
void uPointOutMovie::moveFinish() {
  uMasterFader* fader = mpMasterFader.get();
  switch (mRno) {
    case 0:
      if (fader) fader->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, FADE_OUT_FRAMES);
      setPanelState(1);
      mRno = 1;
      break;
    case 1:
      if (fader && fader->isRunning()) break;
      if (uMoviePointOut* player = mpPlayer.get()) player->requestShutdown();
      if (uCaptionGUI* caption = mpCaption.get()) caption->hide();
      if (uPointOutMovieGUI* gui = mpGUI.get()) gui->startOut();
      if (uPointOutMovieCursorGUI* cursor = mpCursor.get()) cursor->startOut();
      mRno = 2;
      break;
    default: {
      const uPointOutMovieGUI* gui = mpGUI.get();
      if ((gui && gui->isBusy()) || isPanelBusy()) break;
      // Set last, after the GUI and the sub-panel have come to rest, so whoever waits on it finds
      // the play fully closed. The black cover is not lifted here.
      mFinished = true;
      mRoutine.clear();
      break;
    }
  }
}

// ------------------------------------------------------------ save block

// Block: show-gauge and control bytes, two reserved, the kind, the last
// result, the four answers, the channel.
void uPointOutMovie::saveState(cSaveBlock& out) const {
  // The running routine and the pause are not part of the block, so a restored unit does not pick
  // up a play in the middle.
  out.putU8(0, mShowGauge ? 1 : 0);
  out.putU8(1, mControlEnable ? 1 : 0);
  out.putS32(4, mSpiritKind);
  out.putS32(8, mHitID);
  // The answers take offsets 12, 16, 20 and 24, which puts the channel at 28 and the end at
  // SAVE_SIZE, 32.
  for (u32 i = 0; i < ANSWER_NUM; ++i) out.putS32(12 + i * 4, mAnswer[i]);
  out.putS32(28, s32(mChannel));
}

// A saved kind reaches startPointOutMovie, where 2 or more is fatal.
bool uPointOutMovie::checkState(const cSaveBlockView& in) {
  // The size comes first, since a shorter block may not hold the kind at all.
  if (in.room() < SAVE_SIZE) return false;
  const s32 kind = in.getS32(4);
  return kind >= 0 && kind < KIND_NUM;
}

bool uPointOutMovie::loadState(const cSaveBlockView& in) {
  // Checked before the first field is written, so a refused block leaves the unit as it was.
  if (!checkState(in)) return false;
  mShowGauge = in.getU8(0) != 0;
  mControlEnable = in.getU8(1) != 0;
  mSpiritKind = in.getS32(4);
  mHitID = in.getS32(8);
  for (u32 i = 0; i < ANSWER_NUM; ++i) mAnswer[i] = in.getS32(12 + i * 4);
  // The unsigned comparison catches negative values too: -1 becomes 4294967295, fails the test
  // like 2 does, and channel 0 is taken.
  mChannel = u32(in.getS32(28)) < CHANNEL_NUM ? u32(in.getS32(28)) : 0;
  return true;
}
