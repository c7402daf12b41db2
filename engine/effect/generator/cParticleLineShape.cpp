/*
 * Creates and steps the points of line particles for each line shape. A particle carries two point
 * lists, one per state and relative to its position in that state, followed by a record whose
 * layout depends on the shape. initLineShape fills the record and both lists at birth,
 * stepLineShape advances them after the particle has moved, and buildLinePoints turns most records
 * into points. Chains instead go through layoutLineChain and stepLineChain, which simulate them
 * with the relax routines. Random values come from counters shared by the whole generator, so
 * changing the order of draws changes the values that follow.
 */
#include "engine/effect/generator/cParticleLineShape.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/uEffect.h"

namespace P = nDrawParam;
namespace R = nGeneratorRandom;
namespace LP = nLineParam;

namespace {

// Parameter-word bits of the rods.
constexpr u32 PARAM_LENGTH_RATE = 1u << 9, PARAM_LENGTH_TRACK = 1u << 22;
// Particle flags read here.
constexpr u32 FLAG_DIRECTION = 0x0080, FLAG_WORLD_DIRECTION = 0x0100, FLAG_JUMPED = 0x0800;

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;

KxVector3 plain(const KxVector3& v) { return KxVector3(v.x, v.y, v.z); }
KxVector3 mul(const KxVector3& a, const KxVector3& b) { return KxVector3(a.x * b.x, a.y * b.y, a.z * b.z); }
// Treats r as the rows of a 3x3 matrix and multiplies the row vector v by it.
KxVector3 rows3(const KxVector3& v, const KxVector3 r[3]) { return r[0] * v.x + r[1] * v.y + r[2] * v.z; }

// The second list starts n points after the first, so n has to be the particle's own count;
// another value would address the wrong list.
KxVector3* pointList(cParticle* p, const cLineShapeParams& prm, u32 n, u32 state) {
  return reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + prm.dataAt) + u64(state & 1) * n;
}
u8* shapeRecord(cParticle* p, const cLineShapeParams& prm, u32 n) {
  // Skips both lists at 16 bytes a point: with n = 8 the record starts 256 bytes after dataAt.
  return reinterpret_cast<u8*>(p) + prm.dataAt + 32u * n;
}
u32 shapeOf(const cParticle* p, const cLineShapeParams& prm) { return reinterpret_cast<const u8*>(p)[prm.shapeAt]; }
// The count is a single byte, so a line has at most 255 points.
u32 countOf(const cParticle* p, const cLineShapeParams& prm) { return reinterpret_cast<const u8*>(p)[prm.countAt]; }
f32 sizeOf(cParticle* p, u32 state) { return P::drawHead(p)->size.size[state & 1]; }

// The bent chain's flow at point i: the start flow blended into the end flow
// along the chain, pushed toward either end by the bias.
KxVector3 bentFlow(const KxVector3& start, const KxVector3& end, f32 bias, u32 i, u32 n) {
  // n must be at least 2 here, or the division has a zero divisor; relax and layoutChainBent ask
  // for a flow only when there is a segment. Halfway along the chain t is 0.5: a bias of 0.25
  // turns that into u = 0.75 and t = 0.25, and a bias of 0.75 into the reverse. Bias 0 gives the
  // start flow everywhere, bias 1 the end flow.
  f32 t = f32(i) / f32(n - 1), u = 1.0f - t;
  if (bias < 0.5f) {
    u = u + t * (1.0f - 2.0f * bias);
    t = 1.0f - u;
  } else if (bias > 0.5f) {
    t = t + u * (bias - 0.5f) * 2.0f;
    u = 1.0f - t;
  }
  return start * u + end * t;
}

// One simulation pass, from the root to the tip. Point 0 is read but not moved, and each point is
// solved against its parent's already updated position, so a moved root pulls the whole chain
// along within one pass. The sum of the segment lengths ends up in c->total.
template <class Flow>
void relax(cLineChain* c, KxVector3* P, KxVector3* V, Flow flow, const KxVector3* force, f32 s) {
  const u32 n = c->getCount();
  f32 sum = 0.0f;
  if (n < 2) {
    c->total = 0.0f;
    return;
  }
  const u32 r = c->getRamp();
  const f32 d = c->damping, k = c->stiffness;
  for (u32 i = 1; i < n; ++i) {
    f32 g = d;
    // Points before index r lose less velocity when d is below 1. With r = 4 and d = 0.9, point 1
    // has m = 1/16 and keeps 0.99375 of its velocity, while from point 4 on the plain 0.9 applies.
    if (r != 0 && i < r) {
      const f32 m = f32(i * i) / f32(r * r);
      g = 1.0f - m + m * d;
    }
    V[i] = V[i] * g + flow(i);
    const KxVector3 toParent = P[i - 1] - P[i];
    const f32 L = toParent.length();
    // The spring acts on stretched segments alone; a compressed one is left to the correction
    // below.
    if (L > s) V[i] = V[i] + toParent * ((L - s) / L * k);
    // The force shifts the position directly instead of feeding the velocity. The tip gets the
    // full forceScale and points nearer the root less: with a falloff of 0.1 and n = 5, point 1
    // gets 0.7 of it.
    if (force) P[i] = P[i] + *force * (c->forceScale * (1.0f - c->forceFalloff * f32(n - 1 - i)));
    P[i] = P[i] + V[i];
    const KxVector3 v = P[i - 1] - P[i];
    f32 F = v.length();
    // Puts the point exactly s away from its parent, pulling or pushing as needed: F = 4 with s =
    // 3 gives q = 0.25 and moves it 1 closer, F = 2 gives q = -0.5 and moves it 1 away. Coincident
    // points have no direction to correct along and are skipped.
    if (F > 1e-8f) {
      const f32 q = (F - s) / F;
      P[i] = P[i] + v * q;
      // Part of the correction enters the velocity, so the next pass carries on from the corrected
      // motion. The length is then measured again, because the old F no longer fits.
      V[i] = V[i] + v * (q * k);
      F = (P[i - 1] - P[i]).length();
    }
    sum += F;
  }
  c->total = sum;
}

// The pass count lies in bits 16-31 of the chain's flags word and is capped, which bounds the cost
// of a layout.
u32 prewarmPasses(u64 passRecord) { return std::min<u32>(u32(passRecord >> 16) & 0xffff, LP::CHAIN_PREWARM_MAX); }

}  // namespace

