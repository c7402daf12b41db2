#pragma once
// The base of the courtroom demos: a GUI that owns one timeline player and
// hands the timeline's scene controls back to itself, so that events placed
// in the timeline reach the demo. A demo picks its timeline, plays it and
// reports through isBusy (and its own flags) when it is over.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/uAppGUI.h"

class rScheduler;

class uDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uDemoGUI)
 public:
  static constexpr u32 PATH_SIZE = 1024;  // as the GUI system's paths

  uDemoGUI() : uDemoGUI(nullptr) {}
  explicit uDemoGUI(const char* path);
  ~uDemoGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  // True while the demo is not over: here, while the timeline has frames left.
  virtual bool isBusy() const;
  // Called by the timeline's scene controls with their event number.
  virtual void onTimelineEvent(s32 value) { (void)value; }

  // Attaches a timeline (null detaches) and starts it from frame 0, then
  // binds the timeline's scene controls to this demo.
  void setScheduler(rScheduler* timeline);
  void play();
  uScheduler* getScheduler() const { return mpScheduler.get(); }
  bool hasTimeline() const;
  // Whether the attached timeline has reached its last frame (also without one).
  bool isTimelineEnd() const;

  // Loads and attaches a timeline by path, through the language substitution
  // when asked. A missing file leaves the demo without a timeline.
  bool loadScheduler(const char* path, bool language);
  const char* getTimelinePath() const { return mTimelinePath; }

  u32 getStep() const { return mRno & 0xff; }
  u32 getSubStep() const { return (mRno >> 8) & 0xff; }
  void setStep(u32 step, u32 subStep = 0) { mRno = (step & 0xff) | ((subStep & 0xff) << 8); }

  // The scene's background number and whether it is a listed one.
  static s32 getBackgroundNo();
  static bool isListedBg();

  cUnitRef<uScheduler> mpScheduler;

 protected:
  // Every scene control the player has bound calls onTimelineEvent.
  void bindSceneCtrls();

 private:
  void onSceneEvent(u32 no) { onTimelineEvent(s32(no)); }
  KxObject* getSchedulerProp() const { return mpScheduler.get(); }
  void setSchedulerProp(KxObject* object);
  void releasePlayer();

  char mTimelinePath[PATH_SIZE] = {};
};
