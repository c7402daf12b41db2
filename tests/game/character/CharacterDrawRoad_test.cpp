// A character drawn on Mesa: its file, written by the engine's writer and
// read out of an archive, names the skinned limb and a motion list; its
// action keys the motion that bends the limb, and the unit system's draw
// pass on the game thread shows the bend.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/rArchive.h"
#include "tests/game/character/CharacterLimbFixture.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LmtBuilder.h"

namespace {

using namespace kxtest;

using CharacterDrawRoadTest = CharacterLimbFixture;

TEST_F(CharacterDrawRoadTest, TheActionsMotionBendsTheDrawnLimb) {
  // Motion 0 straight, motion 1 a quarter turn about z at the elbow.
  LmtBuilder lmt;
  LmtMotion straight, bend;
  straight.frameCount = bend.frameCount = 10;
  straight.loopFrame = bend.loopFrame = 0;
  LmtTrack turn;
  turn.format = 1;
  turn.usage = 0;
  turn.jointNo = 1;
  turn.constant = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  bend.tracks = {turn};
  lmt.motions = {straight, bend};
  auto str = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
  const std::string keys[2] = {
      actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 0}}),
      actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 1}}),
  };
  ASSERT_TRUE(pack("limb", {{"model\\limb", &rMaterial::DTI, str(materialFile())},
                            {"model\\limb", &rModel::DTI, str(limb().build())},
                            {"motion\\limb", &rMotionList::DTI, str(lmt.build())},
                            {"sdl\\straight", &rScheduler::DTI, keys[0]},
                            {"sdl\\bend", &rScheduler::DTI, keys[1]}}));
  const std::string chr = characterFile(get<rModel>("model\\limb"), get<rMotionList>("motion\\limb"),
                                        {get<rScheduler>("sdl\\straight"), get<rScheduler>("sdl\\bend")}, {}, true);
  ASSERT_FALSE(chr.empty());
  ASSERT_TRUE(pack("chara", {{"chr\\limb", &rCharacter::DTI, chr}}));
  rCharacter* resource = get<rCharacter>("chr\\limb");
  ASSERT_NE(resource, nullptr);

  auto* actor = new uTestActor;
  actor->setResource(resource);
  actor->setVFCullLevel(0);
  actor->setFlatTransparency(false);
  actor->mPos = {0.5f, -2, -10};
  ASSERT_TRUE(units->addUnit(uTestActor::LINE, actor, 0));
  actor->mActionCtrl.play(0);
  runFrames(3);
  s32 w = 0, h = 0;
  std::vector<u8> px = readScene(&w, &h);
  ASSERT_GT(w, 0);
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, -1), kRed[0], kRed[1], kRed[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, 1.5f), kGreen[0], kGreen[1], kGreen[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, -1, 0), kBackground[0], kBackground[1], kBackground[2], 255, 3));

  actor->mActionCtrl.play(1);
  runFrames(3);
  px = readScene(&w, &h);
  EXPECT_EQ(actor->getMotion(0)->getMotionNo(), 1u);
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, -1), kRed[0], kRed[1], kRed[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, -1, 0), kGreen[0], kGreen[1], kGreen[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, 1.5f), kBackground[0], kBackground[1], kBackground[2], 255, 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
