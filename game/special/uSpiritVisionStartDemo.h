#pragma once
// The short demo played before the story's first spirit vision: one fixed
// timeline, played once; its scene control tells the demo when the picture
// takes over the screen. Created by class name, it removes itself at the
// timeline's last frame.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/uAppUnit.h"

class uSpiritVisionStartDemo : public uAppUnit {
  KX_DECLARE_DTI(uSpiritVisionStartDemo)
 public:
  static constexpr const char* TIMELINE_PATH = "scene\\demo\\demo012";
  static constexpr u32 SHOW_SYS_FLAG = 1;

  uSpiritVisionStartDemo() = default;
  ~uSpiritVisionStartDemo() override;

  void setup() override;      // slot 6
  void move() override;       // slot 9
  void moveThird() override;  // slot 10
  void kill() override;       // slot 16

  // The scene control's event: 0 takes the screen (render mode off, system
  // flag 1 on); other values do nothing.
  void onSceneEvent(u32 no);
  uScheduler* getTimeline() const { return mpTimeline.get(); }
  bool isHooked() const { return mHooked; }

 private:
  void endTimeline();

  cUnitRef<uScheduler> mpTimeline;
  bool mHooked = false;
};
