#pragma once
// The contact test of two axis-aligned boxes. Free function without state.
//
// Overlapping or touching boxes (true): the normal is the axis of least
// penetration (ties to the later axis, and to the minus side when both sides
// of one axis are equally deep), the distance minus that depth, and the
// points the first face corner, walked in a fixed order, of either box that
// lies inside the other, paired with its image on the other box's face. When
// no such corner exists (two slabs crossed like a plus sign) both records
// take the centre of the boxes' intersection.
//
// Separated boxes (false) are classified by the axes whose intervals
// overlap: apart across a face (two overlap), along an edge (one) or at a
// corner (none); the records hold the closest points and the distance. For a
// face whose corners all lie outside the other face, the first pair of face
// edges (A's in order, then B's) whose distance is the gap gives the points;
// when rounding lets no pair qualify, record A takes the centre of the two
// faces' overlap on A's face and record B that point moved across the gap.
// A box flat along an edge's axis gives a point-like edge, measured at its
// first point; two boxes flat along the separating axis are apart towards
// the side where B lies.
//
// Record A's normal points towards B, record B's is its opposite; each pos
// lies on its own box; travel 0; hit the result. Both records are optional.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

bool isHitAABBAABBContact(const KxAABB& a, const KxAABB& b, KxContactInfo* recA, KxContactInfo* recB);
