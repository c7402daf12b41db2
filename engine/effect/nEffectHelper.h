#pragma once
// Small stateless operations that the effect units and the generators share:
// Euler rotations in the six orders, the render-state flags of a draw block,
// the random choices of pattern mirroring and colour, the packing of pattern
// words and the corners of a particle quad. The random choices advance a
// counter the caller owns and read the effect system's fixed tables.
#include "engine/core/KxMath.h"
#include "engine/effect/cEffectPayload.h"
#include "engine/framework/cUnitRef.h"

class cDraw;
class uBaseEffect;

namespace nEffectHelper {

// The unit vector of an axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 and 6 +Z, 5 -Z,
// other codes the zero vector.
KxVector3 getAxisVector(u32 code);

// Row-vector rotation of angles x, y, z (radians) in order 0 XYZ, 1 XZY,
// 2 YXZ, 3 YZX, 4 ZXY, 5 ZYX (first rotation first); any other order gives
// the identity.
void makeEulerRotationMatrix(KxMatrix* out, f32 x, f32 y, f32 z, u32 order);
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
void buildQuadCorners(KxVector3 out[4], u32 anchor, u32 plane, const KxVector2& pivot, const f32 factor[4],
                      const KxMatrix& m, const u8* frame, u32 patternFlags, f32 a, f32 b);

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
