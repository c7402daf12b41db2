/*
 * Runs the story as a step machine that start() rewinds and update() advances by at most one step
 * per call. The steps wait for the scene to become active, clear the post-init, repeat the start
 * routine until it is done, and then watch for the moment when no script player runs. The archives
 * are added in isReady(), before the units exist, and end() takes everything down again. While the
 * scenario system is absent, update() leaves the step where it is.
 */
#include "game/script/aScenario.h"

#include "engine/core/KxDebugReport.h"
#include "game/character/uScene.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(aScenario, aAppArea, 0);

namespace {
// The sound-effect kinds that outlive a scenario: the system's, the court's
// and the script's common sounds.
bool isKeptSeKind(s32 kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 32 || kind == 33 || kind == 35;
}
}  // namespace

// Adds the archives only once the base area is ready, and answers true without waiting here for
// them to load. Without save data or the resource system nothing is added, and the answer is still
// true.
bool aScenario::isReady() {
  if (!aAppArea::isReady()) return false;
  const sAppSaveData* save = sAppSaveData::get();
  sAppResource* resource = sAppResource::get();
  if (save && resource) {
    const s32 scenarioNo = save->mStartScenarioNo;
    resource->addScenarioArchive(u32(scenarioNo));
    // Scenarios 10 and 9 need a message archive besides their own. It goes into the same list, so
    // the one clear in end() drops it too.
    if (scenarioNo == 10) resource->addArchive(sAppResource::LIST_SCENARIO, "archive\\msg_10_jpn", false);
    if (scenarioNo == 9) resource->addArchive(sAppResource::LIST_SCENARIO, "archive\\msg_9_jpn", false);
  }
  return true;
}

void aScenario::start() {
  aAppArea::start();
  mStep = STEP_WAIT_SCENE;
  if (sScenario* scenario = sScenario::get()) {
    scenario->reset();
    scenario->createUnits();
  }
  if (sAppUnit* units = sAppUnit::get()) {
    units->createSaveDataGUI();
    units->createSaveLoadGUI();
    units->setSkipGUIDisp(false);
  }
}

void aScenario::update() {
  aAppArea::update();
  sScenario* scenario = sScenario::get();
  if (!scenario) return;
  switch (mStep) {
    case STEP_WAIT_SCENE:
      if (const uScene* scene = scenario->getScene(); scene && scene->getBeFlag() == cUnit::STATE_ACTIVE)
        mStep = STEP_CLEAR;
      break;
    case STEP_CLEAR:
      scenario->clearPostInit();
      mStep = STEP_START;
      break;
    case STEP_START:
      // True means the start routine still has work, so the step repeats next frame. The lines
      // below run once, in the frame it first answers false.
      if (scenario->updateStart()) break;
      if (sAppUnit* units = sAppUnit::get(); units && units->isExistLoadingIconGUI())
        if (uLoadingIconGUI* icon = units->getLoadingIconGUI().get()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
      if (scenario->mPostInitResult != 1) debugReport(&gKxDebugChannel, "例外処理を追加してください！\n");
      // Message units read this value through cMsgScenario::state(), so it is set only after the
      // start routine has finished.
      scenario->mState = 1;
      // A refused start has asked for the title already.
      mStep = scenario->mStartLeft ? STEP_LEAVE : STEP_RUN;
      break;
    case STEP_RUN:
      // The end command of the main script stops its player, and a script
      // the bundle lacks leaves it stopped: either way the story is over.
      if (nScriptScenario::getActivePlayerNo() < 0) {
        nativeDebugPrintf(KX_DEBUG_INFO, "aScenario::update() no script runs (scenario %u scene %u): back to the title\n",
                          scenario->mScenarioNo, scenario->mSceneNo);
        nScriptScenario::returnToTitle();
        mStep = STEP_LEAVE;
      }
      break;
    default:
      break;
  }
}

// Undoes isReady() and start(): units and save windows go first, then the sound effects, then the
// archive list, and the base area last.
void aScenario::end() {
  if (sScenario* scenario = sScenario::get()) scenario->deleteUnits();
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSaveDataGUI();
    units->deleteSaveLoadGUI();
  }
  if (sAppSound* sound = sAppSound::get()) {
    // Kind 3, for example, is released if it is loaded, while kind 2 stays for the next area.
    for (s32 kind = 0; kind < sAppSound::SE_KIND_NUM; ++kind)
      if (!isKeptSeKind(kind) && sound->isSeLoaded(kind)) sound->releaseSe(kind);
  }
  if (sAppResource* resource = sAppResource::get()) resource->clearArchiveList(sAppResource::LIST_SCENARIO);
  if (sAppSound* sound = sAppSound::get()) {
    // Volumes set during the story must not carry over into the next area.
    sound->resetBgmVolume();
    sound->resetSeVolume();
  }
  aAppArea::end();
}
