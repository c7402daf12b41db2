// The scroll-collision query records: every class made through its record,
// the initial values and the step reset, the surface and tie kinds, the
// probe-triangle test, the extended probe, the sweep boxes, the shape hits,
// the sphere-probe ties, and the probe course of the bundle walked as the
// query core walks it, moved so that finish has a transform to apply.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/collision/CollisionTestMatrix.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/DscBuilder.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using S = sCollision;
using Info = sCollision::ScrCollisionInfoAdjustPosition;
using Param = sCollision::Param;
using SbcInfo = sCollision::SbcInfo;
using kxtest::SbcBuilder;
using kxtest::turn;

// The largest finite f32, which the rate fields hold until something is recorded. It is compared
// with exact equality, so it must match the record's own start value bit for bit.
constexpr f32 kMax = 3.4028235e38f;

struct RecordCase {
  const KxDTI* record;
  const KxDTI* parent;
  // A lower bound and not an exact size: the test accepts a record that reports more than the
  // sizeof of its class.
  size_t size;
};

// Each record made through its class record gets a block of its own size
// (under asan a short block is caught by the constructor's writes).
TEST(sCollisionRecord, EveryRecordIsCreatedThroughItsClassRecord) {
  const RecordCase cases[] = {
      {&S::ScrCollisionInfoBase::DTI, &KxObject::DTI, sizeof(S::ScrCollisionInfoBase)},
      {&S::ScrCollisionInfo::DTI, &S::ScrCollisionInfoBase::DTI, sizeof(S::ScrCollisionInfo)},
      {&S::ScrCollisionInfoFind::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoFind)},
      {&S::ScrCollisionInfoFind4::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoFind4)},
      {&S::ScrCollisionInfoCastConvex::DTI, &S::ScrCollisionInfoFind::DTI, sizeof(S::ScrCollisionInfoCastConvex)},
      {&S::ScrCollisionInfoAdjustPosition::DTI, &S::ScrCollisionInfoCastConvex::DTI,
       sizeof(S::ScrCollisionInfoAdjustPosition)},
      {&S::ScrCollisionInfoGetAreaPoly::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoGetAreaPoly)},
      {&S::ScrCollisionInfoOriginal::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoOriginal)},
      {&S::ScrCollisionInfoPreTraverse::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoPreTraverse)},
      {&S::ScrCollisionInfoSegment::DTI, &S::ScrCollisionInfoFind::DTI, sizeof(S::ScrCollisionInfoSegment)},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.record->getName());
    EXPECT_EQ(c.record->getParent(), c.parent);
    EXPECT_GE(c.record->getSize(), c.size);
    // The object comes back as the base KxObject, so the getDTI check shows that the right
    // constructor ran, and the delete below goes through the base pointer.
    KxObject* made = c.record->newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), c.record);
    delete made;
  }
}

// The constructor derives mEnd as start plus vector, so y goes from 2 by -4 to -2. The result,
// both shapes and the skin are taken as given, while the probe fields start empty: rates at kMax,
// kinds and pending marks at 0, probe pointers null and the mesh index at -1.
TEST(sCollisionRecord, AdjustPositionStartsFromItsArgumentsAndEachStepResets) {
  KxGeomSphere shape, work;
  S::TriangleInfo out;
  Info info({1, 2, 3}, {0, -4, 0}, &shape, &work, &out, 5, 0.25f, 0);
  EXPECT_EQ(info.mStart, (KxVector3{1, 2, 3}));
  EXPECT_EQ(info.mEnd, (KxVector3{1, -2, 3}));
  EXPECT_EQ(info.mWorldVector, (KxVector3{0, -4, 0}));
  EXPECT_EQ(info.mpWorldShape, &shape);
  EXPECT_EQ(info.mpShape, &work);
  EXPECT_EQ(info.mpResult, &out);
  EXPECT_EQ(info.mCastMargin, 0.25f);  // the given skin over the cast's 0.01
  EXPECT_EQ(info.mSkin2, 0);
  EXPECT_EQ(info.mCollisionKind, 5);
  EXPECT_EQ(info.mProbeRate, kMax);
  EXPECT_EQ(info.mExtRate, kMax);
  EXPECT_EQ(info.mProbeKind, 0);
  EXPECT_EQ(info.mExtKind, 0);
  EXPECT_EQ(info.mProbePending, 0);
  EXPECT_EQ(info.mExtPending, 0);
  EXPECT_EQ(info.mpProbeSeg, nullptr);
  EXPECT_EQ(info.mpProbeSphere, nullptr);
  EXPECT_EQ(info.mProbeInfo.mSbcIndex, -1);
  EXPECT_EQ(info.mFlag[3], 1);

  // Every field is dirtied with a value other than its start value first, so a reset that
  // beginStep leaves out shows up in the checks below.
  info.mNodeHit = 1;
  info.mBestFraction = info.mSecondBest = info.mContactDist2 = 0.5f;
  info.mContactKept = 1;
  info.mFlag[0] = info.mFlag[1] = info.mFlag[2] = 1;
  info.beginStep();
  EXPECT_EQ(info.mNodeHit, 0);
  EXPECT_EQ(info.mBestFraction, kMax);
  EXPECT_EQ(info.mSecondBest, kMax);
  EXPECT_EQ(info.mContactDist2, kMax);
  EXPECT_EQ(info.mContactKept, 0);
  EXPECT_EQ(info.mFlag[0], 0);
  EXPECT_EQ(info.mFlag[1], 1);  // only the first and third flags reset
  EXPECT_EQ(info.mFlag[2], 0);
}

