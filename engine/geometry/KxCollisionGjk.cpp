/*
 * Reduces a GJK simplex to the feature nearest the origin, recovers closest points on the two
 * shapes from it, and wraps the cast loop in queries on pairs of convex shapes. Cast queries go
 * through castPair, which runs castConvex and then getClosestPoints on the same simplex; a pair
 * touching at fraction 0 has no usable contact yet and can be passed on to calcPenetration. Each
 * simplex vertex keeps its difference point and both support points in one slot, so the three
 * arrays must be reordered together. The triangle routines at the end serve both the simplex
 * reduction and the closest point recovery.
 */
#include "engine/geometry/KxCollisionGjk.h"

#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(KxCollisionGjk, KxObject, 0);

namespace {

f32 lengthSq(const KxVector3& v) { return v.dot(v); }

// The vertices of a triangle region, as indices 0 (a), 1 (b), 2 (c).
struct RegionVertices {
  // Only the first count entries of index mean anything; the zeros after them are padding.
  u32 count;
  u32 index[3];
};
// Indexed by the region number getClosestPointTriangleOrigin returns, so the row order must follow
// that numbering: region 4, edge bc, gives {1, 2}, and region 5, vertex b, gives {1}.
constexpr RegionVertices kRegionVertices[7] = {
    {3, {0, 1, 2}}, {2, {0, 1, 0}}, {2, {0, 2, 0}}, {1, {0, 0, 0}}, {2, {1, 2, 0}}, {1, {1, 0, 0}}, {1, {2, 0, 0}},
};

// A segment's point at a distance from p0; a point-like segment is its p0.
KxVector3 pointAlong(const KxLineSegment& s, f32 along) { return s.p0 + (s.p1 - s.p0).normalized() * along; }
// The negated comparison makes a NaN length count as point-like too, which keeps such a segment
// away from the normalisation in pointAlong.
bool isPointLike(const KxLineSegment& s) { return !(lengthSq(s.p1 - s.p0) >= KX_FLT_EPSILON); }

}  // namespace

// ---- the simplex ----

void KxGjkSimplex::reset() {
  mCount = 0;
  mV = KxVector3();
  mLast = KxVector3::MAX;
  mClosestValid = false;
  mNeedsUpdate = true;
}

void KxGjkSimplex::reset(f32 vertexThreshold) {
  // The plain reset leaves the threshold alone, so a simplex can be emptied in mid-query without
  // losing its setting.
  reset();
  mVertexThreshold = vertexThreshold;
}

bool KxGjkSimplex::addVertex(const KxVector3& w, const KxVector3& a, const KxVector3& b) {
  mLast = w;
  mNeedsUpdate = true;
  const f32 t = mVertexThreshold;
  switch (mCount) {
    case 0: break;
    case 1:
      // The comparison is inclusive, so an exact duplicate is refused even with a threshold of 0.
      if (std::fabs(w.x - mW[0].x) <= t && std::fabs(w.y - mW[0].y) <= t && std::fabs(w.z - mW[0].z) <= t)
        return false;
      break;
    case 2:
      // The squared distance is compared with the unsquared threshold: 0.001 refuses points closer
      // than about 0.032 to the segment.
      if (getClosestPointSegment({mW[0], mW[1]}, w, nullptr) < t) return false;
      break;
    case 3: {
      // With a unit normal, the difference of the two dot products below is the distance of w from
      // the plane.
      const KxVector3 n = (mW[1] - mW[0]).cross(mW[2] - mW[0]).normalized();
      if (std::fabs(n.dot(w) - n.dot(mW[0])) < t) return false;
      break;
    }
    default: return false;  // four vertices enclose all the simplex can
  }
  mW[mCount] = w;
  mA[mCount] = a;
  mB[mCount] = b;
  ++mCount;
  return true;
}

void KxGjkSimplex::keep(const u32* slots, u32 count) {
  // Copies are taken first because a slot may be overwritten before it is read: for slots {0, 3,
  // 1}, writing slot 1 in place would destroy the vertex that slot 2 needs.
  KxVector3 w[4], a[4], b[4];
  for (u32 i = 0; i < count; ++i) {
    w[i] = mW[slots[i]];
    a[i] = mA[slots[i]];
    b[i] = mB[slots[i]];
  }
  for (u32 i = 0; i < count; ++i) {
    mW[i] = w[i];
    mA[i] = a[i];
    mB[i] = b[i];
  }
  mCount = count;
}

