/*
 * Draws ribbons behind particles from a history of their past positions. A record holds the
 * history in world space plus two sets relative to the particle, one per state, which the draw
 * blends. Steps sample the position at a fixed interval, slide the oldest point once the history
 * is full, and after recording stops count down to the particle's end. The draw turns the history
 * into vertices ordered from oldest to newest, then adds alpha, width and texture coordinates in
 * one shared work buffer. That order matters, since the alpha stages and the widening count from
 * the oldest end.
 */
#include "engine/effect/generator/cParticleGeneratorTrail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorTrail, cParticleGenerator, 0);

namespace P = nDrawParam;
namespace T = nTrailParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::lerp;
using nParticleHelper::toFixed;

// The particle flag that a jump of the motion sets: both states start again.
constexpr u32 FLAG_JUMPED = 0x0800;

// A (base, range) pair of whole frames: base + x range, truncated, in 16 bits.
u16 drawFrames(u32 word, u32* c) {
  // The low half is the base and the high half the range: base 10, range 5 and a draw of 0.5 give
  // 12.
  const f32 x = R::nextFloat(c);
  return u16(u32(word & 0xffff) + u32(x * f32(word >> 16)));
}

// A quotient by a sample interval of 0 is 0.
inline u32 byInterval(u32 t, u32 i) { return i ? t / i : 0; }

inline KxVector3 plain(const KxVector3& v) { return KxVector3(v.x, v.y, v.z); }
inline f32 distance(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = plain(a) - plain(b);
  return std::sqrt(d.dot(d));
}
inline KxVector3 pointOf(const cRibbonPoint& q) { return KxVector3(q.x, q.y, q.z); }

// n as an integer times a fraction num / den, truncated; the whole n when
// the fraction reaches 1 (a zero span takes the limit).
inline u32 share(u32 n, s64 num, s64 den) { return num >= den ? n : u32(s64(n) * num / den); }

}  // namespace

// ------------------------------------------------------------------ history

KxVector3* cParticleGeneratorTrail::relativePoints(cTrailParticle* p, u32 s) {
  // Three runs of capacity points follow the fixed part: relative points of state 0, of state 1,
  // then world points. The particle's capacity has to be set before these pointers are used.
  return reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + DATA_AT) + u64(s & 1) * p->capacity;
}

KxVector3* cParticleGeneratorTrail::worldPoints(cTrailParticle* p) {
  return reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + DATA_AT) + 2 * u64(p->capacity);
}

u32 cParticleGeneratorTrail::drawnPointCount(const cTrailParticle* p) {
  // A start and a moving end exist from birth, and a point is added per full interval: interval 4
  // at lastAge 9 gives 9 / 4 + 2 = 4. It counts by lastAge and not mAge, so the ribbon stops
  // growing when recording does.
  return std::min<u32>(byInterval(p->lastAge, p->interval) + 2, p->capacity);
}

// ------------------------------------------------------------------ set-up

bool cParticleGeneratorTrail::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u32 n = capacity();
  if (n < MIN_POINTS) return false;
  const u32 scroll = mDraw.u16at(T::SCROLL) ? u32(sizeof(cUvScrollRecord)) : 0;
  // The 48 bytes a point are three runs of 16-byte vectors; the scroll record, if the entry has
  // one, comes at the very end.
  return setParticleLayout(DATA_AT + 48 * n + scroll, 0);
}

void cParticleGeneratorTrail::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  const bool table = mpEntryRecord && mpEntryRecord->mpAnim;
  // The swap needs an animation table on the entry. initParticle() reads the bit back to choose
  // the texture's aspect ratio, so reset() has to come before births.
  const bool swap = table && (mDraw.u64at(T::TEXTURE_SWAP) & 0x1000);
  mOrientWord = (mOrientWord & ~ORIENT_SWAP_TEXTURE) | (swap ? ORIENT_SWAP_TEXTURE : 0);
  setupColors();
}

bool cParticleGeneratorTrail::createWorkBuffer() {
  // The split budget makes room for the vertices that wrapCoordinates() inserts.
  const u32 s = workSize(capacity(), subdivisionCount(), splitBudget());
  if (!mpUnit || !mpUnit->reserveTempBuffer(s)) return false;
  return cParticleGenerator::createWorkBuffer(0);
}

