/*
 * Gives birth to, steps and draws billboard particles: flat textured quads with a size, angle,
 * colour and pattern frame. Each record keeps two states of its changing values; birth fills both,
 * a step writes the current one from the previous one, and drawing blends the two by the frame's
 * interpolation rate. The reset stores a variant number in the mode field, and the plain and size
 * billboards check it to choose between plain and faded drawing. The three kinds share the angle,
 * hook, fade and quad code; they differ in record layout, in which tracks they read and in how the
 * corners are packed. drawQuads is the common draw loop, taking the vertex writer and a fill
 * callback from each layout.
 */
#include "engine/effect/generator/cParticleGeneratorBillboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorBillboard, cParticleGenerator, 0);
KX_DEFINE_DTI(cParticleGeneratorSizeBillboard, cParticleGeneratorBillboard, 0);
// Registered as a plain generator: it shares the billboard's code, not its tracks.
KX_DEFINE_DTI(cParticleGeneratorLiteBillboard, cParticleGenerator, 0);

// The record is the common head plus the layout's 112 (and 128) bytes.
static_assert(sizeof(cBillboardParticle) - sizeof(cParticle) <= 208 - 96);
static_assert(sizeof(cSizeBillboardParticle) - sizeof(cParticle) <= 224 - 96);

namespace P = nDrawParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;

}  // namespace

// ------------------------------------------------------------------ shared parts

bool cParticleGeneratorBillboard::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorBillboard::reset() {
  cParticleGenerator::reset();
  // The variant has to follow the base reset and is what draw() tests later. A generator with a
  // direction record gets the faded variant, which makes drawQuads run the view fade.
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
}

void cParticleGeneratorBillboard::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  // Live particles hold their own positions, so moving the generator alone would leave them
  // behind.
  translateParticles(v);
}

// Builds the part of the draw state that depends on the particle's pattern. Bits 26 and 27 mirror
// the texture and bit 28 turns it; cornerUvs reads the same three bits back. Bits 16 to 25 are
// left for addQuad, which puts the texture index there.
u64 cParticleGeneratorBillboard::getParticleDrawWord(const cPatternState& pattern) const {
  const u32 f = pattern.getFlags();
  u64 w = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) w |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) w |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) w |= 1ull << 28;
  return w | u64(mDrawState) << 32;
}

u32 cParticleGeneratorBillboard::initBaseColor(cParticle* p, u16* seed) {
  return initTrackColour(p, isLite() ? 0 : mDraw.u16at(P::COLOR_TRACK), PARAM_COLOR_TRACK, false, seed);
}

// Sets the starting angle and spin, either from a key track or from a base value plus a random
// share of a range. With base 1.0, range 0.5 and a random of 0.4 the angle is 1.2. A trackAt of 0
// means the caller has no rotation track.
void cParticleGeneratorBillboard::initAngle(cParticle* p, u32 angleAt, u32 spinAt, u32 signAt, u32 signMask,
                                            u32 trackAt, f32* angle, f32* spin) {
  u32* c = &mRandomIndex2;
  // Drawn before the branch so that both the track and the plain range use the same random number.
  // Every later draw here continues the same sequence, so adding or moving one changes the values
  // that follow.
  const f32 t = R::nextFloat(c);
  const u32 trackOffset = trackAt && !isLite() ? mDraw.u32at(trackAt) : 0;
  bool drawSpin = true;
  if (trackOffset) {
    const cEffectPayload::Track tr = mDraw.track(trackOffset);
    const u32 h = trackHeader(tr);
    *angle = nEffectTrack::evalKeyTrackFloat(tr.data, tr.size, getTrackFrame(h, p), t);
    // A per-frame track is evaluated again on every step and must see the same random number each
    // time, or the angle would jump. The spin field is free in this mode, so it carries that
    // number for stepAngle.
    if (perFrame(h)) {
      p->mParam |= PARAM_ANGLE_TRACK;
      *spin = t;
      drawSpin = false;
    }
  } else {
    *angle = mDraw.f32at(angleAt) + t * mDraw.f32at(angleAt + 4);
  }
  if (drawSpin) {
    *spin = mDraw.drawPair(spinAt, c);
    if (*spin != 0.0f) p->mParam |= PARAM_SPIN_ON;
    // The mask decides which bits of the setting ask for a random direction: the plain billboard
    // accepts any set bit, the size billboard only bit 0. The random word is drawn only when the
    // setting is on.
    if ((mDraw.u32at(signAt) & signMask) && (R::nextWord(c) & 1)) *spin = -*spin;
  }
  if (p->mParam & P::PARAM_MIRRORED) {
    *angle = -*angle;
    // Without PARAM_SPIN_ON the spin field may hold the track's random number, which must not
    // change sign. stepAngle mirrors the track's result itself.
    if (p->mParam & PARAM_SPIN_ON) *spin = -*spin;
  }
}

