/*
 * Keeps particles whose shape is set by two colours, four dimensions, a scale vector and a
 * rotation, and prepares their texture corners and vertex packets. Setup fixes the record layout,
 * reset loads the entry's settings into the generator, and birth fills both state slots of a
 * particle from the entry's values and tracks. Each update then writes the slot picked by
 * current() from the previous slot, the stored rates or a track. Drawing values are blended
 * between the two slots by the interpolation rate, so both must hold sensible values from birth
 * on.
 */
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cPrim.h"

KX_DEFINE_DTI(cParticleGeneratorPrimModel, cParticleGenerator, 0);

namespace P = nDrawParam;
namespace Q = nPrimModelParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::perFrame;
using nParticleHelper::toFixed;
using nParticleHelper::trackHeader;

// Rounds up to a multiple of 16: 24 becomes 39 and, with the low four bits cleared, 32, while 32
// stays 32.
constexpr u64 round16(u64 v) { return (v + 15) & ~u64(15); }

// The vector turned by the matrix's three rows (w 0).
KxVector3 byRows(const KxVector3& v, const KxMatrix& m) {
  // The fourth row is not read, so a translation in the matrix has no effect. The rows are not
  // normalised either: a scale in the matrix carries into the result.
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// Gives a zero-length or very short velocity back unscaled instead of dividing by its length, so
// callers can't count on a unit vector. A missing motion record, or one smaller than
// cParticleMotion, gives a default vector.
KxVector3 velocityDirection(const cParticleGenerator* g, const cParticle* p) {
  const auto* m = reinterpret_cast<const cParticleMotion*>(g->getMotionRecord(p));
  if (!m || g->getMotionRecordSize() < sizeof(cParticleMotion)) return KxVector3();
  KxVector3 d(m->mDir.x, m->mDir.y, m->mDir.z);
  const f32 len = std::sqrt(d.dot(d));
  return len >= 1.1920929e-7f ? d * (1.0f / len) : d;
}

// A track colour's seed: the low byte of a random word, or its bit 8 when that byte is 0.
u16 colourSeed(u32* c) {
  // The result lies between 0 and 256. A word of 0x1305 gives 5, 0x1300 gives 256 and 0x1200 gives
  // 0.
  const u32 r = R::nextWord(c);
  return u16((r & 0xff) ? (r & 0xff) : (r & 0x100));
}

// The byte distance from the start of the record, which is the same for each particle of the type;
// update uses it to name a field without naming a particle.
u32 offsetIn(const cParticle* p, const void* field) {
  return u32(reinterpret_cast<const u8*>(field) - reinterpret_cast<const u8*>(p));
}

// Keeps the low 16 bits of the value and copies them bytewise, so the target needs no alignment.
void put16(u8* v, u32 at, u32 value) {
  const u16 w = u16(value);
  std::memcpy(v + at, &w, 2);
}

}  // namespace

// ------------------------------------------------------------------ set-up

bool cParticleGeneratorPrimModel::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  // The scroll record is paid for only when the entry scrolls. initParticle checks the stride
  // again before it uses that space.
  return setParticleLayout(RECORD_SIZE, mDraw.u32at(Q::UV_SCROLL) ? SCROLL_SIZE : 0);
}

void cParticleGeneratorPrimModel::reset() {
  cParticleGenerator::reset();
  const u64 w = getShapeWord();
  // Both four-bit fields are cleared before the new values are ORed in; otherwise bits of an
  // earlier value would mix with them. The other bits of the word stay.
  mOrientWord = (mOrientWord & ~(0xfull << 16 | 0xfull << 24)) | u64(Q::rotationOrder(w)) << 16 |
                u64(Q::alignAxis(w)) << 24;
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  mTypeFloat = mDraw.f32at(Q::STRETCH);
  // The low 16 bits are replaced: shape in the low byte, sphere mapping in the byte above. The
  // rest of the word is kept.
  mTypeWord[0] = (mTypeWord[0] & ~0xffffull) | u64(Q::shape(w)) | u64(Q::sphereMapping(w) & 0xff) << 8;
  setupColors();
  // Runs after setupColors, so in gradient mode the entry's second colour pair has the last word
  // on slots 2 and 3.
  if (Q::gradientMode(w)) {
    mColor[2] = mDraw.u32at(Q::COLOR_2);
    mColor[3] = mDraw.u32at(Q::COLOR_2 + 4);
  }
}

