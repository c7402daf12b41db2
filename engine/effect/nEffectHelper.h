#pragma once
// Small stateless operations that the effect units and the generators share:
// Euler rotations in the six orders, the render-state flags of a draw block,
// the random choices of pattern mirroring and colour, the packing of pattern
// words and the corners of a particle quad. The random choices advance a
// counter the caller owns and read the effect system's fixed tables.
#include <cmath>

#include "engine/core/KxMath.h"
#include "engine/effect/cEffectPayload.h"
#include "engine/framework/cUnitRef.h"

class cDraw;
class uBaseEffect;

namespace nEffectHelper {

// The unit vector of an axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 and 6 +Z, 5 -Z,
// other codes the zero vector.
KxVector3 getAxisVector(u32 code);

// The steps of the Euler rotation below.
// The rotation about one axis (0 x, 1 y, 2 z) by the angle t, into the
// upper 3 x 3 of a matrix whose other elements are the identity's.
[[gnu::always_inline]] inline void eulerSetRotation(KxMatrix& m, u32 axis, f32 t) {
  // An angle of +-0 has the cosine 1 and the sine of its own sign.
  const f32 c = t == 0.0f ? 1.0f : std::cos(t), s = t == 0.0f ? t : std::sin(t);
  f32(&r)[4][4] = m.m;
  switch (axis) {
    case 0: r[1][1] = c, r[1][2] = s, r[2][1] = -s, r[2][2] = c; break;
    case 1: r[0][0] = c, r[0][2] = -s, r[2][0] = s, r[2][2] = c; break;
    default: r[0][0] = c, r[0][1] = s, r[1][0] = -s, r[1][1] = c; break;
  }
}

// m times the rotation about one axis, run for every particle whose matrix
// is built: only two columns change, and the products and sums are those of
// the full product without its zero terms (an angle of 0 changes nothing).
[[gnu::always_inline]] inline void eulerRotateColumns(KxMatrix& m, u32 axis, f32 t) {
  if (t == 0.0f) return;
  const f32 c = std::cos(t), s = std::sin(t);
  const u32 a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
  // x and z: columns (a, b) take (c, -s) and (s, c); y turns the other way.
  const f32 sa = axis == 1 ? s : -s;
#pragma GCC unroll 3
  for (u32 i = 0; i < 3; ++i) {
    const f32 ma = m.m[i][a], mb = m.m[i][b];
    m.m[i][a] = ma * c + mb * sa;
    m.m[i][b] = ma * -sa + mb * c;
  }
}

template <u32 A0, u32 A1, u32 A2>
[[gnu::always_inline]] inline KxMatrix eulerInOrder(const f32 angle[3]) {
  KxMatrix m = KxMatrix::IDENTITY;
  eulerSetRotation(m, A0, angle[A0]);
  eulerRotateColumns(m, A1, angle[A1]);
  eulerRotateColumns(m, A2, angle[A2]);
  return m;
}

// Row-vector rotation of angles x, y, z (radians) in order 0 XYZ, 1 XZY,
// 2 YXZ, 3 YZX, 4 ZXY, 5 ZYX (first rotation first); any other order gives
// the identity. Inline: every drawn particle with a matrix builds one.
[[gnu::always_inline]] inline void makeEulerRotationMatrix(KxMatrix* out, f32 x, f32 y, f32 z, u32 order) {
  // The axes in the order the product takes them, each order with its axes
  // known, so that the matrix stays in registers.
  const f32 angle[3] = {x, y, z};
  switch (order) {
    case 0: *out = eulerInOrder<0, 1, 2>(angle); return;
    case 1: *out = eulerInOrder<0, 2, 1>(angle); return;
    case 2: *out = eulerInOrder<1, 0, 2>(angle); return;
    case 3: *out = eulerInOrder<1, 2, 0>(angle); return;
    case 4: *out = eulerInOrder<2, 0, 1>(angle); return;
    case 5: *out = eulerInOrder<2, 1, 0>(angle); return;
    default: *out = KxMatrix::IDENTITY; return;
  }
}

// The axis of the code turned by the rotation of the angles.
KxVector3 getEulerAxisVector(const KxVector3& angles, u32 order, u32 axis);

// Pattern mirror bits 8 and 9 drawn at random when flags bits 10 and 11 ask.
u32 choosePatternFlags(u32 flags, u32* counter);
// A colour between a and b (bytes 0-3), or one of them, as flags bits 0-5 ask.
u32 chooseColor(u32 a, u32 b, u32 flags, u32* counter);
// The pattern number and mirror bits in the low word, `high` in the high word.
u64 packPatternWord(u32 number, u32 flags, u32 high);
// The mirror bits of `flags` or-ed into a pattern word's low half.
u64 applyPatternMirror(u64 word, u32 flags);

// The four corners of a quad of half width a and half height b, placed by
// anchor mode 0-9 (9 from the pivot, in the texels of the pattern frame, a
// frame of 24 bytes as the animation file holds it; a frame of zero width or
// height counts as none), laid in the plane of the plane code, scaled by the
// corner factors and transformed by the matrix; w is 0.
// Inline: the polygon generators build one quad a particle.
// Anchor 9's right, top, left and bottom, from the pivot.
void pivotQuadExtents(const KxVector2& pivot, const u8* frame, u32 patternFlags, f32 a, f32 b, f32 e[4]);
[[gnu::always_inline]] inline void buildQuadCorners(KxVector3 out[4], u32 anchor, u32 plane, const KxVector2& pivot,
                                                   const f32 factor[4], const KxMatrix& m, const u8* frame,
                                                   u32 patternFlags, f32 a, f32 b) {
  f32 right = 0, top = 0, left = 0, bottom = 0;
  auto set = [&](f32 r, f32 t, f32 l, f32 bo) {
    right = r;
    top = t;
    left = l;
    bottom = bo;
  };
  switch (anchor) {
    case 0: set(a, b, -a, -b); break;
    case 1: set(2 * a, 0, 0, -2 * b); break;
    case 2: set(0, 0, -2 * a, -2 * b); break;
    case 3: set(2 * a, 2 * b, 0, 0); break;
    case 4: set(0, 2 * b, -2 * a, 0); break;
    case 5: set(a, 0, -a, -2 * b); break;
    case 6: set(a, 2 * b, -a, 0); break;
    case 7: set(2 * a, b, 0, -b); break;
    case 8: set(0, b, -2 * a, -b); break;
    case 9: {
      f32 e[4];
      pivotQuadExtents(pivot, frame, patternFlags, a, b, e);
      set(e[0], e[1], e[2], e[3]);
      break;
    }
    default: break;
  }
  const f32 h[4] = {left, right, left, right};
  const f32 v[4] = {top, top, bottom, bottom};
  static constexpr u32 kSlots[2][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}};
  const u32* slot = kSlots[(patternFlags >> 12) & 1];
  for (u32 i = 0; i < 4; ++i) {
    KxVector3 c;
    switch (plane) {
      case 0: c = KxVector3(0, h[i], v[i]); break;
      case 1: c = KxVector3(0, -h[i], v[i]); break;
      case 2: c = KxVector3(-h[i], 0, v[i]); break;
      case 3: c = KxVector3(h[i], 0, v[i]); break;
      case 4:
      case 6: c = KxVector3(h[i], v[i], 0); break;
      case 5: c = KxVector3(-h[i], v[i], 0); break;
      default: break;
    }
    c = c * factor[i];
    out[slot[i]] = KxVector3(c.x * m.m[0][0] + c.y * m.m[1][0] + c.z * m.m[2][0] + m.m[3][0],
                             c.x * m.m[0][1] + c.y * m.m[1][1] + c.z * m.m[2][1] + m.m[3][1],
                             c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2]);
  }
}