// Writes the current angle in each of its three branches, because drawing blends both states and a
// slot left alone would show an old angle.
void cParticleGeneratorBillboard::stepAngle(cParticle* p, f32* angle, f32* spin, u32 dampingAt, u32 trackAt) {
  const u32 cur = p->current(), prev = p->previous();
  // Clearing the bits in the particle itself makes the stop last: later steps take the last branch
  // and carry the angle over, even if the flag goes away again.
  if (p->getFlags() & P::FLAG_STOP_ROTATION) p->mParam &= ~(PARAM_SPIN_ON | PARAM_ANGLE_TRACK);
  if (p->mParam & PARAM_ANGLE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(trackAt));
    const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), *spin);
    angle[cur] = isMirrored() ? -v : v;
  } else if (p->mParam & PARAM_SPIN_ON) {
    // The angle moves by the undamped spin and the damping applies from the next step. With spin
    // 0.1 and damping 0.9 the angle grows by 0.1, then 0.09, then 0.081.
    angle[cur] = angle[prev] + *spin;
    f32 f = mDraw.f32at(dampingAt);
    if (p->getFlags() & P::FLAG_RESTITUTION) {
      // The restitution multiplies the damping factor, so a damping of 0.9 and a restitution of
      // 0.5 leave 45 percent of the spin. A particle with no motion record uses the plain damping.
      if (const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p))) f *= m->mRestitution;
    }
    *spin *= f;
  } else {
    angle[cur] = angle[prev];
  }
}

// Lets the owning unit change a particle's colour and shader value in place. Nothing happens when
// the draw nibble is zero or there is no unit, so callers must have valid values in place
// beforehand.
void cParticleGeneratorBillboard::valueHook(cParticle* p, u32* colour) {
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = P::drawHead(p)->shader;
  mpUnit->particleValueHook(this, colour, 1, &s.value);
}

// Last part of a birth, run once colour and shader value are set, since the hook works on those.
// It also sets up the fade direction when the particle has an extra record, using the identity
// matrix if there is no joint.
void cParticleGeneratorBillboard::finishBirth(cParticle* p, u32* colours) {
  if (u8* extra = getExtraRecord(p)) {
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    setupFadeDirection(reinterpret_cast<cParticleDirRecord*>(extra), fade,
                       mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  }
  if (getDrawNibble() && mpUnit) {
    u32 colour = colours[0];
    valueHook(p, &colour);
    // Both states get the hooked colour, and below the hooked shader value, so the first drawn
    // frame does not blend from the value before the hook.
    colours[0] = colours[1] = colour;
    cParticleShaderParam& s = P::drawHead(p)->shader;
    s.state[0] = s.state[1] = toFixed(s.value);
  }
  pickDrawGroup(p);
}

// Collects what all quads of one draw share: the primitive, sort key, level-of-detail mask and
// bound textures. On false the setup is not filled in and must not be read.
bool cParticleGeneratorBillboard::beginDraw(cDraw* draw, DrawSetup* out) {
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims && draw ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(mpUnit))) : nullptr;
  if (!prim) return false;
  out->prim = prim;
  out->key = calcDrawPriority(draw, prim);
  out->lodMask = getLodMask(draw);
  bindTextures(prim);
  return true;
}

// ------------------------------------------------------------------ billboard

