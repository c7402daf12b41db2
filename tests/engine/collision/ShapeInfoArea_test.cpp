// The Area zone shape: its split status, containment, segment and geometry
// tests, point contacts, moves, record, decay weight and object files.
#include "engine/collision/ShapeInfoArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using nZone::AreaRecord;
using nZone::ShapeInfoArea;
using nZone::ShapeInfoBase;
using nZone::ShapeRecord;

// With the default tolerance of 0 the difference must be exactly 0, so 0 and -0 still match, while
// a NaN on either side fails.
void expectVec(const KxVector3& got, const KxVector3& want, f32 tol = 0) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// An Area with its vertices given through setVertex, as an editor sets them.
ShapeInfoArea areaOf(const KxVector3* v) {
  // Starts from the default square and swaps in one corner at a time, so the outlines in between
  // mix old and new corners. setVertex refreshes the convex flag and split status, and the values
  // left after the fourth call belong to the finished outline. The y given here is dropped:
  // setVertex puts the corner at the area's bottom, which is 0 for a new area.
  ShapeInfoArea a;
  for (u32 i = 0; i < 4; ++i) a.setVertex(v[i], i);
  return a;
}

// V3 is the inward corner. It lies at (20, -20), on V1's side of the straight line from V0 to V2,
// so the triangle V0-V3-V2 is the notch. Only a cut from V1 to V3 splits the dart without covering
// that notch.
const KxVector3 kDart[4] = {{50, 0, 50}, {50, 0, -50}, {-50, 0, -50}, {20, 0, -20}};
// Both bow ties cross at the origin. Here V1-V2 and V3-V0 are the crossing edges, which leaves a
// left and a right wing; in the next outline V0-V1 and V2-V3 cross, which leaves wings at +z and
// -z.
const KxVector3 kBowTie2[4] = {{50, 0, 50}, {50, 0, -50}, {-50, 0, 50}, {-50, 0, -50}};
const KxVector3 kBowTie3[4] = {{50, 0, 50}, {-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}};

// Takes the shape by non-const reference because writeBinary may change it: a negative height is
// folded on the object itself while it is written.
std::string recordOf(ShapeInfoBase& shape) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    // The inner scope ends the writer's life before the buffer is read below.
    KxStreamWriter w(&out);
    shape.writeBinary(&w);
  }
  // A record holds zero bytes, so the length comes from the stream position and not from a
  // terminator.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Reads from a private copy, so the caller's bytes stay as they are and can be reused for the next
// case. The result is that of readBinary: false for a record cut short.
bool readRecord(ShapeInfoBase& shape, const std::string& bytes) {
  std::string copy = bytes;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return shape.readBinary(&r);
}

// memcpy avoids a misaligned or wrongly typed access into the character data. The caller must keep
// at + 4 within the string, as nothing is checked here.
f32 f32At(const std::string& b, u32 at) {
  f32 v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void putF32(std::string& b, u32 at, f32 v) { std::memcpy(b.data() + at, &v, 4); }

// tol 0: bit for bit.
void expectSameArea(const ShapeInfoArea& got, const ShapeInfoArea& want, f32 tol = 0) {
  // The tolerance covers just the vertices and the cross point. Status, flags, height, bottom and
  // decay must be equal even when tol is given, so a text round trip needs values there that six
  // decimals hold exactly, such as 12.5, 40 and 0.5.
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (tol == 0) EXPECT_EQ(got.mVertex[i], want.mVertex[i]);
    else expectVec(got.mVertex[i], want.mVertex[i], tol);
  }
  if (tol == 0) EXPECT_EQ(got.mConcaveCrossPos, want.mConcaveCrossPos);
  else expectVec(got.mConcaveCrossPos, want.mConcaveCrossPos, tol);
  EXPECT_EQ(got.mConcaveStatus, want.mConcaveStatus);
  EXPECT_EQ(got.mFlgConvex, want.mFlgConvex);
  EXPECT_EQ(got.mHeight, want.mHeight);
  EXPECT_EQ(got.mBottom, want.mBottom);
  EXPECT_EQ(got.mDecay, want.mDecay);
  EXPECT_EQ(got.mIsNativeData, want.mIsNativeData);
}

// ---- defaults, containment and split ----