// Only a transformed hit has its direction turned and brought to unit length. Without a transform
// {2, 0, 0} comes back with its length of 2. With the scale of 3, 0.5 becomes 1.5 and is then
// normalized to 1, but 1e-8 becomes 3e-8, which is too short to divide by and is returned as it
// is. The offset of 10 in the turned matrix must not show, because a direction has no position.
TEST(sCollisionRecord, HitDirectionTurnsWithTheHitMeshAndStaysUnit) {
  const KxMatrix turned = turn(1.5707964f, {10, 0, 0});
  KxMatrix scaled = KxMatrix::IDENTITY;
  scaled.m[0][0] = scaled.m[1][1] = scaled.m[2][2] = 3;
  struct {
    const char* name;
    const KxMatrix* matrix;
    KxVector3 dir, world;
  } const cases[] = {
      {"no transform", nullptr, {2, 0, 0}, {2, 0, 0}},
      {"a quarter turn", &turned, {1, 0, 0}, {0, 0, -1}},
      {"a scaled mesh", &scaled, {0, 0.5f, 0}, {0, 1, 0}},
      {"too short to scale", &scaled, {0, 1e-8f, 0}, {0, 3e-8f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S::ScrCollisionInfoFind find;
    find.mReverseDir = c.dir;
    if (c.matrix) {
      // The flag and the matrix are set together; the untransformed case leaves both at their
      // defaults.
      find.mHit.mTransformed = 1;
      find.mHit.mpMatrix = c.matrix;
    }
    const KxVector3 d = find.getHitDirWorld();
    EXPECT_NEAR(d.x, c.world.x, 1e-6f);
    // The tolerance for y scales with the expected value. A flat 1e-6 would accept 0 where 3e-8 is
    // expected and so miss a short direction that was dropped.
    EXPECT_NEAR(d.y, c.world.y, 1e-9f + std::fabs(c.world.y) * 1e-6f);
    EXPECT_NEAR(d.z, c.world.z, 1e-6f);
  }
}

// ---- kinds ----

struct KindCase {
  // ny is the y of the surface's unit normal: 1 for level ground, 0 for an upright wall, -1 for a
  // flat ceiling. The low bits of kind are 1 floor, 2 slope, 4 wall and 8 ceiling, and tie is the
  // kind that counts when two hits are equally near.
  u32 attribute;
  f32 ny;
  u32 kind, tie;
};

// The limits are strict on the floor side: 0.51 is a floor but exactly 0.5 is already a slope. An
// attribute can override the angle and then adds a high bit: level ground gives 129 (128 + 1)
// under the ignore mask, 258 (256 + 2) with the top bit and 516 (512 + 4) under wall mask 2. When
// the top bit and the wall mask are both set, the top bit wins, even for a normal that points
// down.
TEST(sCollisionRecord, SurfaceAndTieKindsFollowTheAnglesAndMasks) {
  sCollision system;
  system.mFloorAttrMask = 0x10;  // the ignore mask
  system.mWallAttrMask = 0x20;   // mask 2 beside the default mask 1
  // Defaults: floor 60 degrees (sine 0.5), wall 80 (0.174), ceiling -10 (-0.174).
  const KindCase cases[] = {
      {1, 1.0f, 1, 0},         {1, 0.51f, 1, 0},       {1, 0.5f, 2, 2},   {1, 0.18f, 2, 2},
      {1, 0.17f, 4, 4},        {1, 0.0f, 4, 4},        {1, -0.17f, 4, 4}, {1, -0.18f, 8, 8},
      {0x11, 1.0f, 129, 0},    {0x80000001u, 1.0f, 258, 2}, {0x21, 1.0f, 516, 4},
      {0x80000021u, -1.0f, 258, 2},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attribute << " " << c.ny);
    EXPECT_EQ(system.getSurfaceKind(c.attribute, c.ny), c.kind);
    EXPECT_EQ(system.classifyHit(c.attribute, c.ny), c.kind);
    // The tie kind drops the high bits, so 258 becomes 2 and 516 becomes 4. Floors and ignored
    // surfaces give 0, which means they can't win a tie.
    EXPECT_EQ(system.getTieKind(c.attribute, c.ny), c.tie);
  }
  // The limit becomes the cosine of 40 degrees, about 0.766. The normal's 0.7071 lies under it,
  // though it passed the default limit of 0.5.
  system.setFloorAngle(40);
  EXPECT_EQ(system.getSurfaceKind(1, 0.7071f), 2u);  // a 45-degree slope is no floor past 40 degrees
}

// ---- the probe-triangle test ----

struct ProbeCase {
  const char* name;
  KxLineSegment segment;
  bool hit;
  // Read only when a hit is expected.
  f32 rate;
};

// The rate is the fraction of the segment travelled to the crossing: from y 2 to -2 the plane at 0
// is met after 2 of 4, so 0.5. Rates from 0 to 1 count with the end included, as the last case
// shows with exactly 1. Stopping short would need a rate of 2 and starting past the plane a rate
// of -1, so both miss.
TEST(sCollisionRecord, ProbeTriangleIsOneSidedAndInsideTheSegment) {
  // The corners wind so that the cross product of the first two edges points up, the same way as
  // n. The front is therefore the +y side.
  const KxVector3 t[3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 0}};
  const KxVector3 n{0, 1, 0};
  const ProbeCase cases[] = {
      {"down onto the front", {{0, 2, 0}, {0, -2, 0}}, true, 0.5f},
      {"from behind", {{0, -2, 0}, {0, 2, 0}}, false, 0},
      {"in the plane", {{-2, 0, 0}, {2, 0, 0}}, false, 0},
      {"stops short", {{0, 2, 0}, {0, 1, 0}}, false, 0},
      {"starts past it", {{0, -1, 0}, {0, -2, 0}}, false, 0},
      {"beside the triangle", {{3, 2, 0}, {3, -2, 0}}, false, 0},
      {"ends on it", {{0, 4, 0}, {0, 0, 0}}, true, 1.0f},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Info::ProbeHit h;
    ASSERT_EQ(Info::testProbeTriangle(c.segment, t, n, &h), c.hit);
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(h.mRate, c.rate);
    EXPECT_FLOAT_EQ(h.mPos.y, 0);
    // mDir is the unit direction of the probe and not its full vector, which is 4 long in both
    // hits.
    EXPECT_FLOAT_EQ(h.mDir.y, -1);
  }
}