bool cParticleGeneratorBillboard::initBillboard(cBillboardParticle* p, bool lite) {
  u32* c = &mRandomIndex2;
  const cPatternStart s = initPattern(p);
  nParticleHelper::setupPatternBillboard(p, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  initShaderParam(p);
  p->baseColour = lite ? pickColor1() : initBaseColor(p, &p->colourSeed);
  if (lite) p->colourSeed = 0;
  p->colour[0] = p->colour[1] = lifeScaled(p->baseColour, p);
  initSize(p, 0.0f);
  // The generator's scale is already multiplied into the stored size, so the fill in
  // drawBillboards must not apply it again. The size billboard leaves the scale to its draw.
  p->shape[0][cBillboardParticle::SIZE] = p->shape[1][cBillboardParticle::SIZE] = P::drawHead(p)->size.size[0] * mScale;
  f32 angle, spin;
  initAngle(p, D_ANGLE, D_SPIN, D_RANDOM_SIGN, ~0u, lite ? 0u : u32(D_ROTATION_TRACK), &angle, &spin);
  p->shape[0][cBillboardParticle::ANGLE] = p->shape[1][cBillboardParticle::ANGLE] = angle;
  p->spin = spin;
  f32 aspect = 1.0f;
  p->aspectSpeed = 0.0f;
  if (!lite) {
    aspect = mDraw.drawPair(D_ASPECT, c);
    p->aspectSpeed = mDraw.drawPair(D_ASPECT_SPEED, c);
    if (p->aspectSpeed != 0.0f) p->mParam |= PARAM_ASPECT_SPEED;
  }
  p->shape[0][cBillboardParticle::ASPECT] = p->shape[1][cBillboardParticle::ASPECT] = aspect;
  // The lite kind repeats finishBirth without the fade direction, as it is drawn without a fade.
  if (lite) {
    if (getDrawNibble() && mpUnit) {
      u32 colour = p->colour[0];
      valueHook(p, &colour);
      p->colour[0] = p->colour[1] = colour;
      P::drawHead(p)->shader.state[0] = P::drawHead(p)->shader.state[1] = toFixed(P::drawHead(p)->shader.value);
    }
    pickDrawGroup(p);
  } else {
    finishBirth(p, p->colour);
  }
  return p->inUse();
}

bool cParticleGeneratorBillboard::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initBillboard(static_cast<cBillboardParticle*>(p), false);
}

// Advances one particle by a step, writing the current state from the previous one. It returns
// false to stepLive as soon as the pattern, size or aspect step fails, which may leave the current
// state half written.
bool cParticleGeneratorBillboard::stepBillboard(cBillboardParticle* p, bool lite) {
  const u32 cur = p->current(), prev = p->previous();
  if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
  p->shape[cur][cBillboardParticle::FRAME] = p->pattern.frame;
  stepShaderParam(p);
  if (!lite && (p->mParam & PARAM_COLOR_TRACK)) p->baseColour = trackColor(p, p->colourSeed);
  // The colour is rebuilt from baseColour on each step, so life scaling and changes made by the
  // value hook do not pile up from step to step.
  p->colour[cur] = (p->getFlags() & nParticleLife::FLAG_LIFE_SET) ? lifeScaled(p->baseColour, p) : p->baseColour;
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  p->shape[cur][cBillboardParticle::SIZE] = P::drawHead(p)->size.size[cur] * mScale;
  // The angles sit inside the two shape arrays, not side by side, so they are copied into a pair
  // for stepAngle and only the current one is copied back.
  f32 angle[2] = {p->shape[0][cBillboardParticle::ANGLE], p->shape[1][cBillboardParticle::ANGLE]};
  stepAngle(p, angle, &p->spin, D_SPIN_DAMPING, D_ROTATION_TRACK);
  p->shape[cur][cBillboardParticle::ANGLE] = angle[cur];
  f32 aspect = p->shape[prev][cBillboardParticle::ASPECT];
  if (!lite && (p->mParam & PARAM_ASPECT_SPEED)) {
    aspect += p->aspectSpeed;
    // A shrinking aspect ends the step with false once it drops below zero, while a growing one
    // just stops at ASPECT_MAX. Exactly zero still passes.
    if (aspect < 0.0f) return false;
    aspect = std::min(aspect, ASPECT_MAX);
  }
  p->shape[cur][cBillboardParticle::ASPECT] = aspect;
  return true;
}

template <class T>
void cParticleGeneratorBillboard::hookValues() {
  if (!getDrawNibble() || !mpUnit) return;
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    valueHook(p, &static_cast<T*>(p)->colour[p->current()]);
    P::drawHead(p)->shader.state[p->current()] = toFixed(P::drawHead(p)->shader.value);
  }
}

