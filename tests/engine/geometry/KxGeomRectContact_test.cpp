// Segments against the two rectangle kinds and spheres against a quad:
// inside the rectangle the plane contact stands, beyond an edge or corner the
// nearest edge (or the corner's grown sphere) decides.
#include <gtest/gtest.h>

#include <cmath>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomRectContact.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

// Both kinds over x 0..2, z 0..4 at height 1.
KxQuadXZ rectXZ() {
  KxQuadXZ q;
  const f32 c[4][2] = {{0, 0}, {0, 4}, {2, 0}, {2, 4}};
  for (int i = 0; i < 4; ++i) q.corner[i][0] = c[i][0], q.corner[i][1] = c[i][1];
  q.y = 1;
  return q;
}
KxQuad quad() {
  KxQuad q;
  setQuad(q, {0, 1, 0}, {1, 1, 2}, {2, 4});
  return q;
}

TEST(GeomRectContact, QuadMatchesTheXZRectangle) {
  const KxQuad q = quad();
  kxgeomtest::expectNear(q.p0, {0, 1, 0});
  kxgeomtest::expectNear(q.p3, {2, 1, 4});
}

// Beyond an edge or a corner both kinds give the same answer.
struct EdgeRow {
  const char* name;
  KxLineSegment seg;
  bool hit;
  f32 t;
  Rec rec;
};

TEST(GeomRectContact, SegmentsBeyondAnEdgeOrCorner) {
  const f32 h = std::sqrt(0.5f);
  const EdgeRow rows[] = {
      // Vertical, just outside the x = 2 edge: that edge, the horizontal gap.
      {"outside edge", {{2.25f, 2, 2}, {2.25f, -2, 2}}, false, 1, {{2, 1, 2}, {1, 0, 0}, 0.25f, 0, false}},
      {"outside z edge", {{1, 2, -0.5f}, {1, -2, -0.5f}}, false, 1, {{1, 1, 0}, {0, 0, -1}, 0.5f, 0, false}},
      // Beyond the corner (2, 4): the corner itself on either edge.
      {"corner", {{2.5f, 2, 4.5f}, {2.5f, 0, 4.5f}}, false, 1, {{2, 1, 4}, {h, 0, h}, h, 0, false}},
      // Lying in the plane and ending on the x = 2 edge: touches, zero normal.
      {"ends on edge", {{3, 1, 2}, {2, 1, 2}}, true, 1, {{2, 1, 2}, {0, 0, 0}, 0, 0, true}},
      // Lying in the plane outside: measured against the edge from p0.
      {"in plane outside", {{5, 1, 1}, {6, 1, 1}}, false, 0, {{2, 1, 1}, {1, 0, 0}, 3, 0, false}},
      // Lying in the plane, starting outside and crossing the x = 0 edge.
      {"in plane crossing", {{-1, 1, 2}, {5, 1, 2}}, true, 1, {{0, 1, 2}, {0, 0, 0}, 0, 0, true}},
  };
  const KxQuadXZ xz = rectXZ();
  const KxQuad q = quad();
  for (const EdgeRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(kind);
      KxContactInfo rec = kxgeomtest::poisoned();
      f32 t = kxgeomtest::poisonedFloat();
      const bool hit = kind ? isHitSegmentQuadContact(row.seg, q, &t, &rec)
                            : isHitSegmentQuadXZContact(row.seg, xz, &t, &rec);
      EXPECT_EQ(hit, row.hit);
      EXPECT_NEAR(t, row.t, 1e-5f);
      expectRecord(rec, row.rec);
    }
  }
}

// Inside the rectangle the record is the plane test's own, with the crossing
// flag of each kind; t is the crossing's length along the segment.
TEST(GeomRectContact, InsideKeepsThePlaneContact) {
  const KxLineSegment seg{{1, 2, 2}, {1, -2, 2}};
  const KxPlane plane{0, 1, 0, -1};
  for (bool crossing : {false, true}) {
    KxContactInfo want;
    f32 wantT = 0;
    ASSERT_TRUE(isHitPlaneSegmentContact(plane, seg, nullptr, nullptr, &want, &wantT, crossing));
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    const bool hit = crossing ? isHitSegmentQuadContact(seg, quad(), &t, &rec)
                              : isHitSegmentQuadXZContact(seg, rectXZ(), &t, &rec);
    EXPECT_TRUE(hit);
    EXPECT_NEAR(t, 1, 1e-6f);
    expectRecord(rec, {want.mPos, want.mNormal, want.mDistance, want.mTravel, want.mHit});
  }
}

