#pragma once
// The scene's demo controller: it plays a scene demo, the timeline of a row
// of the demo table, on a timeline unit of its own, and counts as playing
// until the timeline has shown its last frame. At the end the timeline is
// deleted or, when asked to stay, left on its last frame until stopped.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

// The demo timelines' common start: a timeline unit on the line with the
// pause group, the file (request flag 1) attached, unpaused, not looping.
// A missing file leaves the unit without a schedule (frame count 0).
uScheduler* startDemoTimeline(const char* path, u32 line);
// Detaches the schedule, kills the unit and empties the reference.
void stopDemoTimeline(cUnitRef<uScheduler>& timeline);
// Whether the timeline has reached its frame count; a timeline unit that
// went away counts as at its end.
bool isDemoTimelineEnd(const uScheduler* timeline);

class uSceneDemoCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSceneDemoCtrl)
 public:
  uSceneDemoCtrl() = default;

  void move() override { mRoutine.run(this); }
  void kill() override;

  // Scripts choose the demo: a second start while a timeline exists is
  // printed and refused (the running demo goes on), and a number the demo
  // table lacks plays nothing.
  void play(s32 demoNo, bool removeAtEnd);
  bool isPlaying() const { return mRoutine.isExecute(); }
  // Detaches and deletes the timeline; the routine is left as it is.
  void stop() { stopDemoTimeline(mpScheduler); }
  uScheduler* getScheduler() const { return mpScheduler.get(); }

 private:
  friend class cRoutineCtrl<uSceneDemoCtrl>;
  void routineWait();
  void routineWaitRemove();
  void routineRemove();

  cUnitRef<uScheduler> mpScheduler;
  cRoutineCtrl<uSceneDemoCtrl> mRoutine;
};