bool cParticleGeneratorBillboard::updateBillboards(bool lite) {
  u32 live = 0;
  if (!advanceParticles(&live)) return false;
  // Returns true before any particle's look is stepped, so the hooks and the turning of the
  // direction vectors are skipped as well.
  if (skipsUndrawnStep(live)) return true;
  stepLive<cBillboardParticle>(3, [this, lite](cBillboardParticle* p) {
    prefetchRecords(p->mpNext);
    return stepBillboard(p, lite);
  });
  hookValues<cBillboardParticle>();
  if (!lite && getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

bool cParticleGeneratorBillboard::updateParticles() { return updateBillboards(isLite()); }

void cParticleGeneratorBillboard::draw(cDraw* draw, u32 alpha, void*) {
  const u32 variant = getDrawVariant();
  if (variant == VARIANT_PLAIN || variant == VARIANT_FADED) drawBillboards(draw, alpha, variant == VARIANT_FADED);
}

// ------------------------------------------------------------------ size billboard

bool cParticleGeneratorSizeBillboard::setup(uEffect* unit, u32 entry, u32 serial) {
  // Calls the base set-up and not the billboard's, which would choose the billboard's record size.
  // The same holds for reset() and initParticle() below.
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorSizeBillboard::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_SIZE_FADED : VARIANT_SIZE_PLAIN);
  setupColors();
}

bool cParticleGeneratorSizeBillboard::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cSizeBillboardParticle*>(base);
  const cPatternStart s = initPattern(p);
  nParticleHelper::setupPatternSizeBillboard(p, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  initShaderParam(p);
  p->baseColour = initBaseColor(p, &p->colourSeed);
  p->colour[0] = p->colour[1] = lifeScaled(p->baseColour, p);
  // The draw scales the extents by the particle's size.
  initSize(p, 0.0f);
  f32 angle;
  initAngle(p, D_ANGLE, D_SPIN, D_SIZE_RANDOM_SIGN, 1u, D_SIZE_ROTATION_TRACK, &angle, &p->spin);
  p->angle[0] = p->angle[1] = angle;
  // The lite billboard has no extent tracks.
  const u32 lite = isLite();
  const f32 w = initTrackedValue(p, lite ? 0u : u32(D_WIDTH_TRACK), D_WIDTH, D_WIDTH_SPEED, PARAM_WIDTH_TRACK,
                                 PARAM_WIDTH_SPEED, &p->widthSpeed);
  const f32 h = initTrackedValue(p, lite ? 0u : u32(D_HEIGHT_TRACK), D_HEIGHT, D_HEIGHT_SPEED, PARAM_HEIGHT_TRACK,
                                 PARAM_HEIGHT_SPEED, &p->heightSpeed);
  // The pivot is stored as a share of the extent: a width of 20 with a ratio of 0.5 puts it at 10.
  // Both states are filled alike so that the first blend starts from real values.
  const f32 rx = mDraw.f32at(D_PIVOT_RATIO), ry = mDraw.f32at(D_PIVOT_RATIO + 4);
  for (auto& e : p->extent) {
    e[cSizeBillboardParticle::PIVOT_X] = w * rx;
    e[cSizeBillboardParticle::PIVOT_Y] = h * ry;
    e[cSizeBillboardParticle::WIDTH] = w;
    e[cSizeBillboardParticle::HEIGHT] = h;
  }
  finishBirth(p, p->colour);
  return p->inUse();
}

// Steps one extent, width or height, from a track, from a speed or by carrying it over. In track
// mode the speed argument is passed on as the track's random number, the same double use as the
// spin field.
bool cParticleGeneratorSizeBillboard::stepExtent(cParticle* p, f32* value, f32 previous, f32 speed, u32 trackAt,
                                                 u32 trackBit, u32 speedBit) {
  if (p->mParam & trackBit) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(trackAt));
    *value = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), speed), 0.0f);
  } else if (p->mParam & speedBit) {
    const f32 v = previous + speed;
    // An extent driven by speed returns false on reaching zero: 2.0 with a speed of -0.5 passes
    // three steps and fails on the fourth. A track value is held at zero instead, so a track may
    // hide a particle and bring it back.
    if (v <= 0.0f) return false;
    *value = v;
  } else {
    *value = previous;
  }
  return true;
}

bool cParticleGeneratorSizeBillboard::stepSizeBillboard(cSizeBillboardParticle* p) {
  const u32 cur = p->current(), prev = p->previous();
  if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
  p->frame[cur] = p->pattern.frame;
  stepShaderParam(p);
  if (p->mParam & PARAM_COLOR_TRACK) p->baseColour = trackColor(p, p->colourSeed);
  p->colour[cur] = (p->getFlags() & nParticleLife::FLAG_LIFE_SET) ? lifeScaled(p->baseColour, p) : p->baseColour;
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  stepAngle(p, p->angle, &p->spin, D_SIZE_SPIN_DAMPING, D_SIZE_ROTATION_TRACK);
  f32* e = p->extent[cur];
  const f32* was = p->extent[prev];
  using S = cSizeBillboardParticle;
  if (!stepExtent(p, &e[S::WIDTH], was[S::WIDTH], p->widthSpeed, D_WIDTH_TRACK, PARAM_WIDTH_TRACK, PARAM_WIDTH_SPEED))
    return false;
  if (!stepExtent(p, &e[S::HEIGHT], was[S::HEIGHT], p->heightSpeed, D_HEIGHT_TRACK, PARAM_HEIGHT_TRACK,
                  PARAM_HEIGHT_SPEED))
    return false;
  // The pivot is worked out again after both extents are stepped, so it keeps its relative place
  // as the quad grows or shrinks.
  e[S::PIVOT_X] = e[S::WIDTH] * mDraw.f32at(D_PIVOT_RATIO);
  e[S::PIVOT_Y] = e[S::HEIGHT] * mDraw.f32at(D_PIVOT_RATIO + 4);
  return true;
}

