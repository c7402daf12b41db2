// The effect unit base on the engine's main system: a test unit whose third
// pass runs the base's world matrix, visibility and end as the 3D effect
// unit's does follows a parent by relation type, and ends by end type when
// the parent is killed; and the base's setters, direction and time rate.
#include "engine/effect/uBaseEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/sEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "tests/support/EngineEffectRoad.h"
#include "tools/builders/EflBuilder.h"

// A unit whose third pass runs what the 3D effect unit's will: the time
// rate, the world matrix, the visibility and the end it asked for.
class uTestBaseEffect : public uBaseEffect {
  KX_DECLARE_DTI(uTestBaseEffect)
 public:
  // The order matters. The visibility is computed after the world matrix, so it is judged at this
  // frame's place, and the end comes last, so that a request raised by an earlier step is served
  // in the same pass.
  void moveThird() override {
    updateDeltaTimeRate();
    updateWorldMatrix();
    computeVisibility();
    if (mMode & MODE_END_REQUESTED) end();
  }
  // The two end hooks just count their calls. The unit lives on, and a test can tell which hook
  // ran and how often.
  void finish() override { ++finished; }
  void keepHoldOff() override { ++heldOff; }
  // As a list's frame rate would give it.
  void setBaseFpsForTest(f32 fps) { mBaseFps = fps; }
  int finished = 0, heldOff = 0;
};
KX_DEFINE_DTI(uTestBaseEffect, uBaseEffect, 0);

// A transform unit that moves its world matrix in the first pass.
class uTestParent : public uCoord {
  KX_DECLARE_DTI(uTestParent)
 public:
  // The parent moves in the first pass and the effect reads it in the third, so the effect follows
  // without being a frame late. The local matrix is made first because the world matrix is built
  // from it.
  void move() override {
    updateLocalMatrix();
    uCoord::updateWorldMatrix();
  }
};
KX_DEFINE_DTI(uTestParent, uCoord, 0);

namespace {

using EffectUnitBaseTest = kxtest::EngineEffectTest;

// A quaternion holds the half angle: for 90 degrees both the sine and the cosine of 45 degrees are
// sqrt(0.5), stored in y and w.
KxQuaternion quarterTurnY() { return KxQuaternion(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)); }

// Rows 0 to 2 are the axes and row 3 is the position.
void expectRow(const KxMatrix& m, u32 r, f32 x, f32 y, f32 z) {
  EXPECT_NEAR(m.m[r][0], x, 1e-4f) << "row " << r;
  EXPECT_NEAR(m.m[r][1], y, 1e-4f) << "row " << r;
  EXPECT_NEAR(m.m[r][2], z, 1e-4f) << "row " << r;
}

// A list whose linked-list record gives view 0, the boundary type and its
// culling tests with a sphere of radius 10, loaded through the manager.
rEffectList* cullingList(const char* path, u32 boundary, u32 tests) {
  kxtest::EflBuilder b;
  // The culling values start at byte 48 of the linked record. CULL_OFFSET stores that start and
  // the radius is written relative to it. The view word has view 0 in bit 0, the boundary type
  // from bit 16 up and the tests in between: boundary 2 gives 0x20001 with the test bits added.
  kxtest::EflBlock linked(96);
  linked.u8at(nEffectList::LINKED_FLAGS, 3)
      .u32at(nEffectList::LINKED_VIEW, 1u | boundary << 16 | tests)
      .u16at(nEffectHelper::CULL_OFFSET, 48)
      .f32at(48 + nEffectHelper::CULL_RADIUS, 10.0f);
  b.linkedRecord = linked;
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  // The caller owns the returned reference and releases it once a unit has taken the list.
  return static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path, 2));
}