// A segment lying in the plane has no crossing: it is measured from p0 and
// everything stays finite (the crossing formula would divide by zero).
TEST(GeomRectContact, SegmentInThePlaneStartingInside) {
  const KxLineSegment seg{{1, 1, 1}, {5, 1, 1}};
  for (int kind = 0; kind < 2; ++kind) {
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    const bool hit = kind ? isHitSegmentQuadContact(seg, quad(), &t, &rec)
                          : isHitSegmentQuadXZContact(seg, rectXZ(), &t, &rec);
    EXPECT_TRUE(hit);
    EXPECT_EQ(t, 0.0f);
    kxgeomtest::expectNear(rec.mPos, {1, 1, 1});
    EXPECT_TRUE(std::isfinite(rec.mNormal.x) && std::isfinite(rec.mDistance));
  }
}

TEST(GeomRectContact, SegmentAboveMisses) {
  KxContactInfo rec;
  f32 t = 0;
  EXPECT_FALSE(isHitSegmentQuadXZContact({{1, 3, 2}, {1, 2, 2}}, rectXZ(), &t, &rec));
  EXPECT_FALSE(isHitSegmentQuadContact({{1, 3, 2}, {1, 2, 2}}, quad(), &t, &rec));
}

struct SphereRow {
  const char* name;
  KxSphere s;
  bool hit;
  u32 region;
  Rec rec;
};

TEST(GeomRectContact, SphereAgainstFaceEdgesAndCorners) {
  const f32 h = std::sqrt(0.5f), k = 1 / std::sqrt(3.0f), dc = std::sqrt(0.75f);
  const SphereRow rows[] = {
      // Beyond x = 2: the edge p2-p3 as a capsule of the sphere's radius.
      {"edge", {2.5f, 1.5f, 2, 1}, true, 2, {{2 + h, 1 + h, 2}, {h, h, 0}, h - 1, 0, true}},
      {"edge v", {1, 1.5f, 4.5f, 1}, true, 8, {{1, 1 + h, 4 + h}, {0, h, h}, h - 1, 0, true}},
      // Beyond the corner p0: the corner as a sphere.
      {"corner", {-0.5f, 1.5f, -0.5f, 1}, true, 5, {{-k, 1 + k, -k}, {-k, k, -k}, dc - 1, 0, true}},
      // The plane hits but the corner is too far: the region is still written.
      {"corner miss", {-0.9f, 1.5f, -0.9f, 1}, false, 5, {}},
  };
  for (const SphereRow& row : rows) {
    SCOPED_TRACE(row.name);
    KxContactInfo rec = kxgeomtest::poisoned();
    u32 region = 99;
    EXPECT_EQ(isHitSphereQuadContact(row.s, quad(), &rec, &region), row.hit);
    EXPECT_EQ(region, row.region);
    if (row.hit) expectRecord(rec, row.rec);
  }
}

TEST(GeomRectContact, SphereOverTheFaceKeepsItsPlaneRecord) {
  const KxSphere s{1, 1.5f, 2, 1};
  KxContactInfo want, rec = kxgeomtest::poisoned();
  ASSERT_TRUE(isHitSpherePlaneContact(s, {0, 1, 0, -1}, &want, nullptr));
  u32 region = 99;
  EXPECT_TRUE(isHitSphereQuadContact(s, quad(), &rec, &region));
  EXPECT_EQ(region, 0u);
  expectRecord(rec, {want.mPos, want.mNormal, want.mDistance, want.mTravel, want.mHit});
  // Too far from the plane: no region.
  region = 99;
  EXPECT_FALSE(isHitSphereQuadContact({1, 3, 2, 1}, quad(), &rec, &region));
  EXPECT_EQ(region, 99u);
}

}  // namespace
