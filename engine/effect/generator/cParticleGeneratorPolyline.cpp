/*
 * Sets up, animates and draws particles that are ribbons along a line of points, in a full form
 * and a lite one. Setup sizes the particle record from the ribbon word, reset picks the draw
 * variant, and birth and update keep two states of colour and width in each particle for the draw
 * to blend. Both classes run the same birth, step and draw code; the lite flag leaves out value
 * tracks, texture scroll, a separate tail width and the extra direction record. The draw gathers
 * points into the work buffer, gives them colour, width and texture coordinates, then turns each
 * 64-byte point into two vertices in place. Because of that, every value needed from a point must
 * be read before its slot is overwritten.
 */
#include "engine/effect/generator/cParticleGeneratorPolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorPolyline, cParticleGenerator, 0);
KX_DEFINE_DTI(cParticleGeneratorLitePolyline, cParticleGeneratorPolyline, 0);

namespace P = nDrawParam;
namespace L = nPolylineParam;
namespace R = nGeneratorRandom;


namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;
using nParticleHelper::lerp;


// NaN from a corrupt list gives 0, never an undefined conversion.
inline s8 dirByte(f32 v) { return v == v ? s8(s32(std::clamp(v, -1.0f, 1.0f) * 127.5f)) : 0; }
// NaN gives 0, and the clamp to the s16 range comes before the cast, so a very wide ribbon stops
// growing instead of wrapping to the other side. The fraction is cut off.
s16 sideOffset(f32 side) { return side == side ? s16(std::clamp(side, -32768.0f, 32767.0f)) : 0; }

KxVector3 pointAt(const cRibbonPoint* pts, u32 i) { return KxVector3(pts[i].x, pts[i].y, pts[i].z); }

}  // namespace

// ------------------------------------------------------------------ shared helpers

namespace nRibbon {

// Returns how far point i lies from head (0) to tail (1). With last 4 and c 2, mode 1 gives 0,
// 0.25, 0.5, 0.75, 1; mode 2 gives 0, 0.5, 1, 0.5, 0; mode 3 gives 0, 0, 0, 0.5, 1; mode 4 gives
// 0, 0.5, 1, 1, 1.
f32 gradient(u32 mode, u32 i, u32 last, u32 c) {
  // Point 0 has the head value in every mode, the default one included. A single-point line also
  // ends here, before a division by last.
  if (i == 0 || last == 0) return 0.0f;
  switch (mode) {
    case 0: return 0.0f;
    case 1: return i >= last ? 1.0f : f32(i) / f32(last);
    case 2:
      if (i >= last) return 0.0f;
      // None of the divisions can meet a zero: i < c means c is at least 1, and past the i >= last
      // test i > c means last is above c.
      if (i < c) return f32(i) / f32(c);
      if (i > c) return f32(last - i) / f32(last - c);
      return 1.0f;
    case 3: return i <= c ? 0.0f : f32(i - c) / f32(last - c);
    case 4: return i < c ? f32(i) / f32(c) : 1.0f;
    default: return 1.0f;
  }
}

// Carries a middle index given for n stored points over to the m points really drawn. With n 5,
// mid 2 and m 17 the middle becomes 16 * 2 / 4 = 8. The division truncates, and n of 0 or 1 or an
// empty line gives 0.
u32 scaledMid(u32 mid, u32 m, u32 n) { return n <= 1 || m == 0 ? 0 : (m - 1) * mid / (n - 1); }

// Blends each of the four bytes on its own with an 8-bit weight: k 0 gives the head and k 256
// exactly the tail. For head 200, tail 100 and k 128 the byte is 200 + (-12800 >> 8) = 150.
u32 mixColour(u32 head, u32 tail, s32 k) {
  u32 out = 0;
  for (u32 b = 0; b < 4; ++b) {
    const s32 h = s32(head >> 8 * b & 0xff), t = s32(tail >> 8 * b & 0xff);
    out |= u32((h + ((k * (t - h)) >> 8)) & 0xff) << 8 * b;
  }
  return out;
}

void colourPoints(cRibbonPoint* pts, u32 m, u32 head, u32 tail, u32 mode, u32 mid, u16 shader) {
  // Mode 0 has one colour for the whole line, so the tail is not read at all.
  if (mode == 0) {
    for (u32 i = 0; i < m; ++i) pts[i].colour = head, pts[i].shader = shader;
    return;
  }
  // mixColour with the channels split once a line.
  s32 h[4], d[4];
  for (u32 b = 0; b < 4; ++b) {
    h[b] = s32(head >> 8 * b & 0xff);
    d[b] = s32(tail >> 8 * b & 0xff) - h[b];
  }
  // With m 0 this would wrap around to a huge index, so it is held at 0.
  const u32 last = m ? m - 1 : 0;
  for (u32 i = 0; i < m; ++i) {
    const s32 k = s32(gradient(mode, i, last, mid) * 256.0f);
    u32 out = 0;
    for (u32 b = 0; b < 4; ++b) out |= u32((h[b] + ((k * d[b]) >> 8)) & 0xff) << 8 * b;
    pts[i].colour = out;
    pts[i].shader = shader;
  }
}

s32 sortKeyAt(cPrim* prim, s32 key, const KxVector3& first) {
  // The compute marker must be replaced before the sign test, so that only the real key is judged.
  // A negative key is passed on unclamped, because the draw takes it as the signal to skip the
  // strip.
  if (key == s32(cPrim::SORT_KEY_COMPUTE)) key = prim->getSortKey(first);
  return key < 0 ? key : std::min<s32>(key, s32(cPrim::MAX_SORT_KEY));
}

}  // namespace nRibbon

