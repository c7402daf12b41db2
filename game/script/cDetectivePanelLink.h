#pragma once
// What the detective-part menu asks of the sub-panel controller's talk-topic,
// move and detective-part panels. The link's own operations reach the
// controller's panels through the unit hub; a test may install a link of its
// own in their place. Without a controller or a panel the menu reads an idle
// talk panel without a choice and a move panel without a destination.
#include "engine/core/KxTypes.h"

class cDetectivePanelLink {
 public:
  virtual ~cDetectivePanelLink() = default;
  // Talk-topic panel.
  virtual void setTopicMode(s32 mode);
  virtual bool isTopicBusy() const;
  virtual s32 getTopicNo() const;
  virtual s32 getTopicLabel() const;
  // Move panel: the chosen destination's layout (-1 without one) and
  // background script.
  virtual s32 getMoveLayoutNo() const;
  virtual s32 getMoveBgScript() const;
  // Detective-part panel.
  virtual void setRememberedButton(s32 button);
  // The panel back to its first step, the panel button of kind 4 steady.
  virtual void resetDtcPanel();

  // The installed link, else the panels' own.
  static cDetectivePanelLink* get();
  // Null puts the panels' own back.
  static void set(cDetectivePanelLink* link);
};
