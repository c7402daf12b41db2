/*
 * Draws each live particle as a ribbon, a band between two edges whose past positions are kept in
 * a history behind the particle record. A step computes the two edge points from position,
 * rotation and width and pushes them onto the front of the history. Before drawing, hook() moves
 * the newest entry to the interpolated position. Drawing then gathers the entries, smooths them
 * with a cubic and sends short vertex strips. History length, piece count and extra columns size
 * both the work buffer and the loops that fill it, so these must change together.
 */
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include <cstdint>

KX_DEFINE_DTI(cParticleGeneratorPolygonStrip, cParticleGenerator, 0);

// The fields a strip adds to cParticle may take 224 bytes at most; a new field that goes beyond
// this stops the build.
static_assert(sizeof(cStripParticle) - sizeof(cParticle) <= 320 - 96);

namespace P = nDrawParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;

}  // namespace

bool cParticleGeneratorPolygonStrip::setup(uEffect* unit, u32 entry, u32 serial) {
  // Each history entry takes 32 bytes behind the record, which covers one point on either edge.
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, getHistoryLength() * 32);
}

void cParticleGeneratorPolygonStrip::reset() {
  cParticleGenerator::reset();
  const u32 axes = mDraw.u32at(D_AXES);
  const u64 axis = axes & 0xf, order = (axes >> 4) & 0xf, facing = (axes >> 8) & 0xf;
  // Packs the three nibbles into bits 16 to 27 and leaves the rest alone. computeEdges() reads the
  // axis code back from bit 20 to find the direction of the width.
  mOrientWord = (mOrientWord & ~(0xfffull << 16)) | order << 16 | axis << 20 | facing << 24;
  if (facing != 6) setDefaultFlag(0x4000, true);
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
  // The same nibble makes initParticle() give the tail a colour of its own, so the second colour
  // pair is loaded only when it is set.
  if ((mDraw.u32at(D_STRIP_WORD) >> 8) & 0xf) {
    mColor[2] = mDraw.u32at(D_COLOR_2);
    mColor[3] = mDraw.u32at(D_COLOR_2 + 4);
  }
}

bool cParticleGeneratorPolygonStrip::createWorkBuffer() {
  // Reserves the scratch space that draw() divides up, from the same three counts that draw()
  // uses. Without a unit or the space, creation fails before the base class is asked.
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
    // The edges and the history are stored as positions, not as offsets from the particle. Both
    // must move along, or the ribbon would stretch from the old place to the new one.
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
    // The particle is placed before its edges are computed, because computeEdges() starts from
    // mPos. Both states are redone so that the blend in hook() uses the new placement at either
    // end.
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
  // Normally only the newest entry is moved. For a local line emitter at a rate above 1, the
  // entries of the latest steps follow it: with 16 entries and 3 steps, k is 3 and entries 1 and 2
  // shift too.
  const u32 k = local ? std::min(n, mpUnit->getStepCount()) : 0;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 4);
    auto* p = static_cast<cStripParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    for (u32 edge = 0; edge < 2; ++edge) {
      KxVector3* h = history(p, edge);
      // The old head is saved before it is overwritten, since the shift of the following entries
      // is the difference between the two. A ribbon that stepStrip() has frozen has equal edges in
      // both states, so the blend leaves its head in place.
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
    // A direction of almost no length is left as it is, because dividing by it would give huge or
    // invalid values.
    if (len >= 1.1920929e-7f) d = d * (1.0f / len);
  }
  const KxMatrix M = calcParticleMatrix(p->getFlags(), p->rotation[s], d, p->draw.size.size[s]);
  // The width direction of its axis code.
  const KxVector3 v = nEffectHelper::getAxisVector(u32(mOrientWord >> 20) & 0xf);
  // Turns the width axis by the upper three rows of the matrix only. Any scale in the matrix
  // therefore changes the width of the band as well.
  const KxVector3 a(v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0],
                    v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1],
                    v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2]);
  const f32 w = p->width[s], u = p->pivot;
  // The pivot divides the width between the two sides. A width of 4 and a pivot of 0.25 put edge 0
  // at +3 and edge 1 at -1 along the axis, which is still 4 apart.
  p->edge[s][0] = p->mPos[s] + a * (w * (1.0f - u));
  p->edge[s][1] = p->mPos[s] - a * (w * u);
}

