/*
 * Turns each live particle into one textured quad, or a grid of smaller ones, and hands it to the
 * recorder. Setup fixes the particle record size, reset decodes the mode word, birth fills both
 * state slots, an update writes the current slot from the previous one, and drawing blends the two
 * by the time rate. The plain, axis and lite classes share these steps through a lite flag and the
 * virtual stepParticle() and particleMatrix(). Steps that return false end the particle, so their
 * order decides what still runs for it.
 */
#include "engine/effect/generator/cParticleGeneratorPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nBillboard.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorPolygon, cParticleGenerator, 0);
KX_DEFINE_DTI(cParticleGeneratorLitePolygon, cParticleGeneratorPolygon, 0);
KX_DEFINE_DTI(cParticleGeneratorAxisPolygon, cParticleGeneratorPolygon, 0);

namespace P = nDrawParam;
namespace Q = nPolygonParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;

using nParticleHelper::lerp;
using nParticleHelper::normalised;

// Measures a field's byte distance from the start of its particle. The field must lie inside that
// same record, because the difference is narrowed to an unsigned 32-bit value.
u32 offsetIn(const cParticle* p, const void* field) {
  return u32(reinterpret_cast<const u8*>(field) - reinterpret_cast<const u8*>(p));
}

}  // namespace

// ------------------------------------------------------------------ set-up

u32 cParticleGeneratorPolygon::recordSize(u32 base) const {
  // A zero UV_SCROLL field means no scroll. Otherwise the stride grows by one scroll record, which
  // initPolygon() later finds by counting back from the end of the stride.
  return mDraw.u32at(Q::UV_SCROLL) ? base + UV_SCROLL_SIZE : base;
}

bool cParticleGeneratorPolygon::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(recordSize(RECORD_SIZE), 0);
}

// The body matches the base class word for word, but RECORD_SIZE here names this class's own
// constant, which also covers axisScale and axisChange. Inheriting the base version would size the
// record for cPolygonParticle and leave those fields without room.
bool cParticleGeneratorAxisPolygon::setup(uEffect* unit, u32 entry, u32 serial) {
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(recordSize(RECORD_SIZE), 0);
}

