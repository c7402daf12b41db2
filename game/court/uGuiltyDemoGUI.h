#pragma once
// The guilty verdict demo. Requested without detachAtEnd its last picture
// stays on screen after the end until stop.
#include "game/court/uDemoGUI.h"

class uGuiltyDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uGuiltyDemoGUI)
 public:
  uGuiltyDemoGUI() = default;

  void move() override;
  bool isBusy() const override { return getStep() != 0; }
  void request(bool detachAtEnd);
  void stop();
  static const char* timelinePath() {
    return isListedBg() ? "scene\\event\\event9021\\event9021_jpn" : "scene\\demo\\demo004_jpn";
  }
};
