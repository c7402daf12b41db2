#pragma once
// The oracle scene's demo: the timeline of event 9200 played through the
// demo base; the timeline's event 0 marks its end.
#include "game/court/uDemoGUI.h"

class uOracleDemo : public uDemoGUI {
  KX_DECLARE_DTI(uOracleDemo)
 public:
  static constexpr const char* TIMELINE_PATH = "scene\\event\\event9200\\event_9200_jpn";

  uOracleDemo() = default;

  // Loads the timeline in the current language and plays it from frame 0.
  void start();
  void onTimelineEvent(s32 value) override {
    if (value == 0) mEnd = true;
  }
  // The script's wait ends here: the end event, or a timeline that could
  // not be loaded or has played its last frame without sending it.
  bool isOver() const { return mEnd || !hasTimeline() || isTimelineEnd(); }

  bool mEnd = false;
};
