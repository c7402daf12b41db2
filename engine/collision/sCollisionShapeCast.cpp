// Shape casts against the registered meshes: a sphere or a capsule placed at
// a start position and moved by a motion. The walk hands over the polygons,
// triangles, cells and node geometries; the tests here keep the nearest
// contact, or at the start the deepest overlap. A cast allocates nothing: its
// record lives on the caller's stack.
#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/nCollisionMath.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeomCapsuleSweep.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomMeshSweep.h"
#include "engine/geometry/KxGeomRectContact.h"
#include "engine/geometry/KxGeomRegion.h"

namespace {

// Stands for "nothing kept yet" in mBestTime and mBestOverlap: resetContact sets both to it, so
// the first finite time or distance compares as smaller.
constexpr f32 kFloatMax = 3.4028235e38f;
// Below this a motion counts as none: the time is 0, not travel / |motion|.
constexpr f32 kStillSq = 1.1920929e-7f;
// The scratch level of the moving shape in node tests; the cast's own box
// sits in the box array, so level 0 of the round shapes is free.
constexpr u32 kNodeScratchLevel = 0;

using CastRecord = sCollision::ScrCollisionInfoCastConvex;

// Takes the smaller and larger of the two end positions on each axis, so the motion may point
// either way. With centre x 2, motion x -5 and r 1 the box runs from -4 to 3.
KxAABB sweptSphereBox(const KxVector3& centre, const KxVector3& motion, f32 r) {
  const KxVector3 end = centre + motion;
  return {KxVector3{std::fmin(centre.x, end.x) - r, std::fmin(centre.y, end.y) - r, std::fmin(centre.z, end.z) - r},
          KxVector3{std::fmax(centre.x, end.x) + r, std::fmax(centre.y, end.y) + r, std::fmax(centre.z, end.z) + r}};
}

// The capsule's ends are offsets from the position. It is the hull of its two end spheres, so the
// box round both swept spheres encloses the whole sweep.
KxAABB sweptCapsuleBox(const KxVector3& at, const KxCapsule& c, const KxVector3& motion) {
  const KxAABB a = sweptSphereBox(at + c.p0, motion, c.r), b = sweptSphereBox(at + c.p1, motion, c.r);
  return {KxVector3{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y),
                    std::fmin(a.minpos.z, b.minpos.z)},
          KxVector3{std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y),
                    std::fmax(a.maxpos.z, b.maxpos.z)}};
}

// Only a mesh triangle's edges can be switched off; a cell's are all on.
u32 activeEdges(const sCollision::SbcInfo& c) {
  // The result is a mask with bit i for edge i; 7 turns on all three.
  if (!c.mpFace) return 7;
  u32 sides = 0;
  for (u32 i = 0; i < 3; ++i) {
    const u8 byte = c.mpFace->edge[i];
    // A byte of 0 counts as active too; only a nonzero byte without the flag switches its edge
    // off. If that holds for edge 1 alone, the mask is 1 | 4 = 5.
    if (byte == 0 || (byte & SbcTriangle::kEdgeActive)) sides |= 1u << i;
  }
  return sides;
}

// Gives the walk the swept box in the space of the part about to be tested. A null geometry, or
// one that is not a box, is left as it is.
void handBack(KxGeometry* local, const KxAABB& box) {
  if (local && local->getType() == KX_GEOM_AABB) static_cast<KxGeomAABB*>(local)->mAABB = box;
}

// Writes the contact over whatever was kept before; the caller has already decided that it wins.
// mBestOverlap and mBehind are not touched here, so overlap callers must set them themselves.
void keep(CastRecord* r, const sCollision::SbcInfo& c, const KxGeomContact& contact, const KxVector3& n,
          const KxVector3& v0, f32 t, u8 edge) {
  r->mContact = contact;
  r->mHitPos = contact.mPos;
  r->mReverseDir = -contact.mNormal;
  // The fourth term makes n.p + d zero for points on the plane through v0.
  r->mHitPlane = {n.x, n.y, n.z, -n.dot(v0)};
  // Copied by value, because the in-use pointers lead to the local copies that the next mesh-space
  // begin overwrites.
  r->mSavedStart = *r->mpStartInUse;
  r->mSavedMotion = *r->mpMotionInUse;
  r->mHit = c;
  r->mBestTime = t;
  r->mEdge = edge;
  r->mHitFound = 1;
  r->mSet = 1;
}

