/*
 * Decodes the raw bytes of an effect payload on demand: nothing is parsed ahead or cached, so each
 * accessor reads its field anew at a fixed byte offset. A caller starts with the header, takes an
 * entry's two words, and uses the modes, kinds and offsets packed in them to build the block
 * readers. The life, point and particle readers also keep the mode or kind they were built with,
 * because the same bytes mean different things under different ones. The size functions at the end
 * turn those same modes and kinds into the bytes a live particle needs.
 */
#pragma once
// Typed readers of a 2D effect's payload: the settings at its start, the
// entries of its table, and the emitter, life, motion and particle blocks
// the entries point at, with the particle block's point header and
// point-shape block. Each reader is a payload view, so a field that does not
// lie inside reads 0 and a track that does not fit is absent.
//
// A ranged integer is a word (base in the low 16 bits, range in the high
// ones); a ranged float a pair (base, range). A track offset counts from the
// start of the block that holds it; 0 means the fixed value is used.
#include "engine/core/KxMath.h"
#include "engine/effect/cEffectPayload.h"
#include "engine/effect/rEffect2D.h"

namespace nEffect2D {

// Takes eight bytes in the payload, which is why neighbouring ranged fields sit 8 apart.
struct RangedF {
  f32 base = 0.0f;
  f32 range = 0.0f;
};

// The two halves are read independently, so a block that ends right after the base gives that base
// with a range of 0.
inline RangedF readRanged(const cEffectPayload& b, u64 at) { return {b.readF32(at), b.readF32(at + 4)}; }
// Read byte by byte in the order of the constructor's arguments, so the result does not depend on
// the byte order of the machine.
inline KxColor readColor(const cEffectPayload& b, u64 at) {
  return KxColor(b.read8(at), b.read8(at + 1), b.read8(at + 2), b.read8(at + 3));
}
// The track at a block-relative offset; absent for 0.
inline cEffectPayload::Track readTrack(const cEffectPayload& b, u32 offset) {
  // Zero has to be tested here: passed on, it would name the block's own first bytes as a track.
  return offset ? b.track(offset) : cEffectPayload::Track{};
}
// A track's value is fixed at birth when the sign bit of its header is set.
inline bool isBirthTrack(const cEffectPayload::Track& t) {
  // The data and size tests come first because the header word is read straight from memory,
  // outside the view's bounds checks. A header of 0x80000010 is fixed at birth, 0x00000010 is not.
  return t.data && t.size >= 4 && (kxRead32(t.data) & 0x80000000u);
}

// Header flags.
enum : u32 {
  // Tested against flags(), which yields 16 bits, so a flag at bit 16 or above could not be seen.
  HEADER_DISTANCE_FADE = 1u << 0,
  HEADER_DRAW_VIEW = 1u << 1,
  HEADER_NEAR_CULL = 1u << 10,
  HEADER_FAR_CULL = 1u << 11,
};

class cHeader {
 public:
  explicit cHeader(const cEffectPayload& payload) : b(payload) {}
  u32 drawMode() const { return b.read8(0); }
  u32 layerCode() const { return b.read8(1); }
  u32 flags() const { return b.read16(2); }
  u32 drawPriority() const { return b.read32(4); }
  KxColor baseMapColor() const { return readColor(b, 8); }
  KxColor normalMapColor() const { return readColor(b, 12); }
  u32 wrapWidth() const { return b.read16(24); }
  u32 wrapHeight() const { return b.read16(26); }
  u32 maskMapAlpha() const { return b.read8(29); }
  // Keeps the low ten bits, so the result is 0 to 1023: a stored 0x1405 gives 5.
  u32 drawView() const { return b.read16(30) & 0x3ff; }
  f32 near0() const { return b.readF32(48); }
  f32 near1() const { return b.readF32(52); }
  // The far pair is stored in the opposite order to the near pair: the floats from 48 on are
  // near0, near1, far1, far0.
  f32 far1() const { return b.readF32(56); }
  f32 far0() const { return b.readF32(60); }

