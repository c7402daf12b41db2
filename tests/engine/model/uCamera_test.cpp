#include "engine/model/uCamera.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

// A row vector (x, y, z, 1) through a matrix, divided by its w.
KxVector3 project(const KxVector3& p, const KxMatrix& m, f32* wOut = nullptr) {
  f32 v[4];
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  if (wOut) *wOut = v[3];
  return KxVector3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

TEST(CameraUnitTest, ViewAndProjectionFromEyeTargetAndPlanes) {
  uFreeCamera camera;
  camera.mPosition = KxVector3(0, 0, 10);
  camera.mTarget = KxVector3(0, 0, 0);
  camera.mAspect = 2.0f;
  camera.mNearPlane = 2.0f;
  camera.mFarPlane = 100.0f;
  camera.mFovy = 90.0f;
  const KxMatrix view = camera.getViewMatrix();
  const KxVector3 target = project(KxVector3(0, 0, 0), view);
  EXPECT_NEAR(target.z, -10.0f, 1e-5f);  // ten in front of the eye
  const KxVector3 right = project(KxVector3(1, 2, 0), view);
  EXPECT_NEAR(right.x, 1.0f, 1e-5f);
  EXPECT_NEAR(right.y, 2.0f, 1e-5f);
  const KxMatrix proj = camera.getProjMatrix();
  // Depth runs from 0 at the near plane to 1 at the far one.
  EXPECT_NEAR(project(KxVector3(0, 0, -2), proj).z, 0.0f, 1e-6f);
  EXPECT_NEAR(project(KxVector3(0, 0, -100), proj).z, 1.0f, 1e-5f);
  // At 90 degrees the edge of the view is as far up as it is ahead; the aspect widens x.
  const KxVector3 corner = project(KxVector3(8, 4, -4), proj);
  EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
  EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
}

TEST(CameraUnitTest, DegenerateSettingsGiveFiniteMatrices) {
  uFreeCamera camera;
  camera.mTarget = camera.mPosition;
  EXPECT_EQ(camera.getViewMatrix().m[3][3], 1.0f);
  EXPECT_EQ(camera.getViewMatrix().m[0][0], 1.0f);
  camera.mTarget = KxVector3(0, 5, 10);
  camera.mPosition = KxVector3(0, 0, 10);  // looking along up
  EXPECT_EQ(camera.getViewMatrix().m[1][1], 1.0f);
  camera.mFovy = 0.0f;
  camera.mNearPlane = -1.0f;
  camera.mFarPlane = -5.0f;
  const KxMatrix p = camera.getProjMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(p.m[r][c])) << r << c;
}

// A viewport's camera into a draw context recording with the engine's package.
class ViewportCameraTest : public kxtest::RecordingFixture {
 protected:
  void SetUp() override {
    main = new sMain;
    RecordingFixture::SetUp();
    if (!render) return;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    startRecording();
    units = new sUnit;
    cameras = new sCamera;
  }
  void TearDown() override {
    delete units;
    delete cameras;
    RecordingFixture::TearDown();
    delete main;
  }
  sMain* main = nullptr;
  sUnit* units = nullptr;
  sCamera* cameras = nullptr;
};

TEST_F(ViewportCameraTest, ApplyingACameraSetsTheViewAndKeepsItsMatrices) {
  sCamera::Viewport* viewport = cameras->getViewport(0);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(cameras->getViewport(3), nullptr);
  viewport->mRegion = KxRect(0, 0, 200, 100);
  // No camera: nothing changes.
  const KxMatrix before = draw.getViewMatrix();
  EXPECT_EQ(viewport->applyCamera(&draw), 0u);
  EXPECT_EQ(draw.getViewMatrix().m[3][2], before.m[3][2]);

  auto* camera = new uFreeCamera;
  ASSERT_TRUE(units->addUnit(0, camera, 0));
  camera->mPosition = KxVector3(0, 0, 10);
  camera->mNearPlane = 0.5f;
  cameras->setViewportCamera(0, camera);
  EXPECT_EQ(viewport->getCamera(), camera);
  EXPECT_EQ(viewport->applyCamera(&draw), 1u);
  EXPECT_NEAR(viewport->mViewMatrix.m[3][2], -10.0f, 1e-5f);
  EXPECT_NEAR(draw.getViewMatrix().m[3][2], -10.0f, 1e-5f);
  EXPECT_NEAR(draw.getCameraNearClip(), 0.5f, 1e-5f);
  EXPECT_NEAR(draw.getCameraTargetDist(), 10.0f, 1e-5f);
  // Without an aspect of its own, the main viewport's.
  cameras->setMainViewport(KxRect(0, 0, 300, 100));
  EXPECT_NEAR(camera->getProjMatrix().m[1][1] / camera->getProjMatrix().m[0][0], 3.0f, 1e-4f);
  // A dead camera leaves the viewport.
  camera->kill();
  for (int i = 0; i < 4; ++i) units->update();
  EXPECT_EQ(viewport->getCamera(), nullptr);
  EXPECT_EQ(viewport->applyCamera(&draw), 0u);
}

}  // namespace
