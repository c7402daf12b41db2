// The speed-line effect made by its class record, as timelines make it: its
// own timeline held on frames 8-10 until its state is set to 2 through the
// property list, then run out and killed with the units it made; without
// its timeline it shows nothing and stays.
#include "game/framework/uLineEffect.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uCoord.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

class LineEffectTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KxResourceFixture::SetUp();
    units = std::make_unique<sUnit>();
  }
  void TearDown() override {
    units.reset();
    KxResourceFixture::TearDown();
  }
  void frame() {
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  // A 14-frame timeline with one unit of its own.
  bool writeTimeline() {
    kxtest::SdlBuilder b;
    b.setFrameCount(14);
    b.addTrack(rScheduler::TRACK_UNIT, "spark", 3, uCoord::DTI.getId());
    return writeNative("effect/efc005/efc005.sdl", b.build());
  }
  uLineEffect* create() {
    auto* e = kxCast<uLineEffect>(static_cast<KxObject*>(uLineEffect::DTI.newInstance()));
    EXPECT_NE(e, nullptr);
    EXPECT_TRUE(units->addUnit(2, e, 0));
    return e;
  }
  static void setState(uLineEffect* e, u32 state) {
    KxPropertyList list;
    e->registerProperties(&list);
    list.findProperty("mRno")->setInteger(s32(state));
  }
  std::unique_ptr<sUnit> units;
};

TEST_F(LineEffectTest, ItHoldsFramesEightToTenUntilToldToEndThenDiesWithItsUnits) {
  ASSERT_TRUE(writeTimeline());
  uLineEffect* e = create();
  cUnitRef<uLineEffect> ref(e);
  frame();
  EXPECT_EQ(e->getState(), u32(uLineEffect::STATE_LOOP));
  ASSERT_NE(e->getPlayer().getData(), nullptr);
  cUnitRef<uCoord> spark(kxCast<uCoord>(e->getPlayer().getUnit(0)));
  ASSERT_NE(spark.get(), nullptr);
  EXPECT_TRUE(spark->isShown());
  for (int i = 0; i < 40; ++i) {
    frame();
    const f32 shown = e->getPlayer().getPrevFrame();
    ASSERT_LE(shown, 10.0f) << i;
    if (i > 12) {
      ASSERT_GE(shown, 8.0f) << i;
    }
  }
  EXPECT_TRUE(ref->isAlive()) << "the loop never ends by itself";

  setState(e, uLineEffect::STATE_END);
  for (int i = 0; i < 10 && ref; ++i) frame();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(spark.get(), nullptr) << "the units of its timeline go with it";
}

TEST_F(LineEffectTest, WithoutItsTimelineItShowsNothingAndStays) {
  uLineEffect* e = create();
  cUnitRef<uLineEffect> ref(e);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(e->getPlayer().getData(), nullptr);
  EXPECT_EQ(e->getPlayer().getUnitNum(), 0u);
  EXPECT_TRUE(ref->isAlive());
  EXPECT_EQ(e->getState(), u32(uLineEffect::STATE_LOOP));
  // Killed from outside, it goes like any unit.
  e->kill();
  frame();
  frame();
  EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
