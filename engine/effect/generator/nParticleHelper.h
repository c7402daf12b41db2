#pragma once
// Routines several generator types share and none owns: a track's header,
// the fixed-point form of a value, the blends and the normalising of
// vectors, the view fade that dims particles by camera distance and view
// angle, the set-up of a new particle's texture-pattern state for each
// particle layout, the frame a draw shows between two pattern states, the
// unit a particle owns, and the split of a trail's point range. They keep no
// state.
#include <algorithm>
#include <cmath>

#include "engine/core/KxBytes.h"
#include "engine/core/KxMath.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/nEffectTrack.h"

class rEffectAnim;

namespace nParticleHelper {

// A track's header word; 0 for a track too short to have one.
inline u32 trackHeader(const cEffectPayload::Track& t) { return t.data && t.size >= 4 ? kxRead32(t.data) : 0; }
// A track evaluated by the particle's own frame, not the generator's.
inline bool perFrame(u32 header) { return !(header & nEffectTrack::GENERATOR_BIT); }
// A value in 256ths, saturated.
inline u32 toFixed(f32 v) { return kxSaturate<u32>(v * 256.0f); }

// The blends between a particle's two states, in the order the draws sum them.
inline KxVector3 lerp(const KxVector3& a, const KxVector3& b, f32 t) { return a * (1.0f - t) + b * t; }
inline f32 lerp(f32 a, f32 b, f32 t) { return (1.0f - t) * a + t * b; }
// Colour bytes blended by the 0-256 weight, each channel wrapping on its own.
inline u32 blendBytes(u32 a, u32 b, s32 i) {
  u32 c = 0;
  for (u32 k = 0; k < 4; ++k) {
    const s32 x = s32(a >> 8 * k & 0xff), y = s32(b >> 8 * k & 0xff);
    c |= u32((x + (((y - x) * i) >> 8)) & 0xff) << 8 * k;
  }
  return c;
}
// The unit vector, or the vector itself when shorter than the float epsilon.
inline KxVector3 normalised(const KxVector3& v) {
  const f32 len = std::sqrt(v.dot(v));
  return len >= 1.1920929e-7f ? v * (1.0f / len) : v;
}

// Fade flags.
enum : u32 {
  FADE_PER_PARTICLE = 1u << 2,
  FADE_ANGLE = 1u << 7,
  FADE_TWO_SIDED = 1u << 16,
  FADE_KEEP_SMALLER = 1u << 28,
  FADE_DISTANCE = 1u << 29,
  FADE_NO_RAMP_IN = 1u << 30,
  FADE_NO_RAMP_OUT = 1u << 31,
};
// The fade record's distances, angles and level after its flags and angles.
struct cFadeValues {
  f32 nearStart, nearFull, farStart, farEnd, angleStart, angleEnd, minimum;
  static cFadeValues of(const cFadeRecord& r);
};

// The alpha (0-256) faded by distance and view angle.
s32 calcViewFade(const cFadeRecord& r, const KxVector3& viewDir, const KxVector3& axis, s32 alpha, f32 distance);
f32 calcViewFadeDistance(const cFadeRecord& r, f32 distance);
// `viewDir` of unit length; the axis is normalised here.
f32 calcViewFadeAngle(const cFadeRecord& r, const KxVector3& viewDir, const KxVector3& axis);

// Where a layout keeps the values the pattern set-up writes beside its state.
struct cPatternSlots {
  cPatternState* state = nullptr;
  f32* frame[2] = {};
  f32* trackRandom = nullptr;
};
// The pattern state of a new particle from its start and the entry's
// animation (null: none); a set the animation does not have is no table,
// and a set of no frames counts as one. True when a table was found.
bool setupPatternState(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s,
                       bool keepWithoutTable);
void setupPatternBillboard(cBillboardParticle* p, const rEffectAnim* anim, const cPatternStart& s);
void setupPatternSizeBillboard(cSizeBillboardParticle* p, const rEffectAnim* anim, const cPatternStart& s);
// The members of the layouts that clear their state without a table; the
// bool ones answer true then and false with a table.
bool setupPatternPolyline(cParticle* p, const cPatternSlots& slots, u64* blendWord, const rEffectAnim* anim,
                          const cPatternStart& s);
bool setupPatternPolygon(cParticle* p, const cPatternSlots& slots, f32* mirrorSign, u16* mirrorCode,
                         const rEffectAnim* anim, const cPatternStart& s);
void setupPatternTexline(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s);
bool setupPatternModel(cParticle* p, const cPatternSlots& slots, u8* layerMask, u8 mask, const rEffectAnim* anim,
                       const cPatternStart& s);
bool setupPatternPrimModel(cParticle* p, const cPatternSlots& slots, u64* blendWord, const rEffectAnim* anim,
                           const cPatternStart& s);
void setupPatternStrip(cParticle* p, const cPatternSlots& slots, const rEffectAnim* anim, const cPatternStart& s);
void setupPatternTrail(cParticle* p, const cPatternSlots& slots, u32* segmentWord, const rEffectAnim* anim,
                       const cPatternStart& s);

// The frame index a draw shows between the previous frame f0 and the
// current f1 at the interpolation rate t. Inline: every drawn particle with
// a pattern picks one.
inline u32 selectPatternFrame(const cPatternState& st, f32 f0, f32 f1, f32 t) {
  const u32 flags = st.getFlags();
  const s64 last = st.getLast();
  if (!(flags & nDrawParam::PATTERN_ANIMATE) || (flags & nDrawParam::PATTERN_NO_BLEND))
    return u32(std::clamp<s64>(kxSaturate<s32>(f0), 0, last));
  const f32 fl = (1.0f - t) * f0 + t * f1, fn = t < 0.5f ? f0 : f1;
  f32 f;
  if (flags & nDrawParam::PATTERN_ALWAYS_BLEND)
    f = fl;
  else if (flags & nDrawParam::PATTERN_BACKWARDS)
    f = f0 > f1 ? fl : fn;
  else
    f = f0 < f1 ? fl : fn;
  const s64 k = kxSaturate<s32>(f);
  const s64 m = std::min(last, k);
  s64 frame;
  if (f - f32(m) < 0.5f)
    frame = m;
  else if (k < last)
    frame = m + 1;
  else
    frame = (flags & nDrawParam::PATTERN_LOOP) ? 0 : last;
  return u32(std::clamp<s64>(frame, 0, last));
}

// What a model particle hands the texture-offset writer.
struct cModelTextureInput {
  const cPatternState* pattern = nullptr;
  f32 frame[2] = {};  // the pattern frames of states 0 and 1
  u8 layerMask = 0;   // layers 0-3 that follow the pattern
  // Bits 0-15 non-zero: the layers scroll; 16-31 offset of the particle's
  // scroll records (one UV scroll record per layer); 40-41 layers after the
  // first; 42-43 index + 1 of the scrolled layer that takes layer 0's offset.
  u64 scrollWord = 0;
  bool noBlend = false;  // the current scroll state alone
};
// Appends one (u, v) offset per texture layer, at most `capacity` pairs in
// all; returns the pairs appended.
u32 writeModelTextureOffsets(cParticle* p, const cModelTextureInput& in, f32 (*out)[2], u32 capacity,
                             const rEffectAnim* anim, f32 t);

// The unit a particle owns is new or active; a reference to one in any
// other state is dropped.
bool isParticleUnitAlive(cParticle* p);
// Clears the in-use bit and kills and forgets a unit the particle owns.
void releaseParticle(cParticle* p);

// A trail's point range: start index in bits 0-15, length in bits 16-31.
// `word`: step size in bits 0-15, total in bits 16-31; `limit` the segment limit.
u32 splitTrailRange(u32 word, u16 limit, u32 a, u32 b);

}  // namespace nParticleHelper