TEST(ZoneArea, DefaultSquare) {
  ShapeInfoArea a;
  EXPECT_EQ(a.getShapeType(), 1u);
  EXPECT_TRUE(a.mFlgConvex);
  EXPECT_TRUE(a.isConvex());
  EXPECT_EQ(a.mConcaveStatus, 0u);
  EXPECT_EQ(a.mHeight, 100.0f);
  EXPECT_EQ(a.mBottom, 0.0f);
  // The centre is halfway up the prism, bottom + height / 2 = 50, and not on the plane of the
  // vertices.
  expectVec(a.getCenterPos(), {0, 50, 0});
  const KxAABB box = a.getAABB();
  expectVec(box.minpos, {-50, 0, -50});
  expectVec(box.maxpos, {50, 100, 50});
  const KxSphere s = a.getBoundingSphere();
  EXPECT_EQ(s.y, 50.0f);
  // The farthest corner is 50 away from the centre on all three axes: the square root of 3 * 2500,
  // about 86.6.
  EXPECT_NEAR(s.r, std::sqrt(7500.0f), 1e-3f);
  EXPECT_TRUE(a.isEnableAABB());
  EXPECT_TRUE(a.isEnableBoundingSphere());

  struct Case {
    KxVector3 p;
    bool in;
  };
  const Case cases[] = {
      {{0, 0, 0}, true},       {{50, 100, 50}, true},  // faces and edges count
      {{0, 100.01f, 0}, false}, {{0, -0.01f, 0}, false},
      {{50.01f, 50, 0}, false}, {{-49.9f, 50, 49.9f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(a.isHitPoint(c.p), c.in) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(ZoneArea, SplitStatusOfConcaveAndCrossedOutlines) {
  struct Case {
    const char* name;
    const KxVector3* v;
    u32 status;
    KxVector3 cross;
    std::vector<KxVector3> in, out;
  };
  // All points lie at y 50, half the default height, so the outline alone decides. In the dart,
  // (30, -30) sits on the V1-V3 cut itself and must not fall between the two triangles. (45, 45)
  // is on the V0-V2 line, but the edge V0-V3 is at x 47.9 for z 45, so the point is in the notch.
  const Case cases[] = {
      {"dart", kDart, 1, {}, {{40, 50, 0}, {30, 50, -30}}, {{-10, 50, 10}, {45, 50, 45}, {10, 50, 0}}},
      {"bow tie V3-V0 x V1-V2", kBowTie2, 2, {0, 0, 0}, {{20, 50, 0}, {-20, 50, 0}}, {{0, 50, 20}, {0, 50, -20}}},
      {"bow tie V0-V1 x V2-V3", kBowTie3, 3, {0, 0, 0}, {{0, 50, 20}, {0, 50, -20}}, {{20, 50, 0}, {-20, 50, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeInfoArea a = areaOf(c.v);
    EXPECT_FALSE(a.mFlgConvex);
    EXPECT_EQ(a.mConcaveStatus, c.status);
    // The cross point has a meaning only for the two crossed outlines, so the dart's is not
    // judged.
    if (c.status >= 2) expectVec(a.mConcaveCrossPos, c.cross, 1e-4f);
    for (const KxVector3& p : c.in) EXPECT_TRUE(a.isHitPoint(p)) << p.x << " " << p.z;
    for (const KxVector3& p : c.out) EXPECT_FALSE(a.isHitPoint(p)) << p.x << " " << p.z;
    // Both triangles face up whatever the outline's winding.
    for (u32 t = 0; t < 2; ++t) {
      KxVector3 p0, p1, p2;
      a.getTriangle(t, p0, p1, p2);
      // The y of the cross product gives the side the triangle faces. 0 is let through, so a
      // triangle without area would not fail here.
      EXPECT_GE((p1 - p0).cross(p2 - p0).y, 0.0f) << t;
    }
  }
}

TEST(ZoneArea, TrianglesOfTheSplitTable) {
  ShapeInfoArea a = areaOf(kBowTie2);
  // A cross point set by hand, away from the real crossing at the origin, shows that getTriangle
  // takes the stored value and does not compute its own.
  a.mConcaveCrossPos = {1, 0, 2};
  // The vertices are bound by reference and the cross point is copied; neither changes in the loop
  // below, where only the status does.
  const KxVector3 &v0 = a.mVertex[0], &v1 = a.mVertex[1], &v2 = a.mVertex[2], &v3 = a.mVertex[3];
  const KxVector3 x = a.mConcaveCrossPos;
  struct Case {
    u32 status;
    KxVector3 t[2][3];
  };
  const Case cases[] = {
      {0, {{v0, v3, v2}, {v0, v2, v1}}},
      {1, {{v1, v3, v2}, {v0, v3, v1}}},
      {2, {{x, v3, v2}, {v0, v1, x}}},
      {3, {{x, v2, v1}, {v0, x, v3}}},
  };
  for (const Case& c : cases) {
    // Writing the field directly keeps the outline and its cleared convex flag, so one bow tie can
    // go through all four rows of the table.
    a.mConcaveStatus = c.status;
    for (u32 t = 0; t < 2; ++t) {
      SCOPED_TRACE(testing::Message() << "status " << c.status << " triangle " << t);
      KxVector3 p[3];
      a.getTriangle(t, p[0], p[1], p[2]);
      KxVector3 w[3] = {c.t[t][0], c.t[t][1], c.t[t][2]};
      // The table rows have no fixed facing, so the expected triangle is turned face up by
      // swapping its last two corners; the first corner keeps its place. For status 0 the two rows
      // of this outline give a y of 10000 and -10000 before normalising, so exactly one of them is
      // swapped.
      if ((w[1] - w[0]).cross(w[2] - w[0]).normalized().y < 0) std::swap(w[1], w[2]);
      for (u32 k = 0; k < 3; ++k) EXPECT_EQ(p[k], w[k]);
    }
  }
  // A convex outline uses the first split whatever the status holds.
  ShapeInfoArea square;
  // Row 2 would start triangle 0 with the cross point. Getting V0 back shows that the convex flag
  // is looked at before the status.
  square.mConcaveStatus = 2;
  KxVector3 p0, p1, p2;
  square.getTriangle(0, p0, p1, p2);
  EXPECT_EQ(p0, square.mVertex[0]);
}

// A status above 3 (from the property list or a damaged record) has no row
// in the split table; it is split as status 0.
TEST(ZoneArea, StatusAboveThreeSplitsAsStatusZero) {
  ShapeInfoArea dart = areaOf(kDart);
  ASSERT_EQ(dart.mConcaveStatus, 1u);
  // (10, 0) is on V1's side of the V0-V2 line but short of the edge V0-V3, which is at x 28.6 for
  // z 0. The V1-V3 split leaves it out and the V0-V2 split covers it, so this one point tells the
  // two splits apart.
  EXPECT_FALSE(dart.isHitPoint({10, 50, 0}));  // in the notch that the V0-V2 split covers
  for (u32 status : {0u, 4u, 7u, 0xffffffffu}) {
    SCOPED_TRACE(status);
    dart.mConcaveStatus = status;
    EXPECT_TRUE(dart.isHitPoint({10, 50, 0}));
    KxVector3 p0, p1, p2;
    // Triangle 1 starts with V0 in all four rows of the table, so this shows that the corners are
    // filled in for an odd status; the choice of row is shown by the notch point above.
    dart.getTriangle(1, p0, p1, p2);
    EXPECT_EQ(p0, dart.mVertex[0]);
  }
}

TEST(ZoneArea, MovesKeepTheStatus) {
  ShapeInfoArea dart = areaOf(kDart);
  // The flag and status are made to disagree with the outline on purpose. A move that recomputed
  // them would bring back false and 1, and the checks after the moves would catch it.
  dart.mFlgConvex = true;  // as a property list may set it
  dart.mConcaveStatus = 0;
  dart.offset({5, 10, 5});
  dart.setBottom(-3);
  dart.rotateEuler({0, 0.7f, 0});
  dart.transform(ShapeInfoBase::getEulerMatrix({0.2f, 0, 0}));
  EXPECT_TRUE(dart.mFlgConvex);
  EXPECT_EQ(dart.mConcaveStatus, 0u);
  // Only setVertex refreshes them.
  dart.setVertex(dart.getVertex(3), 3);
  EXPECT_FALSE(dart.mFlgConvex);
  EXPECT_EQ(dart.mConcaveStatus, 1u);
}

// ---- accessors ----

TEST(ZoneArea, HeightIsAtLeastASixteenth) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // 0.0625 is exact in binary, so the limit can be compared with EXPECT_EQ. The NaN row requires a
  // clamp that falls to the minimum when a comparison with NaN is false; otherwise the NaN would
  // be stored.
  const struct {
    f32 set, want;
  } cases[] = {{0, 0.0625f}, {-5, 0.0625f}, {nan, 0.0625f}, {0.0625f, 0.0625f}, {0.07f, 0.07f}, {250, 250}};
  for (const auto& c : cases) {
    ShapeInfoArea a;
    a.setHeight(c.set);
    EXPECT_EQ(a.getHeight(), c.want) << c.set;
  }
}

TEST(ZoneArea, SetBottomMovesTheVerticesNotTheCrossPoint) {
  ShapeInfoArea a = areaOf(kBowTie2);
  a.setBottom(12);
  EXPECT_EQ(a.getBottom(), 12.0f);
  // The vertices carry the bottom as their own y, so both must move together. The cross point
  // keeps its old y of 0.
  for (const KxVector3& v : a.mVertex) EXPECT_EQ(v.y, 12.0f);
  expectVec(a.mConcaveCrossPos, {0, 0, 0}, 1e-4f);
  // The y of 99 is replaced by the current bottom of 12, which keeps the outline flat whatever an
  // editor passes.
  a.setVertex({7, 99, 8}, 1);
  expectVec(a.getVertex(1), {7, 12, 8});
}

// Object files with more array elements reach the accessors with indices above 3.
TEST(ZoneArea, VertexIndicesAboveThreeAreIgnored) {
  ShapeInfoArea a = areaOf(kDart);
  // The copy also holds the flag, status and cross point, so an ignored index must not set off a
  // refresh either.
  const ShapeInfoArea before = a;
  for (u32 index : {4u, 5u, 100u, 0xffffffffu}) {
    a.setVertex({1, 2, 3}, index);
    // Reading with an index above 3 gives V0 rather than memory past the array.
    EXPECT_EQ(a.getVertex(index), a.mVertex[0]) << index;
  }
  expectSameArea(a, before);

  KxPropertyList list;
  a.registerProperties(&list);
  KxProperty* vertex = list.findProperty("mVertex");
  ASSERT_NE(vertex, nullptr);
  EXPECT_EQ(vertex->getFlags(), 0xa0);
  // The index is state on the property and picks the element that the following setVector3 writes,
  // so it has to be set first. Index 4 takes the same path as a fifth array element in an object
  // file.
  vertex->setIndex(4);
  vertex->setVector3({9, 9, 9});
  expectSameArea(a, before);
}

TEST(ZoneArea, PropertyEntriesFollowTheBase) {
  ShapeInfoArea a;
  KxPropertyList list;
  a.registerProperties(&list);
  struct Row {
    const char* name;
    u16 type, flags;
  };
  const Row rows[] = {
      {"mIsNativeData", KX_PROP_BOOL, 0x1},     {"CenterPos", KX_PROP_VECTOR3, 0x82},
      {"mDecay", KX_PROP_F32, 0},               {"mVertex", KX_PROP_VECTOR3, 0xa0},
      {"mBottom", KX_PROP_F32, 0x80},           {"mHeight", KX_PROP_F32, 0x80},
      {"mConcaveCrossPos", KX_PROP_VECTOR3, 0x1}, {"mFlgConvex", KX_PROP_BOOL, 0x1},
      {"mConcaveStatus", KX_PROP_U32, 0x1},
  };
  // The count is checked before the walk, because an extra entry after the last row would
  // otherwise go unseen.
  ASSERT_EQ(list.getCount(), std::size(rows));
  KxProperty* p = list.getFirst();
  // The walk checks the order as well as the content: an entry that is moved or inserted makes the
  // rows from there on mismatch.
  for (const Row& row : rows) {
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getName(), row.name);
    EXPECT_EQ(p->getType(), row.type) << row.name;
    EXPECT_EQ(p->getFlags(), row.flags) << row.name;
    p = p->getNewer();
  }
}

// ---- segments, boxes and geometry ----

TEST(ZoneArea, SegmentTest) {
  ShapeInfoArea square;
  ShapeInfoArea dart = areaOf(kDart);
  struct Case {
    const ShapeInfoArea* a;
    KxLineSegment s;
    bool hit;
  };
  // For the corner case, the square's corner (50, 50) has x + z = 100 while the segment runs along
  // x + z = 120, so their bounding boxes overlap but they do not meet. The first dart case has
  // both ends outside the outline, so it is found through the edges it crosses and not through its
  // end points.
  const Case cases[] = {
      {&square, {{0, -10, 0}, {0, 200, 0}}, false},  // ends outside the height range
      {&square, {{0, 10, 0}, {0, 20, 0}}, true},
      {&square, {{-80, 50, 0}, {80, 50, 0}}, true},   // crosses two edges, no end inside
      {&square, {{60, 50, -80}, {60, 50, 80}}, false},
      {&square, {{60, 50, 0}, {50, 50, 0}}, true},    // ends on the boundary
      {&square, {{40, 50, 80}, {80, 50, 40}}, false},  // passes the corner outside
      {&dart, {{-10, 50, 10}, {60, 50, 0}}, true},    // from the notch across the dart, both ends out
      {&dart, {{-10, 50, 10}, {5, 50, 5}}, false},    // inside the notch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s.p0.x << "," << c.s.p0.y << "," << c.s.p0.z << " - " << c.s.p1.x << ","
                                    << c.s.p1.y << "," << c.s.p1.z);
    EXPECT_EQ(c.a->isHitLineSegment(c.s), c.hit);
    // The answer must not depend on which end comes first.
    EXPECT_EQ(c.a->isHitLineSegment({c.s.p1, c.s.p0}), c.hit);
  }
}

TEST(ZoneArea, BoxTestTouches) {
  ShapeInfoArea a;
  // The boxes share only the corner point (50, 100, 50), and that counts as a hit; the next case
  // leaves a gap of 0.01 and does not.
  EXPECT_TRUE(a.isHitAABB({{50, 100, 50}, {60, 110, 60}}));
  EXPECT_FALSE(a.isHitAABB({{50.01f, 0, 0}, {60, 10, 10}}));
  EXPECT_FALSE(a.isHitAABB({{0, 100.5f, 0}, {1, 101, 1}}));
  EXPECT_TRUE(a.isHitAABB({{-1000, -1000, -1000}, {1000, 1000, 1000}}));
}

TEST(ZoneArea, GeometryTestThroughTheConvexSolver) {
  ShapeInfoArea square;
  ShapeInfoArea dart = areaOf(kDart);
  auto sphere = [](f32 x, f32 y, f32 z, f32 r) {
    auto g = std::make_unique<KxGeomSphere>();
    g->mSphere = {x, y, z, r};
    return g;
  };
  auto box = [](KxVector3 lo, KxVector3 hi) {
    auto g = std::make_unique<KxGeomAABB>();
    g->mAABB = {lo, hi};
    return g;
  };
  struct Case {
    const char* name;
    const ShapeInfoArea* a;
    std::unique_ptr<KxGeometry> g;
    bool hit;
  };
  // On the dart, the sphere centre (-20, 20) is 28.3 from the V0-V2 line and 52.5 from the nearest
  // edges, V0-V3 and V2-V3. A radius of 40 therefore reaches the hull but not the shape, and 56
  // reaches the shape. Testing the whole outline as one convex body would make the radius 40 case
  // a hit.
  Case cases[] = {
      {"sphere inside", &square, sphere(0, 50, 0, 10), true},
      {"sphere across a side", &square, sphere(55, 50, 0, 10), true},
      {"sphere apart from a side", &square, sphere(70, 50, 0, 10), false},
      {"sphere above", &square, sphere(0, 120, 0, 10), false},
      {"sphere into the top", &square, sphere(0, 120, 0, 25), true},
      {"box over a corner", &square, box({45, 90, 45}, {60, 110, 60}), true},
      {"box apart", &square, box({60, 0, 60}, {70, 10, 70}), false},
      // Reaches the convex hull of the dart, not the dart itself.
      {"sphere in the notch", &dart, sphere(-20, 50, 20, 40), false},
      {"sphere into the dart", &dart, sphere(-20, 50, 20, 56), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a->isHitGeometry(c.g.get()), c.hit) << c.name;

  KxGeomCapsule capsule;
  // Both ends lie outside the height range, as in the first case of SegmentTest, but the geometry
  // test judges the volume between them and answers true.
  capsule.mCapsule = {{0, -50, 0}, {0, 200, 0}, 1};
  EXPECT_TRUE(square.isHitGeometry(&capsule));
}

// A line, ray, plane, horizontal plane, four boxes or four segments has no
// support function for the solver: such a partner answers false.
TEST(ZoneArea, GeometryWithoutSupportAnswersFalse) {
  ShapeInfoArea a;
  EXPECT_FALSE(a.isHitGeometry(nullptr));
  KxGeomLine line;
  // The line and the ray start at (0, 50, 0), in the middle of the square, so a false here cannot
  // come from distance.
  line.mLine = {{0, 50, 0}, {1, 0, 0}};
  KxGeomRay ray;
  ray.mRay = {{0, 50, 0}, {1, 0, 0}};
  KxGeomPlane plane;
  plane.mPlane = {0, 1, 0, -50};
  KxGeomPlaneXZ planeXZ;
  planeXZ.mPlaneXZ.d = -50;
  KxGeomAABB4 boxes;
  KxGeomLineSegment4 segments;
  // The element type is spelled out because the pointers have different types, from which a braced
  // list cannot deduce one.
  for (const KxGeometry* g : std::initializer_list<const KxGeometry*>{&line, &ray, &plane, &planeXZ, &boxes, &segments})
    EXPECT_FALSE(a.isHitGeometry(g)) << g->getDTI()->getName();
}

// ---- point contacts ----

TEST(ZoneArea, PointContacts) {
  ShapeInfoArea a;
  struct Case {
    KxVector3 q;
    bool result;
    KxVector3 pos, normal;
    f32 distance;
  };
  const f32 r10 = std::sqrt(1000.0f);
  // The distance is negative inside and positive outside, and the result is true from 0 down. A
  // cap contact has the cap's outward normal, while a side contact has a normal pointing into the
  // shape for a point on either side of it. For (80, -10, 0) the nearest point is on the bottom
  // edge at (50, 0, 0), so the normal runs from the query to it, (-30, 10, 0) over the length
  // 31.6.
  const Case cases[] = {
      {{0, 50, 0}, true, {0, 0, 0}, {0, -1, 0}, -50},  // every side ties: the bottom cap wins
      {{0, 150, 0}, false, {0, 100, 0}, {0, 1, 0}, 50},
      {{80, 50, 0}, false, {50, 50, 0}, {-1, 0, 0}, 30},
      {{0, 30, 0}, true, {0, 0, 0}, {0, -1, 0}, -30},
      {{0, 90, 45}, true, {0, 90, 50}, {0, 0, -1}, -5},  // a side nearer than the caps
      {{0, -20, 0}, false, {0, 0, 0}, {0, -1, 0}, 20},
      {{80, -10, 0}, false, {50, 0, 0}, {-30 / r10, 10 / r10, 0}, r10},
      {{50, 100, 0}, true, {50, 100, 0}, {0, -1, 0}, 0},  // on the top edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z);
    KxGeomContact r;
    // Filled with a value that the test must overwrite; a call that left the travel alone would
    // show the 9.
    r.mTravel = 9;
    EXPECT_EQ(a.isHitContactPoint(c.q, &r), c.result);
    expectVec(r.mPos, c.pos, 1e-4f);
    // At distance 0 the point is its own contact and the normal is not pinned down, so the last
    // row's normal is not compared.
    if (c.distance != 0) expectVec(r.mNormal, c.normal, 1e-5f);
    EXPECT_NEAR(r.mDistance, c.distance, 1e-4f);
    EXPECT_EQ(r.mTravel, 0.0f);
    EXPECT_EQ(r.mHit, c.result);
  }
  // The contact output is optional: null still gives the plain answer.
  EXPECT_TRUE(a.isHitContactPoint({0, 50, 0}, nullptr));
}

// ---- moves, rotations and transforms ----

TEST(ZoneArea, OffsetAndCentre) {
  ShapeInfoArea a = areaOf(kBowTie2);
  a.translate({1, 2, 3});
  expectVec(a.mVertex[0], {51, 2, 53});
  expectVec(a.mConcaveCrossPos, {1, 2, 3}, 1e-4f);
  EXPECT_EQ(a.mBottom, 2.0f);
  a.setCenterPos({0, 0, 0});
  expectVec(a.getCenterPos(), {0, 0, 0}, 1e-4f);
  // The height stays 100, so a centre at y 0 puts the bottom 50 below it.
  EXPECT_EQ(a.mBottom, -50.0f);

  ShapeInfoArea target;
  target.mHeight = 7;
  target.mDecay = 0.25f;
  a.offsetTo(&target, {10, 20, 30});
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(target.mVertex[i], a.mVertex[i] + KxVector3(10, 20, 30));
  EXPECT_EQ(target.mBottom, a.mBottom + 20);
  EXPECT_EQ(target.mConcaveCrossPos, a.mConcaveCrossPos + KxVector3(10, 20, 30));
  EXPECT_EQ(target.mHeight, 7.0f);
  EXPECT_EQ(target.mDecay, 0.25f);
  // offsetTo writes vertices, bottom and cross point and leaves the rest of the target alone. The
  // target now holds a bow tie under the convex flag of its former square, so a caller must not
  // take the flag as fresh after this call.
  EXPECT_TRUE(target.mFlgConvex);
}

TEST(ZoneArea, EulerRotationUsesTheYawAlone) {
  ShapeInfoArea a;
  // Moved away from the origin so that a turn about the area's own centre differs from one about
  // the origin.
  a.offset({100, 0, 0});
  ShapeInfoArea yawOnly = a;
  a.rotateEuler({1, 0.5f, 1});
  yawOnly.rotateEuler({0, 0.5f, 0});
  const f32 c = std::cos(0.5f), s = std::sin(0.5f);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Compared exactly: the pitch and roll of 1 must have no effect at all, not just a small one.
    EXPECT_EQ(a.mVertex[i], yawOnly.mVertex[i]);
    const KxVector3 d = ShapeInfoArea().mVertex[i];
    expectVec(a.mVertex[i], {100 + d.x * c + d.z * s, 0, -d.x * s + d.z * c}, 1e-4f);
  }
  expectVec(a.getCenterPos(), {100, 50, 0}, 1e-4f);

  ShapeInfoArea target;
  target.mBottom = 5;
  target.mHeight = 9;
  ShapeInfoArea source;
  source.setBottom(-10);
  source.rotateEulerTo(&target, {1, 0.5f, 1});
  // The vertices arrive with the source's y of -10 while the target's bottom stays 5, so after
  // this call the two no longer agree in the target.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(target.mVertex[i].y, -10.0f);
  EXPECT_EQ(target.mBottom, 5.0f);  // vertices only
  EXPECT_EQ(target.mHeight, 9.0f);
  expectVec(source.mVertex[0], {50, -10, 50});
}

TEST(ZoneArea, RotateTurnsAllThreeAxes) {
  ShapeInfoArea a;
  a.rotate(ShapeInfoBase::getEulerMatrix({KX_HALF_PI, 0, 0}));
  // V0 goes from (50, 0, 50) to (50, -50, 0). Unlike rotateEuler and transform, rotate does not
  // flatten the vertices to the bottom, nor does it adjust the bottom or height to the tilt.
  expectVec(a.mVertex[0], {50, -50, 0}, 1e-4f);  // tilted off the bottom plane
  EXPECT_EQ(a.mBottom, 0.0f);
  EXPECT_EQ(a.mHeight, 100.0f);
}

TEST(ZoneArea, TransformsStayUpright) {
  struct Case {
    const char* name;
    KxMatrix m;
    f32 bottom, height;
    KxVector3 v0;
  };
  KxMatrix quarter;
  quarter.setRotationXYZ(0, KX_HALF_PI, 0, {10, 0, 0});
  const f32 c5 = std::cos(0.5f);
  // The quarter turn takes V0 from (50, 50) to (50, -50) in x and z, and the move adds 10 to x.
  // The second matrix has its translation (3, 5, 0) in the last row and doubles y, so the height
  // becomes 200. The tilt shortens both the height and the outline in z by cos 0.5, about 0.878,
  // and its sideways lean is dropped.
  const Case cases[] = {
      {"quarter turn and (10, 0, 0)", quarter, 0, 100, {60, 0, -50}},
      {"stretch y and lift", KxMatrix(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 3, 5, 0, 1), 5, 200, {53, 5, 50}},
      {"tilt about x", ShapeInfoBase::getEulerMatrix({0.5f, 0, 0}), 0, 100 * c5, {50, 0, 50 * c5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeInfoArea a;
    a.transform(c.m);
    EXPECT_NEAR(a.mBottom, c.bottom, 1e-4f);
    EXPECT_NEAR(a.mHeight, c.height, 1e-4f);
    expectVec(a.mVertex[0], c.v0, 1e-4f);
    // An exact comparison: the vertices must take the bottom's value itself and not a y of their
    // own that is merely close to it.
    for (const KxVector3& v : a.mVertex) EXPECT_EQ(v.y, a.mBottom);

    ShapeInfoArea source, target;
    target.mDecay = 0.5f;
    source.transformTo(&target, c.m);
    // transformTo must give the target the same values, bit for bit, as transform gives in place,
    // except for the decay, which stays the target's own. The lambda builds that expectation from
    // the area transformed above.
    expectSameArea(target, [&] {
      ShapeInfoArea want = a;
      want.mDecay = 0.5f;
      return want;
    }());
    expectSameArea(source, ShapeInfoArea());
  }
}

TEST(ZoneArea, TransformsRefreshTheCrossPoint) {
  ShapeInfoArea a = areaOf(kBowTie3);
  a.transformEuler({0, KX_HALF_PI, 0}, {100, 0, 0});
  // The crossing starts at the origin, so the turn leaves it there and the move carries it to x
  // 100. The second turn is about the area's centre, which lies at the same x and z, so the point
  // must stay.
  expectVec(a.mConcaveCrossPos, {100, 0, 0}, 1e-3f);
  a.rotateEuler({0, 0.3f, 0});
  expectVec(a.mConcaveCrossPos, {100, 0, 0}, 1e-3f);
  EXPECT_EQ(a.mConcaveStatus, 3u);
}

// ---- record ----

TEST(ZoneArea, RecordFieldsAtTheirOffsets) {
  ShapeInfoArea a = areaOf(kBowTie2);
  a.setBottom(4);
  // Set on the field, past the clamp of setHeight. The cross point is likewise given by hand so
  // that its three components differ in the record.
  a.mHeight = 30;
  a.mDecay = 0.5f;
  a.mConcaveCrossPos = {1, 2, 3};
  const std::string b = recordOf(a);
  ASSERT_EQ(b.size(), size_t(AreaRecord::SIZE));
  EXPECT_EQ(f32At(b, ShapeRecord::DECAY), 0.5f);
  EXPECT_EQ(b[ShapeRecord::NATIVE_FLAG], 0);
  EXPECT_EQ(f32At(b, AreaRecord::HEIGHT), 30.0f);
  EXPECT_EQ(f32At(b, AreaRecord::BOTTOM), 4.0f);
  for (u32 i = 0; i < 4; ++i) {
    // Each vertex takes 16 bytes: x, y, z and a fourth float written as 0. V2, for example, begins
    // 32 bytes after VERTEX.
    const u32 at = AreaRecord::VERTEX + i * 16;
    EXPECT_EQ(f32At(b, at), kBowTie2[i].x);
    EXPECT_EQ(f32At(b, at + 4), 4.0f);
    EXPECT_EQ(f32At(b, at + 8), kBowTie2[i].z);
    EXPECT_EQ(f32At(b, at + 12), 0.0f);
  }
  EXPECT_EQ(f32At(b, AreaRecord::CROSS_POS + 8), 3.0f);
  EXPECT_EQ(f32At(b, AreaRecord::CROSS_POS + 12), 0.0f);
  EXPECT_EQ(b[AreaRecord::CONVEX], 0);
  u32 status;
  std::memcpy(&status, b.data() + AreaRecord::STATUS, 4);
  EXPECT_EQ(status, 2u);

  ShapeInfoArea back;
  ASSERT_TRUE(readRecord(back, b));
  expectSameArea(back, a);
}

TEST(ZoneArea, NegativeHeightFoldsBelowTheBottom) {
  ShapeInfoArea a;
  a.setBottom(30);
  // Bottom 30 with height -10 spans y 20 to 30. Folding keeps that span and states it as bottom 20
  // with height 10.
  a.mHeight = -10;
  const std::string b = recordOf(a);
  EXPECT_EQ(f32At(b, AreaRecord::HEIGHT), 10.0f);
  EXPECT_EQ(f32At(b, AreaRecord::BOTTOM), 20.0f);
  EXPECT_EQ(a.mHeight, 10.0f);  // on the object too
  EXPECT_EQ(a.mBottom, 20.0f);

  // The fold on writing leaves no negative height in a record, so the bytes are edited by hand to
  // show that reading folds too.
  std::string raw = b;
  putF32(raw, AreaRecord::HEIGHT, -10);
  putF32(raw, AreaRecord::BOTTOM, 30);
  ShapeInfoArea back;
  ASSERT_TRUE(readRecord(back, raw));
  EXPECT_EQ(back.mHeight, 10.0f);
  EXPECT_EQ(back.mBottom, 20.0f);
  for (const KxVector3& v : back.mVertex) EXPECT_EQ(v.y, 20.0f);
}

// A record cut short used to read zeros for its missing fields.
TEST(ZoneArea, ShortRecordFailsAndChangesNothing) {
  ShapeInfoArea source = areaOf(kDart);
  source.mHeight = 40;
  const std::string whole = recordOf(source);
  // Cuts the record at every length from 0 to one byte short. For the area to keep its defaults
  // each time, readBinary must not store fields as it goes and fail later.
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    ShapeInfoArea a;
    EXPECT_FALSE(readRecord(a, whole.substr(0, n)));
    expectSameArea(a, ShapeInfoArea());
  }
  // Two records back to back: the second is cut.
  ShapeInfoArea first, second;
  // The stream as a whole is longer than one record, so the second read has to judge by the bytes
  // that remain after the first.
  std::string two = whole + whole.substr(0, 50);
  KxMemoryStream in(two.data(), u32(two.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  EXPECT_TRUE(first.readBinary(&r));
  EXPECT_FALSE(second.readBinary(&r));
  expectSameArea(first, source);
}

TEST(ZoneArea, DamagedStatusInARecordIsSplitAsZero) {
  ShapeInfoArea dart = areaOf(kDart);
  std::string b = recordOf(dart);
  const u32 bad = 9;
  std::memcpy(b.data() + AreaRecord::STATUS, &bad, 4);
  ShapeInfoArea back;
  ASSERT_TRUE(readRecord(back, b));
  // The odd status is kept as it was read; the fallback to status 0 happens when the outline is
  // split, so the value survives a later write.
  EXPECT_EQ(back.mConcaveStatus, 9u);
  EXPECT_TRUE(back.isHitPoint({10, 50, 0}));
  // (-10, 10) lies beyond the V0-V2 line, outside both triangles of the status 0 split.
  EXPECT_FALSE(back.isHitPoint({-10, 50, 10}));
}

// ---- decay weight ----

TEST(ZoneArea, DecayWeights) {
  ShapeInfoArea a;
  a.mDecay = 0.5f;
  // The core is the shape shrunk towards its centre by the decay, here to half extents of 25. The
  // weight falls linearly from 1 on the core to 0 on the surface: at x 37.5 it is (50 - 37.5) /
  // (50 - 25) = 0.5, and at y 87.5 it is (100 - 87.5) / (100 - 75) = 0.5.
  const struct {
    KxVector3 p;
    f32 w;
  } cases[] = {
      {{0, 50, 0}, 1}, {{37.5f, 50, 0}, 0.5f}, {{60, 50, 0}, 0}, {{25, 75, 25}, 1},  // the core's corner
      {{0, 87.5f, 0}, 0.5f}, {{0, 100, 0}, 0}, {{50, 50, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(a.getDecayRate(c.p), c.w, 1e-5f) << c.p.x << "," << c.p.y << "," << c.p.z;

  // The hard step at 1 and above.
  for (f32 decay : {1.0f, 3.0f}) {
    a.mDecay = decay;
    EXPECT_EQ(a.getDecayRate({0, 50, 0}), 1.0f);
    EXPECT_EQ(a.getDecayRate({49, 99, -49}), 1.0f);
    EXPECT_EQ(a.getDecayRate({50.5f, 50, 0}), 0.0f);
  }
}

// A height of 0 (records are not clamped) leaves no room between core and
// surface: the way out has length 0, which gives 0 rather than a NaN.
TEST(ZoneArea, DecayWithoutRoomToTheSurfaceIsZero) {
  ShapeInfoArea flat;
  flat.mHeight = 0;
  flat.mDecay = 0.5f;
  for (const KxVector3& p : {KxVector3(0, 10, 0), KxVector3(40, 0.5f, 0), KxVector3(30, -5, 30)}) {
    const f32 w = flat.getDecayRate(p);
    EXPECT_EQ(w, 0.0f) << p.x << "," << p.y << "," << p.z;
  }
  // The centre itself still belongs to the core, so it keeps weight 1 even in a shape without
  // height.
  EXPECT_EQ(flat.getDecayRate({0, 0, 0}), 1.0f);
}

// The core of a concave outline pokes out into its notch; from there the
// way through a notch point meets no face of the shape. Such a point is
// outside the shape and weighs 0.
TEST(ZoneArea, DecayWithoutAnExitIsZero) {
  ShapeInfoArea dart = areaOf(kDart);
  dart.mDecay = 0.9f;
  // (-5, -10) lies in the notch between the V0-V2 line and V3; the other two points lie just
  // beyond that line.
  for (const KxVector3& p : {KxVector3(-8, 50, 7), KxVector3(2.5f, 50, 22.5f), KxVector3(-5, 50, -10)}) {
    EXPECT_FALSE(dart.isHitPoint(p));
    EXPECT_EQ(dart.getDecayRate(p), 0.0f) << p.x << "," << p.z;
  }
}

TEST(ZoneArea, NonFiniteDecayWeighsNothing) {
  ShapeInfoArea a;
  a.mDecay = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(a.getDecayRate({40, 50, 0}), 0.0f);
  // Even the centre, which is in the core for an ordinary decay, weighs 0, so a NaN never reaches
  // the caller as a weight.
  EXPECT_EQ(a.getDecayRate({0, 50, 0}), 0.0f);
}

// ---- randomised against references ----

struct XZ {
  // The reference tests work in double, so their own rounding stays far below that of the f32
  // shape they judge.
  double x, z;
};
// Twice the signed area of the triangle o, a, b: the sign tells the side of the line o-a on which
// b lies, and 0 means that the three are in line.
double cross(const XZ& o, const XZ& a, const XZ& b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }

// The even-odd rule over the outline V0-V1-V2-V3.
bool evenOdd(const XZ (&v)[4], double x, double z) {
  bool in = false;
  // Pairs each corner with the one before it, starting with the edge V3-V0. An edge counts when
  // exactly one end has z above the point's z, so a corner shared by two edges is not counted
  // twice. An edge of constant z never gets as far as the division.
  for (int i = 0, j = 3; i < 4; j = i++)
    if ((v[i].z > z) != (v[j].z > z) && x < (v[j].x - v[i].x) * (z - v[i].z) / (v[j].z - v[i].z) + v[i].x) in = !in;
  return in;
}

double distToSegment(const XZ& a, const XZ& b, double x, double z) {
  const double dx = b.x - a.x, dz = b.z - a.z, l = dx * dx + dz * dz;
  // t is the place of the nearest point along the line, held to 0..1 so that it stays on the
  // segment. A segment without length uses t 0, which gives the distance to a.
  double t = l > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / l : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = a.x + dx * t - x, ez = a.z + dz * t - z;
  return std::sqrt(ex * ex + ez * ez);
}

bool segmentsCross(const XZ& a, const XZ& b, const XZ& c, const XZ& d) {
  // The products are strictly negative only when each segment has its ends on opposite sides of
  // the other, so segments that merely touch or lie in line do not count as crossing.
  return cross(a, b, c) * cross(a, b, d) < 0 && cross(c, d, a) * cross(c, d, b) < 0;
}

// Crossed outlines belong to neither kind; randomOutline rejects them.
enum class Kind { Convex, Concave };

// A random outline of the kind, its corners apart and no three near a line.
bool randomOutline(std::mt19937& rng, Kind kind, XZ (&v)[4]) {
  std::uniform_real_distribution<double> u(-60, 60);
  // Corners are rounded to quarter units, which f32 holds exactly, so the shape and the double
  // reference work on the same outline.
  for (XZ& p : v) p = {std::round(u(rng) * 4) / 4, std::round(u(rng) * 4) / 4};
  for (int i = 0; i < 4; ++i) {
    const XZ &a = v[i], &b = v[(i + 1) % 4], &c = v[(i + 2) % 4];
    const double ab = std::hypot(b.x - a.x, b.z - a.z), bc = std::hypot(c.x - b.x, c.z - b.z);
    // Rejects edges shorter than 10 and corners whose sine is below 0.15, that is within about 8.6
    // degrees of straight or folded back. Near such corners, rounding could decide whether an
    // outline is convex.
    if (ab < 10 || std::fabs(cross(a, b, c)) < 0.15 * ab * bc) return false;
  }
  if (segmentsCross(v[0], v[1], v[2], v[3]) || segmentsCross(v[1], v[2], v[3], v[0])) return false;
  // Counts the corners that turn the positive way. With crossings ruled out, a convex outline
  // gives 0 or 4 depending on its winding, and a concave one gives 1 or 3.
  int positive = 0;
  for (int i = 0; i < 4; ++i) positive += cross(v[i], v[(i + 1) % 4], v[(i + 2) % 4]) > 0;
  const bool convex = positive == 0 || positive == 4;
  return convex == (kind == Kind::Convex);
}

// A shape together with its reference description: v, bottom and top must stay the values that the
// area was given, or contains no longer describes it.
struct RandomArea {
  XZ v[4];
  ShapeInfoArea a;
  f32 bottom, top;
  bool contains(double x, double y, double z) const { return bottom <= y && y <= top && evenOdd(v, x, z); }
  // Measures to the outline in x and z alone, whatever the height; the tests use it to leave out
  // points too close to a side to judge.
  double edgeDistance(double x, double z) const {
    double d = 1e30;
    for (int i = 0; i < 4; ++i) d = std::fmin(d, distToSegment(v[i], v[(i + 1) % 4], x, z));
    return d;
  }
};

std::vector<RandomArea> randomAreas(u32 seed, Kind kind, u32 count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> h(-30, 30);
  std::vector<RandomArea> out;
  while (out.size() < count) {
    RandomArea r;
    // A rejected draw is simply repeated, and the generator moves on each time, so count counts
    // accepted outlines.
    if (!randomOutline(rng, kind, r.v)) continue;
    r.a.setBottom(f32(std::round(h(rng))));
    r.a.setHeight(f32(20 + std::round(std::fabs(h(rng)) * 2)));
    // The bottom is set before the corners, and setVertex replaces the y of 0 given here with it.
    for (u32 i = 0; i < 4; ++i) r.a.setVertex({f32(r.v[i].x), 0, f32(r.v[i].z)}, i);
    // Taken back from the area rather than from the draws, so the reference uses the limits that
    // the shape really holds.
    r.bottom = r.a.mBottom;
    r.top = r.a.mBottom + r.a.mHeight;
    out.push_back(r);
  }
  return out;
}

TEST(ZoneAreaRandom, PointTestEqualsTheEvenOddRule) {
  for (Kind kind : {Kind::Convex, Kind::Concave}) {
    std::mt19937 rng(kind == Kind::Convex ? 11 : 12);
    // Bottoms start at -30 and tops reach 30 + 80 = 110 at most, so the points cover the full
    // height range and some space below it.
    std::uniform_real_distribution<double> xz(-70, 70), y(-50, 110);
    for (RandomArea& r : randomAreas(kind == Kind::Convex ? 1 : 2, kind, 300)) {
      EXPECT_EQ(r.a.mFlgConvex, kind == Kind::Convex);
      EXPECT_LE(r.a.mConcaveStatus, 1u);
      for (int k = 0; k < 200; ++k) {
        const double px = xz(rng), py = y(rng), pz = xz(rng);
        // On a face the shape counts the point as inside while the even-odd rule may go either
        // way, and the f32 conversion can move a point across, so a band of 0.001 is left out.
        if (r.edgeDistance(px, pz) < 1e-3 || std::fabs(py - r.bottom) < 1e-3 || std::fabs(py - r.top) < 1e-3) continue;
        const bool want = r.contains(px, py, pz);
        ASSERT_EQ(r.a.isHitPoint({f32(px), f32(py), f32(pz)}), want)
            << "outline (" << r.v[0].x << "," << r.v[0].z << ") (" << r.v[1].x << "," << r.v[1].z << ") ("
            << r.v[2].x << "," << r.v[2].z << ") (" << r.v[3].x << "," << r.v[3].z << ") point " << px << "," << py
            << "," << pz;
      }
    }
  }
}

// Spheres and boxes against the prism sampled on a grid: a sample inside
// the partner means a hit; a gap wider than the grid's reach and the
// solver's margin of 0.08 means none; cases between are not judged.
TEST(ZoneAreaRandom, GeometryTestEqualsASampledPrism) {
  // A point of the prism lies within two steps of a sample, even in a sharp corner.
  constexpr double step = 2.0, reach = 2 * step + 0.1;
  for (Kind kind : {Kind::Convex, Kind::Concave}) {
    std::mt19937 rng(kind == Kind::Convex ? 21 : 22);
    std::uniform_real_distribution<double> c(-80, 80), cy(-40, 100), size(2, 30);
    bool sawHit = false, sawMiss = false;
    for (RandomArea& r : randomAreas(kind == Kind::Convex ? 3 : 4, kind, 12)) {
      std::vector<KxVector3> samples;
      const KxAABB box = r.a.getAABB();
      for (double x = box.minpos.x; x <= box.maxpos.x + 1e-9; x += step)
        for (double z = box.minpos.z; z <= box.maxpos.z + 1e-9; z += step)
          if (evenOdd(r.v, x, z) || r.edgeDistance(x, z) < 1e-9)
            for (double yy = r.bottom; yy <= r.top + 1e-9; yy += step) samples.push_back({f32(x), f32(yy), f32(z)});
      for (int k = 0; k < 40; ++k) {
        const bool isSphere = k % 2 == 0;
        std::unique_ptr<KxGeometry> g;
        double gap = 1e30;
        if (isSphere) {
          auto s = std::make_unique<KxGeomSphere>();
          // A braced list evaluates its elements from left to right, so the order of these four
          // draws is fixed.
          s->mSphere = {f32(c(rng)), f32(cy(rng)), f32(c(rng)), f32(size(rng))};
          for (const KxVector3& p : samples) {
            const double dx = p.x - s->mSphere.x, dy = p.y - s->mSphere.y, dz = p.z - s->mSphere.z;
            // Below 0 when a sample lies inside the sphere. The smallest gap over all samples is
            // at least the true one, as the grid may miss the nearest point of the prism.
            gap = std::fmin(gap, std::sqrt(dx * dx + dy * dy + dz * dz) - s->mSphere.r);
          }
          g = std::move(s);
        } else {
          auto b = std::make_unique<KxGeomAABB>();
          const KxVector3 lo(f32(c(rng)), f32(cy(rng)), f32(c(rng)));
          b->mAABB = {lo, lo + KxVector3(f32(size(rng)), f32(size(rng)), f32(size(rng)))};
          for (const KxVector3& p : samples) {
            // The distance from the box along one axis, 0 between its two faces. With a box from 8
            // to 12 and a sample at 5, it is max(8 - 5, 5 - 12) = 3.
            const double dx = std::fmax(0.0, std::fmax(b->mAABB.minpos.x - p.x, p.x - b->mAABB.maxpos.x));
            const double dy = std::fmax(0.0, std::fmax(b->mAABB.minpos.y - p.y, p.y - b->mAABB.maxpos.y));
            const double dz = std::fmax(0.0, std::fmax(b->mAABB.minpos.z - p.z, p.z - b->mAABB.maxpos.z));
            gap = std::fmin(gap, std::sqrt(dx * dx + dy * dy + dz * dz));
          }
          g = std::move(b);
        }
        // The box gap cannot go below 0, so a sample in or on the box shows as exactly 0, while a
        // sphere needs a gap below 0.
        if (gap < 0 || (!isSphere && gap == 0)) {
          sawHit = true;
          EXPECT_TRUE(r.a.isHitGeometry(g.get())) << "gap " << gap << " sample " << k;
        } else if (gap > reach) {
          sawMiss = true;
          EXPECT_FALSE(r.a.isHitGeometry(g.get())) << "gap " << gap << " sample " << k;
        }
      }
    }
    // Unjudged cases pass silently, so both flags make sure that each kind of answer was really
    // tested.
    EXPECT_TRUE(sawHit);
    EXPECT_TRUE(sawMiss);
  }
}

TEST(ZoneAreaRandom, DecayIsOneInTheCoreZeroOutsideAndFallsOutwards) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> unit(0, 1), decay(0.1, 0.9), angle(0, 2 * KX_PI);
  for (RandomArea& r : randomAreas(5, Kind::Convex, 100)) {
    r.a.mDecay = f32(decay(rng));
    const KxVector3 c = r.a.getCenterPos();
    const KxAABB box = r.a.getAABB();
    for (int k = 0; k < 40; ++k) {
      // A point well inside the shape, and the same point shrunk into the core.
      const double x = box.minpos.x + (box.maxpos.x - box.minpos.x) * unit(rng);
      const double z = box.minpos.z + (box.maxpos.z - box.minpos.z) * unit(rng);
      const double y = r.bottom + 0.1 + (r.top - r.bottom - 0.2) * unit(rng);
      // Points near a side are skipped so that rounding cannot push the shrunk point out of the
      // core, where the weight must be exactly 1.
      if (!evenOdd(r.v, x, z) || r.edgeDistance(x, z) < 0.1) continue;
      // Scaling the offset from the centre by the decay is how the core is made from the shape, so
      // any inner point lands in the core.
      const KxVector3 inCore = c + (KxVector3(f32(x), f32(y), f32(z)) - c) * r.a.mDecay;
      EXPECT_EQ(r.a.getDecayRate(inCore), 1.0f);
    }
    for (int k = 0; k < 40; ++k) {
      // Draws from the bounding box grown by 20 on each side; the height range below is widened in
      // the same way.
      const double x = box.minpos.x - 20 + (box.maxpos.x - box.minpos.x + 40) * unit(rng);
      const double z = box.minpos.z - 20 + (box.maxpos.z - box.minpos.z + 40) * unit(rng);
      const double y = r.bottom - 20 + (r.top - r.bottom + 40) * unit(rng);
      if (r.contains(x, y, z) || r.edgeDistance(x, z) < 1e-3 || std::fabs(y - r.top) < 1e-3 ||
          std::fabs(y - r.bottom) < 1e-3)
        continue;
      EXPECT_EQ(r.a.getDecayRate({f32(x), f32(y), f32(z)}), 0.0f) << x << "," << y << "," << z;
    }
    // On a side face.
    for (int i = 0; i < 4; ++i) {
      // Keeps to the middle 80 percent of the edge, away from the corners.
      const double t = 0.1 + 0.8 * unit(rng);
      const XZ &a = r.v[i], &b = r.v[(i + 1) % 4];
      const KxVector3 p(f32(a.x + (b.x - a.x) * t), f32(r.bottom + (r.top - r.bottom) * unit(rng)),
                        f32(a.z + (b.z - a.z) * t));
      // Conversion to f32 can leave the point a little inside the face, where the weight is small
      // but not 0.
      EXPECT_NEAR(r.a.getDecayRate(p), 0.0f, 1e-3f);
    }
    // Along rays from the centre the weight never rises.
    for (int k = 0; k < 8; ++k) {
      const double th = angle(rng), ph = (unit(rng) - 0.5) * 2.5;
      // A unit vector, so each step below is 0.75 long whatever the direction. The elevation stays
      // within 1.25 radians, short of straight up or down.
      const KxVector3 dir(f32(std::cos(th) * std::cos(ph)), f32(std::sin(ph)), f32(std::sin(th) * std::cos(ph)));
      f32 previous = 1;
      // The walk ends 150 from the centre, outside any outline drawn within 60 of the origin with
      // a height of at most 80, so the last weight must be 0.
      for (int s = 0; s <= 200; ++s) {
        const f32 w = r.a.getDecayRate(c + dir * (f32(s) * 0.75f));
        ASSERT_GE(w, 0.0f);
        ASSERT_LE(w, 1.0f);
        // A small rise is allowed for f32 rounding between neighbouring steps.
        ASSERT_LE(w, previous + 1e-4f) << "step " << s;
        previous = w;
      }
      EXPECT_EQ(previous, 0.0f);
    }
  }
}

// ---- object files ----

// Areas edited through their property lists, as the zone editor does.
std::vector<ShapeInfoArea> editedAreas() {
  std::vector<ShapeInfoArea> out;
  const KxVector3* outlines[] = {kDart, kBowTie2, kBowTie3};
  for (const KxVector3* v : outlines) {
    ShapeInfoArea a;
    KxPropertyList list;
    a.registerProperties(&list);
    KxProperty* vertex = list.findProperty("mVertex");
    for (u32 i = 0; i < 4; ++i) {
      // The vertex property writes through setVertex at the current index, so the split status
      // follows the new outline without being set here.
      vertex->setIndex(i);
      vertex->setVector3(v[i] + KxVector3(3, 0, -2));
    }
    list.findProperty("mBottom")->setF32(12.5f);
    list.findProperty("mHeight")->setF32(40);
    list.findProperty("mDecay")->setF32(0.5f);
    list.findProperty("mIsNativeData")->setBool(true);
    out.push_back(a);
  }
  // The split set by hand over what the outline would give.
  ShapeInfoArea manual = out[0];
  // A list is bound to the object that registered it, so the copy needs its own; one registered on
  // another area would edit that area.
  KxPropertyList list;
  manual.registerProperties(&list);
  // The dart's own status is 1. The hand-set 0 has to come after the vertices, as a later
  // setVertex would compute it again.
  list.findProperty("mConcaveStatus")->setU32(0);
  list.findProperty("mConcaveCrossPos")->setVector3({1, 2, 3});
  out.push_back(manual);
  return out;
}

TEST(ZoneAreaFiles, EditedAreasSurviveXfsAndXml) {
  const std::vector<ShapeInfoArea> areas = editedAreas();
  EXPECT_EQ(areas[0].mConcaveStatus, 1u);
  EXPECT_EQ(areas[1].mConcaveStatus, 2u);
  EXPECT_EQ(areas[2].mConcaveStatus, 3u);
  // The hand-set status checks the order of loading: if a vertex were restored after the status,
  // the refresh would turn the 0 back into 1.
  EXPECT_EQ(areas[3].mConcaveStatus, 0u);
  KxTestFileRoot root;
  for (size_t i = 0; i < areas.size(); ++i) {
    SCOPED_TRACE(i);
    ShapeInfoArea source = areas[i];
    const std::string xfs = root.at("area" + std::to_string(i) + ".xfs");
    const std::string xml = root.at("area" + std::to_string(i) + ".xml");
    {
      // The braces close the stream and the file before the same path is opened for reading
      // further down.
      KxFile file(xfs.c_str(), KxFile::WRITE);
      KxFileStream stream(&file);
      KxSerializer s;
      ASSERT_TRUE(s.saveXfs(&stream, 1, &source, 0, nullptr));
    }
    {
      KxFile file(xml.c_str(), KxFile::WRITE);
      KxFileStream stream(&file);
      KxSerializer s;
      ASSERT_TRUE(s.saveXml(&stream, "Root", &source, 0, 0));
    }
    {
      KxFile file(xfs.c_str(), KxFile::READ);
      KxFileStream stream(&file);
      KxSerializer s;
      ShapeInfoArea back;
      // The load fills the object passed in and returns it, so the result must be the same address
      // and not a new object.
      ASSERT_EQ(s.loadXfs(&stream, 1, &back), &back);
      SCOPED_TRACE("xfs");
      expectSameArea(back, source);
    }
    {
      KxFile file(xml.c_str(), KxFile::READ);
      KxFileStream stream(&file);
      KxSerializer s;
      ShapeInfoArea back;
      ASSERT_EQ(s.loadXml(&stream, "Root", &back, 0, 0), &back);
      // The text form keeps six decimals.
      SCOPED_TRACE("xml");
      expectSameArea(back, source, 1e-6f);
    }
  }
  // An edited text form with six vertices: the two beyond V3 are ignored.
  {
    std::string text = root.read("area0.xml");
    const std::string close = "</array>";
    const size_t at = text.find(close);
    ASSERT_NE(at, std::string::npos);
    // Placed before the first closing tag, the two vectors become elements 4 and 5 of the vertex
    // array.
    text.insert(at, "<vector3 x=\"1\" y=\"2\" z=\"3\"/><vector3 x=\"4\" y=\"5\" z=\"6\"/>");
    const std::string count = "count=\"4\"";
    const size_t c = text.find(count);
    ASSERT_NE(c, std::string::npos);
    // The declared count has to grow with the elements. Its place is searched for after the
    // insertion, since that may shift the text.
    text.replace(c, count.size(), "count=\"6\"");
    KxMemoryStream in(text.data(), u32(text.size()), KxMemoryStream::READABLE);
    KxSerializer s;
    ShapeInfoArea back;
    ASSERT_EQ(s.loadXml(&in, "Root", &back, 0, 0), &back);
    expectSameArea(back, areas[0], 1e-6f);
  }
  // The computed centre is not stored.
  EXPECT_EQ(root.read("area0.xfs").find("CenterPos"), std::string::npos);
}

}  // namespace
