#pragma once
// The geometric value types as plain data. Property lists hold them as value
// types of their own, so their layouts live here beside the other values; the
// geometry library's operations work on these same types.
#include "engine/core/KxMath.h"

struct KxLine {
  KxVector3 from, dir;
};
struct KxLineSegment {
  KxVector3 p0, p1;
};
struct KxRay {
  KxVector3 from, dir;
};
// normal . p + dist = 0 on the plane.
struct KxPlane {
  f32 nx = 0, ny = 0, nz = 0, dist = 0;
};
struct KxSphere {
  f32 x = 0, y = 0, z = 0, r = 0;
};
struct KxCapsule {
  KxVector3 p0, p1;
  f32 r = 0;
};
struct KxAABB {
  KxVector3 minpos, maxpos;
};
// Rows 0-2 of coord are the box axes, row 3 its centre; extent holds half sizes.
struct KxOBB {
  KxMatrix coord;
  KxVector3 extent;
};
struct KxCylinder {
  KxVector3 p0, p1;
  f32 r = 0;
};
struct KxTriangle {
  KxVector3 p0, p1, p2;
};
struct KxCone {
  f32 x0 = 0, y0 = 0, z0 = 0, r0 = 0, x1 = 0, y1 = 0, z1 = 0, r1 = 0;
};
struct KxTorus {
  f32 x = 0, y = 0, z = 0, r = 0, ax = 0, ay = 0, az = 0, cr = 0;
};
struct KxEllipsoid {
  KxVector3 pos, radii;
};
// Four segments side by side: rows p0.x, p0.y, p0.z, p1.x, p1.y, p1.z.
struct KxLineSegment4 {
  KxVector4 row[6];
};
// Four boxes side by side: rows min x, y, z, max x, y, z.
struct KxAABB4 {
  KxVector4 row[6];
};
// The plane y + d = 0.
struct KxPlaneXZ {
  f32 d = 0;
};
// From (x, y, z) along (0, dir, 0).
struct KxRayY {
  f32 x = 0, y = 0, z = 0, dir = 0;
};
// Four corners as (x, z) pairs and the height: 36 bytes of value in 48.
struct alignas(16) KxRect3DXZ {
  f32 corner[4][2] = {};
  f32 y = 0;
};
// Centre and size over (x, z), from the first corner and the (max x, max z)
// corner: the text form stores these in place of the corners.
KxVector2 getRect3DXZCenter(const KxRect3DXZ& rect);
KxVector2 getRect3DXZSize(const KxRect3DXZ& rect);

struct KxRect3D {
  f32 nx = 0, ny = 0, nz = 0, sizex = 0, cx = 0, cy = 0, cz = 0, sizey = 0;
};
// A rectangle in space: corners p1 = p0 + edgeV, p2 = p0 + edgeU, p3 = p0 + edgeU + edgeV.
struct KxRect3DCollision {
  KxVector3 p0, p1, p2, p3;
  KxPlane plane;
  KxVector3 edgeU, edgeV;
  f32 lenU = 0, lenV = 0, pad[2] = {};
  KxVector3 axisU, axisV;

  // The rectangle centred on `center` in the plane (normal, -(center . normal)),
  // the normal taken as given: sizeU along the x axis and sizeV along the z
  // axis, both turned by the rotation that takes the y axis onto the normal.
  void set(const KxVector3& normal, const KxVector3& center, f32 sizeU, f32 sizeV);
  // The first corner plus half of each edge.
  KxVector3 getCenter() const;
  // The two edge lengths.
  KxVector2 getSize() const { return {lenU, lenV}; }
};

static_assert(sizeof(KxLine) == 32 && sizeof(KxLineSegment) == 32 && sizeof(KxRay) == 32);
static_assert(sizeof(KxPlane) == 16 && sizeof(KxSphere) == 16 && sizeof(KxRayY) == 16);
static_assert(sizeof(KxCapsule) == 48 && sizeof(KxCylinder) == 48 && sizeof(KxTriangle) == 48);
static_assert(sizeof(KxAABB) == 32 && sizeof(KxOBB) == 80 && sizeof(KxEllipsoid) == 32);
static_assert(sizeof(KxCone) == 32 && sizeof(KxTorus) == 32 && sizeof(KxRect3D) == 32);
static_assert(sizeof(KxLineSegment4) == 96 && sizeof(KxAABB4) == 96 && sizeof(KxPlaneXZ) == 4);
static_assert(sizeof(KxRect3DXZ) == 48 && sizeof(KxRect3DCollision) == 160);