// ------------------------------------------------------------------ set-up

cLineShapeParams cParticleGeneratorPolyline::lineParams() const {
  cLineShapeParams prm;
  prm.blockAt = L::SHAPE_PARAMS;
  prm.dataAt = DATA_AT;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The line-shape code finds the shape and count through byte offsets into the particle. Byte 4
  // of ribbonWord is its bits 32-39 (shape) and byte 5 its bits 40-47 (count), on a little-endian
  // machine. This must stay in step with the packing in initRibbon.
  prm.shapeAt = u32(offsetof(cPolylineParticle, ribbonWord)) + 4;
#pragma GCC diagnostic pop
  prm.countAt = prm.shapeAt + 1;
  return prm;
}

bool cParticleGeneratorPolyline::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u64 w = mDraw.u64at(L::RIBBON);
  // A ribbon of no points has nothing to lay out or draw.
  if (L::count(w) == 0) return false;
  // The scroll record is added last, behind the line data, and only if the block has a scroll
  // field. initRibbon finds it by counting back from the end of the type data, so nothing may be
  // placed after it.
  const u32 scroll = mDraw.u16at(L::UV_SCROLL) ? UV_SCROLL_SIZE : 0;
  return setParticleLayout(DATA_AT + getLineDataSize(L::count(w), L::shape(w)) + scroll, 0);
}

bool cParticleGeneratorLitePolyline::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u64 w = mDraw.u64at(L::RIBBON);
  if (L::count(w) == 0) return false;
  // No room is added for a scroll record, which matches initRibbon leaving uvScrollAt at 0 for the
  // lite form.
  return setParticleLayout(DATA_AT + getLineDataSize(L::count(w), L::shape(w)), 0);
}

void cParticleGeneratorPolyline::resetRibbon(bool lite) {
  cParticleGenerator::reset();
  const u64 w = mDraw.u64at(L::RIBBON);
  if (const u32 at = nRibbon::modeOffset(L::shape(w))) {
    const u32 mode = mDraw.u32at(L::SHAPE_PARAMS + at);
    // Clears bits 16-27 first, then refills them from the shape's mode word: rotation order from
    // bit 16, plane code from bit 20, facing axis from bit 24. Without the clear, the bits of an
    // earlier mode would mix with the new ones.
    mOrientWord = (mOrientWord & ~(0xfffull << 16)) | u64(nPolygonParam::rotationOrder(mode)) << 16 |
                  u64(nPolygonParam::planeCode(mode)) << 20 | u64(nPolygonParam::facingAxis(mode)) << 24;
    if (nPolygonParam::facingAxis(mode) != 6) setDefaultFlag(DEFAULT_FLAG_FACING, true);
  }
  // The lite form never asks for the direction record, so it can't get a faded variant. Its draw
  // relies on this, as it has no case for one.
  const bool faded = !lite && checkDirRecord();
  const bool anim = mpEntryRecord && mpEntryRecord->mpAnim;
  if (anim) {
    // The variant stored here is what draw() later switches on. An entry with an animation takes
    // the pattern variant; one without takes the plain variant and also sets the texture swap bit,
    // which initRibbon uses for the repeat ratio.
    setModeField(48, 0xff, faded ? VARIANT_PATTERN_FADED : VARIANT_PATTERN);
  } else {
    setModeField(48, 0xff, faded ? VARIANT_PLAIN_FADED : VARIANT_PLAIN);
    mOrientWord = (mOrientWord & ~ORIENT_SWAP_TEXTURE) | ((mDraw.u32at(L::TEXTURE_SWAP) & 0x1000) ? ORIENT_SWAP_TEXTURE : 0);
  }
  setupColors();
  // The tail colours are loaded only when the ribbon has a colour mode, the same condition under
  // which initRibbon picks a tail colour.
  if (L::colourMode(w)) {
    mColor[2] = mDraw.u32at(L::TAIL_COLOR_A);
    mColor[3] = mDraw.u32at(L::TAIL_COLOR_B);
  }
  if (lite) mEmitFlags |= EMIT_LITE;
}