TEST_F(EffectUnitBaseTest, TheUnitFollowsItsParentByRelationType) {
  sUnit* units = sUnit::get();
  ASSERT_NE(units, nullptr);
  auto* parent = new uTestParent;
  ASSERT_TRUE(units->addUnit(1, parent, kxtest::EngineEffectTest::kStaticMask));
  uTestBaseEffect* effects[4];
  for (u32 type = 0; type < 4; ++type) {
    effects[type] = new uTestBaseEffect;
    ASSERT_TRUE(units->addUnit(8, effects[type], kxtest::EngineEffectTest::kStaticMask));
    effects[type]->setRelationType(type);
    // A position of the unit's own. Types 0 to 2 lose it to the parent's place, and type 3 must
    // keep it.
    effects[type]->mPos = KxVector3(7, 8, 9);
    effects[type]->setOfs(KxVector3(0, 0, 10));
    effects[type]->setParent(parent, -1);
    effects[type]->mScale = KxVector3(2, 2, 2);
  }
  // The parent moves to (100, 0, 0) and turns a quarter about Y.
  parent->mPos = KxVector3(100, 0, 0);
  parent->mQuat = quarterTurnY();
  frame();
  frame();
  for (u32 type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    uTestBaseEffect* e = effects[type];
    const KxMatrix& w = e->getWorldMatrixNoScale();
    if (type == 3) {  // the parent is ignored
      expectRow(w, 3, 7, 8, 9);
      expectRow(w, 0, 1, 0, 0);
      continue;
    }
    // The offset is turned with the parent: +Z becomes +X.
    expectRow(w, 3, 110, 0, 0);
    // The unit's position is rewritten as well, not just its matrix: the parent's 100 plus the
    // turned offset's 10 gives 110.
    EXPECT_NEAR(e->mPos.x, 110, 1e-4f);
    // Type 2 takes the parent's place but not its turn. For the others the quarter turn about Y
    // carries +X to -Z, hence (0, 0, -1).
    if (type == 2)
      expectRow(w, 0, 1, 0, 0);  // its own rotation stays
    else
      expectRow(w, 0, 0, 0, -1);
    // The scaled world matrix has the rows times the unit's scale.
    EXPECT_NEAR(e->getWorldMatrix().m[1][1], 2.0f, 1e-4f);
    // The joint matrix is compared with the unscaled matrix, so the scale of 2 must not show in
    // it.
    EXPECT_EQ(e->getJointMatrix(3).m[1][1], w.m[1][1]);
  }
  for (auto* e : effects) e->kill();
  parent->kill();
  frame();
  frame();
}

