#pragma once
// Whether a line, a ray or a segment passes through a disc (a centre in a
// plane and a radius), and where it crosses the plane. The cylinder tests use
// them for their caps and cross-sections. Free functions without state.
//
// t and point are always written. A path parallel to the plane (|n . dir|
// below 1e-5) has no crossing: t is FLT_MAX, point its start (from or p0),
// and it misses; a line lying in the plane meets it only at infinity. The
// radius test is strict: a crossing on the rim misses. The segment's t is a
// distance from p0.
#include "engine/core/KxShape.h"

bool getHitLineDisc(const KxLine& line, const KxPlane& plane, const KxVector3& centre, f32& t, KxVector3& point,
                    f32 radius);
bool isHitLineDisc(const KxLine& line, const KxPlane& plane, const KxVector3& centre, f32 radius);
// Crossings behind the start miss.
bool getHitRayDisc(const KxRay& ray, const KxPlane& plane, const KxVector3& centre, f32& t, KxVector3& point,
                   f32 radius);
bool isHitRayDisc(const KxRay& ray, const KxPlane& plane, const KxVector3& centre, f32 radius);
// A crossing counts from p0 on while t^2 <= length^2 + tolerance; the boolean
// form passes FLT_EPSILON.
bool getHitSegmentDisc(const KxLineSegment& seg, const KxPlane& plane, const KxVector3& centre, f32& t,
                       KxVector3& point, f32 radius, f32 tolerance);
bool isHitSegmentDisc(const KxLineSegment& seg, const KxPlane& plane, const KxVector3& centre, f32 radius);
