// A character from end to end: a character file written by the engine's
// writer, read out of an archive through the resource manager with its
// model, motion list and three timelines; the character plays action 1
// through its "ActionNo" property, then a blend through "BlendNo1", over 60
// frames of the unit system's passes, and each frame the model's layers and
// parts are what the keys give.
#include <gtest/gtest.h>

#include "tests/game/character/CharacterTestSupport.h"

namespace {

using namespace kxtest;
using R = rScheduler;

class CharacterRoadTest : public CharacterFixture {};

TEST_F(CharacterRoadTest, AnActionAndABlendDriveTheModelFrameByFrame) {
  CharacterFixture& f = *this;
  const ActorKey k[] = {
      {"mActionCtrl", "Speed", R::TRACK_F32, 0, 1.0f},
      {"mMotionCtrl", "MotionNo", R::TRACK_S32, 0, 0},
      {"mMotionCtrl", "MotionNo", R::TRACK_S32, 20, 2},
      {"mMotionCtrl", "Speed", R::TRACK_F32, 0, 0.5f},
      {"mMotionCtrl", "PartsDisp", R::TRACK_BOOL, 0, 1, 1},
      {"mMotionCtrl", "PartsDisp", R::TRACK_BOOL, 10, 0, 1},
      {"mMotionCtrl", "PartsDisp", R::TRACK_BOOL, 30, 1, 1},
  };
  const ActorKey blend[] = {
      {"mMotionCtrl", "BlendNo1", R::TRACK_S32, 0, 1, 0, R::KEY_TRIGGER},
      {"mMotionCtrl", "BlendSpeed1", R::TRACK_F32, 0, 1.0f},
  };
  ASSERT_TRUE(f.loadData({actorTimeline(10, {}), actorTimeline(40, {std::begin(k), std::end(k)}),
                          actorTimeline(20, {std::begin(blend), std::end(blend)})}));
  rCharacter* resource = f.loadCharacter(f.writeCharacter({"sdl\\t0", "sdl\\t1", "sdl\\t2"}, {true, false, true}));
  ASSERT_NE(resource, nullptr);
  uTestActor* a = f.addActor(resource);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getModel(), resource->getModel());
  EXPECT_EQ(a->getMotionListProp(0), resource->getMotionList());

  KxPropertyList list;
  a->mActionCtrl.registerProperties(&list);
  list.findProperty("ActionNo")->setS32(1);
  EXPECT_EQ(a->mActionCtrl.getActionNo(), 1);
  EXPECT_FALSE(a->mActionCtrl.isLoop());

  u32 lastMotion = uModel::NO_MOTION;
  f32 lastLayerFrame = 0;
  for (int i = 0; i < 60; ++i) {
    if (i == 15) list.findProperty("BlendNo1")->setS32(2);
    if (i == 50) list.findProperty("BlendNo1")->setS32(-1);
    // The frame whose keys this frame's move evaluates.
    const f32 at = a->mActionCtrl.getFrame();
    f.frame();
    const uModel::Motion& main = *a->getMotion(0);
    const u32 motion = at >= 20.0f ? 2u : 0u;
    EXPECT_EQ(main.getMotionNo(), motion) << "frame " << i << " at " << at;
    EXPECT_FLOAT_EQ(main.mSpeed, 0.5f) << i;
    EXPECT_EQ(a->isPartsDisp(1), at < 10.0f || at >= 30.0f) << "frame " << i << " at " << at;
    EXPECT_TRUE(a->isPartsDisp(0)) << i;
    // A new motion starts from 0; the playing one goes on by its speed.
    if (motion != lastMotion) {
      EXPECT_LE(main.getFrame(), 0.5f) << i;
    } else if (main.getFrame() > lastLayerFrame) {
      EXPECT_FLOAT_EQ(main.getFrame() - lastLayerFrame, 0.5f) << i;
    }
    lastMotion = motion;
    lastLayerFrame = main.getFrame();
    const bool blending = i >= 15 && i < 50;
    EXPECT_EQ(a->getMotion(2)->getMotionNo(), blending ? 1u : u32(uModel::NO_MOTION)) << i;
    if (blending) {
      EXPECT_FLOAT_EQ(a->getMotion(2)->mSpeed, 1.0f) << i;
    }
  }
  // The main timeline stopped at its end; the blend ended at frame 50.
  EXPECT_EQ(a->mActionCtrl.getFrameNum(), 40.0f);
  EXPECT_GE(a->mActionCtrl.getFrame(), 39.99f);
  EXPECT_EQ(a->mActionCtrl.getBlendPlayer1().getData(), nullptr);
}

}  // namespace