// ---- the extended probe ----

struct ExtendedCase {
  const char* name;
  bool sphere;
  KxVector3 sweep;
  bool withMove;
  // The y of the movement; it is used only when withMove is set. A positive value lengthens the
  // probe downward.
  f32 moveY;
  KxVector3 end;
};

// The extended probe starts where the probe starts and runs along it for the longer of its own
// length and the movement's y. A movement of 20 beats the segment's 10 and ends at 5 - 20 = -15,
// while 10 or -3 changes nothing. A sphere adds its radius to the reach: 5 - 4 - 1 = 0, or 5 - 10
// - 1 = -6 with a movement of 10. With no sweep there is no direction to extend along, so the end
// stays at the start.
TEST(sCollisionRecord, ExtendedProbeFollowsTheMovementWhenItIsSet) {
  Param param;
  param.mSegment = {{0, 5, 0}, {0, -5, 0}};
  param.mSphere = {0, 5, 0, 1};
  const ExtendedCase cases[] = {
      {"segment without a movement", false, {}, false, 0, {0, -5, 0}},
      {"segment with a movement shorter than it", false, {}, true, 10, {0, -5, 0}},
      {"segment with a movement below it", false, {}, true, -3, {0, -5, 0}},
      {"segment with a longer movement", false, {}, true, 20, {0, -15, 0}},
      {"sphere without a movement", true, {0, -4, 0}, false, 0, {0, 0, 0}},
      {"sphere with a movement", true, {0, -4, 0}, true, 10, {0, -6, 0}},
      {"sphere with a shorter movement", true, {0, -4, 0}, true, 1, {0, 0, 0}},
      {"sphere without a sweep", true, {}, false, 0, {0, 5, 0}},
  };
  for (const ExtendedCase& c : cases) {
    SCOPED_TRACE(c.name);
    param.mShapeKind = c.sphere ? Param::PROBE_SPHERE : Param::PROBE_SEGMENT;
    param.mSweep = c.sweep;
    Info info;
    // This must come before the direct setters, which take the probe from the param rather than
    // from an argument.
    info.mpParam = &param;
    const KxVector3 move{0, c.moveY, 0};
    if (c.withMove) info.mpMove = &move;
    if (c.sphere)
      info.setProbeSphereDirect(nullptr);
    else
      info.setProbeSegmentDirect(nullptr);
    KxLineSegment out;
    ASSERT_TRUE(info.getExtendedProbe(&out));
    EXPECT_EQ(out.p0, (KxVector3{0, 5, 0}));
    EXPECT_FLOAT_EQ(out.p1.x, c.end.x);
    EXPECT_FLOAT_EQ(out.p1.y, c.end.y);
    EXPECT_FLOAT_EQ(out.p1.z, c.end.z);
  }
  // Having a param is not enough: until one of the setters has chosen a segment or a sphere, there
  // is no probe to extend.
  Info none;
  none.mpParam = &param;
  KxLineSegment out;
  EXPECT_FALSE(none.getExtendedProbe(&out));
}

// The setters bring a world-space probe into the space of the hit mesh through its inverse matrix.
// The centre at x 10 sits on the mesh's origin and becomes x 0. The sweep is a direction, so the
// offset leaves it alone, and a turn about y doesn't change its y of -4.
TEST(sCollisionRecord, ProbeSettersMoveTheProbeIntoMeshSpaceAndGrowTheBox) {
  Param param;
  param.mShapeKind = Param::PROBE_SPHERE;
  param.mSphere = {10, 5, 0, 1};
  param.mSweep = {0, -4, 0};
  const KxMatrix m = turn(1.5707964f, {10, 0, 0});
  KxMatrix inv;
  inv.inverse(m);
  SbcInfo hit;
  hit.mTransformed = 1;
  hit.mpMatrix = &m;
  hit.mpInvMatrix = &inv;
  Info info;
  info.mpParam = &param;
  // The box starts as a single point at the origin and is grown, not replaced. The sphere covers y
  // 4 to 6 at its start and 0 to 2 at the end of its sweep, which gives 0 to 6.
  KxAABB box{{0, 0, 0}, {0, 0, 0}};
  info.setProbeSphere(hit, &box);
  ASSERT_EQ(info.mpProbeSphere, &info.mProbeSphere);
  EXPECT_NEAR(info.mProbeSphere.x, 0, 1e-5f);
  EXPECT_NEAR(info.mProbeSphere.y, 5, 1e-5f);
  EXPECT_EQ(info.mProbeSphere.r, 1);
  EXPECT_NEAR(info.mProbeSweep.y, -4, 1e-5f);
  EXPECT_NEAR(box.minpos.y, 0, 1e-5f);  // the sphere at the end of the sweep
  EXPECT_NEAR(box.maxpos.y, 6, 1e-5f);

  param.mShapeKind = Param::PROBE_SEGMENT;
  param.mSegment = {{10, 5, 3}, {10, -5, 3}};
  // The box is optional, and null skips the growing. World z 3 turns into mesh x -3 under the
  // inverse of the quarter turn.
  info.setProbeSegment(hit, nullptr);
  ASSERT_EQ(info.mpProbeSeg, &info.mProbeSeg);
  EXPECT_NEAR(info.mProbeSeg.p0.x, -3, 1e-5f);
  EXPECT_NEAR(info.mProbeSeg.p0.z, 0, 1e-5f);
  info.setProbeSegmentDirect(nullptr);
  // The direct form points into the param instead of filling the info's own copy. The param must
  // therefore outlive the probe, and a later change to it shows through at once.
  EXPECT_EQ(info.mpProbeSeg, &param.mSegment);
}

