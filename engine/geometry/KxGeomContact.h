#pragma once
// The contact record every pair test fills, one per shape, seen from that shape.
#include "engine/core/KxMath.h"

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
