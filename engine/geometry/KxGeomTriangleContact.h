#pragma once
// Contact tests of a triangle against other shapes. The triangle's normal is
// (p1 - p0) x (p2 - p0), made unit when at least FLT_EPSILON long; a point
// within squared distance 0.001 of the triangle touches it.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// True when the point touches the triangle. The record gets the triangle's
// point nearest the given one (the point itself when it touches the face),
// the normal towards the point (the triangle's normal when touching, its
// negation for a point behind the face), the distance (0 when touching),
// travel 0 and mHit false on every path.
bool isHitTrianglePointContact(const KxTriangle& tri, const KxVector3& point, KxGeomContact* out);
