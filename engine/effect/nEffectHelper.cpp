/*
 * Answers the questions effect code asks while building and drawing particles: which random
 * variant to take, how pattern and render bits are laid out, where a pivoted quad's edges fall,
 * and whether a unit is seen. Random choices step the caller's counter before each table read, so
 * the order and number of reads decide what later choices get. Culling has two routes: effect
 * units go through one shared test, fed with either a camera viewport or a draw context, while
 * driven models have a viewport mask narrowed by distance and then by shape.
 */
#include "engine/effect/nEffectHelper.h"

#include <cmath>

#include "engine/core/KxBytes.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uBaseEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"

namespace nEffectHelper {

namespace {

// The counter moves before the read, so a counter of 0 reads entry 1. The mask wraps the index
// only while the table size is a power of two.
u32 tableWord(u32* counter) { return gEffectRandomTable[++*counter & (EFFECT_RANDOM_TABLE_SIZE - 1)]; }
f32 tableFloat(u32* counter) { return gEffectRandomFloatTable[++*counter & (EFFECT_RANDOM_TABLE_SIZE - 1)]; }

// Only the low byte of a and b counts, so callers may pass a colour merely shifted down. Weight 0
// gives a and 256 gives b: from 200 to 100 at 128, the step is -12800 >> 8 = -50, giving 150.
u32 blendChannel(u32 a, u32 b, u32 w) {
  const s32 d = s32(b & 0xff) - s32(a & 0xff);
  // An arithmetic shift floors the negative steps too.
  return u32(s32(a & 0xff) + ((d * s32(w)) >> 8)) & 0xff;
}

}  // namespace

KxVector3 getAxisVector(u32 code) {
  switch (code) {
    case 0: return KxVector3(1, 0, 0);
    case 1: return KxVector3(-1, 0, 0);
    case 2: return KxVector3(0, 1, 0);
    case 3: return KxVector3(0, -1, 0);
    case 4:
    case 6: return KxVector3(0, 0, 1);
    case 5: return KxVector3(0, 0, -1);
    default: return KxVector3();
  }
}

// An unknown order leaves the axis unturned, and an unknown axis code stays the zero vector under
// any rotation.
KxVector3 getEulerAxisVector(const KxVector3& angles, u32 order, u32 axis) {
  KxMatrix m;
  makeEulerRotationMatrix(&m, angles.x, angles.y, angles.z, order);
  return m.transformNormal(getAxisVector(axis));
}

// Bit 11 draws bit 9 first, then bit 10 draws bit 8; swapping them would change the results for a
// given counter. The draw is or-ed in, so a mirror bit already set stays set.
u32 choosePatternFlags(u32 flags, u32* counter) {
  if (flags & (1u << 11)) flags |= (tableWord(counter) & 1) << 9;
  if (flags & (1u << 10)) flags |= (tableWord(counter) & 1) << 8;
  return flags;
}

// Blending takes precedence over picking. The counter advances by four with a weight per channel,
// by one with a shared weight or a pick, and not at all when a is returned outright.
u32 chooseColor(u32 a, u32 b, u32 flags, u32* counter) {
  if (flags & 0xf) {
    u32 w[4];
    if (flags & 0x10) {
      for (u32& x : w) x = u32(tableFloat(counter) * 256.0f);
    } else {
      w[0] = w[1] = w[2] = w[3] = u32(tableFloat(counter) * 256.0f);
    }
    u32 out = 0;
    for (u32 c = 0; c < 4; ++c) out |= blendChannel(a >> (8 * c), b >> (8 * c), w[c]) << (8 * c);
    return out;
  }
  if (flags & 0x20) return (tableWord(counter) & 1) ? a : b;
  return a;
}

// The number fills bits 5-15 and wraps above 0x7ff; flag bits 8, 9 and 12 land in bits 26, 27 and
// 28. Number 3 with flags 0x100 gives the low word 0x04000060.
u64 packPatternWord(u32 number, u32 flags, u32 high) {
  const u32 low = (number & 0x7ff) << 5 | ((flags >> 8) & 1) << 26 | ((flags >> 9) & 1) << 27 |
                  ((flags >> 12) & 1) << 28;
  return u64(high) << 32 | low;
}

// Uses the same bit places as packPatternWord. It can only add bits: a mirror already in the word
// is not cleared by flags without it.
u64 applyPatternMirror(u64 word, u32 flags) {
  u64 low = ((flags >> 8) & 1) << 26 | ((flags >> 9) & 1) << 27;
  if (flags & (1u << 12)) low |= 1u << 28;
  return word | low;
}

// px and py are the pivot in half-frame units, so 1 is the centre, also used when there is no
// usable frame. A pivot x of 16 in a frame 64 wide gives px 0.5; with a = 2, right is 3 and left
// is -1, still 2a apart.
void pivotQuadExtents(const KxVector2& pivot, const u8* frame, u32 patternFlags, f32 a, f32 b, f32 e[4]) {
  f32 px = 1.0f, py = 1.0f;
  const u32 w = frame ? kxRead16(frame + nEffectAnim::FRAME_WIDTH) : 0;
  const u32 h = frame ? kxRead16(frame + nEffectAnim::FRAME_HEIGHT) : 0;
  if (w && h) {
    px = 2.0f * pivot.x / f32(w);
    py = 2.0f * pivot.y / f32(h);
  }
  // Mirroring reflects the pivot about the frame's centre, turning 0.5 into 1.5.
  if (patternFlags & (1u << 8)) px = 2.0f - px;
  if (patternFlags & (1u << 9)) py = 2.0f - py;
  // With bit 12 the frame's axes trade places: py now places the horizontal edges and px the
  // vertical ones. buildQuadCorners reorders its corner slots on the same bit, so the two must
  // agree.
  if (patternFlags & (1u << 12)) {
    e[0] = (2.0f - py) * a, e[1] = (2.0f - px) * b, e[2] = -py * a, e[3] = -px * b;
  } else {
    e[0] = (2.0f - px) * a, e[1] = py * b, e[2] = -px * a, e[3] = (py - 2.0f) * b;
  }
}

u32 computeRenderFlags(u32 modeWord, const cEffectPayload& draw) {
  const u32 f = draw.read32(4);
  const u32 c = draw.read32(20);
  auto bit = [](u32 word, u32 n) { return (word >> n) & 1; };
  u32 base = bit(f, 5) << 1 | bit(f, 31) << 2 | bit(f, 7) << 3 | bit(f, 26) << 4 | bit(f, 2) << 8 |
             bit(f, 13) << 18 | bit(f, 27) << 26;
  if (bit(f, 12) || (modeWord & MODE_NO_FOG)) base |= 1u << 12;
  if (bit(f, 22) || bit(f, 23)) base |= 1u << 17;
  // This bit settles the result before any blend choice is looked at.
  if (draw.read32(0) & (1u << 17)) return base | 1u << 5;
  const bool blend = (c >> 16) != 0 && !(modeWord & MODE_VB_INVALID);
  const u32 b9 = blend ? 1u << 9 : 0;
  // From here the first match wins, so the order of the tests is the priority. Bit 29 beats bit 30
  // when both are set.
  if (bit(f, 4) || bit(f, 29) || bit(f, 30))
    return base | (bit(f, 29) ? (1u | 1u << 24) : bit(f, 30) ? (1u | 1u << 25) : 1u) | b9;
  if (bit(f, 14)) return base | 1u << 21 | b9;
  if (bit(f, 24)) return base | 1u << 24 | b9;
  if (bit(f, 25)) return base | 1u << 25 | b9;
  // Unlike the cases above, this one leaves bit 9 out even when blending is on.
  if (bit(f, 28)) return base | 1u | 1u << 21;
  if (!blend) return base;
  // The numbers cross over: source bit 10 sets result bit 11, and source bit 11 sets result bit
  // 10.
  if (bit(f, 10)) return base | 1u << 11;
  if (bit(f, 11)) return base | 1u << 10;
  if (bit(f, 3)) return base | 1u << 20;
  return base | 1u << 9;
}

namespace {

// The culling-data test of a unit against one view: its camera position
// (none: no distance test) and its frustum's sphere and box answers.
template <class Sphere, class Box>
bool culledBy(const uBaseEffect* unit, const KxVector3* cameraPos, Sphere&& sphereSeen, Box&& boxSeen) {
  const rEffectList* list = unit ? unit->getEffectList() : nullptr;
  if (!list) return false;
  const cEffectPayload record = list->getLinkedRecord();
  const u32 tests = record.read32(nEffectList::LINKED_VIEW) & (CULL_SPHERE | CULL_BOX | CULL_DISTANCE);
  const cEffectPayload values = record.block(record.read16(CULL_OFFSET));
  if (!tests || values.empty()) return false;
  f32 s;
  // One uniform factor scales the culling shape: the largest scale component, or else the length
  // of the longest matrix row. Lengths are compared squared, so one root is enough.
  if (record.read8(nEffectList::LINKED_FLAGS) & 0x20) {
    s = std::fmax(unit->mScale.x, std::fmax(unit->mScale.y, unit->mScale.z));
  } else {
    const KxMatrix& w = unit->getWorldMatrixNoScale();
    f32 largest = 0.0f;
    for (u32 r = 0; r < 3; ++r)
      largest = std::fmax(largest, w.m[r][0] * w.m[r][0] + w.m[r][1] * w.m[r][1] + w.m[r][2] * w.m[r][2] +
                                       w.m[r][3] * w.m[r][3]);
    s = std::sqrt(largest);
  }
  const KxVector3& p = unit->mPos;
  // Distance can cull on its own, before the frustum is asked. The limit is already squared and is
  // not scaled with the unit.
  if ((tests & CULL_DISTANCE) && cameraPos) {
    const KxVector3 d = *cameraPos - p;
    if (d.dot(d) > values.readF32(CULL_DIST_SQ)) return true;
  }
  // Sphere and box are alternatives: passing either one keeps the unit.
  if ((tests & CULL_SPHERE) && sphereSeen(p, values.readF32(CULL_RADIUS) * s)) return false;
  if (tests & CULL_BOX) {
    // The box is scaled and moved with the unit but not rotated.
    const KxVector3 lo(values.readF32(CULL_BOX_MIN), values.readF32(CULL_BOX_MIN + 4), values.readF32(CULL_BOX_MIN + 8));
    const KxVector3 hi(values.readF32(CULL_BOX_MAX), values.readF32(CULL_BOX_MAX + 4), values.readF32(CULL_BOX_MAX + 8));
    if (boxSeen(p + lo * s, p + hi * s)) return false;
  }
  // Reached when no requested shape was seen. A unit with only a distance test, and within range,
  // ends here as not culled.
  return (tests & (CULL_SPHERE | CULL_BOX)) != 0;
}

}  // namespace

bool isCulledInView(const uBaseEffect* unit, u32 viewport) {
  const sCamera* cameras = sCamera::get();
  const sCamera::Viewport* port = cameras ? cameras->getViewport(viewport) : nullptr;
  const auto* camera = port ? kxCast<uCamera>(port->mpCamera.get()) : nullptr;
  KxVector3 eye;
  if (camera) eye = camera->getEyePosition();
  // Without a camera the distance test is skipped, but without a camera system both shape answers
  // are "not seen", so a unit with a sphere or box test counts as culled.
  return culledBy(
      unit, camera ? &eye : nullptr,
      [&](const KxVector3& c, f32 r) { return cameras && cameras->isVisibleSphere(viewport, c, r); },
      [&](const KxVector3& lo, const KxVector3& hi) { return cameras && cameras->isVisibleBox(viewport, lo, hi); });
}

bool isCulledForDraw(const uBaseEffect* unit, const cDraw* draw) {
  if (!unit || !draw || !(unit->getTypeWord() & uBaseEffect::TYPE_CULLING_RECORD) ||
      unit->getBoundaryType() == uBaseEffect::BOUNDARY_FINISH)
    return false;
  const KxVector3 eye = draw->getCameraPos();
  return culledBy(
      unit, &eye, [&](const KxVector3& c, f32 r) { return draw->testFrustumSphere(c, r) >= 0; },
      [&](const KxVector3& lo, const KxVector3& hi) { return draw->testFrustumAABB(lo, hi) >= 0; });
}

KxMatrix getDrawViewInverse(const cDraw* draw) { return draw ? draw->getViewInverseMatrix() : KxMatrix::IDENTITY; }

// A null draw gives the identity's fourth row, (0, 0, 0, 1).
KxVector4 getDrawViewOrigin(const cDraw* draw) {
  const KxMatrix m = getDrawViewInverse(draw);
  return KxVector4(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
}

KxVector3 getDrawCameraPos(const cDraw* draw) { return draw ? draw->getCameraPos() : KxVector3(); }

namespace {

// The camera of a viewport that has one, and its eye.
bool viewportEye(const sCamera* cameras, u32 v, KxVector3* eye) {
  const sCamera::Viewport* port = cameras ? cameras->getViewport(v) : nullptr;
  const auto* camera = port ? kxCast<uCamera>(port->mpCamera.get()) : nullptr;
  if (camera) *eye = camera->getEyePosition();
  return camera != nullptr;
}

}  // namespace

// Bits are only ever removed, and those above bit 2 pass through. Mask 7 with viewport 1 failing
// becomes 5.
u32 cullViewMask(const ShapeRecord& shape, u32 mask) {
  if (shape.mode == 2 || !(shape.sphereTest || shape.boxTest || shape.distanceTest)) return mask;
  const sCamera* cameras = sCamera::get();
  for (u32 v = 0; v < 3; ++v) {
    if (!(mask & (1u << v))) continue;
    bool seen = true;
    if (shape.distanceTest) {
      KxVector3 eye;
      // A viewport without a camera fails the distance test here, whereas culledBy skips that
      // test.
      if (!viewportEye(cameras, v, &eye) || (eye - shape.centre).dot(eye - shape.centre) > shape.distanceSq)
        seen = false;
    }
    if (seen && (shape.sphereTest || shape.boxTest)) {
      const bool sphere = shape.sphereTest && cameras && cameras->isVisibleSphere(v, shape.centre, shape.radius);
      // The box is asked only after the sphere has failed or was not requested.
      const bool box = !sphere && shape.boxTest && cameras && cameras->isVisibleBox(v, shape.boxMin, shape.boxMax);
      seen = sphere || box;
    }
    if (!seen) mask &= ~(1u << v);
  }
  return mask;
}

// A lost owner or missing move line turns drawing off, yet the draw mode and view mask are still
// written. The record's own distance limit is measured from its position, separately from the
// shape's limit around its centre, and a viewport must pass both.
void updateModelVisibility(const VisibilityRecord& record, cUnit* model) {
  if (!model) return;
  const cUnit* owner = record.owner.get();
  sUnit* units = sUnit::get();
  const sUnit::MoveLine* line = owner && units ? units->getMoveLine(owner->getMoveLine()) : nullptr;
  // Drawn as the unit system draws a unit: active, with its draw and shown bits, on a drawn line.
  const bool draw = owner && owner->getBeFlag() == cUnit::STATE_ACTIVE && owner->getTrans() && owner->isShown() &&
                    line && line->isDraw();
  model->setDraw(draw);
  model->setDrawMode(record.drawMode);
  u32 mask = record.viewMask & 7;
  if (record.distanceTest) {
    const sCamera* cameras = sCamera::get();
    for (u32 v = 0; v < 3; ++v) {
      KxVector3 eye;
      if (!(mask & (1u << v))) continue;
      if (!viewportEye(cameras, v, &eye)) {
        mask &= ~(1u << v);
        continue;
      }
      const KxVector3 d = eye - record.position;
      if (d.dot(d) > record.distanceSq) mask &= ~(1u << v);
    }
  }
  model->setDrawView(cullViewMask(record.shape, mask));
}

}  // namespace nEffectHelper