void KxGjkSimplex::solveSegment(KxVector3& v) {
  const KxVector3 a = mW[0], e = mW[1] - a;
  // t is the origin's projection on the segment, scaled by ee, so the end tests need no division.
  // For (-1, 2, 0) and (3, 2, 0), e is (4, 0, 0), t is 4 and ee is 16, which gives the weight 0.25
  // and v = (0, 2, 0).
  const f32 t = -a.dot(e), ee = e.dot(e);
  // Two equal vertices are one; their segment has no direction to divide by.
  if (t < 0 || !(ee > 0)) {
    // Vertex 0 is already in slot 0, so lowering the count is enough to drop the other one.
    mCount = 1;
    v = a;
  } else if (t > ee) {
    const u32 second = 1;
    keep(&second, 1);
    v = mW[0];
  } else {
    v = a + e * (t / ee);
  }
  mClosestValid = true;
}

u32 KxGjkSimplex::solveTriangle(KxVector3& v, KxVector3 a, KxVector3 b, KxVector3 c) {
  const u32 region = getClosestPointTriangleOrigin(v, a, b, c);
  const RegionVertices& kept = kRegionVertices[region];
  // The region's indices are used directly as slots, so a, b and c must be the vertices in slots
  // 0, 1 and 2, in that order.
  keep(kept.index, kept.count);
  mClosestValid = true;
  return region;
}

bool KxGjkSimplex::solveTetrahedron(KxVector3& v, const KxVector3& w0, const KxVector3& w1, const KxVector3& w2,
                                    const KxVector3& w3) {
  // The arguments may refer to mW itself, as they do in rayCast, so all reading of them has to
  // finish before keep() rearranges the slots.
  const KxVector3* w[4] = {&w0, &w1, &w2, &w3};
  // Each face's vertex slots and the slot opposite it, in the order tested.
  static constexpr u32 kFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
  f32 best = KX_FLT_MAX;
  KxVector3 bestPoint;
  u32 bestFace = 4, bestRegion = 0;
  for (u32 f = 0; f < 4; ++f) {
    const KxVector3 &a = *w[kFaces[f][0]], &b = *w[kFaces[f][1]], &c = *w[kFaces[f][2]], &d = *w[kFaces[f][3]];
    const KxVector3 n = (b - a).cross(c - a);
    // Outside when the origin and the opposite vertex are not strictly on one side.
    if ((-a).dot(n) * (d - a).dot(n) > 0) continue;
    KxVector3 p;
    const u32 region = getClosestPointTriangleOrigin(p, a, b, c);
    const f32 sq = lengthSq(p);
    if (sq < best) {
      best = sq;
      bestPoint = p;
      bestFace = f;
      bestRegion = region;
    }
  }
  if (bestFace == 4) return false;  // inside every face
  const RegionVertices& kept = kRegionVertices[bestRegion];
  u32 slots[3];
  // Translates triangle indices into simplex slots: face 2 is {0, 3, 1}, so its region 4, with
  // indices 1 and 2, keeps slots 3 and 1.
  for (u32 i = 0; i < kept.count; ++i) slots[i] = kFaces[bestFace][kept.index[i]];
  keep(slots, kept.count);
  v = bestPoint;
  mClosestValid = true;
  return true;
}