bool cParticleGeneratorSizeBillboard::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  stepLive<cSizeBillboardParticle>(3, [this](cSizeBillboardParticle* p) { return stepSizeBillboard(p); });
  hookValues<cSizeBillboardParticle>();
  if (getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

void cParticleGeneratorSizeBillboard::draw(cDraw* draw, u32 alpha, void*) {
  const u32 variant = getDrawVariant();
  if (variant == VARIANT_SIZE_PLAIN || variant == VARIANT_SIZE_FADED)
    drawSizeBillboards(draw, alpha, variant == VARIANT_SIZE_FADED);
}

// ------------------------------------------------------------------ light billboard

void cParticleGeneratorLiteBillboard::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_SIZE_FADED : VARIANT_SIZE_PLAIN);
  setupColors();
  // Set after the base reset, so that nothing done there to the emit flags can drop it.
  mEmitFlags |= EMIT_LITE;
}

bool cParticleGeneratorLiteBillboard::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initBillboard(static_cast<cBillboardParticle*>(p), true);
}

bool cParticleGeneratorLiteBillboard::updateParticles() { return updateBillboards(true); }

void cParticleGeneratorLiteBillboard::draw(cDraw* draw, u32 alpha, void*) {
  // Always plain: the light billboard has no fade.
  drawBillboards(draw, alpha, false);
}

// ------------------------------------------------------------------ draws