// A start overlap of a sphere (s: its centre's signed distance to the plane):
// one in front replaces one kept from behind, else the deeper one wins.
u32 keepOverlap(CastRecord* r, const sCollision::SbcInfo& c, KxGeomContact contact, const KxVector3& n,
                const KxVector3& v0, f32 s, u8 edge) {
  // For a one-sided cast, an overlap whose centre lies behind the plane does not count.
  if (r->mpParam && r->mpParam->mOptions[sCollision::Param::OPTION_ONE_SIDED] && s < 0) return 0;
  // mBestOverlap starts at kFloatMax, so the first overlap passes. Distances are negative inside,
  // so smaller means deeper.
  if (!((s > 0 && r->mBehind) || contact.mDistance < r->mBestOverlap)) return 0;
  contact.mTravel = 0;
  // The kept distance is made 0.001 deeper, so a later overlap must beat it by more than that and
  // near-equal neighbours do not replace each other. After -0.05 the bar is -0.051: -0.0505 loses
  // and -0.052 wins.
  contact.mDistance -= 0.001f;
  keep(r, c, contact, n, v0, 0, edge);
  r->mBestOverlap = contact.mDistance;
  // A centre exactly on the plane counts as behind, so a later overlap from in front can still
  // replace it.
  r->mBehind = s <= 0 ? 1 : 0;
  return 1;
}

// The first step of every triangle test. A triangle marked degenerate at load
// has no plane; a skinned one is judged by its current corners, and yields to
// an overlap already kept with a mesh part.
bool passTriangle(const CastRecord& r, const sCollision::SbcInfo& c, const KxVector3* v) {
  if (c.mpFace && c.mpFace->degenerate) return false;
  if (!c.isSkinned()) return true;
  if (sCollision::isThinTriangle(v)) return false;
  // keepOverlap lowers the distance by 0.001, so even a start that just touches (0, kept as
  // -0.001) counts as an overlap here.
  return !(r.mSet && r.mHit.isMesh() && r.mHit.mpFace && r.mContact.mDistance < 0);
}

}  // namespace

// Thin means an edge of nearly no length, two edges nearly in line, or a cross product shorter
// than 0.01, which is an area under 0.005. Legs of 1 and 0.005 at a right angle pass the first two
// tests, but their cross product squared is 0.000025, so the triangle is thin.
bool sCollision::isThinTriangle(const KxVector3* v) {
  const KxVector3 a = v[1] - v[0], b = v[2] - v[1], e = v[0] - v[2];
  const f32 aa = a.dot(a), bb = b.dot(b);
  // Written as !(x >= limit) so that a corner that is not a number counts as thin.
  if (!(aa >= kStillSq) || !(bb >= kStillSq) || !(e.dot(e) >= kStillSq)) return true;
  // The cosine of the angle between two edges. The length test has to come first: it keeps the
  // divisor above zero.
  if (!(std::fabs(a.dot(b) / std::sqrt(aa * bb)) < 0.9999999f)) return true;
  const KxVector3 x = a.cross(b);
  return !(x.dot(x) >= 0.0001f);
}

// Moves the cast into the mesh's space, so the triangles can be tested without transforming their
// corners. It needs the candidate's inverse matrix to be set. The radius is carried over
// unchanged, so sizes agree only while the matrix keeps lengths.
void sCollision::beginCastSphereLocal(KxGeometry* local, SbcInfo* c, ScrCollisionInfo* base) {
  auto* r = static_cast<CastRecord*>(base);
  const KxMatrix& inv = *c->mpInvMatrix;
  r->mLocalStart = inv.transformCoord(r->mStart);
  r->mLocalVector = inv.transformNormal(r->mWorldVector);
  // The sphere's centre is an offset from the start, so it is only turned. The matrix's
  // translation is already in mLocalStart and would otherwise count twice.
  const KxVector3 centre = inv.transformNormal({r->mWorldSphere.x, r->mWorldSphere.y, r->mWorldSphere.z});
  r->mLocalSphere = {centre.x, centre.y, centre.z, r->mWorldSphere.r};
  // The tests read only through these three pointers, so the same test code serves both spaces.
  r->mpStartInUse = &r->mLocalStart;
  r->mpMotionInUse = &r->mLocalVector;
  r->mpSphereInUse = &r->mLocalSphere;
  handBack(local, sweptSphereBox(r->mLocalStart + centre, r->mLocalVector, r->mLocalSphere.r));
}

// Points the tests back at the world copies. Without this, a part in world space met after a
// transformed one would be tested with that mesh's local start and motion.
void sCollision::beginCastSphereWorld(KxGeometry* local, SbcInfo*, ScrCollisionInfo* base) {
  auto* r = static_cast<CastRecord*>(base);
  r->mpStartInUse = &r->mStart;
  r->mpMotionInUse = &r->mWorldVector;
  r->mpSphereInUse = &r->mWorldSphere;
  const KxSphere& s = r->mWorldSphere;
  handBack(local, sweptSphereBox(r->mStart + KxVector3{s.x, s.y, s.z}, r->mWorldVector, s.r));
}

