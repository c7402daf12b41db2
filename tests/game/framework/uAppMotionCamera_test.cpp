// The game's motion camera through the unit passes: its tables, the eased
// table shots, the character's reference point, the keep flag over a cut
// change, the plane sweeps, the turn, the view and the save record.
#include "game/framework/uAppMotionCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/uAppLayout.h"
#include "game/framework/sAppFlag.h"
#include "tests/game/framework/AppMotionCameraFixture.h"

namespace {

// The pose the tests expect of a stillCut that is given none of its own. Eye and look-at point
// share a height, so the view runs level along +Z over a distance of 500. Many expected positions
// below are worked out from this pair.
constexpr KxVector3 kEye{0, 100, -500}, kTarget{0, 100, 0};

class uAppMotionCameraTest : public AppMotionCameraTest {
 protected:
  // A camera on the list of the cuts, after its first frame has bound cut 0.
  uAppMotionCamera* camera(const std::vector<kxtest::LcmCut>& cuts = {stillCut(100)}) {
    // An empty vector skips the camera list altogether. The quake test asks for that, since it
    // places eye and look-at point by hand.
    auto* c = add(new uAppMotionCamera);
    if (!cuts.empty()) {
      rCameraList* list = cameraList(cuts);
      EXPECT_NE(list, nullptr);
      c->setCameraList(list);
    }
    gameFrame();
    return c;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) gameFrame();
  }
  // The direction a view matrix looks along.
  static KxVector3 forward(const KxMatrix& v) { return KxVector3(-v.m[0][2], -v.m[1][2], -v.m[2][2]); }
  // The angle comes from the dot product over both lengths, so neither vector may be zero.
  // Rounding can push the quotient just past 1 for parallel vectors, and acos would then return
  // NaN, hence the clamp. The divisor is one degree in radians.
  static f32 degreesBetween(const KxVector3& a, const KxVector3& b) {
    const f32 c = a.dot(b) / (a.length() * b.length());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) / 0.017453294f;
  }
};

TEST_F(uAppMotionCameraTest, ItLoadsItsFourTablesInOrderAndStartsWithItsDefaults) {
  writeTables();
  // The whole request log is compared below, so anything asked for before the camera exists has to
  // be dropped first.
  mpResources->forget();
  uAppMotionCamera* c = add(new uAppMotionCamera);
  const std::vector<std::string> want = {"table\\APP_PARAM_CAMERA_ZOOM", "table\\APP_PARAM_CAMERA_TARGET",
                                         "table\\APP_PARAM_CAMERA_ZOOM_OFFS", "table\\APP_PARAM_CAMERA_LOOK_UP"};
  EXPECT_EQ(mpResources->asked(), want);
  EXPECT_EQ(c->mZoomTable.rowCount(), 1u);
  EXPECT_EQ(c->mLookUpTable.rowCount(), 1u);
  EXPECT_EQ(c->mNearPlane, 16.0f);
  EXPECT_EQ(c->mFarPlane, 100000.0f);
  EXPECT_EQ(c->mDefaultNear, 35.0f);
  EXPECT_EQ(c->mDefaultFar, 40000.0f);
  EXPECT_TRUE(c->mUpdateDepthFlag && c->mUpdateNearFlag && c->mUpdateFarFlag && c->mUpdateInterpolator);
  EXPECT_FALSE(c->mPaused || c->mKeepInterpolation);
  // Halfway between the scales 1 and 10, the same result that a range of 500 to 1500 gives in the
  // quake test.
  EXPECT_EQ(c->getQuakeScale(1000.0f), 5.5f);

  // Its own properties come before the motion camera's.
  KxPropertyList list;
  c->registerProperties(&list);
  std::string names;
  int n = 0;
  // Only the first twelve names are compared. Each one is followed by a space, the last included,
  // which is why the expected string ends in one.
  for (KxProperty* p = list.getFirst(); p && n < 12; p = p->getNewer(), ++n) names += std::string(p->getName()) + " ";
  EXPECT_EQ(names,
            "mRotateDelta mRotateTarget mLowerToResetX mLowerToResetY mDefaultNear mDefaultFar mUpdateDepthFlag "
            "mUpdateNearFlag mUpdateFarFlag mUpdateInterpolator mUpdateDepthOffset Move ");
}