void KxGjkSimplex::getClosestPoints(KxVector3& pA, KxVector3& pB, KxVector3& aToB, KxVector3& bToA,
                                    const KxVector3& offsetA, const KxVector3& offsetB) const {
  KxVector3 a[4], b[4];
  const u32 n = mCount < 4 ? mCount : 4;
  for (u32 i = 0; i < n; ++i) {
    a[i] = mA[i] + offsetA;
    b[i] = mB[i] + offsetB;
  }
  switch (n) {
    case 0:
      pA = KxVector3();
      pB = KxVector3();
      break;
    case 1:
      pA = a[0];
      pB = b[0];
      break;
    case 2: {
      const KxLineSegment sa{a[0], a[1]}, sb{b[0], b[1]};
      // A point-like segment has no direction for pointAlong, so its p0 stands for it and only the
      // other segment is searched.
      if (isPointLike(sa)) {
        pA = a[0];
        f32 along = 0;
        if (isPointLike(sb)) pB = b[0];
        else {
          getClosestPointSegment(sb, a[0], &along);
          pB = pointAlong(sb, along);
        }
      } else if (isPointLike(sb)) {
        f32 along = 0;
        getClosestPointSegment(sa, b[0], &along);
        pA = pointAlong(sa, along);
        pB = b[0];
      } else {
        f32 ta = 0, tb = 0;
        getDistSqSegmentSegment(sa, sb, &ta, &tb, 0.001f);
        pA = pointAlong(sa, ta);
        pB = pointAlong(sb, tb);
      }
      break;
    }
    case 3: {
      KxGeomContact ra, rb;
      getClosestPointsTriangleTriangle({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, &ra, &rb);
      pA = ra.mPos;
      pB = rb.mPos;
      break;
    }
    default: {
      static constexpr u32 kFaces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
      f32 best = KX_FLT_MAX;
      // These points remain the answer if no face pair measures below the largest float.
      pA = a[0];
      pB = b[0];
      for (const auto& fb : kFaces)
        for (const auto& fa : kFaces) {
          KxGeomContact ra, rb;
          getClosestPointsTriangleTriangle({a[fa[0]], a[fa[1]], a[fa[2]]}, {b[fb[0]], b[fb[1]], b[fb[2]]}, &ra, &rb);
          if (ra.mDistance < best) {
            best = ra.mDistance;
            pA = ra.mPos;
            pB = rb.mPos;
          }
        }
      break;
    }
  }
  aToB = pB - pA;
  bToA = pA - pB;
}

// ---- the cast ----

bool KxCollisionGjk::castConvex(KxGjkPair& pair, const KxVector3& motion, KxGjkSimplex& s, KxGeomContact* outA,
                                KxGeomContact* outB) const {
  if (!pair.mpA || !pair.mpB) return false;
  return rayCast(
      pair,
      [](KxGjkPair& p, const KxVector3& d) {
        p.mSupportA = p.mpA->getSupport(d);
        // B is asked along -d because the farthest point of A - B along d is A's farthest along d
        // minus B's farthest along -d.
        p.mSupportB = p.mpB->getSupport(-d);
      },
      motion, s, outA, outB);
}

// ---- the generic convex pair ----

namespace {

void convexSupport(KxGjkPair& p, const KxVector3& d) {
  p.mSupportA = p.mpA->getSupport(d);
  p.mSupportB = p.mpB->getSupport(-d);
}

}  // namespace

bool KxCollisionGjk::calcPenetration(const KxGeomConvex* a, const KxGeomConvex* b, KxGeomContact* recA,
                                     KxGeomContact* recB) {
  if (!a || !b) return false;
  KxGjkPair pair;
  pair.mpA = a;
  pair.mpB = b;
  // Every outcome other than a hit becomes false, so the return value alone does not tell a
  // separated pair from a failed expansion; the records do.
  return gjkPenetrationPair(*this, pair, convexSupport, a->getCenter(), b->getCenter(), recA, recB) ==
         KX_PENETRATION_HIT;
}

namespace {

// The cast from A's view along `ray` (B's motion relative to A); t = 0 is a
// pair touching at the start. False on a miss, records then the miss.
bool castPair(const KxCollisionGjk& solver, KxGjkPair& pair, const KxVector3& ray, const KxVector3& motionA,
              const KxVector3& motionB, KxGeomContact* recA, KxGeomContact* recB, f32& t) {
  KxGjkSimplex s;
  // rayCast resets the simplex with the threshold already stored in it, so the solver's tolerance
  // has to be put there before the cast.
  s.reset(solver.mVertexTolerance);
  KxGeomContact ca, cb;
  if (!solver.castConvex(pair, ray, s, &ca, &cb)) {
    // castConvex leaves its records untouched on a miss, so the miss is written here, with travel
    // 1 for the whole motion.
    fillContact(recA, KxVector3(), KxVector3(), 0, false, 1);
    fillContact(recB, KxVector3(), KxVector3(), 0, false, 1);
    return false;
  }
  t = ca.mTravel;
  if (t != 0) {
    KxVector3 pA, pB, aToB, bToA;
    // The support points belong to the shapes at their starting places, and the cast reports no
    // position. Moving each shape's points by its own motion times t puts them where the contact
    // happens.
    s.getClosestPoints(pA, pB, aToB, bToA, motionA * t, motionB * t);
    fillContact(recA, pA, ca.mNormal, 0, true, t);
    fillContact(recB, pB, cb.mNormal, 0, true, t);
  } else {
    if (recA) *recA = ca;
    if (recB) *recB = cb;
  }
  return true;
}

}  // namespace

bool KxCollisionGjk::castGeometry(const KxGeomConvex* a, const KxGeomConvex* b, const KxVector3& motion,
                                  KxGeomContact* recA, KxGeomContact* recB, bool penetration) {
  if (!a || !b) return false;
  KxGjkPair pair;
  pair.mpA = a;
  pair.mpB = b;
  f32 t = 0;
  // B's motion relative to A is zero minus A's motion, hence the negated ray; the unnegated motion
  // is still passed on to move A's points.
  if (!castPair(*this, pair, -motion, motion, KxVector3(), recA, recB, t)) return false;
  // The exact comparison works because the cast's fraction starts at 0 and stays there unless the
  // ray advances. The penetration query may rewrite the records, but its answer is ignored: the
  // cast still counts as a hit.
  if (t == 0 && penetration) calcPenetration(a, b, recA, recB);
  return true;
}

bool KxCollisionGjk::sweepGeometry(const KxGeomConvex* a, const KxGeomConvex* b, const KxVector3& motionA,
                                   const KxVector3& motionB, KxGeomContact* recA, KxGeomContact* recB) {
  if (!a || !b) return false;
  KxGjkPair pair;
  pair.mpA = a;
  pair.mpB = b;
  f32 t = 0;
  // With A moving (2, 0, 0) and B (-1, 0, 0) the ray is (-3, 0, 0); a contact at t = 0.5 then
  // moves A's points by 1 and B's by -0.5 along x.
  if (!castPair(*this, pair, motionB - motionA, motionA, motionB, recA, recB, t)) return false;
  // Unlike castGeometry, this returns the penetration query's own answer, so a touching start can
  // still end in false.
  if (t == 0) return calcPenetration(a, b, recA, recB);
  return true;
}

// ---- closest points of triangles ----

u32 getClosestPointTriangleOrigin(KxVector3& out, const KxVector3& a, const KxVector3& b, const KxVector3& c) {
  const KxVector3 ab = b - a, ac = c - a;
  auto ratio = [](f32 num, f32 den) { return den != 0 ? num / den : 0.0f; };
  // Each pair d1/d2, d3/d4 and d5/d6 projects the origin, seen from a, b and c in turn, on ab and
  // ac. Their signs select the region.
  const f32 d1 = -ab.dot(a), d2 = -ac.dot(a);
  if (d1 <= 0 && d2 <= 0) {
    out = a;
    return 3;
  }
  const f32 d3 = -ab.dot(b), d4 = -ac.dot(b);
  if (d3 >= 0 && d4 <= d3) {
    out = b;
    return 5;
  }
  // vc, vb and va are the unnormalised barycentric weights of c, b and a. One that is not positive
  // puts the origin on or beyond the edge opposite that vertex.
  const f32 vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    // For a = (-1, 1, 0) and b = (3, 1, 0), d1 is 4 and d3 is -12, so s = 4 / 16 = 0.25 and the
    // point is (0, 1, 0).
    const f32 s = ratio(d1, d1 - d3);
    if (s < 0) {
      out = a;
      return 3;
    }
    out = a + ab * s;
    return 1;
  }
  const f32 d5 = -ab.dot(c), d6 = -ac.dot(c);
  if (d6 >= 0 && d5 <= d6) {
    out = c;
    return 6;
  }
  const f32 vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const f32 s = ratio(d2, d2 - d6);
    if (s < 0) {
      out = a;
      return 3;
    }
    out = a + ac * s;
    return 2;
  }
  const f32 va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const f32 s = ratio(d4 - d3, (d4 - d3) + (d5 - d6));
    if (s < 0) {
      out = b;
      return 5;
    }
    out = b + (c - b) * s;
    return 4;
  }
  // Inside the face the weights are scaled to sum to 1, a taking what b and c leave. A zero sum
  // gives k = 0, so the point is a while the region stays 0.
  const f32 k = ratio(1, va + vb + vc);
  out = a + ab * (vb * k) + ac * (vc * k);
  return 0;
}

