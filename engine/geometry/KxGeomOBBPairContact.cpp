/*
 * Tests two oriented boxes for separation and derives the contact from the axis that decides. Pair
 * first gathers the axes, extents and relative rotation that every axis value is computed from.
 * Boolean mode needs just the signs of those values, while contact mode picks the axis with the
 * largest one: a face axis leads to faceContact, which clips the opposing face against the
 * reference box, and a cross axis leads to crossContact, which works on one edge of each box.
 * Index 0 stands for box A and 1 for box B, and the normal n runs from A to B throughout, so B's
 * record gets its negative.
 */
#include "engine/geometry/KxGeomOBBPairContact.h"

#include <cmath>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOBBContact.h"

namespace {

// Cross axes closer than this to parallel measure nothing.
constexpr f32 kParallelSq = 1.0000001e-6f;
// A cross axis must beat the best face axis clearly to be chosen.
constexpr f32 kCrossPreference = 1.05f;
// Four face corners gain at most one point per clip, five clips in all.
constexpr u32 kClipCapacity = 4 + 5;

KxVector3 turn(const KxMatrix& m, const KxVector3& v) { return m.transformNormal(v); }
KxVector3 row(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
f32 at(const KxVector3& v, u32 k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

void fill(KxContactInfo& rec, const KxVector3& pos, const KxVector3& normal, f32 distance, bool hit) {
  fillContact(&rec, pos, normal, distance, hit);
}

// What both modes measure of a pair.
struct Pair {
  // Borrowed from the caller: both boxes must outlive the Pair.
  const KxOBB* box[2];
  KxMatrix inv[2];
  KxVector3 axis[2][3], centre[2];
  f32 ext[2][3];
  f32 g[3][3];  // A's axis i in B's frame, component j
  // The offset from A's centre to B's, once in A's frame and once in B's.
  f32 tA[3], tB[3];

  Pair(const KxOBB& a, const KxOBB& b) : box{&a, &b} {
    for (u32 s = 0; s < 2; ++s) {
      inv[s].inverse(box[s]->coord);
      // The rows of coord are the box's axes in world space, and row 3 is its centre.
      for (u32 k = 0; k < 3; ++k) axis[s][k] = row(box[s]->coord, k);
      centre[s] = row(box[s]->coord, 3);
      ext[s][0] = box[s]->extent.x;
      ext[s][1] = box[s]->extent.y;
      ext[s][2] = box[s]->extent.z;
    }
    for (u32 i = 0; i < 3; ++i) {
      // With the axis made unit, g[i][j] is the cosine between A's axis i and B's axis j, and its
      // absolute value is the share of one box's extent that falls on the other's axis.
      const KxVector3 v = turn(inv[1], axis[0][i]).normalized();
      g[i][0] = v.x;
      g[i][1] = v.y;
      g[i][2] = v.z;
    }
    const KxVector3 t = centre[1] - centre[0];
    const KxVector3 ta = turn(inv[0], t), tb = turn(inv[1], t);
    tA[0] = ta.x, tA[1] = ta.y, tA[2] = ta.z;
    tB[0] = tb.x, tB[1] = tb.y, tB[2] = tb.z;
  }
  // Distance of the centres along A's axis i less both half widths: positive means a gap, negative
  // an overlap. Two aligned boxes of half width 1 whose centres are 1.5 apart give 1.5 - 2 = -0.5.
  f32 faceA(u32 i) const {
    const f32* b = ext[1];
    return std::fabs(tA[i]) - (ext[0][i] + b[0] * std::fabs(g[i][0]) + b[1] * std::fabs(g[i][1]) +
                               b[2] * std::fabs(g[i][2]));
  }
  // The same measure on B's axis j, so g is read down a column instead of along a row.
  f32 faceB(u32 j) const {
    const f32* a = ext[0];
    return std::fabs(tB[j]) - (ext[1][j] + a[0] * std::fabs(g[0][j]) + a[1] * std::fabs(g[1][j]) +
                               a[2] * std::fabs(g[2][j]));
  }
  // Unnormalised: the cross axis's length is |L|.
  f32 cross(u32 i, u32 j, f32* ref) const {
    // An axis at right angles to both A's axis i and B's axis j gets nothing from those two
    // extents, which leaves two terms for each box. Because the value is scaled by |L|, its sign
    // can be used at once, but its size compares with a face value only after division by |L|. The
    // signed projection p goes out through `ref` so that the normal can be oriented later.
    const u32 i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    const f32 p = tA[i2] * g[i1][j] - tA[i1] * g[i2][j];
    if (ref) *ref = p;
    return std::fabs(p) - (ext[0][i1] * std::fabs(g[i2][j]) + ext[0][i2] * std::fabs(g[i1][j]) +
                           ext[1][j1] * std::fabs(g[i][j2]) + ext[1][j2] * std::fabs(g[i][j1]));
  }
  // e_i x (column j of G), in A's frame.
  KxVector3 crossAxis(u32 i, u32 j) const {
    const u32 i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    f32 l[3] = {0, 0, 0};
    l[i1] = -g[i2][j];
    l[i2] = g[i1][j];
    return {l[0], l[1], l[2]};
  }
};

u32 largest(const f32 v[3]) { return getLargestAxis(v[0], v[1], v[2]); }

// getClosestPointOBB with the inverse the pair already holds.
f32 closestPointOBB(const KxOBB& box, const KxMatrix& inv, const KxVector3& p, KxVector3& closest) {
  const KxVector3 local = inv.transformCoord(p);
  const f32 e[3] = {box.extent.x, box.extent.y, box.extent.z};
  f32 c[3] = {local.x, local.y, local.z};
  for (u32 k = 0; k < 3; ++k) {
    // Clamping gives the nearest point of the box; a point inside stays where it is, and its
    // distance is 0.
    if (c[k] > e[k]) c[k] = e[k];
    else if (c[k] < -e[k]) c[k] = -e[k];
  }
  const KxVector3 clamped(c[0], c[1], c[2]), d = local - clamped;
  closest = box.coord.transformCoord(clamped);
  return d.dot(d);
}

// The face contact with box `ref` holding the reference face `r` and normal
// nR (pointing towards the incident box), n being record A's normal.
void faceContact(const Pair& p, u32 ref, u32 r, const KxVector3& n, bool hit, KxContactInfo& recA,
                 KxContactInfo& recB) {
  const u32 inc = 1 - ref;
  // From here on everything is seen from the reference box, so n is reversed when that box is B.
  const KxVector3 nR = ref == 0 ? n : -n;
  const KxVector3 cR = p.centre[ref];
  const KxVector3 local = turn(p.inv[inc], nR);
  // The incident face is the one whose axis is closest to parallel with the reference normal; gi
  // and hi are the two axes that span it.
  const u32 f = getLargestAxis(std::fabs(local.x), std::fabs(local.y), std::fabs(local.z));
  const u32 gi = f == 0 ? 1 : 0, hi = f == 2 ? 1 : 2;
  const KxVector3* ia = p.axis[inc];
  const f32* ie = p.ext[inc];
  // The incident face looks back at the reference face.
  const f32 faceSign = at(local, f) >= 0 ? -1.0f : 1.0f;
  // The corners are kept relative to the reference box's centre, so the clip planes below need
  // just its extents as distances.
  const KxVector3 face = p.centre[inc] - cR + ia[f] * (faceSign * ie[f]);
  const KxVector3 eg = ia[gi] * ie[gi], eh = ia[hi] * ie[hi];
  // The corners run round the face in order, which the clipping relies on: it treats neighbouring
  // entries as edges.
  const KxVector3 quad[4] = {face + eg + eh, face - eg + eh, face - eg - eh, face + eg - eh};

  if (hit) {
    // Two buffers take turns because clipping reads its input while writing its output, so the two
    // must not be the same array.
    KxVector3 buf[2][kClipCapacity];
    f32 val[kClipCapacity];
    const KxVector3* in = quad;
    u32 count = 4;
    const u32 u = r == 0 ? 1 : 0, w = r == 2 ? 1 : 2;
    const KxVector3* ra = p.axis[ref];
    const f32* re = p.ext[ref];
    // The normals of the four side planes point inwards, so points within the reference face's
    // outline are kept. The fifth plane keeps what lies below the face and must come last: its
    // values stay in `val` and are the depths that select the contact.
    const KxPlane planes[5] = {{-ra[u].x, -ra[u].y, -ra[u].z, re[u]}, {ra[u].x, ra[u].y, ra[u].z, re[u]},
                               {-ra[w].x, -ra[w].y, -ra[w].z, re[w]}, {ra[w].x, ra[w].y, ra[w].z, re[w]},
                               {-nR.x, -nR.y, -nR.z, re[r]}};
    bool left = true;
    for (u32 c = 0; c < 5 && left; ++c) {
      KxVector3* out = buf[c & 1];
      // `count` goes in by value and comes back by reference, so one variable can hold both the
      // old size and the new.
      left = clipPolygonByPlane(planes[c], in, count, out, val, kClipCapacity, count);
      in = out;
    }
    if (left) {
      u32 deepest = 0;
      for (u32 k = 1; k < count; ++k)
        if (val[k] > val[deepest]) deepest = k;
      const f32 v = val[deepest];
      if (v > -0.001f) {
        const KxVector3 x = cR + in[deepest];
        // x is a point of the incident box at depth v below the reference face, and a step of v
        // along nR lifts it onto that face. With a half width of 1 and a point at 0.7 along nR, v
        // is 0.3 and the recorded distance -0.3.
        fill(recA, ref == 0 ? x + n * v : x, n, -v, true);
        fill(recB, ref == 0 ? x : x + nR * v, -n, -v, true);
        return;
      }
    }
  }
  // Apart, or nothing deep enough: the incident corner closest to the
  // reference box.
  KxVector3 bestX, bestY;
  f32 bestQ = KX_FLT_MAX;
  bool any = false;
  for (const KxVector3& q : quad) {
    const KxVector3 x = cR + q;
    KxVector3 y;
    const f32 d = closestPointOBB(*p.box[ref], p.inv[ref], x, y);
    // The first corner is taken unconditionally; after that a later corner wins a tie.
    if (!any || d <= bestQ) {
      bestQ = d;
      bestX = x;
      bestY = y;
      any = true;
    }
  }
  const KxVector3 posA = ref == 0 ? bestY : bestX, posB = ref == 0 ? bestX : bestY;
  const KxVector3 v = posB - posA;
  const f32 len = v.length();
  // The normal runs from A's point to B's. When the points coincide there is no direction, so the
  // tiny difference is passed on undivided.
  const KxVector3 normal = len < KX_FLT_EPSILON ? v : KxVector3(v.x / len, v.y / len, v.z / len);
  fill(recA, posA, normal, len, hit);
  fill(recB, posB, -normal, len, hit);
}

// The support corner of box s along dir and the edge from it along axis k
// into the box.
KxLineSegment supportEdge(const Pair& p, u32 s, const KxVector3& dir, u32 k, KxVector3& edgeDir) {
  KxVector3 c = p.centre[s];
  // Each axis contributes the end lying further along `dir`; an axis at right angles to it takes
  // the minus end.
  for (u32 i = 0; i < 3; ++i) c = c + p.axis[s][i] * (dir.dot(p.axis[s][i]) > 0 ? p.ext[s][i] : -p.ext[s][i]);
  // The direction leads back from the chosen corner, so the edge of length 2 * ext stays on the
  // box.
  edgeDir = dir.dot(p.axis[s][k]) > 0 ? -p.axis[s][k] : p.axis[s][k];
  return {c, c + edgeDir * (2 * p.ext[s][k])};
}

void crossContact(const Pair& p, u32 i, u32 j, const KxVector3& n, f32 best, bool hit, KxContactInfo& recA,
                  KxContactInfo& recB) {
  KxVector3 dirA, dirB;
  const KxLineSegment edgeA = supportEdge(p, 0, n, i, dirA);
  const KxLineSegment edgeB = supportEdge(p, 1, -n, j, dirB);
  if (hit) {
    f32 tA = 0, tB = 0;
    // The parameters are lengths along the unit edge directions, so p0 + dir * t gives the closest
    // point on each edge.
    getClosestPointsSegmentSegment(edgeA, edgeB, &tA, &tB, 0.001f);
    fill(recA, edgeA.p0 + dirA * tA, n, best, true);
    fill(recB, edgeB.p0 + dirB * tB, -n, best, true);
    return;
  }
  // Apart: each edge against the other box, the nearer one decides.
  KxContactInfo e1, e2;
  f32 t1 = 0, t2 = 0;
  // Each record describes the box that was tested: e1 belongs to B and e2 to A. The other side
  // gets the point on its own edge and the opposite normal.
  isHitOBBSegmentContact(*p.box[1], edgeA, &e1, &t1);
  isHitOBBSegmentContact(*p.box[0], edgeB, &e2, &t2);
  if (e1.mDistance <= e2.mDistance) {
    fill(recA, edgeA.p0 + dirA * t1, -e1.mNormal, e1.mDistance, false);
    fill(recB, e1.mPos, e1.mNormal, e1.mDistance, false);
  } else {
    fill(recA, e2.mPos, e2.mNormal, e2.mDistance, false);
    fill(recB, edgeB.p0 + dirB * t2, -e2.mNormal, e2.mDistance, false);
  }
}

// Exactly parallel axes make a cross value of 0, which is not above 0, so such a pair cannot
// separate the boxes by mistake.
bool booleanMode(const Pair& p) {
  for (u32 i = 0; i < 3; ++i)
    if (p.faceA(i) > 0) return false;
  for (u32 j = 0; j < 3; ++j)
    if (p.faceB(j) > 0) return false;
  for (u32 i = 0; i < 3; ++i) {
    const f32 s0 = p.cross(i, 0, nullptr), s1 = p.cross(i, 1, nullptr), s2 = p.cross(i, 2, nullptr);
    if (s0 > 0 || s1 > 0 || s2 > 0) return false;
  }
  return true;
}

bool contactMode(const Pair& p, KxContactInfo& recA, KxContactInfo& recB) {
  f32 sA[3], sB[3], sE[3][3], ref[3][3];
  for (u32 k = 0; k < 3; ++k) {
    sA[k] = p.faceA(k);
    sB[k] = p.faceB(k);
  }
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) sE[i][j] = p.cross(i, j, &ref[i][j]);
  // The largest value is the widest gap when the boxes are apart and the shallowest overlap when
  // they meet.
  const u32 k = largest(sA), m = largest(sB);
  bool hit = !(sA[k] > 0) && !(sB[m] > 0);
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j)
      if (sE[i][j] > 0) hit = false;

  enum { FaceA, FaceB, Cross } kind = FaceA;
  f32 best = sA[k];
  // A tie between the boxes stays with A's face.
  if (sB[m] > best) {
    best = sB[m];
    kind = FaceB;
  }
  f32 crossMax = -KX_FLT_MAX;
  bool marked = false;
  u32 ci = 0, cj = 0;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) {
      const KxVector3 l = p.crossAxis(i, j);
      const f32 lq = l.dot(l);
      // The length is divided by below, so a cross axis close to zero has to be dropped before
      // that.
      if (!(lq > kParallelSq)) continue;
      const f32 v = sE[i][j] / std::sqrt(lq);
      if (v > crossMax) {
        crossMax = v;
        marked = true;
        ci = i;
        cj = j;
      } else if (v == crossMax) {
        // Two equal cross axes name no single edge pair.
        marked = false;
      }
    }
  // In overlap both values are negative. With a best face of -0.50, a cross axis of -0.40 gives
  // -0.42 and is chosen; one of -0.48 gives -0.504 and the face stays, which avoids an edge
  // contact for a negligible gain.
  if (marked && best < kCrossPreference * crossMax) {
    best = crossMax;
    kind = Cross;
  }