void cParticleGeneratorPolyline::reset() { resetRibbon(false); }
void cParticleGeneratorLitePolyline::reset() { resetRibbon(true); }

bool cParticleGeneratorPolyline::createWorkBuffer() {
  // Sized for the subdivided line and not just the stored points, since the draw writes its
  // vertices over the points in this buffer. The memory is reserved through the unit, so the
  // generator can't go on without one.
  const u32 s = nRibbon::workSize(pointCount(), subdivisionCount());
  if (!mpUnit || !mpUnit->reserveTempBuffer(s)) return false;
  return cParticleGenerator::createWorkBuffer(0);
}

// The lite ribbon draws through the same writers, subdivision included, so
// it reserves what the full ribbon reserves.
bool cParticleGeneratorLitePolyline::createWorkBuffer() { return cParticleGeneratorPolyline::createWorkBuffer(); }

void cParticleGeneratorPolyline::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  // The line data holds positions of its own, so it has to be moved along with what the base class
  // moves.
  translateLines(lineParams(), v);
}

void cParticleGeneratorPolyline::update() {
  cParticleGenerator::update();
  // The status is tested after the base update, so a generator that is no longer running once that
  // returns doesn't rebuild its shapes.
  if (mStatus & STATUS_RUNNING) rebuildLineShapes(lineParams());
}

// ------------------------------------------------------------------ shared steps

void cParticleGeneratorPolyline::valueHook(cPolylineParticle* p, bool both) {
  // `both` is true at birth, when the two states must agree, and false after a step, when the
  // previous state has to keep its value for the blend.
  hookColourPair(p, p->colour, &p->draw.shader, both);
}

void cParticleGeneratorPolyline::setupExtra(cParticle* p) {
  auto* extra = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p));
  // The size test guards against an extra record that is too small for the direction data. A
  // missing joint falls back to the identity matrix.
  if (extra && getExtraRecordSize() >= sizeof(cParticleDirRecord))
    initDirRecord(extra, mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
}

// ------------------------------------------------------------------ birth

