#pragma once
// A playable character's demo timeline shown frame by frame from outside: a
// timeline creates it and animates mFrame; it plays the timeline of the
// character's chosen costume at speed 0 and shows the whole frame of mFrame.
#include "engine/core/KxString.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uDemoCharSdl : public uAppUnit {
  KX_DECLARE_DTI(uDemoCharSdl)
 public:
  static constexpr u32 TARGET_NUM = 3;
  // Paths and the folder are cut to this many characters.
  static constexpr u32 PATH_LENGTH_MAX = 63;

  uDemoCharSdl() = default;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override { mRoutine.run(this); }
  void kill() override;

  const char* getFileName() const { return mFileName; }
  uScheduler* getScheduler() const { return mpScheduler.get(); }

  KxString mSdlDirPath;
  s32 mTargetChar = 0;
  f32 mFrame = 0.0f;

 private:
  friend class cRoutineCtrl<uDemoCharSdl>;
  void routineLoad();
  void routineFollow();

  cRoutineCtrl<uDemoCharSdl> mRoutine;
  char mFileName[PATH_LENGTH_MAX + 1] = {};
  cUnitRef<uScheduler> mpScheduler;
};
