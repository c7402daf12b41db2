/*
 * Finds where a moving sphere or a line segment meets the horizontal plane y = -h. Both tests
 * solve for t, the fraction of the path at contact, and reject it outside 0 to 1. Outputs are
 * written only on a hit, and each output pointer may be null.
 */
#include "engine/geometry/nGeometry.h"

#include <cmath>

namespace nGeometry {

namespace {

void report(const cContact& c, f32* distance, cContact* contact) {
  if (distance) *distance = c.distance;
  if (contact) *contact = c;
}

}  // namespace

bool isHitSweptSpherePlaneXZ(const KxVector3& centre, f32 radius, f32 h, const KxVector3& motion, f32* distance,
                             cContact* contact, cContact* second) {
  const f32 above = centre.y + h;
  f32 t;
  if (std::fabs(above) <= radius) {
    t = 0.0f;
  } else {
    // The negated comparisons here and below also reject NaN. With centre.y 3, h 0, radius 1 and
    // motion.y -4, t is (1 - 3) / -4 = 0.5.
    if (!(std::fabs(motion.y) >= SWEEP_EPSILON)) return false;
    // The centre meets the plane lifted by the radius on its own side.
    t = ((above > 0.0f ? radius : -radius) - above) / motion.y;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
  }
  // Touching at once, the side is where the centre is (above when on the plane).
  const f32 side = above >= 0.0f ? 1.0f : -1.0f;
  cContact c;
  c.point = KxVector3(centre.x + motion.x * t, centre.y + motion.y * t, centre.z + motion.z * t);
  c.normal = KxVector3(0.0f, side, 0.0f);
  c.distance = motion.length() * t;
  report(c, distance, contact);
  if (second) {
    *second = c;
    second->point = KxVector3(c.point.x, -h, c.point.z);
  }
  return true;
}

bool isHitSegmentPlaneXZ(const KxVector3& start, const KxVector3& end, f32 h, f32* distance, cContact* contact,
                         cContact* second) {
  const f32 dy = end.y - start.y;
  if (!(std::fabs(dy) >= SWEEP_EPSILON)) return false;
  const f32 above = start.y + h;
  // From y 2 to y -4 with h 1, above is 3 and dy is -6, so t is 0.5.
  const f32 t = -above / dy;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  const KxVector3 d = end - start;
  cContact c;
  c.point = KxVector3(start.x + d.x * t, -h, start.z + d.z * t);
  c.normal = KxVector3(0.0f, above >= 0.0f ? 1.0f : -1.0f, 0.0f);
  c.distance = d.length() * t;
  report(c, distance, contact);
  if (second) *second = c;
  return true;
}

}  // namespace nGeometry