bool cParticleGeneratorPolyline::initRibbon(cPolylineParticle* p, cParticleEmitInfo* info, bool lite) {
  u32* c = &mRandomIndex2;
  const u64 w = mDraw.u64at(L::RIBBON);
  // Bits 0-31 stay zero here because the head and tail colour seeds are ORed into them further
  // down. Shape and count must sit at bits 32 and 40, where lineParams points the line-shape code.
  p->ribbonWord = u64(L::shape(w)) << 32 | u64(L::count(w)) << 40 | u64(L::colourMid(w)) << 48 |
                  u64(L::colourMode(w)) << 56;
  p->widthWord = L::widthMid(w) | L::widthMode(w) << 8;
  // Texture: a pattern, or a repeat length and a scroll.
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->frame[0], &p->frame[1]}, &p->repeat};
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  // An offset of 0 means no scroll; stepRibbon and the draw both test it.
  p->uvScrollAt = 0;
  if (nParticleHelper::setupPatternPolyline(p, slots, nullptr, anim, s)) {
    // Corrects the repeat length by the texture's proportions, taken from the first texture that
    // is present. A 256 x 64 texture gives 64 / 256 = 0.25, or 4 with the swap bit. With no
    // texture, or one of zero size, the ratio stays 1.
    f32 ratio = 1.0f;
    if (mpEntryRecord) {
      for (const rTexture* t : mpEntryRecord->mpTexture) {
        if (!t) continue;
        const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
        if (tw > 0.0f && th > 0.0f) ratio = (mOrientWord & ORIENT_SWAP_TEXTURE) ? tw / th : th / tw;
        break;
      }
    }
    p->repeat = mDraw.drawPair(L::REPEAT, c) * ratio;
    const u32 scrollAt = mDraw.u16at(L::UV_SCROLL);
    // The size check makes sure that the offset counted back from the end can't fall inside the
    // fixed part of the particle.
    if (!lite && scrollAt && getTypeDataSize() >= DATA_AT + UV_SCROLL_SIZE) {
      p->uvScrollAt = u16(getTypeDataSize() - UV_SCROLL_SIZE);
      initUvScroll(p, scrollAt, p->uvScrollAt);
    }
  }
  const u32 f = p->pattern.getFlags();
  // Bits 26 and 27 mirror and bit 28 rotates the texture; the vertex writers read these back from
  // this word. The upper half takes the generator's draw state.
  u64 dw = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) dw |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) dw |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) dw |= 1ull << 28;
  p->drawWord = dw | u64(mDrawState) << 32;
  initShaderParam(p);
  const f32 life = info ? info->life : 1.0f;
  const u32 lifeMode = getLifeMode();
  // Head colour: a track or the pick of the two base colours.
  u16 seed;
  p->baseHead = initTrackColour(p, lite ? 0 : mDraw.u16at(P::COLOR_TRACK), PARAM_HEAD_COLOR_TRACK, false, &seed);
  // The seed is kept for the particle's whole life, because stepRibbon hands it back to the colour
  // track on each update.
  p->ribbonWord |= seed;
  // Both states start out equal, so the first draw blends between two identical values and doesn't
  // read an unset one.
  p->colour[0][0] = p->colour[1][0] = scaleByLife(p->baseHead, lifeMode, life);
  if (p->colourMode()) {
    p->baseTail = initTrackColour(p, lite ? 0 : mDraw.u16at(L::TAIL_COLOR_TRACK), PARAM_TAIL_COLOR_TRACK, true, &seed);
    p->ribbonWord |= u64(seed) << 16;
    p->colour[0][1] = p->colour[1][1] = scaleByLife(p->baseTail, lifeMode, life);
  } else {
    // Without a colour mode the tail repeats the head, so later code can read the tail fields
    // without a test.
    p->baseTail = p->baseHead;
    p->colour[0][1] = p->colour[1][1] = p->colour[0][0];
  }
  initSize(p, 0.0f);
  // Must follow initSize, which fills the size read here. Head and tail widths are this value
  // times their own factor: size 10, scale 2 and factor 0.5 give a width of 10.
  const f32 w0 = p->draw.size.size[p->current()] * mScale;
  // Width factors: a track with its random, or a base and a change.
  auto factor = [&](u32 trackAt, u32 baseAt, u32 changeAt, u32 trackBit, u32 changeBit, f32* change) {
    // The conditional covers the whole OR, so the lite form passes plain 0, without the field
    // flag, and gets no track.
    return initTrackedValue(p, lite ? 0 : trackAt | TRACK_FIELD_U16, baseAt, changeAt, trackBit, changeBit, change);
  };
  p->headFactor = factor(L::HEAD_WIDTH_TRACK, L::HEAD_WIDTH, L::HEAD_CHANGE, PARAM_HEAD_WIDTH_TRACK,
                         PARAM_HEAD_CHANGE, &p->headChange);
  p->headWidth[0] = p->headWidth[1] = w0 * p->headFactor;
  if (!lite && p->widthMode()) {
    p->tailFactor = factor(L::TAIL_WIDTH_TRACK, L::TAIL_WIDTH, L::TAIL_CHANGE, PARAM_TAIL_WIDTH_TRACK,
                           PARAM_TAIL_CHANGE, &p->tailChange);
    p->tailWidth[0] = p->tailWidth[1] = w0 * p->tailFactor;
  } else {
    // The lite form always comes here, even when its block has a width mode. Head and tail widths
    // are then equal, and the gradient in the draw gives a constant width.
    p->tailFactor = p->headFactor;
    p->tailChange = p->headChange;
    p->tailWidth[0] = p->tailWidth[1] = p->headWidth[0];
  }
  cLineAttach attach;
  if (info) attach.offset = info->vector;
  // Runs after the widths because the line shape takes the tail width as an argument. If it fails,
  // the birth fails too.
  if (!initLineShape(p, lineParams(), &attach, p->tailWidth[0])) return false;
  if (!lite) setupExtra(p);
  // The shader value is written to both states before the hook runs, so the hook starts from valid
  // values in each.
  if (getDrawNibble() && mpUnit) {
    p->draw.shader.state[0] = p->draw.shader.state[1] = toFixed(p->draw.shader.value);
    valueHook(p, true);
  }
  pickDrawGroup(p);
  return p->inUse();
}