 private:
  cEffectPayload b;
};

// Holds the two words of a table entry by value and unpacks them on each call. It does no bounds
// checks: the offsets it returns still have to be resolved through a payload view.
class cEntry {
 public:
  cEntry(u64 word0, u64 word1) : w0(word0), w1(word1) {}
  // The nEffect2D:: qualifier is needed here and below, since the member of the same name hides
  // the free function that does the unpacking.
  u32 emissionKind() const { return nEffect2D::emissionKind(w0); }
  bool isSingle() const { return emissionKind() == 0; }
  u32 emitterOffset() const { return nEffect2D::emitterOffset(w0); }
  u32 particleKind() const { return nEffect2D::particleKind(w0); }
  u32 particleOffset() const { return nEffect2D::particleOffset(w0); }
  u32 lifeMode() const { return nEffect2D::lifeMode(w1); }
  u32 lifeOffset() const { return nEffect2D::lifeOffset(w1); }
  u32 motionMode() const { return nEffect2D::motionMode(w1); }
  u32 motionOffset() const { return nEffect2D::motionOffset(w1); }
  u64 w0, w1;
};

// Emitter block.
enum SpawnArea : u32 { SPAWN_POINT = 0, SPAWN_BOX_X = 1, SPAWN_BOX_Y = 2, SPAWN_ELLIPSE = 3 };
enum StartDirection : u32 { DIRECTION_NONE = 0, DIRECTION_OUT = 1, DIRECTION_IN = 2 };

// Track offsets in this block count from its own first byte, so the view passed in must start at
// the emitter offset and not at the payload.
class cEmitterBlock {
 public:
  explicit cEmitterBlock(const cEffectPayload& block) : b(block) {}
  const cEffectPayload& view() const { return b; }
  // An absent block reads as all zeros, so this test is what tells it from a block whose fields
  // really are 0.
  bool present() const { return !b.empty(); }
  u32 groupMask() const { return b.read32(0); }
  u32 materialMask() const { return b.read32(4); }
  u32 particleCount() const { return b.read32(8); }
  s32 seed() const { return s32(b.read32(12)); }
  KxVector2 originOffset() const { return KxVector2(b.readF32(16), b.readF32(20)); }
  f32 depth() const { return b.readF32(24); }
  u32 startDelay() const { return b.read32(28); }
  u32 particlesPerFrame() const { return b.read32(32); }
  u32 periodCount() const { return b.read32(36); }
  u32 periodLength() const { return b.read32(40); }
  u32 pauseLength() const { return b.read32(44); }
  f32 periodStep() const { return b.readF32(48); }
  f32 pauseStep() const { return b.readF32(52); }
  u32 wrapFlags() const { return b.read32(56); }
  // Stored as 32 bits and reinterpreted as signed: 0xffffffff gives -1. An absent block gives
  // joint 0, not -1.
  s32 jointNo() const { return s32(b.read32(60)); }
  // Size and ring are interleaved by axis: x size at 64, x ring at 68, y size at 72, y ring at 76.
  KxVector2 spawnSize() const { return KxVector2(b.readF32(64), b.readF32(72)); }
  KxVector2 spawnRing() const { return KxVector2(b.readF32(68), b.readF32(76)); }
  u32 spawnArea() const { return b.read8(80); }
  u32 startDirection() const { return b.read8(81); }
  // Bit 0 alone decides; the other bits of the byte are ignored.
  bool spawnIndexCountsEvents() const { return b.read8(82) & 1; }
  u32 orderedCount() const { return b.read32(84); }
  RangedF directionWeight() const { return readRanged(b, 88); }
  cEffectPayload::Track countTrack() const { return readTrack(b, b.read32(96)); }
  cEffectPayload::Track spawnAreaTrack() const { return readTrack(b, b.read32(100)); }
  RangedF angle() const { return readRanged(b, 104); }