void cParticleGeneratorPolygonStrip::startHistory(cStripParticle* p) {
  const u32 cur = p->current(), prev = p->previous();
  computeEdges(p, cur);
  p->edge[prev][0] = p->edge[cur][0];
  p->edge[prev][1] = p->edge[cur][1];
  const u32 n = getHistoryLength();
  // All entries start at the current edge point, so the ribbon begins with no length and no old
  // position shows in it.
  for (u32 edge = 0; edge < 2; ++edge)
    for (u32 j = 0; j < n; ++j) history(p, edge)[j] = p->edge[cur][edge];
  const u32 delay = mDraw.drawRange(D_FREEZE, &mRandomIndex2) & 0xffff;
  // The low half counts the recorded entries and starts at 0; the high half holds the steps left
  // until the ribbon freezes. draw() skips a ribbon until the count reaches 2.
  p->history = delay << 16;
}

void cParticleGeneratorPolygonStrip::valueHook(cStripParticle* p) {
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = p->draw.shader;
  mpUnit->particleValueHook(this, p->colour[p->current()], 2, &s.value);
  // The hook may have changed the value, so the state is made afterwards, with 256 standing for
  // 1.0: a value of 1.5 is stored as 384.
  s.state[p->current()] = kxSaturate<u32>(s.value * 256.0f);
}

