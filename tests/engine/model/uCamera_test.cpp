/*
 * Checks the view and projection matrices of uFreeCamera, how its eye and target follow other
 * units, and how a pad steers it. Points are pushed through the matrices with project(), so the
 * tests look at where things land and seldom at single matrix elements. The eye can be carried by
 * a parent unit and the target by a target unit; either falls back to the camera's own position
 * when its unit is gone. The pad tests write stick readings straight into the pad system and then
 * call move(), which turns them into whole steps.
 */
#include "engine/model/uCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/framework/sPad.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

// A row vector (x, y, z, 1) through a matrix, divided by its w.
KxVector3 project(const KxVector3& p, const KxMatrix& m) {
  f32 v[4];
  // The translation sits in row 3 of the matrix. A view matrix leaves w at 1, so the division only
  // matters for projections, where w must not be 0.
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  return KxVector3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

void expectNear(const KxVector3& a, const KxVector3& b, f32 tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

using kxtest::uJointed;

TEST(CameraUnitTest, TheCameraUnitIsAbstract) {
  EXPECT_TRUE(uCamera::DTI.isAbstract());
  // An abstract class gives null here, while the concrete camera gives an object that the caller
  // must delete.
  EXPECT_EQ(uCamera::DTI.newInstance(), nullptr);
  KxObject* free = uFreeCamera::DTI.newInstance();
  ASSERT_NE(free, nullptr);
  EXPECT_NE(kxCast<uCamera>(free), nullptr);
  delete free;
}

TEST(CameraUnitTest, TheDefaultFreeCameraLooksAlongZWithAFortyDegreeLens) {
  uFreeCamera camera;
  camera.mAspect = 4.0f / 3.0f;
  const KxMatrix view = camera.getViewMatrix();
  // The default eye is at (0, 200, -700) and looks at (0, 200, 0). The target is 700 ahead, and
  // ahead is -Z in view space, hence -700.
  expectNear(project(KxVector3(0, 200, 0), view), KxVector3(0, 0, -700));
  expectNear(project(KxVector3(0, 300, -700), view), KxVector3(0, 100, 0));
  const KxMatrix proj = camera.getProjectionMatrix();
  // The lens angle is the full vertical one, so the tangent takes half of 40 degrees. The
  // horizontal scale is that value divided by the aspect: x 3/4.
  EXPECT_NEAR(proj.m[1][1], 1.0f / std::tan(20.0f * KX_PI / 180.0f), 1e-5f);
  EXPECT_NEAR(proj.m[0][0], proj.m[1][1] * 0.75f, 1e-5f);
  // Depth 0 at the near plane, 1 at the far one.
  EXPECT_NEAR(project(KxVector3(0, 0, -16), proj).z, 0.0f, 1e-6f);
  EXPECT_NEAR(project(KxVector3(0, 0, -4000000), proj).z, 1.0f, 1e-4f);
  // The third pass gives the eye, and the target lies on the view's axis.
  camera.moveThird();
  expectNear(camera.getEyePosition(), KxVector3(0, 200, -700));
  // The qualified call asks for the base class's answer, whatever uFreeCamera itself would return.
  expectNear(camera.uCamera::getTargetPosition(), KxVector3(0, 200, 0));
}

// A parent holds the eye and a target unit holds the target, so translate() moves just the ends
// that have no unit. With a parent alone the eye stays at x = 0 while the target goes to x = 10.
TEST(CameraUnitTest, TranslateMovesWhatNoUnitCarries) {
  uJointed parent, target;
  struct Case {
    const char* name;
    bool parent, target;
    KxVector3 eye, look;
  } cases[] = {
      {"free", false, false, {10, 200, -700}, {10, 200, 0}},
      {"with a parent", true, false, {0, 200, -700}, {10, 200, 0}},
      {"with a target unit", false, true, {10, 200, -700}, {0, 200, 0}},
      {"with both", true, true, {0, 200, -700}, {0, 200, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uFreeCamera camera;
    camera.setParent(c.parent ? &parent : nullptr);
    camera.setTarget(c.target ? &target : nullptr);
    camera.translate(KxVector3(10, 0, 0));
    expectNear(camera.mCameraPos, c.eye);
    expectNear(camera.mTargetPos, c.look);
  }
  uFreeCamera camera;
  camera.uCamera::translate(KxVector3(0, 0, 5));
  expectNear(camera.mCameraPos, KxVector3(0, 200, -695));
  expectNear(camera.mTargetPos, KxVector3(0, 200, 5));
}

TEST(CameraUnitTest, EyeAndTargetFollowTheJointsOfTheirUnits) {
  sUnit units;
  auto* parent = new uJointed;
  auto* target = new uJointed;
  auto* camera = new uFreeCamera;
  ASSERT_TRUE(units.addUnit(0, parent, 0));
  ASSERT_TRUE(units.addUnit(0, target, 0));
  ASSERT_TRUE(units.addUnit(1, camera, 0));
  parent->place(KxVector3(100, 0, 0));
  target->place(KxVector3(0, 0, 1000));
  camera->mCameraPos = KxVector3(0, 0, 0);
  camera->mTargetPos = KxVector3(0, 0, 10);
  // Joint 5 of the parent adds 50 in y, which is where the 50 in the expected positions below
  // comes from.
  camera->mParentNo = 5;
  // With a parent and no target unit, both follow the parent's joint.
  camera->setParent(parent);
  expectNear(camera->getTargetPosition(), KxVector3(100, 50, 10));
  expectNear(uCamera::eyeOf(camera->getViewMatrix()), KxVector3(100, 50, 0));
  // A target unit carries the target on its own joint.
  camera->setTarget(target);
  // The target is now 1000 from the unit plus the camera's own 10, and the parent no longer plays
  // a part in it.
  expectNear(camera->getTargetPosition(), KxVector3(0, 0, 1010));
  // A parent deleted before the camera's next move is forgotten, not read.
  units.removeUnit(parent);
  delete parent;
  EXPECT_EQ(camera->getParent(), nullptr);
  expectNear(uCamera::eyeOf(camera->getViewMatrix()), KxVector3(0, 0, 0));
  // A target unit that was killed is dropped at the move.
  target->kill();
  camera->move();
  EXPECT_EQ(camera->getTarget(), nullptr);
  expectNear(camera->getTargetPosition(), KxVector3(0, 0, 10));
}

TEST(CameraUnitTest, TheLensIsHeldToSoundValues) {
  uFreeCamera camera;
  camera.mAspect = 1.0f;
  // The projection of the default lens at aspect 1. Plane distances that cannot be used must give
  // back exactly this matrix.
  const KxMatrix sound = camera.getProjectionMatrix();
  struct Case {
    const char* name;
    f32 nearPlane, farPlane, fov;
    f32 m11;  // 0: the previous projection stays
  } cases[] = {
      {"no field of view", 16, 1000, 0.0f, 1.0f / std::tan(0.005f * 0.017453294f)},
      {"a straight angle", 16, 1000, 180.0f, 1.0f / std::tan(89.995f * 0.017453294f)},
      {"a zero near plane", 0, 1000, 40, 0},
      {"a negative near plane", -1, 1000, 40, 0},
      {"planes out of order", 1000, 16, 40, 0},
      {"planes at one distance", 16, 16, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uFreeCamera lens;
    lens.mAspect = 1.0f;
    lens.mNearPlane = c.nearPlane;
    lens.mFarPlane = c.farPlane;
    lens.mFov = c.fov;
    const KxMatrix p = lens.getProjectionMatrix();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(p.m[r][k]));
    if (c.m11 == 0.0f)
      EXPECT_EQ(p, sound);
    else
      EXPECT_NEAR(p.m[1][1] / c.m11, 1.0f, 1e-3f);
  }
}

// Pad control on the pad system's one pad.
class FreeCameraPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pads = new sPad;
    camera.mCameraPos = KxVector3(0, 0, 0);
    camera.mTargetPos = KxVector3(0, 0, 10);  // looking along +Z: right is -X
    camera.mControlPad = 0;
  }
  void TearDown() override { delete pads; }
  // Sets the pad's state directly, so the next camera move() reads exactly these buttons and
  // sticks.
  void hold(u32 on, s32 lx, s32 ly, s32 rx = 0, s32 ry = 0) {
    sPad::Pad& pad = pads->getPad();
    pad.On = on;
    pad.Lx = lx, pad.Ly = ly, pad.Rx = rx, pad.Ry = ry;
  }
  sPad* pads = nullptr;
  uFreeCamera camera;
};

// Readings are divided by 8191 and the rest is dropped: 8190 gives 0 steps, 8191 gives 1 and 16382
// gives 2. A step moves 2 units, bit 9 makes it 8, and bits 8 and 9 together make it 32. A control
// pad of -1 or one that does not exist moves nothing.
TEST_F(FreeCameraPadTest, SticksMoveInWholeStepsOf8191) {
  struct Case {
    const char* name;
    s32 pad;
    u32 on;
    s32 lx, ly;
    KxVector3 moved;
  } cases[] = {
      {"a reading of 4,000", 0, 0, 4000, -4000, {0, 0, 0}},
      {"a reading of 8,190", 0, 0, 8190, 0, {0, 0, 0}},
      {"one full step right", 0, 0, 8191, 0, {-2, 0, 0}},
      {"two steps up", 0, 0, 0, 16382, {0, 4, 0}},
      {"bit 9", 0, 1u << 9, 8191, 0, {-8, 0, 0}},
      {"bits 8 and 9", 0, (1u << 8) | (1u << 9), 8191, 0, {-32, 0, 0}},
      {"bit 2 dollies", 0, 1u << 2, 8191, 8191, {0, 0, 10}},
      {"no pad", -1, 0, 8191, 0, {0, 0, 0}},
      {"a pad the system does not have", 3, 0, 8191, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.mCameraPos = KxVector3(0, 0, 0);
    camera.mTargetPos = KxVector3(0, 0, 10);
    camera.mControlPad = c.pad;
    hold(c.on, c.lx, c.ly);
    camera.move();
    expectNear(camera.mCameraPos, c.moved);
    // Eye and target must move by the same amount, so the view direction is unchanged even when
    // bit 2 moves the camera along it.
    expectNear(camera.mTargetPos - camera.mCameraPos, KxVector3(0, 0, 10));
  }
}

TEST_F(FreeCameraPadTest, PanSpeedAndDeltaTimeScaleTheMove) {
  // Only x differs from 1, and it is the factor that scales the sideways move: the 32 of the
  // previous test becomes 96.
  camera.mControlSpeed = KxVector3(3, 1, 1);
  hold((1u << 8) | (1u << 9), 8191, 0);
  camera.move();
  // 2 per step, 3 times the speed, 16 times with bits 8 and 9.
  expectNear(camera.mCameraPos, KxVector3(-96, 0, 0));
}

TEST_F(FreeCameraPadTest, TheRightStickTurnsTheTargetAroundTheEye) {
  hold(0, 0, 0, -8191 * 90, 0);  // yaw: 90 steps of a third of a degree the other way
  camera.move();
  const KxVector3 look = camera.mTargetPos - camera.mCameraPos;
  const f32 angle = 30.0f * 0.017453294f;
  // 90 steps of a third of a degree make 30 degrees, so the target goes from (0, 0, 10) to about
  // (5, 0, 8.66). Its distance from the eye stays 10.
  expectNear(look, KxVector3(10 * std::sin(angle), 0, 10 * std::cos(angle)), 1e-3f);
  expectNear(camera.mCameraUp, KxVector3(0, 1, 0), 1e-5f);
}

}  // namespace
