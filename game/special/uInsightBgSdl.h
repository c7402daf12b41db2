#pragma once
// The insight background: the timeline "effect\efc003\insight01", running
// while the mode is on. The scene keeps it beside its characters and sets
// the draw-view mask its first unit shows in (1 at construction, 2 with a
// second view). System flag 8 is on from its set-up to its kill.
#include "engine/framework/uScheduler.h"

class uInsightBgSdl : public uScheduler {
  KX_DECLARE_DTI(uInsightBgSdl)
 public:
  static constexpr const char* TIMELINE_PATH = "effect\\efc003\\insight01";
  static constexpr const char* MODEL_NAME = "minuku";
  static constexpr u32 SYS_FLAG_INSIGHT_BG = 8;

  uInsightBgSdl();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveThird() override;
  void kill() override;

  void setViewMode(u32 mode) { mViewMode = mode; }
  u32 getViewMode() const { return mViewMode; }

  u32 mViewMode = 1;
};
