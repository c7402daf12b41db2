// A character's entrance in the real main system, where archives are on: a
// character the character table has no row for can never load, so its
// entrance ends without it and the story goes on.
#include <gtest/gtest.h>

#include "game/character/uScene.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

TEST(CharacterAppearRoad, ACharacterWithoutATableRowStaysOffTheStageAndTheStoryGoesOn) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScriptFixture s("sce00");
  s.label("start").command(140, {300, 0, 2, 0, 0}).text("After").command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  EXPECT_EQ(h.pages()[0].text, "After");
  h.onGame([] {
    const uScene* scene = sScenario::get() ? sScenario::get()->getScene() : nullptr;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getCharacter(300, 0), nullptr);
  });
}

}  // namespace
