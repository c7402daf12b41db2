/*
 * Plays one of two timelines, picked by isListedBg() at request time, and reports busy while its
 * step is nonzero.
 */
#pragma once
// The retry demo after a lost trial.
#include "game/court/uDemoGUI.h"

class uRetryDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uRetryDemoGUI)
 public:
  uRetryDemoGUI() = default;

  void move() override;
  bool isBusy() const override { return getStep() != 0; }
  void request();
  static const char* timelinePath() {
    return isListedBg() ? "scene\\event\\event9023\\event9023" : "scene\\demo\\demo006";
  }
};