// With segments, a first of 0 and a last of 1 give 1 * 2 + 4 = 6 entries; without them the answer
// is the minimum of 4.
u32 cParticleGeneratorPrimModel::calcWorkEntries(u64 around) {
  // In 32 bits the difference of two u16 would wrap into a huge request.
  if (!hasSegments(around)) return 4;
  return (Q::last(around) - Q::first(around)) * 2 + 4;
}

// An entry takes 16 bytes, or 24 for a textured sphere with a mapping. View fade adds 4 bytes an
// entry, rounded up to 16: 6 plain entries need 96 bytes, and with fade 96 + 32 = 128. Code that
// fills the buffer has to stay within these sizes.
u32 cParticleGeneratorPrimModel::calcWorkBytes() const {
  const u64 w = getShapeWord();
  const u64 c = calcWorkEntries(mDraw.u64at(Q::AROUND));
  const u64 entry = Q::shape(w) == Q::SHAPE_TEXTURED_SPHERE && Q::sphereMapping(w) ? 24 : 16;
  u64 bytes = c * entry;
  if (Q::viewFadeFlags(w)) bytes += round16(c * 4);
  return u32(bytes);
}

bool cParticleGeneratorPrimModel::createWorkBuffer() {
  // The space is reserved from the unit's temporary buffer, so without a unit, or when the
  // reservation fails, the base is not called.
  if (!mpUnit || !mpUnit->reserveTempBuffer(calcWorkBytes())) return false;
  return cParticleGenerator::createWorkBuffer(0);
}

void cParticleGeneratorPrimModel::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

void cParticleGeneratorPrimModel::update() {
  cParticleGenerator::update();
  // The live head serves only to measure the field's offset; with no live particle there is
  // nothing to cache.
  if (auto* p = static_cast<cPrimModelParticle*>(mpLiveHead)) cacheDirections(offsetIn(p, &p->direction[0]));
}

// ------------------------------------------------------------------ birth

void cParticleGeneratorPrimModel::valueHook(cPrimModelParticle* p) {
  // Hands the hook both colours of the current state and the shader value by address. The
  // fixed-point state is derived after the call, so it matches whatever value the hook leaves. The
  // previous state is not touched.
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = p->draw.shader;
  mpUnit->particleValueHook(this, p->colour[p->current()], 2, &s.value);
  s.state[p->current()] = toFixed(s.value);
}