// ---- sweep boxes ----

TEST(sCollisionRecord, SweepBoxesCarryTheirSkin) {
  // The swept box covers the shape at both ends of the movement, with the skin added on every
  // checked side. In x that is -2 to 10 + 2 = 12; in y, where nothing moves, the lower side still
  // gets its skin. The skin depends on the type of shape: 0.01 for the sphere, 0.001 for the
  // capsule.
  sCollision system;
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0, 2};
  KxGeomCapsule capsule;
  capsule.mCapsule = {{0, 0, 0}, {0, 4, 0}, 2};
  struct {
    const KxGeometry* shape;
    f32 skin;
  } const cases[] = {{&sphere, 0.01f}, {&capsule, 0.001f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape->getType());
    S::ScrCollisionInfo sweep;
    sweep.mpWorldShape = c.shape;
    sweep.mWorldVector = {10, 0, 0};
    const KxGeomAABB* box = system.getSweepBox(&sweep, 0, false);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->mAABB.minpos.x, -2 - c.skin);
    EXPECT_FLOAT_EQ(box->mAABB.maxpos.x, 12 + c.skin);
    EXPECT_FLOAT_EQ(box->mAABB.minpos.y, -2 - c.skin);
  }
}

// ---- shape hits ----

TEST(sCollisionRecord, ShapeHitsAreFractionsOfTheirProbeWithBothNormalsTowardIt) {
  // The top of the box is at y 1. The segment from 5 to -5 reaches it after 4 of 10, which gives
  // 0.4. The sphere of radius 1 touches when its centre is at y 2, and its extended segment is the
  // sweep of 8 plus the radius, 9 in all.
  sCollision system;
  KxGeomAABB shape;
  shape.mAABB = {{-1, -1, -1}, {1, 1, 1}};
  Param param;
  param.mSegment = {{0, 5, 0}, {0, -5, 0}};
  param.mSphere = {0, 5, 0, 1};
  param.mSweep = {0, -8, 0};
  struct {
    const char* name;
    u32 probe;
    f32 rate, extRate;
  } const cases[] = {
      {"segment: both from the one contact", Param::PROBE_SEGMENT, 0.4f, 0.4f},
      // The sphere touches after 3 of its 8; the extended segment (length 9) after 4.
      {"sphere: sweep and extended segment", Param::PROBE_SPHERE, 3.0f / 8, 4.0f / 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    param.mShapeKind = c.probe;
    Info info;
    info.mpParam = &param;
    if (c.probe == Param::PROBE_SPHERE)
      info.setProbeSphereDirect(nullptr);
    else
      info.setProbeSegmentDirect(nullptr);
    EXPECT_EQ(info.recordShapeHit(&shape), 1u);
    EXPECT_EQ(info.mProbeKind, 1);
    EXPECT_EQ(info.mExtKind, 1);
    EXPECT_NEAR(info.mProbeRate, c.rate, 1e-5f);
    EXPECT_NEAR(info.mExtRate, c.extRate, 1e-5f);
    EXPECT_NEAR(info.mProbePlane.ny, 1, 1e-5f);
    EXPECT_NEAR(info.mExtPlane.ny, 1, 1e-5f);
    // The plane is stored so that normal dot point plus dist is 0, so a top face at y 1 has a dist
    // of -1.
    EXPECT_NEAR(info.mExtPlane.dist, -1, 1e-4f);
    // Recording only marks the two results as pending. It is finish, not called here, that
    // completes them and clears the marks.
    EXPECT_EQ(info.mProbePending, 1);
    EXPECT_EQ(info.mExtPending, 1);
  }
  // A probe of no length records nothing and divides by nothing.
  param.mShapeKind = Param::PROBE_SPHERE;
  // A tiny sweep and not zero, so that the check has to be a threshold on the length and not a
  // comparison with 0.
  param.mSweep = {0, 1e-8f, 0};
  Info still;
  still.mpParam = &param;
  still.setProbeSphereDirect(nullptr);
  EXPECT_EQ(still.recordShapeHit(&shape), 0u);
  EXPECT_EQ(still.mProbeRate, kMax);
  EXPECT_EQ(still.mExtRate, kMax);
  param.mShapeKind = Param::PROBE_SEGMENT;
  param.mSegment = {{0, 5, 0}, {0, 5, 0}};
  Info point;
  point.mpParam = &param;
  point.setProbeSegmentDirect(nullptr);
  EXPECT_EQ(point.recordShapeHit(&shape), 0u);
  EXPECT_EQ(point.mProbePending, 0);
}

// ---- registered meshes walked as the query core walks them ----

template <class T>
T* load(const std::vector<u8>& bytes) {
  // The caller gets the one reference made here and must release it. A failed load releases it at
  // once and returns null, so callers assert on the result before they use it.
  auto* r = new T;
  // The stream takes a pointer to non-const bytes, hence the cast; it is opened for reading only.
  KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!r->load(&stream)) {
    r->release();
    return nullptr;
  }
  return r;
}