// Mode-word bits the render flags read.
constexpr u32 MODE_VB_INVALID = 1u << 8;
constexpr u32 MODE_NO_FOG = 1u << 9;
// The render-state flags of a draw block for a unit of this mode word.
u32 computeRenderFlags(u32 modeWord, const cEffectPayload& draw);

// Culling data of a list's linked-list record: the test bits of its word at
// byte 4 and the offset (u16 at byte 8) of the values from the record.
constexpr u32 CULL_SPHERE = 1u << 20, CULL_BOX = 1u << 21, CULL_DISTANCE = 1u << 22;
constexpr u32 CULL_OFFSET = 8;
constexpr u32 CULL_BOX_MIN = 0, CULL_BOX_MAX = 16, CULL_RADIUS = 32, CULL_DIST_SQ = 36, CULL_SIZE = 40;
// The unit is culled in the camera system's viewport 0-2 by its list's
// culling data; false without them.
bool isCulledInView(const uBaseEffect* unit, u32 viewport);
// The same against a draw context's camera and frustum; only for a unit with
// a culling record whose boundary type is not 2 (Finish).
bool isCulledForDraw(const uBaseEffect* unit, const cDraw* draw);

// The draw context's inverse view matrix, its fourth row (the camera's world
// position) and its camera position.
KxMatrix getDrawViewInverse(const cDraw* draw);
KxVector4 getDrawViewOrigin(const cDraw* draw);
KxVector3 getDrawCameraPos(const cDraw* draw);

// The shape a model unit driven by an effect is culled by.
struct ShapeRecord {
  KxVector3 centre;
  alignas(16) KxVector3 boxMin;
  alignas(16) KxVector3 boxMax;
  f32 radius = 0.0f;
  f32 distanceSq = 0.0f;  // squared distance limit
  u8 sphereTest = 0, boxTest = 0, distanceTest = 0;
  u8 mode = 0;  // 2: no tests
};
// The visibility of a model unit an effect drives.
struct VisibilityRecord {
  cUnitRef<> owner;
  u16 drawMode = 0;
  u16 viewMask = 0;  // bits 0-2: the camera viewports
  u32 distanceTest = 0;
  f32 distanceSq = 0.0f;
  KxVector3 position;
  ShapeRecord shape;
};
// The viewports of the mask in which the shape passes its asked-for tests.
u32 cullViewMask(const ShapeRecord& shape, u32 mask);
// Draw flag, draw mode and draw-view mask of the model unit from the record.
void updateModelVisibility(const VisibilityRecord& record, cUnit* model);

// The reference holds a unit that is new or active.
inline bool isUnitAlive(const cUnitRef<>& ref) {
  const cUnit* u = ref.get();
  return u && u->isAlive();
}

}  // namespace nEffectHelper
