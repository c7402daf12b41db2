#pragma once
// Contact tests of points, lines, rays and segments against a plane and the
// horizontal plane y + d = 0, the line where two planes meet, and the first
// contact of a moving sphere or a segment with the horizontal plane. Free
// functions without state.
//
// Every record and output is optional (null: not written). Parameters along
// a segment are distances from p0, never fractions. A segment whose squared
// length is below FLT_EPSILON is answered as the point p0 (length 0).
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// True within 0.001 of the plane; the record holds the point's foot, the
// normal towards the point's side and the unsigned distance.
bool isHitPlanePointContact(const KxPlane& plane, const KxVector3& point, KxContactInfo* rec);
bool isHitPlaneXZPointContact(const KxPlaneXZ& plane, const KxVector3& point, KxContactInfo* rec);
// A line or ray within 0.001 of parallel counts as lying in the plane when its
// origin is that close (the line inclusive, the ray strict).
bool isHitLinePlaneContact(const KxLine& line, const KxPlane& plane, f32* lineParam, KxContactInfo* rec);
bool isHitRayPlaneContact(const KxRay& ray, const KxPlane& plane, f32* rayParam, KxContactInfo* rec);
// h0 and h1 get the signed distances of the ends. Without crossingPoint a
// segment with its ends strictly on both sides reports the shallower end's
// penetration; with it, the crossing point.
bool isHitPlaneSegmentContact(const KxPlane& plane, const KxLineSegment& seg, f32* h0, f32* h1,
                              KxContactInfo* rec, f32* segParam, bool crossingPoint);
// A crossing segment reports its shallower end, the normal towards the rest.
bool isHitSegmentPlaneXZContact(const KxLineSegment& seg, const KxPlaneXZ& plane, f32* segParam,
                                KxContactInfo* rec);
// False (nothing written) for planes facing the same way; opposite normals
// give a zero direction. The line's from is its point nearest the origin.
bool getPlanePlaneIntersection(const KxPlane& a, const KxPlane& b, KxLine* out);

// A sphere moved by `motion` against the horizontal plane: a sphere already
// within its radius answers with the static contact (travel not written);
// otherwise the travel of the centre to the first touch, the records holding
// the touching point on the plane (the sphere's normal towards the plane, the
// plane's towards the sphere's side). Motions with |y| < 0.001 never arrive.
bool sweepSpherePlaneXZ(const KxSphere& sphere, const KxPlaneXZ& plane, const KxVector3& motion, f32* travel,
                        KxContactInfo* recSphere, KxContactInfo* recPlane);
// The first point of the segment on the horizontal plane, as a length from
// p0; the segment's normal points along the plane's side opposite p0, the
// plane's towards p0. A segment with |dy| < 0.001 never hits.
bool getHitSegmentPlaneXZ(const KxLineSegment& seg, const KxPlaneXZ& plane, f32* segParam,
                          KxContactInfo* recSeg, KxContactInfo* recPlane);
