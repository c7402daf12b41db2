// Shapes from data can carry NaN, infinities and huge values: every contact
// and overlap test must answer without trapping, reading past its operands or
// hanging (the sanitizer builds run this table). Degenerate but finite shapes
// must give finite records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomRectContact.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomQuad.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomRegion.h"

namespace {

// True only when none of the three components is NaN or infinite; one bad component fails the
// whole vector.
bool finite(const KxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Reads the whole record whether or not the test answered true. Where a caller below ignores the
// answer, a miss must also leave finite values in the record, written or kept from before.
bool finite(const KxContactInfo& r) {
  return finite(r.mPos) && finite(r.mNormal) && std::isfinite(r.mDistance) && std::isfinite(r.mTravel);
}

// The box tests of both kinds on the same values.
u32 runBoxes(const KxAABB& box, const KxOBB& obb, const KxSphere& s, const KxVector3& p, const KxVector3& q) {
  KxContactInfo a, b;
  f32 t = 0;
  u32 n = 0;
  // The same few numbers build every operand, so one bad value spreads: a NaN in s.r becomes the
  // plane offset here, the capsule radius below and an extent of the box further down.
  const KxPlane plane{q.x, q.y, q.z, s.r};
  const KxCapsule cap{p, q, s.r};
  const KxVector3 c{s.x, s.y, s.z};
  // The answers are added rather than joined with ||, which would skip the second call after a
  // true one. Both calls write the same record in an unspecified order; that does not matter,
  // since no result is read back here.
  n += isHitAABBPointOutsideContact(box, c, &a) + isHitAABBPointContact(box, c, &a);
  n += isHitAABBLineContact(box, {c, q}, &a, &t) + isHitAABBRayContact(box, {c, q}, &a, &t);
  // The second call passes no record, so the path that skips writing a contact runs on the bad
  // values too.
  n += isHitAABBSegmentContact(box, {c, q}, &a, &t) + isHitAABBSegmentContact(box, {c, q}, nullptr, &t);
  n += isHitAABBCapsuleContact(box, cap, &a, &b) + isHitSphereAABBContact(s, box, &a, &b);
  n += isHitAABBPlaneContact(box, plane, &a, &b) + isHitAABBPlaneXZContact(box, {s.r}, &a, &b);
  n += isHitOBBPointContact(obb, c, &a) + isHitOBBLineContact(obb, {c, q}, &a, &t);
  n += isHitOBBRayContact(obb, {c, q}, &a, &t) + isHitOBBSegmentContact(obb, {c, q}, &a, &t);
  n += isHitOBBSphereContact(obb, s, &a, &b) + isHitOBBCapsuleContact(obb, cap, &a, &b);
  n += isHitOBBPlaneContact(obb, plane, &a, &b) + isHitOBBPlaneXZContact(obb, {s.r}, &a, &b);
  // The rows are the three axes followed by the position, so this is an unturned box placed at the
  // sphere centre. Bad centre values reach its position and a bad radius reaches its first extent.
  const KxOBB other{KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, s.x, s.y, s.z, 1), {s.r, 1, 0.5f}};
  for (KxOBBAxisMode mode : {KxOBBAxisMode::Boolean, KxOBBAxisMode::Contact}) {
    // Each mode runs with the operands both ways round, so the bad values are met as the first box
    // and as the second.
    n += testOBBSeparatingAxes(obb, other, a, b, mode) + testOBBSeparatingAxes(other, obb, a, b, mode);
  }
  // Testing a box against itself makes the centre offset zero and every pair of matching axes
  // parallel, so cross products of those axes vanish even for finite input.
  n += isHitOBBOBBContact(obb, obb, &a, &b) + isHitAABBOBBContact(box, obb, &a, &b);
  return n;
}

// The line and ray hit tests on the same values.
u32 runHits(const KxAABB& box, const KxOBB& obb, const KxTriangle& tri, const KxCapsule& cap, const KxSphere& s,
            const KxVector3& p, const KxVector3& q) {
  KxContactInfo a, b;
  f32 t = 0;
  u32 n = 0;
  const KxPlane plane{q.x, q.y, q.z, s.r};
  // Here q is a direction, while the capsule and box passed in were built by the caller with q as
  // an end point or corner. It is not normalised, so the hit tests see zero, huge and NaN
  // directions.
  const KxLine line{p, q};
  const KxRay ray{p, q};
  n += getHitLineSphere(line, s, &t, &a, &b) + getHitRaySphere(ray, s, &t, &a, &b);
  n += getHitRayCapSphere(ray, s, false, &t, &a, &b) + getHitRayCapSphere(ray, s, true, &t, &a, &b);
  n += getHitLineCapsule(line, cap, &t, &a, &b) + getHitRayCapsule(ray, cap, &t, &a, &b);
  n += getHitLineAABB(line, box, &t, &a, &b) + getHitRayAABB(ray, box, &t, &a, &b);
  n += getHitLineOBB(line, obb, &t, &a, &b) + getHitRayOBB(ray, obb, &t, &a, &b);
  n += getHitLinePlane(line, plane, &t, &a, &b) + getHitRayPlane(ray, plane, &t, &a, &b);
  n += getHitRayPlaneXZ(ray, {s.r}, &t, &a, &b);
  n += getHitLineTriangle(line, tri, &t, &a, &b) + getHitRayTriangle(ray, tri, &t, &a, &b);
  return n;
}

// Runs every test on the sphere s, the point p and the direction-ish vector q,
// and counts the true answers so that nothing is optimised away.
u32 runAll(const KxSphere& s, const KxVector3& p, const KxVector3& q) {
  KxContactInfo a, b;
  f32 t = 0, h0 = 0, h1 = 0;
  u32 n = 0;
  const KxPlane plane{q.x, q.y, q.z, s.r};
  const KxLineSegment seg{p, q};
  n += isHitSpherePointContact(s, p, &a);
  n += isHitSphereLineContact(s, {p, q}, &a, &t);
  n += isHitSphereRayContact(s, {p, q}, &a, &t);
  n += isHitSphereSegmentContact(s, seg, &a, &t);
  n += isHitSphereSphereContact(s, {q.x, q.y, q.z, s.r}, &a, &b);
  n += isHitSpherePlaneContact(s, plane, &a, &b);
  n += isHitSpherePlaneXZContact(s, {p.y}, &a, &b);
  n += isHitPlanePointContact(plane, p, &a);
  n += isHitPlaneXZPointContact({s.r}, p, &a);
  n += isHitLinePlaneContact({p, q}, plane, &t, &a);
  n += isHitRayPlaneContact({p, q}, plane, &t, &a);
  n += isHitPlaneSegmentContact(plane, seg, &h0, &h1, &a, &t, false);
  n += isHitPlaneSegmentContact(plane, seg, &h0, &h1, &a, &t, true);
  n += isHitSegmentPlaneXZContact(seg, {s.r}, &t, &a);
  KxLine line;
  n += getPlanePlaneIntersection(plane, {p.x, p.y, p.z, s.r}, &line);
  n += sweepSpherePlaneXZ(s, {p.y}, q, &t, &a, &b);
  n += getHitSegmentPlaneXZ(seg, {s.r}, &t, &a, &b);
  // The corners are not sorted. With the unmodified table values p is (0.5, -1, 2) and q is (0, 1,
  // 0), so the minimum lies above the maximum on x and z, and the tests must cope with inverted
  // boxes as well.
  const KxAABB box{p, q};
  // The components of q scale the three axes. The table's usual q of (0, 1, 0) leaves two zero
  // axes, so this coord normally has no inverse even when the bad value sits in another slot.
  const KxOBB obb{KxMatrix(q.x, 0, 0, 0, 0, q.y, 0, 0, 0, 0, q.z, 0, p.x, p.y, p.z, 1), {s.r, s.r, s.r}};
  const KxTriangle tri{p, q, {s.x, s.y, s.z}};
  n += isHitSpherePoint(s, p) + isHitSphereSphere(s, {p.x, p.y, p.z, q.x}) + isHitSphereAABB(box, s);
  n += isHitSphereOBB(obb, s) + isHitSphereTriangle(tri, s) + isHitCapsulePoint({p, q, s.r}, p);
  n += isHitCapsuleSphere({p, q, s.r}, s) + isHitCylinderPoint({p, q, s.r}, {s.x, s.y, s.z});
  n += isHitSegmentTriangle(tri, seg);
  const KxVector3 ref = getTriangleReferencePoint(p, q, {s.x, s.y, s.z});
  // The comparison is false only for NaN. It uses the result without demanding a finite one, which
  // bad input cannot promise.
  n += ref.x == ref.x;
  KxQuad quad;
  setQuad(quad, q, p, {s.r, s.x});
  n += getQuadRegionCode(quad, p) != 0;

  // The two capsules share the end point q, so their axes meet there. With finite values the
  // distance between the axes is zero and gives no direction for a normal.
  const KxCapsule cap{p, q, s.r}, cap2{q, {s.x, s.y, s.z}, s.r};
  n += isHitCapsulePointContact(cap, {s.x, s.y, s.z}, &a);
  n += isHitCapsuleLineContact(cap, {p, q}, &a, &t);
  n += isHitCapsuleRayContact(cap, {q, p}, &a, &t);
  n += isHitCapsuleSegmentContact(cap, {q, {s.x, s.y, s.z}}, &a, &t);
  n += isHitCapsuleSphereContact(cap, s, &a, &b);
  n += isHitCapsuleCapsuleContact(cap, cap2, &a, &b);
  n += isHitCapsulePlaneContact(cap, plane, &a, &b);
  n += isHitAABBAABBContact(box, {{s.x, s.y, s.z}, q}, &a, &b);
  // Swapping the corners moves the inversion to the other axes: with the usual values this box is
  // inverted on y only, where the one above is inverted on x and z.
  n += isHitAABBAABBContact({q, p}, box, &a, &b);
  // The distance is compared rather than added. Adding NaN or a huge float to the u32 counter
  // would need an out-of-range conversion, which is undefined and would itself trip a sanitizer
  // build.
  n += getDistSqLineAABB(box, {{s.x, s.y, s.z}, q}, &t) > 0;
  n += getDistSqRayAABB(box, {{s.x, s.y, s.z}, q}, &t) > 0;
  n += getDistSqSegmentAABB(box, {{s.x, s.y, s.z}, q}, &t) > 0;
  u8 mask[12];
  // The mask has one entry for each of the twelve box edges and must be filled before the loop
  // below passes it to the edge lookup.
  getAABBEdgeMask(getAABBRegionCode(box, {s.x, s.y, s.z}), mask);
  // Shared output for the next three calls. Six is the most edges a plane section of a box can
  // have, so a routine that wrote more on bad input would run off the array, where an address
  // sanitizer can report it.
  KxLineSegment edges[6];
  for (u32 i = 0; i < 12; ++i) n += getAABBEdge(box, edges[0], mask, i);
  n += getAABBRegionFeature(edges, box, getAABBRegionCode(box, {s.x, s.y, s.z}));
  n += getOBBPlaneSection(obb, plane, edges);
  f32 w0, w1, w2;
  n += getTriangleBarycentric(tri, {s.r, s.x, q.z}, &w0, &w1, &w2);
  u32 codes[2];
  getTriangleRegionCodes(codes, tri, p, q);
  n += codes[0] + codes[1];
  u8 side = 0;
  // With the usual values the first interval runs backwards, from 0.5 to 0, against 1 to 1.5.
  n += getIntervalOverlap(p.x, q.x, s.x, s.r, &t, &side);

  n += runBoxes(box, obb, s, p, q);
  n += runHits(box, obb, tri, cap, s, p, q);
  KxQuadXZ xz;
  // In the corner index the high bit picks x and the low bit picks z, from p when clear and from q
  // when set. Corner 2, binary 10, is therefore (q.x, p.z).
  xz.corner[0][0] = p.x, xz.corner[0][1] = p.z, xz.corner[1][0] = p.x, xz.corner[1][1] = q.z;
  xz.corner[2][0] = q.x, xz.corner[2][1] = p.z, xz.corner[3][0] = q.x, xz.corner[3][1] = q.z;
  xz.y = s.y;
  n += isHitSegmentQuadXZContact(seg, xz, &t, &a) + isHitSegmentQuadContact(seg, quad, &t, &a);
  u32 region = 0;
  n += isHitSphereQuadContact(s, quad, &a, &region);
  // A box turned by the bad values, and one whose coord has no inverse.
  const KxOBB turned{KxMatrix(q.x, q.y, q.z, 0, -q.y, q.x, 0, 0, 0, s.r, 1, 0, p.x, p.y, p.z, 1), {q.x, s.r, 1}};
  // The second pass differs in kind from the first. With the usual values the rows of turned are
  // (0, 1, 0), (-1, 0, 0) and (0, 1.5, 1), which have determinant 1 but are skewed, while obb has
  // zero axes.
  n += runBoxes(box, turned, s, p, q);
  return n;
}

// Seven values in ten slots give 70 runs. Apart from the final count nothing is asserted about the
// answers: a run passes by coming back, and faults show as a crash, a sanitizer report or a hang.
TEST(GeomContactBadInput, NonFiniteAndHugeValuesInEveryPlace) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // The large values are finite but overflow to infinity when squared. 1e-45f rounds to the
  // smallest denormal, whose square underflows to zero, so a length can vanish although the vector
  // is not zero.
  const f32 bad[] = {nan, inf, -inf, 3e38f, -3e38f, 1e-45f, 0};
  u32 answers = 0;
  for (f32 v : bad) {
    for (int slot = 0; slot < 10; ++slot) {
      // Rebuilt for each slot so that exactly one input is bad at a time. Slots 0 to 3 are the
      // sphere, 4 to 6 the point p and 7 to 9 the vector q.
      f32 f[10] = {1, 2, 3, 1.5f, 0.5f, -1, 2, 0, 1, 0};
      f[slot] = v;
      answers += runAll({f[0], f[1], f[2], f[3]}, {f[4], f[5], f[6]}, {f[7], f[8], f[9]});
    }
  }
  EXPECT_GT(answers, 0u);
}