// Returns 1 only when this triangle's contact replaced the kept one, and 0 for a miss as well as
// for a contact that lost.
u32 sCollision::testCastSphereTriangle(ScrCollisionInfo* base, SbcInfo* c) {
  auto* r = static_cast<CastRecord*>(base);
  KxVector3 v[3];
  if (!c || !getCandidateVertices(*c, v) || !passTriangle(*r, *c, v)) return 0;
  const KxVector3 n = getCandidateNormal(*c);
  const KxSphere& shape = *r->mpSphereInUse;
  const KxVector3 centre = *r->mpStartInUse + KxVector3{shape.x, shape.y, shape.z};
  const KxVector3& m = *r->mpMotionInUse;
  const u32 sides = activeEdges(*c);
  KxGeomContact contact;
  u8 edge = 0;
  if (!sweepSphereTriangle({centre.x, centre.y, centre.z, shape.r}, m, {v[0], v[1], v[2]}, n, &edge, &contact, sides,
                           0))
    return 0;
  // Some travel means the sphere met the triangle on its way; no travel means it already touched
  // at the start, and the overlap rules decide.
  if (contact.mTravel != 0) {
    // Time is the share of the motion used up: travel 1 on a motion of length 4 gives 0.25.
    const f32 t = contact.mTravel / std::sqrt(m.dot(m));
    if (!isBetterContact(contact.mNormal, *c, *r, r->mContact.mNormal, t, r->mCastMargin)) return 0;
    keep(r, *c, contact, n, v[0], t, edge);
    return 1;
  }
  return keepOverlap(r, *c, contact, n, v[0], n.dot(centre) - n.dot(v[0]), edge);
}

// Tests a polygon of one or two triangles. On entry mTriangleIndex is the polygon's number within
// the part, and the polygon's triangle numbers count from the part's triangleFirst.
u32 sCollision::testCastSpherePolygon(ScrCollisionInfo* base, SbcInfo* c) {
  auto* r = static_cast<CastRecord*>(base);
  const Sbc* sbc = c && c->mpPartData ? getSbc(c->mSbcIndex) : nullptr;
  const rCollision* res = sbc ? sbc->mpResource : nullptr;
  if (!res || c->mTriangleIndex >= c->mpPartData->polygonNum) return 0;
  const SbcPolygon& poly = res->getPolygons()[c->mpPartData->polygonFirst + c->mTriangleIndex];
  auto triangle = [&](u32 t) { return &res->getTriangles()[c->mpPartData->triangleFirst + poly.triangle[t]]; };
  // A quad with a triangle marked degenerate has no one plane: its triangles
  // go one at a time, and the marked one is skipped there.
  if (poly.triangle[1] == SbcPolygon::kNoTriangle || triangle(0)->degenerate || triangle(1)->degenerate) {
    // Both triangles are tried even after a hit, since the second may be met earlier. The result
    // is 1 if either was kept.
    u32 result = 0;
    for (u32 t = 0; t < 2; ++t) {
      if (poly.triangle[t] == SbcPolygon::kNoTriangle) continue;
      // The triangle test takes its degenerate mark and edge bytes from mpFace, so the candidate
      // must name the triangle before the call.
      c->mFaceIndex = poly.triangle[t];
      c->mpFace = triangle(t);
      result |= testCastSphereTriangle(base, c);
    }
    return result;
  }
  const KxVector3& m = *r->mpMotionInUse;
  KxGeomContact contact;
  KxTriangle hit;
  u8 flag = 0;
  f32 side = 0;
  if (!sweepSpherePolygon(c, *r->mpStartInUse, m, *r->mpSphereInUse, r->mpParam, &contact, &flag, &hit, &side))
    return 0;
  // The polygon test named the triangle it met in the candidate.
  const KxVector3 n = getCandidateNormal(*c);
  // The contact normal points from the shape into the surface. On a face hit it is the reverse of
  // n and the sum is zero; otherwise an edge or corner was met. With n (0, 1, 0), a contact normal
  // of (0.6, -0.8, 0) leaves (0.6, 0.2, 0), squared length 0.4, so edge is 1.
  const KxVector3 k = n + contact.mNormal;
  const u8 edge = k.dot(k) >= kStillSq ? 1 : 0;
  if (contact.mTravel != 0) {
    const f32 t = contact.mTravel / std::sqrt(m.dot(m));
    if (!isBetterContact(contact.mNormal, *c, *r, r->mContact.mNormal, t, r->mCastMargin)) return 0;
    keep(r, *c, contact, n, hit.p0, t, edge);
    return 1;
  }
  // Here the polygon sweep supplies the side value that the triangle test works out from the
  // plane.
  return keepOverlap(r, *c, contact, n, hit.p0, side, edge);
}