bool cParticleGeneratorPolyline::initParticle(cParticle* p, cParticleEmitInfo* info) {
  // The base class must have accepted the particle first; initRibbon builds on the fields it
  // fills.
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initRibbon(static_cast<cPolylineParticle*>(p), info, false);
}

bool cParticleGeneratorLitePolyline::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initRibbon(static_cast<cPolylineParticle*>(p), info, true);
}

// ------------------------------------------------------------------ steps

bool cParticleGeneratorPolyline::stepRibbon(cPolylineParticle* p, bool lite) {
  const u32 cur = p->current(), prev = p->previous();
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    // When the pattern step returns false the ribbon's step ends at once with false, and its
    // colours, widths and line are not updated.
    if (!stepPattern(p, &p->pattern, p->repeat)) return false;
    p->frame[cur] = p->pattern.frame;
  } else if (!lite && p->uvScrollAt) {
    stepUvScroll(p, mDraw.u16at(L::UV_SCROLL), p->uvScrollAt);
  }
  stepShaderParam(p);
  if (!lite) {
    // Only the base colour is replaced here. Life scaling below reads the base and writes the
    // state, so the scaling doesn't build up from one update to the next.
    if (p->mParam & PARAM_HEAD_COLOR_TRACK)
      p->baseHead = colourFromTrack(p, mDraw.u16at(P::COLOR_TRACK), u16(p->ribbonWord & 0xffff));
    if (p->mParam & PARAM_TAIL_COLOR_TRACK)
      p->baseTail = colourFromTrack(p, mDraw.u16at(L::TAIL_COLOR_TRACK), u16(p->ribbonWord >> 16));
  }
  if (p->getFlags() & nParticleLife::FLAG_LIFE_SET) {
    p->colour[cur][0] = lifeScaled(p->baseHead, p);
    p->colour[cur][1] = p->colourMode() ? lifeScaled(p->baseTail, p) : p->colour[cur][0];
  } else {
    p->colour[cur][0] = p->baseHead;
    p->colour[cur][1] = p->baseTail;
  }
  if (p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) {
    if (!stepSize(p, 0.0f)) return false;
  }
  const f32 base = p->draw.size.size[cur] * mScale;
  // Works out a width factor in one of two ways. A track replaces the value and is held at 0 or
  // above, so a track may bring the width to 0 and back. A plain change is added each step and
  // ends the ribbon at 0 or below: factor 1 with change -0.25 goes 0.75, 0.5, 0.25, and the fourth
  // step returns false.
  auto factor = [&](f32* value, f32 change, u32 trackField, u32 trackBit, u32 changeBit) {
    if (!lite && (p->mParam & trackBit)) {
      const cEffectPayload::Track t = mDraw.track(mDraw.u16at(trackField));
      *value = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), change), 0.0f);
    } else if (p->mParam & changeBit) {
      *value += change;
      if (*value <= 0.0f) return false;
    }
    return true;
  };
  if (!factor(&p->headFactor, p->headChange, L::HEAD_WIDTH_TRACK, PARAM_HEAD_WIDTH_TRACK, PARAM_HEAD_CHANGE))
    return false;
  p->headWidth[cur] = base * p->headFactor;
  if (!lite && p->widthMode()) {
    if (!factor(&p->tailFactor, p->tailChange, L::TAIL_WIDTH_TRACK, PARAM_TAIL_WIDTH_TRACK, PARAM_TAIL_CHANGE))
      return false;
    p->tailWidth[cur] = base * p->tailFactor;
  } else {
    p->tailWidth[cur] = p->headWidth[cur];
  }
  (void)prev;
  // The line moves last, so a ribbon that ended through its pattern, size or width has already
  // returned.
  return stepLineShape(p, lineParams());
}

void cParticleGeneratorPolyline::runRibbonUpdates(bool lite) {
  // All ribbons are stepped before the hook pass below, which walks the live list as it stands
  // after the steps.
  stepLive<cPolylineParticle>(0, [this, lite](cPolylineParticle* p) { return stepRibbon(p, lite); });
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(static_cast<cPolylineParticle*>(p), false);
  }
  if (!lite && getExtraRecordSize() >= sizeof(cParticleDirRecord)) rotateExtraVectors();
}

bool cParticleGeneratorPolyline::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  runRibbonUpdates(false);
  return true;
}

bool cParticleGeneratorLitePolyline::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  runRibbonUpdates(true);
  return true;
}

// ------------------------------------------------------------------ draw