bool cParticleGeneratorPrimModel::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cPrimModelParticle*>(base);
  // All direct random draws below go through this one index, so their order decides which number
  // each value gets. Adding, removing or moving a draw changes the look of existing effects.
  u32* c = &mRandomIndex2;
  const u64 w = getShapeWord();
  const u32 gradient = Q::gradientMode(w);
  const f32 value = info ? info->life : 1.0f;
  const u32 mode = getLifeMode();
  // Gradient, then the pattern (which clears the scroll position).
  p->layoutWord = u64(Q::gradientMidpoint(w)) << 16 | u64(gradient) << 32;
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->patternFrame[0], &p->patternFrame[1]},
                                             &p->patternRandom};
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const u32 scrollAt = mDraw.u32at(Q::UV_SCROLL);
  // Scrolling starts only if the pattern setup returns true, the entry has scroll data and the
  // stride has room behind the type's fields. The record's offset is then ORed into the layout
  // word, leaving the gradient fields in place; later steps read an offset of 0 as no scrolling.
  if (nParticleHelper::setupPatternPrimModel(p, slots, &p->layoutWord, anim, s) && scrollAt &&
      getStride() >= getTypeDataSize() + SCROLL_SIZE) {
    initUvScroll(p, scrollAt, getTypeDataSize());
    p->layoutWord |= getTypeDataSize();
  }
  // The draw-state word.
  const u32 f = p->pattern.getFlags();
  u64 dw = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) dw |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) dw |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) dw |= 1ull << 28;
  p->drawWord = dw | u64(mDrawState) << 32;
  initShaderParam(p);
  // First colour.
  const u32 firstTrack = mDraw.u16at(P::COLOR_TRACK);
  p->colourSeed[0] = p->colourSeed[1] = 0;
  if (firstTrack) {
    p->colourSeed[0] = colourSeed(c);
    // The flag is set only for a track that is read every frame. Other tracks are evaluated once
    // here, and the base colour then stays as it is.
    if (perFrame(trackHeader(mDraw.track(firstTrack)))) p->mParam |= PARAM_COLOR_TRACK;
    p->baseColour[0] = trackColor(p, p->colourSeed[0]);
  } else {
    p->baseColour[0] = pickColor1();
  }
  // Both states get the same colour, so blending between them before the first step shows no jump.
  // Without emit info the life value is 1.
  p->colour[0][0] = p->colour[1][0] = scaleByLife(p->baseColour[0], mode, value);
  // Second colour; one colour shows the first twice.
  if (gradient) {
    const u32 secondTrack = mDraw.u32at(Q::COLOR_2_TRACK);
    if (secondTrack) {
      p->colourSeed[1] = colourSeed(c);
      if (perFrame(trackHeader(mDraw.track(secondTrack)))) p->mParam |= PARAM_COLOR_2_TRACK;
      p->baseColour[1] = colourFromTrack(p, secondTrack, p->colourSeed[1]);
    } else {
      p->baseColour[1] = pickColor2();
    }
    p->colour[0][1] = p->colour[1][1] = scaleByLife(p->baseColour[1], mode, value);
  } else {
    p->baseColour[1] = p->baseColour[0];
    p->colour[0][1] = p->colour[1][1] = p->colour[p->current()][0];
  }
  initSize(p, 0.0f);
  // Scale vector; a mirrored particle grows mirrored unless a track drives it.
  KxVector3 scale, change;
  initScale3(p, Q::SCALE, Q::SCALE_CHANGE, Q::SCALE_TRACK, &scale, &change);
  if (p->mParam & P::PARAM_MIRRORED) {
    scale.x = -scale.x;
    // The rate must change sign with the scale: 2 growing by 0.1 becomes -2 and then -2.1, not
    // -1.9. Under a track these three numbers are inputs to the track evaluation and not a rate,
    // so they keep their sign.
    if (!(p->mParam & P::PARAM_SCALE_TRACK)) change.x = -change.x;
  }
  p->scale[0] = p->scale[1] = scale;
  p->scaleChange = change;
  initRotationRecord(p, &p->rotation, Q::ANGLE, Q::SPIN, Q::ROTATION_TRACK);
  // Shape dimensions.
  for (u32 k = 0; k < 4; ++k) {
    const u32 trackAt = mDraw.u16at(Q::DIMENSION_TRACK + 2 * k);
    f32 v;
    if (trackAt) {
      const cEffectPayload::Track t = mDraw.track(trackAt);
      const u32 h = trackHeader(t);
      const f32 r = R::nextFloat(c);
      v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), r);
      // For a track read every frame, dimensionChange keeps the random number, so each later
      // evaluation uses the same one. In the other cases it holds the amount added per step. The
      // flag, one bit per dimension, tells stepParticle which meaning applies.
      if (perFrame(h)) {
        p->mParam |= PARAM_DIMENSION_TRACK << k;
        p->dimensionChange[k] = r;
      } else {
        p->dimensionChange[k] = mDraw.drawPair(Q::dimensionChangeAt(k), c);
      }
    } else {
      v = mDraw.drawPair(Q::dimensionAt(k), c);
      p->dimensionChange[k] = mDraw.drawPair(Q::dimensionChangeAt(k), c);
    }
    p->dimension[0][k] = p->dimension[1][k] = v;
  }
  p->direction[0] = p->direction[1] = velocityDirection(this, p);
  // The particle faces along its own orientation.
  if (auto* extra = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p))) {
    const u32 cur = p->current();
    // Needs the rotation, direction and size set above, so this block can't move ahead of them.
    const KxMatrix m =
        calcParticleMatrix(p->getFlags(), p->rotation.angle[cur], p->direction[cur], p->draw.size.size[cur]);
    cFadeRecord fade;
    if (getFadeRecord(&fade, nullptr)) {
      setupFadeDirection(extra, fade, m);
    } else {
      // Without a fade record the view fade faces +Z: so does the particle.
      extra->local = KxVector3(0, 0, 1);
      extra->world[0] = extra->world[1] = byRows(extra->local, m);
    }
  }
  // The hook writes the current state only; copying its colours and shader state to the previous
  // one keeps the two equal at birth.
  if (getDrawNibble() && mpUnit) {
    valueHook(p);
    const u32 cur = p->current(), prev = p->previous();
    p->colour[prev][0] = p->colour[cur][0];
    p->colour[prev][1] = p->colour[cur][1];
    p->draw.shader.state[prev] = p->draw.shader.state[cur];
  }
  pickDrawGroup(p);
  return p->inUse();
}

// ------------------------------------------------------------------ steps