void cParticleGeneratorTrail::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    auto* p = static_cast<cTrailParticle*>(base);
    KxVector3* world = worldPoints(p);
    // World points are absolute and need the shift, while the relative sets are offsets and stay
    // as they are. The whole capacity moves, including points not drawn yet.
    for (u32 i = 0; i < p->capacity; ++i) world[i] = world[i] + v;
  }
}

void cParticleGeneratorTrail::update() {
  cParticleGenerator::update();
  if (!(mStatus & STATUS_RUNNING)) return;
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) refresh(static_cast<cTrailParticle*>(p), true);
}

void cParticleGeneratorTrail::valueHook(cTrailParticle* p, bool both) {
  if (!getDrawNibble() || !mpUnit) return;
  // The hook works on a copy, which is then stored. Birth passes both as true, so the first blend
  // does not start from a colour the hook has not seen.
  u32 colour = p->colour[p->current()];
  mpUnit->particleValueHook(this, &colour, 1, &p->draw.shader.value);
  p->colour[p->current()] = colour;
  if (both) p->colour[p->previous()] = colour;
}

// ------------------------------------------------------------------ birth

void cParticleGeneratorTrail::drawJitter(cTrailParticle* p, const KxVector3& dir) {
  const f32 len = std::sqrt(dir.dot(dir));
  // A direction too short to normalise is used as it is, and a zero one gives zero jitter.
  const KxVector3 d = len >= 1.1920929e-7f ? dir * (1.0f / len) : dir;
  // The index comes from age, seed and particle index, so the jitter takes nothing from the random
  // stream and repeats for the same sum.
  const u32 k = p->mAge + mSeed + p->getIndex();
  const f32 b = gEffectRandomFloatTable[k & (EFFECT_RANDOM_TABLE_SIZE - 1)];
  const f32 y = 2.0f * gEffectRandomFloatTable[(k + 1) & (EFFECT_RANDOM_TABLE_SIZE - 1)] - 1.0f;
  // w is a unit vector in the xy plane: a table value of 0.8 gives y = 0.6 and x = 0.8. Its cross
  // product with the direction is perpendicular to that direction, so points are pushed sideways
  // and not along the path.
  const KxVector3 w(std::sqrt(std::max(0.0f, 1.0f - y * y)), y, 0.0f);
  const KxVector3 j = w.cross(d) * (b * p->jitterAmp);
  p->jitter[0] = j.x, p->jitter[1] = j.y, p->jitter[2] = j.z;
}

