#pragma once
// Intersection tests of the geometric primitives. The horizontal planes are
// given by one float h: the plane is y = -h.
#include "engine/core/KxMath.h"

namespace nGeometry {

// Where a test met its primitive: the point, the unit normal of the plane
// on the side the moving primitive came from, and the distance travelled.
struct cContact {
  KxVector3 point;
  KxVector3 normal;
  f32 distance = 0.0f;
};

// The smallest motion along Y that a sweep treats as moving.
constexpr f32 SWEEP_EPSILON = 0.001f;

// True when the sphere touches the plane while it moves by `motion`: at
// once when it already touches, else when the time of contact lies in
// [0, 1]. The contact holds the centre at contact; `second` the point of the
// plane the sphere touches.
bool isHitSweptSpherePlaneXZ(const KxVector3& centre, f32 radius, f32 h, const KxVector3& motion, f32* distance,
                             cContact* contact, cContact* second);
// True when the segment crosses the plane between its ends; the contact
// holds the crossing point and the normal facing the start. `second` gets
// the same contact.
bool isHitSegmentPlaneXZ(const KxVector3& start, const KxVector3& end, f32 h, f32* distance, cContact* contact,
                         cContact* second);

}  // namespace nGeometry
