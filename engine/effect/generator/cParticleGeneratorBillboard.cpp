#include "engine/effect/generator/cParticleGeneratorBillboard.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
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

u32 headerOf(const cEffectPayload::Track& t) { return t.data && t.size >= 4 ? kxRead32(t.data) : 0; }
bool perFrame(u32 header) { return !(header & nEffectTrack::GENERATOR_BIT); }
u32 toFixed(f32 v) { return kxSaturate<u32>(v * 256.0f); }

// The next live particle's record is fetched while this one is worked on.
void prefetchNext(const cParticle* p, u32 lines) {
  if (const cParticle* n = p->mpNext) {
    const char* at = reinterpret_cast<const char*>(n);
    for (u32 i = 0; i < lines; ++i) __builtin_prefetch(at + 128 * i);
  }
}

}  // namespace

// ------------------------------------------------------------------ shared parts

bool cParticleGeneratorBillboard::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorBillboard::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
}

void cParticleGeneratorBillboard::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

u64 cParticleGeneratorBillboard::getParticleDrawWord(const cPatternState& pattern) const {
  const u32 f = pattern.getFlags();
  u64 w = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) w |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) w |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) w |= 1ull << 28;
  return w | u64(mDrawState) << 32;
}

u32 cParticleGeneratorBillboard::lifeScaled(u32 colour, const cParticle* p) const {
  const u32 mode = getLifeMode();
  const auto* life = reinterpret_cast<const f32*>(getLifeRecord(p));
  if (mode < 1 || mode > 8 || !life) return colour;
  const u32 v = u32(std::clamp<s32>(kxSaturate<s32>(*life * 256.0f), 0, 256));
  auto scale = [&](u32 shift) {
    const u32 c = ((colour >> shift) & 0xff) * v >> 8;
    colour = (colour & ~(0xffu << shift)) | (c & 0xff) << shift;
  };
  if (mode & 1) {
    scale(24);
  } else {
    scale(0);
    scale(8);
    scale(16);
  }
  return colour;
}

u32 cParticleGeneratorBillboard::trackColor(const cParticle* p, u16 seed) const {
  const cEffectPayload::Track t = mDraw.track(mDraw.u16at(P::COLOR_TRACK));
  return nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(headerOf(t), p), seed);
}

u32 cParticleGeneratorBillboard::initBaseColor(cParticle* p, u16* seed) {
  const u32 trackAt = mDraw.u16at(P::COLOR_TRACK);
  if (!trackAt || isLite()) {
    *seed = 0;
    return pickColor1();
  }
  const u32 r = R::nextWord(&mRandomIndex2);
  *seed = u16((r & 0xff) ? (r & 0xff) : (r & 0x100));
  if (perFrame(headerOf(mDraw.track(trackAt)))) p->mParam |= PARAM_COLOR_TRACK;
  return trackColor(p, *seed);
}

void cParticleGeneratorBillboard::initAngle(cParticle* p, u32 angleAt, u32 spinAt, u32 signAt, u32 signMask,
                                            u32 trackAt, f32* angle, f32* spin) {
  u32* c = &mRandomIndex2;
  const f32 t = R::nextFloat(c);
  const u32 trackOffset = trackAt && !isLite() ? mDraw.u32at(trackAt) : 0;
  bool drawSpin = true;
  if (trackOffset) {
    const cEffectPayload::Track tr = mDraw.track(trackOffset);
    const u32 h = headerOf(tr);
    *angle = nEffectTrack::evalKeyTrackFloat(tr.data, tr.size, getTrackFrame(h, p), t);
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
    if ((mDraw.u32at(signAt) & signMask) && (R::nextWord(c) & 1)) *spin = -*spin;
  }
  if (p->mParam & P::PARAM_MIRRORED) {
    *angle = -*angle;
    if (p->mParam & PARAM_SPIN_ON) *spin = -*spin;
  }
}