// ------------------------------------------------------------------ chain routines

void relaxChain(cLineChain* c, KxVector3* P, KxVector3* V, const KxVector3& w, f32 s) {
  relax(c, P, V, [&](u32) { return w; }, nullptr, s);
}

void relaxChainForced(cLineChain* c, KxVector3* P, KxVector3* V, const KxVector3& w, const KxVector3& force, f32 s) {
  relax(c, P, V, [&](u32) { return w; }, &force, s);
}

void relaxChainBent(cLineChain* c, KxVector3* P, KxVector3* V, const KxVector3& start, const KxVector3& end, f32 s) {
  const u32 n = c->getCount();
  relax(c, P, V, [&](u32 i) { return bentFlow(start, end, c->bend, i, n); }, nullptr, s);
}

void relaxChainBentForced(cLineChain* c, KxVector3* P, KxVector3* V, const KxVector3& start, const KxVector3& end,
                          const KxVector3& force, f32 s) {
  const u32 n = c->getCount();
  relax(c, P, V, [&](u32 i) { return bentFlow(start, end, c->bend, i, n); }, &force, s);
}

// Starts from a straight chain at rest with its root at the origin, then runs the prewarm passes
// so that it appears already settled. The length of direction affects the flow w but not the
// spacing, which uses the unit vector.
void layoutChain(cLineChain* c, u64 passRecord, KxVector3* P, KxVector3* V, const KxVector3& direction,
                 const KxVector3& force, f32 s) {
  const u32 n = c->getCount();
  const KxVector3 w = direction * c->flowLength;
  const KxVector3 step = direction.normalized() * s;
  for (u32 i = 0; i < n; ++i) {
    P[i] = step * f32(i);
    V[i] = KxVector3();
  }
  const u32 passes = prewarmPasses(passRecord);
  for (u32 k = 0; k < passes; ++k) {
    if (passRecord & LP::CHAIN_FORCED)
      relaxChainForced(c, P, V, w, force, s);
    else
      relaxChain(c, P, V, w, s);
  }
}

// Like layoutChain, but every segment follows the blend of the two unit directions. The blend is
// not normalised again: halfway between perpendicular directions a segment is about 0.71 s long,
// and a relax pass brings it back to s.
void layoutChainBent(cLineChain* c, u64 passRecord, KxVector3* P, KxVector3* V, const KxVector3& start,
                     const KxVector3& end, const KxVector3& force, f32 s) {
  const u32 n = c->getCount();
  const KxVector3 a = start.normalized(), b = end.normalized();
  if (n > 0) {
    P[0] = KxVector3();
    V[0] = KxVector3();
  }
  for (u32 i = 0; i + 1 < n; ++i) {
    P[i + 1] = P[i] + bentFlow(a, b, c->bend, i, n) * s;
    V[i + 1] = KxVector3();
  }
  const KxVector3 ws = start * c->flowLength, we = end * c->flowLength;
  const u32 passes = prewarmPasses(passRecord);
  for (u32 k = 0; k < passes; ++k) {
    if (passRecord & LP::CHAIN_FORCED)
      relaxChainBentForced(c, P, V, ws, we, force, s);
    else
      relaxChainBent(c, P, V, ws, we, s);
  }
  c->word |= cLineChain::FLAG_BENT;
}

// ------------------------------------------------------------------ shared steps

bool cParticleGenerator::lineEmitterLocal() const {
  // stepLineShape hands this to buildLinePoints as both: when it is true, the previous state's
  // list is rebuilt along with the current one instead of being kept from the last step.
  return (mpJoint && (mpJoint->mFlags & (1u << 7))) || (mMode & MODE_EVERY_FRAME);
}

KxVector3 cParticleGenerator::lineDirection(const cParticle* p) const {
  const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p));
  // A particle without a motion record yields the zero vector, so users must cope with a missing
  // direction.
  return m ? plain(m->mDir).normalized() : KxVector3();
}

KxVector3 cParticleGenerator::tetherPoint(const cLineAttach& a) const {
  KxVector3 point, normal;
  // A world attachment is used as it is, without the offset. An emitter-space point gets the
  // offset before the joint transform, and without an attachment point the offset alone is
  // transformed.
  switch (evalAttach(a.word, a.weight, &point, &normal)) {
    case ATTACH_WORLD: return plain(point);
    case ATTACH_EMITTER_SPACE: return transformByJoint(point + plain(a.offset));
    default: return transformByJoint(plain(a.offset));
  }
}

void cParticleGenerator::buildLinePoints(cParticle* p, const cLineShapeParams& prm, u32 shape, u32 n, bool both) {
  u8* record = shapeRecord(p, prm, n);
  const u32 cur = p->current();
  // The first pass writes the current state and the second the other one, each with that state's
  // own position, angle and scale. The record is only read, so building again gives the same
  // points.
  for (u32 pass = 0; pass < (both ? 2u : 1u); ++pass) {
    const u32 s = pass == 0 ? cur : cur ^ 1;
    KxVector3* out = pointList(p, prm, n, s);
    const KxVector3 at = plain(p->mPos[s]);
    switch (shape) {
      case LINE_TRAIL: {
        const auto* history = reinterpret_cast<const KxVector3*>(record);
        // The history is in world space. Subtracting the state's position cancels the one added
        // back at draw time, so old points stay where they were left.
        for (u32 i = 0; i < n; ++i) out[i] = history[i] - at;
        break;
      }
      case LINE_RIGID: {
        const auto* r = reinterpret_cast<const cLineRigid*>(record);
        // The points come from a fixed table in the draw block, 16 bytes apart; only the matrix
        // varies by particle and state.
        const KxMatrix M = calcParticleMatrix3(p->getFlags(), r->angle[s], lineDirection(p), r->scale[s] * sizeOf(p, s));
        const u32 pointsAt = prm.blockAt + LP::RIGID_POINTS;
        for (u32 i = 0; i < n; ++i) {
          const u32 q = pointsAt + 16 * i;
          out[i] = M.transformNormal(KxVector3(mDraw.f32at(q), mDraw.f32at(q + 4), mDraw.f32at(q + 8)));
        }
        break;
      }
      case LINE_ROD:
      case LINE_LIGHTNING: {
        const bool bolt = shape == LINE_LIGHTNING;
        // A bolt's record starts with n jitter vectors, and its rod data follows 16 n bytes in; a
        // plain rod has its data right at the start.
        const KxVector3* jitter = bolt ? reinterpret_cast<const KxVector3*>(record) : nullptr;
        const auto* rod = reinterpret_cast<const cLineRod*>(bolt ? record + 16u * n : record);
        // For a plain rod this pointer is a mere alias: its scale may be read only when bolt is
        // set, because a rod record does not hold one.
        const auto* b = reinterpret_cast<const cLineLightning*>(rod);
        const KxVector3 axis = nEffectHelper::getAxisVector(u32(mOrientWord >> 20) & 0xf);
        const KxMatrix M = bolt ? calcParticleMatrix3(p->getFlags(), rod->angle[s], lineDirection(p),
                                                      b->scale[s] * sizeOf(p, s))
                                : calcParticleMatrix(p->getFlags(), rod->angle[s], lineDirection(p), sizeOf(p, s));
        // One point lies at the root: there is no segment to spread it over.
        const f32 spacing = n > 1 ? rod->length[s] / f32(n - 1) : 0.0f;
        for (u32 i = 0; i < n; ++i) {
          // The points are spread evenly from the root: length 6 with n = 4 gives 0, 2, 4 and 6
          // along the axis.
          KxVector3 local = axis * (spacing * f32(i));
          if (jitter) local = local + jitter[i];
          out[i] = M.transformNormal(local);
        }
        break;
      }
      // Tethers and chains write their lists in their own steps, so there is nothing to build for
      // them.
      default: break;
    }
  }
}