bool cParticleGeneratorLitePolygon::setup(uEffect* unit, u32 entry, u32 serial) {
  // The lite class never scrolls.
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorPolygon::resetPolygon(u32 plain, u32 faded) {
  cParticleGenerator::reset();
  const u32 mode = mDraw.u32at(Q::MODE);
  // Bits 16 to 27 are cleared and refilled with three nibbles, and the other bits survive because
  // the mask is 64 bits wide. A mode of 0x612 has rotation order 1, plane 2 and facing axis 6,
  // which gives 0x06210000.
  mOrientWord = (mOrientWord & ~(0xfffull << 16)) | u64(Q::rotationOrder(mode)) << 16 |
                u64(Q::planeCode(mode)) << 20 | u64(Q::facingAxis(mode)) << 24;
  // Code 6 is the one value that leaves the facing flag alone; axis code 0 sets it like the
  // others.
  if (Q::facingAxis(mode) != 6) setDefaultFlag(DEFAULT_FLAG_FACING, true);
  setModeField(48, 0xff, checkDirRecord() ? faded : plain);
  setupColors();
}

void cParticleGeneratorPolygon::reset() { resetPolygon(VARIANT_PLAIN, VARIANT_FADED); }
void cParticleGeneratorAxisPolygon::reset() { resetPolygon(VARIANT_AXIS_PLAIN, VARIANT_AXIS_FADED); }

void cParticleGeneratorLitePolygon::reset() {
  // Both arguments are the plain variant, so the outcome of checkDirRecord() makes no difference
  // to the lite class.
  resetPolygon(VARIANT_PLAIN, VARIANT_PLAIN);
  setModeField(48, 0xff, VARIANT_PLAIN);
  mEmitFlags |= EMIT_LITE;
}

void cParticleGeneratorPolygon::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

void cParticleGeneratorPolygon::update() {
  cParticleGenerator::update();
  // The head particle serves only to measure the offset of its direction pair, which is the same
  // for the whole list since the particles share one layout. With an empty list there is nothing
  // to measure from.
  if (mpLiveHead) {
    auto* p = static_cast<cPolygonParticle*>(mpLiveHead);
    cacheDirections(offsetIn(p, &p->direction[0]));
  }
}

// ------------------------------------------------------------------ shared steps

void cParticleGeneratorPolygon::valueHook(cParticle* p, u32* colour) {
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = P::drawHead(p)->shader;
  mpUnit->particleValueHook(this, colour, 1, &s.value);
  // The hook receives the address of the value and may change it, so the fixed-point copy is made
  // afterwards. Only the current slot is written; initPolygon() fills the other one itself at
  // birth.
  s.state[p->current()] = toFixed(s.value);
}

// Blends the angles, direction and size first and builds one matrix from the results, instead of
// blending two finished matrices. The position is not an input here; drawPolygons() writes it into
// the last row afterwards.
KxMatrix cParticleGeneratorPolygon::particleMatrix(const cPolygonParticle* p, f32 r) const {
  const u32 cur = p->current(), prev = p->previous();
  return calcParticleMatrix(p->getFlags(), lerp(p->rotation.angle[prev], p->rotation.angle[cur], r),
                            lerp(p->direction[prev], p->direction[cur], r),
                            lerp(p->draw.size.size[prev], p->draw.size.size[cur], r));
}

KxMatrix cParticleGeneratorAxisPolygon::particleMatrix(const cPolygonParticle* base, f32 r) const {
  const auto* p = static_cast<const cAxisPolygonParticle*>(base);
  const u32 cur = p->current(), prev = p->previous();
  // Size and axis scale are multiplied within each state and the products are blended. If both go
  // from 1 to 3, the halfway result is 5, the middle of 1 and 9; blending them apart would give 2
  // * 2 = 4.
  const KxVector3 scale = lerp(p->axisScale[prev] * p->draw.size.size[prev], p->axisScale[cur] * p->draw.size.size[cur], r);
  return calcParticleMatrix3(p->getFlags(), lerp(p->rotation.angle[prev], p->rotation.angle[cur], r),
                             lerp(p->direction[prev], p->direction[cur], r), scale);
}

// ------------------------------------------------------------------ birth

bool cParticleGeneratorPolygon::initPolygon(cPolygonParticle* p, cParticleEmitInfo* info, bool lite, u32 ownSize) {
  u32* c = &mRandomIndex2;
  // Pattern, mirror and, without a pattern table, the UV scroll.
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->frame[0], &p->frame[1]}, &p->patternRandom};
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  // Cleared before the test below, because stepPolygon() and drawPolygons() take a nonzero value
  // as the offset of a scroll record.
  p->uvScrollAt = 0;
  const u32 scrollAt = mDraw.u32at(Q::UV_SCROLL);
  // The pattern set-up stands first in the chain so that it also runs for lite particles; behind
  // the lite test it would be skipped for them. The size test makes sure that the scroll pair
  // starts beyond the particle's own fields.
  if (nParticleHelper::setupPatternPolygon(p, slots, &p->mirrorSign, &p->mirrorCode, anim, s) && !lite && scrollAt &&
      getTypeDataSize() >= ownSize + UV_SCROLL_SIZE) {
    // The scroll pair is the last 32 bytes of the record.
    p->uvScrollAt = u16(getTypeDataSize() - UV_SCROLL_SIZE);
    initUvScroll(p, scrollAt, p->uvScrollAt);
  }
  // The quad's draw word.
  const u32 f = p->pattern.getFlags();
  // The block's byte lands at bit 5, so a byte of 3 gives 0x60. The pattern's mirror and rotate
  // flags follow at bits 26 to 28, and the draw state fills the upper 32 bits.
  u64 w = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) w |= 1ull << 26;
  if (f & P::PATTERN_MIRROR_V) w |= 1ull << 27;
  if (f & P::PATTERN_ROTATE) w |= 1ull << 28;
  p->drawWord = w | u64(mDrawState) << 32;
  initShaderParam(p);
  // Colour.
  p->baseColour = initTrackColour(p, lite ? 0 : mDraw.u16at(P::COLOR_TRACK), PARAM_COLOR_TRACK, false, &p->colourSeed);
  // Both slots receive the same colour, so the first blend between previous and current shows no
  // jump. The same holds for the width, height and direction below. Without emit info the life
  // factor is 1.
  p->colour[0] = p->colour[1] = scaleByLife(p->baseColour, getLifeMode(), info ? info->life : 1.0f);
  initSize(p, 0.0f);
  initRotationRecord(p, &p->rotation, Q::ANGLE, Q::SPIN, lite ? 0u : u32(Q::ROTATION_TRACK));
  // Width and height: a track, or a base and a change.
  // The lite polygon draws no change.
  auto extent = [&](u32 trackAt, u32 baseAt, u32 changeAt, u32 trackBit, u32 changeBit, f32* change) {
    // The lite branch reads just the base pair. It sets the change to zero and adds no track or
    // change bit to mParam.
    if (!lite) return initTrackedValue(p, trackAt, baseAt, changeAt, trackBit, changeBit, change);
    *change = 0.0f;
    return mDraw.drawPair(baseAt, c);
  };
  p->width[0] = p->width[1] =
      extent(Q::WIDTH_TRACK, Q::WIDTH, Q::WIDTH_CHANGE, PARAM_WIDTH_TRACK, PARAM_WIDTH_CHANGE, &p->widthChange);
  p->height[0] = p->height[1] =
      extent(Q::HEIGHT_TRACK, Q::HEIGHT, Q::HEIGHT_CHANGE, PARAM_HEIGHT_TRACK, PARAM_HEIGHT_CHANGE, &p->heightChange);
  p->direction[0] = p->direction[1] = getMotionDirection(p);
  if (!lite) {
    if (auto* extra = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p)))
      initDirRecord(extra, particleMatrix(p, 1.0f));
  }
  if (getDrawNibble() && mpUnit) {
    // The hook works on a local copy because a colour it changes has to reach both slots, while
    // valueHook() itself touches only the current shader state. The lines below level the shader
    // states in the same way.
    u32 colour = p->colour[0];
    valueHook(p, &colour);
    p->colour[0] = p->colour[1] = colour;
    cParticleShaderParam& sp = P::drawHead(p)->shader;
    sp.state[0] = sp.state[1] = toFixed(sp.value);
  }
  pickDrawGroup(p);
  // Reports whether the particle is still in use after the set-up steps, not a fixed true, so one
  // that was released along the way counts as a failed birth.
  return p->inUse();
}

