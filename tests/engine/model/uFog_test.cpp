// Fog and colour fog: the constants a fog writes, and the colour fog's road
// through the unit system into the scene's fog choice.
#include <gtest/gtest.h>

#include <vector>

#include "engine/model/uColorFog.h"
#include "engine/model/uFog.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

class FogTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    buildWithSceneObjects();
  }
  // Has the scene write its fog constants and copies the eight floats out, so that a later call
  // cannot change a result already taken. They hold density, start, 1 / (end - start), 0, then
  // red, green, blue and 0.
  std::vector<f32> fogConstants() {
    scene->setupFog(&draw, true);
    const f32* b = slot("CBFog");
    return std::vector<f32>(b, b + 8);
  }
};

// An end at or before the start gives a reciprocal of 0 instead of a division. Colour bytes are
// divided by 255, so 51 becomes 0.2, and alpha is not written.
TEST_F(FogTest, AFogWritesDensityStartAndReciprocalRange) {
  struct Case {
    const char* name;
    bool defaults;
    f32 start, end;
    KxColor colour;
    std::vector<f32> want;
  } cases[] = {
      {"defaults", true, 1000, 30000, KxColor(255, 255, 255, 255), {1, 1000, 1.0f / 29000, 0, 1, 1, 1, 0}},
      {"end at the start", false, 500, 500, KxColor(51, 102, 204, 0), {1, 500, 0, 0, 0.2f, 0.4f, 0.8f, 0}},
      {"end before the start", false, 500, 100, KxColor(0, 0, 0, 255), {1, 500, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fog = add(new uFog);
    if (!c.defaults) fog->mStart = c.start, fog->mEnd = c.end, fog->mColor = c.colour;
    scene->update();
    EXPECT_EQ(fogConstants(), c.want);
    // Each fog is taken out before the next case, so the scene has only one to choose from.
    units->removeUnit(fog);
    delete fog;
  }
}

TEST_F(FogTest, AColourFogDrivesItsOwnFogThroughTheUnitSystem) {
  auto* colour = new uColorFog;
  EXPECT_EQ(colour->mStart, 0.0f);
  EXPECT_EQ(colour->mEnd, 0.0f);
  EXPECT_EQ(colour->mDensity, 0.0f);
  EXPECT_EQ(colour->mColor.a, 0);
  ASSERT_TRUE(units->addUnit(9, colour, 0));
  colour->mStart = 100, colour->mEnd = 300, colour->mDensity = 1, colour->mColor = KxColor(255, 0, 51, 255);
  EXPECT_EQ(fogConstants(), std::vector<f32>(8, 0.0f));  // nothing before set-up

  frame();
  uFog* fog = colour->getFog();
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->getMoveLine(), uColorFog::FOG_LINE);
  EXPECT_EQ(fog->getUnitGroup() & uColorFog::FOG_GROUPS, uColorFog::FOG_GROUPS);
  // The first frame makes the fog; the second is needed before it is seen moving and showing the
  // values set above.
  frame();
  EXPECT_TRUE(fog->isMove());
  EXPECT_TRUE(fog->getTrans());
  // The density is scaled by 0.4 on its way to the fog: 1 gives 0.4, and the 0.5 set further down
  // gives 0.2.
  EXPECT_FLOAT_EQ(fog->mDensity, 0.4f);
  EXPECT_EQ(fogConstants(), (std::vector<f32>{0.4f, 100, 1.0f / 200, 0, 1, 0, 0.2f, 0}));

  // Hidden, it hides its fog from the next frame on.
  colour->setDraw(false);
  frame();
  EXPECT_FALSE(fog->getTrans());
  EXPECT_EQ(fogConstants(), std::vector<f32>(8, 0.0f));
  colour->setDraw(true);
  colour->mDensity = 0.5f;
  frame();
  EXPECT_EQ(fogConstants()[0], 0.2f);

  // Destroyed, it kills its fog.
  units->removeUnit(colour);
  delete colour;
  // The fog is only marked, and no frame has run since, so the pointer can still be read.
  EXPECT_EQ(fog->getBeFlag(), u32(cUnit::STATE_KILL));
}

TEST_F(FogTest, AColourFogWhoseFogWasDeletedCarriesOn) {
  auto* colour = add(new uColorFog);
  // Puts the unit back into its new state, so that the next frame runs its set-up and makes the
  // fog.
  colour->setBeFlag(cUnit::STATE_NEW);
  frame();
  uFog* fog = colour->getFog();
  ASSERT_NE(fog, nullptr);
  units->removeUnit(fog);
  delete fog;
  // The colour fog has to notice the deletion at once, because both the next frame and its own
  // destruction would otherwise use a dead pointer.
  EXPECT_EQ(colour->getFog(), nullptr);
  frame();
  units->removeUnit(colour);
  delete colour;
}

}  // namespace