// Rolls a new offset for every inner point of the bolt. The current scale, rod length and size
// have to be set first, since they determine the amplitude, and buildLinePoints must run
// afterwards for the new offsets to reach the point list.
void cParticleGenerator::drawLightningJitter(cParticle* p, const cLineShapeParams& prm, u32 n) {
  u8* record = shapeRecord(p, prm, n);
  auto* jitter = reinterpret_cast<KxVector3*>(record);
  auto* b = reinterpret_cast<cLineLightning*>(record + 16u * n);
  const u32 cur = p->current();
  const u32 flags = mDraw.u32at(prm.blockAt + LP::BOLT_FLAGS);
  KxVector3 a = mul(b->scale[cur], b->amplitude) * sizeOf(p, cur);
  // Limits the amplitude vector to the length of one segment while keeping its direction: length 6
  // with n = 4 gives a limit of 2, so an amplitude of length 5 is scaled by 0.4.
  if ((flags & LP::BOLT_CLAMP) && n > 1) {
    const f32 limit = b->rod.length[cur] / f32(n - 1), len = a.length();
    if (len > limit && len > 0.0f) a = a * (limit / len);
  }
  KxEaseCurve ease;
  ease.p1 = mDraw.f32at(prm.blockAt + LP::BOLT_EASE);
  ease.p2 = mDraw.f32at(prm.blockAt + LP::BOLT_EASE + 4);
  const f32 h = f32(n - 1) / 2.0f;
  u32 seed = b->seed;
  for (u32 i = 0; i < n; ++i) {
    // Both ends keep a zero offset, so the bolt stays on its end points, and they use up no random
    // values. This also keeps lines of one or two points away from the division by h below.
    if (i == 0 || i + 1 >= n) {
      jitter[i] = KxVector3();
      continue;
    }
    // Separate declarators fix the order of the draws as x, y, z; as arguments of one constructor
    // call their order would be unspecified.
    const f32 x = R::nextFloat(&seed) - 0.5f, y = R::nextFloat(&seed) - 0.5f, z = R::nextFloat(&seed) - 0.5f;
    KxVector3 scale = a;
    if (flags & LP::BOLT_TAPER) {
      const f32 fi = f32(i);
      // A tent that is 0 at the ends and 1 in the middle: with n = 5, h is 2 and points 1, 2 and 3
      // get 0.5, 1 and 0.5 before the ease curve.
      const f32 e = fi < h ? fi / h : 1.0f - (fi - h) / h;
      scale = scale * ease.get(e);
    }
    jitter[i] = mul(KxVector3(x, y, z), scale);
  }
  // Keeping the advanced seed makes the next redraw continue the particle's own sequence instead
  // of repeating this one.
  b->seed = seed;
}

// ------------------------------------------------------------------ birth

