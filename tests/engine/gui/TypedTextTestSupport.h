#pragma once
// A typed text (object or instance) owned by a recording unit, with the test
// font in slot 0 of a GUI system, typed by stepped updates.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/sGUI.h"
#include "tests/support/KxTestGUIFont.h"

namespace kxtest {

template <class Text, class Unit, class GUI = sGUI>
class TypedTextFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gui = new GUI();
    gui->setFont(&font, 0);
    text.setOwner(&unit);
  }
  void TearDown() override {
    text.clearMessage();
    EXPECT_EQ(gui->getUseTempMTagCount(), 0u);  // every element back in the pool
    gui->setFont(nullptr, 0);
    delete gui;
  }
  void set(const std::string& s) { text.setMessage(s.c_str(), u32(s.size())); }
  void frames(int n, f32 delta = 1.0f) {
    for (int i = 0; i < n; ++i) text.update(delta);
  }

  TestFont font;
  GUI* gui = nullptr;
  Unit unit;
  Text text;
};

}  // namespace kxtest
