// The scenario's start routine, the start of its main script, the screen
// frame at a start and the way out to the title.
#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sMain.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

// Length of the fade requested at the end of a continue, counted in frames like the two values
// below.
constexpr f32 kContinueFadeFrames = 16.0f;
// The fading way out: frames of the fade-out and the fade-in.
constexpr f32 kLeaveFadeOut = 3.0f;
constexpr f32 kLeaveFadeIn = 8.0f;
// In milliseconds, unlike the fade lengths above, because the sound side takes its fade time in
// that unit.
constexpr u32 kLeaveStreamFadeMs = 125;

// Gives null when there is no fade system, so a caller has to test the result.
uMasterFader* masterFader() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
}

void setMasterBackPriority(bool on) {
  if (uMasterFader* master = masterFader()) master->setBackPriority(on);
}

}  // namespace

// ---- the start routine ----

void sScenario::clearGame() {
  if (sAppSaveData* save = sAppSaveData::get()) save->clearGameData();
  reset();
}

// Runs one step of the start and returns true while it has to be called again, false once the
// start is over. The kind of start comes from the save data, and mPostInitRno holds the step for
// the kinds that need more than one call. Failures also end in false, by way of leaveStart().
bool sScenario::updateStart() {
  sAppSaveData* save = sAppSaveData::get();
  const u32 kind = save ? save->mStartRequest : 0;
  switch (kind) {
    case sAppSaveData::START_NEW_GAME:
      // A new game takes two calls: the first only clears, the second starts the script.
      if (mPostInitRno == 0) {
        clearGame();
        mPostInitRno = 1;
        return true;
      }
      if (mPostInitRno != 1) return true;
      // The position has to be written before startMainScript(), which reads it from these
      // members.
      mScenarioNo = mChapterNo = mSceneNo = 0;
      // A bundle without the first scene's row or script has no story to start.
      if (!startMainScript()) return leaveStart("no script at the start of the story");
      setupScreenFrame(false);
      return finishStart();
    case sAppSaveData::START_CONTINUE:
      return updateContinue();
    case sAppSaveData::START_CHAPTER:
      clearGame();
      return startAtTarget(false);
    case sAppSaveData::START_SCENE:
      clearGame();
      // A scene start and a retry also clear the faders; a chapter start leaves them as they are.
      resetFaders();
      return startAtTarget(false);
    case sAppSaveData::START_RETRY:
      clearGame();
      resetFaders();
      return startAtTarget(true);
    default:
      clearGame();
      resetFaders();
      mScenarioNo = mChapterNo = mSceneNo = 0;
      if (!startMainScript()) return leaveStart("no script at the start of the story");
      setupScreenFrame(false);
      return finishStart();
  }
}

// Starts at the position held in the save data. The caller has already run clearGame(), so the
// flag, the preset script and the lists set here build on a cleared scenario. With retry set, the
// retry data is restored and the lists are rebuilt from it; otherwise a snapshot of the lists is
// taken.
bool sScenario::startAtTarget(bool retry) {
  const sAppSaveData* save = sAppSaveData::get();
  // The target comes from the title's choice or the player's position; one
  // that names no script of the tables is not started.
  const s32 scenarioNo = save ? save->mStartScenarioNo : -1;
  const s32 chapterNo = save ? save->mStartChapterNo : -1;
  const s32 sceneNo = save ? save->mStartSceneNo : -1;
  // The signs are tested before the casts, since -1 would turn into 4294967295 as a u32. The
  // chapter is tested for its sign alone, because isStartPosition() looks only at scenario and
  // scene.
  if (scenarioNo < 0 || chapterNo < 0 || sceneNo < 0 || !isStartPosition(u32(scenarioNo), u32(sceneNo)))
    return leaveStart("no script at the start position");
  mScenarioNo = u32(scenarioNo);
  mChapterNo = u32(chapterNo);
  mSceneNo = u32(sceneNo);
  mSceFlag |= 0x4;
  runPresetScript();
  if (retry) {
    if (!restoreRetryData()) return leaveStart("the retry data was refused");
    rebuildLists();
  } else {
    takeListSnapshot();
  }
  // The scenario is already changed at this point, which is why leaveStart() resets it again.
  if (!startMainScript()) return leaveStart("the start position's script did not load");
  setupScreenFrame(false);
  return finishStart();
}