// The capsule's counterpart of beginCastSphereLocal. Both ends are offsets from the start, so they
// are turned but not translated.
void sCollision::beginCastCapsuleLocal(KxGeometry* local, SbcInfo* c, ScrCollisionInfo* base) {
  auto* r = static_cast<CastRecord*>(base);
  const KxMatrix& inv = *c->mpInvMatrix;
  r->mLocalStart = inv.transformCoord(r->mStart);
  r->mLocalVector = inv.transformNormal(r->mWorldVector);
  r->mLocalCapsule = {inv.transformNormal(r->mWorldCapsule.p0), inv.transformNormal(r->mWorldCapsule.p1),
                      r->mWorldCapsule.r};
  r->mpStartInUse = &r->mLocalStart;
  r->mpMotionInUse = &r->mLocalVector;
  r->mpCapsuleInUse = &r->mLocalCapsule;
  handBack(local, sweptCapsuleBox(r->mLocalStart, r->mLocalCapsule, r->mLocalVector));
}

void sCollision::beginCastCapsuleWorld(KxGeometry* local, SbcInfo*, ScrCollisionInfo* base) {
  auto* r = static_cast<CastRecord*>(base);
  r->mpStartInUse = &r->mStart;
  r->mpMotionInUse = &r->mWorldVector;
  r->mpCapsuleInUse = &r->mWorldCapsule;
  handBack(local, sweptCapsuleBox(r->mStart, r->mWorldCapsule, r->mWorldVector));
}

// Splits into two cases: an overlap at the start, where the deepest wins, and a contact on the
// way, where isBetterContact decides. Once mBestOverlap has been set, only the first case can
// still be kept.
u32 sCollision::testCastCapsuleTriangle(ScrCollisionInfo* base, SbcInfo* c) {
  auto* r = static_cast<CastRecord*>(base);
  KxVector3 v[3];
  if (!c || !getCandidateVertices(*c, v) || !passTriangle(*r, *c, v)) return 0;
  const KxTriangle tri{v[0], v[1], v[2]};
  const KxVector3 n = getCandidateNormal(*c);
  const KxVector3& at = *r->mpStartInUse;
  const KxCapsule capsule{at + r->mpCapsuleInUse->p0, at + r->mpCapsuleInUse->p1, r->mpCapsuleInUse->r};
  const KxVector3& m = *r->mpMotionInUse;
  const f32 lengthSq = m.dot(m);
  // The motion's direction measured along the normal: -1 is straight into the face, 0 along it,
  // above 0 away from it. With no motion it is 0, which avoids dividing by zero.
  const f32 along = lengthSq > 0 ? n.dot(m) / std::sqrt(lengthSq) : 0;
  const bool towards = lengthSq == 0 || along <= 0;
  const u32 sides = activeEdges(*c);
  KxGeomContact contact;
  f32 fraction = 0;
  u8 face = 0;
  // The best time so far goes in with the sweep, and the edge mask limits which edges take part.
  if (!sweepCapsuleTriangle(capsule, tri, n, m, &fraction, &contact, &face, r->mBestTime, sides)) return 0;
  const KxVector3 k = n + contact.mNormal;
  const u8 edge = k.dot(k) >= 1.1920929e-7f ? 1 : 0;
  if (towards && contact.mDistance < 0) {
    if (r->mpParam && r->mpParam->mOptions[Param::OPTION_ONE_SIDED]) {
      // A capsule has no single centre to place in front or behind, so the point of its axis
      // nearest the triangle is used. If that point is behind the plane, the overlap is dropped.
      f32 t = 0;
      getDistSqTriangleSegment(tri, {capsule.p0, capsule.p1}, &t);
      const KxVector3 p = nCollisionMath::pointAlong(capsule.p0, capsule.p1, t);
      if (n.dot(p) - n.dot(v[0]) < 0) return 0;
    }
    // Depth alone decides here; unlike keepOverlap, the capsule does not use mBehind.
    if (!(contact.mDistance < r->mBestOverlap)) return 0;
    contact.mTravel = 0;
    // The same 0.001 bias as in keepOverlap, so a neighbour of nearly equal depth does not take
    // over.
    contact.mDistance -= 0.001f;
    keep(r, *c, contact, n, v[0], 0, edge);
    r->mBestOverlap = contact.mDistance;
    return 1;
  }
  // mBestOverlap leaves kFloatMax when a triangle overlap or a node contact is kept. From then on
  // a contact further along the motion is ignored.
  if (r->mBestOverlap != kFloatMax) return 0;
  // A motion shorter than about 0.001, or one leaving the face, gives no contact on the way. This
  // also keeps the division below away from zero.
  if (lengthSq < 1.0000001e-6f || along > 0) return 0;
  const f32 t = contact.mTravel / std::sqrt(lengthSq);
  // A shape that just touches at the start is kept at time 0 without being compared with the kept
  // contact.
  if (contact.mTravel == 0 && contact.mDistance <= 0) {
    contact.mDistance = 0;
  } else if (!isBetterContact(contact.mNormal, *c, *r, r->mContact.mNormal, t, r->mCastMargin)) {
    return 0;
  }
  keep(r, *c, contact, n, v[0], t, edge);
  return 1;
}