TEST(GeomContactBadInput, DegenerateFiniteShapesGiveFiniteRecords) {
  KxContactInfo a, b;
  f32 t = 0, h0 = 0, h1 = 0;
  const KxVector3 o{1, 2, 3};
  const KxSphere s{1, 2, 3, 1};
  // Zero-length segments, paths through the centre, coincident centres.
  EXPECT_TRUE(isHitSphereSegmentContact(s, {o, o}, &a, &t));
  EXPECT_TRUE(finite(a));
  // The line passes through the centre, so its nearest point is the centre itself and the offset
  // between them is zero. Normalising that offset would give NaN.
  EXPECT_TRUE(isHitSphereLineContact(s, {o, {0, 1, 0}}, &a, &t));
  EXPECT_TRUE(finite(a));
  EXPECT_TRUE(isHitSphereRayContact(s, {o, {0, 1, 0}}, &a, &t));
  EXPECT_TRUE(finite(a));
  EXPECT_TRUE(isHitSphereSphereContact(s, s, &a, &b));
  EXPECT_TRUE(finite(a) && finite(b));
  // A point at the centre of a zero-radius sphere must count as a hit: distance 0 against radius 0
  // is inside, so the boundary belongs to the sphere.
  EXPECT_TRUE(isHitSpherePointContact({0, 0, 0, 0}, {0, 0, 0}, &a));
  EXPECT_TRUE(finite(a));
  for (bool flag : {false, true}) {
    // Both ends lie at height 2 above the plane, so the height difference that would scale t is
    // zero. The answer is ignored; only the values left behind matter.
    isHitPlaneSegmentContact({0, 1, 0, 0}, {o, o}, &h0, &h1, &a, &t, flag);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
  }
  isHitSegmentPlaneXZContact({o, o}, {0}, &t, &a);
  EXPECT_TRUE(finite(a) && std::isfinite(t));
  // A zero normal: the plane tests have nothing to divide by.
  isHitLinePlaneContact({o, {0, 1, 0}}, {0, 0, 0, 1}, &t, &a);
  EXPECT_TRUE(finite(a) && std::isfinite(t));
  isHitRayPlaneContact({o, {0, 1, 0}}, {0, 0, 0, 1}, &t, &a);
  EXPECT_TRUE(finite(a) && std::isfinite(t));
  // The segment has length this time, but with a zero normal both heights equal the plane offset,
  // 1, and their difference is again zero.
  isHitPlaneSegmentContact({0, 0, 0, 1}, {o, {4, 5, 6}}, &h0, &h1, &a, &t, true);
  EXPECT_TRUE(finite(a) && std::isfinite(t));
  // Planes without a single line: opposite and zero normals.
  KxLine line;
  // These planes are parallel and 7 apart, yet the expected answer is true with a finite line. A
  // caller cannot take true as proof that the planes meet.
  EXPECT_TRUE(getPlanePlaneIntersection({0, 1, 0, 2}, {0, -1, 0, 5}, &line));
  EXPECT_TRUE(finite(line.from) && finite(line.dir));
  EXPECT_TRUE(getPlanePlaneIntersection({0, 0, 0, 2}, {0, 1, 0, 5}, &line));
  EXPECT_TRUE(finite(line.from) && finite(line.dir));
  // Zero-sized quads and triangles.
  KxQuad quad;
  setQuad(quad, {0, 0, 0}, o, {0, 0});
  EXPECT_TRUE(finite(quad.p0) && finite(quad.axisU) && finite(quad.axisV) && std::isfinite(quad.lenU));
  EXPECT_TRUE(finite(getTriangleReferencePoint(o, o, o)));

  // Zero-length and zero-radius capsules, partners on the axis.
  const KxCapsule point{o, o, 0}, stick{o, {1, 5, 3}, 0};
  for (const KxCapsule& c : {point, stick}) {
    isHitCapsulePointContact(c, o, &a);
    EXPECT_TRUE(finite(a));
    // The line runs along the stick's own axis, so the directions are parallel and the distance is
    // zero at once; neither a cross product nor an offset yields a normal.
    isHitCapsuleLineContact(c, {o, {0, 1, 0}}, &a, &t);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
    isHitCapsuleRayContact(c, {o, {0, 1, 0}}, &a, &t);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
    isHitCapsuleSegmentContact(c, {o, o}, &a, &t);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
    isHitCapsuleSphereContact(c, {1, 2, 3, 0}, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
    isHitCapsuleCapsuleContact(c, stick, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
    // The plane is y = 2, since 2 - 2 = 0 at o. It passes exactly through the point capsule and
    // the lower end of the stick.
    isHitCapsulePlaneContact(c, {0, 1, 0, -2}, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
  }
  // Boxes flat along one, two or three axes, apart in every way and inside
  // each other.
  const KxAABB flats[] = {{o, o}, {o, {1, 5, 3}}, {o, {4, 2, 3}}, {{-1, -1, -1}, {4, 5, 6}}};
  // The shifts part the boxes along one, two and three axes, or not at all. The last one leaves
  // partial overlap: the box spanning y 2 to 5 moves to 2.5 to 5.5. The first shift, added to x 1
  // to 4, gives 4 to 7, which just touches.
  const KxVector3 shifts[] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 5}, {0, 0.5f, 0}};
  for (const KxAABB& p : flats)
    for (const KxAABB& q : flats)
      for (const KxVector3& d : shifts) {
        isHitAABBAABBContact(p, {q.minpos + d, q.maxpos + d}, &a, &b);
        EXPECT_TRUE(finite(a) && finite(b));
      }
  // Boxes flat along axes and boxes whose coord has no inverse (a zero axis
  // from data): finite records, no division by a zero length.
  const KxOBB singular[] = {
      {KxMatrix(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), {1, 1, 1}},
      {KxMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1), {1, 1, 1}},
      {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), {0, 0, 0}},
      {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), {1, 0, 2}},
  };
  for (const KxOBB& p : singular) {
    for (const KxAABB& box : flats) {
      for (const KxVector3& d : shifts) {
        // With the zero shift c equals o, so the point sits at the box position, the segment has
        // no length and the capsule below shrinks to a sphere of radius 0.5.
        const KxVector3 c = o + d;
        // A fresh t for each round, hiding the outer one, so the finite checks cannot be affected
        // by a value from an earlier round.
        f32 t = 0;
        isHitOBBPointContact(p, c, &a);
        EXPECT_TRUE(finite(a));
        isHitOBBSegmentContact(p, {c, o}, &a, &t);
        EXPECT_TRUE(finite(a) && std::isfinite(t));
        isHitOBBLineContact(p, {c, {0, 1, 0}}, &a, &t);
        EXPECT_TRUE(finite(a) && std::isfinite(t));
        isHitOBBCapsuleContact(p, {c, o, 0.5f}, &a, &b);
        EXPECT_TRUE(finite(a) && finite(b));
        isHitOBBPlaneContact(p, {0, 1, 0, -c.y}, &a, &b);
        EXPECT_TRUE(finite(a) && finite(b));
        isHitAABBSegmentContact({box.minpos + d, box.maxpos + d}, {o, c}, &a, &t);
        EXPECT_TRUE(finite(a) && std::isfinite(t));
        for (const KxOBB& q : singular) {
          // Copies the axis rows and extent of q unchanged, zero axes included, and replaces only
          // the position row with c. Every singular box thus meets every other, and itself, at
          // each shift.
          const KxOBB moved{KxMatrix(q.coord.m[0][0], q.coord.m[0][1], q.coord.m[0][2], 0, q.coord.m[1][0],
                                     q.coord.m[1][1], q.coord.m[1][2], 0, q.coord.m[2][0], q.coord.m[2][1],
                                     q.coord.m[2][2], 0, c.x, c.y, c.z, 1),
                            q.extent};
          isHitOBBOBBContact(p, moved, &a, &b);
          EXPECT_TRUE(finite(a) && finite(b));
        }
        isHitAABBOBBContact({box.minpos + d, box.maxpos + d}, p, &a, &b);
        EXPECT_TRUE(finite(a) && finite(b));
      }
    }
  }
  // The hit tests against the same boxes: finite whenever they hit.
  for (const KxOBB& p : singular) {
    // Both directions have unit length (0.36 + 0.64 = 1). The first reaches the boxes' common
    // position (1, 2, 3) at distance 6; the second never moves along x, so a division by that
    // component would be by zero.
    for (const KxVector3& dir : {KxVector3(1, 0, 0), KxVector3(0, 0.6f, 0.8f)}) {
      f32 t = 0;
      // Unlike the contact tests above, the record is checked only after a hit, so a miss may
      // leave anything in it.
      if (getHitRayOBB({{-5, 2, 3}, dir}, p, &t, &a, &b)) {
        EXPECT_TRUE(finite(a) && finite(b) && std::isfinite(t));
      }
      if (getHitLineOBB({{-5, 2, 3}, dir}, p, &t, &a, &b)) {
        EXPECT_TRUE(finite(a) && finite(b));
      }
    }
  }
  // Segments lying in a rectangle's plane, and of zero length on it.
  KxQuadXZ xz;
  // Only the nonzero coordinates are set; the rest rely on default construction giving zero. The
  // rectangle then spans x 0 to 2 and z 0 to 4 at y 0.
  xz.corner[1][1] = xz.corner[3][1] = 4;
  xz.corner[2][0] = xz.corner[3][0] = 2;
  KxQuad flat;
  // Same rectangle in general form: (1, 0, 2) is the middle of those corners, and 2 and 4 are the
  // side lengths.
  setQuad(flat, {0, 1, 0}, {1, 0, 2}, {2, 4});
  // All four lie at y 0, so there is no height change to divide by. In order they start inside and
  // leave, stay outside, are a point inside and are a point outside.
  for (const KxLineSegment& seg : {KxLineSegment{{1, 0, 1}, {9, 0, 1}}, KxLineSegment{{5, 0, 1}, {9, 0, 3}},
                                   KxLineSegment{{1, 0, 1}, {1, 0, 1}}, KxLineSegment{{5, 0, 5}, {5, 0, 5}}}) {
    isHitSegmentQuadXZContact(seg, xz, &t, &a);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
    isHitSegmentQuadContact(seg, flat, &t, &a);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
  }
  // Triangles without area: finite weights.
  f32 w[3];
  // The second triangle has its corners in a row along x. Its edges from o are (1, 0, 0) and (2,
  // 0, 0), so the usual denominator is 1 * 4 - 2 * 2 = 0, as it is for three equal corners.
  for (const KxTriangle& tri : {KxTriangle{o, o, o}, KxTriangle{o, {2, 2, 3}, {3, 2, 3}}}) {
    getTriangleBarycentric(tri, {5, 5, 5}, &w[0], &w[1], &w[2]);
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]));
  }
}

}  // namespace