bool cParticleGeneratorPolygon::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initPolygon(static_cast<cPolygonParticle*>(p), info, false, RECORD_SIZE);
}

bool cParticleGeneratorLitePolygon::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(p, info)) return false;
  return initPolygon(static_cast<cPolygonParticle*>(p), info, true, RECORD_SIZE);
}

bool cParticleGeneratorAxisPolygon::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cAxisPolygonParticle*>(base);
  if (!initPolygon(p, info, false, RECORD_SIZE)) return false;
  KxVector3 scale, change;
  initScale3(p, Q::SCALE, Q::SCALE_CHANGE, Q::SCALE_TRACK, &scale, &change);
  if (p->mParam & P::PARAM_MIRRORED) {
    scale.x = -scale.x;
    // The change flips together with the scale so that a mirrored particle keeps growing or
    // shrinking in size: 2 with a change of 0.1 becomes -2 and -0.1, then -2.1. With a scale track
    // the change holds arguments for the track evaluator, not a step, and keeps its sign.
    if (!(p->mParam & P::PARAM_SCALE_TRACK)) change.x = -change.x;
  }
  p->axisScale[0] = p->axisScale[1] = scale;
  p->axisChange = change;
  return p->inUse();
}

// ------------------------------------------------------------------ steps

bool cParticleGeneratorPolygon::stepPolygon(cPolygonParticle* p, bool lite) {
  const u32 cur = p->current(), prev = p->previous();
  // An active pattern and a UV scroll exclude each other. The pattern wins, and a pattern step
  // that returns false ends the particle before any other value moves.
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
    p->frame[cur] = p->pattern.frame;
  } else if (!lite && p->uvScrollAt) {
    stepUvScroll(p, mDraw.u32at(Q::UV_SCROLL), p->uvScrollAt);
  }
  stepShaderParam(p);
  if (!lite && (p->mParam & PARAM_COLOR_TRACK)) p->baseColour = trackColor(p, p->colourSeed);
  // The life factor is applied to the unscaled baseColour at each step. Scaling the previous
  // colour would compound: a factor of 0.5 would leave 0.25 after two steps.
  p->colour[cur] = (p->getFlags() & nParticleLife::FLAG_LIFE_SET) ? lifeScaled(p->baseColour, p) : p->baseColour;
  if (p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) {
    if (!stepSize(p, 0.0f)) return false;
    p->setFlags(p->getFlags() | FLAG_CHANGED);
  }
  if (p->mParam & (P::PARAM_SPIN | P::PARAM_ROTATION_TRACK)) {
    stepRotationRecord(p, &p->rotation, Q::ROTATION_TRACK, mDraw.f32at(Q::SPIN_FACTOR));
    p->setFlags(p->getFlags() | FLAG_CHANGED);
  } else {
    // Nothing turns this particle, so the previous angles are carried over and the draw blend sees
    // no movement.
    p->rotation.angle[cur] = p->rotation.angle[prev];
  }
  if (lite) {
    p->width[cur] = p->width[prev];
    p->height[cur] = p->height[prev];
  } else {
    // A tracked extent is clamped at zero and the particle lives on, while an extent with a
    // constant change ends it on reaching zero. A width of 1 with a change of -0.25 survives at
    // 0.75, 0.5 and 0.25 and is removed on the fourth step.
    auto extent = [&](f32* v, f32 change, u32 trackField, u32 trackBit, u32 changeBit) {
      if (p->mParam & trackBit) {
        const cEffectPayload::Track t = mDraw.track(mDraw.u32at(trackField));
        v[cur] = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), change), 0.0f);
      } else if (p->mParam & changeBit) {
        v[cur] = v[prev] + change;
        if (v[cur] <= 0.0f) return false;
      } else {
        v[cur] = v[prev];
      }
      return true;
    };
    if (!extent(p->width, p->widthChange, Q::WIDTH_TRACK, PARAM_WIDTH_TRACK, PARAM_WIDTH_CHANGE)) return false;
    if (!extent(p->height, p->heightChange, Q::HEIGHT_TRACK, PARAM_HEIGHT_TRACK, PARAM_HEIGHT_CHANGE)) return false;
  }
  p->direction[cur] = getMotionDirection(p);
  return true;
}

