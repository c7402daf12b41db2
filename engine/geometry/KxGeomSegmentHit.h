#pragma once
// Where a segment, followed from p0, first meets a sphere, a capsule, a box,
// an oriented box or a triangle. The segment casts against collision meshes
// (the touch pick) run the triangle test per candidate and the box test per
// cell. Free functions without state, allocating nothing. The horizontal
// plane's test, getHitSegmentPlaneXZ, lives in KxGeomPlaneContact.h.
//
// Outputs and records follow KxGeomLineHit.h (rec1 the segment's, normal into
// the partner; rec2 the partner's; after a false result they carry no
// meaning). t and rec1's travel are distances from p0, never fractions. A
// segment that starts inside reports where it leaves, still measured from p0;
// one with both ends inside reports p1. A segment too short for a direction
// (squared length below FLT_EPSILON; for the oriented box, length squared up
// to 0.001) is its point p0: inside gives the static contact with t 0, the
// partner's record in rec2; outside misses.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// rec2's travel as rec1's.
bool getHitSegmentSphere(const KxLineSegment& seg, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2);
// A start inside gives the static contact (t the segment's point nearest the
// axis, rec1's travel 0). A cap hit counts strictly between the ends, a side
// hit at them too. rec2's travel is the contact's axial position.
bool getHitSegmentCapsule(const KxLineSegment& seg, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2);
// rec2's travel 0 (the length when both ends are inside, the distance then
// that of the static segment contact).
bool getHitSegmentAABB(const KxLineSegment& seg, const KxAABB& box, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);
bool getHitSegmentOBB(const KxLineSegment& seg, const KxOBB& box, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
// The crossing inside the triangle (tolerance 0.01 in edge-product units). A
// segment lying in the plane (within 0.001) hits where it crosses an edge,
// never when it lies wholly inside. The records are written also when the
// crossing lies outside.
bool getHitSegmentTriangle(const KxLineSegment& seg, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                           KxContactInfo* rec2);