// Hands every triangle of the walk to the record's steps and sets its probe
// per mesh, local or direct.
class ProbeSystem : public sCollision {
 public:
  // The downcasts in these callbacks hold because walk puts nothing but an Info into the traverse
  // parameters. Any other record passed through them would be undefined behaviour.
  u32 segmentStep(ScrCollisionInfo* i, SbcInfo* c) { return static_cast<Info*>(i)->recordSegmentHit(*c); }
  u32 sphereStep(ScrCollisionInfo* i, SbcInfo* c) { return static_cast<Info*>(i)->recordSphereHit(*c); }
  // The local form is for a mesh that has its own transform, the world form for one whose vertices
  // are already in world space. Both pass a null box, since the walk has its box from the start.
  void segmentLocal(KxGeometry*, SbcInfo* c, ScrCollisionInfo* i) {
    static_cast<Info*>(i)->setProbeSegment(*c, nullptr);
  }
  void segmentWorld(KxGeometry*, SbcInfo*, ScrCollisionInfo* i) {
    static_cast<Info*>(i)->setProbeSegmentDirect(nullptr);
  }
  void sphereLocal(KxGeometry*, SbcInfo* c, ScrCollisionInfo* i) { static_cast<Info*>(i)->setProbeSphere(*c, nullptr); }
  void sphereWorld(KxGeometry*, SbcInfo*, ScrCollisionInfo* i) { static_cast<Info*>(i)->setProbeSphereDirect(nullptr); }

  // Runs one whole query: choose the callbacks by the kind of probe, box the probe in world space,
  // traverse, then finish. The info is not reset here, so a caller can seed it with an earlier hit
  // and see how the walk treats a tie. It also keeps a pointer to param after the return.
  void walk(Info* info, const Param& param) {
    TraverseParam p;
    p.mpParam = &param;
    p.mpInfo = info;
    info->mpParam = &param;
    KxGeomAABB box;
    if (param.isSphereProbe()) {
      // The callbacks are typed as members of sCollision, so members of this derived class need a
      // static_cast. Calling them is valid only because the object being walked is a ProbeSystem.
      p.mCallback[0].testTriangle = static_cast<TestFn>(&ProbeSystem::sphereStep);
      p.mCallback[0].beginLocal = static_cast<BeginFn>(&ProbeSystem::sphereLocal);
      p.mCallback[0].beginWorld = static_cast<BeginFn>(&ProbeSystem::sphereWorld);
      const KxSphere& s = param.getSphere();
      const KxVector3 c{s.x, s.y, s.z}, e = c + param.getSweep();
      // The box holds the sphere at both ends of its sweep. A centre at y 3 with radius 1 and a
      // sweep of -4 ends at -1 and gives y -2 to 4.
      box.mAABB = {{std::fmin(c.x, e.x) - s.r, std::fmin(c.y, e.y) - s.r, std::fmin(c.z, e.z) - s.r},
                   {std::fmax(c.x, e.x) + s.r, std::fmax(c.y, e.y) + s.r, std::fmax(c.z, e.z) + s.r}};
    } else {
      p.mCallback[0].testTriangle = static_cast<TestFn>(&ProbeSystem::segmentStep);
      p.mCallback[0].beginLocal = static_cast<BeginFn>(&ProbeSystem::segmentLocal);
      p.mCallback[0].beginWorld = static_cast<BeginFn>(&ProbeSystem::segmentWorld);
      const KxLineSegment& s = param.getSegment();
      // An axis-aligned segment gives a box of no thickness in the other two axes, so the
      // traversal has to accept flat boxes.
      box.mAABB = {{std::fmin(s.p0.x, s.p1.x), std::fmin(s.p0.y, s.p1.y), std::fmin(s.p0.z, s.p1.z)},
                   {std::fmax(s.p0.x, s.p1.x), std::fmax(s.p0.y, s.p1.y), std::fmax(s.p0.z, s.p1.z)}};
    }
    traverseAll(&box, &p);
    // This has to follow the traversal, because during it a nearer triangle may still replace the
    // pending hit. It brings the kept result into world space and clears the pending marks.
    info->finish();
  }
};

// The sweep is the displacement from the centre, not the point where the sphere ends.
Param sphereProbe(const KxVector3& c, f32 r, const KxVector3& sweep) {
  Param param;
  param.mShapeKind = Param::PROBE_SPHERE;
  param.mSphere = {c.x, c.y, c.z, r};
  param.mSweep = sweep;
  return param;
}

Param segmentProbe(const KxVector3& a, const KxVector3& b) {
  Param param;
  param.mShapeKind = Param::PROBE_SEGMENT;
  param.mSegment = {a, b};
  return param;
}