bool cParticleGeneratorTrail::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cTrailParticle*>(base);
  // The draws below share this stream, so adding, dropping or reordering one changes the values of
  // those after it.
  u32* c = &mRandomIndex2;
  const u32 word = mDraw.u16at(T::TRAIL);
  p->capacity = u16(capacity());
  p->interval = mDraw.u16at(T::INTERVAL);
  p->trailFlags = u16(T::flags(word) | cTrailParticle::RECORDING | cTrailParticle::HOLDING);
  p->lastAge = 0;
  p->scrolled = 0.0f;
  if (T::flags(word) & T::TIMING) {
    p->spreadSpeed = mDraw.drawPair(T::SPREAD_SPEED, c);
    // The start frame is drawn even if the speed leaves it unused, which keeps the number of draws
    // the same.
    const u16 spread = drawFrames(mDraw.u32at(T::SPREAD_START), c);
    p->spreadStart = p->spreadSpeed > 0.0f ? spread : T::NEVER;
    // The times build on each other: 30 recorded, 10 held and 20 faded give recordTime 30,
    // fadeStart 40 and fadeEnd 60.
    p->recordTime = drawFrames(mDraw.u32at(T::RECORD_TIME), c);
    p->fadeStart = u16(p->recordTime + drawFrames(mDraw.u32at(T::HOLD), c));
    p->fadeEnd = u16(p->fadeStart + drawFrames(mDraw.u32at(T::FADE_OUT), c));
  } else {
    p->spreadSpeed = 0.0f;
    p->spreadStart = T::NEVER;
    // With a recordTime of 0, recording ends in the same step that clears HOLDING.
    p->recordTime = 0;
    p->fadeStart = p->fadeEnd = T::NEVER;
  }
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->frame[0], &p->frame[1]}, &p->patternRandom};
  nParticleHelper::setupPatternTrail(p, slots, nullptr, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  const u32 f = p->pattern.getFlags();
  u64 dw = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) dw |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) dw |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) dw |= 1ull << 28;
  p->drawWord = dw | u64(mDrawState) << 32;
  f32 ratio = 1.0f;
  if (mpEntryRecord) {
    // The first texture present decides: 256 by 64 gives 0.25, or 4 with the swap bit. If one of
    // its sides is 0 the ratio stays 1.
    for (const rTexture* t : mpEntryRecord->mpTexture) {
      if (!t) continue;
      const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
      if (tw > 0.0f && th > 0.0f) ratio = (mOrientWord & ORIENT_SWAP_TEXTURE) ? tw / th : th / tw;
      break;
    }
  }
  p->lengthScale = mDraw.drawPair(T::LENGTH_SCALE, c) * ratio;
  p->scrollAt = 0;
  if (const u32 scrollAt = mDraw.u16at(T::SCROLL); scrollAt && getTypeDataSize() >= DATA_AT + sizeof(cUvScrollRecord)) {
    // The offset also serves as a flag: stepTrail() and draw() take 0 as no scroll record.
    p->scrollAt = u16(getTypeDataSize() - sizeof(cUvScrollRecord));
    initUvScroll(p, scrollAt, p->scrollAt);
  }
  initShaderParam(p);
  p->baseColour = initTrackColour(p, mDraw.u16at(P::COLOR_TRACK), PARAM_COLOR_TRACK, false, &p->colourSeed);
  // Both states start equal, so the first blend shows no change. baseColour stays without the life
  // scale, so later steps do not scale it twice.
  p->colour[0] = p->colour[1] = scaleByLife(p->baseColour, getLifeMode(), info ? info->life : 1.0f);
  initSize(p, 0.0f);
  p->widthFactor = mDraw.drawPair(T::WIDTH, c);
  p->width[0] = p->width[1] = p->draw.size.size[p->current()] * mScale * p->widthFactor;
  const KxVector3 at = plain(p->mPos[p->current()]);
  // 32 bytes a point clear the two relative runs. With the world points all at the birth position
  // the ribbon starts with no length.
  std::memset(static_cast<void*>(relativePoints(p, 0)), 0, 32u * p->capacity);
  KxVector3* world = worldPoints(p);
  for (u32 i = 0; i < p->capacity; ++i) world[i] = at;
  if (auto* extra = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p));
      extra && getExtraRecordSize() >= sizeof(cParticleDirRecord))
    initDirRecord(extra, mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  if (getDrawNibble() && mpUnit) {
    p->draw.shader.state[0] = p->draw.shader.state[1] = toFixed(p->draw.shader.value);
    valueHook(p, true);
  }
  // drawJitter() reads jitterAmp, so it is set first. There is no motion yet, and +z serves as the
  // direction.
  p->jitterAmp = mDraw.f32at(T::JITTER);
  drawJitter(p, KxVector3(0.0f, 0.0f, 1.0f));
  pickDrawGroup(p);
  return p->inUse();
}

// ------------------------------------------------------------------ steps

void cParticleGeneratorTrail::refresh(cTrailParticle* p, bool both) {
  const u32 m = drawnPointCount(p);
  KxVector3* world = worldPoints(p);
  const u32 cur = p->current();
  // The last drawn point is the particle itself and not a sample, and it follows the particle even
  // after recording has stopped. It is set first because the passes below read it.
  world[m - 1] = plain(p->mPos[cur]);
  // A plain step rewrites the current set and leaves the other with the shape of the step before,
  // for the draw to blend from. With both, the two sets give the same world points, so a jump is
  // not smeared over the ribbon.
  for (u32 pass = 0; pass < (both ? 2u : 1u); ++pass) {
    const u32 s = pass ? cur ^ 1 : cur;
    const KxVector3 at = plain(p->mPos[s]);
    KxVector3* rel = relativePoints(p, s);
    for (u32 i = 0; i < m; ++i) rel[i] = world[i] - at;
  }
}