bool cParticleGenerator::initLineShape(cParticle* p, const cLineShapeParams& prm, const cLineAttach* attach, f32 size) {
  // Shape, count, position and draw size must already be in the particle. False means there is no
  // particle, no points, or a data block that is misaligned or too small for the shape.
  if (!p) return false;
  const u32 shape = shapeOf(p, prm), n = countOf(p, prm);
  // No points give no line: "point n - 1" would lie before the lists.
  if (n == 0) return false;
  const bool custom = shape == 5 || shape > LINE_LIGHTNING;
  if (!custom && ((prm.dataAt & 15) || u64(prm.dataAt) + getLineDataSize(n, shape) > getTypeDataSize())) return false;
  // Custom shapes are left to the unit, so the size check above does not cover them and size is
  // used for nothing else.
  if (custom) {
    if (mpUnit) mpUnit->initCustomPosition(this, p, size);
    return true;
  }
  u32* c = &mRandomIndex2;
  const u32 at = prm.blockAt;
  KxVector3* list0 = pointList(p, prm, n, 0);
  u8* record = shapeRecord(p, prm, n);
  // One loop clears both lists, as they are contiguous. Tethers rely on it: they write no points
  // at birth and stay collapsed on the particle until their first step.
  for (u32 i = 0; i < 2 * n; ++i) list0[i] = KxVector3();
  const KxVector3 pos = plain(p->mPos[p->current()]);
  switch (shape) {
    case LINE_TRAIL: {
      auto* history = reinterpret_cast<KxVector3*>(record);
      // All points start at the birth position, so the trail has no length at first and grows as
      // the particle moves.
      for (u32 i = 0; i < n; ++i) history[i] = pos;
      break;
    }
    case LINE_RIGID: {
      auto* r = reinterpret_cast<cLineRigid*>(record);
      KxVector3 scale, rate, angles, spin;
      initScale3(p, at + LP::RIGID_SCALE, at + LP::RIGID_SCALE_RATE, at + LP::RIGID_SCALE_TRACK, &scale, &rate);
      initRotation(p, at + LP::RIGID_ANGLE, at + LP::RIGID_SPIN, at + LP::RIGID_ANGLE_TRACK, &angles, &spin);
      // Both states get the same values, so blending between them right after birth shows no
      // change.
      r->scale[0] = r->scale[1] = scale;
      r->rate = rate;
      r->angle[0] = r->angle[1] = angles;
      r->spin = spin;
      buildLinePoints(p, prm, shape, n, true);
      break;
    }
    case LINE_TETHER: {
      auto* history = reinterpret_cast<KxVector3*>(record);
      auto* t = reinterpret_cast<cLineTether*>(record + 16u * n);
      for (u32 i = 0; i < n; ++i) history[i] = pos;
      t->attach = attach ? *attach : cLineAttach();
      t->snapDistance = mDraw.drawPair(at + LP::TETHER_SNAP, c);
      // A snap distance of zero or less gives a tether that does not break.
      t->setState(t->snapDistance > 0.0f ? cLineTether::SNAPPABLE : cLineTether::ATTACHED);
      break;
    }
    case LINE_CHAIN: {
      auto* chain = reinterpret_cast<cLineChain*>(record);
      *chain = cLineChain{};
      const u64 flags = mDraw.u64at(at + LP::CHAIN_FLAGS);
      // Packs the count into bits 16-23 and a byte of the flags into bits 24-31. The track frames
      // for length and flow go into bits 32-47 and 48-63 below.
      chain->word = u64(n) << 16 | ((flags >> 48) & 0xff) << 24;
      auto frameOf = [&](u32 field, u64 flag) -> u32 {
        const cEffectPayload::Track t = mDraw.track(mDraw.u32at(at + field));
        // The flag is set only when the track has data, so later code can test the flag alone
        // before it evaluates the track.
        if (!t.data) return 0;
        chain->word |= flag;
        return getTrackFrame(trackHeader(t), p) & 0xffff;
      };
      chain->word |= u64(frameOf(LP::CHAIN_LENGTH_TRACK, cLineChain::FLAG_LENGTH_TRACK)) << 32;
      chain->word |= u64(frameOf(LP::CHAIN_FLOW_TRACK, cLineChain::FLAG_FLOW_TRACK)) << 48;
      chain->endFrame = u16(frameOf(LP::CHAIN_END_TRACK, cLineChain::FLAG_END_TRACK));
      chain->bendFrame = u16(frameOf(LP::CHAIN_BEND_TRACK, cLineChain::FLAG_BEND_TRACK));
      // The layout reads the count, flags and frames, so the word has to be complete by now.
      layoutLineChain(p, prm, chain);
      std::memcpy(pointList(p, prm, n, 1), chain->positions(0), 16u * n);
      std::memcpy(list0, chain->positions(0), 16u * n);
      break;
    }
    case LINE_ROD:
    case LINE_LIGHTNING: {
      const bool bolt = shape == LINE_LIGHTNING;
      auto* rod = reinterpret_cast<cLineRod*>(bolt ? record + 16u * n : record);
      KxVector3 angles, spin;
      initRotation(p, at + LP::ROD_ANGLE, at + LP::ROD_SPIN, at + LP::ROD_ANGLE_TRACK, &angles, &spin);
      rod->angle[0] = rod->angle[1] = angles;
      rod->spin = spin;
      rod->rate = 0.0f;
      const u32 trackAt = mDraw.u32at(at + LP::ROD_LENGTH_WORD) >> 16;
      const cEffectPayload::Track t = mDraw.track(trackAt);
      f32 length;
      if (t.data) {
        const u32 h = trackHeader(t);
        const f32 r = R::nextFloat(c);
        // A track length is held at zero or above. If the track runs per frame, rod->rate does not
        // hold a rate but the random value, so that stepLineRod evaluates the track with the same
        // one.
        length = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), r), 0.0f);
        if (perFrame(h)) {
          p->mParam |= PARAM_LENGTH_TRACK;
          rod->rate = r;
        }
      } else {
        length = mDraw.drawPair(at + LP::ROD_LENGTH, c);
        rod->rate = mDraw.drawPair(at + LP::ROD_LENGTH_RATE, c);
        // The flag is set for a non-zero rate alone; without it the length stays fixed and the rod
        // cannot end by shrinking.
        if (rod->rate != 0.0f) p->mParam |= PARAM_LENGTH_RATE;
      }
      rod->length[0] = rod->length[1] = length;
      if (bolt) {
        auto* b = reinterpret_cast<cLineLightning*>(rod);
        KxVector3 scale, rate;
        initScale3(p, at + LP::BOLT_SCALE, at + LP::BOLT_SCALE_RATE, at + LP::BOLT_SCALE_TRACK, &scale, &rate);
        b->scale[0] = b->scale[1] = scale;
        b->rate = rate;
        const f32 ax = mDraw.drawPair(at + LP::BOLT_JITTER, c), ay = mDraw.drawPair(at + LP::BOLT_JITTER + 8, c),
                  az = mDraw.drawPair(at + LP::BOLT_JITTER + 16, c);
        b->amplitude = KxVector3(ax, ay, az);
        // The bolt copies the other counter without advancing it and from then on draws its jitter
        // from this private seed.
        b->seed = mRandomIndex;
        b->framesLeft = mDraw.drawRange(at + LP::BOLT_PERIOD, c);
        // Length, scale, amplitude and seed are all in place here, and the points built next read
        // the jitter.
        drawLightningJitter(p, prm, n);
      }
      buildLinePoints(p, prm, shape, n, true);
      break;
    }
    default: break;
  }
  return true;
}

// ------------------------------------------------------------------ the chain