// Loads a saved game in three steps. Step 0 stores the record, step 1 repeats until the units are
// restored, step 2 waits for the fade. The lowered job thread count lasts from step 0 to the end
// of step 1, the fader's back priority until the end of step 2.
bool sScenario::updateContinue() {
  sMain* main = sMain::get();
  sAppFade* fade = sAppFade::get();
  switch (mPostInitRno) {
    case 0: {
      // The restore loads synchronously: one job thread meanwhile.
      if (main) {
        // Kept in a member because it is needed again in a later call; reset() below must
        // therefore not touch it.
        mJobThreadSave = s32(main->getNextJobThreadNum());
        main->setNextJobThreadNum(1);
      }
      setMasterBackPriority(true);
      reset();
      sAppSaveData* save = sAppSaveData::get();
      if (!save || !store(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE)) {
        // Steps 1 and 2 will not run after a refusal, so the thread count and the priority are put
        // back here.
        if (main) main->setNextJobThreadNum(u32(mJobThreadSave));
        setMasterBackPriority(false);
        return leaveStart("the loaded record was refused");
      }
      mPostInitRno = 1;
      return true;
    }
    case 1:
      // True means the restore still has work, so the step stays at 1 and is tried again on the
      // next call.
      if (restoreUnit()) return true;
      setupScreenFrame(true);
      if (sAppUnit* units = sAppUnit::get(); units && units->isExistSubPanelCtrlGUI())
        if (uSubPanelCtrlGUI* panel = units->getSubPanelCtrlGUI().get()) panel->updateBackLogButton();
      // The fader's own colour is passed back in, so the cover keeps its colour while it fades.
      if (uMasterFader* master = masterFader()) master->request(master->getColor(), 1.0f, 0.0f, kContinueFadeFrames);
      if (main) main->setNextJobThreadNum(u32(mJobThreadSave));
      mPostInitRno = 2;
      return true;
    case 2:
      if (fade && fade->isBusy()) return true;
      setMasterBackPriority(false);
      return finishStart();
    default:
      return true;
  }
}

// Gives up the start and heads for the title. It returns the false of finishStart(), so a caller
// can return its result directly and the start counts as over.
bool sScenario::leaveStart(const char* why) {
  const sAppSaveData* save = sAppSaveData::get();
  // Printed first, because finishStart() sets the kind shown here to 0.
  nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario::updateStart() %s (kind %#x, scenario %d, scene %d)\n", why,
                    save ? save->mStartRequest : 0u, save ? save->mStartScenarioNo : -1,
                    save ? save->mStartSceneNo : -1);
  // The save data keeps what it loaded; only the scenario starts over.
  reset();
  changeArea(true, &aScrnTitleIOS::DTI);
  const bool more = finishStart();
  // finishStart() sets the same result for a good and a failed start; this flag tells them apart.
  // It is set last, after reset().
  mStartLeft = true;
  return more;
}

// The common end of every start: it uses up the request, enables the pad and returns false, the
// sign for updateStart()'s caller to stop calling.
bool sScenario::finishStart() {
  if (sAppSaveData* save = sAppSaveData::get()) save->mStartRequest = 0;
  if (auto* pad = kxCast<sAppPad>(sPad::get())) pad->getTable(0).mEnable = true;
  mPostInitResult = 1;
  return false;
}