void cParticleGeneratorTrail::historyStep(cTrailParticle* p) {
  // HOLDING keeps recording going past recordTime until the generator ends or goes inactive, or
  // the particle is released.
  if ((mStatus & STATUS_END) || !(mStatus & STATUS_ACTIVE) || (p->getFlags() & nParticleLife::FLAG_RELEASED))
    p->trailFlags &= u16(~cTrailParticle::HOLDING);
  const u32 t = p->mAge;
  if (p->trailFlags & cTrailParticle::RECORDING) {
    const u32 I = p->interval, N = p->capacity;
    u32 count = byInterval(t, I) + 2;
    const u32 phase = I ? t % I : t;
    KxVector3* world = worldPoints(p);
    if (count > N) {
      const KxVector3 tail = world[0];
      if (phase != 0) {
        // It reaches the next point at the next sample.
        const f32 f = 1.0f / f32(I - phase + 1);
        // With an interval of 4, phases 1, 2 and 3 move the tail by 1/4, 1/3 and 1/2 of what
        // remains, which makes even quarter steps; the shift at phase 0 completes the last one.
        world[0] = world[0] + (world[1] - world[0]) * f;
      } else {
        // The old end point is copied to N - 2 and stays behind as the new sample, while refresh()
        // overwrites the slot at N - 1.
        std::memmove(static_cast<void*>(world), world + 1, sizeof(KxVector3) * (N - 1));
      }
      // The length lost at the tail is summed up so that draw() can keep the texture from sliding
      // along with it.
      p->scrolled += distance(world[0], tail);
      count = N;
    }
    KxVector3& newest = world[count - 2];
    // The same offset is added at each step, so the newest sample drifts until phase 0 draws
    // another offset for the next one.
    newest = newest + KxVector3(p->jitter[0], p->jitter[1], p->jitter[2]);
    if (phase == 0) drawJitter(p, plain(p->mPos[p->current()]) - plain(newest));
    // lastAge stands still once recording ends, and its difference from mAge is then the time
    // since.
    p->lastAge = u16(t);
    if (!(p->trailFlags & cTrailParticle::HOLDING) && t >= p->recordTime)
      p->trailFlags &= u16(~cTrailParticle::RECORDING);
  }
  refresh(p, (p->getFlags() & FLAG_JUMPED) != 0);
}

bool cParticleGeneratorTrail::stepTrail(cTrailParticle* p) {
  const u32 cur = p->current();
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
    p->frame[cur] = p->pattern.frame;
  }
  if (p->scrollAt) stepUvScroll(p, mDraw.u16at(T::SCROLL), p->scrollAt);
  stepShaderParam(p);
  if (p->mParam & PARAM_COLOR_TRACK) p->baseColour = colourFromTrack(p, mDraw.u16at(P::COLOR_TRACK), p->colourSeed);
  p->colour[cur] = (p->getFlags() & nParticleLife::FLAG_LIFE_SET) ? lifeScaled(p->baseColour, p) : p->baseColour;
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  // The width is written on steps without a size change too, because this state's slot still holds
  // an older value.
  p->width[cur] = p->widthFactor * p->draw.size.size[cur] * mScale;
  if (!(p->trailFlags & cTrailParticle::RECORDING)) {
    // Recording stopped: the particle ends once its fade-out has run.
    // Ages are kept in 16 bits, so the time since is too.
    const u32 left = u32(p->fadeEnd) - u32(p->recordTime), since = u16(p->mAge - p->lastAge);
    // A recordTime of 30 and a fadeEnd of 60 leave 30 frames, so the particle ends once 31 have
    // passed.
    if (left < since) return false;
  }
  // The history runs after the end test, so a particle that stops recording in this step is first
  // tested in the next.
  historyStep(p);
  return true;
}

