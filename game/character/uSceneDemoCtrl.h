#pragma once
// The scene's demo controller: it plays a scene demo, the timeline of a row
// of the demo table, on a timeline unit of its own, and counts as playing
// until the timeline has shown its last frame. At the end the timeline is
// deleted or, when asked to stay, left on its last frame until stopped.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uSceneDemoCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSceneDemoCtrl)
 public:
  uSceneDemoCtrl() = default;

  void move() override { mRoutine.run(this); }
  void kill() override;

  // A second start while a timeline exists is a program error: the fatal
  // report.
  void playDemo(s32 demoNo, bool removeAtEnd);
  bool isDemoPlaying() const { return mRoutine.isExecute(); }
  // Detaches and deletes the timeline; the routine is left as it is.
  void stopDemo();
  uScheduler* getScheduler() const { return mpScheduler.get(); }

 private:
  friend class cRoutineCtrl<uSceneDemoCtrl>;
  bool isAtEnd() const;
  void routineWait();
  void routineWaitRemove();
  void routineRemove();

  cUnitRef<uScheduler> mpScheduler;
  cRoutineCtrl<uSceneDemoCtrl> mRoutine;
};