// The scene number is a row of the scenario's table: with 10 readable rows, 0 to 9 pass. The
// scenario is tested first, so the row count is asked only for a valid one.
bool sScenario::isStartPosition(u32 scenarioNo, u32 sceneNo) const {
  return isValidScenarioNo(scenarioNo) && sceneNo < mParam.getReadableRowNum(scenarioNo);
}

bool sScenario::startMainScript() {
  // The position comes from saves and scene-jump commands: one the tables
  // do not hold starts nothing; the caller says so.
  if (!isStartPosition(mScenarioNo, mSceneNo)) return false;
  uScriptPlayer* player = getScriptPlayer(1);
  return player && player->setScript(s32(mScenarioNo), mSceneNo, 0, false);
}

// ---- faders and the screen frame ----

void sScenario::resetFaders() {
  if (sAppFade* fade = sAppFade::get()) fade->clearAll(false);
}

// Tells whether a position opens a part of the story. Three positions count with a table value
// other than 0; the rest need the value 0. For example, scenario 4 with chapter 200 and value 0
// passes because 200 is a multiple of 100, while chapter 201 with value 0 does not.
bool sScenario::isOpeningPosition(u32 scenarioNo, u32 chapterNo, u32 tableValue) {
  const u32 c = chapterNo, v = tableValue;
  if (scenarioNo == 5 && c == 302 && v == 140) return true;
  if (scenarioNo == 4 && ((c == 303 && v == 170) || (c == 307 && v == 150))) return true;
  if (v != 0) return false;
  return c % 100 == 0 || (scenarioNo == 2 && c == 303) || (scenarioNo == 4 && (c == 204 || c == 206)) ||
         (scenarioNo == 3 && c == 5);
}

// Decides whether the present screen frame is kept or set anew. It reads the scenario, chapter and
// scene numbers, so those must be in place before the call.
void sScenario::setupScreenFrame(bool continued) {
  mFrameKeep = 0;
  if (!continued) {
    setMasterBackPriority(false);
    if (sAppFade* fade = sAppFade::get())
      if (uColorEffectFader* effect = fade->mpColorEffectFader[APP_DISP_M].get())
        if (const uAppColorCorrectFilter* filter = effect->getFilter())
          effect->request(filter->getPreset(), 1.0f, 0.0f, 0.0f);
  }
  bool keep = false;
  // Only the low byte of the table value counts: 0x18C gives 0x8C, which is 140.
  if (mScenarioNo <= 5 && isOpeningPosition(mScenarioNo, mChapterNo, getScriptTableValue(mScenarioNo, mSceneNo) & 0xFF)) {
    const sAppSaveData* save = sAppSaveData::get();
    keep = !continued || (save && save->mLoadedUnmarked);
  }
  sAppUnit* units = sAppUnit::get();
  uScreenFrameGUI* frame = units && units->isExistScreenFrameGUI() ? units->getScreenFrameGUI().get() : nullptr;
  if (keep) {
    // The very start of the story has no frame to keep yet.
    if (mScenarioNo == 0 && mChapterNo == 0) return;
    // Recorded even when no frame unit exists, so the decision does not depend on the unit.
    mFrameKeep = 1;
    if (frame) frame->keepFrame();
    return;
  }
  if (frame) frame->setFrameType(continued);
}

// ---- leaving ----

void sScenario::changeArea(bool fade, const KxDTI* next) {
  if (sAppSound* sound = sAppSound::get()) sound->stopAllStreamFade(kLeaveStreamFadeMs);
  if (sAppSaveData* save = sAppSaveData::get()) {
    // Both ways below lead to aScrnCheck, so the real destination has to be stored here before the
    // change is asked for.
    save->mAreaChange = 1;
    save->mpNextArea = next;
  }
  sAppArea* area = sAppArea::get();
  if (!area) return;
  if (fade)
    area->requestChangeArea(&aScrnCheck::DTI, -1, kLeaveFadeOut, kLeaveFadeIn);
  else
    area->changeArea(&aScrnCheck::DTI);
}
