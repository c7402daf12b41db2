#pragma once
// Two oriented boxes over the fifteen separating axes (three face axes of
// each box, the nine cross products of an axis of one with an axis of the
// other), the contact tests built on it, and the polygon clipping step that
// finds the contact point. Free functions without state.
//
// A separation value of 0 counts as touching, so boxes touching face to face
// intersect. The box axes are taken as unit vectors; a coord without an
// inverse stands for the identity, which gives wrong but finite answers.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

enum class KxOBBAxisMode : u32 {
  // Stops at the first separating axis; nothing but the hit flags is written.
  Boolean,
  // Evaluates every axis and fills both records from the deciding one: the
  // deepest face contact, the closest corners or edges when apart.
  Contact,
};

// Both records are required; both get mHit false on entry. In contact mode
// record A's normal points from A towards B and record B's is its opposite;
// distance is the signed separation on the chosen axis (the distance between
// the closest points when apart or when the clip leaves no point), travel 0.
bool testOBBSeparatingAxes(const KxOBB& a, const KxOBB& b, KxContactInfo& recA, KxContactInfo& recB,
                           KxOBBAxisMode mode);
// Contact mode into temporaries; the records asked for get every field.
bool isHitOBBOBBContact(const KxOBB& a, const KxOBB& b, KxContactInfo* recA, KxContactInfo* recB);
// The axis-aligned box as an oriented box with identity axes, tested first.
bool isHitAABBOBBContact(const KxAABB& a, const KxOBB& b, KxContactInfo* recA, KxContactInfo* recB);

// Keeps the side n . x + d >= 0 of the polygon, starting each edge at its
// first point; values get each output point's n . x + d (0 for a crossing).
// Writes at most `capacity` points: a polygon that would need more answers
// false, as does one with nothing left. outCount holds the points written.
bool clipPolygonByPlane(const KxPlane& plane, const KxVector3* points, u32 count, KxVector3* outPoints,
                        f32* outValues, u32 capacity, u32& outCount);
