#pragma once
// The demo that opens a testimony. Its caller waits for the finished flag,
// which the timeline's scene control raises with event 0 near the end.
#include "engine/framework/cUnitRef.h"
#include "game/court/uDemoGUI.h"

class uScriptPlayer;

class uTestimonyDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uTestimonyDemoGUI)
 public:
  static constexpr u32 SYS_FLAG_VARIANT = 31;

  uTestimonyDemoGUI() = default;

  void onTimelineEvent(s32 value) override;
  // Clears the finished flag, keeps the caller, loads and plays the timeline.
  void request(uScriptPlayer* player);
  // The timeline by the background on show and system flag 31.
  static const char* timelinePath();

  // Raised by event 0; a timeline that could not load or ended without the
  // event counts as finished too, so that no wait hangs on bad data.
  bool isFinished() const { return mFinished || isTimelineEnd(); }

  bool mFinished = false;
  cUnitRef<uScriptPlayer> mpPlayer;
};
