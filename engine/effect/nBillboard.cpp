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
  const f32 l = w.length();
  return l >= KX_FLT_EPSILON ? w * (1.0f / l) : w;
}

const KxVector3 X = KxVector3::UNIT_X, Y = KxVector3::UNIT_Y, Z = KxVector3::UNIT_Z;

}  // namespace

void calcBillboardAxisMatrix(KxMatrix* m, u32 type) {
  const KxVector3 r0 = row(*m, 0), r1 = row(*m, 1), r2 = row(*m, 2);
  KxVector3 x, y, z;
  switch (type) {
    case 2:
    case 6:
      x = X;
      if (isZero(X.cross(r1))) {
        y = normalize(r2.cross(x));
        z = normalize(x.cross(y));
      } else {
        z = normalize(x.cross(r1));
        y = normalize(z.cross(x));
      }
      break;
    case 3:
    case 7:
      y = Y;
      if (isZero(r0.cross(Y))) {
        x = normalize(y.cross(r2));
        z = normalize(x.cross(y));
      } else {
        z = normalize(r0.cross(y));
        x = normalize(y.cross(z));
      }
      break;
    case 4:
    case 8:
      z = Z;
      if (isZero(r1.cross(Z))) {
        y = normalize(z.cross(r0));
        x = normalize(y.cross(z));
      } else {
        x = normalize(r1.cross(z));
        y = normalize(z.cross(x));
      }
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
      const KxVector3 c = u.cross(z);
      if (isZero(c)) {
        y = normalize(z.cross(r0));
        x = normalize(y.cross(z));
      } else {
        x = normalize(c);
        y = normalize(z.cross(x));
      }
      break;
    }
    case 10: {
      const KxVector3 w = unitOrSame({0, v.y, v.z});
      x = X;
      const KxVector3 c = w.cross(X);
      if (isZero(c)) {
        z = normalize(X.cross(r1));
        y = normalize(z.cross(X));
      } else {
        y = normalize(c);
        z = normalize(X.cross(y));
      }
      break;
    }
    case 11: {
      const KxVector3 w = unitOrSame({v.x, 0, v.z});
      y = Y;
      const KxVector3 c = Y.cross(w);
      if (isZero(c)) {
        z = normalize(r0.cross(Y));
        x = normalize(Y.cross(z));
      } else {
        x = normalize(c);
        z = normalize(x.cross(Y));
      }
      break;
    }
    case 12: {
      z = Z;
      const KxVector3 c = u.cross(v);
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
  const KxVector3 c = Y.cross(w);
  if (isZero(c)) {
    z = normalize(r0.cross(Y));
    x = normalize(Y.cross(z));
  } else {
    x = normalize(c);
    z = normalize(x.cross(Y));
  }
  KxMatrix l = KxMatrix::IDENTITY;
  setRows(&l, x, Y, z);
  const KxMatrix result = inv * l * b;
  setRows(m, row(result, 0), row(result, 1), row(result, 2));
}

void lookAtKeepScale(KxMatrix* m, const KxVector3& q, const KxVector3& u) {
  f32 scale[3];
  for (u32 r = 0; r < 3; ++r)
    scale[r] = std::sqrt(m->m[r][0] * m->m[r][0] + m->m[r][1] * m->m[r][1] + m->m[r][2] * m->m[r][2] +
                         m->m[r][3] * m->m[r][3]);
  const KxVector3 r0 = row(*m, 0), r2 = row(*m, 2);
  const KxVector3 to = q - row(*m, 3);
  const KxVector3 z = isZero(to) ? r2 : normalize(to);
  KxVector3 x, y;
  const KxVector3 c = u.cross(z);
  if (isZero(c)) {
    y = normalize(z.cross(r0));
    x = normalize(y.cross(z));
  } else {
    x = normalize(c);
    y = normalize(z.cross(x));
  }
  setRows(m, x * scale[0], y * scale[1], z * scale[2]);
}

}  // namespace nBillboard