bool cParticleGeneratorAxisPolygon::stepParticle(cParticle* base) {
  auto* p = static_cast<cAxisPolygonParticle*>(base);
  if (!stepPolygon(p, false)) return false;
  const u32 cur = p->current(), prev = p->previous();
  if (p->mParam & P::PARAM_SCALE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(Q::SCALE_TRACK));
    p->axisScale[cur] = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), p->axisChange.x,
                                                         p->axisChange.y, p->axisChange.z);
  } else {
    // The change is added without a floor. Unlike width and height, an axis scale that reaches or
    // passes zero does not end the particle.
    p->axisScale[cur] = p->axisScale[prev] + p->axisChange;
  }
  return true;
}

void cParticleGeneratorPolygon::runPolygonUpdates(bool lite) {
  // The call goes through the virtual stepParticle(), so each class applies its own step here.
  // Stepping comes first, so the value hook and the direction pass below work on the stepped
  // values.
  stepLive<cParticle>(3, [this](cParticle* p) { return stepParticle(p); });
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) valueHook(p, &static_cast<cPolygonParticle*>(p)->colour[p->current()]);
  }
  if (!lite && getExtraRecordSize() >= sizeof(cParticleDirRecord)) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      auto* d = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p));
      // The stored local vector is turned by the matrix at r = 1, the newest state. Only the
      // current world slot is written; the previous one stays for the blend between the two.
      if (d) d->world[p->current()] = particleMatrix(static_cast<cPolygonParticle*>(p), 1.0f).transformNormal(d->local);
    }
  }
}