namespace {

// A planar cell's rectangle: the horizontal form at the height of its first
// corner, or the parallelogram on its first triangle's plane.
struct CellShape {
  // flat tells which form is filled: rect when it is set, quad when it is not. The default n,
  // straight up, is the normal of the flat form.
  rCollisionHeightField::CellGeometry g;
  bool flat = false;
  KxQuadXZ rect;
  KxQuad quad;
  KxVector3 n{0, 1.0f, 0};
};

// Fails for a missing field, a record out of range or a cell that is not planar, and the cell
// tests then report no hit.
bool getCellShape(const sCollision::cSbcHeightField& fields, const sCollision::SbcInfo& c, CellShape* out) {
  const sCollision::cSbcHeightField::cHeightField* entry = fields.get(c.mHeightFieldIndex);
  const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
  if (!field || c.mCellRecord >= field->getCellNum() || !field->getCellGeometry(c.mCellRecord, &out->g)) return false;
  const SbchCell& cell = field->getCells()[c.mCellRecord];
  if (!cell.planar) return false;
  const rCollisionHeightField::CellGeometry& g = out->g;
  out->flat = cell.flat != 0;
  if (out->flat) {
    // p00 and p11 are opposite corners. Sorting their coordinates gives the corners the same order
    // whichever way the cell runs.
    const f32 x0 = std::fmin(g.p00.x, g.p11.x), x1 = std::fmax(g.p00.x, g.p11.x);
    const f32 z0 = std::fmin(g.p00.z, g.p11.z), z1 = std::fmax(g.p00.z, g.p11.z);
    const f32 corners[4][2] = {{x0, z0}, {x0, z1}, {x1, z0}, {x1, z1}};
    for (u32 i = 0; i < 4; ++i) {
      out->rect.corner[i][0] = corners[i][0];
      out->rect.corner[i][1] = corners[i][1];
    }
    out->rect.y = g.p00.y;
    return true;
  }
  const KxVector3 u = g.p10 - g.p00, v = g.p01 - g.p00;
  const f32 lu = std::sqrt(u.dot(u)), lv = std::sqrt(v.dot(v));
  // A side without length has no axis and would divide by zero below. The negated form also turns
  // away a length that is not a number.
  if (!(lu > 0) || !(lv > 0)) return false;
  out->n = cell.normal0;
  KxQuad& q = out->quad;
  // The order matters: p1 is the corner along edgeV and p2 the one along edgeU, not the other way
  // round.
  q.p0 = g.p00;
  q.p1 = g.p01;
  q.p2 = g.p10;
  q.p3 = g.p11;
  q.plane = {out->n.x, out->n.y, out->n.z, -out->n.dot(g.p00)};
  q.edgeU = u;
  q.edgeV = v;
  q.lenU = lu;
  q.lenV = lv;
  q.axisU = u * (1.0f / lu);
  q.axisV = v * (1.0f / lv);
  return true;
}

// Cells keep by time alone and leave the overlap distance alone.
u32 keepCell(CastRecord* r, sCollision::SbcInfo* c, const CellShape& s, KxGeomContact contact, u32 code) {
  const KxVector3& m = *r->mpMotionInUse;
  const f32 lengthSq = m.dot(m);
  // Without real motion the time is 0, so the travel is not divided by a length near zero.
  const f32 t = lengthSq < kStillSq ? 0.0f : contact.mTravel / std::sqrt(lengthSq);
  // An equal time replaces the kept contact, so of two cells met together the later one stays.
  // After a start overlap, whose time is 0, only a cell also met at time 0 gets through.
  if (!(t <= r->mBestTime)) return 0;
  const rCollisionHeightField::Triangle& first = s.g.triangle[0];
  const bool inFirst =
      getTriangleBarycentric({first.v[0], first.v[1], first.v[2]}, contact.mPos, nullptr, nullptr, nullptr) == 0;
  // Must be set before keep, which copies the candidate into the record.
  c->mCell[sCollision::SbcInfo::CELL_TRIANGLE] = inFirst ? 0 : 1;
  keep(r, *c, contact, s.n, s.g.p00, t, code != 0 ? 1 : 0);
  return 1;
}

}  // namespace

