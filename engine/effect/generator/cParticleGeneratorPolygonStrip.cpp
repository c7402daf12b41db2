#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"

KX_DEFINE_DTI(cParticleGeneratorPolygonStrip, cParticleGenerator, 0);

static_assert(sizeof(cStripParticle) - sizeof(cParticle) <= 320 - 96);

namespace P = nDrawParam;
namespace R = nGeneratorRandom;

namespace {

u32 headerOf(const cEffectPayload::Track& t) { return t.data && t.size >= 4 ? kxRead32(t.data) : 0; }
bool perFrame(u32 header) { return !(header & nEffectTrack::GENERATOR_BIT); }

void prefetchNext(const cParticle* p) {
  if (const cParticle* n = p->mpNext) {
    const char* at = reinterpret_cast<const char*>(n);
    for (u32 i = 0; i < 4; ++i) __builtin_prefetch(at + 128 * i);
  }
}

// The width direction of an axis code.
KxVector3 axisVector(u32 code) {
  switch (code) {
    case 0: return KxVector3(1, 0, 0);
    case 1: return KxVector3(-1, 0, 0);
    case 2: return KxVector3(0, 1, 0);
    case 3: return KxVector3(0, -1, 0);
    case 4: case 6: return KxVector3(0, 0, 1);
    case 5: return KxVector3(0, 0, -1);
    default: return KxVector3();
  }
}

// A track colour's seed: the low byte of a random word, or its bit 8 when that byte is 0.
u16 colourSeed(u32* c) {
  const u32 r = R::nextWord(c);
  return u16((r & 0xff) ? (r & 0xff) : (r & 0x100));
}

}  // namespace

bool cParticleGeneratorPolygonStrip::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, getHistoryLength() * 32);
}

void cParticleGeneratorPolygonStrip::reset() {
  cParticleGenerator::reset();
  const u32 axes = mDraw.u32at(D_AXES);
  const u64 axis = axes & 0xf, order = (axes >> 4) & 0xf, facing = (axes >> 8) & 0xf;
  mOrientWord = (mOrientWord & ~(0xfffull << 16)) | order << 16 | axis << 20 | facing << 24;
  if (facing != 6) setDefaultFlag(0x4000, true);
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
  if ((mDraw.u32at(D_STRIP_WORD) >> 8) & 0xf) {
    mColor[2] = mDraw.u32at(D_COLOR_2);
    mColor[3] = mDraw.u32at(D_COLOR_2 + 4);
  }
}

bool cParticleGeneratorPolygonStrip::createWorkBuffer() {
  if (!mpUnit || !mpUnit->reserveTempBuffer(workSize(getHistoryLength(), getPieces(), getExtraColumns())))
    return false;
  return cParticleGenerator::createWorkBuffer();
}

void cParticleGeneratorPolygonStrip::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
  const u32 n = getHistoryLength();
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    auto* p = static_cast<cStripParticle*>(base);
    for (auto& pair : p->edge)
      for (KxVector3& e : pair) e = e + v;
    for (u32 edge = 0; edge < 2; ++edge)
      for (u32 j = 0; j < n; ++j) history(p, edge)[j] = history(p, edge)[j] + v;
  }
}

void cParticleGeneratorPolygonStrip::update() {
  move();
  if (mpModeWork) prepareModeWork(true);
  if (!(mStatus & STATUS_RUNNING)) return;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    auto* p = static_cast<cStripParticle*>(base);
    // A frozen ribbon stays where it froze.
    if (p->mParam & PARAM_FROZEN) continue;
    placeParticle(p);
    computeEdges(p, 0);
    computeEdges(p, 1);
  }
}

void cParticleGeneratorPolygonStrip::hook() {
  const f32 t = mTimeInterpolationRate;
  const u32 n = getHistoryLength();
  if (n == 0) return;
  const bool local = lineEmitterLocal() && mpUnit && mpUnit->getDeltaTimeRate() > 1.0f;
  const u32 k = local ? std::min(n, mpUnit->getStepCount()) : 0;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base);
    auto* p = static_cast<cStripParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    for (u32 edge = 0; edge < 2; ++edge) {
      KxVector3* h = history(p, edge);
      const KxVector3 was = h[0];
      h[0] = p->edge[prev][edge] * (1.0f - t) + p->edge[cur][edge] * t;
      const KxVector3 moved = h[0] - was;
      for (u32 j = 1; j < k; ++j) h[j] = h[j] + moved;
    }
  }
}

