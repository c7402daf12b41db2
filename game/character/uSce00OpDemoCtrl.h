#pragma once
// The opening demo of the first episode's first scene: it plays its fixed
// timeline once with system flag 9 raised, and keeps the camera system's
// render camera to give it back when it goes.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/uCamera.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uSce00OpDemoCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSce00OpDemoCtrl)
 public:
  static constexpr const char* TIMELINE_PATH = "scene\\event\\event0001\\event0001";
  static constexpr u32 SYS_FLAG_OPENING_DEMO = 9;

  uSce00OpDemoCtrl() = default;

  void setup() override;
  void move() override { mRoutine.run(this); }
  void kill() override;

  bool isPlaying() const { return mRoutine.isExecute(); }
  uScheduler* getScheduler() const { return mpScheduler.get(); }

 private:
  friend class cRoutineCtrl<uSce00OpDemoCtrl>;
  void routineWait();

  cUnitRef<uScheduler> mpScheduler;
  cRoutineCtrl<uSce00OpDemoCtrl> mRoutine;
  cUnitRef<uCamera> mpSavedRenderCamera;
};