void cParticleGeneratorBillboard::stepAngle(cParticle* p, f32* angle, f32* spin, u32 dampingAt, u32 trackAt) {
  const u32 cur = p->current(), prev = p->previous();
  if (p->getFlags() & P::FLAG_STOP_ROTATION) p->mParam &= ~(PARAM_SPIN_ON | PARAM_ANGLE_TRACK);
  if (p->mParam & PARAM_ANGLE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(trackAt));
    const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(headerOf(t), p), *spin);
    angle[cur] = isMirrored() ? -v : v;
  } else if (p->mParam & PARAM_SPIN_ON) {
    angle[cur] = angle[prev] + *spin;
    f32 f = mDraw.f32at(dampingAt);
    if (p->getFlags() & P::FLAG_RESTITUTION) {
      if (const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p))) f *= m->mRestitution;
    }
    *spin *= f;
  } else {
    angle[cur] = angle[prev];
  }
}

void cParticleGeneratorBillboard::valueHook(cParticle* p, u32* colour) {
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = P::drawHead(p)->shader;
  mpUnit->particleValueHook(this, colour, 1, &s.value);
}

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
    colours[0] = colours[1] = colour;
    cParticleShaderParam& s = P::drawHead(p)->shader;
    s.state[0] = s.state[1] = toFixed(s.value);
  }
  pickDrawGroup(p);
}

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

bool cParticleGeneratorBillboard::stepBillboard(cBillboardParticle* p, bool lite) {
  const u32 cur = p->current(), prev = p->previous();
  if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
  p->shape[cur][cBillboardParticle::FRAME] = p->pattern.frame;
  stepShaderParam(p);
  if (!lite && (p->mParam & PARAM_COLOR_TRACK)) p->baseColour = trackColor(p, p->colourSeed);
  p->colour[cur] = (p->getFlags() & nParticleLife::FLAG_LIFE_SET) ? lifeScaled(p->baseColour, p) : p->baseColour;
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  p->shape[cur][cBillboardParticle::SIZE] = P::drawHead(p)->size.size[cur] * mScale;
  f32 angle[2] = {p->shape[0][cBillboardParticle::ANGLE], p->shape[1][cBillboardParticle::ANGLE]};
  stepAngle(p, angle, &p->spin, D_SPIN_DAMPING, D_ROTATION_TRACK);
  p->shape[cur][cBillboardParticle::ANGLE] = angle[cur];
  f32 aspect = p->shape[prev][cBillboardParticle::ASPECT];
  if (!lite && (p->mParam & PARAM_ASPECT_SPEED)) {
    aspect += p->aspectSpeed;
    if (aspect < 0.0f) return false;
    aspect = std::min(aspect, ASPECT_MAX);
  }
  p->shape[cur][cBillboardParticle::ASPECT] = aspect;
  return true;
}

bool cParticleGeneratorBillboard::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  const bool lite = isLite();
  u32 n = 0;
  for (cParticle* p = mpLiveHead; p;) {
    prefetchNext(p, 3);
    ++n;
    p = stepBillboard(static_cast<cBillboardParticle*>(p), lite) ? p->mpNext : freeParticle(p);
  }
  countVisited(n);
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      auto* b = static_cast<cBillboardParticle*>(p);
      valueHook(p, &b->colour[p->current()]);
      P::drawHead(p)->shader.state[p->current()] = toFixed(P::drawHead(p)->shader.value);
    }
  }
  if (!lite && getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

void cParticleGeneratorBillboard::draw(cDraw* draw, u32, void*) {
  const u32 variant = getDrawVariant();
  if (variant != VARIANT_PLAIN && variant != VARIANT_FADED) return;
  DrawSetup setup;
  if (!mpLiveHead || !beginDraw(draw, &setup)) return;
}

// ------------------------------------------------------------------ size billboard

bool cParticleGeneratorSizeBillboard::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorSizeBillboard::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_SIZE_FADED : VARIANT_SIZE_PLAIN);
  setupColors();
}

