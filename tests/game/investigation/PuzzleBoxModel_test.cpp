// The puzzle box's treasure box from the bundle, run by the game's main
// system on the stepped clock: dials on their constraints, notch turns,
// drags and their snap, the click rule, the try and the opening.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/framework/cUnitRef.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rCameraList.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBoxModel.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using B = uPuzzleBoxModel;

// Puts a new box unit into the running game for each test, drives it through its own methods and
// checks what it shows some frames later. The test code reaches the box inside the harness's
// onGame and onGameValue calls and lets time pass between them with frame, frames or untilIdle. A
// dial has 24 positions of 15 degrees and a notch is two of them, so position 22 rests at 330
// degrees. Positions can change at once, while the angle follows in later frames, so a frame has
// to run before an angle is compared.
class PuzzleBoxModel : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    // A skip or a fatal failure in the base's SetUp returns from that function only, so it has to
    // be asked for here before the game is touched.
    if (notStarted()) return;
    ASSERT_TRUE(h.onGameValue([&] {
      auto* unit = new uPuzzleBoxModel;
      if (!sUnit::get()->addUnit(sAppUnit::LINE_GUI_01, unit, 0)) return false;
      // Set only once the unit is in the system; after a failed add it stays null and TearDown has
      // nothing to kill.
      box = unit;
      kxtest::soundCalls(sAppSound::get()).clear();
      return true;
    }));
    h.frames(2);
  }
  void TearDown() override {
    h.onGame([&] {
      if (box) box->kill();
    });
    h.frames(3);
  }

  // Frames until the box is idle, at most `limit`.
  u32 untilIdle(u32 limit = 120) { return h.runUntil([&] { return !box->isBusy(); }, limit); }
  // Counts the notch sounds since the last call and empties the log, other sounds included. Tests
  // also call it just to drop what came before.
  u32 clicks() {
    return h.onGameValue([&] {
      u32 n = 0;
      kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
      for (const kxtest::SoundCall& c : log.calls())
        n += std::string(c.op) == "playSe" && c.args[0] == B::SE_KIND && c.args[1] == B::SE_NOTCH;
      log.clear();
      return n;
    });
  }
  // Writes the position without a turn; the frame then brings the angle to it.
  void setPos(u32 dial, s32 pos) {
    h.onGame([&] { box->mDialPos[dial] = pos; });
    h.frame();
  }
  f32 angle(u32 dial) { return h.onGameValue([&] { return box->getDialAngle(dial); }); }
  s32 pos(u32 dial) { return h.onGameValue([&] { return box->getDialPos(dial); }); }

  cUnitRef<uPuzzleBoxModel> box;
};

TEST_F(PuzzleBoxModel, SetUpBindsTheDialsShowsTheClosedBoxAndRestsTheDialsOnTheirPositions) {
  h.onGame([&] {
    // An ASSERT in a lambda leaves only the lambda, and the test body runs on after it. Five
    // joints are needed because dial i sits on joint i + 1.
    ASSERT_GE(box->getJointNum(), 5u);
    for (u32 i = 0; i < B::DIAL_NUM; ++i) {
      SCOPED_TRACE(i);
      uCnsJointOffsetExt* cns = box->getDialCns(i);
      ASSERT_NE(cns, nullptr);
      EXPECT_EQ(cns->getModel(), box.get());
      EXPECT_EQ(cns->getJoint(), i + 1);
      EXPECT_EQ(cns->getPri(), 1000u);
    }
    for (u32 n : {1, 2, 3, 4}) EXPECT_TRUE(box->isPartsDisp(n)) << n;
    for (u32 n : {8, 9, 10}) EXPECT_FALSE(box->isPartsDisp(n)) << n;
    EXPECT_EQ(box->mPos, KxVector3(0.0f, 24.0f, 0.0f));
    EXPECT_EQ(box->getOrder(), u32(uCoord::ORDER_XZY));
    EXPECT_EQ(box->getDrawView(), 1u);
    EXPECT_EQ(box->getDrawMode(), 1u) << "drawn in the scene's pass";
    EXPECT_FALSE(box->isBusy());
    box->mDialPos = {8, 4, 18, 12};
    EXPECT_TRUE(box->isCorrect());
    // One notch off on the last dial is enough to be wrong.
    box->mDialPos = {8, 4, 18, 14};
    EXPECT_FALSE(box->isCorrect());
    box->mDialPos = {2, 0, 22, 12};
  });
  h.frame();
  EXPECT_EQ(angle(0), 30.0f);
  EXPECT_EQ(angle(2), 330.0f);

  // The saved positions are little-endian s32s, dial 0 first.
  h.onGame([&] {
    u8 record[B::STORE_SIZE] = {};
    box->store(record);
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[8], 22);
    EXPECT_EQ(record[12], 12);
    // Cleared first, so that the comparison below can only pass through restore.
    box->mDialPos = {};
    box->restore(record);
    EXPECT_EQ(box->mDialPos, (std::array<s32, 4>{2, 0, 22, 12}));
  });
}