u32 sCollision::testCastSphereCell(ScrCollisionInfo* base, SbcInfo* c) {
  auto* r = static_cast<CastRecord*>(base);
  CellShape s;
  if (!c || !getCellShape(mSbcHeightField, *c, &s)) return 0;
  const KxSphere& shape = *r->mpSphereInUse;
  const KxVector3 centre = *r->mpStartInUse + KxVector3{shape.x, shape.y, shape.z};
  const KxSphere sphere{centre.x, centre.y, centre.z, shape.r};
  const KxVector3& m = *r->mpMotionInUse;
  KxGeomContact contact;
  u32 code = 0;
  bool hit;
  // The flat sweep takes the motion as it is, even when there is none. A sloping cell with no real
  // motion goes to the still contact test instead.
  if (s.flat) hit = sweepSphereQuadXZ(sphere, s.rect, m, &contact, &code, true);
  else if (m.dot(m) < kStillSq) hit = isHitSphereQuadContact(sphere, s.quad, &contact, &code);
  else hit = sweepSphereQuad(sphere, s.quad, m, &contact, &code, true);
  return hit ? keepCell(r, c, s, contact, code) : 0;
}

u32 sCollision::testCastCapsuleCell(ScrCollisionInfo* base, SbcInfo* c) {
  auto* r = static_cast<CastRecord*>(base);
  CellShape s;
  if (!c || !getCellShape(mSbcHeightField, *c, &s)) return 0;
  const KxVector3& at = *r->mpStartInUse;
  const KxCapsule capsule{at + r->mpCapsuleInUse->p0, at + r->mpCapsuleInUse->p1, r->mpCapsuleInUse->r};
  const KxVector3& m = *r->mpMotionInUse;
  KxGeomContact contact;
  u32 code = 0;
  const bool hit = s.flat ? sweepCapsuleQuadXZ(capsule, s.rect, m, &contact, &code, true)
                          : sweepCapsuleQuad(capsule, s.quad, m, &contact, &code, true);
  return hit ? keepCell(r, c, s, contact, code) : 0;
}

// ---- collision nodes ----

u32 sCollision::testCastNode(const KxGeometry*, TraverseParam* param, Node* node) {
  return traverseNodeGeometries(node, param, &sCollision::testCastNodeGeometry);
}

// Tests the moving shape against one geometry of a node. The shape is taken from the in-use
// pointers, so it is in whichever space the last begin chose.
u32 sCollision::testCastNodeGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index) {
  auto* r = param ? static_cast<CastRecord*>(param->mpInfo) : nullptr;
  if (!r || !geometry || !param->mpCandidate) return 0;
  KxGeometry* moving = getScratchShape(r->getShapeInUse(), kNodeScratchLevel, *r->mpStartInUse);
  if (!moving) return 0;
  const KxVector3& m = *r->mpMotionInUse;
  const f32 lengthSq = m.dot(m);
  KxGeomContact contact;
  f32 t = 0;
  // A cast that does not move only asks whether the shapes touch; the time then stays 0.
  if (lengthSq < kStillSq) {
    if (!moving->isHitContact(geometry, &contact)) return 0;
    contact.mTravel = 0;
  } else {
    if (!moving->getContact(geometry, m, &contact)) return 0;
    t = contact.mTravel / std::sqrt(lengthSq);
  }
  if (!isNearerContact(r->mBestTime, r->mBestOverlap, t, contact.mDistance)) return 0;
  SbcInfo* c = param->mpCandidate;
  // Set before the candidate is copied into mHit, so that the hit names the geometry.
  c->mGeometryItem = index;
  // A node geometry has no stored face, so the reversed contact normal serves as the plane's
  // normal and the contact position as its point.
  const KxVector3 n = -contact.mNormal;
  r->mContact = contact;
  r->mHitPos = contact.mPos;
  r->mReverseDir = n;
  r->mHitPlane = {n.x, n.y, n.z, -n.dot(contact.mPos)};
  r->mSavedStart = *r->mpStartInUse;
  r->mSavedMotion = m;
  r->mHit = *c;
  r->mBestTime = t;
  // The bar is set 0.001 above the contact's distance, while mContact keeps the distance itself:
  // -0.05 gives -0.049. An exact 0 stays 0.
  r->mBestOverlap = contact.mDistance == 0 ? 0.0f : contact.mDistance + 0.001f;
  r->mEdge = 0;
  r->mHitFound = 1;
  r->mSet = 1;
  r->mNodeHit = 1;
  return 1;
}

// ---- the record ----