bool cParticleGeneratorTrail::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  stepLive<cTrailParticle>(0, [this](cTrailParticle* p) { return stepTrail(p); });
  if (getDrawNibble() && mpUnit) {
    // The hook runs in a second pass over the stepped colours and leaves the previous state alone.
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(static_cast<cTrailParticle*>(p), false);
  }
  if (getExtraRecordSize() >= sizeof(cParticleDirRecord)) rotateExtraVectors();
  return true;
}

// ------------------------------------------------------------------ ribbon shaping

void cParticleGeneratorTrail::alphaRamp(const cAgeRamp& r, u8* base, u32 stride) {
  // Vertices run from the oldest, aged h + span, to the newest, aged h. With alpha 200, step 4, h
  // 0, span 40, 11 vertices, recordTime 8, fadeStart 24 and fadeEnd 32 the result is 0, 0, 0, 100,
  // 200, 200, 200, 200, 200, 100, 0. done carries over from stage to stage, so their order is
  // fixed.
  auto out = [&](u32 i) -> u8& { return base[u64(i) * stride]; };
  const u32 k = r.k;
  const s64 A = r.alpha, step = r.step, h = r.h, R0 = r.recordTime, F1 = r.fadeStart, F2 = r.fadeEnd;
  u32 done = 0;
  s64 e = h + r.span;
  // Older than the fade-out end: gone.
  if (e > F2) {
    const u32 n = share(k, e - F2, r.span);
    for (; done < n; ++done) out(done) = 0;
    e = F2;
  }
  s64 bound = e;
  // Testing e > h keeps the divisor passed to share() above zero; the next stage does the same
  // with bound.
  if (e > F1 && e > h && done < k) {
    const u32 n = share(k - done, e - F1, e - h);
    const s64 span = F2 - F1;
    // In 1/256: A (F2 - e) / span, each next A step / span more; a zero span is past its end.
    s64 a = span > 0 ? (A * 256 * (F2 - e)) / span : 0;
    const s64 inc = span > 0 ? (A * 256 * step) / span : 0;
    for (u32 i = 0; i < n && done < k; ++i, ++done, a += inc) out(done) = u8(std::clamp<s64>(a >> 8, 0, A));
    bound = F1;
  }
  if (bound > R0 && bound > h && done < k) {
    const u32 n = share(k - done, bound - R0, bound - h);
    for (u32 i = 0; i < n && done < k; ++i, ++done) out(done) = u8(A);
    bound = R0;
  }
  if (bound > h && done < k) {
    // Towards the newest end alpha falls again, over recordTime frames or over one step if that is
    // longer.
    const s64 span = std::max(step, R0);
    // A zero span is full alpha up to its limit.
    s64 a = span > 0 ? (A * 256 * (bound - h)) / span : A * 256;
    const s64 dec = span > 0 ? (A * 256 * step) / span : 0;
    for (; done < k; ++done, a -= dec) out(done) = u8(std::clamp<s64>(a >> 8, 0, A));
  }
  // A zero span that is not past the fade-out arrives here with nothing written, since e equals h
  // and the middle stages are skipped.
  for (; done < k; ++done) out(done) = u8(A);
}

// An end that is already 0 is left alone with its neighbour, so a ramp that reaches 0 is not
// halved again. Five vertices at 200 become 0, 100, 200, 100, 0; with three, the middle is halved
// twice, to 50.
void cParticleGeneratorTrail::softenEnds(u8* base, u32 k, u32 stride) {
  if (k == 0) return;
  auto alpha = [&](u32 i) -> u8& { return base[u64(i) * stride]; };
  if (alpha(k - 1)) {
    alpha(k - 1) = 0;
    if (k >= 2) alpha(k - 2) = u8(alpha(k - 2) / 2);
  }
  if (alpha(0)) {
    alpha(0) = 0;
    if (k >= 2) alpha(1) = u8(alpha(1) / 2);
  }
}

