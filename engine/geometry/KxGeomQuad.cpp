/*
 * Sorts a point into the regions around a rectangle by comparing its coordinates with the corners
 * or, for a turned quad, its projections on the two axes, which must be of unit length, with the
 * side lengths.
 */
#include "engine/geometry/KxGeomQuad.h"

u32 getQuadXZRegionCode(const KxQuadXZ& q, const KxVector3& p) {
  u32 code = 0;
  if (p.x < q.corner[0][0]) code |= 1;
  if (p.x > q.corner[2][0]) code |= 2;
  if (p.z < q.corner[0][1]) code |= 4;
  if (p.z > q.corner[3][1]) code |= 8;
  return code;
}

u32 getQuadRegionCode(const KxQuad& q, const KxVector3& p) {
  const KxVector3 d = p - q.p0;
  const f32 a = d.dot(q.axisU), b = d.dot(q.axisV);
  u32 code = 0;
  if (a < 0) code |= 1;
  if (a > q.lenU) code |= 2;
  if (b < 0) code |= 4;
  if (b > q.lenV) code |= 8;
  return code;
}
