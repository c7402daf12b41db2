#pragma once
// The scenario area: the screen in which the story runs. It loads the
// scenario's archives, starts the scenario's units, runs the start routine
// once the scene is active and then leaves the story to the units and the
// script players.
#include "game/framework/aAppArea.h"

class aScenario : public aAppArea {
  KX_DECLARE_DTI(aScenario)
 public:
  // STEP_LEAVE: the story has ended (no script player runs any more) and the
  // way back to the title has been asked for once.
  enum : s32 { STEP_WAIT_SCENE = 0, STEP_CLEAR = 1, STEP_START = 2, STEP_RUN = 3, STEP_LEAVE = 4 };

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override;

  s32 getStep() const { return mStep; }

 private:
  s32 mStep = STEP_WAIT_SCENE;
};
