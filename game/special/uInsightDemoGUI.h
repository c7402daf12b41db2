#pragma once
// The timelines around the insight mode: kind 0 the insight sign, kind 1 the
// effect attached to the character at a stage position, kind 2 the closing
// sign. One step a frame in the second pass; busy while the step is not 0.
// A kind-1 timeline that never shows a model ends once it has played its
// frames, so a starting command waiting on the demo goes on.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/uAppGUI.h"

class rScheduler;

class uInsightDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightDemoGUI)
 public:
  static constexpr s32 KIND_NUM = 3;
  static constexpr const char* SIGN_PATH = "UI\\3_mg\\34_insight\\fi_insight_sign";
  static constexpr const char* MODEL_PATH_NEAR = "obj\\etc\\etc006\\motion\\etc006_0000";  // layouts 3, 7
  static constexpr const char* MODEL_PATH = "obj\\etc\\etc006\\motion\\etc006_0001";
  static constexpr const char* OUT_PATH = "UI\\3_mg\\34_insight\\fi_insight_out";
  static constexpr u32 GUI_DRAW_VIEW = 4;

  uInsightDemoGUI();
  ~uInsightDemoGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void kill() override;

  // Kinds 0-2 start at steps 1, 4 and 7; any other kind is ignored.
  void requestDemo(s32 kind);
  bool isBusy() const { return mStep != 0; }
  // The timeline's first unit is a model with a motion on its first layer.
  bool isModel() const;
  // Gives the player a timeline (or none), paused or running, at frame 0.
  void attach(rScheduler* timeline, bool pause);

  // The names the script commands know: ready once the model shows, or
  // once a kind-1 timeline has played out without one.
  bool isReady() const { return isModel() || mNoModel; }
  bool isDone() const { return !isBusy(); }

  uScheduler* getScheduler() const { return mpScheduler.get(); }

  cUnitRef<uScheduler> mpScheduler;
  u32 mStep = 0;
  s32 mDemoKind = -1;  // the last kind started

 private:
  KxObject* getSchedulerProp() const { return mpScheduler.get(); }
  void setSchedulerProp(KxObject* o) { mpScheduler = kxCast<uScheduler>(o); }
  void attachPath(const char* path, bool pause);
  void addScheduler();
  bool isTimelineEnd() const;

  f32 mWaitFrames = 0.0f;  // frames a kind-1 timeline has played without its model
  bool mNoModel = false;
};