TEST_F(PuzzleBoxModel, NotchTurnsWrapAndClickOnceAtTheirEnd) {
  struct Case {
    s32 dial, from;
    bool forward;
    f32 endAngle;
    s32 to;
    u32 turnedDial;
  };
  // The end angle is not wrapped: dial 1 going back from 0 takes position 22 but turns from 0 to
  // -30 degrees.
  const Case cases[] = {
      {0, 22, true, 360.0f, 0, 0},  {1, 0, false, -30.0f, 22, 1}, {2, 4, true, 90.0f, 6, 2},
      {3, 10, false, 120.0f, 8, 3}, {7, 2, true, 60.0f, 4, 3},  // a dial above 3 turns dial 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial * 100 + c.from);
    setPos(c.turnedDial, c.from);
    clicks();
    h.onGame([&] {
      if (c.forward)
        box->turnForward(c.dial, 4.0f);
      else
        box->turnBackward(c.dial, 4.0f);
      // The position changes at once.
      EXPECT_EQ(box->getDialPos(c.turnedDial), c.to);
    });
    // Twice the turn time, on the stepped clock.
    const u32 frames = untilIdle();
    EXPECT_NEAR(f32(frames), 8.0f, 1.0f);
    EXPECT_EQ(angle(c.turnedDial), c.endAngle);
    EXPECT_EQ(clicks(), 1u);
    h.frame();
    // One frame after the end the angle is the position's own again: 360 becomes 0 and -30 becomes
    // 330.
    EXPECT_EQ(angle(c.turnedDial), f32(c.to) * 15.0f);
  }
}