bool cParticleGeneratorPrimModel::stepParticle(cPrimModelParticle* p) {
  // Returns false as soon as the pattern or size step does, leaving the later fields unstepped.
  const u32 cur = p->current(), prev = p->previous();
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
    // A particle runs either a pattern or a scroll, never both in one step. The scroll offset is
    // widened to 64 bits so that the bounds check can't wrap.
    p->patternFrame[cur] = p->pattern.frame;
  } else if (const u32 at = p->scrollOffset(); at && u64(at) + SCROLL_SIZE <= getStride()) {
    stepUvScroll(p, mDraw.u32at(Q::UV_SCROLL), at);
  }
  stepShaderParam(p);
  // The seed drawn at birth is used again, so the particle keeps its own variation of the track
  // from frame to frame.
  if (p->mParam & PARAM_COLOR_TRACK) p->baseColour[0] = trackColor(p, p->colourSeed[0]);
  if (p->mParam & PARAM_COLOR_2_TRACK)
    p->baseColour[1] = colourFromTrack(p, mDraw.u32at(Q::COLOR_2_TRACK), p->colourSeed[1]);
  const bool gradient = p->gradientMode();
  // Life scaling starts from the unscaled base colour each time. Scaling the previous state's
  // colour instead would compound the fade.
  if (p->getFlags() & nParticleLife::FLAG_LIFE_SET) {
    p->colour[cur][0] = lifeScaled(p->baseColour[0], p);
    p->colour[cur][1] = gradient ? lifeScaled(p->baseColour[1], p) : p->colour[cur][0];
  } else {
    p->colour[cur][0] = p->baseColour[0];
    p->colour[cur][1] = p->baseColour[1];
  }
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  if (p->mParam & P::PARAM_SCALE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(Q::SCALE_TRACK));
    p->scale[cur] = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), p->scaleChange.x,
                                                     p->scaleChange.y, p->scaleChange.z);
  } else {
    // Adds the rate once per step: a scale of 1 with a change of 0.05 becomes 1.05, then 1.1.
    p->scale[cur] = p->scale[prev] + p->scaleChange;
  }
  if (p->mParam & (P::PARAM_SPIN | P::PARAM_ROTATION_TRACK))
    stepRotationRecord(p, &p->rotation, Q::ROTATION_TRACK, mDraw.f32at(Q::SPIN_FACTOR));
  else
    p->rotation.angle[cur] = p->rotation.angle[prev];
  for (u32 k = 0; k < 4; ++k) {
    if (p->mParam & (PARAM_DIMENSION_TRACK << k)) {
      const cEffectPayload::Track t = mDraw.track(mDraw.u16at(Q::DIMENSION_TRACK + 2 * k));
      p->dimension[cur][k] =
          nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), p->dimensionChange[k]);
    } else {
      p->dimension[cur][k] = p->dimension[prev][k] + p->dimensionChange[k];
    }
  }
  p->direction[cur] = velocityDirection(this, p);
  // Directions that may not be blended show the current one in both states.
  if (followsEveryFrame()) p->direction[prev] = p->direction[cur];
  return true;
}

bool cParticleGeneratorPrimModel::updateParticles() {
  // The base update comes first, then the steps, then the hook, then the facing directions. The
  // last pass reads the angle, direction, scale and size that the steps have just written.
  if (!cParticleGenerator::updateParticles()) return false;
  stepLive<cPrimModelParticle>(0, [this](cPrimModelParticle* p) { return stepParticle(p); });
  if (getDrawNibble() && mpUnit)
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(static_cast<cPrimModelParticle*>(p));
  // The facing directions turn with the particles' own matrices, the current state only.
  if (getExtraRecordSize() >= sizeof(cParticleDirRecord)) {
    for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
      auto* p = static_cast<cPrimModelParticle*>(base);
      auto* d = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p));
      const u32 cur = p->current();
      // The local direction stays as set at birth and is turned afresh each time, so no error
      // builds up. The previous slot keeps the last result for blending.
      if (d)
        d->world[cur] = byRows(d->local, calcParticleMatrix3(p->getFlags(), p->rotation.angle[cur], p->direction[cur],
                                                              p->scale[cur] * p->draw.size.size[cur]));
    }
  }
  return true;
}

// ------------------------------------------------------------------ texture rectangle and packets