// Keeps the length coordinate within 255 by taking whole repeats off it, which a repeating texture
// does not show. pts needs room for budget more vertices, and the returned count includes the
// copies made.
u32 cParticleGeneratorTrail::wrapCoordinates(cRibbonPoint* pts, u32 k, u32 budget) {
  if (k == 0 || !(pts[k - 1].along > 255.0f)) return k;
  f32 c = 0.0f;
  u32 inserted = 0;
  bool saturated = false;
  f32 previous = pts[0].along;  // the unshifted u of the vertex before
  for (u32 i = 0; i < k; ++i) {
    cRibbonPoint& q = pts[i];
    const f32 u = q.along;
    if (saturated || !std::isfinite(u)) {
      // A coordinate past any offset (none from sane data) holds at the end too.
      saturated = true;
      q.along = 255.0f;
      continue;
    }
    if (i > 0 && u > c + 255.0f) {
      // With c at 0, a jump from 0 to 1000 raises c by 3 * 255 = 765 and leaves 235.
      if (u - previous > 255.0f) {
        // A step too long for any copy: the offset grows by whole spans, counted, not looped.
        c += 255.0f * std::ceil((u - c - 255.0f) / 255.0f);
        if (u > c + 255.0f) c = u - 255.0f;
      } else if (inserted < budget) {
        // The vertex before is repeated in place with a lower coordinate, and the run goes on from
        // the copy. With c = 0, previous 250.5 and u 260.5 the copy gets 0.5, c becomes 250 and
        // this vertex gets 10.5, so the segment still spans 10.
        const f32 shifted = previous - c;
        const f32 whole = std::trunc(shifted);
        std::memmove(static_cast<void*>(&pts[i + 1]), &pts[i], sizeof(cRibbonPoint) * (k - i));
        pts[i] = pts[i - 1];
        pts[i].along = shifted - whole;
        c += whole;
        // This steps over the copy, so i is the vertex in hand again, one slot further on. q still
        // refers to the old slot, which is why the end of the loop writes through pts[i].
        ++inserted, ++k, ++i;
      } else {
        saturated = true;
        pts[i].along = 255.0f;
        continue;
      }
    }
    previous = u;
    pts[i].along = u - c;
  }
  return k;
}

// ------------------------------------------------------------------ draw

void cParticleGeneratorTrail::cellRect(const cTrailParticle* p, f32 (&rect)[4]) const {
  rect[0] = 0.0f, rect[1] = 0.0f, rect[2] = 1.0f, rect[3] = 1.0f;
  if (!(p->mState & P::STATE_PATTERN_ACTIVE)) return;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  if (!anim) return;
  const u32 cell = nParticleHelper::selectPatternFrame(p->pattern, p->frame[p->previous()], p->frame[p->current()],
                                                       mTimeInterpolationRate);
  rEffectAnim::Frame frame;
  if (anim->getFrame(p->pattern.getSet(), cell, &frame)) std::memcpy(rect, frame.uv, sizeof rect);
}

u32 cParticleGeneratorTrail::gatherPoints(const cTrailParticle* p, cRibbonPoint* pts, u32 m) const {
  const u32 s = subdivisionCount(), N = p->capacity;
  const bool drop = mDrawFlags & cDrawBlock::DRAW_TRIM;
  const f32 r = mTimeInterpolationRate;
  const u32 cur = p->current(), prev = p->previous();
  auto* self = const_cast<cTrailParticle*>(p);
  const KxVector3 *a = relativePoints(self, prev), *b = relativePoints(self, cur);
  const KxVector3 pa = plain(p->mPos[prev]), pb = plain(p->mPos[cur]);
  // Subdivision is used from four points up; shorter runs go straight into pts.
  const bool smooth = s > 0 && m > 3;
  // The control points lie behind the largest run of vertices.
  KxVector3* control = smooth ? reinterpret_cast<KxVector3*>(pts + (N + splitBudget() + (N - 1) * s)) : nullptr;
  for (u32 i = 0; i < m; ++i) {
    // Each set is added to its own state's position first, so the blend is between world
    // positions.
    const KxVector3 q = lerp(pa + a[i], pb + b[i], r);
    if (control)
      control[i] = q;
    else
      pts[i].x = q.x, pts[i].y = q.y, pts[i].z = q.z;
  }
  u32 kept = m;
  if (drop) {
    u32 first = 0, last = 0;
    const bool found = control ? findLineRun16(control, m - 1, &first, &last) : findLineRun(pts, m - 1, &first, &last);
    if (!found) return 0;
    // The leading short segments stay.
    kept = last + 1;
  }
  if (!control) return kept;
  // Trimming can leave too few points to subdivide, and these are copied from the control area to
  // the front as they are.
  if (kept <= 3) {
    for (u32 i = 0; i < kept; ++i) pts[i].x = control[i].x, pts[i].y = control[i].y, pts[i].z = control[i].z;
    return kept;
  }
  return subdivideLinePoints(pts, control, kept, s);
}

