#pragma once
// The particle floor's names for the horizontal plane tests; the plane is
// y = -h. The contact record is the plane's (normal towards the side the
// moving primitive came from), `second` the moving primitive's.
#include "engine/geometry/KxGeomPlaneContact.h"

namespace nGeometry {

inline bool isHitSweptSpherePlaneXZ(const KxVector3& centre, f32 radius, f32 h, const KxVector3& motion,
                                    f32* distance, KxGeomContact* contact, KxGeomContact* second) {
  return sweepSpherePlaneXZ({centre.x, centre.y, centre.z, radius}, {h}, motion, distance, second, contact);
}
inline bool isHitSegmentPlaneXZ(const KxVector3& start, const KxVector3& end, f32 h, f32* distance,
                                KxGeomContact* contact, KxGeomContact* second) {
  return getHitSegmentPlaneXZ({start, end}, {h}, distance, second, contact);
}

}  // namespace nGeometry