 private:
  cEffectPayload b;
};

// Life block, by life mode (odd modes fade the alpha, even ones the colour).
class cLifeBlock {
 public:
  // The mode must be the one from the entry that named the block, as it selects the layout. The
  // word at 0 is the fade-in in modes 1-2 and 5-6, the fade-out in modes 3-4 and the first curve
  // time in modes 7-8.
  cLifeBlock(const cEffectPayload& block, u32 mode) : b(block), m(mode) {}
  const cEffectPayload& view() const { return b; }
  u32 mode() const { return m; }
  // Modes 1-2, 5-6.
  bool isPhased() const { return m == 1 || m == 2 || m == 5 || m == 6; }
  u32 fadeIn() const { return isPhased() ? b.read32(0) : 0; }
  u32 lifeFrames() const { return isPhased() ? b.read32(4) : 0; }
  // Modes 1-2, 5-6 at 8, 3-4 at 0, 7-8 at 36.
  u32 fadeOut() const {
    if (isPhased()) return b.read32(8);
    if (m == 3 || m == 4) return b.read32(0);
    if (m == 7 || m == 8) return b.read32(36);
    return 0;
  }
  // Shares its 16-bit word with the life track: bit 0 is the hold flag and the upper 15 bits are
  // the track offset. A word of 0x0041 holds and puts the track at 0x20.
  bool holds() const { return isPhased() && (b.read16(12) & 1); }
  cEffectPayload::Track lifeTrack() const { return isPhased() ? readTrack(b, b.read16(12) >> 1) : cEffectPayload::Track{}; }
  u32 holdLimit() const { return isPhased() ? b.read16(14) : 0; }
  // Modes 1 and 2 share the rest of the phased layout but have no delay, so they give 0 without
  // reading the word.
  u32 birthDelay() const { return m == 5 || m == 6 ? b.read32(16) : 0; }
  cEffectPayload::Track fadeWeightTrack() const {
    return m == 3 || m == 4 ? readTrack(b, b.read32(4)) : cEffectPayload::Track{};
  }
  // Modes 7-8: the unit curve (times, closed flag, values) and its length.
  bool hasCurve() const { return m == 7 || m == 8; }
  // The three curve readers below hasCurve() check the index at most, not the mode; ask hasCurve()
  // first, or they return another layout's bytes. Times lie at 0, 4 and 8, the flag at 12 and the
  // values at 16 to 28.
  f32 curveTime(u32 i) const { return i < 3 ? b.readF32(u64(i) * 4) : 0.0f; }
  bool curveClosed() const { return b.read32(12) != 0; }
  f32 curveValue(u32 i) const { return i < 4 ? b.readF32(16 + u64(i) * 4) : 0.0f; }
  u32 curveLength() const { return hasCurve() ? b.read32(32) : 0; }

 private:
  cEffectPayload b;
  u32 m;
};

// Motion block: modes 1 and 2 read it (mode 0 keeps the spawn offset, mode 3
// asks the unit).
class cMotionBlock {
 public:
  // Takes no mode, since both modes that read the block share one layout; the caller decides how
  // to use the acceleration pair.
  explicit cMotionBlock(const cEffectPayload& block) : b(block) {}
  const cEffectPayload& view() const { return b; }
  RangedF angle() const { return readRanged(b, 0); }
  RangedF speed() const { return readRanged(b, 8); }
  RangedF forceX() const { return readRanged(b, 16); }
  RangedF forceY() const { return readRanged(b, 24); }
  cEffectPayload::Track angleTrack() const { return readTrack(b, b.read32(32)); }
  cEffectPayload::Track speedTrack() const { return readTrack(b, b.read32(36)); }
  cEffectPayload::Track driftTrack() const { return readTrack(b, b.read32(40)); }
  // Mode 1: acceleration along the motion; mode 2: the speed factor.
  RangedF acceleration() const { return readRanged(b, 48); }