  KxVector3 n;
  f32 sign;
  if (kind == FaceA) {
    n = p.axis[0][k];
    sign = p.tA[k];
  } else if (kind == FaceB) {
    n = p.axis[1][m];
    sign = p.tB[m];
  } else {
    // The cross axis was built in A's frame, so A's coord takes it to world space.
    n = turn(p.box[0]->coord, p.crossAxis(ci, cj).normalized());
    sign = ref[ci][cj];
  }
  // `sign` is the centre offset projected on the axis; reversing a negative one makes n run from A
  // to B, as both contact builders expect.
  if (sign < 0) n = -n;

  if (kind == Cross) crossContact(p, ci, cj, n, best, hit, recA, recB);
  else faceContact(p, kind == FaceA ? 0 : 1, kind == FaceA ? k : m, n, hit, recA, recB);
  return hit;
}

}  // namespace

bool clipPolygonByPlane(const KxPlane& plane, const KxVector3* points, u32 count, KxVector3* outPoints,
                        f32* outValues, u32 capacity, u32& outCount) {
  outCount = 0;
  if (count == 0) return false;
  const KxVector3 n(plane.nx, plane.ny, plane.nz);
  auto emit = [&](const KxVector3& x, f32 v) {
    if (outCount >= capacity) return false;
    outPoints[outCount] = x;
    outValues[outCount] = v;
    ++outCount;
    return true;
  };
  // Starting from the last point makes the closing edge the first one handled.
  KxVector3 prev = points[count - 1];
  f32 dP = n.dot(prev) + plane.dist;
  for (u32 i = 0; i < count; ++i) {
    const KxVector3 q = points[i];
    const f32 dQ = n.dot(q) + plane.dist;
    // dP and dQ lie strictly on both sides wherever a crossing is taken.
    auto crossing = [&] { return prev + (q - prev) * (dP / (dP - dQ)); };
    // A point on the plane is kept as itself and adds no crossing, which would duplicate it. A
    // crossing divides the edge in the ratio of the distances: 1 and -3 give 1 / (1 + 3), a
    // quarter of the way.
    if (dP >= 0) {
      if (!emit(prev, dP)) return false;
      if (dP != 0 && dQ < 0 && !emit(crossing(), 0)) return false;
    } else if (dQ > 0) {
      if (!emit(crossing(), 0)) return false;
    }
    prev = q;
    dP = dQ;
  }
  return outCount > 0;
}

