/*
 * Dims particles by camera distance and view angle, fills the texture-pattern state of new
 * particles, writes texture offsets per layer, looks after the unit a particle owns and cuts a
 * trail's point range. Each pattern set-up hands pointers into its own layout to setupPatternState
 * and adjusts any further word that layout has. At draw time selectPatternFrame reads that state,
 * and writeModelTextureOffsets adds the chosen frame's offset to the scroll. Results live only in
 * the particle and in the memory the callers point to.
 */
#include "engine/effect/generator/nParticleHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/effect/rEffectAnim.h"
#include "engine/framework/cUnit.h"

namespace nParticleHelper {

namespace P = nDrawParam;

cFadeValues cFadeValues::of(const cFadeRecord& r) {
  f32 v[7];
  // The seven floats are taken in stored order, so the members of cFadeValues must keep that
  // order.
  std::memcpy(v, r.rest, sizeof v);
  return cFadeValues{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

f32 calcViewFadeDistance(const cFadeRecord& r, f32 x) {
  const cFadeValues v = cFadeValues::of(r);
  if (x <= v.nearStart || x >= v.farEnd) return 0.0f;
  // Neither ramp can divide by zero, since x lies strictly inside its span here. With nearStart 10
  // and nearFull 20, x = 15 gives 0.5; under FADE_NO_RAMP_IN it gives 0 and the particle appears
  // at once at nearFull.
  if (x < v.nearFull) return (r.flags & FADE_NO_RAMP_IN) ? 0.0f : (x - v.nearStart) / (v.nearFull - v.nearStart);
  if (x <= v.farStart) return 1.0f;
  return (r.flags & FADE_NO_RAMP_OUT) ? 0.0f : 1.0f - (x - v.farStart) / (v.farEnd - v.farStart);
}

namespace {

f32 angleFactor(const cFadeValues& v, f32 d) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp. The angle is in radians, and so are the record's limits.
  const f32 angle = std::acos(std::clamp(d, -1.0f, 1.0f));
  if (angle <= v.angleStart) return 1.0f;
  if (angle >= v.angleEnd) return 0.0f;
  return 1.0f - (angle - v.angleStart) / (v.angleEnd - v.angleStart);
}

}  // namespace

f32 calcViewFadeAngle(const cFadeRecord& r, const KxVector3& dir, const KxVector3& axis) {
  const cFadeValues v = cFadeValues::of(r);
  KxVector3 a(axis.x, axis.y, axis.z);
  const f32 len = std::sqrt(a.dot(a));
  if (len >= 1.1920929e-7f) a = a * (1.0f / len);
  const f32 d = dir.x * a.x + dir.y * a.y + dir.z * a.z;
  const f32 f = angleFactor(v, d);
  if (!(r.flags & FADE_TWO_SIDED)) return f;
  // Negating d measures the angle from the opposite end of the axis. The larger factor keeps a
  // particle visible when either end is within the limits, the smaller one only when both are.
  const f32 g = angleFactor(v, -d);
  return (r.flags & FADE_KEEP_SMALLER) ? std::min(f, g) : std::max(f, g);
}

s32 calcViewFade(const cFadeRecord& r, const KxVector3& dir, const KxVector3& axis, s32 alpha, f32 distance) {
  if (!(r.flags & (FADE_DISTANCE | FADE_ANGLE))) return alpha;
  f32 b = 1.0f;
  if (r.flags & FADE_DISTANCE) b = calcViewFadeDistance(r, distance);
  if (r.flags & FADE_ANGLE) b *= calcViewFadeAngle(r, dir, axis);
  const f32 m = cFadeValues::of(r).minimum;
  // The minimum is the level a complete fade leaves. With minimum 0.25 and b 0.5 the level is
  // 0.625, or 160 in 256ths, so alpha 200 becomes 200 * 160 >> 8 = 125.
  return (kxSaturate<s32>((m + b * (1.0f - m)) * 256.0f) * alpha) >> 8;
}

// ------------------------------------------------------------------ texture patterns

bool setupPatternState(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s,
                       bool keepWithoutTable) {
  cPatternState* st = slots.state;
  if (!st) return false;
  const bool table = anim && anim->hasAnimation(s.set);
  // The word holds the flags from bit 0, the set from bit 16, the frame count from bit 32 and the
  // last frame index from bit 48.
  st->word = u64(s.flags) | u64(s.set) << 16;
  if (table || keepWithoutTable) {
    // A set of no frames counts as one, so that no step divides by it.
    const u32 count = table ? std::max(anim->getFrameNum(s.set), 1u) : 1;
    st->word |= u64(count) << 32 | u64(count - 1) << 48;
    st->frame = s.frame;
    const f32 n = f32(count);
    // Whole turns through the set are taken off the speed and its sign is kept: with 8 frames, 19
    // becomes 3 and -19 becomes -3. An infinite or NaN speed becomes 0.
    st->speed = std::isfinite(s.speed) ? s.speed - n * std::trunc(s.speed / n) : 0.0f;
    for (f32* f : slots.frame)
      if (f) *f = s.frame;
    if (slots.trackRandom) *slots.trackRandom = s.trackRandom;
    p->mState |= P::STATE_PATTERN_ACTIVE;
  } else {
    // One frame with last index 0 makes selectPatternFrame clamp to frame 0.
    st->word |= u64(1) << 32;
    st->frame = st->speed = 0.0f;
    for (f32* f : slots.frame)
      if (f) *f = 0.0f;
    if (slots.trackRandom) *slots.trackRandom = 0.0f;
    p->mState &= ~P::STATE_PATTERN_ACTIVE;
  }
  // This tells whether a table was found, not whether the pattern is active: with keepWithoutTable
  // the active bit is set and the answer is still false.
  return table;
}

void setupPatternBillboard(cBillboardParticle* p, const rEffectAnim* anim, const cPatternStart& s) {
  // Both draw states get the start frame, so the first blend runs between equal values.
  const cPatternSlots slots{
      &p->pattern, {&p->shape[0][cBillboardParticle::FRAME], &p->shape[1][cBillboardParticle::FRAME]}, &p->patternRandom};
  setupPatternState(p, slots, anim, s, true);
}

void setupPatternSizeBillboard(cSizeBillboardParticle* p, const rEffectAnim* anim, const cPatternStart& s) {
  const cPatternSlots slots{&p->pattern, {&p->frame[0], &p->frame[1]}, &p->patternRandom};
  setupPatternState(p, slots, anim, s, true);
}

bool setupPatternPolyline(cParticle* p, const cPatternSlots& slots, u64* blendWord, const rEffectAnim* anim,
                          const cPatternStart& s) {
  if (blendWord) *blendWord = 0;
  return !setupPatternState(p, slots, anim, s, false);
}

bool setupPatternPolygon(cParticle* p, const cPatternSlots& slots, f32* mirrorSign, u16* mirrorCode,
                         const rEffectAnim* anim, const cPatternStart& s) {
  const bool u = s.flags & P::PATTERN_MIRROR_U, v = s.flags & P::PATTERN_MIRROR_V;
  if (mirrorSign) *mirrorSign = u ? -1.0f : 1.0f;
  // The codes are 0 for no mirroring, 1 for V, 257 for U and 256 for both. Sign and code are
  // written whether or not a table is found.
  if (mirrorCode) *mirrorCode = u ? (v ? 256 : 257) : (v ? 1 : 0);
  return !setupPatternState(p, slots, anim, s, false);
}

void setupPatternTexline(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s) {
  setupPatternState(p, slots, anim, s, false);
}

bool setupPatternModel(cParticle* p, const cPatternSlots& slots, u8* layerMask, u8 mask, const rEffectAnim* anim,
                       const cPatternStart& s) {
  const bool table = setupPatternState(p, slots, anim, s, false);
  // With a zero mask writeModelTextureOffsets leaves the pattern out.
  if (layerMask) *layerMask = table ? mask : 0;
  return !table;
}

bool setupPatternPrimModel(cParticle* p, const cPatternSlots& slots, u64* blendWord, const rEffectAnim* anim,
                           const cPatternStart& s) {
  // Only the low 16 bits are cleared; the rest of the word belongs to others and stays.
  if (blendWord) *blendWord &= ~0xffffull;
  return !setupPatternState(p, slots, anim, s, false);
}

void setupPatternStrip(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s) {
  setupPatternState(p, slots, anim, s, false);
}

void setupPatternTrail(cParticle* p, const cPatternSlots& slots, u32* segmentWord, const rEffectAnim* anim,
                       const cPatternStart& s) {
  // The upper half is cleared and the lower 16 bits are kept.
  if (segmentWord) *segmentWord &= ~(0xffffu << 16);
  setupPatternState(p, slots, anim, s, false);
}

// ------------------------------------------------------------------ model texture offsets

namespace {

// Kept within one texture of 0 so that offsets never grow without bound.
f32 wrapOffset(f32 v) {
  // Only whole numbers are added or taken away, which leaves a repeating texture looking the same:
  // 2.25 becomes -0.75 and -2.25 becomes 0.75. Exactly 1 and -1 stay.
  if (v < -1.0f) return v + f32(kxSaturate<s32>(-v) + 1);
  if (v > 1.0f) return v - f32(kxSaturate<s32>(v) + 1);
  return v;
}

}  // namespace

u32 writeModelTextureOffsets(cParticle* p, const cModelTextureInput& in, f32 (*out)[2], u32 capacity,
                             const rEffectAnim* anim, f32 t) {
  if (!p || !out) return 0;
  f32 layer[4][2] = {};
  if (anim && in.layerMask && in.pattern) {
    const u32 set = in.pattern->getSet();
    const u32 frame = selectPatternFrame(*in.pattern, in.frame[p->previous()], in.frame[p->current()], t);
    rEffectAnim::Frame shown{}, first{};
    // Offsets are relative to frame 0 of the set, so frame 0 itself moves nothing. If either frame
    // is not found, all layers keep a zero offset.
    if (anim->getFrame(set, frame, &shown) && anim->getFrame(set, 0, &first)) {
      for (u32 i = 0; i < 4; ++i) {
        if (!(in.layerMask >> i & 1)) continue;
        layer[i][0] = shown.uv[0] - first.uv[0];
        layer[i][1] = shown.uv[1] - first.uv[1];
      }
    }
  }
  u32 n = 0;
  if ((in.scrollWord & 0xffff) == 0) {
    for (u32 i = 0; i < 4 && n < capacity; ++i, ++n) {
      out[n][0] = layer[i][0];
      out[n][1] = layer[i][1];
    }
    return n;
  }
  const u32 recordsAt = u32(in.scrollWord >> 16) & 0xffff;
  const u32 layers = 1 + (u32(in.scrollWord >> 40) & 3), shared = u32(in.scrollWord >> 42) & 3;
  const u32 cur = p->current(), prev = p->previous();
  for (u32 k = 0; k < layers && n < capacity; ++k, ++n) {
    cUvScrollRecord r;
    std::memcpy(&r, reinterpret_cast<const u8*>(p) + recordsAt + k * sizeof r, sizeof r);
    // `shared` is an index plus one, so 0 means no layer: with shared = 2, layer 1 takes the
    // offset of layer 0.
    const f32* offset = shared && k == shared - 1 ? layer[0] : layer[k];
    for (u32 a = 0; a < 2; ++a) {
      const f32 scroll = in.noBlend ? r.uv[cur][a] : (1.0f - t) * r.uv[prev][a] + t * r.uv[cur][a];
      out[n][a] = wrapOffset(scroll + offset[a]);
    }
  }
  return n;
}

// ------------------------------------------------------------------ owned units

bool isParticleUnitAlive(cParticle* p) {
  cUnitRef<>* ref = p ? p->ownedRef() : nullptr;
  if (!ref) return false;
  const cUnit* unit = ref->get();
  if (unit && unit->isAlive()) return true;
  // A unit that ended (or was deleted) is forgotten.
  ref->~cUnitRef<>();
  // The reference was destroyed in place just above, so the flag goes with it to mark that none is
  // left.
  p->mOwnsRef = 0;
  return false;
}

void releaseParticle(cParticle* p) {
  if (!p) return;
  p->mState &= ~cParticle::IN_USE;
  if (cUnitRef<>* ref = p->ownedRef()) {
    // The kill comes before the reference is destroyed, because the unit is reached through it. A
    // unit that has already ended is not killed again.
    if (cUnit* unit = ref->get(); unit && unit->isAlive()) unit->kill();
    ref->~cUnitRef<>();
    p->mOwnsRef = 0;
  }
}

// ------------------------------------------------------------------ trails

u32 splitTrailRange(u32 word, u16 limit, u32 a, u32 b) {
  // Signed 64-bit values let the differences below go negative without wrapping.
  const s64 e = word & 0xffff, c = word >> 16, m = limit;
  const s64 f = e ? c / e : 0;
  // g is the number of whole steps to drop from the total. Step 10, total 95 and limit 6 give f =
  // 9 and g = 5, which leaves c2 = 45 points.
  const s64 g = f + 1 < m ? 0 : f - m + 2;
  const s64 c2 = c - g * e;
  // k is the number of parts the remaining points are divided into, and `a` of them lie behind the
  // start. Continuing with a = 3 and b = 1, k = 5 * 2 + 1 = 11, h = 45 * 8 / 11 = 32 and the
  // length is 13. The test for 0 matters when limit and b are both 0.
  const s64 k = (f - g + 1) * (s64(b) + 1) + 1;
  s64 h = k ? c2 * (k - s64(a)) / k : 0;
  if (c2 < h) h = 0;
  const s64 d = c2 - h;
  return u32(std::min(h, c2) & 0xffff) | u32((d < 0 ? -d : d) & 0xffff) << 16;
}

}  // namespace nParticleHelper
