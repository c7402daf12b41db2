/*
 * Turns the axis rows of a matrix toward the viewer or a target while its translation row stays as
 * it is. The entry points copy out the rows they need, fix one axis, either a world axis or the
 * line of sight, and mostly leave the other two to aroundAxis(), which finds them by cross
 * products. setRows() writes the result back at the end, because the same matrix is both input and
 * output.
 */
#include "engine/effect/nBillboard.h"

namespace nBillboard {

namespace {

KxVector3 row(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

void setRows(KxMatrix* m, const KxVector3& x, const KxVector3& y, const KxVector3& z) {
  const KxVector3* rows[3] = {&x, &y, &z};
  for (u32 r = 0; r < 3; ++r) {
    m->m[r][0] = rows[r]->x;
    m->m[r][1] = rows[r]->y;
    m->m[r][2] = rows[r]->z;
    m->m[r][3] = 0;
  }
}

bool isZero(const KxVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
KxVector3 normalize(const KxVector3& v) { return v.normalized(); }

// The direction kept in the plane of the two axes, unit when not too short.
KxVector3 unitOrSame(const KxVector3& w) {
  // A vector too short to divide by its length comes back as it is; a zero one then makes the
  // cross product given to aroundAxis() zero, which selects the fallback there.
  const f32 l = w.length();
  return l >= KX_FLT_EPSILON ? w * (1.0f / l) : w;
}

const KxVector3 X = KxVector3::UNIT_X, Y = KxVector3::UNIT_Y, Z = KxVector3::UNIT_Z;

// The two unit axes around the kept axis `k`: `a` along the cross `c`, `b` closing the frame; where `c`
// vanishes, `b` comes first from `f` instead. `kFirst` says on which side `k` stands in the crosses.
void aroundAxis(const KxVector3& k, const KxVector3& c, const KxVector3& f, bool kFirst, KxVector3* a,
                KxVector3* b) {
  // With k = Y, c = Y x Z = X and kFirst false, a is X and b is X x Y = Z, a right-handed frame. A
  // zero c means its factors were parallel or one was zero, so f has to supply the direction.
  if (isZero(c)) {
    *b = normalize(f);
    *a = normalize(kFirst ? b->cross(k) : k.cross(*b));
  } else {
    *a = normalize(c);
    *b = normalize(kFirst ? k.cross(*a) : a->cross(k));
  }
}

}  // namespace

void calcBillboardAxisMatrix(KxMatrix* m, u32 type) {
  const KxVector3 r0 = row(*m, 0), r1 = row(*m, 1), r2 = row(*m, 2);
  KxVector3 x, y, z;
  switch (type) {
    case 2:
    case 6:
      x = X;
      aroundAxis(x, x.cross(r1), r2.cross(x), false, &z, &y);
      break;
    case 3:
    case 7:
      y = Y;
      aroundAxis(y, r0.cross(y), y.cross(r2), true, &z, &x);
      break;
    case 4:
    case 8:
      z = Z;
      aroundAxis(z, r1.cross(z), z.cross(r0), true, &x, &y);
      break;
    default: return;  // the camera's orientation itself
  }
  setRows(m, x, y, z);
}

void calcBillboardViewMatrix(KxMatrix* m, const KxVector3& p, const KxVector3& u, u32 type) {
  const KxVector3 r0 = row(*m, 0), r1 = row(*m, 1), r2 = row(*m, 2);
  const KxVector3 v = row(*m, 3) - p;
  KxVector3 x, y, z;
  switch (type) {
    case 9: {
      z = isZero(v) ? r2 : normalize(v);
      aroundAxis(z, u.cross(z), z.cross(r0), true, &x, &y);
      break;
    }
    case 10: {
      const KxVector3 w = unitOrSame({0, v.y, v.z});
      x = X;
      aroundAxis(X, w.cross(X), X.cross(r1), true, &y, &z);
      break;
    }
    case 11: {
      const KxVector3 w = unitOrSame({v.x, 0, v.z});
      y = Y;
      aroundAxis(Y, Y.cross(w), r0.cross(Y), false, &x, &z);
      break;
    }
    case 12: {
      z = Z;
      const KxVector3 c = u.cross(v);
      // Up and the view direction are parallel here, or the camera is at p, so the old X row
      // decides the frame instead.
      if (isZero(c)) {
        y = normalize(Z.cross(r0));
        x = y.cross(Z);
      } else {
        x = normalize(c);
        y = normalize(Z.cross(x));
      }
      break;
    }
    default: return;
  }
  setRows(m, x, y, z);
}

void calcBillboardLocalYMatrix(KxMatrix* m, const KxMatrix& b, const KxVector3& p) {
  KxMatrix inv;
  inv.inverse(b);
  const KxVector3 d = row(*m, 3) - p;
  // The direction in the reference frame: d times inverse(b)'s axis rows.
  const KxVector3 local = row(inv, 0) * d.x + row(inv, 1) * d.y + row(inv, 2) * d.z;
  const KxVector3 w = unitOrSame({local.x, 0, local.z});
  const KxVector3 r0 = row(*m, 0);
  KxVector3 x, z;
  aroundAxis(Y, Y.cross(w), r0.cross(Y), false, &x, &z);
  KxMatrix l = KxMatrix::IDENTITY;
  setRows(&l, x, Y, z);
  // With row vectors this reads left to right: into the frame of b, turned about its Y axis, and
  // back out. A vector along b's Y axis comes out unchanged.
  const KxMatrix result = inv * l * b;
  setRows(m, row(result, 0), row(result, 1), row(result, 2));
}

void lookAtKeepScale(KxMatrix* m, const KxVector3& q, const KxVector3& u) {
  // The lengths are taken before setRows() overwrites the rows, with the fourth components counted
  // in.
  f32 scale[3];
  for (u32 r = 0; r < 3; ++r)
    scale[r] = std::sqrt(m->m[r][0] * m->m[r][0] + m->m[r][1] * m->m[r][1] + m->m[r][2] * m->m[r][2] +
                         m->m[r][3] * m->m[r][3]);
  const KxVector3 r0 = row(*m, 0), r2 = row(*m, 2);
  const KxVector3 to = q - row(*m, 3);
  const KxVector3 z = isZero(to) ? r2 : normalize(to);
  KxVector3 x, y;
  aroundAxis(z, u.cross(z), z.cross(r0), true, &x, &y);
  setRows(m, x * scale[0], y * scale[1], z * scale[2]);
}

}  // namespace nBillboard