// One triangle through the origin of the given attribute, facing `n`.
SbcBuilder facing(const KxVector3& n, u32 flags = 1) {
  // The helper axis must not be parallel to n, or the cross product below would vanish. For a
  // normal close to y the x axis is taken instead. n itself must be of unit length, so that b
  // comes out as long as a.
  const KxVector3 u = std::fabs(n.y) < 0.9f ? KxVector3{0, 1, 0} : KxVector3{1, 0, 0};
  const KxVector3 a = n.cross(u).normalized(), b = n.cross(a);
  SbcBuilder builder;
  // The triangle uses attribute 1, the one that carries the flags; entry 0 only fills the first
  // place.
  builder.attributes = {SbcBuilder::Attribute{}, SbcBuilder::Attribute{flags, {}}};
  SbcBuilder::Part part;
  SbcBuilder::Triangle t{{a * -10 + b * -10, a * 10 + b * -10, b * 10}, 1};
  // The winding decides which side is the front. Swapping two corners turns the face round without
  // moving it.
  if ((t.v[1] - t.v[0]).cross(t.v[2] - t.v[0]).dot(n) < 0) std::swap(t.v[1], t.v[2]);
  part.triangles.push_back(t);
  builder.parts.push_back(part);
  return builder;
}

struct TieCase {
  const char* name;
  // The kind of the earlier hit, written straight into the record instead of coming from a second
  // mesh.
  s32 oldKind;
  KxVector3 normal;
  u32 flags;
  s32 kind;  // after the tie
};

