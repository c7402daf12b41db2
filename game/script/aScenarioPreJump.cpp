/*
 * Blacks out the screen, has the save window delete an outdated snapshot, and then requests the
 * scenario area. start() creates the save windows that the snapshot state depends on, update()
 * walks through enter, snapshot and wait, and end() deletes the windows again.
 */
#include "game/script/aScenarioPreJump.h"

#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/script/aScenario.h"

KX_DEFINE_DTI(aScenarioPreJump, aAppArea, 0);

namespace {
// Looked up anew at each use and null without the unit hub, so callers have to test it.
uSaveDataGUI* saveDataGUI() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSaveDataGUI().get() : nullptr;
}
}  // namespace

void aScenarioPreJump::start() {
  aAppArea::start();
  if (sAppUnit* units = sAppUnit::get()) {
    units->createSaveDataGUI();
    units->createSaveLoadGUI();
    if (units->isExistLoadingIconGUI())
      if (uLoadingIconGUI* icon = units->getLoadingIconGUI().get()) icon->requestShow(0);
  }
  if (sAppFade* fade = sAppFade::get())
    for (auto& master : fade->mpMasterFader)
      if (uMasterFader* m = master.get()) m->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
  mFrameCount = 0;
  // Both the state and the sub-state are rewound, or a second pass through this screen would skip
  // the decision about the snapshot.
  mRno = STATE_ENTER;
  mSubRno = 0;
}

void aScenarioPreJump::update() {
  aAppArea::update();
  switch (mRno) {
    case STATE_ENTER:
      mRno = STATE_SNAPSHOT;
      break;
    case STATE_SNAPSHOT:
      if (mSubRno == 0) {
        const sAppSaveData* save = sAppSaveData::get();
        // A retry starts from the snapshot; every other start outdates it.
        uSaveDataGUI* gui = saveDataGUI();
        // Without save data, a window or a valid snapshot there is nothing to delete, so the state
        // moves straight on.
        if (!save || !gui || !nSaveData::isSlotValid(sAppSaveData::SLOT_SNAPSHOT) ||
            save->mStartRequest == sAppSaveData::START_RETRY)
          mRno = STATE_WAIT;
        else if (gui->isIdle()) {
          gui->requestDelete(sAppSaveData::SLOT_SNAPSHOT, false);
          // Set only once the request is made, so the deletion is asked for once and later frames
          // just wait for the window to become idle.
          mSubRno = 1;
        }
        // A GUI still busy with another request is asked again next frame.
      } else {
        const uSaveDataGUI* gui = saveDataGUI();
        // A window that has gone counts as finished, otherwise this state would never end.
        if (!gui || gui->isIdle()) mRno = STATE_WAIT;
      }
      break;
    case STATE_WAIT:
      // The test for equality makes the request once, although the count runs on. With no snapshot
      // to delete, updates 1 and 2 pass the first two states and update 8 makes the request.
      if (++mFrameCount == HAND_OVER_FRAMES)
        if (sAppArea* area = sAppArea::get()) area->sArea::request(&aScenario::DTI);
      break;
    default:
      break;
  }
}

void aScenarioPreJump::end() {
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSaveDataGUI();
    units->deleteSaveLoadGUI();
  }
  aAppArea::end();
}
