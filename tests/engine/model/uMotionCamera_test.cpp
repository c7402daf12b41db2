#include "engine/model/uMotionCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rCameraList.h"
#include "engine/model/sCamera.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LcmBuilder.h"

namespace {

using kxtest::LcmBuilder;
using kxtest::LcmCut;
using kxtest::LmtKey;
using kxtest::LmtTrack;
using kxtest::keyed;
using kxtest::property;
using kxtest::uJointed;

struct D3 {
  f64 x = 0, y = 0, z = 0;
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(f64 s) const { return {x * s, y * s, z * s}; }
  f64 dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  D3 unit() const { return *this * (1.0 / std::sqrt(dot(*this))); }
};

// The value of keys (value, frames to the next) at a frame, straight lines between them.
D3 along(const std::vector<LmtKey>& keys, f64 t) {
  f64 start = 0;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const f64 len = keys[i].length;
    if (t < start + len) {
      const f64 f = (t - start) / len;
      const auto& a = keys[i].value;
      const auto& b = keys[i + 1].value;
      return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
    }
    start += len;
  }
  const auto& v = keys.back().value;
  return {v[0], v[1], v[2]};
}

// The quaternion's turn of the Y axis.
D3 upOf(const std::array<f32, 4>& q) {
  const D3 v{0, 1, 0}, u{q[0], q[1], q[2]};
  const D3 t = u.cross(v) * 2.0;
  return v + t * q[3] + u.cross(t);
}

// A view matrix from an eye, a target and an up vector: right, up and
// backward in the columns, the translation -axis . eye in the fourth row.
void lookAt(f64 m[4][4], const D3& eye, const D3& target, const D3& up) {
  const D3 forward = (target - eye).unit();
  const D3 right = forward.cross(up).unit();
  const D3 trueUp = right.cross(forward);
  const D3 axes[3] = {right, trueUp, forward * -1.0};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = axes[c].x, m[1][c] = axes[c].y, m[2][c] = axes[c].z, m[3][c] = -axes[c].dot(eye);
    m[c][3] = 0;
  }
  m[3][3] = 1;
}

void expectMatrix(const KxMatrix& got, const f64 want[4][4], f64 tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got.m[r][c], want[r][c], tolerance * (1 + std::fabs(want[r][c]))) << "[" << r << "][" << c << "]";
}

// Cut 0: five frames; cut 1: three frames, horizontal field of view; slot 2 empty.
LcmBuilder playList() {
  LcmCut a;
  a.frameCount = 5;
  a.eye = keyed(3, {{{0, 0, -100, 0}, 4}, {{40, 8, -100, 0}, 0}});
  a.target = keyed(4, {{{0, 0, 0, 0}, 2}, {{10, 20, 0, 0}, 2}, {{10, 20, 30, 0}, 0}});
  a.rotation = keyed(6, {{{0, 0, 0, 1}, 4}, {{0, 0, 0.25881904f, 0.96592583f}, 0}});
  a.fov.format = 4;
  a.fov.base = 30;
  a.fov.scale = 20;
  a.fov.keys = {{30, 4}, {50, 0}};
  LcmCut b;
  b.frameCount = 3;
  b.fovType = 1;
  b.eye = keyed(5, {{{100, 0, 0, 0}, 2}, {{100, 50, 0, 0}, 0}});
  b.target.format = 1;
  b.target.constant = {0, 10, 0, 0};
  b.rotation = keyed(9, {{{0, 0, 0, 1}, 0}, {{0.13052619f, 0, 0, 0.99144486f}, 0}, {{0.25881904f, 0, 0, 0.96592583f}, 0}});
  b.fov.format = 3;
  b.fov.keys = {{60, 2}, {70, 0}};
  LcmBuilder list;
  list.cuts = {a, b, std::nullopt};
  return list;
}

class MotionCamera : public kxtest::ModelUnitFixture {
 protected:
  MotionCamera() {
    resourceRoot = root.path();
    serialLines = false;
  }
  void SetUp() override {
    ModelUnitFixture::SetUp();
    cameras = new sCamera;
    camera = new uMotionCamera;
    ASSERT_TRUE(units->addUnit(1, camera, 0));
    cameras->setViewportCamera(0, camera);
    // The clock's first frame hands out no time; new units start moving a frame later.
    gameFrame();
    gameFrame();
  }
  void afterUnits() override { delete cameras; }
  rCameraList* loadList(LcmBuilder b, const char* path = "camera\\test") { return load<rCameraList>(std::move(b), path); }
  void gameFrame() {
    ModelUnitFixture::gameFrame();
    cameras->update();
  }