void cParticleGeneratorPolygonStrip::computeEdges(cStripParticle* p, u32 s) const {
  KxVector3 d;
  if (const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p))) {
    d = m->mDir;
    const f32 len = std::sqrt(d.dot(d));
    if (len >= 1.1920929e-7f) d = d * (1.0f / len);
  }
  const KxMatrix M = calcParticleMatrix(p->getFlags(), p->rotation[s], d, p->draw.size.size[s]);
  const KxVector3 v = axisVector(u32(mOrientWord >> 20) & 0xf);
  const KxVector3 a(v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0],
                    v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1],
                    v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2]);
  const f32 w = p->width[s], u = p->pivot;
  p->edge[s][0] = p->mPos[s] + a * (w * (1.0f - u));
  p->edge[s][1] = p->mPos[s] - a * (w * u);
}

u32 cParticleGeneratorPolygonStrip::lifeScaled(u32 colour, const cParticle* p) const {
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

void cParticleGeneratorPolygonStrip::startHistory(cStripParticle* p) {
  const u32 cur = p->current(), prev = p->previous();
  computeEdges(p, cur);
  p->edge[prev][0] = p->edge[cur][0];
  p->edge[prev][1] = p->edge[cur][1];
  const u32 n = getHistoryLength();
  for (u32 edge = 0; edge < 2; ++edge)
    for (u32 j = 0; j < n; ++j) history(p, edge)[j] = p->edge[cur][edge];
  const u32 delay = mDraw.drawRange(D_FREEZE, &mRandomIndex2) & 0xffff;
  p->history = delay << 16;
}

void cParticleGeneratorPolygonStrip::valueHook(cStripParticle* p) {
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = p->draw.shader;
  mpUnit->particleValueHook(this, p->colour[p->current()], 2, &s.value);
  s.state[p->current()] = kxSaturate<u32>(s.value * 256.0f);
}

bool cParticleGeneratorPolygonStrip::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cStripParticle*>(base);
  u32* c = &mRandomIndex2;
  const u32 word = mDraw.u32at(D_STRIP_WORD);
  const bool twoColours = (word >> 8) & 0xf;
  p->stripWord = u64(word & 0xff) << 40 | u64((word >> 16) & 0xff) << 48 | u64((word >> 8) & 0xf) << 56;
  p->pivot = mDraw.f32at(D_PIVOT);
  const cPatternStart s = initPattern(p);
  nParticleHelper::cPatternSlots slots;
  slots.state = &p->pattern;
  slots.frame[0] = &p->patternFrame[0];
  slots.frame[1] = &p->patternFrame[1];
  slots.trackRandom = &p->patternRandom;
  nParticleHelper::setupPatternStrip(p, slots, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  initShaderParam(p);
  // Head colour.
  const cEffectPayload::Track head = mDraw.track(mDraw.u16at(P::COLOR_TRACK));
  if (head.data) {
    const u16 seed = colourSeed(c);
    p->stripWord |= seed;
    if (perFrame(headerOf(head))) p->mParam |= PARAM_HEAD_TRACK;
    p->source[0] = nEffectTrack::evalKeyTrackColor(head.data, head.size, getTrackFrame(headerOf(head), p), seed);
  } else {
    p->source[0] = pickColor1();
  }
  p->colour[0][0] = p->colour[1][0] = lifeScaled(p->source[0], p);
  // Tail colour.
  if (twoColours) {
    const cEffectPayload::Track tail = mDraw.track(mDraw.u16at(D_TAIL_TRACK));
    if (tail.data) {
      const u16 seed = colourSeed(c);
      p->stripWord |= u64(seed) << 16;
      if (perFrame(headerOf(tail))) p->mParam |= PARAM_TAIL_TRACK;
      p->source[1] = nEffectTrack::evalKeyTrackColor(tail.data, tail.size, getTrackFrame(headerOf(tail), p), seed);
    } else {
      p->source[1] = pickColor2();
    }
    p->colour[0][1] = p->colour[1][1] = lifeScaled(p->source[1], p);
  } else {
    p->source[1] = p->source[0];
    p->colour[0][1] = p->colour[1][1] = p->colour[p->current()][0];
  }
  initSize(p, 0.0f);
  KxVector3 angles, spin;
  initRotation(p, D_ANGLES, D_SPIN, D_ROTATION_TRACK | TRACK_FIELD_U16, &angles, &spin);
  p->rotation[0] = p->rotation[1] = angles;
  p->spin = spin;
  // Width.
  f32 width;
  const cEffectPayload::Track wt = mDraw.track(mDraw.u16at(D_WIDTH_TRACK));
  if (wt.data) {
    const f32 t = R::nextFloat(c);
    width = std::max(nEffectTrack::evalKeyTrackFloat(wt.data, wt.size, getTrackFrame(headerOf(wt), p), t), 0.0f);
    if (perFrame(headerOf(wt))) {
      p->mParam |= PARAM_WIDTH_TRACK;
      p->widthSpeed = t;
    } else {
      p->widthSpeed = mDraw.drawPair(D_WIDTH_SPEED, c);
    }
  } else {
    width = mDraw.drawPair(D_WIDTH, c);
    p->widthSpeed = mDraw.drawPair(D_WIDTH_SPEED, c);
  }
  if (!(p->mParam & PARAM_WIDTH_TRACK) && p->widthSpeed != 0.0f) p->mParam |= PARAM_WIDTH_SPEED;
  p->width[0] = p->width[1] = width;
  startHistory(p);
  if (u8* extra = getExtraRecord(p)) {
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    setupFadeDirection(reinterpret_cast<cParticleDirRecord*>(extra), fade,
                       mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  }
  if (getDrawNibble() && mpUnit) {
    valueHook(p);
    p->colour[p->previous()][0] = p->colour[p->current()][0];
    p->colour[p->previous()][1] = p->colour[p->current()][1];
    p->draw.shader.state[p->previous()] = p->draw.shader.state[p->current()];
  }
  pickDrawGroup(p);
  return p->inUse();
}

bool cParticleGeneratorPolygonStrip::stepStrip(cStripParticle* p) {
  const u32 cur = p->current(), prev = p->previous();
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
    p->patternFrame[cur] = p->pattern.frame;
  }
  stepShaderParam(p);
  if (p->mParam & PARAM_HEAD_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(P::COLOR_TRACK));
    p->source[0] = nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(headerOf(t), p), u16(p->stripWord));
  }
  if (p->mParam & PARAM_TAIL_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(D_TAIL_TRACK));
    p->source[1] =
        nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(headerOf(t), p), u16(p->stripWord >> 16));
  }
  const bool life = p->getFlags() & nParticleLife::FLAG_LIFE_SET;
  p->colour[cur][0] = life ? lifeScaled(p->source[0], p) : p->source[0];
  p->colour[cur][1] = life ? lifeScaled(p->source[1], p) : p->source[1];
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  if (p->mParam & (P::PARAM_ROTATION_TRACK | P::PARAM_SPIN)) {
    stepRotation(p, &p->rotation[cur], p->rotation[prev], &p->spin, D_ROTATION_TRACK | TRACK_FIELD_U16,
                 mDraw.f32at(D_SPIN_DAMPING));
  } else {
    p->rotation[cur] = p->rotation[prev];
  }
  if (p->mParam & PARAM_WIDTH_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(D_WIDTH_TRACK));
    p->width[cur] =
        std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(headerOf(t), p), p->widthSpeed), 0.0f);
  } else if (p->mParam & PARAM_WIDTH_SPEED) {
    const f32 w = p->width[prev] + p->widthSpeed;
    if (w <= 0.0f) return false;
    p->width[cur] = w;
  } else {
    p->width[cur] = p->width[prev];
  }
  // The history step; a frozen ribbon keeps its shape.
  if (p->mParam & PARAM_FROZEN) return true;
  if (mpUnit && mpUnit->getChainResetFlag()) startHistory(p);
  computeEdges(p, cur);
  if (lineEmitterLocal()) computeEdges(p, prev);
  const u32 n = getHistoryLength();
  for (u32 edge = 0; edge < 2 && n; ++edge) {
    KxVector3* h = history(p, edge);
    std::memmove(static_cast<void*>(h + 1), h, sizeof(KxVector3) * (n - 1));
    h[0] = p->edge[cur][edge];
  }
  u32 count = std::min(p->count() + 1, n), delay = p->freezeDelay();
  if (delay && --delay == 0) {
    p->edge[prev][0] = p->edge[cur][0];
    p->edge[prev][1] = p->edge[cur][1];
    p->mParam |= PARAM_FROZEN;
    if (auto* m = reinterpret_cast<cParticleMotion*>(getMotionRecord(p))) m->mState &= ~u32(cParticleMotion::STATE_MASK);
  }
  p->history = count | delay << 16;
  return true;
}

bool cParticleGeneratorPolygonStrip::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  u32 visited = 0;
  for (cParticle* p = mpLiveHead; p;) {
    prefetchNext(p);
    ++visited;
    p = stepStrip(static_cast<cStripParticle*>(p)) ? p->mpNext : freeParticle(p);
  }
  countVisited(visited);
  if (getDrawNibble() && mpUnit)
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(static_cast<cStripParticle*>(p));
  if (getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

void cParticleGeneratorPolygonStrip::draw(cDraw*, u32, void*) {
  // The band's draw is not built yet: the strip keeps its history only.
}
