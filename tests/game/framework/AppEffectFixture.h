#pragma once
// The game's unit, filter, fade and effect systems on the stepped main
// system, and the game frame that runs them: the frame, the quake offsets
// cleared, then the three unit passes.
#include <gtest/gtest.h>

#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/framework/MainSystemFixture.h"

class AppEffectSystemsTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    startEffectSystems();
  }
  void TearDown() override {
    stopEffectSystems();
    MainSystemTest::TearDown();
  }
  // `prepare` sees the effect system before its units are made.
  template <class Prepare>
  void startEffectSystems(Prepare&& prepare) {
    mpUnits = new sAppUnit;
    mpFilters = new sAppFilter;
    mpFilters->createFilters();
    mpFade = new sAppFade;
    mpFade->setup();
    mpEffect = new sAppEffect;
    prepare(*mpEffect);
    mpEffect->createEffectUnits();
    gameFrame();
  }
  void startEffectSystems() {
    startEffectSystems([](sAppEffect&) {});
  }
  void stopEffectSystems() {
    delete mpEffect;
    delete mpFade;
    delete mpFilters;
    delete mpUnits;
  }
  void gameFrame() {
    frame();
    mpEffect->clearCameraQuakeOffsets();
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
  }

  sAppUnit* mpUnits = nullptr;
  sAppFilter* mpFilters = nullptr;
  sAppFade* mpFade = nullptr;
  sAppEffect* mpEffect = nullptr;
};
