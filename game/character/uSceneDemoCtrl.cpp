#include "game/character/uSceneDemoCtrl.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/rScheduler.h"
#include "engine/core/sResource.h"
#include "engine/gui/sGUI.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uSceneDemoCtrl, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSceneDemoCtrl);

void uSceneDemoCtrl::playDemo(s32 demoNo, bool removeAtEnd) {
  if (mpScheduler)
    debugReport(&gKxDebugChannel, "シーンデモ用のスケジューラがすでに生成されています。");
  sAppUnit* hub = sAppUnit::get();
  auto* scheduler =
      hub ? kxCast<uScheduler>(hub->createUnit(&uScheduler::DTI, sAppUnit::LINE_SCHEDULER, sAppUnit::MASK_PAUSE))
          : nullptr;
  if (!scheduler) return;
  mpScheduler = scheduler;
  // The demo number comes from the script: a row the table lacks plays an
  // empty timeline, which ends at once.
  cAppParamHolder<APP_PARAM_ID_DEMO> table;
  table.load();
  const APP_PARAM_ID_DEMO::PARAM* row = demoNo >= 0 ? table.row(u32(demoNo)) : nullptr;
  char path[256] = {};
  if (row) {
    const sGUI* gui = sGUI::get();
    if (!gui || !gui->replaceLanguagePath(path, row->path.c_str(), 0))
      std::snprintf(path, sizeof path, "%s", row->path.c_str());
  }
  sResource* manager = sResource::get();
  auto* timeline = row && manager ? kxCast<rScheduler>(manager->requestResource(&rScheduler::DTI, path, 1)) : nullptr;
  scheduler->setScheduler(timeline);
  scheduler->setPause(false);
  scheduler->mLoop = false;
  if (timeline) timeline->release();
  mRoutine.set(this, removeAtEnd ? &uSceneDemoCtrl::routineWaitRemove : &uSceneDemoCtrl::routineWait, 1);
}

void uSceneDemoCtrl::stopDemo() {
  if (uScheduler* scheduler = mpScheduler.get()) {
    scheduler->setScheduler(nullptr);
    scheduler->kill();
  }
  mpScheduler = nullptr;
}

void uSceneDemoCtrl::kill() {
  stopDemo();
  uAppUnit::kill();
}

// A timeline unit that went away counts as at its end.
bool uSceneDemoCtrl::isAtEnd() const {
  const uScheduler* scheduler = mpScheduler.get();
  return !scheduler || scheduler->getFrame() >= scheduler->getFrameNum();
}

void uSceneDemoCtrl::routineWait() {
  if (isAtEnd()) mRoutine.clear();
}

void uSceneDemoCtrl::routineWaitRemove() {
  if (isAtEnd()) mRoutine.set(this, &uSceneDemoCtrl::routineRemove, 0);
}

void uSceneDemoCtrl::routineRemove() {
  stopDemo();
  mRoutine.clear();
}