void cParticleGenerator::layoutLineChain(cParticle* p, const cLineShapeParams& prm, cLineChain* chain) {
  // Draws every value of the chain and lays it out anew. It runs at birth and again from
  // stepLineChain when the unit asks for a chain reset, so it must not rely on values left from an
  // earlier layout.
  const u32 n = chain->getCount(), kind = chain->getKind();
  // Kind 1 hangs from the joint: its values come from the motion block.
  const cGeneratorBlock& blk = kind == 1 ? static_cast<const cGeneratorBlock&>(mMotion) : static_cast<const cGeneratorBlock&>(mDraw);
  const u32 at = kind == 1 ? 128 : prm.blockAt;
  u32* c = kind == 1 ? &mRandomIndex : &mRandomIndex2;
  const u64 flags = blk.u64at(at + LP::CHAIN_FLAGS);
  // A single point has no segments; the zero steers the divisions below to their fallback.
  const f32 segments = n > 1 ? f32(n - 1) : 0.0f;
  // Length.
  chain->word &= ~u64(cLineChain::FLAG_RATE | cLineChain::FLAG_SPRING);
  bool trackLength = false;
  if (chain->word & cLineChain::FLAG_LENGTH_TRACK) {
    const cEffectPayload::Track t = blk.track(blk.u32at(at + LP::CHAIN_LENGTH_TRACK));
    const f32 r = R::nextFloat(c);
    chain->length = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, u32(chain->word >> 32) & 0xffff, r), 0.0f);
    if (perFrame(trackHeader(t))) {
      // With a per-frame track, change stores the random value for later evaluations, not a change
      // in length. Otherwise the flag is dropped and the block below picks a spring or a rate.
      chain->change = r;
      trackLength = true;
    } else {
      chain->word &= ~u64(cLineChain::FLAG_LENGTH_TRACK);
    }
  } else {
    chain->length = std::max(blk.drawPair(at + LP::CHAIN_LENGTH, c), 0.0f);
  }
  if (!trackLength) {
    if (flags & LP::CHAIN_SPRING_LENGTH) {
      // For a spring length, change is the current speed of the length, which starts at rest.
      chain->change = 0.0f;
      chain->word |= cLineChain::FLAG_SPRING;
    } else {
      chain->change = blk.drawPair(at + LP::CHAIN_LENGTH_RATE, c);
      if (chain->change != 0.0f) chain->word |= cLineChain::FLAG_RATE;
    }
  }
  chain->flowLength = blk.drawPair(at + LP::CHAIN_FLOW_LENGTH, c);
  chain->damping = blk.drawPair(at + LP::CHAIN_DAMPING, c);
  chain->stiffness = blk.drawPair(at + LP::CHAIN_STIFFNESS, c);
  if (flags & LP::CHAIN_FORCED) {
    chain->forceScale = blk.drawPair(at + LP::CHAIN_FORCE_SCALE, c);
    // Dividing by the segment count turns the drawn value into a loss per segment: 0.8 with n = 5
    // becomes 0.2, so relax gives point 1 a factor of 0.4 and the tip the full force.
    chain->forceFalloff = segments > 0.0f ? blk.drawPair(at + LP::CHAIN_FORCE_FALLOFF, c) / segments : 0.0f;
  } else {
    chain->forceScale = chain->forceFalloff = 0.0f;
  }
  // The spring in stepLineChain takes its limits and its pull from this starting length.
  chain->baseLength = chain->length;
  f32 s = segments > 0.0f ? mScale * chain->length / segments : 0.0f;
  if (kind == 1) s *= mShapeScale.x;
  chain->total = s * segments;
  // Bend bias.
  if (chain->word & cLineChain::FLAG_BEND_TRACK) {
    const cEffectPayload::Track t = blk.track(blk.u32at(at + LP::CHAIN_BEND_TRACK));
    chain->bendRandom = R::nextFloat(c);
    chain->bend = nEffectTrack::evalKeyTrackFloat(t.data, t.size, chain->bendFrame, chain->bendRandom);
  } else {
    chain->bend = blk.drawPair(at + LP::CHAIN_BEND, c);
  }
  // A bend track counts as bent even when its value is zero now, since it can become non-zero in a
  // later step.
  const bool bent = chain->bend != 0.0f || (chain->word & cLineChain::FLAG_BEND_TRACK);
  // Directions: the local one is kept, the world one is stored.
  const auto* motion = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p));
  auto local = [&](bool end) {
    const u64 ofParticle = end ? LP::CHAIN_END_OF_PARTICLE : LP::CHAIN_FLOW_OF_PARTICLE;
    // The particle's own motion direction takes precedence, but only if it has one; otherwise the
    // direction comes from Euler angles, either from a track or drawn.
    if ((flags & ofParticle) && (p->getFlags() & FLAG_DIRECTION) && motion) return plain(motion->mDir).normalized();
    const u32 axis = u32(flags >> (end ? 40 : 32)) & 0xf, order = u32(flags >> (end ? 44 : 36)) & 0xf;
    const u64 trackFlag = end ? cLineChain::FLAG_END_TRACK : cLineChain::FLAG_FLOW_TRACK;
    f32* random = end ? chain->endRandom : chain->flowRandom;
    KxVector3 angles;
    if (chain->word & trackFlag) {
      const cEffectPayload::Track t = blk.track(blk.u32at(at + (end ? LP::CHAIN_END_TRACK : LP::CHAIN_FLOW_TRACK)));
      // The random values are kept in the chain so that each step evaluates the track along the
      // same variation.
      for (u32 k = 0; k < 3; ++k) random[k] = R::nextFloat(c);
      const u32 frame = end ? chain->endFrame : u32(chain->word >> 48);
      angles = nEffectTrack::evalKeyTrackVector(t.data, t.size, frame, random[0], random[1], random[2]);
    } else {
      const u32 a = at + (end ? LP::CHAIN_END_ANGLE : LP::CHAIN_FLOW_ANGLE);
      const f32 x = blk.drawPair(a, c), y = blk.drawPair(a + 8, c), z = blk.drawPair(a + 16, c);
      angles = KxVector3(x, y, z);
    }
    return nEffectHelper::getEulerAxisVector(angles, order, axis);
  };
  // The flow is drawn before the end direction, and a straight chain draws no end direction at
  // all.
  chain->flowLocal = local(false);
  chain->endLocal = bent ? local(true) : KxVector3();
  const KxVector3 force = mForce;
  KxVector3 flow, end;
  {
    // The stored world directions.
    KxVector3 frame[3];
    if (kind == 1) {
      const KxMatrix& m = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
      const KxVector3 sc = jointScale();
      for (u32 r = 0; r < 3; ++r) frame[r] = KxVector3(m.m[r][0], m.m[r][1], m.m[r][2]) * (&sc.x)[r];
    } else {
      for (u32 r = 0; r < 3; ++r) frame[r] = mAxis[r];
    }
    auto toWorld = [&](const KxVector3& v, u64 scaleOnly) {
      // These directions are not rotated by the frame, just scaled by component.
      if ((p->getFlags() & FLAG_WORLD_DIRECTION) || (flags & scaleOnly)) return mul(v, jointScale());
      return rows3(v, frame);
    };
    flow = toWorld(chain->flowLocal, LP::CHAIN_FLOW_SCALE_ONLY);
    if (bent) {
      end = toWorld(chain->endLocal, LP::CHAIN_END_SCALE_ONLY);
      // Here the end direction is given relative to the flow: the arc that turns the axis from
      // onto the flow is applied to it. If from is z and the flow points along x, an end along z
      // comes out along x.
      if (flags & LP::CHAIN_END_FACING) {
        const KxVector3 from = nEffectHelper::getAxisVector(blk.u32at(at + LP::CHAIN_FACING) & 0xf);
        end = nParticleOrient::quatToMatrix(nParticleOrient::shortestArc(from, flow.normalized())).transformNormal(end);
      }
    }
  }
  chain->flow = flow;
  // The next step measures the root's movement against this anchor.
  if (kind != 2) chain->anchor = plain(p->mPos[p->current()]);
  // Kind 1 lays out the previous state's array: its step copies that array
  // into the current one before it relaxes.
  KxVector3* P = chain->positions(kind == 1 ? u32(mOrientWord >> 41) & 1 : 0);
  if (bent)
    layoutChainBent(chain, flags, P, chain->velocities(), flow, end, force, s);
  else
    layoutChain(chain, flags, P, chain->velocities(), flow, force, s);
}

