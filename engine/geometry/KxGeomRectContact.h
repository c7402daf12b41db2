#pragma once
// Contact tests of a segment against the collision meshes' rectangles, and
// the static contact of a sphere against a quad. The record and the length
// output are required: the tests read them back.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomQuad.h"

// The plane contact stands inside the rectangle; beyond an edge (or a corner,
// the nearer of its two edges, the second on ties) the record holds the
// edge's point nearest the segment, the normal from it to the segment, the
// gap, and the result is whether the gap is below FLT_EPSILON. t is the
// length along the segment. A segment lying in the plane is measured there,
// from p0 (t 0) inside, against the edges outside. The XZ form reports a
// crossing segment at its end nearer the plane, the quad form at the crossing.
bool isHitSegmentQuadXZContact(const KxLineSegment& seg, const KxQuadXZ& quad, f32* t, KxContactInfo* rec);
bool isHitSegmentQuadContact(const KxLineSegment& seg, const KxQuad& quad, f32* t, KxContactInfo* rec);

// The sphere's plane contact inside the quad; beyond an edge or a corner the
// centre against that edge grown into a capsule or that corner grown into a
// sphere of the same radius. The region code is written once the plane hits.
bool isHitSphereQuadContact(const KxSphere& sphere, const KxQuad& quad, KxContactInfo* rec, u32* region);