namespace {

using nParticleHelper::lerp;

// Angles in 1/4096 of a turn, wrapped.
u32 angleUnits(f32 radians) { return u32(kxSaturate<s32>(radians * 651.8986f)) & 0xfff; }

// Keeps the low 16 bits, so callers clamp first where a wrapped value would matter. The copy
// avoids any demand on the alignment of the byte buffer.
void put16(u8* v, u32 at, u32 value) {
  const u16 w = u16(value);
  std::memcpy(v + at, &w, 2);
}

// The shared bytes 0-23 of both layouts, corner by corner.
void writeHead(const cParticleGeneratorBillboard::Quad& q, s32 spriteParam, const s32 uv[4][2], u8 out[128]) {
  for (u32 k = 0; k < 4; ++k) {
    u8* v = out + 32 * k;
    std::memcpy(v, &q.position.x, 12);
    std::memcpy(v + 12, &q.colour, 4);
    put16(v, 16, u32(uv[k][0]));
    put16(v, 18, u32(uv[k][1]));
    // The offset moves a signed parameter into the unsigned range: 0 is stored as 0x8000 and -1 as
    // 0x7fff.
    put16(v, 20, u32(spriteParam + 0x8000));
    put16(v, 22, std::min(q.shader, 0xffffu));
  }
}

// The corners' texture coordinates: top-left, top-right, bottom-left, bottom-right.
void cornerUvs(const cParticleGeneratorBillboard::Quad& q, s32 uv[4][2]) {
  const s32 x = q.rect[0], y = q.rect[1], w = q.rect[2], h = q.rect[3];
  s32 uL = x, uR = x + w, vT = y, vB = y + h;
  // Mirroring swaps the edges and moves both back by one texel. For x 64 and width 32 the plain
  // edges are 64 and 96, the mirrored ones 95 and 63.
  if (q.state & (1ull << 26)) uL = x + w - 1, uR = x - 1;
  if (q.state & (1ull << 27)) vT = y + h - 1, vB = y - 1;
  const s32 plain[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  const s32 turned[4][2] = {{uR - 1, vT}, {uR, vB}, {uL, vT}, {uL + 1, vB}};
  std::memcpy(uv, (q.state & (1ull << 28)) ? turned : plain, sizeof plain);
}

// Before the camera and not beyond its far plane.
bool inDepthRange(const cDraw* draw, const KxVector3& p) {
  // With no draw there is no camera to test against, so the point counts as visible.
  if (!draw) return true;
  const KxMatrix m = draw->getViewProjMatrix();
  const f32 z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  // The small bias keeps a w of exactly zero from dividing by zero.
  const f32 d = z / (w + 5e-7f);
  return d >= 0.0f && d <= 1.0f;
}

s32 clampS(s64 v, s64 lo, s64 hi) { return s32(std::clamp(v, lo, hi)); }

}  // namespace

// Packs four corners of 32 bytes each, with offsets taken from the sprite's rectangle and the
// size, angle and aspect stored beside them. A fully transparent quad returns false and leaves the
// buffer unwritten.
bool cParticleGeneratorBillboard::writeBillboardQuad(const Quad& q, bool pivot, s32 spriteParam, u8 out[128]) {
  if ((q.colour >> 24) == 0) return false;
  s32 uv[4][2];
  cornerUvs(q, uv);
  writeHead(q, spriteParam, uv, out);
  const s32 w = q.rect[2], h = q.rect[3];
  s32 corner[4][2];
  if (pivot) {
    const s32 px = q.pivot[0], py = q.pivot[1];
    // Offsets are in quarter texels around the pivot, with y pointing up. A width of 64 and a
    // pivot of 16 give left -4 and right 12; the same numbers vertically give top 4 and bottom
    // -12. Without a pivot the same sprite spans -8 to 8, so both cases are 16 units wide.
    const s32 left = -px >> 2, right = (w - px) >> 2, top = -(-py >> 2), bottom = -((h - py) >> 2);
    const s32 c[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    std::memcpy(corner, c, sizeof c);
  } else {
    const s32 c[4][2] = {{-(w >> 3), h >> 3}, {w >> 3, h >> 3}, {-(w >> 3), -(h >> 3)}, {w >> 3, -(h >> 3)}};
    std::memcpy(corner, c, sizeof c);
  }
  for (u32 k = 0; k < 4; ++k) {
    u8* v = out + 32 * k;
    put16(v, 24, std::min(q.sizeFixed, 0xffffu));
    put16(v, 26, q.angle);
    // Past 127 units a corner would wrap into a flipped quad: it stops at the limit.
    v[28] = u8(s8(clampS(corner[k][0], -127, 127)));
    v[29] = u8(s8(clampS(corner[k][1], -127, 127)));
    v[30] = u8(std::min(q.aspect, 255u));
    // The group is stored around 128: group 128 becomes 0, and group 0 becomes the byte 0x80.
    v[31] = u8(q.group - 128);
  }
  return true;
}

// Here the corners carry the finished extents as 16-bit values, so no separate size or aspect is
// stored. The angle therefore sits at byte 24 and the group takes the full last 16 bits.
bool cParticleGeneratorBillboard::writeSizeBillboardQuad(const Quad& q, bool pivot, s32 spriteParam, u8 out[128]) {
  if ((q.colour >> 24) == 0) return false;
  s32 uv[4][2];
  cornerUvs(q, uv);
  writeHead(q, spriteParam, uv, out);
  const s64 sx = kxSaturate<s32>(q.size[0]), sy = kxSaturate<s32>(q.size[1]);
  s64 left, right, top, bottom;
  if (pivot) {
    left = kxSaturate<s32>(-f32(q.pivot[0]));
    right = kxSaturate<s32>(q.size[0] - f32(q.pivot[0]));
    // The negation is done in 64 bits because the saturated value can be the lowest 32-bit
    // integer, which has no positive counterpart in 32 bits.
    top = -s64(kxSaturate<s32>(-f32(q.pivot[1])));
    bottom = -s64(kxSaturate<s32>(q.size[1] - f32(q.pivot[1])));
  } else {
    // Halving whole numbers drops the odd unit: a width of 21 gives -10 to 10.
    left = -(sx >> 1), right = sx >> 1, top = sy >> 1, bottom = -(sy >> 1);
  }
  const s64 c[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (u32 k = 0; k < 4; ++k) {
    u8* v = out + 32 * k;
    put16(v, 24, q.angle);
    put16(v, 26, u32(clampS(c[k][0], -32768, 32767)));
    put16(v, 28, u32(clampS(c[k][1], -32768, 32767)));
    put16(v, 30, u32(s32(q.group) - 128));
  }
  return true;
}

u32 cParticleGeneratorBillboard::addQuad(cPrim* prim, const cDraw* draw, const Quad& q, s32 key,
                                         const u8 vertices[128]) {
  if (!inDepthRange(draw, q.position)) return PRIM_OK;
  // The compute marker has to be replaced by a key taken from the quad's position before the tests
  // below, which would otherwise treat the marker as a real key.
  if (key == s32(cPrim::SORT_KEY_COMPUTE)) key = prim->getSortKey(q.position);
  if (key < 0) return PRIM_NEGATIVE_KEY;
  key = std::min(key, s32(cPrim::MAX_SORT_KEY));
  // The texture index is read from the primitive, so bindTextures must have run in beginDraw
  // before any quad is added.
  const u64 state = (q.state & ~(0x3ffull << 16)) | u64(prim->mTextureIndex & 0x3ff) << 16;
  return prim->addPacket(vertices, 128, state, 4, key, 4, 6);
}

// Prepares the view fade for one draw. If the fade is per particle, alpha is left alone and
// placeQuad works it out for each one; otherwise it is computed once from the joint's position,
// and a result of zero skips the whole draw.
bool cParticleGeneratorBillboard::prepareFade(const cDraw* draw, u32* alpha, Fade* f) const {
  getFadeRecord(&f->record, nullptr);
  f->camera = nEffectHelper::getDrawCameraPos(draw);
  f->perParticle = f->record.flags & nParticleHelper::FADE_PER_PARTICLE;
  if (f->perParticle) return true;
  KxVector3 axis(0, 0, 1);
  if (mpDirRecord) {
    // The direction record holds two states and this bit picks the newer one, so the blend runs
    // from the other state towards it.
    const u32 sel = u32(mOrientWord >> 40) & 1;
    axis = lerp(mpDirRecord->world[sel ^ 1], mpDirRecord->world[sel], mTimeInterpolationRate);
  }
  *alpha = u32(std::max(fadeAt(*f, getJointTranslation(), axis, s32(*alpha)), 0));
  return *alpha != 0;
}

s32 cParticleGeneratorBillboard::fadeAt(const Fade& f, const KxVector3& at, const KxVector3& axis, s32 alpha) const {
  KxVector3 d = f.camera - at;
  const f32 len = std::sqrt(d.dot(d));
  // When the camera is practically at the point, the direction is left unscaled to avoid dividing
  // by zero.
  if (len >= 1.1920929e-7f) d = d * (1.0f / len);
  return nParticleHelper::calcViewFade(f.record, d, axis, alpha, len);
}

bool cParticleGeneratorBillboard::blendColour(u32 previous, u32 current, u32 alpha, u32* out) const {
  const s32 i = s32(mInterpolationWeight);
  u32 c = 0;
  for (u32 k = 0; k < 4; ++k) {
    const s32 a = s32(previous >> 8 * k & 0xff), b = s32(current >> 8 * k & 0xff);
    // The weight counts in 1/256: from 100 to 50 at weight 128 gives 75. The arithmetic is signed
    // because a channel may fall as well as rise.
    c |= u32((a + (((b - a) * i) >> 8)) & 0xff) << 8 * k;
  }
  const u32 product = alpha * (c >> 24);
  // A product below 256 would give an alpha of zero, so the quad is dropped here. An alpha of 256
  // keeps the colour's own alpha, while 255 times 255 gives 254.
  if (product < 256) return false;
  *out = (c & 0xffffff) | std::min(product >> 8, 255u) << 24;
  return true;
}

inline bool cParticleGeneratorBillboard::placeQuad(const cParticle* p, const u32* colour, u32 alpha, bool faded,
                                                  const Fade& fade, f32 t, Quad* q) const {
  const u32 cur = p->current(), prev = p->previous();
  q->position = lerp(p->mPos[prev], p->mPos[cur], t);
  u32 a = alpha;
  if (faded && fade.perParticle) {
    const auto* dir = reinterpret_cast<const cParticleDirRecord*>(getExtraRecord(p));
    // A particle without a direction record fades against the z axis, the same default as in
    // prepareFade.
    const KxVector3 axis = dir ? lerp(dir->world[prev], dir->world[cur], t) : KxVector3(0, 0, 1);
    a = u32(std::max(fadeAt(fade, q->position, axis, s32(alpha)), 0));
    if (a == 0) return false;
  }
  return blendColour(colour[prev], colour[cur], a, &q->colour);
}

template <class T, bool (*Write)(const cParticleGeneratorBillboard::Quad&, bool, s32, u8*), class FrameAt, class Fill>
void cParticleGeneratorBillboard::drawQuads(cDraw* draw, u32 alpha, bool faded, FrameAt frameAt, Fill fill) {
  DrawSetup setup;
  if (!mpLiveHead || !beginDraw(draw, &setup)) return;
  Fade fade;
  // The fade data is filled in only for a faded draw, and placeQuad reads it only under the same
  // flag.
  if (faded && !prepareFade(draw, &alpha, &fade)) return;
  const f32 t = mTimeInterpolationRate;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const bool pivot = mDrawFlags & cDrawBlock::DRAW_PIVOT;
  const s32 sprite = mDraw.spriteParam();
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 2);
    if (isHiddenByLod(base, setup.lodMask)) continue;
    auto* p = static_cast<T*>(base);
    const u32 cur = p->current(), prev = p->previous();
    Quad q;
    // Placement comes before the pattern lookup, so particles faded to nothing cost no frame
    // search.
    if (!placeQuad(p, p->colour, alpha, faded, fade, t, &q)) continue;
    const u32 frame = nParticleHelper::selectPatternFrame(p->pattern, frameAt(p, prev), frameAt(p, cur), t);
    rEffectAnim::Frame f;
    if (!anim || !anim->getFrame(p->pattern.getSet(), frame, &f)) continue;
    q.rect[0] = f.x, q.rect[1] = f.y, q.rect[2] = f.width, q.rect[3] = f.height;
    fill(p, prev, cur, t, &q);
    const cParticleShaderParam& sp = p->draw.shader;
    // The difference is taken as signed, so a falling shader value blends downwards instead of
    // wrapping.
    q.shader = u32(s32(sp.state[prev]) + ((s32(sp.state[cur]) - s32(sp.state[prev])) * s32(mInterpolationWeight) >> 8));
    q.group = u32(p->mState >> 48) & 0xff;
    u8 vertices[128];
    if (Write(q, pivot, sprite, vertices)) addQuad(setup.prim, draw, q, setup.key, vertices);
  }
}

void cParticleGeneratorBillboard::drawBillboards(cDraw* draw, u32 alpha, bool faded) {
  using B = cBillboardParticle;
  const s32 pivotAt[2] = {mDraw.s32at(D_PIVOT), mDraw.s32at(D_PIVOT + 4)};
  drawQuads<B, writeBillboardQuad>(
      draw, alpha, faded, [](const B* p, u32 state) { return p->shape[state][B::FRAME]; },
      [&](const B* p, u32 prev, u32 cur, f32 t, Quad* q) {
        const f32* s0 = p->shape[prev];
        const f32* s1 = p->shape[cur];
        q->pivot[0] = pivotAt[0], q->pivot[1] = pivotAt[1];
        // The size is stored in 1/256 steps, so 1.5 becomes 384. The aspect below uses 1/16 steps:
        // 1.0 becomes 16, and the writer's limit of 255 is just under 16.0.
        q->sizeFixed = kxSaturate<u32>(lerp(s0[B::SIZE], s1[B::SIZE], t) * 256.0f);
        // A full turn is 4096 units, so a quarter turn is about 1024 and a negative quarter turn
        // wraps to about 3072.
        q->angle = angleUnits(lerp(s0[B::ANGLE], s1[B::ANGLE], t));
        q->aspect = kxSaturate<u32>(lerp(s0[B::ASPECT], s1[B::ASPECT], t) * 16.0f);
        q->state = getParticleDrawWord(p->pattern) | 1ull << 54;
      });
}

void cParticleGeneratorSizeBillboard::drawSizeBillboards(cDraw* draw, u32 alpha, bool faded) {
  using S = cSizeBillboardParticle;
  drawQuads<S, writeSizeBillboardQuad>(
      draw, alpha, faded, [](const S* p, u32 state) { return p->frame[state]; },
      [this](const S* p, u32 prev, u32 cur, f32 t, Quad* q) {
        // Each state's extent at that state's size, then the frame's scale.
        const f32 k0 = p->draw.size.size[prev], k1 = p->draw.size.size[cur];
        f32 e[4];
        // Extent and size are multiplied within each state before blending; blending them apart
        // would give another result when both change. With 10 at size 1 and 20 at size 2, halfway
        // is 25, not 22.5.
        for (u32 i = 0; i < 4; ++i) e[i] = lerp(p->extent[prev][i] * k0, p->extent[cur][i] * k1, t) * mScale;
        q->pivot[0] = kxSaturate<s32>(e[S::PIVOT_X]);
        q->pivot[1] = kxSaturate<s32>(e[S::PIVOT_Y]);
        q->size[0] = e[S::WIDTH];
        q->size[1] = e[S::HEIGHT];
        q->angle = angleUnits(lerp(p->angle[prev], p->angle[cur], t));
        // The generator's draw state fills the upper 32 bits and may already contain bit 54, so it
        // is cleared here, while the other layout sets it.
        q->state = getParticleDrawWord(p->pattern) & ~(1ull << 54);
      });
}