 private:
  cEffectPayload b;
};

// The point header of the line kinds.
enum PointShape : u32 { SHAPE_TRAIL = 0, SHAPE_FIGURE = 1, SHAPE_RAY = 2 };

class cPointHeader {
 public:
  // The header lies at 80 for a line and at 368 for a ribbon or strip; for another kind the view
  // stays empty and present() is false. The range test needs the line kinds to be numbered
  // consecutively from KIND_RIBBON to KIND_LINE. The view is initialised before k, so its
  // expression has to use the parameter.
  cPointHeader(const cEffectPayload& particle, u32 kind)
      : b(kind >= KIND_RIBBON && kind <= KIND_LINE ? particle.from(kind == KIND_LINE ? 80 : 368) : cEffectPayload()),
        k(kind) {}
  bool present() const { return !b.empty(); }
  // Shapes other than figure and ray are trails.
  u32 shape() const {
    // One byte carries two values, the shape in its low four bits and the subdivisions in its high
    // four: 0x32 is a ray with 3 subdivisions.
    const u32 s = b.read8(0) & 0xf;
    return s == SHAPE_FIGURE || s == SHAPE_RAY ? s : SHAPE_TRAIL;
  }
  // The stored shape without the fallback to a trail, for a caller that must tell an unknown value
  // from a real trail.
  u32 rawShape() const { return b.read8(0) & 0xf; }
  u32 subdivisions() const { return b.read8(0) >> 4; }
  u32 pointCount() const { return b.read8(1); }
  // A ribbon keeps its gradient bytes at 4 to 7, colour first and then width; the other line kinds
  // keep the colour pair at 2 and 3 and have no width gradient.
  u32 colorGradientMode() const { return b.read8(k == KIND_RIBBON ? 4 : 2) & 0xf; }
  u32 colorGradientPeak() const { return b.read8(k == KIND_RIBBON ? 5 : 3); }
  u32 widthGradientMode() const { return k == KIND_RIBBON ? b.read8(6) & 0xf : 0; }
  u32 widthGradientPeak() const { return k == KIND_RIBBON ? b.read8(7) : 0; }
  // Bytes a particle's points take.
  u32 pointAreaSize() const {
    // No points means no area, so the fixed 32 or 16 bytes of a figure or ray are not charged.
    // With 5 points a figure takes 112 bytes, a ray 96, and a trail 120 rounded up to 128.
    const u32 n = pointCount();
    if (!n) return 0;
    switch (shape()) {
      case SHAPE_FIGURE: return 16 * n + 32;
      case SHAPE_RAY: return 16 * n + 16;
      default: return (24 * n + 15) / 16 * 16;
    }
  }

 private:
  cEffectPayload b;
  u32 k;
};

// The point-shape block of the line kinds (track offsets count from the
// particle block).
class cPointShapeBlock {
 public:
  // Two views are kept because values are read from the shape block while track offsets resolve
  // against the particle block. Figure and ray fields overlay the same bytes, so the point
  // header's shape() must pick which set to call.
  cPointShapeBlock(const cEffectPayload& particle, const cEffectPayload& shape) : p(particle), b(shape) {}
  const cEffectPayload& view() const { return b; }
  // Figure.
  RangedF figureSizeX() const { return readRanged(b, 0); }
  RangedF figureSizeXSpeed() const { return readRanged(b, 8); }
  RangedF figureSizeY() const { return readRanged(b, 16); }
  RangedF figureSizeYSpeed() const { return readRanged(b, 24); }
  RangedF figureAngle() const { return readRanged(b, 32); }
  RangedF figureAngularSpeed() const { return readRanged(b, 40); }
  f32 figureAngularFactor() const { return b.readF32(48); }
  bool figureSignFlip() const { return b.read32(52) != 0; }
  cEffectPayload::Track figureSizeTrack() const { return readTrack(p, b.read32(56)); }
  cEffectPayload::Track figureAngleTrack() const { return readTrack(p, b.read32(60)); }
  // Points are 8 bytes each from 64 on, so point 2 is at 80 and 84. The index is not checked
  // against the point count; the caller bounds it with pointCount().
  KxVector2 figurePoint(u32 i) const { return KxVector2(b.readF32(64 + u64(i) * 8), b.readF32(68 + u64(i) * 8)); }
  // Ray.
  RangedF rayAngle() const { return readRanged(b, 0); }
  RangedF rayAngularSpeed() const { return readRanged(b, 8); }
  RangedF rayLength() const { return readRanged(b, 16); }
  RangedF rayLengthSpeed() const { return readRanged(b, 24); }
  f32 rayAngularFactor() const { return b.readF32(32); }
  bool raySignFlip() const { return b.read32(36) != 0; }
  cEffectPayload::Track rayAngleTrack() const { return readTrack(p, b.read32(40)); }
  cEffectPayload::Track rayLengthTrack() const { return readTrack(p, b.read32(44)); }