u32 cParticleGeneratorPrimModel::calcTextureRect(const cPrimModelParticle* p, f32 (&corners)[4][2]) const {
  // The corners come out as top left, top right, bottom left, bottom right in u and v, and the
  // return value is 1 when they are turned. With neither pattern nor scroll the whole texture, 0
  // to 1, is used.
  f32 u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  const u32 flags = p->pattern.getFlags();
  const u32 cur = p->current(), prev = p->previous();
  const f32 r = mTimeInterpolationRate;
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    // The pattern and its cells come from the file: one the animation does
    // not hold leaves the whole texture.
    const u32 cell = nParticleHelper::selectPatternFrame(p->pattern, p->patternFrame[prev], p->patternFrame[cur], r);
    const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
    rEffectAnim::Frame frame;
    if (anim && anim->getFrame(p->pattern.getSet(), cell, &frame)) {
      u0 = frame.uv[0], v0 = frame.uv[1], u1 = frame.uv[2], v1 = frame.uv[3];
    }
  } else if (const u32 at = p->scrollOffset(); at && u64(at) + SCROLL_SIZE <= getStride()) {
    cUvScrollRecord s;
    std::memcpy(&s, reinterpret_cast<const u8*>(p) + at, sizeof s);
    // The start is blended first and wrapped afterwards: 0.2 and 0.3 at a rate of 0.5 give 0.25.
    // Adding 1 after the wrap keeps the rectangle exactly one texture wide, here up to 1.25 if the
    // wrap leaves 0.25 alone.
    u0 = cParticleGeneratorPolygon::wrapScroll((1.0f - r) * s.uv[prev][0] + r * s.uv[cur][0]);
    v0 = cParticleGeneratorPolygon::wrapScroll((1.0f - r) * s.uv[prev][1] + r * s.uv[cur][1]);
    u1 = u0 + 1.0f, v1 = v0 + 1.0f;
  }
  // Mirroring swaps the edges before the corner table is built, so it also holds for the turned
  // order. Unmirrored, the turned corners of a full texture are (1,0), (1,1), (0,0), (0,1).
  if (flags & P::PATTERN_MIRROR_U) std::swap(u0, u1);
  if (flags & P::PATTERN_MIRROR_V) std::swap(v0, v1);
  const bool turned = flags & P::PATTERN_ROTATE;
  const f32 order[2][4][2] = {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}, {{u1, v0}, {u1, v1}, {u0, v0}, {u0, v1}}};
  std::memcpy(corners, order[turned], sizeof corners);
  return turned ? 1 : 0;
}

u32 cParticleGeneratorPrimModel::addColorVertices(cPrim* prim, const cParticleWorkVertex* vertices, u32 count,
                                                  u64 state, s32 paramBase, s32 sortKey, u32 shaderByte) {
  // Nothing to draw counts as success; no packet is added.
  if (!prim || !vertices || count == 0) return PRIM_OK;
  // A key left to be computed comes from the first vertex alone and stands for the whole packet. A
  // negative key, given or computed, drops the packet.
  if (sortKey == s32(cPrim::SORT_KEY_COMPUTE)) sortKey = prim->getSortKey(KxVector3(vertices[0].x, vertices[0].y, vertices[0].z));
  if (sortKey < 0) return PRIM_NEGATIVE_KEY;
  // The size is worked out in 64 bits so that a large count can't wrap past the block limit.
  const u64 bytes = u64(count) * cPrim::SPRITE_VERTEX_SIZE;
  if (bytes > cPrimBuffer::BLOCK_SIZE) return PRIM_NO_BUFFER;
  // Cells are a few vertices; a longer run goes through the heap.
  constexpr u32 LOCAL = 64;
  u8 local[LOCAL * cPrim::SPRITE_VERTEX_SIZE];
  std::vector<u8> heap;
  u8* out = local;
  if (count > LOCAL) {
    heap.resize(bytes);
    out = heap.data();
  }
  // The loop leaves bytes 16 to 19 and 24 to 30 of each vertex unwritten, so without this they
  // would carry stack leftovers into the packet.
  std::memset(out, 0, bytes);
  for (u32 i = 0; i < count; ++i) {
    const cParticleWorkVertex& w = vertices[i];
    u8* v = out + u64(i) * cPrim::SPRITE_VERTEX_SIZE;
    std::memcpy(v, &w.x, 12);
    std::memcpy(v + 12, &w.colour, 4);
    // The signed base is shifted by 0x8000 and cut to 16 bits: 0 is stored as 0x8000 and -1 as
    // 0x7fff.
    put16(v, 20, u32(paramBase + 0x8000));
    put16(v, 22, u32(u16(w.param)));
    // Stored with an offset of 128 that wraps within the byte: 0 becomes 128 and 128 becomes 0.
    v[31] = u8(shaderByte - 128);
  }
  // The polygon type, without a texture.
  const u64 first = state & ~(0x3ffull << 16);
  // The last argument is always even: 4 vertices give 6, and 5 give 8. The key is capped at
  // MAX_SORT_KEY.
  return prim->addPacket(out, u32(bytes), first, 3, std::min(sortKey, s32(cPrim::MAX_SORT_KEY)), count,
                         (count + 3) & ~1u);
}
