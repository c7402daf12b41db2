/*
 * Compares the engine's single-precision maths with double-precision references, textbook formulas
 * and hand-worked values. Points are row vectors multiplied from the left, with the translation in
 * the fourth row, so in a product the left factor acts first. Reference rotations come from rot,
 * mul and build, pass through toKx to become engine input, and results are checked by expectNear.
 * The random and noise tests look at carried state instead: a seed fixes the sequence, and each
 * noise update continues from the phase and value of the one before.
 */
#include "engine/core/KxMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KxRandom.h"

namespace {

// Reference helpers in double precision, written independently of the engine.
struct M4 {
  double m[4][4];
};

M4 mul(const M4& a, const M4& b) {
  // Has to start at zero, because the inner loop adds into it.
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// Rotation for row vectors: a quarter turn about Z takes (1, 0, 0) to the first row (c, s, 0) =
// (0, 1, 0). A letter other than 'X' or 'Y' counts as Z.
M4 rot(char axis, double a) {
  const double c = std::cos(a), s = std::sin(a);
  M4 r{};
  r.m[3][3] = 1;
  if (axis == 'X') {
    r.m[0][0] = 1, r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
  } else if (axis == 'Y') {
    r.m[0][0] = c, r.m[0][2] = -s, r.m[1][1] = 1, r.m[2][0] = s, r.m[2][2] = c;
  } else {
    r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c, r.m[2][2] = 1;
  }
  return r;
}

double angleOf(char axis, const KxVector3& v) { return axis == 'X' ? v.x : axis == 'Y' ? v.y : v.z; }

// The rotation of an order such as "ZXY": R_Z * R_X * R_Y.
M4 build(const char* order, double x, double y, double z) {
  // Angles are looked up by axis letter, so x, y and z keep their meaning whatever the order of
  // the letters.
  auto angle = [&](char c) { return c == 'X' ? x : c == 'Y' ? y : z; };
  return mul(mul(rot(order[0], angle(order[0])), rot(order[1], angle(order[1]))), rot(order[2], angle(order[2])));
}

KxMatrix toKx(const M4& a) {
  KxMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = f32(a.m[i][j]);
  return r;
}

void expectNear(const KxMatrix& a, const M4& b, double tolerance) {
  // The message prints row and column side by side: "element 12" is row 1, column 2.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << "element " << i << j;
}

// Gauss-Jordan with partial pivoting.
M4 gaussInverse(M4 a) {
  // r starts as the identity and receives every row operation done on a; once a has become the
  // identity, r is the inverse. The input must be invertible.
  M4 r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  for (int c = 0; c < 4; ++c) {
    // Takes the row with the largest absolute value in this column, at or below the diagonal, so
    // that a zero on the diagonal is never the divisor while a better row exists.
    int p = c;
    for (int i = c + 1; i < 4; ++i)
      if (std::fabs(a.m[i][c]) > std::fabs(a.m[p][c])) p = i;
    std::swap(a.m[p], a.m[c]);
    std::swap(r.m[p], r.m[c]);
    // Copied first, because the loop below overwrites the pivot itself at j == c and the later
    // columns still need the old value. The same goes for f further down.
    const double d = a.m[c][c];
    for (int j = 0; j < 4; ++j) a.m[c][j] /= d, r.m[c][j] /= d;
    for (int i = 0; i < 4; ++i) {
      if (i == c) continue;
      const double f = a.m[i][c];
      for (int j = 0; j < 4; ++j) a.m[i][j] -= f * a.m[c][j], r.m[i][j] -= f * r.m[c][j];
    }
  }
  return r;
}

// Pairs the letters of a rotation order with the method that extracts its angles. name[1] is the
// middle axis, the one that can lock.
struct EulerOrder {
  const char* name;
  KxVector3 (KxMatrix::*extract)() const;
};

const EulerOrder kOrders[] = {
    {"XYZ", &KxMatrix::getEulerXYZ}, {"XZY", &KxMatrix::getEulerXZY}, {"YXZ", &KxMatrix::getEulerYXZ},
    {"YZX", &KxMatrix::getEulerYZX}, {"ZYX", &KxMatrix::getEulerZYX}, {"ZXY", &KxMatrix::getEulerZXY},
};

}  // namespace

TEST(KxMath, LayoutsOfTheValueTypes) {
  const KxColor c(0x11, 0x22, 0x33, 0x44);
  u32 word;
  // Copies the bytes as they lie in memory; the expected word assumes a little-endian machine.
  std::memcpy(&word, &c, 4);
  EXPECT_EQ(word, 0x44332211u);  // r in the lowest byte
  KxMatrix t = KxMatrix::IDENTITY;
  t.m[3][0] = 5;  // translation lives in the fourth row
  EXPECT_EQ(t.transformCoord(KxVector3(1, 2, 3)), KxVector3(6, 2, 3));
  EXPECT_EQ(KxVector3::EPSILON.x, std::ldexp(1.0f, -23));
  EXPECT_EQ(KxVector3::MAX.pad, 0.0f);
  EXPECT_EQ(KxVector4::MIN.w, -3.4028235e38f);
}

TEST(KxMath, SineTableLookups) {
  EXPECT_EQ(kxSin(0), 0.0f);
  EXPECT_EQ(kxCos(0), 1.0f);
  // A full turn has 4096 table steps. Minus a quarter turn is step -1024, which wraps to 3072, and
  // a full turn wraps to 0.
  EXPECT_EQ(kxSinIndex(-KX_HALF_PI), 3072u);
  EXPECT_EQ(kxSin(-KX_HALF_PI), -1.0f);
  EXPECT_EQ(kxSinIndex(KX_2PI), 0u);
  // Half a table step of angle error, plus the float scaling's error at large angles.
  auto tolerance = [](f32 a) { return 3.14159265 / 4096 + std::fabs(a) * 1e-7 + 1e-6; };
  for (f32 a = -200; a < 200; a += 0.0137f) {
    ASSERT_NEAR(kxSin(a), std::sin(a), tolerance(a)) << a;
    ASSERT_NEAR(kxCos(a), std::cos(a), tolerance(a)) << a;
  }
  EXPECT_NEAR(kxSin(6000.0f), std::sin(6000.0), tolerance(6000));
}

TEST(KxMath, RotationXYZMatchesTheAxisProduct) {
  KxMatrix m;
  m.setRotationXYZ(0.3f, -0.2f, 1.1f, KxVector3(4, 5, 6));
  M4 ref = build("XYZ", 0.3, -0.2, 1.1);
  // The axis product has no translation, so it is written into the fourth row of the reference by
  // hand.
  ref.m[3][0] = 4, ref.m[3][1] = 5, ref.m[3][2] = 6;
  expectNear(m, ref, 1e-6);
  const KxVector3 e = m.getEulerXYZ();
  EXPECT_NEAR(e.x, 0.3f, 1e-6);
  EXPECT_NEAR(e.y, -0.2f, 1e-6);
  EXPECT_NEAR(e.z, 1.1f, 1e-6);
  EXPECT_EQ(e.pad, 0.0f);
}

TEST(KxMath, EulerRoundTripsInEveryOrder) {
  const double angles[][3] = {{0.3, -0.2, 1.1}, {-2.5, 1.2, 0.7}, {1.9, -1.3, -2.8}, {0, 0, 0}, {3.0, 0.01, -3.0}};
  for (const EulerOrder& o : kOrders) {
    for (const auto& a : angles) {
      // The middle angle of the order stays within (-pi/2, pi/2).
      double v[3] = {a[0], a[1], a[2]};
      // A reference into v, so that limiting the middle angle changes the value used both to build
      // the matrix and to check the result.
      double& mid = o.name[1] == 'X' ? v[0] : o.name[1] == 'Y' ? v[1] : v[2];
      // fmod keeps the sign: a middle angle of -2.5 becomes -1.0. Beyond a quarter turn, another
      // set of angles describes the same matrix and the comparison would fail.
      mid = std::fmod(mid, 1.5);
      const KxMatrix m = toKx(build(o.name, v[0], v[1], v[2]));
      const KxVector3 e = (m.*o.extract)();
      EXPECT_NEAR(e.x, v[0], 1e-5) << o.name;
      EXPECT_NEAR(e.y, v[1], 1e-5) << o.name;
      EXPECT_NEAR(e.z, v[2], 1e-5) << o.name;
    }
  }
}

TEST(KxMath, EulerGimbalBranchesRebuildTheMatrix) {
  for (const EulerOrder& o : kOrders) {
    for (double sign : {1.0, -1.0}) {
      double v[3] = {0.7, -1.1, 2.3};
      double& mid = o.name[1] == 'X' ? v[0] : o.name[1] == 'Y' ? v[1] : v[2];
      // With the middle angle at a quarter turn, the outer two rotations turn about the same line.
      // Their separate angles are lost, so the test rebuilds the matrix from the result instead of
      // comparing angles.
      mid = sign * 1.5707963267948966;
      M4 ref = build(o.name, v[0], v[1], v[2]);
      // Make the tested element exactly +-1, as a locked matrix has it.
      for (auto& row : ref.m)
        for (double& x : row)
          if (std::fabs(std::fabs(x) - 1) < 1e-12) x = x > 0 ? 1 : -1;
      const KxVector3 e = (toKx(ref).*o.extract)();
      EXPECT_NEAR(std::fabs(angleOf(o.name[1], e)), 1.5707963, 1e-6) << o.name << sign;
      // The extraction sets the last angle to 0 and lets the first one carry the whole remaining
      // turn.
      EXPECT_EQ(angleOf(o.name[2], e), 0.0f) << o.name << sign;
      expectNear(toKx(build(o.name, e.x, e.y, e.z)), ref, 1e-5);
    }
  }
  KxMatrix lock = KxMatrix::IDENTITY;
  // In the XYZ product this element is -sin(y), so exactly 1 means y = -pi/2. The matrix is no
  // real rotation; it only triggers the locked branch.
  lock.m[0][2] = 1;
  const KxVector3 e = lock.getEulerXYZ();
  EXPECT_EQ(e.y, -KX_HALF_PI);
  EXPECT_EQ(e.z, 0.0f);
}

TEST(KxMath, InverseAgainstGaussJordan) {
  // The last column is 0, 0, 0, 1, as in a plain transform. The matrix p below fills that column
  // too and so needs the full 4x4 inverse.
  const M4 a{{{2, 0.5, -1, 0}, {0.25, 3, 0.75, 0}, {1, -0.5, 1.5, 0}, {4, -2, 7, 1}}};
  KxMatrix inv;
  inv.inverse(toKx(a));
  expectNear(inv, gaussInverse(a), 1e-5);
  const M4 p{{{1, 2, 3, 4}, {0.5, -1, 2, 0.25}, {3, 1, -2, 1}, {-1, 0.5, 0.5, 2}}};
  inv.inverse(toKx(p));
  expectNear(inv, gaussInverse(p), 1e-5);
  // In place as well.
  KxMatrix self = toKx(p);
  // Source and target are the same object, so no element may be overwritten while it is still
  // needed; the result must match the separate one exactly.
  self.inverse(self);
  EXPECT_EQ(self, inv);

  KxMatrix t = KxMatrix::IDENTITY;
  t.m[3][0] = 1, t.m[3][1] = 2, t.m[3][2] = 3;
  inv.inverse(t);
  KxMatrix back = KxMatrix::IDENTITY;
  back.m[3][0] = -1, back.m[3][1] = -2, back.m[3][2] = -3;
  EXPECT_EQ(inv, back);

  KxMatrix singular = toKx(p);
  // A row that is twice another makes the determinant zero. The call then writes the identity over
  // the previous content of inv.
  for (int j = 0; j < 4; ++j) singular.m[2][j] = singular.m[0][j] * 2;
  inv.inverse(singular);
  EXPECT_EQ(inv, KxMatrix::IDENTITY);
}

TEST(KxMath, LookAtMapsEyeTargetAndUp) {
  KxMatrix v;
  const KxVector3 eye(1, 2, 3);
  // The target is 10 units ahead of the eye along -z, which the view keeps as its forward
  // direction.
  v.lookAt(eye, KxVector3(1, 2, -7), KxVector3(0, 1, 0));
  auto near3 = [](const KxVector3& a, const KxVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
  };
  near3(v.transformCoord(eye), KxVector3(0, 0, 0));
  near3(v.transformCoord(KxVector3(1, 2, -7)), KxVector3(0, 0, -10));  // forward is -z
  near3(v.transformCoord(KxVector3(1, 3, 3)), KxVector3(0, 1, 0));     // up is +y
  near3(v.transformCoord(KxVector3(2, 2, 3)), KxVector3(1, 0, 0));     // right is +x
  EXPECT_EQ(v.m[0][3], 0.0f);
  EXPECT_EQ(v.m[3][3], 1.0f);

  // A diagonal view: the target still lands on the negative z axis.
  v.lookAt(KxVector3(3, 4, 5), KxVector3(0, 0, 0), KxVector3(0, 1, 0));
  const KxVector3 t = v.transformCoord(KxVector3(0, 0, 0));
  EXPECT_NEAR(t.x, 0, 1e-5);
  EXPECT_NEAR(t.y, 0, 1e-5);
  // The distance from (3, 4, 5) to the origin is sqrt(9 + 16 + 25).
  EXPECT_NEAR(t.z, -std::sqrt(50.0), 1e-5);

  v.lookAt(eye, eye, KxVector3(0, 1, 0));  // no direction: no division by zero
  for (auto& row : v.m)
    for (f32 x : row) EXPECT_FALSE(std::isnan(x));
}

TEST(KxMath, ProjectionsMapTheFrustum) {
  // Multiplies (x, y, z, 1) by the matrix and divides by the resulting w, giving the coordinates
  // after the perspective divide.
  auto project = [](const KxMatrix& m, f32 x, f32 y, f32 z) {
    const f32 cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const f32 cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const f32 cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    const f32 cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    return KxVector3(cx / cw, cy / cw, cz / cw);
  };
  const f32 n = 0.5f, f = 100, fov = 1.0f, aspect = 1.5f;
  KxMatrix p;
  p.perspective(n, f, fov, aspect);
  // fov is the full vertical angle, so half of it gives half the height of the near plane; the
  // aspect ratio widens that to half the width.
  const f32 halfH = n * std::tan(fov / 2), halfW = halfH * aspect;
  KxVector3 c = project(p, halfW, halfH, -n);
  // The upper right corner of the near plane maps to (1, 1, 0). Depth runs from 0 at the near
  // plane to 1 at the far plane.
  EXPECT_NEAR(c.x, 1, 1e-5);
  EXPECT_NEAR(c.y, 1, 1e-5);
  EXPECT_NEAR(c.z, 0, 1e-5);
  EXPECT_NEAR(project(p, 0, 0, -f).z, 1, 1e-5);

  // Takes the full width and height at the near plane, so the edges at distance 2 are x = 2 and y
  // = -1.5.
  p.perspectiveWidth(4, 3, 2, 50);
  c = project(p, 2, -1.5f, -2);
  EXPECT_NEAR(c.x, 1, 1e-6);
  EXPECT_NEAR(c.y, -1, 1e-6);
  EXPECT_NEAR(c.z, 0, 1e-6);
  EXPECT_NEAR(project(p, 0, 0, -50).z, 1, 1e-5);

  p.ortho(8, 6, 1, 11);
  c = project(p, 4, 3, -1);
  EXPECT_NEAR(c.x, 1, 1e-6);
  EXPECT_NEAR(c.y, 1, 1e-6);
  EXPECT_NEAR(c.z, 0, 1e-6);
  EXPECT_NEAR(project(p, 0, 0, -11).z, 1, 1e-6);
}

TEST(KxMath, HsvAgainstTheTextbookFormula) {
  // Without a hue the saturation of 0.7 is ignored and all three channels take the value 0.4.
  EXPECT_EQ(hsvToRgb(KX_HUE_NONE, 0.7f, 0.4f, 0.9f), KxVector4(0.4f, 0.4f, 0.4f, 0.9f));
  // Hue runs from 0 to 6, one unit per sector. 2.5 lies halfway between green and cyan, hence (0,
  // 1, 0.5).
  const KxVector4 g = hsvToRgb(2.5f, 1, 1, 1);
  EXPECT_NEAR(g.x, 0, 1e-6);
  EXPECT_NEAR(g.y, 1, 1e-6);
  EXPECT_NEAR(g.z, 0.5f, 1e-6);
  for (f32 h = 0; h < 6; h += 0.37f)
    for (f32 s : {0.0f, 0.3f, 1.0f})
      for (f32 v : {0.2f, 1.0f}) {
        // c is the spread between the largest and smallest channel, x the middle channel and m the
        // amount added to all three. For h = 2.5 and s = v = 1 they are 1, 0.5 and 0, and row 2
        // gives (0, 1, 0.5).
        const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
        const double table[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
        const auto& t = table[int(h)];
        const KxVector4 r = hsvToRgb(h, s, v, 0.25f);
        EXPECT_NEAR(r.x, t[0] + m, 1e-5) << h;
        EXPECT_NEAR(r.y, t[1] + m, 1e-5) << h;
        EXPECT_NEAR(r.z, t[2] + m, 1e-5) << h;
        EXPECT_EQ(r.w, 0.25f);
      }
}

TEST(KxMath, HlsAgainstTheTextbookFormula) {
  EXPECT_EQ(hlsToRgb(3.3f, 0.6f, 0, 1), KxVector4(0.6f, 0.6f, 0.6f, 1));
  for (f32 h = 0; h < 6; h += 0.29f)
    for (f32 l : {0.2f, 0.5f, 0.8f})
      for (f32 s : {0.4f, 1.0f}) {
        // HSL: chroma, then the same sector table as HSV.
        const double hh = h;
        // Chroma is largest at l = 0.5. For l = 0.2 and s = 1 it is 1 - 0.6 = 0.4, and m below
        // becomes 0.2 - 0.2 = 0.
        const double c = (1 - std::fabs(2 * l - 1)) * s, x = c * (1 - std::fabs(std::fmod(hh, 2.0) - 1));
        const double m = l - c / 2;
        const double table[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
        const auto& t = table[int(hh)];
        const KxVector4 r = hlsToRgb(h, l, s, 1);
        EXPECT_NEAR(r.x, t[0] + m, 1e-5) << h << " " << l << " " << s;
        EXPECT_NEAR(r.y, t[1] + m, 1e-5) << h << " " << l << " " << s;
        EXPECT_NEAR(r.z, t[2] + m, 1e-5) << h << " " << l << " " << s;
      }
}

TEST(KxMath, ColourSpaceMatricesRoundTrip) {
  auto apply = [](const KxMatrix& m, const KxVector3& v) { return m.transformCoord(v); };
  // White has full brightness in x and no colour difference in y and z.
  const KxVector3 white = apply(KxMatrix::RGB_TO_YCBCR, KxVector3(1, 1, 1));
  EXPECT_NEAR(white.x, 1, 1e-5);
  EXPECT_NEAR(white.y, 0, 1e-5);
  EXPECT_NEAR(white.z, 0, 1e-5);
  const KxVector3 rgb(0.8f, 0.3f, 0.1f);
  const KxVector3 back = apply(KxMatrix::YCBCR_TO_RGB, apply(KxMatrix::RGB_TO_YCBCR, rgb));
  // The two matrices undo each other only to about this accuracy, so the tolerance is wider than
  // for white.
  EXPECT_NEAR(back.x, rgb.x, 2e-3);
  EXPECT_NEAR(back.y, rgb.y, 2e-3);
  EXPECT_NEAR(back.z, rgb.z, 2e-3);
}

TEST(KxMath, RandomIsSeededAndStaysInTheBall) {
  // d takes the default seed and must follow e, which is given that seed explicitly.
  KxRandom a(77), b(77), d, e(KxRandom::DEFAULT_SEED), other(78);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const u32 va = a.getU32();
    EXPECT_EQ(va, b.getU32());
    EXPECT_EQ(d.getU32(), e.getU32());
    // One differing draw out of 100 is enough, so a chance match between the two seeds does no
    // harm.
    differs |= va != other.getU32();
  }
  EXPECT_TRUE(differs);
  a.setSeed(77);
  b.setSeed(77);
  EXPECT_EQ(a.getU32(), b.getU32());

  KxRandom r;
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    const KxVector3 p = r.getPointInBall();
    // Allows for rounding on the surface of the ball. The average of y below shows that the points
    // do not lean to one side.
    ASSERT_LE(p.length(), 1.0f + 1e-6f);
    sum += p.y;
  }
  EXPECT_NEAR(sum / 20000, 0, 0.02);
}

TEST(KxMath, ChaosNoiseWrapsLikeItsRule) {
  struct Row {
    f32 phase, speed, step;
    f32 wrapped;
    bool mapStep;
  };
  // The new phase is phase + speed * step. From 0 to 1, both ends included, it is kept and value
  // stays; otherwise it wraps and value steps once through 4 * v * (1 - v), here from 0.5 to 1.
  const Row rows[] = {
      {0.5f, 1, 0.25f, 0.75f, false}, {0.5f, 1, 0.5f, 1.0f, false}, {0.5f, 1, -0.5f, 0.0f, false},
      {0.5f, 1, 0.75f, 0.25f, true},  {0.5f, 1, 2.5f, 0.0f, true},  {0.5f, 1, -0.75f, 0.75f, true},
      // -1 exactly becomes 1, not 0 (which the floor would give).
      {0.5f, 1, -1.5f, 1.0f, true},   {0.5f, 1, -3.0f, 0.5f, true}, {0.25f, -0.5f, 3.0f, 0.75f, true},
  };
  for (const Row& r : rows) {
    KxChaosNoise n{0.5f, 4, r.phase, r.speed};
    const f32 out = n.update(r.step);
    EXPECT_EQ(n.phase, r.wrapped) << r.phase << " + " << r.speed << " x " << r.step;
    EXPECT_EQ(n.value, r.mapStep ? 1.0f : 0.5f) << r.phase << " + " << r.speed << " x " << r.step;
    // The phase picks one of 4096 table entries; the mask sends phase 1, entry 4096, back to entry
    // 0.
    EXPECT_EQ(out, n.value * gKxSinTable[u32(std::lround(n.phase * 4096)) & 4095]);
  }
  // From 1 a falling phase needs no second wrap.
  KxChaosNoise n{0.5f, 4, 1.0f, -0.25f};
  n.update(1.0f);
  EXPECT_EQ(n.phase, 0.75f);
  EXPECT_EQ(n.value, 0.5f);
}

TEST(KxMath, ChaosNoiseStepsAtEachWrap) {
  KxChaosNoise n{0.5f, 4, 0.75f, 1};
  f32 out = n.update(0.1f);  // 0.85: no wrap
  EXPECT_EQ(n.value, 0.5f);
  EXPECT_NEAR(out, 0.5f * std::sin(0.85 * 2 * M_PI), 2e-3);
  out = n.update(0.25f);  // 1.1 wraps to 0.1 and steps the map
  EXPECT_NEAR(n.phase, 0.1f, 1e-6);
  EXPECT_EQ(n.value, 1.0f);
  n.update(-0.3f);  // below 0 wraps as well
  EXPECT_NEAR(n.phase, 0.8f, 1e-6);
  // The second wrap applies the map to 1: 4 * 1 * (1 - 1) = 0.
  EXPECT_EQ(n.value, 0.0f);
}