// Advances the chain by one step: track frames first, then the root, the length, the bend and the
// directions, and last the relaxation, which needs all of them. Finally the points are shifted
// back to the root and copied into the particle's list.
void cParticleGenerator::stepLineChain(cParticle* p, const cLineShapeParams& prm, cLineChain* chain) {
  const u32 n = chain->getCount(), kind = chain->getKind();
  const cGeneratorBlock& blk = kind == 1 ? static_cast<const cGeneratorBlock&>(mMotion) : static_cast<const cGeneratorBlock&>(mDraw);
  const u32 at = kind == 1 ? 128 : prm.blockAt;
  const u64 flags = blk.u64at(at + LP::CHAIN_FLAGS);
  // Track frames.
  auto refresh = [&](u32 field) -> u32 {
    return getTrackFrame(trackHeader(blk.track(blk.u32at(at + field))), p) & 0xffff;
  };
  // The old frame bits are cleared first, as OR alone would mix two frames.
  if (chain->word & cLineChain::FLAG_LENGTH_TRACK)
    chain->word = (chain->word & ~(0xffffull << 32)) | u64(refresh(LP::CHAIN_LENGTH_TRACK)) << 32;
  if (chain->word & cLineChain::FLAG_FLOW_TRACK)
    chain->word = (chain->word & ~(0xffffull << 48)) | u64(refresh(LP::CHAIN_FLOW_TRACK)) << 48;
  if (chain->word & cLineChain::FLAG_END_TRACK) chain->endFrame = u16(refresh(LP::CHAIN_END_TRACK));
  if (chain->word & cLineChain::FLAG_BEND_TRACK) chain->bendFrame = u16(refresh(LP::CHAIN_BEND_TRACK));
  // The frames are refreshed before this because the layout evaluates its tracks with them. The
  // new chain is still stepped below in the same call.
  if (mpUnit && mpUnit->getChainResetFlag()) layoutLineChain(p, prm, chain);
  const u32 curState = u32(mOrientWord >> 40) & 1;
  KxVector3* P = chain->positions(kind == 1 ? curState : 0);
  // Kind 1 keeps an array per state and continues from the previous one; the other kinds relax
  // array 0 in place.
  if (kind == 1) std::memcpy(P, chain->positions(u32(mOrientWord >> 41) & 1), 16u * n);
  f32 moved = 0.0f;
  const KxVector3 pos = plain(p->mPos[p->current()]);
  if (kind != 2 && n > 0) {
    // The array is relative to the old root, so only the root takes the displacement. The other
    // points stay behind in the world, and the relaxation then drags them after it.
    P[0] = pos - chain->anchor;
    chain->anchor = pos;
    moved = P[0].length();
  }
  // Length.
  if (chain->word & cLineChain::FLAG_LENGTH_TRACK) {
    const cEffectPayload::Track t = blk.track(blk.u32at(at + LP::CHAIN_LENGTH_TRACK));
    chain->length = std::max(
        nEffectTrack::evalKeyTrackFloat(t.data, t.size, u32(chain->word >> 32) & 0xffff, chain->change), 0.0f);
  } else if (chain->word & cLineChain::FLAG_RATE) {
    // The change is added first and then damped or amplified by the factor for the next step; the
    // length stops at zero.
    chain->length = std::max(chain->length + chain->change, 0.0f);
    chain->change *= blk.f32at(at + LP::CHAIN_LENGTH_RATE_FACTOR);
  } else if (chain->word & cLineChain::FLAG_SPRING) {
    const f32 factor = blk.f32at(at + LP::CHAIN_SPRING), limit = blk.f32at(at + LP::CHAIN_SPRING + 4);
    // Movement of the root stretches the chain, and a constant pull shortens it. With base 10,
    // factor 0.1 and a movement of 3 from rest, t is 2 and the length 12; with no movement next, t
    // is 1 and the length 13.
    f32 t = moved + chain->change - chain->baseLength * factor;
    chain->length += t;
    const f32 lo = chain->baseLength, hi = chain->baseLength * limit;
    // The length stays between the base and limit times the base. Reaching past either bound
    // resets the speed, so the spring does not keep pushing against it.
    if (chain->length < lo || chain->length > hi) {
      chain->length = chain->length < lo ? lo : hi;
      t = 0.0f;
    }
    chain->change = t;
  }
  if (chain->word & cLineChain::FLAG_BEND_TRACK) {
    const cEffectPayload::Track t = blk.track(blk.u32at(at + LP::CHAIN_BEND_TRACK));
    chain->bend = nEffectTrack::evalKeyTrackFloat(t.data, t.size, chain->bendFrame, chain->bendRandom);
  }
  const bool bent = chain->bend != 0.0f || (chain->word & cLineChain::FLAG_BEND_TRACK);
  // Directions: from their tracks, or the stored ones, in this step's frame.
  auto local = [&](bool end) {
    const u64 trackFlag = end ? cLineChain::FLAG_END_TRACK : cLineChain::FLAG_FLOW_TRACK;
    // Without a track the local direction from the layout is reused, and no random value is drawn
    // during a step.
    if (!(chain->word & trackFlag)) return end ? chain->endLocal : chain->flowLocal;
    const u32 axis = u32(flags >> (end ? 40 : 32)) & 0xf, order = u32(flags >> (end ? 44 : 36)) & 0xf;
    const f32* random = end ? chain->endRandom : chain->flowRandom;
    const cEffectPayload::Track t = blk.track(blk.u32at(at + (end ? LP::CHAIN_END_TRACK : LP::CHAIN_FLOW_TRACK)));
    const u32 frame = end ? chain->endFrame : u32(chain->word >> 48);
    const KxVector3 angles = nEffectTrack::evalKeyTrackVector(t.data, t.size, frame, random[0], random[1], random[2]);
    return nEffectHelper::getEulerAxisVector(angles, order, axis);
  };
  // The frame is fetched anew each step, so stored local directions follow the joint or the axes
  // as they turn.
  KxVector3 frame[3];
  if (kind == 1) {
    const KxMatrix& m = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
    const KxVector3 sc = jointScale();
    for (u32 r = 0; r < 3; ++r) frame[r] = KxVector3(m.m[r][0], m.m[r][1], m.m[r][2]) * (&sc.x)[r];
  } else {
    for (u32 r = 0; r < 3; ++r) frame[r] = mAxis[r];
  }
  auto toWorld = [&](const KxVector3& v, u64 scaleOnly) {
    if ((p->getFlags() & FLAG_WORLD_DIRECTION) || (flags & scaleOnly)) return mul(v, jointScale());
    return rows3(v, frame);
  };
  const KxVector3 flow = toWorld(local(false), LP::CHAIN_FLOW_SCALE_ONLY);
  chain->flow = flow;
  // The spacing is derived from the new length each step, so a changing length reaches every
  // segment through relax.
  const f32 s = n > 1 ? mScale * chain->length / f32(n - 1) : 0.0f;
  const KxVector3 w = flow * chain->flowLength;
  KxVector3* V = chain->velocities();
  const bool forced = flags & LP::CHAIN_FORCED;
  if (bent) {
    KxVector3 end = toWorld(local(true), LP::CHAIN_END_SCALE_ONLY);
    if (flags & LP::CHAIN_END_FACING) {
      const KxVector3 from = nEffectHelper::getAxisVector(blk.u32at(at + LP::CHAIN_FACING) & 0xf);
      end = nParticleOrient::quatToMatrix(nParticleOrient::shortestArc(from, flow.normalized())).transformNormal(end);
    }
    const KxVector3 we = end * chain->flowLength;
    if (forced)
      relaxChainBentForced(chain, P, V, w, we, mForce, s);
    else
      relaxChainBent(chain, P, V, w, we, s);
  } else if (forced) {
    relaxChainForced(chain, P, V, w, mForce, s);
  } else {
    relaxChain(chain, P, V, w, s);
  }
  if (n > 0) {
    // The root is copied first because the loop overwrites P[0] in its first round. Afterwards the
    // root is at the origin again, as both the point list and the next step's displacement expect.
    const KxVector3 root = P[0];
    for (u32 i = 0; i < n; ++i) P[i] = P[i] - root;
  }
  std::memcpy(pointList(p, prm, n, p->current()), chain->positions(0), 16u * n);
}