u32 getTriangleDegeneracy(const KxTriangle& t, bool stopAtFirst) {
  const KxVector3 e01 = t.p1 - t.p0, e12 = t.p2 - t.p1, e20 = t.p0 - t.p2;
  const f32 l01 = e01.length(), l12 = e12.length(), l20 = e20.length();
  u32 flags = 0;
  // Returning stopAtFirst lets each test below both record its flag and decide whether to leave:
  // without it, set() yields false and the checks go on collecting.
  auto set = [&](u32 flag) {
    flags |= flag;
    return stopAtFirst;
  };
  if (!(l01 < 500000 && l12 < 500000 && l20 < 500000) && set(1)) return flags;
  if ((l01 < KX_FLT_EPSILON || l12 < KX_FLT_EPSILON || l20 < KX_FLT_EPSILON) && set(2)) return flags;
  const f32 lengths = l01 * l12;
  // The check for positive lengths avoids a division by zero when an edge has no length.
  if (lengths > 0 && std::fabs(e01.dot(e12)) / lengths >= 0.99999988f && set(8)) return flags;
  const KxVector3 e02 = t.p2 - t.p0;
  // This measures size as well as shape: a right triangle with legs 0.05 and 0.1 has a squared
  // cross product of 0.000025 and is flagged although its angles are fine.
  if (lengthSq(e01.cross(e02)) < 0.0001f && set(4)) return flags;
  const f32 d = e01.dot(e02);
  if (lengthSq(e01) * lengthSq(e02) - d * d == 0) set(16);
  return flags;
}