  KxTestFileRoot root;
  sCamera* cameras = nullptr;
  uMotionCamera* camera = nullptr;
};

// End to end: the list comes out of an archive into the camera's property;
// the unit system moves the camera through cut 0, cut 1 and, the next slot
// being empty, cut 0 again; the camera system takes its matrices, which
// match a double precision computation from the builder's keys.
TEST_F(MotionCamera, PlaysItsCutsFromAnArchiveThroughTheUnitAndCameraSystems) {
  LcmBuilder lcm = playList();
  const std::vector<u8> bytes = lcm.build();
  KxArchiveBuilder arc;
  arc.add("camera\\scene", rCameraList::DTI.getId(), std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(root.write("nativeIOS/pack/scene.arc", arc.build()));
  cResource* archive = manager->requestResource(&rArchive::DTI, "pack\\scene", sResource::REQUEST_NOW);
  ASSERT_NE(archive, nullptr);
  held.push_back(archive);
  {
    KxPropertyList pl;
    KxProperty* p = property(pl, camera, "mpCameraList");
    ASSERT_NE(p, nullptr);
    const KxPropertyTextPair pairs[] = {{"rtype", "rCameraList"}, {"path", "camera\\scene"}};
    KxProperty::findCustomHandler("resource")->write(p, pairs, 2);
  }
  ASSERT_NE(camera->getCameraList(), nullptr);
  ASSERT_TRUE(camera->getCameraList()->isLoaded());
  camera->mRepeat = true;

  struct Step {
    u32 cut;
    f64 t;
  } steps[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {0, 0}, {0, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "cut " << s.cut << " frame " << s.t);
    ASSERT_EQ(camera->mCut, s.cut);
    EXPECT_EQ(camera->getCutFrameNum(), s.cut ? 3.0f : 5.0f);
    gameFrame();
    ASSERT_EQ(camera->getDeltaTime(), 1.0f);
    const LcmCut& cut = *lcm.cuts[s.cut];
    const D3 eye = along(cut.eye.keys, s.t);
    const D3 target = s.cut ? D3{0, 10, 0} : along(cut.target.keys, s.t);
    // The rotation keys are at whole frames or blended halfway to nothing here.
    std::array<f32, 4> q = s.cut ? cut.rotation.keys[size_t(s.t)].value : std::array<f32, 4>{};
    if (!s.cut) {
      // Normalised blend of the two keys.
      const auto& k0 = cut.rotation.keys[0].value;
      const auto& k1 = cut.rotation.keys[1].value;
      const f64 f = s.t / 4;
      f64 n = 0;
      for (int i = 0; i < 4; ++i) n += std::pow(k0[i] + (k1[i] - k0[i]) * f, 2);
      for (int i = 0; i < 4; ++i) q[i] = f32((k0[i] + (k1[i] - k0[i]) * f) / std::sqrt(n));
    }
    const D3 up = upOf(q);
    const f64 fov = s.cut ? 60 + 5 * s.t : 30 + 5 * s.t;
    const f64 tol = 2e-3;
    EXPECT_NEAR(camera->mCameraPos.x, eye.x, 0.2 + tol);  // 8-bit eye keys of cut 1
    EXPECT_NEAR(camera->mCameraPos.y, eye.y, 0.2 + tol);
    EXPECT_NEAR(camera->mCameraPos.z, eye.z, tol);
    EXPECT_NEAR(camera->mTargetPos.x, target.x, tol);
    EXPECT_NEAR(camera->mTargetPos.y, target.y, tol);
    EXPECT_NEAR(camera->mTargetPos.z, target.z, tol);
    EXPECT_NEAR(camera->mCameraUp.x, up.x, tol);
    EXPECT_NEAR(camera->mCameraUp.y, up.y, tol);
    EXPECT_NEAR(camera->mCameraUp.z, up.z, tol);
    EXPECT_NEAR(camera->mFov, fov, 1e-3);
    EXPECT_EQ(camera->mFovType, s.cut);

    // The camera system took this frame's matrices.
    const sCamera::Viewport& v = *cameras->getViewport(0);
    EXPECT_EQ(v.mViewMatrix, camera->getViewMatrix());
    EXPECT_EQ(v.mProjMatrix, camera->getProjectionMatrix());
    const D3 camEye{camera->mCameraPos.x, camera->mCameraPos.y, camera->mCameraPos.z};
    const D3 camTarget{camera->mTargetPos.x, camera->mTargetPos.y, camera->mTargetPos.z};
    const D3 camUp{camera->mCameraUp.x, camera->mCameraUp.y, camera->mCameraUp.z};
    f64 view[4][4];
    lookAt(view, camEye, camTarget, camUp);
    expectMatrix(v.mViewMatrix, view, 1e-5);
    const f64 aspect = camera->mAspect, cot = 1 / std::tan(camera->mFov * 0.017453294 / 2);
    EXPECT_NEAR(v.mProjMatrix.m[0][0], s.cut ? cot : cot / aspect, 1e-4);
    EXPECT_NEAR(v.mProjMatrix.m[1][1], s.cut ? cot * aspect : cot, 1e-4);
    EXPECT_NEAR(camera->getEyePosition().x, camEye.x, 1e-3);
  }
}

TEST_F(MotionCamera, ACutWithoutRepeatStopsAtItsLastFrame) {
  LcmCut cut;
  cut.frameCount = 61;
  cut.eye = keyed(3, {{{0, 0, 0, 0}, 60}, {{60, 0, 0, 0}, 0}});
  cut.target = keyed(3, {{{0, 0, 100, 0}, 0}});
  LcmBuilder b;
  b.cuts = {cut, cut};
  camera->setCameraList(loadList(b));
  for (int i = 0; i < 70; ++i) gameFrame();
  EXPECT_EQ(camera->mCut, 0u);
  EXPECT_EQ(camera->mFrame, 60.0f);
  EXPECT_NEAR(camera->mCameraPos.x, 60.0f, 1e-4f);
  // With repeat the last cut of the list is followed by cut 0; with cut
  // repeat the same cut plays again.
  camera->mRepeat = true;
  camera->mCut = 1;
  camera->mFrame = 59;
  gameFrame();
  EXPECT_EQ(camera->mCut, 0u);
  EXPECT_EQ(camera->mFrame, 0.0f);
  camera->mCutRepeat = true;
  camera->mFrame = 59;
  gameFrame();
  EXPECT_EQ(camera->mCut, 0u);
  EXPECT_EQ(camera->mFrame, 0.0f);
}

// Nothing to play: the camera keeps its last values and the cut's frame count is 0.
TEST_F(MotionCamera, NothingToPlayKeepsTheLastValues) {
  LcmCut one;
  one.frameCount = 1;
  one.eye = keyed(3, {{{5, 5, 5, 0}, 0}});
  LcmCut play;
  play.frameCount = 10;
  play.eye = keyed(3, {{{1, 2, 3, 0}, 0}});
  LcmBuilder b;
  b.cuts = {play, std::nullopt, one};
  rCameraList* list = loadList(b);
  ASSERT_NE(list, nullptr);
  struct Row {
    const char* name;
    u32 cut;
    bool list;
    bool shown;
    f32 frameNum;
  } rows[] = {{"no list", 0, false, true, 0},         {"cut past the list", 3, true, true, 0},
              {"empty slot", 1, true, true, 0},        {"one-frame cut", 2, true, true, 1},
              {"not shown", 0, true, false, 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    camera->setCameraList(nullptr);
    camera->mCut = 0;
    camera->setShown(true);
    gameFrame();
    camera->setCameraList(list);
    gameFrame();  // plays cut 0 once
    ASSERT_EQ(camera->mCameraPos.x, 1.0f);
    camera->mCameraPos = KxVector3(-7, 0, 0);
    camera->mFov = 12;
    camera->mFrame = 3;
    camera->setCameraList(r.list ? list : nullptr);
    camera->mCut = r.cut;
    camera->setShown(r.shown);
    EXPECT_EQ(camera->getCutFrameNum(), r.frameNum);
    gameFrame();
    EXPECT_EQ(camera->mCameraPos.x, -7.0f);
    EXPECT_EQ(camera->mFov, 12.0f);
    EXPECT_EQ(camera->mFrame, 3.0f);
  }
  camera->setShown(true);
  // An unloaded list has no image.
  camera->setCameraList(list);
  camera->mCut = 0;
  list->clear();
  EXPECT_EQ(camera->getCut(), nullptr);
  EXPECT_EQ(camera->getCutFrameNum(), 0.0f);
  gameFrame();
  EXPECT_EQ(camera->mCameraPos.x, -7.0f);
}

// A frame count of 0 never ends: the curves answer their last key.
TEST_F(MotionCamera, AFrameCountOfZeroNeverEnds) {
  LcmCut cut;
  cut.frameCount = 0;
  cut.eye = keyed(3, {{{0, 0, 0, 0}, 2}, {{8, 0, 0, 0}, 0}});
  cut.fov.format = 3;
  cut.fov.keys = {{20, 2}, {30, 0}};
  LcmBuilder b;
  b.cuts = {cut};
  camera->setCameraList(loadList(b));
  camera->mFrame = 1e6f;
  gameFrame();
  EXPECT_EQ(camera->mCameraPos.x, 8.0f);
  EXPECT_EQ(camera->mFov, 30.0f);
  EXPECT_EQ(camera->mFrame, 1e6f + 1.0f);
  EXPECT_EQ(camera->getCutFrameNum(), 0.0f);
}

// A timeline that writes a non-finite speed or frame through the properties
// stalls the camera for those frames only: a non-finite step counts as 0 and
// a not-a-number frame starts the cut again, so the eye stays on the cut's path
// and play goes on once the speed is finite again.
TEST_F(MotionCamera, NonFiniteSpeedOrFrameFromPropertiesDoesNotStopPlay) {
  constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN(), kInf = std::numeric_limits<f32>::infinity();
  LcmCut cut;
  cut.frameCount = 41;
  cut.eye = keyed(3, {{{0, 0, 0, 0}, 40}, {{40, 0, 0, 0}, 0}});
  cut.target = keyed(3, {{{0, 0, 100, 0}, 0}});
  LcmBuilder b;
  b.cuts = {cut};
  camera->setCameraList(loadList(b));
  struct Row {
    const char* name;
    const char* field;
    f32 value;
    f32 frameAfter;  // the frame once the bad value has played for three frames
    f32 frameNext;   // and one frame at speed 1 later
  } rows[] = {
      {"not-a-number speed", "mSpeed", kNaN, 10, 11},
      {"infinite speed", "mSpeed", kInf, 10, 11},
      {"negative infinite speed", "mSpeed", -kInf, 10, 11},
      {"not-a-number frame", "mFrame", kNaN, 3, 4},
      // Past the end like any other frame: held at the last frame.
      {"infinite frame", "mFrame", kInf, 40, 40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxPropertyList pl;
    property(pl, camera, "mSpeed")->setF32(1.0f);
    camera->mFrame = 10;
    property(pl, camera, r.field)->setF32(r.value);
    for (int i = 0; i < 3; ++i) gameFrame();
    EXPECT_EQ(camera->mFrame, r.frameAfter);
    EXPECT_TRUE(std::isfinite(camera->mCameraPos.x));
    property(pl, camera, "mSpeed")->setF32(1.0f);
    gameFrame();
    EXPECT_EQ(camera->mFrame, r.frameNext);
    EXPECT_NEAR(camera->mCameraPos.x, r.frameAfter, 1e-4f);
  }
}

TEST_F(MotionCamera, ProjectionZoomClampAndHorizontalFieldOfView) {
  struct Row {
    f32 fov, zoom, aspect;
    u32 type;
    f64 m00, m11;
  } rows[] = {
      {40, -40, 1, 0, 1 / std::tan(0.01 * 0.017453294 / 2), 1 / std::tan(0.01 * 0.017453294 / 2)},
      {170, 20, 1, 0, 1 / std::tan(179.99 * 0.017453294 / 2), 1 / std::tan(179.99 * 0.017453294 / 2)},
      {50, 10, 2, 1, 1 / std::tan(30 * 0.017453294), 2 / std::tan(30 * 0.017453294)},
      {50, 10, 2, 0, 0.5 / std::tan(30 * 0.017453294), 1 / std::tan(30 * 0.017453294)},
  };
  for (const Row& r : rows) {
    camera->mFov = r.fov;
    camera->mZoom = r.zoom;
    camera->mAspect = r.aspect;
    camera->mFovType = r.type;
    const KxMatrix p = camera->getProjectionMatrix();
    EXPECT_NEAR(p.m[0][0], r.m00, 1e-3 * r.m00);
    EXPECT_NEAR(p.m[1][1], r.m11, 1e-3 * r.m11);
  }
}

// Offset, tracking along the camera's axes, roll and a parent's joint.
TEST_F(MotionCamera, ViewWithOffsetTrackingRollAndParent) {
  camera->mCameraPos = KxVector3(0, 0, -100);
  camera->mTargetPos = KxVector3(0, 0, 0);
  camera->mCameraUp = KxVector3(0, 1, 0);
  camera->mOffsetPos = KxVector3(10, 0, 0);
  // Looking along +Z: right is -X, up +Y, backward -Z.
  camera->mTrackPos = KxVector3(0, 5, 20);
  camera->mTrackLink = true;
  gameFrame();
  EXPECT_EQ(camera->mTrackTarget, camera->mTrackPos);
  f64 want[4][4];
  lookAt(want, D3{10, 5, -120}, D3{10, 5, -20}, D3{0, 1, 0});
  expectMatrix(camera->getViewMatrix(), want, 1e-5);

  // A roll of 90 degrees turns right into up: the screen's x axis now reads world y.
  camera->mRoll = 90;
  const KxMatrix rolled = camera->getViewMatrix();
  const D3 eye{10, 5, -120};
  const D3 right{rolled.m[0][0], rolled.m[1][0], rolled.m[2][0]}, up{rolled.m[0][1], rolled.m[1][1], rolled.m[2][1]};
  EXPECT_NEAR(std::fabs(right.y), 1.0, 1e-5);
  EXPECT_NEAR(std::fabs(up.x), 1.0, 1e-5);
  EXPECT_NEAR(rolled.m[3][0], -right.dot(eye), 1e-3);
  EXPECT_NEAR(rolled.m[3][1], -up.dot(eye), 1e-3);
  camera->mRoll = 0;

  // A parent carries the whole camera; translate leaves it alone then.
  auto* parent = new uJointed;
  ASSERT_TRUE(units->addUnit(0, parent, 0));
  parent->place(KxVector3(0, 0, 50));
  camera->setParent(parent);
  camera->mParentNo = 5;
  camera->mTrackPos = KxVector3();
  gameFrame();
  lookAt(want, D3{10, 50, -50}, D3{10, 50, 50}, D3{0, 1, 0});
  expectMatrix(camera->getViewMatrix(), want, 1e-5);
  camera->translate(KxVector3(1, 1, 1));
  EXPECT_EQ(camera->mCameraPos, KxVector3(0, 0, -100));
  // A parent deleted before the next move is let go.
  parent->kill();
  gameFrame();
  gameFrame();
  EXPECT_EQ(camera->getParent(), nullptr);
  camera->translate(KxVector3(1, 1, 1));
  EXPECT_EQ(camera->mCameraPos, KxVector3(1, 1, -99));
}

TEST_F(MotionCamera, PropertiesInOrder) {
  KxPropertyList list;
  camera->registerProperties(&list);
  const char* names[] = {"mFovType", "mpParent", "mParentNo", "mOffsetPos", "mTrackPos", "mTrackTarget",
                         "mTrackLink", "mZoom", "mRoll", "mpCameraList", "mCut", "mFrame", "mSpeed", "mRepeat",
                         "mCutRepeat", "mShowPath", "mShowLineOfSight"};
  u32 at = 0;
  while (at < list.getCount() && std::string(list.getProperty(at)->getName()) != "mFovType") ++at;
  ASSERT_GT(at, 6u);  // after the camera's own
  ASSERT_EQ(list.getCount(), at + std::size(names));
  for (const char* name : names) EXPECT_STREQ(list.getProperty(at++)->getName(), name);
  EXPECT_EQ(camera->mSpeed, 1.0f);
  EXPECT_EQ(camera->mParentNo, -1);
}

}  // namespace