bool testOBBSeparatingAxes(const KxOBB& a, const KxOBB& b, KxContactInfo& recA, KxContactInfo& recB,
                           KxOBBAxisMode mode) {
  // Cleared before the mode is looked at, so in Boolean mode the flags stay false even for boxes
  // that meet; there the return value is the answer.
  recA.mHit = false;
  recB.mHit = false;
  const Pair p(a, b);
  return mode == KxOBBAxisMode::Boolean ? booleanMode(p) : contactMode(p, recA, recB);
}

bool isHitOBBOBBContact(const KxOBB& a, const KxOBB& b, KxContactInfo* recA, KxContactInfo* recB) {
  KxContactInfo ta, tb;
  const bool hit = testOBBSeparatingAxes(a, b, ta, tb, KxOBBAxisMode::Contact);
  if (recA) *recA = ta;
  if (recB) *recB = tb;
  return hit;
}

bool isHitAABBOBBContact(const KxAABB& a, const KxOBB& b, KxContactInfo* recA, KxContactInfo* recB) {
  const KxVector3 c = (a.minpos + a.maxpos) * 0.5f;
  // Identity rows with the centre in the last row; the half extents are the maximum corner less
  // the centre.
  const KxOBB box{KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), a.maxpos - c};
  return isHitOBBOBBContact(box, b, recA, recB);
}