// ------------------------------------------------------------------ steps

bool cParticleGenerator::stepLineRod(cParticle* p, const cLineShapeParams& prm, cLineRod* rod) {
  const u32 cur = p->current(), prev = p->previous(), at = prm.blockAt;
  // Here rate is the random value stored at birth, and a length of zero keeps the particle alive,
  // unlike the rate case below.
  if (p->mParam & PARAM_LENGTH_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u32at(at + LP::ROD_LENGTH_WORD) >> 16);
    rod->length[cur] =
        std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), rod->rate), 0.0f);
  } else if (p->mParam & PARAM_LENGTH_RATE) {
    // With length 5, rate -1 and factor 0.5 the steps give 4, 3.5, 3.25. A length that reaches
    // zero ends the rod, and stepLineShape passes the false on.
    rod->length[cur] = rod->length[prev] + rod->rate;
    rod->rate *= mDraw.f32at(at + LP::ROD_LENGTH_RATE_FACTOR);
    if (rod->length[cur] <= 0.0f) return false;
  } else {
    // The states alternate, so an unchanged value still has to be carried into the current slot.
    rod->length[cur] = rod->length[prev];
  }
  if (p->mParam & (P::PARAM_ROTATION_TRACK | P::PARAM_SPIN))
    stepRotation(p, &rod->angle[cur], rod->angle[prev], &rod->spin, at + LP::ROD_ANGLE_TRACK,
                 mDraw.f32at(at + LP::ROD_SPIN_FACTOR));
  else
    rod->angle[cur] = rod->angle[prev];
  return true;
}