void cParticleGeneratorPolyline::draw(cDraw* draw, u32 alpha, void* work) {
  // Turns the variant chosen at reset into the faded and pattern switches. An unknown variant
  // draws nothing.
  switch (getDrawVariant()) {
    case VARIANT_PATTERN: drawRibbons(draw, alpha, work, false, true); break;
    case VARIANT_PLAIN: drawRibbons(draw, alpha, work, false, false); break;
    case VARIANT_PATTERN_FADED: drawRibbons(draw, alpha, work, true, true); break;
    case VARIANT_PLAIN_FADED: drawRibbons(draw, alpha, work, true, false); break;
    default: break;
  }
}

void cParticleGeneratorLitePolyline::draw(cDraw* draw, u32 alpha, void* work) {
  switch (getDrawVariant()) {
    case VARIANT_PATTERN: drawRibbons(draw, alpha, work, false, true); break;
    case VARIANT_PLAIN: drawRibbons(draw, alpha, work, false, false); break;
    default: break;
  }
}

void cParticleGeneratorPolyline::drawRibbons(cDraw* draw, u32 alpha, void* work, bool faded, bool pattern) {
  if (!mpLiveHead || !draw || !work) return;
  const u32 n = pointCount(), k = subdivisionCount();
  const u32 shape = nPolylineParam::shape(mDraw.u64at(L::RIBBON));
  // Records laid out for another size than this block's line data are not ours to read.
  if (n == 0 || getTypeDataSize() < DATA_AT + getLineDataSize(n, shape)) return;
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head)) return;
  cPrim* prim = head.prim;
  const s32 key = head.key;
  const f32 r = mTimeInterpolationRate;
  const s32 w = s32(mInterpolationWeight);
  // Ribbons without a pattern are always trimmed; those with one only when draw flag bit 17 is
  // set.
  const bool trim = !pattern || (mDrawFlags & (1u << 17));
  const s32 sprite = mDraw.spriteParam();
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  auto* pts = static_cast<cRibbonPoint*>(work);

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    u32 a = 0;
    if (!particleAlpha(head, base, &a)) continue;
    auto* p = static_cast<cPolylineParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    // Points.
    const u32 m = gatherLinePoints(p, DATA_AT, work, n, k, trim);
    // A strip needs two points: one has no direction.
    if (m < 2) continue;
    // Untrimmed and without subdivision, the gathered points are the stored ones, and the middle
    // indices from the block fit as they are. Otherwise they have to be rescaled to the new number
    // of points.
    const bool stored = k == 0 && !trim;
    const u32 last = m - 1;
    // Colours.
    u32 head = 0, tail = 0;
    if (!nRibbon::headTailColours(p, prev, cur, w, a, &head, &tail)) continue;
    const u32 mode = p->colourMode();
    const u32 cMid = stored ? p->colourMid() : nRibbon::scaledMid(p->colourMid(), m, n);
    const u32 wMid = stored ? p->widthMid() : nRibbon::scaledMid(p->widthMid(), m, n);
    nRibbon::colourPoints(pts, m, head, tail, mode, cMid, nRibbon::blendShader(p->draw.shader, prev, cur, w));
    // Widths are blended with the float rate, while colours and shader use the integer weight w.
    const f32 hw = lerp(p->headWidth[prev], p->headWidth[cur], r);
    const f32 tw = lerp(p->tailWidth[prev], p->tailWidth[cur], r);
    const u32 wMode = p->widthMode();
    for (u32 i = 0; i < m; ++i) pts[i].width = wMode ? hw + (tw - hw) * nRibbon::gradient(wMode, i, last, wMid) : hw;
    // Texture coordinates.
    const u64 dw = p->drawWord;
    u16 s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    if (pattern) {
      if (!anim) continue;
      const u32 frame = nParticleHelper::selectPatternFrame(p->pattern, p->frame[prev], p->frame[cur], r);
      const u8* rec = anim->findFrame(p->pattern.getSet(), frame);
      if (!rec) continue;
      // The frame record begins with four 16-bit values: s origin, t origin, s size and t size.
      const s32 so = kxRead16(rec), to = kxRead16(rec + 2), ss = kxRead16(rec + 4), ts = kxRead16(rec + 6);
      s0 = u16(so), s1 = u16(so + ss), t0 = u16(to), t1 = u16(to + ts);
      // A mirrored axis swaps its ends and moves both down by one texel. For origin 64 and size
      // 32, the normal range 64 to 96 becomes 95 to 63.
      if (dw & (1ull << 26)) s0 = u16(so + ss - 1), s1 = u16(so - 1);
      if (dw & (1ull << 27)) t0 = u16(to + ts - 1), t1 = u16(to - 1);
    } else {
      f32 u0 = 0.0f, v0 = 1.0f;
      if (p->uvScrollAt) {
        const auto* s = reinterpret_cast<const cUvScrollRecord*>(reinterpret_cast<const u8*>(p) + p->uvScrollAt);
        u0 = cParticleGeneratorPolygon::wrapScroll(lerp(s->uv[prev][0], s->uv[cur][0], r));
        // Brings a negative remainder back into the range from 0 up, so -0.25 becomes 0.75.
        if (u0 < 0.0f) u0 += 1.0f;
        f32 sv = cParticleGeneratorPolygon::wrapScroll(lerp(s->uv[prev][1], s->uv[cur][1], r));
        if (sv < 0.0f) sv += 1.0f;
        v0 = sv + 1.0f;
      }
      // A head width of 0 leaves the coordinate where it is (no 0 x infinity).
      const f32 step = hw != 0.0f ? p->repeat / hw : 0.0f;
      pts[0].along = u0;
      // The coordinate along the ribbon adds up the real distance between points, so the texture
      // isn't stretched where points lie far apart. With repeat 0.5 and head width 10 the step is
      // 0.05, and a segment 20 long moves the coordinate on by 1.
      for (u32 i = 1; i < m; ++i) {
        const KxVector3 d = pointAt(pts, i) - pointAt(pts, i - 1);
        f32 next = pts[i - 1].along + step * std::sqrt(d.dot(d));
        // The negated comparison is also true for NaN, which keeps the coordinate of the point
        // before; a value that is too large stops at 255.
        if (!(next <= 255.0f)) next = next != next ? pts[i - 1].along : 255.0f;
        pts[i].along = next;
      }
      for (u32 i = 0; i < m; ++i) pts[i].across = v0;
    }
    // The sort key of the strip.
    const s32 sortKey = nRibbon::sortKeyAt(prim, key, pointAt(pts, 0));
    if (sortKey < 0) continue;
    const u8 group = nRibbon::drawGroup(p);
    // Bits 16-25 are replaced by the recorder's current texture index, so any value the particle's
    // word has there doesn't count.
    u64 state = (dw & ~(0x3ffull << 16)) | u64(prim->mTextureIndex & 0x3ff) << 16;
    // Without a pattern the coordinates run along the length: the ribbon writer's.
    if (!pattern) {
      // Bit 54 of the state tells the two kinds of strip apart: cleared here, set for the pattern
      // strip below.
      writeRibbon(prim, pts, m, state & ~(1ull << 54), sprite, sortKey, group, 0.0f);
      continue;
    }
    // The strip, written over the points: point i's 64 bytes become its two
    // vertices, so the point before is kept aside for the direction.
    const u16 spriteWord = u16(sprite + 0x8000);
    // Never 0, since lines with fewer than two points were skipped above.
    const f32 span = f32(last);
    KxVector3 before = pointAt(pts, 0);
    for (u32 i = 0; i < m; ++i) {
      // Must be a copy: the memset below wipes this slot. The point at i + 1 is still whole at
      // this time, so the direction can read it from the buffer.
      const cRibbonPoint q = pts[i];
      const KxVector3 here(q.x, q.y, q.z);
      const KxVector3 dir = i == 0 ? nRibbon::direction(here, pointAt(pts, 1))
                            : i == last ? nRibbon::direction(before, here)
                                        : nRibbon::direction(before, pointAt(pts, i + 1));
      u32 st[2];
      const f32 f = f32(i) / span;
      // A rotated pattern runs its s range along the ribbon, from s1 back to s0, with t telling
      // the two edges apart. For s0 64 and s1 96 the first edge goes from 95 to 64 and the second
      // from 96 to 65.
      if (dw & (1ull << 28)) {
        const f32 a0 = f32(s1) - 1.0f, b0 = f32(s0), a1 = f32(s1), b1 = f32(s0) + 1.0f;
        st[0] = u32(u16(s32(a0 + (b0 - a0) * f))) | u32(t0) << 16;
        st[1] = u32(u16(s32(a1 + (b1 - a1) * f))) | u32(t1) << 16;
      } else {
        // Unrotated, each edge keeps its own s and t runs along the length: t0 0, t1 32 and five
        // points give 0, 8, 16, 24, 32.
        const u16 t = u16(s32(f32(t0) + (f32(t1) - f32(t0)) * f));
        st[0] = u32(s0) | u32(t) << 16;
        st[1] = u32(s1) | u32(t) << 16;
      }
      u8* out = reinterpret_cast<u8*>(&pts[i]);
      std::memset(out, 0, 64);
      const u8 db[3] = {u8(dirByte(dir.x)), u8(dirByte(dir.y)), u8(dirByte(dir.z))};
      // Both vertices have the same position and differ in texture coordinate and side offset. The
      // offset is in sixteenths, so a width of 2.5 gives -40 and 40. Bytes 26 and 27 stay zero
      // from the memset.
      for (u32 v = 0; v < 2; ++v) {
        u8* o = out + 32 * v;
        std::memcpy(o, &q.x, 12);
        std::memcpy(o + 12, &q.colour, 4);
        std::memcpy(o + 16, &st[v], 4);
        std::memcpy(o + 20, &spriteWord, 2);
        std::memcpy(o + 22, &q.shader, 2);
        const s16 offset = sideOffset(q.width * (v ? 16.0f : -16.0f));
        std::memcpy(o + 24, &offset, 2);
        o[28] = db[0], o[29] = db[1], o[30] = db[2];
        o[31] = group;
      }
      before = here;
    }
    prim->addPacket(work, m * 64, state | 1ull << 54, 2, sortKey, 2 * m, 2 * m + 2);
  }
}