bool cParticleGeneratorPolygonStrip::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cStripParticle*>(base);
  u32* c = &mRandomIndex2;
  const u32 word = mDraw.u32at(D_STRIP_WORD);
  const bool twoColours = (word >> 8) & 0xf;
  // The upper bytes come from the block's strip word. The low 32 bits are left clear for the two
  // colour seeds that are ORed in below, the head's at bit 0 and the tail's at bit 16.
  p->stripWord = u64(word & 0xff) << 40 | u64((word >> 16) & 0xff) << 48 | u64((word >> 8) & 0xf) << 56;
  p->pivot = mDraw.f32at(D_PIVOT);
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->patternFrame[0], &p->patternFrame[1]},
                                             &p->patternRandom};
  nParticleHelper::setupPatternStrip(p, slots, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  initShaderParam(p);
  // Head colour.
  // A track offset outside the block is no track.
  auto present = [&](u32 at) { return mDraw.track(at).data ? at : 0u; };
  u16 seed;
  p->source[0] = initTrackColour(p, present(mDraw.u16at(P::COLOR_TRACK)), PARAM_HEAD_TRACK, false, &seed);
  p->stripWord |= seed;
  p->colour[0][0] = p->colour[1][0] = lifeScaled(p->source[0], p);
  // Tail colour.
  if (twoColours) {
    p->source[1] = initTrackColour(p, present(mDraw.u16at(D_TAIL_TRACK)), PARAM_TAIL_TRACK, true, &seed);
    p->stripWord |= u64(seed) << 16;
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
    width = std::max(nEffectTrack::evalKeyTrackFloat(wt.data, wt.size, getTrackFrame(trackHeader(wt), p), t), 0.0f);
    if (perFrame(trackHeader(wt))) {
      p->mParam |= PARAM_WIDTH_TRACK;
      // For a track that is read again at each step, widthSpeed stores the random number instead
      // of a speed. stepStrip() hands the same number to the evaluator, so the ribbon keeps to one
      // curve.
      p->widthSpeed = t;
    } else {
      p->widthSpeed = mDraw.drawPair(D_WIDTH_SPEED, c);
    }
  } else {
    width = mDraw.drawPair(D_WIDTH, c);
    p->widthSpeed = mDraw.drawPair(D_WIDTH_SPEED, c);
  }
  // The speed bit is left out for a tracked width, because widthSpeed then holds a random number
  // that must not be added to the width.
  if (!(p->mParam & PARAM_WIDTH_TRACK) && p->widthSpeed != 0.0f) p->mParam |= PARAM_WIDTH_SPEED;
  p->width[0] = p->width[1] = width;
  // Has to follow size, rotation and width, since computeEdges() reads all three.
  startHistory(p);
  if (u8* extra = getExtraRecord(p)) {
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    setupFadeDirection(reinterpret_cast<cParticleDirRecord*>(extra), fade,
                       mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  }
  if (getDrawNibble() && mpUnit) {
    valueHook(p);
    // The hook changes only the current slot. Its colours and shader state are copied to the
    // previous slot so that the first blend does not fade in from the values before the hook.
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
    // The seed kept from birth is passed again each time, so the evaluator gets the same random
    // choice throughout the particle's life. The cast to 16 bits takes the head's seed out of
    // stripWord.
    p->source[0] = nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(trackHeader(t), p), u16(p->stripWord));
  }
  if (p->mParam & PARAM_TAIL_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(D_TAIL_TRACK));
    p->source[1] =
        nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(trackHeader(t), p), u16(p->stripWord >> 16));
  }
  const bool life = p->getFlags() & nParticleLife::FLAG_LIFE_SET;
  // Scaling starts from the unscaled source colour, so the life factor does not build up from step
  // to step.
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
        std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), p->widthSpeed), 0.0f);
  } else if (p->mParam & PARAM_WIDTH_SPEED) {
    const f32 w = p->width[prev] + p->widthSpeed;
    // A width driven by its speed ends the ribbon on reaching zero, whereas a tracked width is
    // only clamped there and may grow again.
    if (w <= 0.0f) return false;
    p->width[cur] = w;
  } else {
    p->width[cur] = p->width[prev];
  }
  // The history step; a frozen ribbon keeps its shape.
  if (p->mParam & PARAM_FROZEN) return true;
  // A chain reset collapses the history onto the current edges and sets the count to 0, so the
  // ribbon grows again from here. It also draws a new freeze delay.
  if (mpUnit && mpUnit->getChainResetFlag()) startHistory(p);
  computeEdges(p, cur);
  if (lineEmitterLocal()) computeEdges(p, prev);
  const u32 n = getHistoryLength();
  for (u32 edge = 0; edge < 2 && n; ++edge) {
    KxVector3* h = history(p, edge);
    // The ranges overlap, which memmove allows. With 4 entries, 0 to 2 move to 1 to 3 and the
    // oldest is dropped. The test of n in the loop keeps n - 1 from wrapping round at zero.
    std::memmove(static_cast<void*>(h + 1), h, sizeof(KxVector3) * (n - 1));
    h[0] = p->edge[cur][edge];
  }
  u32 count = std::min(p->count() + 1, n), delay = p->freezeDelay();
  // A delay of 0 means the ribbon does not freeze, and a delay of 3 freezes it on the third step.
  // The edges are made equal in both states so that the blend in hook() stands still from then on.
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
  // Stepping comes before the value hook, because the hook reads and changes the colours that the
  // step has just written to the current slot.
  stepLive<cStripParticle>(4, [this](cStripParticle* p) { return stepStrip(p); });
  if (getDrawNibble() && mpUnit)
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(static_cast<cStripParticle*>(p));
  if (getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

// ------------------------------------------------------------------ draw

namespace {

using nParticleHelper::blendBytes;
using nParticleHelper::lerp;

f32 dist(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = a - b;
  return std::sqrt(d.dot(d));
}
// The colour at F along the band: per channel, rounded down.
u32 gradient(u32 head, u32 tail, f32 f) {
  const s32 w = kxSaturate<s32>(f * 256.0f);
  u32 c = 0;
#pragma GCC unroll 4
  for (u32 k = 0; k < 4; ++k) {
    const s32 h = s32(head >> 8 * k & 0xff), t = s32(tail >> 8 * k & 0xff);
    // Channels are blended in integers and the shift rounds down: 255 towards 0 at half way gives
    // 255 + (-32640 >> 8) = 127.
    c |= u32(std::clamp(h + (((t - h) * w) >> 8), 0, 255)) << 8 * k;
  }
  return c;
}
// The cubic through P(m-1) .. P(m+2): its coefficients once a segment, then
// its value at each parameter 1 + k / S.
void cubicOf(const KxVector3 q[4], KxVector3 k[4]) {
  // Rows belong to the four points, columns to the powers of x. The curve passes through the
  // points at x = 0, 1, 2 and 3, so the segment between the two middle ones runs from x = 1 to x =
  // 2.
  const f32 c[4][4] = {{1.0f, -11.0f / 6.0f, 1.0f, -1.0f / 6.0f},
                       {0.0f, 3.0f, -2.5f, 0.5f},
                       {0.0f, -1.5f, 2.0f, -0.5f},
                       {0.0f, 1.0f / 3.0f, -0.5f, 1.0f / 6.0f}};
  for (u32 pw = 0; pw < 4; ++pw) k[pw] = q[0] * c[0][pw] + q[1] * c[1][pw] + q[2] * c[2][pw] + q[3] * c[3][pw];
}
KxVector3 cubicValue(const KxVector3 k[4], f32 x) { return ((k[3] * x + k[2]) * x + k[1]) * x + k[0]; }

// A texture coordinate in the vertex's 4.12 fixed point.
u32 fixedUV(f32 u, f32 v) {
  // One whole texture is 4096 steps, so 0.5 becomes 2048. U goes into the low half and V into the
  // high half; the casts to 16 bits keep a negative value's sign bits out of its neighbour.
  return u32(u16(kxSaturate<s32>(u * 4096.0f))) | u32(u16(kxSaturate<s32>(v * 4096.0f))) << 16;
}

// One 32-byte sprite vertex with no normal: `words` holds bytes 20-23 and
// `last` byte 31.
void packVertex(u8* v, const KxVector3& at, u32 colour, u32 uv, u32 words, u8 last) {
  // The copy goes through three plain floats so that exactly 12 bytes are written, whatever the
  // size of the vector type.
  const f32 xyz[3] = {at.x, at.y, at.z};
  std::memcpy(v, xyz, 12);
  std::memcpy(v + 12, &colour, 4);
  std::memcpy(v + 16, &uv, 4);
  std::memcpy(v + 20, &words, 4);
  // Clears bytes 24 to 30 and puts the last byte on top, so addTextureVertices() can fill in a
  // normal afterwards without touching byte 31.
  const u64 tail = u64(last) << 56;
  std::memcpy(v + 24, &tail, 8);
}

// The packet of COUNT packed vertices under a resolved sort key.
u32 submitVertices(cPrim* prim, const u8* out, u32 count, u64 state, s32 sortKey) {
  // Bits 16 to 25 of the state are replaced by the recorder's current texture index, so
  // bindTextures() has to run before the first packet.
  const u64 first = (state & ~(0x3ffull << 16)) | u64(prim->mTextureIndex & 0x3ff) << 16;
  // The last argument is two more than the count, rounded up to an even number: 4 gives 6 and 5
  // gives 8.
  return prim->addPacket(out, count * cPrim::SPRITE_VERTEX_SIZE, first, 3, std::min(sortKey, s32(cPrim::MAX_SORT_KEY)),
                         count, (count + 3) & ~1u);
}
s32 resolveSortKey(const cPrim* prim, s32 sortKey, const KxVector3& first) {
  // One special key asks for a key worked out from the first vertex; other keys pass through
  // unchanged.
  return sortKey == s32(cPrim::SORT_KEY_COMPUTE) ? prim->getSortKey(first) : sortKey;
}

}  // namespace

u32 cParticleGeneratorPolygonStrip::addTextureVertices(cPrim* prim, const cParticleWorkVertex* vertices, u32 count,
                                                       u64 state, s32 paramBase, s32 sortKey, u32 shaderByte,
                                                       u32 normalFlag) {
  // Having no recorder or no vertices counts as success, since there is nothing to send.
  if (!prim || !vertices || count == 0) return PRIM_OK;
  sortKey = resolveSortKey(prim, sortKey, KxVector3(vertices[0].x, vertices[0].y, vertices[0].z));
  if (sortKey < 0) return PRIM_NEGATIVE_KEY;
  // Meshes and strips send a few vertices a packet; the stack holds them,
  // and a longer run is refused as one the buffer has no room for.
  constexpr u32 LOCAL = 64;
  if (count > LOCAL) return PRIM_NO_BUFFER;
  u8 out[LOCAL * cPrim::SPRITE_VERTEX_SIZE];
  auto signedByte = [](f32 x) { return u8(s8(kxSaturate<s32>(x * 127.5f))); };
  // The parameter is offset by 0x8000 to fit an unsigned half word, so 0 becomes 0x8000. draw()
  // packs its own words in the same way.
  const u32 base = u32(u16(u32(paramBase + 0x8000)));
  for (u32 i = 0; i < count; ++i) {
    const cParticleWorkVertex& w = vertices[i];
    u8* v = out + i * cPrim::SPRITE_VERTEX_SIZE;
    packVertex(v, KxVector3(w.x, w.y, w.z), w.colour, fixedUV(w.u, w.v), base | u32(u16(w.param)) << 16,
               u8(shaderByte - 128));
    if (normalFlag & 1) {
      v[24] = signedByte(w.normal.x), v[25] = signedByte(w.normal.y), v[26] = signedByte(w.normal.z);
      v[27] = w.normalExtra;
      v[28] = signedByte(w.tangent.x), v[29] = signedByte(w.tangent.y), v[30] = signedByte(w.tangent.z);
    }
  }
  return submitVertices(prim, out, count, state, sortKey);
}

void cParticleGeneratorPolygonStrip::draw(cDraw* draw, u32 alpha, void* work) {
  const u32 variant = getDrawVariant();
  if ((variant != VARIANT_PLAIN && variant != VARIANT_FADED) || !mpLiveHead || !draw || !work) return;
  const u32 N = getHistoryLength(), S = getPieces(), E = getExtraColumns();
  // Fewer than two entries make no segment. More than 3 extra columns would overrun the vertex
  // array below, which holds 4 + 2 * 3 = 10 vertices.
  if (N < 2 || S == 0 || E > 3) return;
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(mpUnit))) : nullptr;
  if (!prim) return;
  const s32 key = calcDrawPriority(draw, prim);
  const u32 lodMask = getLodMask(draw);
  bindTextures(prim);
  // Faded: the generator's fade, or each particle's along its own axis.
  cFadeRecord fade;
  const KxVector3 camera = nEffectHelper::getDrawCameraPos(draw);
  bool perParticle = false;
  auto fadeAt = [&](const KxVector3& at, const KxVector3& axis, s32 a) {
    KxVector3 d = camera - at;
    const f32 len = std::sqrt(d.dot(d));
    if (len >= 1.1920929e-7f) d = d * (1.0f / len);
    return nParticleHelper::calcViewFade(fade, d, axis, a, len);
  };
  if (variant == VARIANT_FADED) {
    getFadeRecord(&fade, nullptr);
    perParticle = fade.flags & nParticleHelper::FADE_PER_PARTICLE;
    // A fade for the whole generator is worked out once and replaces alpha, so a result of 0 ends
    // the draw. Otherwise the fade waits for the particle loop, where each position and axis is
    // known.
    if (!perParticle) {
      KxVector3 axis(0, 0, 1);
      if (mpDirRecord) {
        // Bit 40 tells which of the two world vectors is the current one; the other is the
        // previous state.
        const u32 sel = u32(mOrientWord >> 40) & 1;
        axis = lerp(mpDirRecord->world[sel ^ 1], mpDirRecord->world[sel], mTimeInterpolationRate);
      }
      alpha = u32(std::max(fadeAt(getJointTranslation(), axis, s32(alpha)), 0));
      if (!alpha) return;
    }
  }
  // The work slice: piece points, gathered points, lengths and fractions.
  auto* pieces = static_cast<KxVector3*>(work);            // (S + 1) for A, then for B
  // These slices must stay within what createWorkBuffer() reserved. With 4 pieces and 8 entries
  // they take 10 + 16 vectors, followed by 16 floats.
  KxVector3* gathered = pieces + 2 * (S + 1);               // N for A, then N for B
  f32* lengths = reinterpret_cast<f32*>(gathered + 2 * N);  // N
  f32* fractions = lengths + N;                             // N
  const f32 t = mTimeInterpolationRate;
  const s32 weight = s32(mInterpolationWeight);
  const f32 rate = mpUnit ? mpUnit->getDeltaTimeRate() : 1.0f;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const s32 sprite = mDraw.spriteParam();
  const u64 drawWord = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5 | u64(mDrawState) << 32;

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 4);
    if (isHiddenByLod(base, lodMask)) continue;
    auto* p = static_cast<cStripParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    u32 a = alpha;
    if (perParticle) {
      const auto* dir = reinterpret_cast<const cParticleDirRecord*>(getExtraRecord(p));
      const KxVector3 axis = dir ? lerp(dir->world[prev], dir->world[cur], t) : KxVector3(0, 0, 1);
      a = u32(std::max(fadeAt(lerp(p->mPos[prev], p->mPos[cur], t), axis, s32(alpha)), 0));
    }
    // Colours.
    u32 head = blendBytes(p->colour[prev][0], p->colour[cur][0], weight);
    u32 tail = blendBytes(p->colour[prev][1], p->colour[cur][1], weight);
    // Only the top byte is scaled and the three colour channels stay. An alpha of 200 with a fade
    // of 128 gives 200 * 128 >> 8 = 100.
    head = (head & 0xffffff) | std::min(((head >> 24) * a) >> 8, 255u) << 24;
    tail = (tail & 0xffffff) | std::min(((tail >> 24) * a) >> 8, 255u) << 24;
    // Skipped only when both ends are invisible; with one visible end the band still shows a
    // gradient.
    if (!(head >> 24) && !(tail >> 24)) continue;
    const cParticleShaderParam& sp = p->draw.shader;
    const u32 shader = std::min<u32>(u32(std::max(s32(sp.state[prev]) + ((s32(sp.state[cur]) - s32(sp.state[prev])) * weight >> 8), 0)), 0xffff);
    // Gather.
    const f32 r = (p->mParam & PARAM_FROZEN) ? 0.0f : t;
    const u32 n = std::min(p->count(), N);
    if (n < 2) continue;
    const bool full = p->count() >= N;
    const KxVector3* hA = history(p, 0);
    const KxVector3* hB = history(p, 1);
    KxVector3* gA = gathered;
    KxVector3* gB = gathered + N;
    u32 kept = 1;
    gA[0] = hA[0], gB[0] = hB[0];
    // Slides the oldest entry towards its newer neighbour by r: at 0.25 it is three quarters
    // itself and one quarter the neighbour. For a frozen ribbon r is 0, so the tail stays put.
    auto last = [&](const KxVector3* h) { return h[n - 1] * (1.0f - r) + h[n - 2] * r; };
    if (rate <= 1.0f) {
      for (u32 j = 1; j < n; ++j) {
        const bool end = j == n - 1 && full;
        gA[j] = end ? last(hA) : hA[j];
        gB[j] = end ? last(hB) : hB[j];
      }
      kept = n;
    } else {
      const f32 limit = 0.1f * mScale * mScale;
      for (u32 j = 1; j < n; ++j) {
        const bool end = j == n - 1 && !full;
        const KxVector3 ca = end ? last(hA) : hA[j], cb = end ? last(hB) : hB[j];
        const KxVector3 da = ca - gA[kept - 1], db = cb - gB[kept - 1];
        // Distances are compared squared and measured from the last entry kept, so small moves add
        // up until one passes the limit. Movement on either edge is enough, and both edges are
        // stored together to keep their indices paired.
        if (da.dot(da) > limit || db.dot(db) > limit) gA[kept] = ca, gB[kept] = cb, ++kept;
      }
    }
    if (kept < 2) continue;
    // The points of each edge; three become four.
    KxVector3 three[2][4];
    const KxVector3* pts[2] = {gA, gB};
    u32 count = kept;
    if (kept == 3) {
      for (u32 e = 0; e < 2; ++e) {
        const KxVector3* g = pts[e];
        three[e][0] = g[0];
        three[e][1] = g[0] * 0.6666667f + g[1] * 0.3333333f;
        three[e][2] = g[1] * 0.6666666f + g[2] * 0.33333334f;
        three[e][3] = g[2];
        pts[e] = three[e];
      }
      count = 4;
    }
    const u32 segments = count - 1;
    // Lengths and fractions.
    f32 total = 0;
    for (u32 m = 0; m < segments; ++m) {
      // The mean of both edges gives each segment one length, so the two sides share the same
      // position along the texture and gradient.
      lengths[m] = (dist(pts[0][m], pts[0][m + 1]) + dist(pts[1][m], pts[1][m + 1])) / 2;
      total += lengths[m];
    }
    // Written as a negation so that an invalid total is skipped as well as zero, before the
    // division below.
    if (!(total > 0)) continue;
    for (u32 m = 0; m < segments; ++m) fractions[m] = lengths[m] / total;
    // The UV frame.
    f32 uv[4] = {0, 0, 1, 1};
    const u32 pf = p->pattern.getFlags();
    if (p->mState & P::STATE_PATTERN_ACTIVE) {
      const u32 frame = nParticleHelper::selectPatternFrame(p->pattern, p->patternFrame[prev], p->patternFrame[cur], t);
      rEffectAnim::Frame f;
      if (anim && anim->getFrame(p->pattern.getSet(), frame, &f)) std::memcpy(uv, f.uv, sizeof uv);
    }
    const f32 uS = (pf & P::PATTERN_MIRROR_U) ? uv[2] : uv[0], uE = (pf & P::PATTERN_MIRROR_U) ? uv[0] : uv[2];
    const f32 vS = (pf & P::PATTERN_MIRROR_V) ? uv[3] : uv[1], vE = (pf & P::PATTERN_MIRROR_V) ? uv[1] : uv[3];
    const bool swap = pf & P::PATTERN_ROTATE;
    const u64 state = nEffectHelper::applyPatternMirror(drawWord, pf);
    const u32 group = u32(p->mState >> 48) & 0xff;
    // A band position's corners: the colour is shared by both edges, and so
    // is the coordinate that runs along the band.
    struct Corners {
      u32 colour;
      f32 u[2], v[2];
      u32 uv[2];
    };
    auto cornersAt = [&](f32 F) {
      Corners c;
      c.colour = gradient(head, tail, F);
      // Normally U runs along the band and V lies across it. A rotated pattern exchanges the
      // roles, and then U is taken from end to start across the band.
      if (!swap) {
        c.u[0] = c.u[1] = uS + F * (uE - uS);
        c.v[0] = vS, c.v[1] = vE;
      } else {
        c.v[0] = c.v[1] = vS + F * (vE - vS);
        c.u[0] = uE, c.u[1] = uS;
      }
      c.uv[0] = fixedUV(c.u[0], c.v[0]);
      c.uv[1] = fixedUV(c.u[1], c.v[1]);
      return c;
    };
    // Strips carry no normal: theirs stay zero.
    const u32 words = u32(u16(u32(sprite + 0x8000))) | (shader & 0xffff) << 16;
    const u8 shaderByte = u8(group - 128);
    // Pieces of every segment; two entries make one straight piece.
    const u32 cut = kept == 2 ? 1 : S;
    f32 before = 0;
    for (u32 m = 0; m < segments; ++m) {
      for (u32 e = 0; e < 2; ++e) {
        const KxVector3* g = pts[e];
        KxVector3* out = pieces + e * (cut + 1);
        // The cubic needs a point on either side of the segment. At the ends of the band it is
        // continued in a straight line: points at 0 and 4 give -4 before the first.
        const KxVector3 q[4] = {m ? g[m - 1] : g[0] * 2.0f - g[1], g[m], g[m + 1],
                                m + 2 < count ? g[m + 2] : g[m + 1] * 2.0f - g[m]};
        KxVector3 c[4];
        // With a single piece the coefficients stay unset, which is fine because the loop below
        // then has no inner points to compute.
        if (cut > 1) cubicOf(q, c);
        // The end points are copied, not computed, so neighbouring segments meet in exactly the
        // same place. The inner parameter comes to 1 + k / cut, for example 1.5 for k = 2 of 4.
        out[0] = g[m];
        for (u32 k = 1; k < cut; ++k)
          out[k] = cubicValue(c, 3.0f * (1.0f / 3.0f + f32(k) * (1.0f / f32(cut)) * (1.0f / 3.0f)));
        out[cut] = g[m + 1];
      }
      const KxVector3* A = pieces;
      // Starts at cut + 1, as in the loop above, and not at S + 1; the two differ when a two-entry
      // ribbon is drawn as one straight piece.
      const KxVector3* B = pieces + cut + 1;
      Corners c0 = cornersAt(before + fractions[m] * f32(0) / f32(cut));
      for (u32 k = 0; k < cut; ++k) {
        // The position along the band is the sum of the earlier fractions plus a share of this
        // one. With fractions 0.25 and 0.75 and two pieces, the middle of the second segment lies
        // at 0.25 + 0.375 = 0.625.
        const Corners c1 = cornersAt(before + fractions[m] * f32(k + 1) / f32(cut));
        u8 vertices[10 * cPrim::SPRITE_VERTEX_SIZE];
        u8* v = vertices;
        packVertex(v, A[k], c0.colour, c0.uv[0], words, shaderByte), v += cPrim::SPRITE_VERTEX_SIZE;
        packVertex(v, A[k + 1], c1.colour, c1.uv[0], words, shaderByte), v += cPrim::SPRITE_VERTEX_SIZE;
        for (u32 x = 1; x <= E; ++x) {
          // Extra columns divide the width evenly: three of them lie at 0.25, 0.5 and 0.75. Each
          // adds a near and a far vertex, which keeps the zigzag order of the strip from edge A to
          // edge B.
          const f32 w = f32(x) / f32(E + 1);
          auto mid = [&](const Corners& c, const KxVector3& a, const KxVector3& b) {
            packVertex(v, lerp(a, b, w), c.colour,
                       fixedUV(c.u[0] + (c.u[1] - c.u[0]) * w, c.v[0] + (c.v[1] - c.v[0]) * w), words, shaderByte);
            v += cPrim::SPRITE_VERTEX_SIZE;
          };
          mid(c0, A[k], B[k]);
          mid(c1, A[k + 1], B[k + 1]);
        }
        packVertex(v, B[k], c0.colour, c0.uv[1], words, shaderByte), v += cPrim::SPRITE_VERTEX_SIZE;
        packVertex(v, B[k + 1], c1.colour, c1.uv[1], words, shaderByte), v += cPrim::SPRITE_VERTEX_SIZE;
        // A strip the buffer refuses is dropped alone.
        const s32 sortKey = resolveSortKey(prim, key, A[k]);
        if (sortKey >= 0)
          submitVertices(prim, vertices, u32(v - vertices) / cPrim::SPRITE_VERTEX_SIZE, state, sortKey);
        // The far corners become the next piece's near ones, so both pieces have the same colour
        // and texture coordinates where they join.
        c0 = c1;
      }
      before += fractions[m];
    }
  }
}