bool cParticleGeneratorPolygon::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  runPolygonUpdates(false);
  return true;
}

bool cParticleGeneratorAxisPolygon::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  runPolygonUpdates(false);
  return true;
}

bool cParticleGeneratorLitePolygon::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  runPolygonUpdates(true);
  return true;
}

// ------------------------------------------------------------------ draw

f32 cParticleGeneratorPolygon::wrapScroll(f32 s) {
  // Shifts by whole textures, so a repeating texture looks the same: -2.5 moves up by 3 to 0.5,
  // and 2.5 moves down by 3 to -0.5. Exactly -1 and 1 pass unchanged.
  if (s < -1.0f) return s + f32(s32(-s) + 1);
  if (s > 1.0f) return s - f32(s32(s) + 1);
  return s;
}

void cParticleGeneratorPolygon::subdivisionCell(const cPrimSpriteVertex in[4], u32 n, u32 row, u32 column,
                                                cPrimSpriteVertex out[4]) {
  const u32 steps = n + 1;
  const f32 k = 1.0f / f32(steps);
  struct Point {
    f32 x, y, z, u, v;
  };
  auto pointOf = [](const cPrimSpriteVertex& a) { return Point{a.x, a.y, a.z, a.u, a.v}; };
  auto mix = [](const Point& a, const Point& b, u32 i, u32 count, f32 step) {
    // Returns the end point itself at the last step, since a + (b - a) * t with a rounded t can
    // miss b slightly and the outer edge would no longer match the whole quad.
    if (i >= count) return b;
    const f32 t = f32(i) * step;
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.u + (b.u - a.u) * t,
                 a.v + (b.v - a.v) * t};
  };
  const Point tl = pointOf(in[0]), tr = pointOf(in[1]), bl = pointOf(in[2]), br = pointOf(in[3]);
  const Point l0 = mix(tl, bl, row, steps, k), l1 = mix(tl, bl, row + 1, steps, k);
  const Point r0 = mix(tr, br, row, steps, k), r1 = mix(tr, br, row + 1, steps, k);
  const Point c[4] = {mix(l0, r0, column, steps, k), mix(l0, r0, column + 1, steps, k), mix(l1, r1, column, steps, k),
                      mix(l1, r1, column + 1, steps, k)};
  for (u32 i = 0; i < 4; ++i) {
    // The whole vertex is copied first so that colour, shader value, normal and tangent carry over
    // from the matching corner; only position and texture coordinate are then replaced.
    out[i] = in[i];
    out[i].x = c[i].x, out[i].y = c[i].y, out[i].z = c[i].z, out[i].u = c[i].u, out[i].v = c[i].v;
  }
}

void cParticleGeneratorPolygon::draw(cDraw* draw, u32 alpha, void*) {
  const u32 v = getDrawVariant();
  if (v == VARIANT_PLAIN || v == VARIANT_FADED) drawPolygons(draw, alpha, v == VARIANT_FADED, false);
}

void cParticleGeneratorAxisPolygon::draw(cDraw* draw, u32 alpha, void*) {
  const u32 v = getDrawVariant();
  if (v == VARIANT_AXIS_PLAIN || v == VARIANT_AXIS_FADED) drawPolygons(draw, alpha, v == VARIANT_AXIS_FADED, false);
}

void cParticleGeneratorLitePolygon::draw(cDraw* draw, u32 alpha, void*) {
  if (getDrawVariant() == VARIANT_PLAIN) drawPolygons(draw, alpha, false, true);
}