u32 cParticleGeneratorPolyline::writeRibbon(cPrim* prim, cRibbonPoint* pts, u32 count, u64 state, s32 spriteBase,
                                            s32 sortKey, u8 group, f32 topV) {
  // Fewer than two points have no direction, and the buffer is left untouched.
  if (!prim || count < 2) return 4;
  // Bit 27 mirrors along the length by swapping the coordinates between the two ends; positions,
  // colours and widths stay where they are. This must happen before the loop, which overwrites the
  // points.
  if (state & (1ull << 27)) {
    for (u32 i = 0, j = count - 1; i < j; ++i, --j) std::swap(pts[i].along, pts[j].along);
  }
  // A coordinate from bad data (NaN or far outside the wrap) is held, never converted undefined.
  auto encode = [](f32 v) { return nRibbon::encodeCoordinate(v == v ? std::clamp(v, -256.0f, 256.0f) : 0.0f); };
  const u16 top = encode(topV);
  const u16 spriteWord = u16(spriteBase + 0x8000);
  const u32 last = count - 1;
  // Point i's 64 bytes become its two vertices, so the point before is kept aside.
  KxVector3 before = pointAt(pts, 0);
  for (u32 i = 0; i < count; ++i) {
    // Copied before the slot is wiped; the next point is still unchanged when the direction is
    // taken.
    const cRibbonPoint q = pts[i];
    const KxVector3 here(q.x, q.y, q.z);
    const KxVector3 dir = i == 0      ? nRibbon::direction(here, pointAt(pts, 1))
                          : i == last ? nRibbon::direction(before, here)
                                      : nRibbon::direction(before, pointAt(pts, i + 1));
    u16 across[2] = {encode(q.across), top};
    // Bit 26 mirrors across the ribbon by exchanging the coordinates of the two edges.
    if (state & (1ull << 26)) std::swap(across[0], across[1]);
    const u16 along = encode(q.along);
    u8* out = reinterpret_cast<u8*>(&pts[i]);
    std::memset(out, 0, 64);
    const u8 db[3] = {u8(dirByte(dir.x)), u8(dirByte(dir.y)), u8(dirByte(dir.z))};
    for (u32 v = 0; v < 2; ++v) {
      u8* o = out + 32 * v;
      u32 st = u32(along) | u32(across[v]) << 16;
      // Rotation swaps the halves of the packed coordinate, so the value along the length moves
      // from the low to the high 16 bits.
      if (state & (1ull << 28)) st = st >> 16 | st << 16;
      std::memcpy(o, &q.x, 12);
      std::memcpy(o + 12, &q.colour, 4);
      std::memcpy(o + 16, &st, 4);
      std::memcpy(o + 20, &spriteWord, 2);
      std::memcpy(o + 22, &q.shader, 2);
      const s16 offset = sideOffset(q.width * (v ? 16.0f : -16.0f));
      std::memcpy(o + 24, &offset, 2);
      o[28] = db[0], o[29] = db[1], o[30] = db[2];
      o[31] = group;
    }
    before = here;
  }
  // The points have become 2 * count vertices of 32 bytes, hence 64 bytes a point. The caller's
  // buffer now holds vertices and can't be read as points again.
  return prim->addPacket(pts, count * 64, state, 2, sortKey, 2 * count, 2 * count + 2);
}