 private:
  cEffectPayload p, b;
};

// Animation flags of kinds 0-2.
enum : u32 {
  // Masks for animFlags(), which gives 0 for kinds that are not textured, so no flag tests as set
  // there.
  ANIM_ON = 1u << 0,
  ANIM_LOOP = 1u << 1,
  ANIM_BACKWARDS = 1u << 2,
  ANIM_DIE_AT_END = 1u << 3,
  ANIM_FLIP_U = 1u << 8,
  ANIM_FLIP_V = 1u << 9,
  ANIM_RANDOM_FLIP_U = 1u << 10,
  ANIM_RANDOM_FLIP_V = 1u << 11,
  ANIM_SWAP_UV = 1u << 12,
  ANIM_NO_BLEND = 1u << 13,
  ANIM_ALWAYS_BLEND = 1u << 15,
};

class cParticleBlock {
 public:
  // Accessors up to offset 70 work for each kind. From 80 on the kind decides: the word at 84
  // holds the animation flags of a textured kind but the tail colour track of a line.
  cParticleBlock(const cEffectPayload& block, u32 kind) : b(block), k(kind) {}
  const cEffectPayload& view() const { return b; }
  bool present() const { return !b.empty(); }
  u32 kind() const { return k; }
  // Per-target render words, t 0-2.
  u32 targetFlags(u32 t) const { return t < 3 ? b.read32(u64(t) * 8) : 0; }
  // Each target has an 8-byte pair, flags then value, and the value keeps its low 11 bits, 0 to
  // 2047. Target 2 reads its value at 20.
  u32 targetValue(u32 t) const { return t < 3 ? b.read32(u64(t) * 8 + 4) & 0x7ff : 0; }
  u32 colorMode() const { return b.read8(24); }
  u32 hookBits() const { return b.read8(25) & 0xf; }
  bool animTrackGivesSpeed() const { return b.read8(26) & 1; }
  bool dropCoincidentPoints() const { return b.read8(26) & 2; }
  f32 scaleSpeedFactor() const { return b.readF32(28); }
  KxColor colorA() const { return readColor(b, 32); }
  KxColor colorB() const { return readColor(b, 36); }
  RangedF shade() const { return readRanged(b, 40); }
  RangedF scale() const { return readRanged(b, 48); }
  RangedF scaleSpeed() const { return readRanged(b, 56); }
  // The four common track offsets are 16 bits wide, so these tracks must start within the first
  // 65535 bytes of the block; the per-kind ones further down are 32 bits.
  cEffectPayload::Track shadeTrack() const { return readTrack(b, b.read16(64)); }
  cEffectPayload::Track colorTrack() const { return readTrack(b, b.read16(66)); }
  cEffectPayload::Track scaleTrack() const { return readTrack(b, b.read16(68)); }
  cEffectPayload::Track animTrack() const { return readTrack(b, b.read16(70)); }
  // Kinds 0-2: the animation.
  bool isTextured() const { return k <= KIND_STRIP; }
  u32 patternBase() const { return isTextured() ? b.read8(80) : 0; }
  u32 patternRange() const { return isTextured() ? b.read8(81) : 0; }
  u32 startFrameBase() const { return isTextured() ? b.read8(82) : 0; }
  u32 startFrameRange() const { return isTextured() ? b.read8(83) : 0; }
  u32 animFlags() const { return isTextured() ? b.read32(84) : 0; }
  f32 animSpeed() const { return isTextured() ? b.readF32(88) : 0.0f; }
  f32 animFrameMax() const { return isTextured() ? b.readF32(92) : 0.0f; }
  // Kind 0: the sprite.
  KxVector2 pivot() const { return KxVector2(f32(s32(b.read32(96))), f32(s32(b.read32(100)))); }
  // The sprite and ribbon readers do not check the kind, and their bytes overlap: 384 is the
  // sprite's height and also the ribbon's head width. Call them only for their own kind.
  RangedF spriteWidth() const { return readRanged(b, 368); }
  RangedF spriteWidthSpeed() const { return readRanged(b, 376); }
  RangedF spriteHeight() const { return readRanged(b, 384); }
  RangedF spriteHeightSpeed() const { return readRanged(b, 392); }
  RangedF spriteRotation() const { return readRanged(b, 400); }
  RangedF spriteRotationSpeed() const { return readRanged(b, 408); }
  f32 spriteRotationFactor() const { return b.readF32(416); }
  bool spriteSignFlip() const { return b.read32(420) != 0; }
  cEffectPayload::Track spriteSizeTrack() const { return readTrack(b, b.read32(424)); }
  cEffectPayload::Track spriteRotationTrack() const { return readTrack(b, b.read32(428)); }
  // Kind 1: the ribbon.
  RangedF ribbonHeadWidth() const { return readRanged(b, 384); }
  RangedF ribbonHeadWidthSpeed() const { return readRanged(b, 392); }
  RangedF ribbonTailWidth() const { return readRanged(b, 400); }
  RangedF ribbonTailWidthSpeed() const { return readRanged(b, 408); }
  cEffectPayload::Track ribbonHeadWidthTrack() const { return readTrack(b, b.read32(420)); }
  cEffectPayload::Track ribbonTailWidthTrack() const { return readTrack(b, b.read32(424)); }
  // Kinds 1-3: the tail colours, their track, the point header and shape.
  u32 tailColorAt() const { return k == KIND_RIBBON ? 376 : k == KIND_STRIP ? 376 : k == KIND_LINE ? 88 : 0; }
  // Offset 0 can stand for "no tail colour" because the block begins with the target words; such
  // kinds get a default KxColor.
  KxColor tailColorA() const { return tailColorAt() ? readColor(b, tailColorAt()) : KxColor(); }
  KxColor tailColorB() const { return tailColorAt() ? readColor(b, tailColorAt() + 4) : KxColor(); }
  cEffectPayload::Track tailColorTrack() const {
    // For a strip and a line this offset lies 4 bytes into the point header. A ribbon has its
    // gradient bytes there, so its track offset is at 416 instead.
    switch (k) {
      case KIND_RIBBON: return readTrack(b, b.read32(416));
      case KIND_STRIP: return readTrack(b, b.read32(372));
      case KIND_LINE: return readTrack(b, b.read32(84));
      default: return {};
    }
  }
  cPointHeader pointHeader() const { return cPointHeader(b, k); }
  cPointShapeBlock pointShape() const {
    // The whole particle block goes along as the base for the track offsets. Kinds without points
    // get an empty shape view, whose fields read 0.
    const u32 at = k == KIND_RIBBON ? 432 : k == KIND_STRIP ? 384 : k == KIND_LINE ? 96 : 0;
    return cPointShapeBlock(b, at ? b.from(at) : cEffectPayload());
  }

 private:
  cEffectPayload b;
  u32 k;
};

// Bytes a particle of the kind takes without its point, life and motion areas.
inline u32 kindBaseSize(u32 kind) {
  // The areas add up: a strip (168) with a 5-point trail (128), life mode 1 (16) and motion mode 2
  // (64) takes 376 bytes.
  switch (kind) {
    case KIND_SPRITE: case KIND_RIBBON: return 200;
    case KIND_STRIP: return 168;
    case KIND_LINE: return 136;
    default: return 0;
  }
}
// Modes 7 and 8, the curve modes, take 48 bytes; mode 0 and unknown modes take none.
inline u32 lifeAreaSize(u32 mode) { return mode >= 1 && mode <= 6 ? 16 : mode == 7 || mode == 8 ? 48 : 0; }
inline u32 motionAreaSize(u32 mode) {
  // Modes 0 and 3 still take 16 bytes although they read no motion block. The bound on the mode
  // keeps the table lookup in range.
  static constexpr u32 kSize[4] = {16, 64, 64, 16};
  return mode < 4 ? kSize[mode] : 0;
}

}  // namespace nEffect2D
