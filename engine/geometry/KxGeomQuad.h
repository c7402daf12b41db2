#pragma once
// The planar rectangles of the collision meshes under the names the pair
// tests use, their builder and the region code of a point against them.
#include "engine/core/KxShape.h"

// Corners (minX, minZ), (minX, maxZ), (maxX, minZ), (maxX, maxZ) at height y.
using KxQuadXZ = KxRect3DXZ;
// Corners p1 = p0 + edgeV, p2 = p0 + edgeU, p3 = p0 + edgeU + edgeV.
using KxQuad = KxRect3DCollision;

// size is (width along the turned x axis, depth along the turned z axis).
inline KxQuad& setQuad(KxQuad& quad, const KxVector3& normal, const KxVector3& centre, const KxVector2& size) {
  quad.set(normal, centre, size.x, size.y);
  return quad;
}

// Bit 1 before the first edge direction, 2 beyond it, 4 before the second,
// 8 beyond it; the comparisons are strict, so the border is region 0. The
// point is taken as lying in the rectangle's plane (x and z for the XZ one).
u32 getQuadXZRegionCode(const KxQuadXZ& quad, const KxVector3& point);
u32 getQuadRegionCode(const KxQuad& quad, const KxVector3& point);
