#pragma once
// The contact record every pair test fills, one per shape, seen from that shape.
#include <cmath>

#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"

struct KxGeomContact {
  KxVector3 mPos;     // on the record's own surface (the closest point when apart)
  KxVector3 mNormal;  // unit, from the record's shape towards the other one
  f32 mDistance = KX_FLT_MAX;  // signed separation: negative is the penetration depth
  f32 mTravel = 0;   // along the path or motion; 0 for static tests
  bool mHit = false;
};

// The pair tests that call the record by its other name share this one type.
using KxContactInfo = KxGeomContact;

// Writes a whole record; a null record (the caller wants the answer only) is left alone.
inline void fillContact(KxGeomContact* rec, const KxVector3& pos, const KxVector3& normal, f32 distance, bool hit,
                        f32 travel = 0) {
  if (!rec) return;
  rec->mPos = pos;
  rec->mNormal = normal;
  rec->mDistance = distance;
  rec->mTravel = travel;
  rec->mHit = hit;
}

// The axis (0 x, 1 y, 2 z) of the largest of three values; a tie goes to the
// later axis, so every test picks the same face or edge of a box.
inline u32 getLargestAxis(f32 x, f32 y, f32 z) {
  if (z >= y && z >= x) return 2;
  return y >= x ? 1 : 0;
}

// Whether every value a test reads is finite; the sweeps answer false for
// the rest before they divide or loop on it. Pad words are not read.
inline bool isFiniteValue(f32 a) { return std::isfinite(a); }
inline bool isFiniteValue(const KxVector3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline bool isFiniteValue(const KxSphere& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.r);
}
inline bool isFiniteValue(const KxCapsule& c) { return isFiniteValue(c.p0) && isFiniteValue(c.p1) && std::isfinite(c.r); }
inline bool isFiniteValue(const KxAABB& b) { return isFiniteValue(b.minpos) && isFiniteValue(b.maxpos); }
inline bool isFiniteValue(const KxOBB& b) {
  for (const auto& row : b.coord.m)
    for (u32 k = 0; k < 3; ++k)
      if (!std::isfinite(row[k])) return false;
  return isFiniteValue(b.extent);
}
inline bool isFiniteValue(const KxTriangle& t) { return isFiniteValue(t.p0) && isFiniteValue(t.p1) && isFiniteValue(t.p2); }
inline bool isFiniteValue(const KxRect3DXZ& q) {
  for (const auto& c : q.corner)
    if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
  return std::isfinite(q.y);
}
inline bool isFiniteValue(const KxRect3DCollision& q) {
  return isFiniteValue(q.p0) && isFiniteValue(q.p1) && isFiniteValue(q.p2) && isFiniteValue(q.p3) &&
         std::isfinite(q.plane.nx) && std::isfinite(q.plane.ny) && std::isfinite(q.plane.nz) &&
         std::isfinite(q.plane.dist) && isFiniteValue(q.edgeU) && isFiniteValue(q.edgeV) && isFiniteValue(q.axisU) &&
         isFiniteValue(q.axisV);
}
template <class... T>
bool areFinite(const T&... values) {
  return (isFiniteValue(values) && ...);
}
