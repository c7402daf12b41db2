#pragma once
// Contact tests of a triangle against a point, a line, a ray, a segment, a
// sphere, a capsule, an axis-aligned box and an oriented box. Free functions
// without state, allocating nothing: the collision queries and zone shapes
// call the segment, sphere, capsule and box tests for every candidate mesh
// triangle, so their thresholds below belong to the contract.
//
// The triangle's normal n is (p1 - p0) x (p2 - p0), made unit when at least
// FLT_EPSILON long, else left as it is; its plane is (n, -n . p0). Records
// and outputs are optional (null: not written); every record written is
// whole (pos, normal, distance, travel 0, hit). The thresholds:
// - touching: a squared distance below 0.001, or a plane distance below
//   0.001 over the face;
// - a line or ray with |n . dir| below 0.00001 is parallel to the plane;
// - a segment with |u . n| below 0.001 (u its unit direction) and an end
//   within 0.001 of the plane lies in the plane; segment pairs count as
//   parallel within 0.001.
//
// A triangle without area (its normal shorter than FLT_EPSILON, or l h - o^2
// not above FLT_EPSILON l h for the squared edge lengths l, h from p0) has no
// inside: a point's region is the nearest feature of its three edges (ties to
// the earlier edge), and the weights of the line and ray tests are those of
// getTriangleBarycentric. Every record stays finite for such triangles.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// True when the point touches the triangle. Behind a vertex both edges that
// meet there are measured (an obtuse corner's region is wider than the
// vertex's own), the first kept on ties. The record gets the triangle's
// point nearest the given one (the point itself when it touches the face),
// the normal towards the point (the triangle's normal when touching, its
// negation for a point behind the face), the distance (0 when touching),
// travel 0 and mHit false on every path.
bool isHitTrianglePointContact(const KxTriangle& tri, const KxVector3& point, KxGeomContact* out);

// True when the line (ray) crosses the plane inside the triangle; t gets the
// plane parameter. A direction parallel to the plane (or a ray pointing away)
// gives t 0 and the point test of the origin, with its record. Otherwise the
// record holds, outside, the path's point nearest the triangle feature its
// crossing lies beyond (normal towards the feature, the gap); inside, the
// nearest point of the edge between the two largest weights with minus the
// distance to it. The ray takes its crossing point, its direction and -t
// instead when the plane is nearer than that edge.
bool isHitTriangleLineContact(const KxTriangle& tri, const KxLine& line, KxGeomContact* rec, f32* t);
bool isHitTriangleRayContact(const KxTriangle& tri, const KxRay& ray, KxGeomContact* rec, f32* t);

// The segment test. normalOut gets n, h0 and h1 the ends' signed distances
// from the plane, along the distance from p0 of the segment point the record
// is about. A segment lying in the plane hits when an end lies inside (the
// record at that end, normal n); otherwise its nearest edge point is reported
// and the result is false (mHit true within squared distance 0.001). A
// crossing segment hits and reports the shallower of the plane push-out and
// the way out across the nearest edge; with edgeRule a crossing on an edge
// reports the edge's outward direction in the plane. A segment apart reports
// its nearest triangle point (the plane's foot when it lies inside). A
// segment whose squared length is below FLT_EPSILON is the point test of p0
// (along 0, mHit the result); a crossing that finds no plane point between
// the ends takes the end nearer the plane.
bool isHitTriangleSegmentContactEx(const KxTriangle& tri, const KxLineSegment& seg, KxVector3* normalOut, f32* h0,
                                   f32* h1, KxGeomContact* rec, f32* along, bool edgeRule);
bool isHitTriangleSegmentContact(const KxTriangle& tri, const KxLineSegment& seg, KxGeomContact* rec, f32* along);

// Within 0.001 of touching counts (the centre's distance minus r). The
// triangle's record is at its nearest point, the sphere's on its surface;
// both carry that signed separation.
bool isHitTriangleSphereContact(const KxTriangle& tri, const KxSphere& sphere, KxGeomContact* recT,
                                KxGeomContact* recS);
// The axis's segment test with the edge rule; hits when the axis comes
// strictly closer than r. An axis whose squared length is below FLT_EPSILON
// is the sphere (p0, r).
bool isHitTriangleCapsuleContact(const KxTriangle& tri, const KxCapsule& capsule, KxGeomContact* recT,
                                 KxGeomContact* recC);
// Separating axes over the nine box-axis-by-edge crosses (ending at the first
// that separates), then the triangle's own box against the box and the
// triangle's plane against the box (strict: a face resting on the plane does
// not cross). Overlapping shapes are pushed apart along the shallowest of
// these by 1.1 times its depth, measured there and brought back: both records
// hold minus the distance between the points found; with nothing measured
// (NaN) there is no push. Apart or touching shapes answer as
// getClosestPointsTriangleAABB; without records a gap answers false without
// measuring. A triangle without area has no plane to check.
bool isHitTriangleAABBContact(const KxTriangle& tri, const KxAABB& box, KxGeomContact* recT, KxGeomContact* recB);
// The box's contact with the triangle's plane where the foot of its corner
// nearest the plane lies inside and the box does not cross the plane; else
// the nearest of the vertex that foot names and the three edges. True only
// when the distance is exactly 0.
bool getClosestPointsTriangleAABB(const KxTriangle& tri, const KxAABB& box, KxGeomContact* recT,
                                  KxGeomContact* recB);
// The box test in the oriented box's frame (one inverse of coord; a coord
// without one stands for the identity); records come back to the world with
// the normals turned by coord and not made unit again.
bool isHitTriangleOBBContact(const KxTriangle& tri, const KxOBB& box, KxGeomContact* recT, KxGeomContact* recB);
