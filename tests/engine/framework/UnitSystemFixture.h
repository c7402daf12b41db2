#pragma once
// A unit system of type U on the stepped main system, and the game frame
// that runs it: a frame start (which refreshes the weak references), then
// the three unit passes.
#include "tests/engine/framework/MainSystemFixture.h"

template <class U>
class UnitSystemTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    mpUnits = new U;
  }
  void TearDown() override {
    delete mpUnits;
    mpUnits = nullptr;
    MainSystemTest::TearDown();
  }
  void gameFrame() {
    frame();
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
  }

  U* mpUnits = nullptr;
};