bool sCollision::ScrCollisionInfoCastConvex::begin(const KxVector3& start, const KxVector3& end, const KxGeometry& shape,
                                        TriangleInfo* out, const Param& param) {
  // Returns false for a shape other than a sphere or capsule; the record is then only partly
  // filled and must not be used for a walk.
  mShapeType = shape.getType();
  mStart = start;
  mWorldVector = end - start;
  mpResult = out;
  // Only the address is stored, so the parameters must outlive the record's use.
  mpParam = &param;
  mCastMargin = 0.01f;
  mpStartInUse = &mStart;
  mpMotionInUse = &mWorldVector;
  if (mShapeType == KX_GEOM_SPHERE) {
    const KxSphere& s = static_cast<const KxGeomSphere&>(shape).mSphere;
    // Slot 0 keeps the world shape; slot 1 is overwritten by getShapeInUse with the copy for the
    // current space.
    mSphereGeom[0].mSphere = mSphereGeom[1].mSphere = mWorldSphere = s;
    mpSphereInUse = &mWorldSphere;
    mpWorldShape = &mSphereGeom[0];
    mpShape = &mSphereGeom[1];
    mLength[0] = mLength[1] = mLength[2] = s.r;
    const f32 half = s.r + 0.01f;
    mShapeBox = {KxVector3{s.x - half, s.y - half, s.z - half}, KxVector3{s.x + half, s.y + half, s.z + half}};
  } else if (mShapeType == KX_GEOM_CAPSULE) {
    const KxCapsule& k = static_cast<const KxGeomCapsule&>(shape).mCapsule;
    mCapsuleGeom[0].mCapsule = mCapsuleGeom[1].mCapsule = mWorldCapsule = k;
    mpCapsuleInUse = &mWorldCapsule;
    mpWorldShape = &mCapsuleGeom[0];
    mpShape = &mCapsuleGeom[1];
    mLength[0] = mLength[1] = mLength[2] = k.r;
  } else {
    return false;
  }
  resetContact();
  return true;
}

// Forgets the contact but leaves start, motion, shape and in-use pointers alone, so one record can
// be walked again. The end is worked out anew from start and motion.
void sCollision::ScrCollisionInfoCastConvex::resetContact() {
  mBestTime = mBestOverlap = kFloatMax;
  mHitFound = mNodeHit = mEdge = mBehind = mSet = 0;
  mContact = KxGeomContact();
  mHit.reset();
  mEnd = mStart + mWorldVector;
}

KxAABB sCollision::ScrCollisionInfoCastConvex::getWorldSweptBox() const {
  if (isSphere()) return sweptSphereBox(mStart + KxVector3{mWorldSphere.x, mWorldSphere.y, mWorldSphere.z},
                                        mWorldVector, mWorldSphere.r);
  return sweptCapsuleBox(mStart, mWorldCapsule, mWorldVector);
}

// Refreshes slot 1 at each call, because a begin may have switched spaces since. The pointer leads
// into the record, and the next call overwrites what it shows.
const KxGeometry* sCollision::ScrCollisionInfoCastConvex::getShapeInUse() {
  if (isSphere()) {
    mSphereGeom[1].mSphere = *mpSphereInUse;
    return &mSphereGeom[1];
  }
  mCapsuleGeom[1].mCapsule = *mpCapsuleInUse;
  return &mCapsuleGeom[1];
}

// ---- the single casts ----

const sCollision::TraverseCallback* sCollision::getCastCallback(u32 shapeType, bool sweep) {
  // The sweep table for spheres differs from this one only in having no polygon test. Capsules
  // have none either, so they use one table for both kinds.
  static const TraverseCallback sphereCast{&sCollision::testCastSpherePolygon, &sCollision::testCastSphereTriangle,
                                           &sCollision::beginCastSphereLocal,  &sCollision::beginCastSphereWorld,
                                           &sCollision::testCastNode,          &sCollision::testCastSphereCell};
  static const TraverseCallback sphereSweep{nullptr,
                                            &sCollision::testCastSphereTriangle,
                                            &sCollision::beginCastSphereLocal,
                                            &sCollision::beginCastSphereWorld,
                                            &sCollision::testCastNode,
                                            &sCollision::testCastSphereCell};
  static const TraverseCallback capsule{nullptr,
                                        &sCollision::testCastCapsuleTriangle,
                                        &sCollision::beginCastCapsuleLocal,
                                        &sCollision::beginCastCapsuleWorld,
                                        &sCollision::testCastNode,
                                        &sCollision::testCastCapsuleCell};
  if (shapeType == KX_GEOM_SPHERE) return sweep ? &sphereSweep : &sphereCast;
  if (shapeType == KX_GEOM_CAPSULE) return &capsule;
  return nullptr;
}

namespace {

u32 runCast(sCollision* system, KxVector3* end, const KxVector3& start, const KxGeometry& shape,
            sCollision::TriangleInfo* out, const sCollision::Param& param) {
  const sCollision::TraverseCallback* table = sCollision::getCastCallback(shape.getType(), false);
  CastRecord r;
  // end is checked before it is read as the target. On any of these failures 0 is returned and
  // *end keeps its value.
  if (!end || !table || !r.begin(start, *end, shape, out, param)) return 0;
  sCollision::TraverseParam walk;
  walk.mCallback[0] = *table;
  return system->finishCast(end, &r, &walk, r.getWorldSweptBox());
}

}  // namespace