// Each case walks the same probe twice: once on an empty record to learn the exact rate, then on a
// record that already holds that rate with oldKind. The order is floor, slope, wall. A new slope
// or wall can take over, while floors, ceilings and ignored surfaces leave the old hit in place.
// With the default angles, a normal y of 0.342 is a slope and 0.707 is still a floor.
TEST(sCollisionRecord, SphereProbeTiesGoToTheSteeperSurface) {
  const f32 h = 0.70710678f;
  const TieCase cases[] = {
      {"a wall after a floor", 1, {-1, 0, 0}, 1, 4},
      {"a wall after a slope", 2, {-1, 0, 0}, 1, 4},
      {"a slope after a floor", 1, {-0.9397f, 0.3420f, 0}, 1, 2},
      {"a slope after a slope", 2, {-0.9397f, 0.3420f, 0}, 1, 2},
      {"a floor never", 2, {0, 1, 0}, 1, 2},
      {"a 45-degree floor never", 4, {-h, h, 0}, 1, 4},
      {"a ceiling never", 1, {0, -1, 0}, 1, 1},
      {"an ignored hit never", 1, {-1, 0, 0}, 0x11, 1},
      {"a wall after a wall", 4, {-1, 0, 0}, 1, 4},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeSystem system;
    system.mFloorAttrMask = 0x10;
    rCollision* mesh = load<rCollision>(facing(c.normal.normalized(), c.flags).build());
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(system.registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
    // Into the face from in front of it.
    const KxVector3 n = c.normal.normalized();
    // The sphere starts 3 in front of the face and moves 4 against the normal. With radius 1 it
    // touches after 2 of 4, the rate of 0.5 checked below.
    const Param param = sphereProbe(n * 3, 1, n * -4);
    Info first;
    system.walk(&first, param);
    ASSERT_EQ(first.mProbePending, 0);  // finished
    ASSERT_NEAR(first.mProbeRate, 0.5f, 1e-5f);
    Info tie;
    tie.mProbeKind = c.oldKind;
    // The measured rate is used and not the literal 0.5, since a tie needs equal values and
    // rounding could make the new hit slightly nearer or farther.
    tie.mProbeRate = first.mProbeRate;
    system.walk(&tie, param);
    EXPECT_EQ(tie.mProbeKind, c.kind);
    EXPECT_EQ(tie.mProbeRate, first.mProbeRate);
    // The plane is compared only where the kind changes. When the old hit stays, its plane was
    // never filled in by this test.
    if (c.kind != c.oldKind) {
      EXPECT_NEAR(tie.mProbePlane.nx, n.x, 1e-5f);
    }
    mesh->release();
  }
}

TEST(sCollisionRecord, SegmentProbeMissesFromBehindAndInThePlane) {
  ProbeSystem system;
  rCollision* mesh = load<rCollision>(facing({0, 1, 0}).build());
  ASSERT_NE(mesh, nullptr);
  ASSERT_GE(system.registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
  struct {
    const char* name;
    KxVector3 a, b;
    s32 kind;
  } const cases[] = {
      {"from the front", {0, 2, 0}, {0, -2, 0}, 1},
      {"from behind", {0, -2, 0}, {0, 2, 0}, 0},
      {"in the plane", {-2, 0, 0}, {2, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Info info;
    // The param here is a temporary that ends with this statement, so after it only values stored
    // in the info may be read, not its probe pointers.
    system.walk(&info, segmentProbe(c.a, c.b));
    EXPECT_EQ(info.mProbeKind, c.kind);
    EXPECT_EQ(info.mExtKind, c.kind);  // without a movement the extended probe is the probe
    // The rate leaves kMax exactly when something was hit, so a miss can't leave half a result
    // behind.
    EXPECT_EQ(info.mProbeRate == kMax, c.kind == 0);
  }
  mesh->release();
}

// ---- deformable-mesh triangles ----

class SkinnedProbe : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    mpCollision = new sCollision();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(0, 255, 0)};
    // This load takes a builder and a resource name, unlike the one-argument template above, which
    // reads plain bytes.
    mpModel = load<rModel>(b, "model\\probe");
    ASSERT_NE(mpModel, nullptr);
  }
  void afterUnits() override {
    delete mpCollision;
    mpCollision = nullptr;
  }
  sCollision* mpCollision = nullptr;
  rModel* mpModel = nullptr;
};

struct SkinCase {
  const char* name;
  KxVector3 v[3];
  bool partWithOverlap;  // names a table part while the contact distance is negative
  // Serves both as the recorded kind and as the step's return value. The two agree because the one
  // sound triangle is a floor, kind 1, and a skipped one gives 0.
  s32 kind;
};

// Each triangle faces up and holds the probe's point, so only the skip keeps
// it from being recorded.
TEST_F(SkinnedProbe, DegenerateTrianglesAreSkippedByEveryStep) {
  // The short edge of 0.0003 has a square of 9e-8, below 2^-23 at about 1.2e-7, while its area of
  // 0.006 is large enough. The parallel case has long edges and an area of 0.25, so only the
  // directions stop it. The small one has clear edges of 0.05 at a right angle but an area of just
  // 0.00125. The last repeats the sound triangle, so only the overlap rule can reject it.
  const SkinCase cases[] = {
      {"a sound triangle", {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}, false, 1},
      // Each of the three rules alone: the others would let these pass.
      {"an edge shorter than 2^-23", {{0, 0, 0}, {0, 0, 0.0003f}, {40, 0, 0.0003f}}, false, 0},
      {"the first two edges parallel", {{0, 0, 0}, {100, 0, 0.01f}, {50, 0, 0}}, false, 0},
      {"too little area", {{0, 0, 0}, {0, 0, 0.05f}, {0.05f, 0, 0}}, false, 0},
      {"a part while overlapping", {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}, true, 0},
  };
  kxtest::DscBuilder b;
  b.joints.resize(1);
  b.jointMap[0] = 0;
  kxtest::DscGroup g;
  for (const SkinCase& c : cases) {
    // Each case gets three vertices of its own, so triangle i belongs to case i. The loop further
    // down relies on that when it uses i as the triangle index.
    const u16 base = u16(b.vertices.size());
    for (const KxVector3& p : c.v) {
      kxtest::DscVertex v;
      v.pos = {p.x, p.y, p.z, 1};
      v.joints = {0, 0, 0, 0};
      v.weights = {1, 0, 0, 0};
      b.vertices.push_back(v);
    }
    // Taken before the push, so the size is the index the new triangle is about to get.
    g.triangles.push_back(u32(b.triangles.size()));
    b.triangles.push_back({{base, u16(base + 1), u16(base + 2)}, 0});
  }
  b.groups.push_back(g);
  auto* owner = new uModel;
  units->addUnit(0, owner, 0);
  owner->setModel(mpModel);
  auto* mesh = new uDynamicSbc;
  units->addUnit(1, mesh, 0);
  mesh->setOwner(owner, load<rDynamicSbc>(b, "model\\probe_dsc"));
  ASSERT_TRUE(mesh->isBuilt());
  // The order matters: the frame runs the units, then the collision update follows, and only after
  // that are the mesh's triangles checked as updated and read through the collision system.
  gameFrame();
  mpCollision->update();
  ASSERT_TRUE(mesh->isUpdated());

  // Only its address is used, to make the hit name a part; its contents stay zeroed.
  const SbcPart part{};
  for (u32 i = 0; i < std::size(cases); ++i) {
    const SkinCase& c = cases[i];
    SCOPED_TRACE(c.name);
    SbcInfo hit;
    hit.mMeshValid = 1;
    hit.mpMesh = mesh;
    hit.mTriangleIndex = i;
    if (c.partWithOverlap) hit.mpPartData = &part;
    KxVector3 v[3];
    ASSERT_TRUE(mpCollision->getCandidateVertices(hit, v));
    const KxVector3 n = mpCollision->getCandidateNormal(hit);
    // Weights of 0.5, 0.25 and 0.25 on the corners, so the point lies inside even the thinnest
    // triangle.
    const KxVector3 at = v[0] + (v[1] - v[0]) * 0.25f + (v[2] - v[0]) * 0.25f;
    const KxLineSegment down{at + KxVector3{0, 1, 0}, at - KxVector3{0, 1, 0}};
    // The output is optional, and null asks only whether there is a hit.
    ASSERT_TRUE(Info::testProbeTriangle(down, v, n, nullptr));  // the geometry alone would hit

    Param param = segmentProbe(down.p0, down.p1);
    Info segment;
    segment.mpParam = &param;
    // A negative overlap stands for a contact already found. Together with a named part it makes
    // the step skip the triangle.
    if (c.partWithOverlap) segment.mBestOverlap = -0.5f;
    segment.setProbeSegmentDirect(nullptr);
    EXPECT_EQ(segment.recordSegmentHit(hit), u32(c.kind));
    EXPECT_EQ(segment.mExtKind, c.kind);
    // For the sound triangle the same hit comes back at an equal rate, which is not nearer, so it
    // isn't taken again.
    EXPECT_EQ(segment.recordExtendedHit(hit), 0u);  // nothing nearer the second time

    // This overwrites the param that the segment record still points into, so all checks on that
    // record have to be done before this line.
    param = sphereProbe(at + KxVector3{0, 2, 0}, 0.5f, {0, -2, 0});
    Info sphere;
    sphere.mpParam = &param;
    if (c.partWithOverlap) sphere.mBestOverlap = -0.5f;
    sphere.setProbeSphereDirect(nullptr);
    EXPECT_EQ(sphere.recordSphereHit(hit), u32(c.kind));
    EXPECT_EQ(sphere.mExtKind, c.kind);
  }
}

// ---- the bundle's probe course, moved ----

class ProbeCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root has to be set before the manager is asked for a resource, since the path of the
    // request is relative to it.
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    mpManager = new sResource();
    mpSystem = new ProbeSystem();
    mpMesh = static_cast<rCollision*>(
        mpManager->requestResource(&rCollision::DTI, "collision\\sample\\slope", sResource::REQUEST_NOW));
    ASSERT_NE(mpMesh, nullptr);
    ASSERT_TRUE(mpMesh->isLoaded());
    mHandle = mpSystem->registSbc(mpMesh, 0xFFFFFFFF, 1, true);
    ASSERT_GE(mHandle, 0);
    // A quarter turn about y, placed away from the origin, applied by the next frame.
    ASSERT_EQ(mpSystem->reserveMoveAll(mHandle, mMatrix, 1), 1u);
    // The move is only reserved until this update. Without it the mesh would stay at its own
    // origin and the world-space probes would miss it.
    mpSystem->update();
    mpSystem->setFloorAngle(40);  // so the 45-degree face is a slope
  }
  // gtest also calls this when an assertion in SetUp fails, hence the null check on the mesh. The
  // system goes before the mesh it has registered, and the mesh before the manager that loaded it.
  void TearDown() override {
    delete mpSystem;
    if (mpMesh) mpMesh->release();
    delete mpManager;
    nativeSetResourceRoot(nullptr);
  }
  KxVector3 world(const KxVector3& p) const { return mMatrix.transformCoord(p); }
  // The mesh-space plane through p with normal n, in world space.
  KxPlane worldPlane(const KxVector3& n, const KxVector3& p) const {
    // The normal is only turned, while the point is also moved. For the wall, normal {-1, 0, 0}
    // becomes {0, 0, 1} and the point {10, 10, 0} becomes {100, 10, 40}, which gives a dist of
    // -40.
    const KxVector3 wn = mMatrix.transformNormal(n.normalized()), wp = world(p);
    return {wn.x, wn.y, wn.z, -wn.dot(wp)};
  }
  sResource* mpManager = nullptr;
  ProbeSystem* mpSystem = nullptr;
  rCollision* mpMesh = nullptr;
  s32 mHandle = -1;
  const KxMatrix mMatrix = turn(1.5707964f, {100, 0, 50});
};

