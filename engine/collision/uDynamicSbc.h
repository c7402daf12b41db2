#pragma once
// The skinned collision mesh unit as far as the collision system's registry
// drives it: its flags word (cUnit), its bounding box, the job-mode flag and
// the four-stage refresh. The stages record when they ran, stage 2 as a job
// of the main system in job mode; what the stages compute comes later.
#include <atomic>

#include "engine/core/KxShape.h"
#include "engine/framework/cUnit.h"

class uDynamicSbc : public cUnit {
  KX_DECLARE_DTI(uDynamicSbc)
 public:
  enum : u32 { STAGE_1 = 1, STAGE_2 = 2, STAGE_3 = 4, STAGE_4 = 8, STAGE_ALL = 15 };

  uDynamicSbc() = default;
  ~uDynamicSbc() override = default;

  // Runs the stages whose bits are set, in order; in job mode stage 2 is
  // queued as a job and runs when the caller runs the jobs.
  void refresh(u32 stages);

  const KxAABB& getBox() const { return mBox; }
  void setBox(const KxAABB& box) { mBox = box; }
  bool isJobMode() const { return mJobMode != 0; }
  void setJobMode(bool on) { mJobMode = on ? 1 : 0; }

  // The tick of the latest run of each stage (0: never) on one counter
  // shared by every unit, so the order across units can be read.
  u64 getStageTick(u32 stage) const { return stage < 4 ? mStageTick[stage].load(std::memory_order_acquire) : 0; }
  u32 getRefreshCount() const { return mRefreshCount; }
  static u64 nextTick();

  KxAABB mBox{};
  u8 mJobMode = 0;

 private:
  void runStage(u32 stage);
  void runStage2() { runStage(1); }

  std::atomic<u64> mStageTick[4] = {};
  u32 mRefreshCount = 0;
};