TEST_F(EffectUnitBaseTest, APartedParentEndsTheUnitByItsEndType) {
  sUnit* units = sUnit::get();
  // The counts must be exact: several frames pass after the kill, so a hook that ran again each
  // frame would give more than 1. End type 1 deletes the unit, but in SchedulerMode it puts it to
  // sleep instead.
  struct Row {
    const char* name;
    u32 endType;
    bool scheduler;
    int finished, heldOff;
    bool alive, asleep;
  } rows[] = {
      {"Finish", 0, false, 1, 0, true, false},
      {"ended", 1, false, 0, 0, false, false},
      {"KeepHoldOff", 2, false, 0, 1, true, false},
      {"ended in SchedulerMode", 1, true, 0, 0, true, true},
      {"another end type", 5, false, 0, 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* parent = new uTestParent;
    ASSERT_TRUE(units->addUnit(1, parent, kxtest::EngineEffectTest::kStaticMask));
    auto* e = new uTestBaseEffect;
    ASSERT_TRUE(units->addUnit(8, e, kxtest::EngineEffectTest::kStaticMask));
    // The reference turns null when the unit is deleted, so the test can ask whether it is alive
    // without touching a dangling pointer.
    cUnitRef<cUnit> ref = e;
    e->setEndType(r.endType);
    e->setSchedulerMode(r.scheduler);
    parent->mPos = KxVector3(5, 6, 7);
    e->setParent(parent, -1);
    // The unit needs to have followed the parent before it is killed, or there would be no last
    // place to keep.
    frame();
    frame();
    parent->kill();
    // Killed, then dead and let go by weak references, then deleted: the
    // unit sees it gone whichever it meets.
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(ref.get() != nullptr, r.alive);
    // Past this point e is used directly, which is valid only for a unit that still exists.
    if (!r.alive) continue;
    EXPECT_EQ(e->finished, r.finished);
    EXPECT_EQ(e->heldOff, r.heldOff);
    EXPECT_EQ(e->getSleepMode(), r.asleep);
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_TRUE(e->getTypeWord() & uBaseEffect::TYPE_PARENT_LOST);
    // It stays where the parent left it.
    expectRow(e->getWorldMatrixNoScale(), 3, 5, 6, 7);
    EXPECT_NEAR(e->mPos.z, 7, 1e-4f);
    e->kill();
    frame();
    frame();
  }
}

TEST_F(EffectUnitBaseTest, SettersKeepTheirRanges) {
  sEffect* effects = mpMain->getEffect();
  effects->setEffectVolume(sEffect::VOLUME_LOW);
  uTestBaseEffect u;
  EXPECT_EQ(u.getParticleVolume(), 0u);
  // With the global volume low a unit's 2 reads back as 0, while 3 stays 3 and is not lowered by
  // the setting.
  u.setParticleVolume(2);
  EXPECT_EQ(u.getParticleVolume(), 0u);
  u.setParticleVolume(3);
  EXPECT_EQ(u.getParticleVolume(), 3u);
  // The volume belongs to the shared sEffect, not to this unit, so it is not left low.
  effects->setEffectVolume(sEffect::VOLUME_HIGH);
  EXPECT_EQ(u.getLoopFrame(), 1u);
  EXPECT_EQ(u.getAxisType(), 6u);
  EXPECT_EQ(u.getCullingGroup(), 8u);
  EXPECT_EQ(u.getVisibility(), uBaseEffect::VISIBLE);
  EXPECT_EQ(u.getFixedUnitGroup(), 16u);
  // 0 and 601 lie just outside the range 1 to 600. Both fall back to 1; the larger is not clamped
  // to 600.
  for (u32 frames : {0u, 601u}) {
    u.setLoopFrame(frames);
    EXPECT_EQ(u.getLoopFrame(), 1u) << frames;
  }
  u.setLoopFrame(600);
  EXPECT_EQ(u.getLoopFrame(), 600u);
  u.setTimer(5);
  // The timer ignores its setter until timer control mode is on.
  EXPECT_EQ(u.getTimer(), 0u);
  u.setTimerControlMode(true);
  u.setTimer(5);
  EXPECT_EQ(u.getTimer(), 5u);
  u.setTransparency(0.25f);
  for (u32 v = 0; v < uBaseEffect::TRANSPARENCY_NUM; ++v) EXPECT_EQ(u.getTransparency(v), 0.25f);
  u.setKillNo(0x12345);
  // The kill number keeps 16 bits, so 0x12345 loses its top digit.
  EXPECT_EQ(u.getKillNo(), 0x2345u);
  EXPECT_EQ(u.getLoopFrame(), 600u);  // fields do not spill into each other
  u.restartTime();
  // Six mode bits are compared at once, so one left over from before the restart would fail the
  // check.
  EXPECT_EQ(u.getModeWord() & 0x3f, u32(uBaseEffect::MODE_FIRST_STEP));
  EXPECT_EQ(u.getTimer(), 0u);
  // A null list is accepted, and the unit marks it as an error in its mode word.
  u.setEffectList(nullptr);
  EXPECT_TRUE(u.getModeWord() & uBaseEffect::MODE_ERROR_LIST);
}

TEST_F(EffectUnitBaseTest, DirectionsTurnTheAxisByTheShortestArc) {
  struct Row {
    const char* name;
    u32 axis;
    KxVector3 dir;
  } rows[] = {
      {"+Y onto +X", 2, KxVector3(1, 0, 0)},
      {"+Z onto -Z, the opposite", 4, KxVector3(0, 0, -1)},
      {"+X onto -X, the opposite", 0, KxVector3(-1, 0, 0)},
      {"-Y onto a slant", 3, KxVector3(0.6f, 0.8f, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uTestBaseEffect u;
    u.placeAtFacing(KxVector3(1, 2, 3), 0, r.axis, r.dir);
    const KxMatrix m = uCoord::quatToMatrix(u.mQuat);
    // The axis code holds the component in code / 2 and the sign in its lowest bit. Code 3 gives
    // component 1 and a set sign bit, so the axis is (0, -1, 0).
    KxVector3 a;
    (&a.x)[r.axis / 2] = (r.axis & 1) ? -1.0f : 1.0f;
    // The axis is multiplied as a row vector, which matches matrices whose rows are the axes.
    const KxVector3 got(a.x * m.m[0][0] + a.y * m.m[1][0] + a.z * m.m[2][0],
                        a.x * m.m[0][1] + a.y * m.m[1][1] + a.z * m.m[2][1],
                        a.x * m.m[0][2] + a.y * m.m[1][2] + a.z * m.m[2][2]);
    EXPECT_NEAR(got.x, r.dir.x, 1e-4f);
    EXPECT_NEAR(got.y, r.dir.y, 1e-4f);
    EXPECT_NEAR(got.z, r.dir.z, 1e-4f);
    // For opposite directions the cross product is zero and gives no axis to turn about.
    // Normalising it would divide by zero and leave a NaN.
    EXPECT_TRUE(std::isfinite(u.mQuat.w));
  }
  // Without an axis (type 6) the rotation is left alone.
  uTestBaseEffect u;
  u.mQuat = quarterTurnY();
  u.setDir(KxVector3(1, 0, 0));
  EXPECT_EQ(u.mQuat, quarterTurnY());
  // The direction is still stored even though it turns nothing.
  EXPECT_EQ(u.getDir().x, 1.0f);
}

TEST_F(EffectUnitBaseTest, ABrokenFrameRateCountsAsNoTime) {
  sEffect* effects = mpMain->getEffect();
  const f32 fps = effects->getEffectFps();
  ASSERT_GT(fps, 0.0f);
  uTestBaseEffect u;
  // The rate is the base rate times the coefficient over the effect rate: fps * 2 * 0.5 / fps = 1.
  // A zero, negative, infinite or NaN base gives 0, and so does a negative coefficient, so time
  // does not run backwards.
  struct Row {
    f32 base, coef, want;
  } rows[] = {
      {fps * 2, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-30.0f, 1.0f, 0.0f},
      {std::nanf(""), 1.0f, 0.0f}, {INFINITY, 1.0f, 0.0f}, {30.0f, -1.0f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.base);
    u.setDeltaTimeCoef(r.coef);
    u.setBaseFpsForTest(r.base);
    u.updateDeltaTimeRate();
    EXPECT_FLOAT_EQ(u.getDeltaTimeRate(), r.want);
  }
}

TEST_F(EffectUnitBaseTest, LeavingEveryViewGivesTheBoundaryType) {
  sUnit* units = sUnit::get();
  sCamera* cameras = sCamera::get();
  ASSERT_NE(cameras, nullptr);
  // The game's free camera of viewport 0.
  frame();
  auto* camera = kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get());
  ASSERT_NE(camera, nullptr);
  for (u32 boundary = 0; boundary < 4; ++boundary) {
    SCOPED_TRACE(boundary);
    rEffectList* list = cullingList("test\\visibility", boundary, nEffectHelper::CULL_SPHERE);
    ASSERT_NE(list, nullptr);
    auto* e = new uTestBaseEffect;
    e->setEffectList(list);
    // The unit holds the list from setEffectList on, so the test gives its own reference back at
    // once.
    list->release();
    EXPECT_EQ(e->getBoundaryType(), boundary);
    EXPECT_EQ(e->getDrawView(), 1u);
    ASSERT_TRUE(units->addUnit(8, e, kxtest::EngineEffectTest::kStaticMask));
    // The camera at (0, 200, -700) looks along +Z at the unit, then away.
    camera->mCameraPos = KxVector3(0, 200, -700);
    camera->mTargetPos = KxVector3(0, 200, 0);
    e->mPos = KxVector3(0, 200, 0);
    frame();
    frame();
    EXPECT_EQ(e->getVisibility(), uBaseEffect::VISIBLE);
    camera->mTargetPos = KxVector3(0, 200, -1400);
    frame();
    frame();
    // Out of view, the visibility takes the value of the boundary type itself. Type 0 does not
    // react and stays visible.
    EXPECT_EQ(e->getVisibility(), boundary == 0 ? uBaseEffect::VISIBLE : boundary);
    e->kill();
    frame();
    frame();
  }
}

TEST_F(EffectUnitBaseTest, DrawTimeCullingTakesTheDrawContextsFrustum) {
  cDraw draw;
  KxMatrix view, projection;
  // The camera is at z = 10 and looks towards -Z. A sphere of radius 10 at z = 40 reaches down to
  // z = 30, so all of it lies behind the camera.
  view.lookAt(KxVector3{0, 0, 10}, KxVector3{0, 0, 0}, KxVector3{0, 1, 0});
  projection.perspective(1.0f, 100.0f, 1.0f, 1.0f);
  draw.setViewProjection(view, projection, KxRect(0, 0, 320, 240), 10.0f);
  EXPECT_NEAR(nEffectHelper::getDrawCameraPos(&draw).z, 10.0f, 1e-4f);
  // The two box rows differ in boundary type alone: type 3 is culled by its box and type 2 is not.
  struct Row {
    const char* name;
    u32 boundary, tests;
    KxVector3 pos;
    bool culled;
  } rows[] = {
      {"a sphere in view", 1, nEffectHelper::CULL_SPHERE, KxVector3(0, 0, 0), false},
      {"a sphere behind the camera", 1, nEffectHelper::CULL_SPHERE, KxVector3(0, 0, 40), true},
      {"a box behind the camera", 3, nEffectHelper::CULL_BOX, KxVector3(0, 0, 40), true},
      {"a box with boundary type 2", 2, nEffectHelper::CULL_BOX, KxVector3(0, 0, 40), false},
      {"too far for the distance", 1, nEffectHelper::CULL_DISTANCE, KxVector3(0, 0, 0), true},
      {"no test asked", 1, 0, KxVector3(0, 0, 40), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rEffectList* list = cullingList("test\\culling", r.boundary, r.tests);
    ASSERT_NE(list, nullptr);
    uTestBaseEffect u;
    u.setEffectList(list);
    list->release();
    u.placeAt(KxQuaternion::IDENTITY, r.pos, 0);
    EXPECT_EQ(nEffectHelper::isCulledForDraw(&u, &draw), r.culled);
    u.clear();
  }
}

TEST_F(EffectUnitBaseTest, AModelDrivenByAnEffectTakesItsVisibility) {
  frame();
  sCamera* cameras = sCamera::get();
  auto* camera = kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get());
  ASSERT_NE(camera, nullptr);
  const KxVector3 seen = camera->getTargetPosition();
  const KxVector3 eye = camera->getEyePosition();
  // Twice the viewing distance behind the eye: with the eye at 0 and the target at 10 along the
  // view, this is -20.
  const KxVector3 behind = eye + (eye - seen) * 2.0f;
  struct Row {
    const char* name;
    KxVector3 centre;
    u8 sphere, box, distance, mode;
    // The limit is squared. 1.0 means one unit, too near for the camera's target, and 1e12 means a
    // million units.
    f32 distanceSq;
    u32 want;
  } rows[] = {
      {"a sphere in view", seen, 1, 0, 0, 0, 0, 1},
      {"a sphere behind the camera", behind, 1, 0, 0, 0, 0, 0},
      {"a box behind the camera", behind, 0, 1, 0, 0, 0, 0},
      {"mode 2 tests nothing", behind, 1, 1, 0, 2, 0, 1},
      {"too far", seen, 1, 0, 1, 0, 1.0f, 0},
      {"near enough", seen, 0, 0, 1, 0, 1e12f, 1},
      {"no test", behind, 0, 0, 0, 0, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    nEffectHelper::ShapeRecord shape;
    shape.centre = r.centre;
    shape.boxMin = r.centre - KxVector3(1, 1, 1);
    shape.boxMax = r.centre + KxVector3(1, 1, 1);
    shape.radius = 1.0f;
    shape.distanceSq = r.distanceSq;
    shape.sphereTest = r.sphere;
    shape.boxTest = r.box;
    shape.distanceTest = r.distance;
    shape.mode = r.mode;
    // View 0 is the one bit passed in. It comes back as 1 if the shape passes its tests, and as 0
    // if one of them fails.
    EXPECT_EQ(nEffectHelper::cullViewMask(shape, 1), r.want);
  }
  // The model draws while its effect is active and drawn.
  sUnit* units = sUnit::get();
  auto* owner = new uTestBaseEffect;
  ASSERT_TRUE(units->addUnit(8, owner, kxtest::EngineEffectTest::kStaticMask));
  owner->setDraw(true);
  frame();
  nEffectHelper::VisibilityRecord record;
  record.owner = owner;
  record.drawMode = 5;
  record.viewMask = 1;
  record.shape.centre = seen;
  // The model is not added to the unit system, so its draw state changes only through the calls
  // below.
  uTestParent model;
  nEffectHelper::updateModelVisibility(record, &model);
  EXPECT_TRUE(model.getTrans());
  EXPECT_EQ(model.getDrawMode(), 5u);
  EXPECT_EQ(model.getDrawView(), 1u);
  owner->setShown(false);  // a hidden effect hides its model
  nEffectHelper::updateModelVisibility(record, &model);
  EXPECT_FALSE(model.getTrans());
  // The effect is shown again first, so that the next result comes from the distance test alone.
  owner->setShown(true);
  record.distanceTest = 1;
  record.distanceSq = 1.0f;
  // The record has a position and a distance test of its own, apart from those of its shape.
  // Failing it clears the model's view mask.
  record.position = behind;
  nEffectHelper::updateModelVisibility(record, &model);
  EXPECT_EQ(model.getDrawView(), 0u);
  owner->kill();
  frame();
  // The record still names the killed effect. The update has to notice that and hide the model.
  nEffectHelper::updateModelVisibility(record, &model);
  EXPECT_FALSE(model.getTrans());
  frame();
}

}  // namespace