bool getClosestPointsTriangleTriangle(const KxTriangle& ta, const KxTriangle& tb, KxGeomContact* outA,
                                      KxGeomContact* outB) {
  const KxVector3 va[3] = {ta.p0, ta.p1, ta.p2}, vb[3] = {tb.p0, tb.p1, tb.p2};
  f32 best = KX_FLT_MAX;
  KxVector3 pa = va[0], pb = vb[0];
  for (u32 i = 0; i < 3; ++i) {
    // The modulo closes the loop, so i = 2 gives the edge from p2 back to p0.
    const KxLineSegment ea{va[i], va[(i + 1) % 3]};
    for (u32 j = 0; j < 3; ++j) {
      const KxLineSegment eb{vb[j], vb[(j + 1) % 3]};
      KxVector3 qa = ea.p0, qb = eb.p0;
      f32 sq;
      if (isPointLike(ea) && isPointLike(eb)) {
        sq = lengthSq(qb - qa);
      } else if (isPointLike(ea)) {
        f32 along = 0;
        sq = getClosestPointSegment(eb, qa, &along);
        qb = pointAlong(eb, along);
      } else if (isPointLike(eb)) {
        f32 along = 0;
        sq = getClosestPointSegment(ea, qb, &along);
        qa = pointAlong(ea, along);
      } else {
        f32 sa = 0, sb = 0;
        sq = getDistSqSegmentSegment(ea, eb, &sa, &sb, 0.001f);
        qa = pointAlong(ea, sa);
        qb = pointAlong(eb, sb);
      }
      // The root is taken here because best is later compared with mDistance, which is not
      // squared.
      const f32 dist = std::sqrt(sq);
      if (best > dist) {
        best = dist;
        pa = qa;
        pb = qb;
      }
    }
  }
  // Only a triangle without faults has its face tested; for any other, the edge pairs above have
  // to supply the answer.
  if (getTriangleDegeneracy(tb, true) == 0)
    for (const KxVector3& p : va) {
      KxGeomContact rec;
      isHitTrianglePointContact(tb, p, &rec);
      if (best > rec.mDistance) {
        best = rec.mDistance;
        pa = p;
        pb = rec.mPos;
      }
    }
  if (getTriangleDegeneracy(ta, true) == 0)
    for (const KxVector3& q : vb) {
      KxGeomContact rec;
      isHitTrianglePointContact(ta, q, &rec);
      if (best > rec.mDistance) {
        best = rec.mDistance;
        pa = rec.mPos;
        pb = q;
      }
    }
  // Direction and length are taken afresh from the chosen points, so the records agree with their
  // positions even where best came from a point contact's own distance.
  const KxVector3 d = pb - pa;
  const f32 len = d.length();
  const bool touching = len < KX_FLT_EPSILON;
  const KxVector3 dir = d.normalized();
  if (outA) *outA = {pa + KxVector3(), dir, len, 0, touching};
  if (outB) *outB = {pb + KxVector3(), -dir, len, 0, touching};
  return touching;
}
