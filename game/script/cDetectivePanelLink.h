#pragma once
// What the detective-part menu asks of the sub-panel controller's talk-topic,
// move and detective-part panels. The controller's panels answer through
// this link once they are installed; with none installed the menu reads an
// idle talk panel without a choice and a move panel without a destination.
#include "engine/core/KxTypes.h"

class cDetectivePanelLink {
 public:
  virtual ~cDetectivePanelLink() = default;
  // Talk-topic panel.
  virtual void setTopicMode(s32 mode) = 0;
  virtual bool isTopicBusy() const = 0;
  virtual s32 getTopicNo() const = 0;
  virtual s32 getTopicLabel() const = 0;
  // Move panel: the chosen destination's layout and background script.
  virtual s32 getMoveLayoutNo() const = 0;
  virtual s32 getMoveBgScript() const = 0;
  // Detective-part panel.
  virtual void setRememberedButton(s32 button) = 0;
  virtual void resetDtcPanel() = 0;

  static cDetectivePanelLink* get();
  static void set(cDetectivePanelLink* link);
};