// The particle must already have its new position in the current state, as histories and relative
// points are taken from it. False means the line is over.
bool cParticleGenerator::stepLineShape(cParticle* p, const cLineShapeParams& prm) {
  if (!p) return false;
  const u32 shape = shapeOf(p, prm), n = countOf(p, prm);
  if (shape == 5 || shape > LINE_LIGHTNING) {
    if (mpUnit) mpUnit->updateCustomPosition(this, p);
    return true;
  }
  // Besides ending an empty line, this keeps n - 1 in the loops below from wrapping.
  if (n == 0) return false;
  const u32 cur = p->current(), prev = p->previous(), at = prm.blockAt;
  const bool local = lineEmitterLocal();
  const KxVector3 pos = plain(p->mPos[cur]);
  u8* record = shapeRecord(p, prm, n);
  switch (shape) {
    case LINE_TRAIL: {
      // One history point an update, however many steps the unit runs in it.
      if (!mpUnit || mpUnit->getStepNo() == 0) {
        auto* history = reinterpret_cast<KxVector3*>(record);
        // Shifting from the tail toward the head copies each point before it is overwritten; the
        // other direction would fill the list with the newest point.
        for (u32 i = n - 1; i > 0; --i) history[i] = history[i - 1];
        history[0] = pos;
      }
      // This runs even when no history point was added, because the points are relative to a
      // position that changes with every step.
      buildLinePoints(p, prm, shape, n, local);
      return true;
    }
    case LINE_RIGID: {
      auto* r = reinterpret_cast<cLineRigid*>(record);
      // With a track, rate is passed as the random values of the evaluation; without one it is
      // added to the scale on each step.
      if (p->mParam & P::PARAM_SCALE_TRACK) {
        const cEffectPayload::Track t = mDraw.track(mDraw.u32at(at + LP::RIGID_SCALE_TRACK));
        r->scale[cur] =
            nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), r->rate.x, r->rate.y, r->rate.z);
      } else {
        r->scale[cur] = r->scale[prev] + r->rate;
      }
      if (p->mParam & (P::PARAM_ROTATION_TRACK | P::PARAM_SPIN))
        stepRotation(p, &r->angle[cur], r->angle[prev], &r->spin, at + LP::RIGID_ANGLE_TRACK,
                     mDraw.f32at(at + LP::RIGID_SPIN_FACTOR));
      else
        r->angle[cur] = r->angle[prev];
      buildLinePoints(p, prm, shape, n, local);
      return true;
    }
    case LINE_TETHER: {
      auto* history = reinterpret_cast<KxVector3*>(record);
      auto* t = reinterpret_cast<cLineTether*>(record + 16u * n);
      for (u32 i = n - 1; i > 0; --i) history[i] = history[i - 1];
      history[0] = pos;
      KxVector3* out = pointList(p, prm, n, cur);
      // A snapped tether behaves like a trail: its points stay in the world and run out through
      // the history.
      if (t->getState() == cLineTether::SNAPPED) {
        for (u32 i = 0; i < n; ++i) out[i] = history[i] - pos;
        return true;
      }
      const KxVector3 target = tetherPoint(t->attach);
      out[0] = KxVector3();
      if (n > 1) {
        out[n - 1] = target - pos;
        // The squared weight leaves points near the particle on its path and draws the far ones to
        // the target. With n = 5 the inner points move 0.0625, 0.25 and 0.5625 of the way, and the
        // last point is pinned to the target.
        for (u32 i = 1; i + 1 < n; ++i) {
          const f32 h = (f32(i) / f32(n - 1)) * (f32(i) / f32(n - 1));
          out[i] = history[i] + (target - history[i]) * h - pos;
        }
      }
      // The distance is tested after the points are written, so the step that snaps still shows
      // the line attached.
      if (t->getState() == cLineTether::SNAPPABLE && (target - pos).length() > t->snapDistance) {
        // The line keeps the shape it hung in: its points become its history.
        history[n - 1] = target;
        for (u32 i = n - 1; i-- > 0;) history[i] = out[i] + pos;
        t->setState(cLineTether::SNAPPED);
      }
      return true;
    }
    case LINE_CHAIN:
      stepLineChain(p, prm, reinterpret_cast<cLineChain*>(record));
      return true;
    case LINE_ROD:
      if (!stepLineRod(p, prm, reinterpret_cast<cLineRod*>(record))) return false;
      buildLinePoints(p, prm, shape, n, local);
      return true;
    case LINE_LIGHTNING: {
      auto* b = reinterpret_cast<cLineLightning*>(record + 16u * n);
      // The rod part is stepped first, since a redraw of the jitter uses the new length, and a rod
      // that has ended skips the rest.
      if (!stepLineRod(p, prm, &b->rod)) return false;
      if (p->mParam & P::PARAM_SCALE_TRACK) {
        const cEffectPayload::Track t = mDraw.track(mDraw.u32at(at + LP::BOLT_SCALE_TRACK));
        b->scale[cur] =
            nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), b->rate.x, b->rate.y, b->rate.z);
      } else {
        b->scale[cur] = b->scale[prev] + b->rate;
      }
      if (!(mDraw.u32at(at + LP::BOLT_FLAGS) & LP::BOLT_STILL)) {
        // The counter is unsigned, so it is tested before it is lowered. A drawn period of 0 or 1
        // redraws the jitter on every step, a period of 3 on every third one.
        if (b->framesLeft) --b->framesLeft;
        if (b->framesLeft == 0) {
          drawLightningJitter(p, prm, n);
          b->framesLeft = mDraw.drawRange(at + LP::BOLT_PERIOD, &mRandomIndex2);
        }
      }
      // The points are rebuilt even if the jitter is unchanged, because length, angle and scale
      // may have moved on.
      buildLinePoints(p, prm, shape, n, local);
      return true;
    }
    default: return true;
  }
}

// ------------------------------------------------------------------ jumps and moves

void cParticleGenerator::rebuildLineShapes(const cLineShapeParams& prm) {
  // Rewrites both lists of particles flagged as jumped, so that neither state keeps points built
  // against an outdated position. Tethers and chains are passed over, as buildLinePoints has no
  // case for them.
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    if (!(p->getFlags() & FLAG_JUMPED)) continue;
    const u32 shape = shapeOf(p, prm), n = countOf(p, prm);
    if (n && (shape == LINE_TRAIL || shape == LINE_RIGID || shape == LINE_ROD || shape == LINE_LIGHTNING))
      buildLinePoints(p, prm, shape, n, true);
  }
}

void cParticleGenerator::translateLines(const cLineShapeParams& prm, const KxVector3& v) {
  translateParticles(v);
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    const u32 shape = shapeOf(p, prm), n = countOf(p, prm);
    u8* record = shapeRecord(p, prm, n);
    // The point lists need no shift because they are relative to the particle. What has to move is
    // the data kept in world space, namely the histories here and the chain's anchor below.
    if (shape == LINE_TRAIL || shape == LINE_TETHER) {
      auto* history = reinterpret_cast<KxVector3*>(record);
      for (u32 i = 0; i < n; ++i) history[i] = history[i] + v;
    } else if (shape == LINE_CHAIN && n) {
      auto* chain = reinterpret_cast<cLineChain*>(record);
      // If the anchor stayed behind, the next step would take the shift for movement of the root
      // and drag the chain across it.
      chain->anchor = chain->anchor + v;
    }
  }
}