struct CourseCase {
  const char* name;
  bool sphere;
  KxVector3 a, b;  // segment ends, or the sphere's centre and its sweep's end
  s32 kind;
  KxVector3 normal, on;  // the hit face in mesh space
  f32 rate;
};

// Every probe is laid out in mesh space to meet its face halfway. The slope is the plane y = x, so
// at x 5 a segment from y 9 to 1 meets it at 5, after 4 of 8. The sphere going from x 7 to 11
// touches the wall at x 10 when its centre is at 9, after 2 of 4.
TEST_F(ProbeCourse, KindsAndWorldPlanesOfFloorSlopeAndWall) {
  const CourseCase cases[] = {
      {"segment down onto the floor", false, {-5, 4, 0}, {-5, -4, 0}, 1, {0, 1, 0}, {0, 0, 0}, 0.5f},
      {"segment down onto the slope", false, {5, 9, 0}, {5, 1, 0}, 2, {-1, 1, 0}, {0, 0, 0}, 0.5f},
      {"segment along x into the wall", false, {6, 15, 0}, {14, 15, 0}, 4, {-1, 0, 0}, {10, 10, 0}, 0.5f},
      {"sphere down onto the floor", true, {-5, 3, 0}, {-5, -1, 0}, 1, {0, 1, 0}, {0, 0, 0}, 0.5f},
      {"sphere into the wall", true, {7, 15, 0}, {11, 15, 0}, 4, {-1, 0, 0}, {10, 10, 0}, 0.5f},
  };
  for (const CourseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The difference of two moved points cancels the offset and leaves the sweep turned only, as a
    // displacement has to be.
    const Param param = c.sphere ? sphereProbe(world(c.a), 1, world(c.b) - world(c.a))
                                 : segmentProbe(world(c.a), world(c.b));
    Info info;
    mpSystem->walk(&info, param);
    EXPECT_EQ(info.mProbePending, 0);
    EXPECT_EQ(info.mProbeKind, c.kind);
    EXPECT_NEAR(info.mProbeRate, c.rate, 1e-4f);
    // The hit names its mesh by the handle from registration, in place of the -1 of an empty
    // record.
    EXPECT_EQ(info.mProbeInfo.mSbcIndex, mHandle);
    const KxPlane want = worldPlane(c.normal, c.on);
    EXPECT_NEAR(info.mProbePlane.nx, want.nx, 1e-4f);
    EXPECT_NEAR(info.mProbePlane.ny, want.ny, 1e-4f);
    EXPECT_NEAR(info.mProbePlane.nz, want.nz, 1e-4f);
    // Looser than for the normal, because the dist is built from world coordinates of up to about
    // 100 and carries their rounding.
    EXPECT_NEAR(info.mProbePlane.dist, want.dist, 1e-3f);
    // The second result is finished the same way from its own record.
    EXPECT_EQ(info.mExtPending, 0);
    EXPECT_EQ(info.mExtKind, c.kind);
    EXPECT_NEAR(info.mExtPlane.dist, want.dist, 1e-3f);
  }
}

}  // namespace
