#pragma once
// The demo that opens a cross-examination, played beside the examination
// start. Like the testimony demo it raises its finished flag on event 0.
#include "engine/framework/cUnitRef.h"
#include "game/court/uDemoGUI.h"

class uScriptPlayer;

class uExamineDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uExamineDemoGUI)
 public:
  static constexpr u32 SYS_FLAG_VARIANT = 31;

  uExamineDemoGUI() = default;

  void move() override;
  void onTimelineEvent(s32 value) override;
  void request(uScriptPlayer* player);
  static const char* timelinePath();

  // As the testimony demo's: the timeline's end also counts as finished.
  bool isFinished() const { return mFinished || isTimelineEnd(); }

  bool mFinished = false;
  cUnitRef<uScriptPlayer> mpPlayer;
};