// The sphere's own centre is an offset: the cast begins with it at start plus that centre. *end is
// the target on entry and the resting position after a hit.
u32 sCollision::castSphere(KxVector3* end, const KxVector3& start, const KxSphere& sphere, TriangleInfo* out,
                           const Param& param) {
  KxGeomSphere shape;
  shape.mSphere = sphere;
  return runCast(this, end, start, shape, out, param);
}

u32 sCollision::castCapsule(KxVector3* end, const KxVector3& start, const KxCapsule& capsule, TriangleInfo* out,
                            const Param& param) {
  KxGeomCapsule shape;
  shape.mCapsule = capsule;
  return runCast(this, end, start, shape, out, param);
}

u32 sCollision::castShape(KxVector3* end, const KxVector3& start, const KxGeometry* shape, TriangleInfo* out,
                          const Param& param) {
  if (!shape) return 0;
  if (shape->getType() == KX_GEOM_SPHERE)
    return castSphere(end, start, static_cast<const KxGeomSphere*>(shape)->mSphere, out, param);
  if (shape->getType() == KX_GEOM_CAPSULE)
    return castCapsule(end, start, static_cast<const KxGeomCapsule*>(shape)->mCapsule, out, param);
  return 0;
}

u32 sCollision::finishCast(KxVector3* end, ScrCollisionInfoCastConvex* record, TraverseParam* walk, const KxAABB& swept) {
  if (!end || !record || !walk || !record->mpParam) return 0;
  ScrCollisionInfoCastConvex& r = *record;
  // Turns away positions that are not finite, and also vectors so long that their squared length
  // overflows: a component of 2e19 squares to 4e38, beyond the largest float.
  if (!std::isfinite(r.mStart.dot(r.mStart)) || !std::isfinite(r.mWorldVector.dot(r.mWorldVector))) return 0;
  walk->mpSystem = this;
  walk->mpParam = r.mpParam;
  walk->mpInfo = &r;
  r.resetContact();
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  {
    // Threads without a slot of their own share its scratch box: they take turns from here.
    const SlotLock lock{slot};
    // The box belongs to the slot, not to the cast, so the lock must be held until the walk is
    // over.
    KxGeomAABB* box = getScratchAABB(slot, 0);
    box->mAABB = swept;
    traverseAll(box, walk);
  }
  // Called after the lock is released, so the hit callback in there runs without it.
  return endCast(end, &r);
}

u32 sCollision::endCast(KxVector3* end, ScrCollisionInfoCastConvex* record) {
  if (!end || !record || !record->mSet) return 0;
  ScrCollisionInfoCastConvex& r = *record;
  const KxVector3 start = r.mStart;
  TriangleInfo* out = r.mpResult;
  // Runs before the contact is taken to world space, so for a transformed mesh the callback sees
  // mesh-space values in the record.
  if (r.mpParam) r.mpParam->callHitCallback(&r, &r.mHit);
  KxVector3 n = r.mReverseDir;
  KxVector3 face{r.mHitPlane.nx, r.mHitPlane.ny, r.mHitPlane.nz};
  KxVector3 point = r.mHitPos;
  // The contact was found in mesh space. The point takes the full matrix, while the directions are
  // only turned and then brought back to length 1; a zero vector is left alone.
  if (r.mHit.mTransformed) {
    const KxMatrix& m = *r.mHit.mpMatrix;
    auto unit = [](KxVector3 a) {
      const f32 l2 = a.dot(a);
      return l2 > 0 ? a * (1.0f / std::sqrt(l2)) : a;
    };
    n = unit(m.transformNormal(n));
    face = unit(m.transformNormal(face));
    point = m.transformCoord(point);
  }
  *end = r.mContact.mTravel != 0 ? start + r.mWorldVector * r.mBestTime + n * 0.1f
                                 : start - n * (r.mContact.mDistance - 0.1f);
  if (out) {
    static_cast<SbcInfo&>(*out) = r.mHit;
    out->mHitPos = point;
    out->mHitDir = n;
    // Built anew from the world normal and point, since the plane in the record may still be in
    // mesh space.
    out->mPlane = {face.x, face.y, face.z, -face.dot(point)};
    out->mHitRate = r.mBestTime;
  }
  // Uses the height part of the face normal, so it has to follow the change to world space.
  u32 result = classifyHit(hitAttribute(r.mHit), face.y);
  if (r.mHit.isNode()) result |= 0x20;
  return result;
}