f32 cParticleGeneratorSizeBillboard::initExtent(cParticle* p, u32 trackAt, u32 baseAt, u32 speedAt, u32 trackBit,
                                                u32 speedBit, f32* speed) {
  u32* c = &mRandomIndex2;
  const u32 trackOffset = isLite() ? 0 : mDraw.u32at(trackAt);
  f32 v;
  if (trackOffset) {
    const cEffectPayload::Track t = mDraw.track(trackOffset);
    const u32 h = headerOf(t);
    const f32 r = R::nextFloat(c);
    v = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), r), 0.0f);
    if (perFrame(h)) {
      p->mParam |= trackBit;
      *speed = r;
      return v;
    }
  } else {
    v = mDraw.drawPair(baseAt, c);
  }
  *speed = mDraw.drawPair(speedAt, c);
  if (*speed != 0.0f) p->mParam |= speedBit;
  return v;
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
  const f32 w = initExtent(p, D_WIDTH_TRACK, D_WIDTH, D_WIDTH_SPEED, PARAM_WIDTH_TRACK, PARAM_WIDTH_SPEED, &p->widthSpeed);
  const f32 h =
      initExtent(p, D_HEIGHT_TRACK, D_HEIGHT, D_HEIGHT_SPEED, PARAM_HEIGHT_TRACK, PARAM_HEIGHT_SPEED, &p->heightSpeed);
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

bool cParticleGeneratorSizeBillboard::stepExtent(cParticle* p, f32* value, f32 previous, f32 speed, u32 trackAt,
                                                 u32 trackBit, u32 speedBit) {
  if (p->mParam & trackBit) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(trackAt));
    *value = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(headerOf(t), p), speed), 0.0f);
  } else if (p->mParam & speedBit) {
    const f32 v = previous + speed;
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
  e[S::PIVOT_X] = e[S::WIDTH] * mDraw.f32at(D_PIVOT_RATIO);
  e[S::PIVOT_Y] = e[S::HEIGHT] * mDraw.f32at(D_PIVOT_RATIO + 4);
  return true;
}

bool cParticleGeneratorSizeBillboard::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  u32 n = 0;
  for (cParticle* p = mpLiveHead; p;) {
    prefetchNext(p, 3);
    ++n;
    p = stepSizeBillboard(static_cast<cSizeBillboardParticle*>(p)) ? p->mpNext : freeParticle(p);
  }
  countVisited(n);
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      auto* b = static_cast<cSizeBillboardParticle*>(p);
      valueHook(p, &b->colour[p->current()]);
      P::drawHead(p)->shader.state[p->current()] = toFixed(P::drawHead(p)->shader.value);
    }
  }
  if (getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

void cParticleGeneratorSizeBillboard::draw(cDraw* draw, u32, void*) {
  const u32 variant = getDrawVariant();
  if (variant != VARIANT_SIZE_PLAIN && variant != VARIANT_SIZE_FADED) return;
  DrawSetup setup;
  if (!mpLiveHead || !beginDraw(draw, &setup)) return;
}

// ------------------------------------------------------------------ light billboard

void cParticleGeneratorLiteBillboard::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_SIZE_FADED : VARIANT_SIZE_PLAIN);
  setupColors();
  mEmitFlags |= EMIT_LITE;
}

bool cParticleGeneratorLiteBillboard::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initBillboard(static_cast<cBillboardParticle*>(p), true);
}

bool cParticleGeneratorLiteBillboard::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  u32 n = 0;
  for (cParticle* p = mpLiveHead; p;) {
    prefetchNext(p, 3);
    ++n;
    p = stepBillboard(static_cast<cBillboardParticle*>(p), true) ? p->mpNext : freeParticle(p);
  }
  countVisited(n);
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      auto* b = static_cast<cBillboardParticle*>(p);
      valueHook(p, &b->colour[p->current()]);
      P::drawHead(p)->shader.state[p->current()] = toFixed(P::drawHead(p)->shader.value);
    }
  }
  return true;
}

void cParticleGeneratorLiteBillboard::draw(cDraw* draw, u32, void*) {
  // Always plain: the light billboard has no fade.
  DrawSetup setup;
  if (!mpLiveHead || !beginDraw(draw, &setup)) return;
}
