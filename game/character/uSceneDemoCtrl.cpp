/*
 * Plays one scene demo from its table row to its last frame. play() turns the demo number into a
 * path, adapts it to the language and starts a timeline unit, then sets the routine that move()
 * runs. After routineWait() the unit is still referenced, so stop() has to come before another
 * play() is accepted; the removing variant calls stop() itself.
 */
#include "game/character/uSceneDemoCtrl.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/gui/sGUI.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uSceneDemoCtrl, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSceneDemoCtrl);

namespace {
constexpr const char* TIMELINE_EXISTS = "シーンデモ用のスケジューラがすでに生成されています。\n";
}  // namespace

uScheduler* startDemoTimeline(const char* path, u32 line) {
  sAppUnit* hub = sAppUnit::get();
  auto* scheduler = hub ? kxCast<uScheduler>(hub->createUnit(&uScheduler::DTI, line, sAppUnit::MASK_PAUSE)) : nullptr;
  if (!scheduler) return nullptr;
  sResource* manager = sResource::get();
  cResource* got = manager && path ? manager->requestResource(&rScheduler::DTI, path, 1) : nullptr;
  auto* timeline = kxCast<rScheduler>(got);
  scheduler->setScheduler(timeline);  // takes its own reference
  scheduler->setPause(false);
  scheduler->mLoop = false;
  // Releases what was requested, not the cast result, so the reference is given back even if the
  // resource is no schedule.
  if (got) manager->releaseResource(got);
  return scheduler;
}

void stopDemoTimeline(cUnitRef<uScheduler>& timeline) {
  if (uScheduler* scheduler = timeline.get()) {
    scheduler->setScheduler(nullptr);
    scheduler->kill();
  }
  timeline = nullptr;
}

// A count of 0 is at its end at once: 0 >= 0, so a demo whose file is missing finishes at the
// first check.
bool isDemoTimelineEnd(const uScheduler* timeline) {
  return !timeline || timeline->getFrame() >= timeline->getFrameNum();
}

void uSceneDemoCtrl::play(s32 demoNo, bool removeAtEnd) {
  if (mpScheduler) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s", TIMELINE_EXISTS);
    return;
  }
  cAppParamHolder<APP_PARAM_ID_DEMO> table;
  table.load();
  const APP_PARAM_ID_DEMO::PARAM* row = demoNo >= 0 ? table.row(u32(demoNo)) : nullptr;
  if (!row) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "scene demo %d is not in the demo table\n", demoNo);
    return;
  }
  char path[sGUI::PATH_SIZE] = {};
  const sGUI* gui = sGUI::get();
  // If no language path can be made, the table's path is used unchanged.
  if (!gui || !gui->replaceLanguagePath(path, row->path.c_str(), 0))
    std::snprintf(path, sizeof path, "%s", row->path.c_str());
  uScheduler* scheduler = startDemoTimeline(path, sAppUnit::LINE_SCHEDULER);
  if (!scheduler) return;
  mpScheduler = scheduler;
  // Set last, so isPlaying() turns true only once a timeline exists.
  mRoutine.set(this, removeAtEnd ? &uSceneDemoCtrl::routineWaitRemove : &uSceneDemoCtrl::routineWait, 1);
}

void uSceneDemoCtrl::kill() {
  stop();
  uAppUnit::kill();
}

void uSceneDemoCtrl::routineWait() {
  if (isDemoTimelineEnd(mpScheduler.get())) mRoutine.clear();
}

void uSceneDemoCtrl::routineWaitRemove() {
  if (isDemoTimelineEnd(mpScheduler.get())) mRoutine.set(this, &uSceneDemoCtrl::routineRemove, 0);
}

void uSceneDemoCtrl::routineRemove() {
  stop();
  mRoutine.clear();
}