void cParticleGeneratorTrail::draw(cDraw* draw, u32 alpha, void* work) {
  if (!mpLiveHead || !draw || !work) return;
  const u32 N = capacity();
  const u32 scroll = mDraw.u16at(T::SCROLL) ? u32(sizeof(cUvScrollRecord)) : 0;
  // Records laid out for another capacity than this block's are not ours to read.
  if (N < MIN_POINTS || getTypeDataSize() < DATA_AT + 48 * N + scroll) return;
  cFadeRecord probe;
  const bool faded = getDrawVariant() == VARIANT_FADED && getFadeRecord(&probe, nullptr);
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head)) return;
  const bool perParticle = head.fadePerParticle && getExtraRecordSize() >= sizeof(cParticleDirRecord);
  cPrim* prim = head.prim;
  const f32 r = mTimeInterpolationRate;
  const s32 w256 = s32(mInterpolationWeight);
  const u32 s = subdivisionCount(), B = splitBudget();
  const s32 sprite = mDraw.spriteParam();
  auto* pts = static_cast<cRibbonPoint*>(work);
  // The cell of the first particle the thinning keeps serves them all.
  f32 rect[4];
  bool haveCell = false;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    if (isHiddenByLod(base, head.lodMask)) continue;
    cellRect(static_cast<cTrailParticle*>(base), rect);
    haveCell = true;
    break;
  }
  if (!haveCell) return;
  const f32 left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  const u64 texture = u64(prim->mTextureIndex & 0x3ff) << 16;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    u32 a = head.alpha;
    if (perParticle) {
      if (!particleAlpha(head, base, &a)) continue;
    } else if (isHiddenByLod(base, head.lodMask)) {
      continue;
    }
    auto* p = static_cast<cTrailParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const u32 colour = withAlpha(blendStateColour(p->colour[prev], p->colour[cur], w256), a);
    u32 A = colour >> 24;
    if (A == 0) continue;
    const f32 width = lerp(p->width[prev], p->width[cur], r);
    // A particle of no width has no texture length to run along.
    if (!(width != 0.0f) || width != width) continue;
    const u32 m = drawnPointCount(p);
    const u32 k = gatherPoints(p, pts, m);
    if (k < 2) continue;
    // Age window.
    const u32 I = p->interval;
    // This is the age difference between neighbouring vertices: an interval of 8 with one
    // subdivision gives 4.
    const u32 step = byInterval(I, s + 1);
    const u32 window = nParticleHelper::splitTrailRange(u32(std::min<u32>(I, 0xffff)) | u32(p->lastAge) << 16,
                                                        u16(p->capacity), k, s);
    // The low half is the age of the newest vertex and the high half the span up to the oldest,
    // the form alphaRamp() takes.
    const s64 h0 = window & 0xffff, span = window >> 16;
    const bool timing = p->trailFlags & T::TIMING;
    const bool recording = p->trailFlags & cTrailParticle::RECORDING;
    // q is the time since recording stopped, in the same 16-bit arithmetic as in stepTrail().
    const s64 q = recording ? 0 : s64(u16(p->mAge - p->lastAge));
    // Alpha, kept in each vertex's colour until the colour is written.
    u8* va = reinterpret_cast<u8*>(&pts[0].colour) + 3;
    constexpr u32 stride = sizeof(cRibbonPoint);
    if (timing) {
      cAgeRamp ramp;
      ramp.k = k, ramp.step = step, ramp.h = h0, ramp.span = span;
      ramp.recordTime = p->recordTime, ramp.fadeStart = p->fadeStart, ramp.fadeEnd = p->fadeEnd;
      // A uniform fade lowers the whole ribbon at once: alpha 200, q 10 and a length of 40 give
      // 150. Otherwise q is added to the vertex ages, and the fade travels along the ribbon from
      // its oldest end.
      if (q > 0 && (p->trailFlags & T::UNIFORM_FADE)) {
        const s64 len = s64(p->fadeEnd) - s64(p->recordTime);
        if (len != 0) A = u32(std::max<s64>(0, s64(A) - s64(A) * q / len));
      } else {
        ramp.h += q;
      }
      ramp.alpha = A;
      alphaRamp(ramp, va, stride);
    } else {
      for (u32 i = 0; i < k; ++i) va[u64(i) * stride] = u8(A);
    }
    softenEnds(va, k, stride);
    // Width.
    s64 hw = h0;
    // Without WIDTH_PROFILE the time since recording stopped counts as age here too, so the ribbon
    // goes on widening.
    if (timing && q > 0 && !(p->trailFlags & T::WIDTH_PROFILE)) hw += q;
    const f32 v = p->spreadSpeed * mScale;
    u32 widened = 0;
    s64 excess = 0;
    if (timing && v > 0.0f && hw + span > s64(p->spreadStart)) {
      // Vertices older than spreadStart widen by their excess age. With hw 0, span 40, step 4 and
      // spreadStart 10 the oldest gains 30 v, the next 26 v, and share() stops after 8 of 11
      // vertices.
      excess = hw + span - s64(p->spreadStart);
      widened = share(k, excess, span);
    }
    // Shader word.
    const u16 shader = nRibbon::blendShader(p->draw.shader, prev, cur, w256);
    // Texture coordinates.
    f32 d = p->lengthScale * (right - left) / width;
    if (!std::isfinite(d)) d = 0.0f;
    f32 u = left, vv = bottom;
    if (p->scrollAt) {
      const auto* sc = reinterpret_cast<const cUvScrollRecord*>(reinterpret_cast<const u8*>(p) + p->scrollAt);
      f32 su = cParticleGeneratorPolygon::wrapScroll(lerp(sc->uv[prev][0], sc->uv[cur][0], r));
      f32 sv = cParticleGeneratorPolygon::wrapScroll(lerp(sc->uv[prev][1], sc->uv[cur][1], r));
      if (su < 0.0f) su += 1.0f;
      if (sv < 0.0f) sv += 1.0f;
      u += su, vv += sv;
    }
    // Adding the length the tail has lost holds the texture in place while the tail moves on. The
    // drawn tail lies between two steps, so its distance to the stored tail is taken off again.
    if (p->scrolled > 0.0f) u += d * (p->scrolled - distance(worldPoints(p)[0], pointOf(pts[0])));
    // Dropping whole repeats at the start puts off the splits in wrapCoordinates().
    u -= std::trunc(u);
    for (u32 i = 0; i < k; ++i) {
      cRibbonPoint& o = pts[i];
      o.colour = (colour & 0xffffff) | (o.colour & 0xff000000u);
      o.width = i < widened ? width + v * f32(excess - s64(i) * s64(step)) : width;
      o.shader = shader;
      o.across = vv;
      if (i > 0) u += d * distance(pointOf(o), pointOf(pts[i - 1]));
      o.along = u;
    }
    // The split copies whole vertices, so it runs after colour, width and shader are complete.
    // From here on total is the count to write, not k.
    const u32 total = wrapCoordinates(pts, k, B);
    const s32 sortKey = nRibbon::sortKeyAt(prim, head.key, pointOf(pts[0]));
    if (sortKey < 0) continue;
    // The texture index fills bits 16-25. Bit 54, which is bit 22 of the generator's draw state,
    // is off in the packets written here.
    const u64 state = ((p->drawWord & ~(0x3ffull << 16)) | texture) & ~(1ull << 54);
    cParticleGeneratorPolyline::writeRibbon(prim, pts, total, state, sprite, sortKey, nRibbon::drawGroup(p), top);
  }
}