TEST_F(uAppMotionCameraTest, TheFourEasingKindsGiveTheirShareOfTheWay) {
  // Worked shares: kind 1 is the cube of u, 0.5 giving 0.125. Kind 2 is its mirror, 1 - (1 - u)^3,
  // so 0.25 gives 1 - 0.421875 = 0.578125. Kind 3 joins both halves: 4 * 0.25^3 = 0.0625 before
  // the middle and 1 - 4 * 0.25^3 = 0.9375 after it.
  const struct {
    s32 kind;
    f32 u, share;
  } cases[] = {
      {0, 0.25f, 0.25f},   {1, 0.5f, 0.125f},    {2, 0.5f, 0.875f}, {2, 0.25f, 0.578125f},
      {3, 0.25f, 0.0625f}, {3, 0.75f, 0.9375f}, {3, 0.5f, 0.5f},   {7, 0.3f, 0.3f},  // unknown: linear
      {-1, 0.6f, 0.6f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(cAppInterpolation<f32>::ease(c.kind, c.u), c.share) << "kind " << c.kind << " at " << c.u;
}

TEST_F(uAppMotionCameraTest, AZoomEasesOutOverItsFramesHoldsItsEndAndResetsToTheCut) {
  writeTables();
  uAppMotionCamera* c = camera();
  // Row 0, easing kind 2, 30 frames. After 15 of them u is 0.5 and the share 0.875, so the angle
  // has gone from 40 to 22.5, and the look-at point is moved by the same share.
  c->setZoom(0, 2, 30.0f);
  EXPECT_TRUE(c->isInterpolating());
  frames(15);
  EXPECT_FLOAT_EQ(c->mFov, 40.0f + (20.0f - 40.0f) * 0.875f);
  expectNear(c->mTargetPos, kTarget + (KxVector3(100, 50, -30) - kTarget) * 0.875f);
  // The other half of the 30 frames: the move has to end on exactly this frame, not one later.
  frames(15);
  EXPECT_FALSE(c->isInterpolating());
  EXPECT_FLOAT_EQ(c->mFov, 20.0f);
  frames(5);  // a finished move keeps its end value over the cut's own
  EXPECT_FLOAT_EQ(c->mFov, 20.0f);
  expectNear(c->mTargetPos, KxVector3(100, 50, -30));
  // The cut's own angle is kept apart from the moved one, so a shot never overwrites it. The reset
  // below ends on this value.
  EXPECT_FLOAT_EQ(c->mBaseFov, 40.0f);

  // The way back is a move as well: kind 0 over 10 frames, ending on the cut's own angle and
  // look-at point.
  c->resetZoom(0, 10.0f);
  frames(10);
  EXPECT_FLOAT_EQ(c->mFov, 40.0f);
  expectNear(c->mTargetPos, kTarget);

  // A negative duration keeps the running time and duration.
  c->setTarget(0, 0, 10.0f);
  frames(4);
  // Asked 4 frames into a move of 10. Only the kind may change here; the time stays 4 and the
  // duration 10, so the move is not started afresh.
  c->setTarget(0, 1, -1.0f);
  EXPECT_EQ(c->mTargetInterp.kind, 1);
  EXPECT_EQ(c->mTargetInterp.time, 4.0f);
  EXPECT_EQ(c->mTargetInterp.duration, 10.0f);
}

// Rows come from scripts: a row the table lacks, or a table that did not
// load, makes the shot do nothing.
TEST_F(uAppMotionCameraTest, AShotOfARowTheTableLacksDoesNothing) {
  // The pass with tables has to come first: it removes its files at the end, and the second pass
  // depends on finding none.
  for (bool tables : {true, false}) {
    SCOPED_TRACE(tables ? "one row in each table" : "no tables");
    if (tables) writeTables();
    uAppMotionCamera* c = camera();
    // Each table holds row 0 only, so row 1 is the first index past the end. The lambdas capture
    // nothing, which lets them convert to plain function pointers and share one array.
    const struct {
      const char* name;
      void (*shoot)(uAppMotionCamera*);
    } shots[] = {
        {"zoom", [](uAppMotionCamera* m) { m->setZoom(1u, 0, 10.0f); }},
        {"target", [](uAppMotionCamera* m) { m->setTarget(1u, 0, 10.0f); }},
        {"zoom offset", [](uAppMotionCamera* m) { m->setZoomOffset(kCharacterId, 1u, false); }},
        {"zoom offset character", [](uAppMotionCamera* m) { m->setZoomOffsetCharacter(kCharacterId, 1u, 0, 10.0f); }},
        {"look up", [](uAppMotionCamera* m) { m->setLookUp(kCharacterId, 1u); }},
    };
    for (const auto& s : shots) {
      SCOPED_TRACE(s.name);
      s.shoot(c);
      EXPECT_FALSE(c->isInterpolating());
      // A move that was set up and ended at once would pass the check above too. Durations adding
      // up to 0 show that none was set up at all.
      EXPECT_EQ(c->mFovInterp.duration + c->mTargetInterp.duration + c->mEyeInterp.duration, 0.0f);
    }
    // The camera of this pass goes before the next pass adds its own, with two frames for the
    // units to let go of it.
    c->kill();
    frames(2);
    // Takes the four files away again, so that the second pass runs without tables.
    if (tables)
      for (const char* t : {"ZOOM", "TARGET", "ZOOM_OFFS", "LOOK_UP"})
        std::remove((mRoot.path() + "/nativeIOS/table/APP_PARAM_CAMERA_" + t + ".prp").c_str());
  }
}


TEST_F(uAppMotionCameraTest, ShotsPlacedOnACharacterUseItsJointNumberFour) {
  writeTables();
  placeCharacter(characterModel());
  uAppMotionCamera* c = camera();
  KxVector3 p;
  // The point is asked for by character id without any camera, and the return value tells whether
  // there is one. An id nobody has gives false.
  ASSERT_TRUE(uAppMotionCamera::getCharacterPoint(kCharacterId, &p));
  expectNear(p, KxVector3(kJointX, kJointY, kJointZ));
  EXPECT_FALSE(uAppMotionCamera::getCharacterPoint(kCharacterId + 1, &p));

  // The offset is the one in the table's row; t is where a shot placed on the character has to
  // look.
  const KxVector3 offs(1, 2, 3), t = p + offs;
  // Each case runs for exactly its duration, then compares the end pose. In the case without the
  // character the look-at point ends at (1, 2, 3) and the eye at (0, 100, -500) + (1, 2, 3) - (0,
  // 100, 0) = (1, 2, -497), still 500 behind it.
  const struct {
    const char* name;
    void (*shoot)(uAppMotionCamera*);
    int frames;
    KxVector3 target, eye;
    f32 fov;
  } cases[] = {
      // The eye moves with the look-at point: the view keeps its direction.
      {"zoom offset over the row's frames", [](uAppMotionCamera* m) { m->setZoomOffset(kCharacterId, 0, false); }, 20,
       t, kEye + (t - kTarget), 25.0f},
      {"zoom offset at once", [](uAppMotionCamera* m) { m->setZoomOffset(kCharacterId, 0, true); }, 1, t,
       kEye + (t - kTarget), 25.0f},
      // The character form counts the offset twice for the eye.
      {"zoom offset character", [](uAppMotionCamera* m) { m->setZoomOffsetCharacter(kCharacterId, 0, 0, 8.0f); }, 8,
       t, kEye + (t - kTarget) + offs, 25.0f},
      // Without the character the point is the origin.
      {"zoom offset without the character", [](uAppMotionCamera* m) { m->setZoomOffset(99, 0, true); }, 1, offs,
       kEye + (offs - kTarget), 25.0f},
      {"look up", [](uAppMotionCamera* m) { m->setLookUp(kCharacterId, 0); }, 10, p + KxVector3(0, 30, 0), kEye,
       40.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Drops the previous case's move, and the frame after it puts the cut's pose back. Without
    // both, the next shot would start from the last one's end and the expected eye would be wrong.
    c->resetView();
    frames(1);
    k.shoot(c);
    frames(k.frames);
    EXPECT_FALSE(c->isInterpolating());
    expectNear(c->mTargetPos, k.target);
    expectNear(c->mCameraPos, k.eye);
    EXPECT_FLOAT_EQ(c->mFov, k.fov);
  }

  // The row's kind: "type" 1 eases in; a look-up always eases in and out
  // whatever its "type" says.
  c->resetView();
  frames(1);
  c->setZoomOffset(kCharacterId, 0, false);
  // Half of the row's 20 frames: kind 1 at u = 0.5 gives 0.125.
  frames(10);
  expectNear(c->mTargetPos, kTarget + (t - kTarget) * 0.125f);
  c->resetView();
  frames(1);
  c->setLookUp(kCharacterId, 0);
  EXPECT_EQ(c->mTargetInterp.kind, 3);
  // Half of the look-up's 10 frames: kind 3 at u = 0.5 gives 0.5, where kind 1 would give 0.125.
  frames(5);
  expectNear(c->mTargetPos, kTarget + (p + KxVector3(0, 30, 0) - kTarget) * 0.5f);

  // The character form does nothing without the character.
  c->resetView();
  frames(1);
  // Unlike setZoomOffset, which falls back to the origin for an unknown id, this form starts no
  // move.
  c->setZoomOffsetCharacter(99, 0, 0, 8.0f);
  EXPECT_FALSE(c->isInterpolating());
}

TEST_F(uAppMotionCameraTest, AModelWithoutJointNumberFourGivesNoReferencePoint) {
  writeTables();
  // The character is there but its model lacks the joint, which must count the same as having no
  // character.
  placeCharacter(characterModel(false));
  uAppMotionCamera* c = camera();
  KxVector3 p;
  EXPECT_FALSE(uAppMotionCamera::getCharacterPoint(kCharacterId, &p));
  c->setZoomOffsetCharacter(kCharacterId, 0, 0, 8.0f);
  EXPECT_FALSE(c->isInterpolating());
  // The fallback to the origin holds here too: origin plus the row's offset is (1, 2, 3), reached
  // in one frame because the last argument asks for the jump.
  c->setZoomOffset(kCharacterId, 0, true);
  frames(1);
  expectNear(c->mTargetPos, KxVector3(1, 2, 3));
}

TEST_F(uAppMotionCameraTest, ACutChangeCancelsTheMovesExceptOnceForARequestMadeForTheNewCut) {
  writeTables();
  const KxVector3 eye1(300, 0, 0), target1(0, 0, 50);
  // The two cuts differ in eye, look-at point and angle, so each value below tells which cut it
  // came from.
  uAppMotionCamera* c = camera({stillCut(100), stillCut(100, eye1, target1, 60.0f)});
  // Any value but 0 will do: it makes the clearing by the cut change visible.
  c->mUpdateDepthOffset = 3.0f;
  c->setZoom(0, 0, 30.0f);
  frames(5);
  // Setting the number only names the cut. It is bound in the next frame, and the checks before
  // that frame look at the state in between.
  c->mCut = 1;
  // The look-at point and eye the new cut starts from come from its curves.
  expectNear(c->getBaseTarget(), target1);
  expectNear(c->getBaseEye(), eye1);
  // This frame binds cut 1. The move had 25 of its 30 frames to go and is cancelled, so the angle
  // is the new cut's own 60 at once.
  frames(1);
  EXPECT_FALSE(c->isInterpolating());
  EXPECT_FLOAT_EQ(c->mFov, 60.0f);
  EXPECT_EQ(c->mUpdateDepthOffset, 0.0f);
  expectNear(c->getBaseTarget(), target1);

  // Asked while cut 0 is named but not yet loaded: it survives the change once.
  c->mCut = 0;
  c->setZoom(0, 0, 30.0f);
  EXPECT_TRUE(c->mKeepInterpolation);
  // The two starts come from different places: the angle is still the 60 showing on screen from
  // cut 1, while the look-at point is already taken from the cut just named.
  EXPECT_FLOAT_EQ(c->mFovInterp.start, 60.0f);
  expectNear(c->mTargetInterp.start, kTarget);  // from cut 0's curves
  frames(1);
  EXPECT_TRUE(c->isInterpolating());
  EXPECT_FALSE(c->mKeepInterpolation);
  // A second change with no new request in between. The flag was used up by the first one, so this
  // time the move is cancelled.
  c->mCut = 1;
  frames(1);
  EXPECT_FALSE(c->isInterpolating());

  // resetView with the keep flag only clears it.
  c->mCut = 0;
  c->setZoom(0, 0, 30.0f);
  c->resetView();
  EXPECT_FALSE(c->mKeepInterpolation);
  EXPECT_TRUE(c->isInterpolating());
  // The flag is gone by now, so the same call drops the moves.
  c->resetView();
  EXPECT_FALSE(c->isInterpolating());
}

TEST_F(uAppMotionCameraTest, TurnsTakeEffectAtOnceJumpOrRunToTheirTarget) {
  kxtest::LcmCut cut = stillCut(100);
  // Limits of 30 on each side leave the targets of 20 and 10 degrees free and stop only the 40 in
  // the last step.
  cut.panLimit = {30, 30, 30, 30};
  uAppMotionCamera* c = camera({cut});
  c->mSpeed = 1.0f;

  // Within the thresholds: at once.
  c->setRotateTarget(0.5f, 0.5f, 10.0f);
  EXPECT_EQ(c->mRotate, KxVector2(0.5f, 0.5f));
  EXPECT_FALSE(c->isRotating());

  c->mRotate = KxVector2();
  // Over 10 frames this is -2 degrees of yaw and 1 of pitch a frame, so both arrive together on
  // the tenth.
  c->setRotateTarget(-20.0f, 10.0f, 10.0f);
  EXPECT_TRUE(c->isRotating());
  frames(10);
  EXPECT_FALSE(c->isRotating());
  EXPECT_EQ(c->mRotate, KxVector2(-20.0f, 10.0f));

  // Duration 0 while turning: the angles jump, the old delta runs on and the
  // turn ends at the old target.
  c->mRotate = KxVector2();
  // Gives a delta of (1, 0) a frame. The three frames that follow leave the turn under way at 3
  // degrees, short of its target of 10.
  c->setRotateTarget(10.0f, 0.0f, 10.0f);
  frames(3);
  c->setRotateTarget(20.0f, 4.0f, 0.0f);
  EXPECT_EQ(c->mRotate, KxVector2(20.0f, 4.0f));
  EXPECT_EQ(c->mRotateDelta, KxVector2(1.0f, 0.0f));
  // The old delta takes the yaw from 20 to 21, past the old target, so it is set to 10 and the
  // turn ends. The pitch has a delta of 0 and keeps the 4 it jumped to.
  frames(1);
  EXPECT_FALSE(c->isRotating());
  EXPECT_EQ(c->mRotate, KxVector2(10.0f, 4.0f));

  // A negative duration counts as 0: a delta pointing away would never end.
  c->mRotate = KxVector2();
  c->setRotateTarget(10.0f, 5.0f, -5.0f);
  EXPECT_FALSE(c->isRotating());
  EXPECT_EQ(c->mRotate, KxVector2(10.0f, 5.0f));
  // Further frames must not move the angles, which shows that no delta was left running.
  frames(5);
  EXPECT_EQ(c->mRotate, KxVector2(10.0f, 5.0f));

  // A finished turn is held to the cut's limits.
  c->setRotateTarget(25.0f, 40.0f, 5.0f);
  // Yaw gains 5 a frame and ends at 25. Pitch gains 8 and would end at 40, but is held to 30.
  frames(5);
  EXPECT_EQ(c->mRotate, KxVector2(25.0f, 30.0f));
}

TEST_F(uAppMotionCameraTest, PlanesComeFromTheCutOrSweepOverIt) {
  kxtest::LcmCut planes = stillCut(11);
  planes.nearPlane = 50;
  planes.farPlane = 9000;
  // The cuts by number: 0 brings its own planes, 1 has 11 frames and so ten steps, 2 has a single
  // frame, 3 has ten frames.
  uAppMotionCamera* c = camera({planes, stillCut(11), stillCut(1), stillCut(10)});
  EXPECT_EQ(c->mNearPlane, 50.0f);
  EXPECT_EQ(c->mFarPlane, 9000.0f);
  // This cut names no planes, so the defaults 35 and 40000 replace those of cut 0.
  c->mCut = 1;
  frames(1);
  EXPECT_EQ(c->mNearPlane, 35.0f);
  EXPECT_EQ(c->mFarPlane, 40000.0f);

  // Both ends are equal, so there is nothing to sweep and the flag stays set.
  c->setFarRange(1000.0f, 1000.0f);
  EXPECT_TRUE(c->mUpdateFarFlag);

  // Over cut 1's ten steps, from frame 0.
  c->mFrame = 0.0f;
  c->setFarRange(1000.0f, 2000.0f);
  c->setNearRange(100.0f, 50.0f);
  // The flag is down while a sweep owns the plane and comes back when it ends.
  EXPECT_FALSE(c->mUpdateFarFlag);
  // The first frame still shows the start value. The sweep follows the cut's frame, which was put
  // back to 0.
  frames(1);
  EXPECT_FLOAT_EQ(c->mFarPlane, 1000.0f);
  // Five of ten steps: 1000 + 1000 * 0.5 = 1500 for the far plane and 100 - 50 * 0.5 = 75 for the
  // near one, which sweeps downwards.
  frames(5);
  EXPECT_FLOAT_EQ(c->mFarPlane, 1500.0f);
  EXPECT_FLOAT_EQ(c->mNearPlane, 75.0f);
  frames(5);
  EXPECT_FLOAT_EQ(c->mFarPlane, 2000.0f);
  EXPECT_FLOAT_EQ(c->mNearPlane, 50.0f);
  EXPECT_TRUE(c->mUpdateFarFlag && c->mUpdateNearFlag);
  // A zero range stands for no sweep, so it has to be cleared at the end.
  EXPECT_EQ(c->mFarRange, KxVector2());

  const struct {
    const char* name;
    u32 cut;
    f32 speed;
    bool repeat;
  } ends[] = {
      // One frame: no steps to divide by.
      {"one-frame cut", 2, 1.0f, false},
      // Steps of 2 over nine frames wrap past the last one.
      {"repeating cut stepped over", 3, 2.0f, true},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    c->mCut = e.cut;
    c->mFrame = 0.0f;
    c->mSpeed = e.speed;
    c->mRepeat = c->mCutRepeat = e.repeat;
    // Binds the cut first, so that the sweep asked for next is measured on this cut and not on the
    // one before.
    frames(1);
    c->setFarRange(1000.0f, 3000.0f);
    // More frames than either cut needs. Neither may leave its sweep running, even though frame 9
    // of the repeating cut is never hit exactly.
    frames(12);
    EXPECT_TRUE(c->mUpdateFarFlag);
    EXPECT_EQ(c->mFarRange, KxVector2());
    // The end of the sweep has become the default far plane, so the plane does not fall back to
    // the earlier default.
    EXPECT_EQ(c->mDefaultFar, 3000.0f);
  }
}

TEST_F(uAppMotionCameraTest, TheViewTurnsWithinTheCutsLimitsAboutTheEyeOrTheLookAtPoint) {
  kxtest::LcmCut cut = stillCut(100);
  // Four different limits, so that a mixed-up side gives a wrong angle. Positive yaw is held by
  // the right limit and negative pitch by the down limit.
  cut.panLimit = {30, 20, 10, 5};  // left, right, up, down
  uAppMotionCamera* c = camera({cut});
  EXPECT_EQ(c->getCutYawLeft(), 30.0f);
  EXPECT_EQ(c->getCutPitchDown(), 5.0f);
  const KxVector3 straight = kTarget - kEye;
  // The camera is not handed this object, yet flag (0, 6) set through it decides whether the view
  // turns about the eye or orbits the look-at point.
  sAppFlag flags;

  const struct {
    const char* name;
    KxVector2 rotate;
    bool orbit;
    f32 degrees;
  } cases[] = {
      {"yaw within the limits", {15, 0}, false, 15},
      {"yaw held to the right limit", {50, 0}, false, 20},
      {"pitch held to the down limit", {0, -40}, false, 5},
      {"orbit yaw held to the left limit", {-45, 0}, true, 30},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Set or cleared for each case, since the flag would otherwise carry over from the case
    // before.
    if (k.orbit)
      flags.onFlag(0, 6);
    else
      flags.offFlag(0, 6);
    c->mRotate = k.rotate;
    // The matrix is worked out from the angles on the spot, so no frame has to run between setting
    // them and reading the view.
    const KxMatrix v = c->getViewMatrix();
    const KxVector3 eye = uCamera::eyeOf(v);
    EXPECT_NEAR(degreesBetween(forward(v), straight), k.degrees, 0.01f);
    if (k.orbit) {
      // The eye goes round the look-at point, keeping its distance.
      EXPECT_NEAR((eye - kTarget).length(), straight.length(), 0.05f);
      EXPECT_NEAR(degreesBetween(kTarget - eye, forward(v)), 0.0f, 0.01f);
    } else {
      expectNear(eye, kEye, 0.05f);
    }
  }

  // A turn back to straight runs unclamped.
  flags.offFlag(0, 6);
  c->mRotate = KxVector2(50, 0);
  // No frame runs, so the yaw is still 50. While the turn heads for 0 the view shows all 50
  // degrees instead of the 20 the right limit would allow; clamping would make it jump.
  c->setRotateTarget(0, 0, 50);
  EXPECT_NEAR(degreesBetween(forward(c->getViewMatrix()), straight), 50.0f, 0.01f);
}

TEST_F(uAppMotionCameraTest, TheQuakeShakesTheLookAtPointByTheDistanceScale) {
  uAppMotionCamera* c = camera({});
  c->setDrawView(1);
  // The scale runs from 1 at the near distance to 10 at the far one and is held outside: 1000 lies
  // halfway, 1 + 9 * 0.5 = 5.5. In the last case both distances are equal, and the scale is 1 with
  // no division by the empty range.
  const struct {
    f32 distance, nearDist, farDist, scale;
  } scales[] = {
      {100, 500, 1500, 1}, {1000, 500, 1500, 5.5f}, {5000, 500, 1500, 10}, {900, 800, 800, 1},
  };
  for (const auto& s : scales) {
    c->mQuakeNearDist = s.nearDist;
    c->mQuakeFarDist = s.farDist;
    EXPECT_FLOAT_EQ(c->getQuakeScale(s.distance), s.scale) << s.distance;
  }
  c->mQuakeNearDist = 500;
  c->mQuakeFarDist = 1500;
  // Eye and look-at point are 1000 apart, which gives the scale of 5.5 used for the expected
  // matrix.
  c->mCameraPos = KxVector3(0, 200, -1000);
  c->mTargetPos = KxVector3(0, 200, 0);
  mpEffect->mpQuakeEffect[0]->request(2, 3);
  gameFrame();
  // Placed again after the frame, so that the view is compared for exactly these positions.
  c->mCameraPos = KxVector3(0, 200, -1000);
  c->mTargetPos = KxVector3(0, 200, 0);
  const KxVector3 q = mpEffect->mCameraQuakeOffset[0];
  // With a zero offset the comparison below would pass without any shake.
  ASSERT_GT(q.length(), 0.0f);
  // Looking along +Z the view's rows are its right (-X), up and back (-Z).
  KxMatrix want;
  // The offset is in view axes and has to be turned into world ones. With right as -X and back as
  // -Z, x and z change sign and y stays. Only the look-at point is shaken; the eye stays put.
  want.lookAt(c->mCameraPos, c->mTargetPos + KxVector3(-q.x, q.y, -q.z) * 5.5f, c->mCameraUp);
  const KxMatrix got = c->getViewMatrix();
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.m[r][k], want.m[r][k], 1e-4f);
}

TEST_F(uAppMotionCameraTest, TheInterpolationsGoIntoTheSaveRecordAtTheirPlacesAndBack) {
  writeTables();
  uAppMotionCamera* c = camera();
  c->setZoom(0, 2, 30.0f);
  c->moveEyeTo(KxVector3(7, 8, 9), 3, 12.0f);
  frames(4);
  c->mUpdateInterpolator = false;
  // The filler makes an untouched byte recognisable, which the last check on the record relies on.
  std::vector<u8> record(uAppMotionCamera::RECORD_BYTES, 0xab);
  c->storeInterpolation(record.data());
  const u8* r = record.data();
  // The angle's move in order: kind, start, end, time, duration, four bytes each. Start and end
  // are stored rather than the current value, so the move can go on from time 4.
  EXPECT_EQ(kxRead32(r + 20), 2u);
  EXPECT_EQ(kxReadF32(r + 24), 40.0f);
  EXPECT_EQ(kxReadF32(r + 28), 20.0f);
  EXPECT_EQ(kxReadF32(r + 32), 4.0f);
  EXPECT_EQ(kxReadF32(r + 36), 30.0f);
  // The look-at move and the eye move share one arrangement, 64 bytes apart: the kind at 48 and
  // 112, the duration 52 bytes further on, at 100 and 164.
  EXPECT_EQ(kxRead32(r + 48), 2u);
  EXPECT_EQ(kxReadF32(r + 68), 100.0f);  // start y
  EXPECT_EQ(kxReadF32(r + 80), 100.0f);  // end x
  EXPECT_EQ(kxRead32(r + 112), 3u);
  EXPECT_EQ(kxReadF32(r + 144), 7.0f);
  EXPECT_EQ(kxReadF32(r + 164), 12.0f);
  // The fourth component of each stored start and end vector is written as 0 and not left as
  // filler.
  for (u32 zero : {76u, 92u, 140u, 156u}) EXPECT_EQ(kxRead32(r + zero), 0u) << zero;
  EXPECT_EQ(r[180], 0);
  // The layout's own fields are left alone.
  for (u32 at : {0u, 19u, 40u, 47u, 104u, 168u, 181u}) EXPECT_EQ(r[at], 0xab) << at;

  uAppMotionCamera* other = camera();
  other->restoreInterpolation(r);
  // The restored moves count as asked for the coming cut, so binding it does not cancel them.
  EXPECT_TRUE(other->mKeepInterpolation);
  EXPECT_FALSE(other->mUpdateInterpolator);
  EXPECT_EQ(other->mFovInterp.time, 4.0f);
  expectNear(other->mTargetInterp.end, KxVector3(100, 50, -30));
  expectNear(other->mEyeInterp.end, KxVector3(7, 8, 9));
  EXPECT_EQ(other->mEyeInterp.kind, 3);
}

TEST_F(uAppMotionCameraTest, APauseHoldsTheSpeedAndAResumeGivesItBack) {
  uAppMotionCamera* c = camera();
  // A speed other than 1 tells a restored speed from one merely set back to normal.
  c->mSpeed = 1.5f;
  c->setPause(true);
  EXPECT_TRUE(c->mPaused);
  EXPECT_EQ(c->mSpeed, 0.0f);
  const f32 frame = c->mFrame;
  frames(3);
  EXPECT_EQ(c->mFrame, frame);
  c->setPause(false);
  EXPECT_FALSE(c->mPaused);
  EXPECT_EQ(c->mSpeed, 1.5f);
  // The held speed is cleared once it has been given back.
  EXPECT_EQ(c->mSavedSpeed, 0.0f);
}

TEST_F(uAppMotionCameraTest, ALinkedCameraOfTheLayoutLeadsTheViewInItsCut) {
  std::vector<kxtest::LcmCut> cuts(5, stillCut(10));
  uAppMotionCamera* c = camera(cuts);
  uScene* scene = mpUnits->createScene(0);
  auto* layout = add(new uAppLayout, sAppUnit::LINE_LAYOUT);
  scene->setLayout(layout);
  scene->mLayoutNo = uAppLayout::SUB_CAMERA_LAYOUT_NO;
  // The scene knows the layout and the layout knows this camera; the linked camera is found
  // through both.
  layout->mpCamera = c;
  uMotionCamera* linked = layout->getSubCameraSlot(0);
  // Both cameras play from the same list but stand on different cuts of it: the linked one on 3,
  // the main one on 2 while it is led.
  linked->setCameraList(c->getCameraList());
  linked->mCut = 3;
  frames(1);
  linked->mCameraPos = KxVector3(1, 2, 3);
  c->mCut = 2;
  linked->mFrame = 9.0f;  // its last frame: it starts again
  frames(1);
  EXPECT_LT(linked->mFrame, 9.0f);
  expectNear(c->mCameraPos, linked->mCameraPos);
  expectNear(c->mTargetPos, linked->mTargetPos);
  // Outside the led cut the main camera is back on its own curves, although the linked one is
  // still there.
  c->mCut = 1;
  frames(1);
  expectNear(c->mCameraPos, kEye);
}

}  // namespace