void cParticleGeneratorPolygon::drawPolygons(cDraw* draw, u32 alpha, bool faded, bool lite) {
  if (!mpLiveHead || !draw) return;
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head)) return;
  cPrim* prim = head.prim;
  const s32 key = head.key;
  const f32 r = mTimeInterpolationRate;
  const s32 w = s32(mInterpolationWeight);
  // Bit 7 of the draw state decides whether the vertices get a normal and a tangent.
  const bool lit = mDrawState & 0x80;
  const u32 mode = mDraw.u32at(Q::MODE);
  // Zero for the lite class in both this and the cell count, which also spares it the inverse view
  // matrix below.
  const u32 facing = lite ? 0 : Q::cameraFacing(mode);
  const u32 cells = lite ? 0 : Q::subdivisions(mode);
  const u32 plane = Q::planeCode(mode), anchor = Q::anchorMode(mode);
  const KxVector3 planeNormal = nEffectHelper::getAxisVector(plane);
  const s32 subdivideDistance = mDraw.s32at(Q::SUBDIVIDE_DISTANCE);
  f32 factor[4];
  for (u32 i = 0; i < 4; ++i) factor[i] = mDraw.f32at(Q::CORNER_FACTORS + 4 * i);
  const KxVector2 pivot(f32(mDraw.s32at(Q::PIVOT)), f32(mDraw.s32at(Q::PIVOT + 4)));
  const s32 sprite = mDraw.spriteParam();
  KxMatrix facingMatrix = KxMatrix::IDENTITY;
  KxVector3 up;
  KxVector3 eye;
  if (facing || cells) {
    const KxMatrix inv = nEffectHelper::getDrawViewInverse(draw);
    // The inverse view matrix holds the camera position in its last row and the camera's up
    // direction in row 1. The facing matrix made from it serves all the quads, unless the mode
    // asks for one per particle.
    eye = KxVector3(inv.m[3][0], inv.m[3][1], inv.m[3][2]);
    if (facing) {
      up = normalised(KxVector3(inv.m[1][0], inv.m[1][1], inv.m[1][2]));
      facingMatrix = inv;
      nBillboard::calcBillboardAxisMatrix(&facingMatrix, facing);
    }
  }
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 2);
    u32 a = 0;
    if (!particleAlpha(head, base, &a)) continue;
    auto* p = static_cast<cPolygonParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const KxVector3 at = lerp(p->mPos[prev], p->mPos[cur], r);
    // Colour channels and alpha by the integer weight, then the draw alpha.
    const u32 colour = withAlpha(blendStateColour(p->colour[prev], p->colour[cur], w), a);
    // Alpha sits in the top byte. At zero the particle is skipped before the costly matrix and
    // corner work.
    if (!(colour >> 24)) continue;

    KxMatrix m = particleMatrix(p, r);
    if (facing) {
      if (mode & Q::MODE_FACING_PER_PARTICLE) {
        nBillboard::calcBillboardViewMatrix(&facingMatrix, at, up, facing);
        m = m * facingMatrix;
      } else {
        // The order of the product matters. With row vectors the left matrix acts first, so the
        // flag applies the camera turn before the particle's own rotation and scale, and otherwise
        // it comes after them.
        m = (mode & Q::MODE_FACING_FIRST) ? facingMatrix * m : m * facingMatrix;
      }
    }
    // The position is written after the products, otherwise the facing matrix would turn it or add
    // its own translation.
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1.0f;

    // Texture rectangle: the pattern frame, the scroll or the whole texture.
    f32 uL = 0, vT = 0, uR = 1, vB = 1;
    const u8* frameRecord = nullptr;
    const u32 patternFlags = p->pattern.getFlags();
    if (anim) {
      const u32 frame = nParticleHelper::selectPatternFrame(p->pattern, p->frame[prev], p->frame[cur], r);
      frameRecord = anim->findFrame(p->pattern.getSet(), frame);
      if (frameRecord) {
        rEffectAnim::Frame f;
        rEffectAnim::readFrame(frameRecord, &f);
        uL = f.uv[0], vT = f.uv[1], uR = f.uv[2], vB = f.uv[3];
      }
    } else if (p->uvScrollAt) {
      const auto* s = reinterpret_cast<const cUvScrollRecord*>(reinterpret_cast<const u8*>(p) + p->uvScrollAt);
      // The two scroll states are blended before wrapping, because wrapping each one first could
      // put them on either side of a jump. The rectangle then spans one whole texture, for example
      // 0.25 to 1.25.
      const f32 su = wrapScroll(lerp(s->uv[prev][0], s->uv[cur][0], r));
      const f32 sv = wrapScroll(lerp(s->uv[prev][1], s->uv[cur][1], r));
      uL = su, vT = sv, uR = su + 1.0f, vB = sv + 1.0f;
    }
    if (patternFlags & P::PATTERN_MIRROR_U) std::swap(uL, uR);
    if (patternFlags & P::PATTERN_MIRROR_V) std::swap(vT, vB);

    KxVector3 corner[4];
    nEffectHelper::buildQuadCorners(corner, anchor, plane, pivot, factor, m, frameRecord, patternFlags,
                                    lerp(p->width[prev], p->width[cur], r), lerp(p->height[prev], p->height[cur], r));
    const cParticleShaderParam& sp = p->draw.shader;
    // Blends in integers with 256 as the full weight: states 256 and 512 at weight 128 give 256 +
    // (256 * 128 >> 8) = 384.
    const u32 shader = u32(s32(sp.state[prev]) + ((s32(sp.state[cur]) - s32(sp.state[prev])) * w >> 8));
    // Every field written in turn (the whole-array clear was a string store
    // per particle).
    cPrimSpriteVertex v[4];
    const f32 uvs[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
    for (u32 i = 0; i < 4; ++i) {
      v[i].x = corner[i].x, v[i].y = corner[i].y, v[i].z = corner[i].z;
      v[i].value = colour;
      v[i].unused16 = 0;
      v[i].value16 = u16(std::min(shader, 0xffffu));
      v[i].byte22 = 0, v[i].unused23 = 0;
      v[i].u = uvs[i][0], v[i].v = uvs[i][1];
      v[i].color0[0] = v[i].color0[1] = v[i].color0[2] = v[i].unused44 = 0.0f;
      v[i].color1[0] = v[i].color1[1] = v[i].color1[2] = v[i].unused60 = 0.0f;
    }
    if (lit) {
      const KxVector3 normal = normalised(m.transformNormal(planeNormal));
      // The tangent follows the quad's first edge, from corner 0 to corner 1, and the particle's
      // mirror sign reverses it where needed.
      const KxVector3 tangent = normalised(corner[1] - corner[0]) * p->mirrorSign;
      for (auto& x : v) {
        x.byte22 = u8(p->mirrorCode);
        x.color0[0] = normal.x, x.color0[1] = normal.y, x.color0[2] = normal.z;
        x.color1[0] = tangent.x, x.color1[1] = tangent.y, x.color1[2] = tangent.z;
      }
    }
    const u32 group = u32(p->mState >> 48) & 0xff;
    bool whole = true;
    if (cells) {
      const KxVector3 d = at - eye;
      const u32 distance = kxSaturate<u32>(std::sqrt(d.dot(d)));
      // Far quads stay whole and near ones are cut. With a limit of 250, a distance of 300 sends
      // one quad and 200 sends the grid. A limit of 0 cuts at any distance, and a negative one
      // counts as 0 in the comparison, so the quad stays whole.
      whole = subdivideDistance != 0 && distance >= u32(std::max(subdivideDistance, 0));
    }
    if (whole) {
      prim->addSprite(v, 4, p->drawWord, sprite, key, group, lit);
      continue;
    }
    // Both loops include the count itself, so a setting of 1 gives 2 by 2 cells and the largest
    // nibble, 15, gives 256 sprites for a single particle.
    for (u32 row = 0; row <= cells; ++row) {
      for (u32 column = 0; column <= cells; ++column) {
        cPrimSpriteVertex cell[4];
        subdivisionCell(v, cells, row, column, cell);
        prim->addSprite(cell, 4, p->drawWord, sprite, key, group, lit);
      }
    }
  }
}