TEST_F(PuzzleBoxModel, ADragSnapsDownToAnEvenPosition) {
  struct Case {
    f32 offset, shown;
    s32 pos;
  };
  // 44 degrees settles on position 2, while 45, halfway between two notches, goes on to 4. -20
  // returns to 0, and -30 is already on a notch, 22.
  const Case cases[] = {{44.0f, 30.0f, 2}, {45.0f, 60.0f, 4}, {-20.0f, 0.0f, 0}, {-30.0f, 330.0f, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    setPos(0, 0);
    h.onGame([&] {
      box->beginDrag(0);
      EXPECT_TRUE(box->setDragAngle(c.offset));
      // The same offset again is no change, so the answer is false.
      EXPECT_FALSE(box->setDragAngle(c.offset));
    });
    h.frame();
    h.onGame([&] { box->endDrag(); });
    // 2 degrees a frame, whatever the clock.
    EXPECT_LT(untilIdle(), 30u);
    EXPECT_EQ(angle(0), c.shown);
    EXPECT_EQ(pos(0), c.pos);
    h.frame();
    EXPECT_EQ(angle(0), c.shown);
  }
}

TEST_F(PuzzleBoxModel, ADragClicksOnFramesWhereTheTestedPositionIsEven) {
  struct Step {
    f32 offset;
    s32 pos;
    u32 clicks;
  };
  // Up tests the new position, down the old one; the first moved frame never clicks.
  const Step steps[] = {{31.0f, 2, 0}, {46.0f, 3, 0}, {61.0f, 4, 1}, {59.0f, 3, 1},
                        {44.0f, 2, 0}, {29.0f, 1, 1}, {-1.0f, 23, 0}, {1.0f, 0, 1}};
  setPos(0, 0);
  clicks();
  // Offsets count from this point and not from the step before: 61 gives position 4, as 61 / 15 is
  // 4 and a rest. Going on to 59 leaves 4, an even old position, and clicks; 44 leaves 3 and does
  // not. From 23 up to 0 the new position is even and clicks.
  h.onGame([&] { box->beginDrag(0); });
  for (const Step& s : steps) {
    SCOPED_TRACE(s.offset);
    h.onGame([&] { box->setDragAngle(s.offset); });
    h.frame();
    EXPECT_EQ(pos(0), s.pos);
    EXPECT_EQ(clicks(), s.clicks);
  }
  // Unchanged targets do nothing.
  h.frames(3);
  EXPECT_EQ(clicks(), 0u);
}

TEST_F(PuzzleBoxModel, TheTryPlaysMotionsZeroAndTwoAndTheOpeningSwapsTheParts) {
  h.onGame([&] { box->tryOpen(); });
  h.frame();
  EXPECT_EQ(h.onGameValue([&] { return box->getMotion(0)->getMotionNo(); }), 0u);
  // Motion 0 has 12 frames and motion 2 8.
  const u32 tried = untilIdle();
  // 12 and 8 frames make 20, and one has already run above.
  EXPECT_NEAR(f32(tried), 19.0f, 3.0f);
  EXPECT_EQ(h.onGameValue([&] { return u32(box->getMotion(0)->getMotionNo()); }), u32(uModel::NO_MOTION));

  // Position 6 is 90 degrees, which the opening must leave as it is.
  setPos(1, 6);
  h.onGame([&] {
    box->openLid();
    for (u32 n : {1, 2, 3, 4}) EXPECT_FALSE(box->isPartsDisp(n)) << n;
    for (u32 n : {8, 9, 10}) EXPECT_TRUE(box->isPartsDisp(n)) << n;
  });
  const u32 opened = untilIdle();
  EXPECT_NEAR(f32(opened), 20.0f, 3.0f);
  EXPECT_EQ(angle(1), 90.0f);
}

TEST_F(PuzzleBoxModel, WithoutItsMotionsTheTryEndsAtOnce) {
  h.onGame([&] {
    // With no motion to wait for, the box must still become idle; if it hung, untilIdle would run
    // to its limit of 120.
    box->setMotionList(nullptr, 0);
    box->tryOpen();
  });
  EXPECT_LE(untilIdle(), 3u);
  h.onGame([&] { box->openLid(); });
  EXPECT_LE(untilIdle(), 3u);
}

TEST_F(PuzzleBoxModel, KillTakesTheDialsWithIt) {
  std::array<cUnitRef<uCnsJointOffsetExt>, 4> dials;
  h.onGame([&] {
    for (u32 i = 0; i < 4; ++i) dials[i] = box->getDialCns(i);
    box->kill();
    // The box lets go of its dials within the kill itself; the references taken before it turn
    // null only after the units are gone, hence the frames below.
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(box->getDialCns(i), nullptr);
  });
  h.frames(3);
  h.onGame([&] {
    for (auto& d : dials) EXPECT_EQ(d.get(), nullptr);
  });
}

// The bundle's camera list holds the nine motions the box plays; each ends.
TEST_F(PuzzleBoxModel, TheCameraPlaysEachMotionOfItsListToItsEnd) {
  cUnitRef<uPuzzleBoxCamera> camera;
  ASSERT_TRUE(h.onGameValue([&] {
    auto* list = kxCast<rCameraList>(sResource::get()->requestResource(
        &rCameraList::DTI, "puzzle\\treasure_mobile_cam", sResource::REQUEST_NOW));
    if (!list) return false;
    auto* unit = new uPuzzleBoxCamera;
    const bool added = sUnit::get()->addUnit(sAppUnit::LINE_CAMERA, unit, sAppUnit::MASK_PAUSE);
    if (added) unit->setCameraList(list);
    list->release();
    camera = unit;
    return added && list->getCutNum() == 9;
  }));
  for (u32 cut = 0; cut < 9; ++cut) {
    SCOPED_TRACE(cut);
    h.onGame([&] { camera->play(cut, 1.0f); });
    const u32 frames = h.runUntil([&] { return camera->isEnd(); }, 60);
    EXPECT_GT(frames, 4u);
    // 60 is also the limit of the wait, so a smaller count means that the end was really reached.
    EXPECT_LT(frames, 60u);
  }
  // TearDown kills only the box, so the camera has to go here.
  h.onGame([&] { camera->kill(); });
}

}  // namespace
