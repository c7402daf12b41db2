/*
 * Plays one timeline as a routine: setup raises the flag, saves viewport 0's camera and starts the
 * timeline, the per-frame routine stops it at its end, and kill lowers the flag and gives the
 * camera back.
 */
#include "game/character/uSce00OpDemoCtrl.h"

#include "engine/model/sCamera.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uSce00OpDemoCtrl, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSce00OpDemoCtrl);

namespace {
// Viewport 0 shows the render camera.
constexpr u32 RENDER_VIEWPORT = 0;
}  // namespace

void uSce00OpDemoCtrl::setup() {
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, SYS_FLAG_OPENING_DEMO);
  if (const sCamera* cameras = sCamera::get()) mpSavedRenderCamera = cameras->getViewport(RENDER_VIEWPORT)->getCamera();
  uScheduler* scheduler = startDemoTimeline(TIMELINE_PATH, sAppUnit::LINE_SCHEDULER);
  if (!scheduler) return;
  mpScheduler = scheduler;
  mRoutine.set(this, &uSce00OpDemoCtrl::routineWait, 1);
}

void uSce00OpDemoCtrl::routineWait() {
  if (!isDemoTimelineEnd(mpScheduler.get())) return;
  stopDemoTimeline(mpScheduler);
  // The unit lives on with the flag still raised; both wait for kill.
  mRoutine.clear();
}

void uSce00OpDemoCtrl::kill() {
  // Running the steps below twice would pass a null camera to the viewport, as the saved reference
  // is cleared.
  if (!isAlive()) return;
  stopDemoTimeline(mpScheduler);
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, SYS_FLAG_OPENING_DEMO);
  // The camera system takes it under its own lock: its jobs may be drawing.
  if (sCamera* cameras = sCamera::get()) cameras->setViewportCamera(RENDER_VIEWPORT, mpSavedRenderCamera.get());
  mpSavedRenderCamera = nullptr;
  uAppUnit::kill();
}
