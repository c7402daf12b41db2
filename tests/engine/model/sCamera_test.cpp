/*
 * Drives the camera system frame by frame and checks what each update leaves in its viewports:
 * region, aspect, view and projection matrices, frustum planes and screen matrix. The fixture
 * builds a main system, a unit system and a camera system for a chosen screen size and puts one
 * free camera in viewport 0, so viewport 1 normally serves as the one without a camera. Tests
 * change a mode, region, orientation or camera position, call update(), and only then read the
 * viewport, because the derived values are computed there. The screen matrix is the exception:
 * applyCamera() has to follow the update. Points are pushed through the resulting matrices by
 * project(), which uses row vectors.
 */
#include "engine/model/sCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "platform/ios/NativeBridge.h"

namespace {

// A row vector (x, y, z, 1) through a matrix, divided by its w.
KxVector3 project(const KxVector3& p, const KxMatrix& m) {
  f32 v[4];
  // Row 3 is added unscaled because the point's w is 1. The resulting v[3] must not be 0, so pass
  // only points off the camera's own plane.
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  return KxVector3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

// The camera system on a screen of a chosen size, with a free camera in
// viewport 0 (move line 1).
class CameraSystemTest : public ::testing::Test {
 protected:
  // Rebuilds everything for a new size, so a test may call it midway. The old objects go first,
  // and the size is set before the new sMain is constructed. Modes, regions, orientation and
  // pointers taken earlier are lost and must be set or fetched again.
  void screen(s32 w, s32 h) {
    TearDown();
    native::setDefaultViewSize(w, h);
    main = new sMain;
    units = new sUnit;
    cameras = new sCamera;
    camera = new uFreeCamera;
    ASSERT_TRUE(units->addUnit(1, camera, 0));
    cameras->setViewportCamera(0, camera);
  }
  void SetUp() override { screen(1024, 768); }
  void TearDown() override {
    // Runs before the first build and again after each one. Deleting null does nothing, and
    // clearing the pointers keeps a second call from deleting twice.
    delete units;
    delete cameras;
    delete main;
    units = nullptr;
    cameras = nullptr;
    main = nullptr;
    native::setDefaultViewSize(320, 480);
  }
  // The reference lives no longer than the current sCamera; do not hold it across screen().
  sCamera::Viewport& view(u32 i = 0) { return *cameras->getViewport(i); }

  sMain* main = nullptr;
  sUnit* units = nullptr;
  sCamera* cameras = nullptr;
  uFreeCamera* camera = nullptr;
};

TEST_F(CameraSystemTest, ModesCutTheScreenByHalves) {
  struct Case {
    u8 mode;
    KxRect region;
  } cases[] = {
      {0, {0, 0, 1024, 768}},  {2, {0, 0, 1024, 384}},   {3, {0, 384, 1024, 768}},
      {4, {0, 0, 512, 768}},   {5, {512, 0, 1024, 768}}, {6, {0, 0, 512, 384}},
      {7, {0, 384, 512, 768}}, {8, {512, 0, 1024, 384}}, {9, {512, 384, 1024, 768}},
      {1, {1, 2, 3, 4}},       {10, {1, 2, 3, 4}},       {11, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // A marker region is written before every mode: modes 1, 10 and 11 must leave it alone, the
    // others must overwrite it.
    cameras->setViewportRegion(1, KxRect(1, 2, 3, 4));
    cameras->setViewportMode(1, c.mode);
    cameras->update();
    EXPECT_EQ(view(1).mRegion, c.region);
  }
  // Odd sizes halve by integer division.
  screen(1023, 767);
  // 1023 / 2 is 511 and 767 / 2 is 383, while the far edges stay at the screen's, so this quarter
  // is 512 by 384.
  cameras->setViewportMode(0, 9);
  cameras->update();
  EXPECT_EQ(view(0).mRegion, KxRect(511, 383, 1023, 767));
}

// Orientations 2 and 4 swap the sides: the left half is 512 by 768 and gives 768 / 512 = 1.5. Mode
// 10 takes the screen's aspect, not that of its 10 by 10 region. Where a side is 0, as in the top
// half of a one-pixel screen (1 / 2 = 0), the camera keeps its value.
TEST_F(CameraSystemTest, TheAspectOfTheRegionGoesIntoTheCamera) {
  struct Case {
    const char* name;
    s32 w, h;
    u8 mode;
    u32 orientation;
    KxRect ownerRegion;
    f32 aspect;  // expected; 0.5 is the camera's value before
  } cases[] = {
      {"whole screen", 1024, 768, 0, 1, {}, 1024.0f / 768.0f},
      {"orientation 2", 1024, 768, 0, 2, {}, 0.75f},
      {"orientation 4, left half", 1024, 768, 4, 4, {}, 1.5f},
      {"virtual rectangle", 1024, 768, 10, 1, {0, 0, 10, 10}, 1024.0f / 768.0f},
      {"top half of a one-pixel screen", 1024, 1, 2, 1, {}, 0.5f},
      {"bottom half of a one-pixel screen", 1024, 1, 3, 1, {}, 1024.0f},
      {"an owner's empty region", 1024, 768, 1, 1, {0, 10, 100, 10}, 0.5f},
      {"an owner's empty region, turned", 1024, 768, 1, 2, {0, 0, 0, 10}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen(c.w, c.h);
    // Has to come after screen(), which replaces the sMain that holds the orientation.
    main->setDeviceOrientation(c.orientation);
    cameras->setViewportMode(0, c.mode);
    cameras->setViewportRegion(0, c.ownerRegion);
    camera->mAspect = 0.5f;
    cameras->update();
    EXPECT_FLOAT_EQ(camera->mAspect, c.aspect);
    // A region without area must not leave an infinity or NaN from a division by zero in the
    // projection.
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(view(0).mProjMatrix.m[r][k]));
  }
}

TEST_F(CameraSystemTest, ViewAndProjectionComeFromTheCameraAndLastFramesStayWhilePaused) {
  cameras->update();
  const KxMatrix first = view(0).mViewMatrix;
  EXPECT_EQ(first, camera->getViewMatrix());
  EXPECT_EQ(view(0).mProjMatrix, camera->getProjectionMatrix());
  // The factor turns degrees into radians: half the vertical view angle is 20 degrees, so the
  // entry is about 2.747.
  EXPECT_NEAR(view(0).mProjMatrix.m[1][1], 1.0f / std::tan(20.0f * 0.017453294f), 1e-5f);
  camera->mCameraPos = KxVector3(0, 200, -500);
  cameras->update();
  EXPECT_EQ(view(0).mPrevViewMatrix, first);
  const KxMatrix second = view(0).mViewMatrix;
  for (int pause = 0; pause < 2; ++pause) {
    SCOPED_TRACE(pause ? "the main system paused" : "the camera system paused");
    // The first pass pauses only the camera system, the second only the main system, so each flag
    // is tested alone.
    cameras->mPause = pause == 0;
    main->setPause(pause == 1);
    // The camera moves to z = -400, then -300. The current view must follow it even while paused;
    // only the previous view stands still.
    camera->mCameraPos = KxVector3(0, 200, -400 + 100.0f * f32(pause));
    cameras->update();
    EXPECT_EQ(view(0).mPrevViewMatrix, first);
    EXPECT_NE(view(0).mViewMatrix, second);
  }
  // Without a camera the matrices are the identity.
  EXPECT_EQ(view(1).mViewMatrix, KxMatrix::IDENTITY);
  EXPECT_EQ(view(1).mProjMatrix, KxMatrix::IDENTITY);
}

TEST_F(CameraSystemTest, ModeTenShowsItsPartOfTheVirtualRectangle) {
  // The virtual picture is twice the screen each way; a screen-sized region
  // at its origin shows its top-left quarter over the whole viewport.
  cameras->setViewportMode(0, 10);
  struct Case {
    KxRect region;
    f32 fromX, fromY, toX, toY;  // a point of the virtual picture, and where it lands
  } cases[] = {
      {{0, 0, 1024, 768}, -0.5f, 0.5f, 0.0f, 0.0f},
      {{0, 0, 1024, 768}, -1.0f, 1.0f, -1.0f, 1.0f},
      {{1024, 768, 2048, 1536}, 0.5f, -0.5f, 0.0f, 0.0f},
      {{1024, 0, 2048, 768}, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region.left * 10 + c.region.top);
    cameras->setViewportRegion(0, c.region);
    cameras->update();
    // Read after update(), which writes the aspect this projection depends on.
    const KxMatrix plain = camera->getProjectionMatrix();
    const KxMatrix& p = view(0).mProjMatrix;
    // A view-space point that the plain projection puts at (fromX, fromY).
    const f32 z = -100.0f;
    // Undoes the plain projection, where w is -z: x * m[0][0] / -z gives fromX back. For the first
    // region the picture is then doubled and shifted, so -0.5 lands at 2 * -0.5 + 1 = 0. Depth
    // must not change.
    const KxVector3 point(c.fromX * -z / plain.m[0][0], c.fromY * -z / plain.m[1][1], z);
    const KxVector3 landed = project(point, p);
    EXPECT_NEAR(landed.x, c.toX, 1e-4f);
    EXPECT_NEAR(landed.y, c.toY, 1e-4f);
    EXPECT_NEAR(landed.z, project(point, plain).z, 1e-6f);
  }
}

TEST_F(CameraSystemTest, TheFrustumPlanesPointInwardAndATouchingSphereIsVisible) {
  camera->mNearPlane = 16.0f;
  camera->mFarPlane = 1000.0f;
  cameras->update();
  // The default camera at (0, 200, -700) looks along +Z: the near plane is at z = -684.
  const sCamera::Viewport& v = view(0);
  // A point is inside when its plane value is positive. Near: z + 684, from -700 + 16. Far: 300 -
  // z, from -700 + 1000.
  EXPECT_NEAR(v.mPlane[sCamera::PLANE_NEAR].z, 1.0f, 1e-6f);
  EXPECT_NEAR(v.mPlane[sCamera::PLANE_NEAR].w, 684.0f, 1e-3f);
  EXPECT_NEAR(v.mPlane[sCamera::PLANE_FAR].z, -1.0f, 1e-6f);
  for (const KxVector4& plane : v.mPlane) {
    // Unit normals make the plane value a distance that can be compared with a radius.
    EXPECT_NEAR(std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z), 1.0f, 1e-5f);
    EXPECT_GT(plane.x * 0 + plane.y * 200 + plane.z * 0 + plane.w, 0.0f);  // the target is inside
  }
  // A sphere is hidden once its centre lies further outside a plane than its radius. At z = -694
  // the near distance is -10, which radius 10 still touches; at -694.01 it does not. Beyond the
  // far plane, z = 340 is 40 outside and radius 50 reaches back, while z = 400 is 100 outside.
  struct Case {
    const char* name;
    KxVector3 centre;
    f32 radius;
    bool visible;
  } cases[] = {
      {"the target", {0, 200, 0}, 1, true},
      {"touching the near plane from outside", {0, 200, -694}, 10, true},
      {"just off the near plane", {0, 200, -694.01f}, 10, false},
      {"behind the far plane", {0, 200, 400}, 50, false},
      {"reaching over the far plane", {0, 200, 340}, 50, true},
      {"far to the side", {5000, 200, 0}, 10, false},
      {"straddling the top", {0, 200 + 700 * std::tan(20.0f * 0.017453294f), 0}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cameras->isVisibleSphere(0, c.centre, c.radius), c.visible);
    const KxVector3 half(c.radius, c.radius, c.radius);
    // The box around the sphere is seen wherever the sphere is, and more.
    if (c.visible) {
      // Checked in one direction only: the box's corners reach past the sphere, so a hidden sphere
      // says nothing about its box.
      EXPECT_TRUE(cameras->isVisibleBox(0, c.centre - half, c.centre + half));
    }
  }
  // This box lies wholly beyond the far plane at z = 300; the next one spans the near plane at
  // -684.
  EXPECT_FALSE(cameras->isVisibleBox(0, KxVector3(-10, 190, 500), KxVector3(10, 210, 600)));
  EXPECT_TRUE(cameras->isVisibleBox(0, KxVector3(-10, 190, -800), KxVector3(10, 210, -600)));
  // A viewport without a camera sees nothing; there is no viewport 3.
  EXPECT_FALSE(cameras->isVisibleSphere(1, KxVector3(0, 200, 0), 1));
  EXPECT_FALSE(cameras->isVisibleBox(1, KxVector3(-1, 199, -1), KxVector3(1, 201, 1)));
  EXPECT_FALSE(cameras->isVisibleSphere(3, KxVector3(0, 200, 0), 1));
}

TEST_F(CameraSystemTest, ADyingCameraLeavesItsViewport) {
  cameras->update();
  camera->kill();
  // Until the camera is dropped its matrices are still used, then never again.
  cameras->update();
  EXPECT_EQ(view(0).getCamera(), nullptr);
  EXPECT_FALSE(cameras->isVisibleSphere(0, KxVector3(0, 200, 0), 1));
  // The identity is expected one update later than the empty camera slot.
  cameras->update();
  EXPECT_EQ(view(0).mViewMatrix, KxMatrix::IDENTITY);
  // A camera deleted between two frames is forgotten, not read.
  auto* other = new uFreeCamera;
  ASSERT_TRUE(units->addUnit(1, other, 0));
  cameras->setViewportCamera(1, other);
  units->removeUnit(other);
  delete other;
  // No update has run since the deletion, so the slot must already read as empty by itself.
  EXPECT_EQ(view(1).getCamera(), nullptr);
  cameras->update();
  EXPECT_EQ(view(1).mViewMatrix, KxMatrix::IDENTITY);
}

TEST_F(CameraSystemTest, TheScreenMatrixTakesTheWorldToTheViewportsPixels) {
  std::vector<cDraw::Tag> tags(256);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  // The highest point seen at the target's distance of 700, about y = 454.8.
  const f32 top = 200.0f + 700.0f * std::tan(20.0f * 0.017453294f);
  struct Case {
    const char* name;
    u8 mode;
    u32 orientation;
    f32 centreX, centreY;  // where the target lands
    f32 topY;              // where the top of the view above the target lands
  } cases[] = {
      {"whole screen", 0, 1, 512, 384, 0},
      {"bottom half", 3, 1, 512, 576, 384},
      {"upside down", 0, 3, 512, 384, 0},
      {"landscape", 0, 2, 384, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main->setDeviceOrientation(c.orientation);
    cameras->setViewportMode(0, c.mode);
    // Brings the region and aspect up to date with the new mode and orientation before
    // applyCamera() builds the screen matrix from them.
    cameras->update();
    EXPECT_EQ(view(0).applyCamera(&draw), 1u);
    const KxMatrix& m = view(0).mScreenMatrix;
    const KxVector3 centre = project(KxVector3(0, 200, 0), m);
    EXPECT_NEAR(centre.x, c.centreX, 0.05f);
    EXPECT_NEAR(centre.y, c.centreY, 0.05f);
    if (c.orientation != 2) {
      EXPECT_NEAR(project(KxVector3(0, top, 0), m).y, c.topY, 0.05f);
    }
    const KxMatrix round = m * view(0).mInvScreenMatrix;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(round.m[r][k], r == k ? 1.0f : 0.0f, 1e-3f);
  }
  // Without a camera the viewport's matrices stay as they were.
  view(1).mScreenMatrix = KxMatrix::ZERO;
  // Zero differs from the identity as well as from a real matrix, so any write would show.
  EXPECT_EQ(view(1).applyCamera(&draw), 0u);
  EXPECT_EQ(view(1).mScreenMatrix, KxMatrix::ZERO);
  draw.end();
}

TEST_F(CameraSystemTest, ResetReturnsToTheStartingState) {
  // Every value checked below is first moved off its starting state where a viewport is changed,
  // so a reset that skipped it would be noticed.
  cameras->setViewportEnable(0, false);
  cameras->setViewportEnable(2, true);
  cameras->setViewportMode(2, 7);
  cameras->setViewportCamera(2, camera);
  cameras->mBGColor = KxColor(1, 2, 3, 4);
  cameras->mBlankColor = KxColor(5, 6, 7, 8);
  cameras->reset();
  for (u32 i = 0; i < sCamera::VIEWPORT_MAX; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view(i).getCamera(), nullptr);
    EXPECT_EQ(view(i).mVisible, i == 0);
    EXPECT_EQ(view(i).mMode, 0);
    EXPECT_EQ(view(i).mIndex, i);
  }
  EXPECT_EQ(cameras->mBGColor, KxColor(64, 64, 64, 255));
  EXPECT_EQ(cameras->mBlankColor, KxColor(0, 0, 0, 255));
}

TEST_F(CameraSystemTest, PropertiesNameTheViewportsAndTheirCameras) {
  KxPropertyList list;
  cameras->registerProperties(&list);
  for (const char* name : {"mViewport", "mBGColor", "mBlankColor", "mPause"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
  KxPropertyList viewport;
  view(1).registerProperties(&viewport);
  for (const char* name : {"mVisible", "mMode", "mRegion", "mpCamera", "mpTestCamera"})
    EXPECT_NE(viewport.findProperty(name), nullptr) << name;
  // Only a camera unit can be a viewport's camera.
  KxProperty* slot = viewport.findProperty("mpCamera");
  slot->setClass(camera);
  EXPECT_EQ(view(1).getCamera(), camera);
  // The slot still holds the camera here, so null shows that an object of the wrong class clears
  // it instead of being ignored.
  slot->setClass(units);
  EXPECT_EQ(view(1).getCamera(), nullptr);
}

}  // namespace
