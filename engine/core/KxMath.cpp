/*
 * Fills the shared sine table at start-up and holds the out-of-line maths: rotations and their
 * angles, view and projection matrices, a general inverse, colour conversion, spherical-harmonic
 * lighting and a noise oscillator. The matrix builders overwrite the object they are called on,
 * while transformCoord and the angle readers only read it. The noise takes its sine from the table
 * and so depends on the start-up fill.
 */
#include "engine/core/KxMath.h"

f32 gKxSinTable[KX_SIN_TABLE_SIZE];

namespace {
// A static object's constructor does the filling. Static constructors in other source files may
// run earlier and would then read zeros from the table.
struct SinTableInit {
  SinTableInit() {
    for (u32 i = 0; i < KX_SIN_TABLE_SIZE; ++i)
      gKxSinTable[i] = f32(std::sin(f64(i) * 6.283185307179586 / f64(KX_SIN_TABLE_SIZE)));
  }
};
const SinTableInit sSinTableInit;
}  // namespace

// ---- matrix ----

KxVector3 KxMatrix::transformCoord(const KxVector3& p) const {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// Element [0][2] is -sin y, which getEulerXYZ reads back. With x = y = 0 and z = pi/2 the first
// row is (0, 1, 0), so the X axis turns onto Y.
void KxMatrix::setRotationXYZ(f32 x, f32 y, f32 z, const KxVector3& t) {
  const f32 sx = std::sin(x), cx = std::cos(x);
  const f32 sy = std::sin(y), cy = std::cos(y);
  const f32 sz = std::sin(z), cz = std::cos(z);
  *this = KxMatrix(cy * cz, cy * sz, -sy, 0,                                      //
                   sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, sx * cy, 0,    //
                   cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0,    //
                   t.x, t.y, t.z, 1);
}

// Each order tests the element holding (up to sign) the sine of its middle
// angle; at +-1 the middle angle is +-pi/2, the last is 0 and the first takes
// the whole remaining rotation.

KxVector3 KxMatrix::getEulerXYZ() const {
  // Testing with >= and <= keeps a sine rounded slightly past 1 away from asin, which would give
  // NaN.
  const f32 s = m[0][2];
  if (s >= 1) return {-std::atan2(m[1][0], m[1][1]), -KX_HALF_PI, 0};
  if (s <= -1) return {std::atan2(m[1][0], m[1][1]), KX_HALF_PI, 0};
  return {std::atan2(m[1][2], m[2][2]), -std::asin(s), std::atan2(m[0][1], m[0][0])};
}

KxVector3 KxMatrix::getEulerXZY() const {
  const f32 s = m[0][1];
  if (s >= 1) return {-std::atan2(-m[2][0], m[2][2]), 0, KX_HALF_PI};
  if (s <= -1) return {-std::atan2(m[2][0], m[2][2]), 0, -KX_HALF_PI};
  return {-std::atan2(m[2][1], m[1][1]), -std::atan2(m[0][2], m[0][0]), std::asin(s)};
}

KxVector3 KxMatrix::getEulerYXZ() const {
  const f32 s = m[1][2];
  if (s >= 1) return {KX_HALF_PI, -std::atan2(-m[0][1], m[0][0]), 0};
  if (s <= -1) return {-KX_HALF_PI, -std::atan2(m[0][1], m[0][0]), 0};
  return {std::asin(s), -std::atan2(m[0][2], m[2][2]), -std::atan2(m[1][0], m[1][1])};
}

KxVector3 KxMatrix::getEulerYZX() const {
  const f32 s = m[1][0];
  if (s >= 1) return {0, -std::atan2(m[2][1], m[2][2]), -KX_HALF_PI};
  if (s <= -1) return {0, std::atan2(m[2][1], m[2][2]), KX_HALF_PI};
  return {std::atan2(m[1][2], m[1][1]), std::atan2(m[2][0], m[0][0]), -std::asin(s)};
}

KxVector3 KxMatrix::getEulerZYX() const {
  const f32 s = m[2][0];
  if (s >= 1) return {0, KX_HALF_PI, -std::atan2(-m[0][1], -m[0][2])};
  if (s <= -1) return {0, -KX_HALF_PI, std::atan2(m[0][1], m[0][2])};
  return {-std::atan2(m[2][1], m[2][2]), std::asin(s), -std::atan2(m[1][0], m[0][0])};
}

KxVector3 KxMatrix::getEulerZXY() const {
  const f32 s = m[2][1];
  if (s >= 1) return {-KX_HALF_PI, 0, -std::atan2(m[0][2], m[0][0])};
  // m20 is 0 in this branch, so the first angle must come from m02 and m00.
  if (s <= -1) return {KX_HALF_PI, 0, std::atan2(m[0][2], m[0][0])};
  return {-std::asin(s), std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
}

void KxMatrix::lookAt(const KxVector3& eye, const KxVector3& target, const KxVector3& up) {
  // The camera looks down its own negative Z, hence -d in the third column. up must not be
  // parallel to d: their cross product is then zero, normalized() returns it unchanged, and the x
  // and y columns collapse.
  const KxVector3 d = (target - eye).normalized();
  const KxVector3 s = up.cross(d).normalized();
  const KxVector3 u = d.cross(s);
  *this = KxMatrix(-s.x, u.x, -d.x, 0,  //
                   -s.y, u.y, -d.y, 0,  //
                   -s.z, u.z, -d.z, 0,  //
                   eye.dot(s), -eye.dot(u), eye.dot(d), 1);
}

void KxMatrix::perspective(f32 n, f32 f, f32 fovY, f32 aspect) {
  const f32 cot = 1.0f / std::tan(fovY * 0.5f);
  *this = IDENTITY;
  m[0][0] = cot / aspect;
  m[1][1] = cot;
  // With n = 1 and f = 2 this and m[3][2] are both -2: z = -1 gives 2 - 2 = 0, and z = -2 gives 2,
  // which divided by w = 2 is 1.
  m[2][2] = f / (n - f);
  m[2][3] = -1;
  m[3][2] = n * f / (n - f);
  // The start was the identity, so its 1 must be cleared for w to be -z alone.
  m[3][3] = 0;
}

void KxMatrix::perspectiveWidth(f32 width, f32 height, f32 n, f32 f) {
  *this = ZERO;
  // width and height are measured at the near plane: x = width / 2 at z = -n gives n, and n / w is
  // 1.
  m[0][0] = 2 * n / width;
  m[1][1] = 2 * n / height;
  m[2][2] = f / (n - f);
  m[2][3] = -1;
  m[3][2] = n * f / (n - f);
}

void KxMatrix::ortho(f32 width, f32 height, f32 n, f32 f) {
  *this = ZERO;
  m[0][0] = 2 / width;
  m[1][1] = 2 / height;
  m[2][2] = 1 / (n - f);
  m[3][2] = n / (n - f);
  m[3][3] = 1;
}

void KxMatrix::inverse(const KxMatrix& src) {
  const f32(&a)[4][4] = src.m;
  // 2x2 minors of the lower and upper row pairs.
  const f32 s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const f32 s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const f32 s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const f32 s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const f32 s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const f32 s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const f32 c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const f32 c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const f32 c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const f32 c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const f32 c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const f32 c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  // Expansion over the first two rows: s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and
  // 3. Only an exact zero counts as singular; a tiny determinant gives very large elements.
  const f32 det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0) {
    *this = IDENTITY;
    return;
  }
  const f32 k = 1.0f / det;
  // Built apart and assigned last, so that src may be this same matrix.
  KxMatrix r;
  r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
  r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
  r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
  r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
  r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
  r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
  r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
  r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
  r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
  r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
  r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
  r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
  r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
  r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
  r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
  r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
  *this = r;
}

// ---- colour ----

KxVector4 hsvToRgb(f32 h, f32 s, f32 v, f32 a) {
  if (h == KX_HUE_NONE) return {v, v, v, a};
  // floor keeps f between 0 and 1 for negative hues too: -0.5 gives sector -1 and f = 0.5, and the
  // wrap makes that sector 5.
  const f32 fl = std::floor(h);
  const f32 f = h - fl;
  // Hues outside 0-6 wrap around the circle.
  s32 i = s32(std::fmod(fl, 6.0f));
  if (i < 0) i += 6;
  const f32 m = v * (1 - s);
  // Rises through even sectors and falls through odd ones. Hue 1.25 with s = v = 1 gives n = 0.75
  // and the colour (0.75, 1, 0).
  const f32 n = v * (1 - s * ((i & 1) ? f : 1 - f));
  switch (i) {
    case 0: return {v, n, m, a};
    case 1: return {n, v, m, a};
    case 2: return {m, v, n, a};
    case 3: return {m, n, v, a};
    case 4: return {n, m, v, a};
    default: return {v, m, n, a};
  }
}

namespace {
f32 hlsChannel(f32 m1, f32 m2, f32 h) {
  if (h < 1) return m1 + (m2 - m1) * h;
  if (h < 3) return m2;
  if (h < 4) return m1 + (m2 - m1) * (4 - h);
  return m1;
}
// Corrects by a single turn, enough for hues of 0 to 6 shifted by 2.
f32 wrapHue(f32 h) {
  if (h < 0) return h + 6;
  if (h >= 6) return h - 6;
  return h;
}
}  // namespace

KxVector4 hlsToRgb(f32 h, f32 l, f32 s, f32 a) {
  if (s == 0) return {l, l, l, a};
  const f32 m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const f32 m1 = 2 * l - m2;
  // The channels read one curve two sectors apart. For h = 0, l = 0.5, s = 1, m2 is 1 and m1 is 0,
  // and the curve at 2, 0 and 4 gives red, (1, 0, 0).
  return {hlsChannel(m1, m2, wrapHue(h + 2)), hlsChannel(m1, m2, h), hlsChannel(m1, m2, wrapHue(h - 2)), a};
}

// ---- spherical harmonics ----

void calcShDirectional(const KxVector3& d, const KxVector3& color, f32* outR, f32* outG, f32* outB) {
  const f32 basis[9] = {0.282095f,
                        -0.488603f * d.y,
                        0.488603f * d.z,
                        -0.488603f * d.x,
                        1.0952548f * d.x * d.y,
                        -1.0952548f * d.y * d.z,
                        0.315392f * (3 * d.z * d.z - 1),
                        -1.0952548f * d.x * d.z,
                        0.546274f * (d.x * d.x - d.y * d.y)};
  // d is used at the length given. For d = (0, 0, 1) and white, coefficients 0, 2 and 6 come to
  // about 0.834, 1.445 and 1.865 and the others to zero.
  for (int i = 0; i < 9; ++i) {
    outR[i] = basis[i] * color.x * 2.956793f;
    outG[i] = basis[i] * color.y * 2.956793f;
    outB[i] = basis[i] * color.z * 2.956793f;
  }
}

void calcShHemisphere(const KxVector3& d, const KxVector3& first, const KxVector3& second, f32* outR, f32* outG,
                      f32* outB) {
  f32* out[3] = {outR, outG, outB};
  const f32 a[3] = {first.x, first.y, first.z};
  const f32 b[3] = {second.x, second.y, second.z};
  for (int c = 0; c < 3; ++c) {
    // Half the difference drives the three directional coefficients, so equal colours leave only
    // coefficient 0. Swapping the colours has the same effect as negating d.
    const f32 half = (a[c] - b[c]) / 2;
    out[c][0] = (a[c] + b[c]) / 2 * 5.3173623f;
    out[c][1] = half * d.y / -0.488603f * 1.5000013f;
    out[c][2] = half * d.z / 0.488603f * 1.5000013f;
    out[c][3] = half * d.x / -0.488603f * 1.5000013f;
    for (int i = 4; i < 9; ++i) out[c][i] = 0;
  }
}

// ---- logistic-map noise ----

f32 KxChaosNoise::update(f32 step) {
  f32 p = phase + speed * step;
  // A falling phase that reaches -1 exactly becomes 1, not 0, so that the
  // next falling step does not wrap (and step the map) again at once.
  if (p < 0) {
    // -0.25 and -2.25 both become 0.75; however many turns one step spans, the map advances once.
    p = p + std::trunc(-p) + 1;
    // A value of 0 maps to 0 again, so an oscillator left at its default value keeps returning
    // zero.
    value = rate * value * (1 - value);
  } else if (p > 1) {
    p = p - std::trunc(p);
    value = rate * value * (1 - value);
  }
  // A phase of exactly 1 is kept; the mask below turns its index 4096 into 0.
  phase = p;
  // The table index straight from the phase: going through radians would
  // round twice and can land on the neighbouring entry.
  return value * gKxSinTable[u32(std::lround(p * f32(KX_SIN_TABLE_SIZE))) & (KX_SIN_TABLE_SIZE - 1)];
}
