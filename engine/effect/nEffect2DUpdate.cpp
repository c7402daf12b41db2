/*
 * Advances one live particle by a step and answers whether it goes on living. The update function
 * runs motion and life first, then the parts the kind has: pattern frame, shade, colours, scale,
 * sizes or points, and at the end the owner's hook. The order matters: life sets the weight the
 * colours fade by, motion the position and direction the points use, and scale the factor for
 * sizes and points. Results go to the current state slot, while bases and speeds are kept once per
 * particle. A false from a step ends the update at once, leaving the later values unwritten.
 */
#include "engine/effect/nEffect2DUpdate.h"

#include <cmath>

#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/cEffect2DParticle.h"
#include "engine/effect/nEffect2DBirth.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/uEffect2D.h"

using namespace nEffect2D;
namespace P2 = nEffect2DParticle;
using Track = cEffectPayload::Track;
using P = cEffect2DParticle;

namespace nEffect2DUpdate {

namespace {

constexpr f32 kShortest = 1.1920929e-7f;  // 2^-23
// Just below the frame count: the last frame, never the next.
constexpr f32 kLastFrameFraction = 0.99999f;

// What the steps of one update share. Results are written to the slot cur, and prev is where the
// last ones are read. The particle block is held by reference, so a Step must not outlive the call
// that made it.
struct Step {
  cEffect2DEmitter* e;
  P* p;
  const cParticleBlock& particle;
  u32 cur, prev;

  u32 time(const Track& t) const { return nEffect2DBirth::trackTime(e, t.data, t.size, p->mAge); }
  f32 evalFloat(const Track& t, f32 c) const { return nEffectTrack::evalKeyTrackFloat(t.data, t.size, time(t), c); }
  KxVector2 evalVector2(const Track& t, f32 cx, f32 cy) const {
    return nEffectTrack::evalKeyTrackVector2(t.data, t.size, time(t), cx, cy);
  }
  bool animated(u32 flag) const { return p->mAnimatedFlags & flag; }
  u8* area(u32 offset) const { return reinterpret_cast<u8*>(p) + offset; }
  // Reads the shared part through the sprite type for all kinds, which requires it to lie at the
  // same offset in each of them.
  P2::Common* common() const { return &reinterpret_cast<P2::Sprite*>(p)->common; }
};

KxVector2 normalised(const KxVector2& v) {
  const f32 l = std::sqrt(v.x * v.x + v.y * v.y);
  // A vector too short to divide by is returned as it is, so zero stays zero instead of turning
  // into NaN.
  return l >= kShortest ? v * (1.0f / l) : v;
}

bool motion(Step& s) {
  cEffect2DEmitter* e = s.e;
  P2::Common* c = s.common();
  u8* area = s.area(e->mMotionAreaOffset);
  const cMotionBlock M(e->mpOwner->getEffect2D()->getMotionBlock(e->mEntryIndex));
  switch (e->mMotionMode) {
    case 0:
      // The position is rebuilt from the emitter's origin each time, so these particles follow an
      // emitter that moves.
      c->pos[s.cur] = e->mOrigin + reinterpret_cast<P2::MotionStill*>(area)->offset;
      return true;
    case 1: {
      auto* a = reinterpret_cast<P2::MotionFree*>(area);
      // Taken before the velocity and drift change below, so a new speed, angle or acceleration
      // first moves the particle in the next update.
      const KxVector2 displacement = a->velocity + a->drift;
      a->direction = normalised(displacement);
      // An angle track replaces the velocity outright, and with it the acceleration gathered so
      // far; the speed comes from its own track or from the stored value.
      if (s.animated(P::ANIM_ANGLE_TRACK)) {
        const f32 angle = s.evalFloat(M.angleTrack(), a->angleRandom);
        const f32 speed = s.animated(P::ANIM_SPEED_TRACK) ? s.evalFloat(M.speedTrack(), a->speedRandom) : a->speed;
        a->velocity = KxVector2(kxCos(angle), kxSin(angle)) * speed;
      } else if (s.animated(P::ANIM_SPEED_TRACK)) {
        a->speed = s.evalFloat(M.speedTrack(), a->speedRandom);
        // A speed track alone keeps the heading and sets just the length. A velocity of zero has
        // no heading and stays zero.
        a->velocity = normalised(a->velocity) * a->speed;
      }
      a->velocity = a->velocity + a->acceleration;
      // Without a track the force adds up in the drift from step to step. With one the drift is
      // read afresh, and the force is a fixed addition to it.
      a->drift = a->force + (s.animated(P::ANIM_DRIFT_TRACK)
                                 ? s.evalVector2(M.driftTrack(), a->driftRandom[0], a->driftRandom[1])
                                 : a->drift);
      c->pos[s.cur] = c->pos[s.cur] + displacement;
      s.p->mStepFlags |= P::STEP_START_DIRECTION;
      return true;
    }
    case 2: {
      auto* a = reinterpret_cast<P2::MotionFree*>(area);
      const KxVector2 displacement = a->velocity + a->drift;
      a->direction = normalised(displacement);
      // The velocity shrinks or grows by a factor while the drift changes by a fixed amount:
      // velocity 8, factor 0.5 and no drift or force move the particle by 8, 4, then 2.
      a->velocity = a->velocity * a->factor;
      a->drift = a->drift + a->force;
      c->pos[s.cur] = c->pos[s.cur] + displacement;
      s.p->mStepFlags |= P::STEP_START_DIRECTION;
      return true;
    }
    case 3:
      // The owner places the particle here, and its answer also decides whether the particle lives
      // on.
      return e->mpOwner->updateCustomPosition(e, s.p);
    default:
      return true;
  }
}

// Modes 1-2 and 5-6.
bool lifePhased(Step& s, P2::LifePhased* a) {
  // Holding takes both the particle's own flag and an emitter that is holding at the moment.
  const bool held = a->held && s.e->isHolding();
  bool fade = false;
  switch (a->phase) {
    case P2::PHASE_DELAY:
      // The phase changes in the same update in which the delay runs out, and a delay of 0 ends in
      // the first one.
      if (a->counter > 0) --a->counter;
      if (a->counter == 0) {
        if (a->fadeIn > 0) {
          a->phase = P2::PHASE_FADE_IN;
          a->counter = 0;
          // The divisor fadeIn + 1 keeps the first weight above 0: a fade-in of 3 gives 1/4 here,
          // then 2/4, 3/4 and 1 in the next phase.
          a->weight = 1.0f / f32(a->fadeIn + 1);
        } else if (a->life > 0) {
          a->phase = P2::PHASE_LIFE;
          a->counter = a->life;
          a->weight = 1.0f;
        } else {
          a->phase = P2::PHASE_FADE_OUT;
          // With neither fade-in nor life the particle starts at full weight in the fade-out. The
          // least count of 1 keeps it for this step even when the fade-out is 0.
          a->counter = a->fadeOut ? a->fadeOut : 1;
          a->weight = 1.0f;
        }
      }
      fade = true;
      break;
    case P2::PHASE_FADE_IN:
      ++a->counter;
      if (a->counter < a->fadeIn) {
        a->weight = f32(a->counter + 1) / f32(a->fadeIn + 1);
      } else {
        a->weight = 1.0f;
        // A held particle enters the life phase even with a life of 0. Its counter is then 1, so
        // it runs out in the first step after the release.
        if (a->life > 0 || held) {
          a->phase = P2::PHASE_LIFE;
          a->counter = a->life ? a->life : 1;
        } else if (a->fadeOut > 0) {
          a->phase = P2::PHASE_FADE_OUT;
          a->counter = a->fadeOut;
        } else {
          a->phase = P2::PHASE_DEAD;
        }
      }
      fade = true;
      break;
    case P2::PHASE_LIFE:
      // While held, the life counter stands still and the hold limit runs instead; a limit of 0
      // from the start means it may be held for as long as the emitter holds. Reaching the limit
      // ends the life at once.
      if (!held) {
        if (a->counter > 0) --a->counter;
      } else if (a->holdLimit > 0) {
        if (--a->holdLimit == 0) a->counter = 0;
      }
      if (a->counter == 0) {
        if (a->fadeOut > 0) {
          a->phase = P2::PHASE_FADE_OUT;
          a->counter = a->fadeOut;
        } else {
          a->phase = P2::PHASE_DEAD;
        }
      }
      break;
    case P2::PHASE_FADE_OUT:
      // A fade-out of 4 gives 3/4, 2/4 and 1/4 and then ends, as the step that entered this phase
      // still had the full weight.
      if (a->counter > 0) --a->counter;
      if (a->counter > 0 && a->fadeOut > 0) {
        a->weight = f32(a->counter) / f32(a->fadeOut);
        fade = true;
      } else {
        a->phase = P2::PHASE_DEAD;
        a->weight = 0.0f;
      }
      break;
    default:
      a->phase = P2::PHASE_DEAD;
      break;
  }
  // The colour steps look at this flag. It is not set in the life phase, where the weight is 1 and
  // the colours need no fading.
  if (fade) s.p->mStepFlags |= P::STEP_LIFE_FADE;
  s.common()->lifeWeight = a->weight;
  return a->phase != P2::PHASE_DEAD;
}

// The release countdown of modes 3-4 and 7-8: the factor the weight is
// scaled by, and false once it ran out.
bool releaseFactor(u8* phase, u16* countdown, u16 length, bool held, f32* factor, bool* fade) {
  *factor = 1.0f;
  // The step of the release itself keeps the factor 1. With a length of 3 the factors are 1, 2/3,
  // 1/3 and 0; with a length of 0 the particle ends right away.
  if (*phase == P2::PHASE_LIFE && !held) {
    *countdown = length;
    *phase = length > 0 ? P2::PHASE_FADE_OUT : P2::PHASE_DEAD;
  } else if (*phase == P2::PHASE_FADE_OUT) {
    if (*countdown > 0) --*countdown;
    if (*countdown > 0 && length > 0) {
      *factor = f32(*countdown) / f32(length);
      *fade = true;
    } else {
      *phase = P2::PHASE_DEAD;
    }
  } else if (*phase != P2::PHASE_LIFE) {
    *phase = P2::PHASE_DEAD;
  }
  if (*phase == P2::PHASE_DEAD) *factor = 0.0f;
  return *phase != P2::PHASE_DEAD;
}

// The frame of a track's last key, for a track that holds one.
bool lastKeyFrame(const Track& t, u32 keySize, u32* frame) {
  // The header and all keys must fit into the track's size before the last key is read. The sum is
  // made in 64 bits so that a huge key count cannot wrap around and pass.
  if (!t.data || t.size < nEffectTrack::HEADER_SIZE) return false;
  const u32 n = nEffectTrack::keyCount(kxRead32(t.data));
  if (n == 0 || u64(nEffectTrack::HEADER_SIZE) + u64(n) * keySize > t.size) return false;
  *frame = kxRead32(t.data + nEffectTrack::HEADER_SIZE + u64(n - 1) * keySize);
  return true;
}

bool life(Step& s) {
  cEffect2DEmitter* e = s.e;
  const u32 mode = e->mLifeMode;
  // Without a life mode or a life area this step does not end the particle; other steps still can.
  if (mode < 1 || mode > 8 || !e->mLifeAreaOffset) return true;
  u8* area = s.area(e->mLifeAreaOffset);
  if (mode <= 2 || mode == 5 || mode == 6) return lifePhased(s, reinterpret_cast<P2::LifePhased*>(area));
  const bool held = e->isHolding();
  bool fade = false;
  f32 factor;
  bool alive;
  f32 weight;
  const cLifeBlock L(e->mpOwner->getEffect2D()->getLifeBlock(e->mEntryIndex), mode);
  if (mode <= 4) {
    auto* a = reinterpret_cast<P2::LifeFade*>(area);
    alive = releaseFactor(&a->phase, &a->countdown, a->length, held, &factor, &fade);
    const Track t = L.fadeWeightTrack();
    // These modes get their weight from the track alone, so a particle without one ends here.
    if (!t.data) {
      a->weight = 0.0f;
      alive = false;
    } else if (s.animated(P::ANIM_FADE_TRACK)) {
      a->weight = std::fmax(0.0f, factor * s.evalFloat(t, a->random));
      fade = true;
      u32 last;
      // A fade track that does not loop ends the particle once its last key is reached and the
      // weight is 0. A track that ends above 0 keeps it alive until the release.
      if (!nEffectTrack::isLoop(kxRead32(t.data)) && lastKeyFrame(t, nEffectTrack::KEY_FLOAT, &last) &&
          s.time(t) >= last && a->weight == 0.0f)
        alive = false;
    }
    weight = a->weight;
  } else {
    auto* a = reinterpret_cast<P2::LifeCurve*>(area);
    alive = releaseFactor(&a->phase, &a->countdown, a->fadeOut, held, &factor, &fade);
    ++a->age;
    const bool closed = a->curve.closed != 0;
    // A closed curve starts over: with a length of 60, age 60 becomes 0. An open curve lets the
    // age run on, and the particle ends below once the length is passed with a weight of 0.
    if (closed && a->length > 0 && a->age >= a->length) a->age = u16(a->age % a->length);
    const f32 x = a->length ? f32(a->age) / f32(a->length) : 1.0f;
    a->weight = std::fmax(0.0f, factor * nEffectTrack::evalUnitCurve(a->curve, x));
    fade = true;
    if (!closed && a->age >= a->length && a->weight == 0.0f) alive = false;
    weight = a->weight;
  }
  if (fade) s.p->mStepFlags |= P::STEP_LIFE_FADE;
  s.common()->lifeWeight = weight;
  return alive;
}

bool animation(Step& s, P2::Anim* a) {
  // The last position is kept just under the next whole number, so cutting off the fraction still
  // gives lastFrame.
  const f32 m = f32(a->frameCount), last = f32(a->lastFrame) + kLastFrameFraction;
  const bool loop = a->flags & ANIM_LOOP, dieAtEnd = a->flags & ANIM_DIE_AT_END;
  f32 frame = a->frame[s.prev];
  bool stepped = a->flags & ANIM_ON;
  if (s.animated(P::ANIM_ANIM_TRACK)) {
    const Track t = s.particle.animTrack();
    const f32 v = s.evalFloat(t, a->random);
    // The track gives either a speed, which is then stepped like a stored one, or the frame
    // itself, which must not be advanced again.
    if (s.particle.animTrackGivesSpeed()) {
      a->speed = std::fmax(0.0f, v);
      stepped = true;
    } else {
      frame = std::fmin(std::fmax(v, 0.0f), s.particle.animFrameMax());
      stepped = false;
      if (loop) {
        if (frame < 0.0f) frame += m;
        if (frame >= m) frame -= m;
      } else if (frame < 0.0f || frame >= m) {
        frame = frame < 0.0f ? 0.0f : last;
        if (dieAtEnd) return false;
      }
    }
  }
  if (stepped && (a->flags & ANIM_ON)) {
    // The stored speed has no direction; the flag gives it the sign. In a loop of 8 frames, 7.5
    // plus a speed of 1 becomes 8.5 and comes back in at 0.5.
    frame += (a->flags & ANIM_BACKWARDS) ? -a->speed : a->speed;
    if (loop) {
      if (frame < 0.0f) frame += m;
      else if (frame >= m) frame -= m;
    } else if (frame < 0.0f || frame > last) {
      // Without a loop the pattern stops at the end it ran into, or ends the particle if it is set
      // to die there.
      frame = frame < 0.0f ? 0.0f : last;
      if (dieAtEnd) return false;
    }
  }
  // The stored frame is the start of the next step, so a NaN or infinity would otherwise stay for
  // good.
  if (!std::isfinite(frame)) frame = 0.0f;
  a->frame[s.cur] = frame;
  return true;
}

void shade(Step& s) {
  P2::Shade* sh = &s.common()->shade;
  if (s.animated(P::ANIM_SHADE_TRACK)) {
    // The shade is kept with 8 fraction bits: 1.5 becomes 384. The value is held to 0 to 127, and
    // NaN becomes 0 through fmax.
    const f32 v = std::fmin(std::fmax(s.evalFloat(s.particle.shadeTrack(), sh->random), 0.0f), 127.0f);
    sh->base = u32(v * 256.0f);
  }
  sh->state[s.cur] = sh->base;
}

KxColor trackColor(const Step& s, const Track& t, u16 random) {
  const u32 w = nEffectTrack::evalKeyTrackColor(t.data, t.size, s.time(t), random);
  return KxColor(u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24));
}

void color(Step& s, P2::Color* c, const Track& t, u16 random, u32 flag) {
  // The base keeps the colour without the fade and the state gets the faded one. Fading the base
  // itself would multiply the weights of successive steps together.
  if (s.animated(flag)) c->base = trackColor(s, t, random);
  const bool fade = s.p->mStepFlags & P::STEP_LIFE_FADE;
  c->state[s.cur] = fade ? nEffect2DBirth::fadeColor(c->base, s.common()->lifeWeight, s.e->mLifeMode) : c->base;
}

void colors(Step& s, P2::Colors* c, u32 gradient) {
  color(s, &c->head, s.particle.colorTrack(), c->headRandom, P::ANIM_COLOR_TRACK);
  if (gradient) {
    color(s, &c->tail, s.particle.tailColorTrack(), c->tailRandom, P::ANIM_TAIL_COLOR_TRACK);
  } else {
    // Without a gradient the tail repeats the head, so whatever reads both ends finds a valid
    // colour in each.
    c->tail.base = c->head.base;
    c->tail.state[s.cur] = c->head.state[s.cur];
  }
}

bool scale(Step& s) {
  P2::Common* c = s.common();
  if (s.animated(P::ANIM_SCALE_TRACK)) {
    // The field scaleSpeed has two uses: with a track it is the argument passed to the evaluation,
    // otherwise the amount added per step.
    c->scale = s.evalFloat(s.particle.scaleTrack(), c->scaleSpeed);
  } else if (s.animated(P::ANIM_SCALE_SPEED)) {
    c->scale += c->scaleSpeed;
    // A scale shrunk to 0 ends the particle. The negated test catches NaN as well.
    if (!(c->scale > 0.0f)) return false;
    c->scaleSpeed *= s.particle.scaleSpeedFactor();
  }
  return true;
}

bool sprite(Step& s, P2::Sprite* sp) {
  const cParticleBlock& Pb = s.particle;
  f32 w = sp->baseWidth, h = sp->baseHeight;
  if (s.animated(P::ANIM_SIZE_TRACK)) {
    const KxVector2 v = s.evalVector2(Pb.spriteSizeTrack(), sp->widthSpeed, sp->heightSpeed);
    // A size from a track may drop to 0 and come back, so it is clamped; a size driven to 0 by its
    // speed ends the particle.
    w = std::fmax(0.0f, v.x);
    h = std::fmax(0.0f, v.y);
  } else if (s.animated(P::ANIM_SIZE_SPEED)) {
    w += sp->widthSpeed;
    if (!(w > 0.0f)) return false;
    h += sp->heightSpeed;
    if (!(h > 0.0f)) return false;
  }
  sp->baseWidth = w;
  sp->baseHeight = h;
  // The bases stay without the scale, so it is applied once per state and does not build up.
  sp->width[s.cur] = w * sp->common.scale;
  sp->height[s.cur] = h * sp->common.scale;
  if (s.animated(P::ANIM_ROTATION_TRACK)) {
    sp->rotation[s.cur] = s.evalFloat(Pb.spriteRotationTrack(), sp->rotationSpeed);
  } else if (s.animated(P::ANIM_ROTATION_SPEED)) {
    sp->rotation[s.cur] = sp->rotation[s.prev] + sp->rotationSpeed;
    sp->rotationSpeed *= Pb.spriteRotationFactor();
  } else {
    sp->rotation[s.cur] = sp->rotation[s.prev];
  }
  return true;
}

// One ribbon end's width; false when its speed drove it to 0.
bool width(Step& s, P2::Width* w, const Track& t, u32 trackFlag, u32 speedFlag) {
  if (s.animated(trackFlag)) {
    w->base = std::fmax(0.0f, s.evalFloat(t, w->speed));
  } else if (s.animated(speedFlag)) {
    w->base += w->speed;
    if (!(w->base > 0.0f)) return false;
  }
  w->state[s.cur] = w->base * s.common()->scale;
  return true;
}

bool ribbonWidths(Step& s, P2::Ribbon* r) {
  // The head is checked first, and if it has shrunk away the tail is not touched.
  if (!width(s, &r->headWidth, s.particle.ribbonHeadWidthTrack(), P::ANIM_HEAD_WIDTH_TRACK,
             P::ANIM_HEAD_WIDTH_SPEED))
    return false;
  if (r->widthMode)
    return width(s, &r->tailWidth, s.particle.ribbonTailWidthTrack(), P::ANIM_TAIL_WIDTH_TRACK,
                 P::ANIM_TAIL_WIDTH_SPEED);
  r->tailWidth.state[s.cur] = r->headWidth.state[s.cur];
  return true;
}

KxVector2 rotate(const KxVector2& v, f32 c, f32 sn) { return KxVector2(v.x * c - v.y * sn, v.x * sn + v.y * c); }

// The angle the figure and ray points turn by besides their own.
f32 directionAngle(const Step& s) {
  // The flag is set by the motion step, so motion has to run earlier in the same update.
  if (!(s.p->mStepFlags & P::STEP_START_DIRECTION) || s.e->mMotionMode > 3) return 0.0f;
  // Reads the first vector of the motion area as the direction, so the motion layouts that set the
  // flag must begin with it.
  const auto* d = reinterpret_cast<const KxVector2*>(s.area(s.e->mMotionAreaOffset));
  return std::atan2(d->y, d->x);
}

bool points(Step& s, P2::Common* c) {
  const u32 n = c->pointCount;
  if (!n || !s.e->mPointAreaOffset) return true;
  u8* area = s.area(s.e->mPointAreaOffset);
  const cPointShapeBlock S = s.particle.pointShape();
  if (c->pointShape == SHAPE_TRAIL) {
    auto* offsets = reinterpret_cast<KxVector2*>(area);
    // A trail's area holds the offsets of both states and behind them the last n positions, newest
    // first.
    KxVector2* history = offsets + 2 * n;
    // Runs from the back so that no position is overwritten before it has moved on: a, b, c
    // becomes a, a, b, and the new position then takes the first place.
    for (u32 i = n - 1; i > 0; --i) history[i] = history[i - 1];
    history[0] = c->pos[s.cur];
    KxVector2* out = offsets + s.cur * n;
    // Offsets are relative to the newest position, so the first is zero and the others reach back
    // along the path.
    for (u32 i = 0; i < n; ++i) out[i] = history[i] - history[0];
    return true;
  }
  KxVector2* out;
  f32 angle;
  if (c->pointShape == SHAPE_FIGURE) {
    auto* f = reinterpret_cast<P2::PointsFigure*>(area);
    if (s.animated(P::ANIM_SIZE_TRACK))
      f->size = s.evalVector2(S.figureSizeTrack(), f->sizeSpeed.x, f->sizeSpeed.y);
    else if (s.animated(P::ANIM_SIZE_SPEED))
      f->size = f->size + f->sizeSpeed;
    if (s.animated(P::ANIM_ROTATION_TRACK)) {
      f->angle = s.evalFloat(S.figureAngleTrack(), f->angularSpeed);
    } else if (s.animated(P::ANIM_ROTATION_SPEED)) {
      f->angle += f->angularSpeed;
      f->angularSpeed *= S.figureAngularFactor();
    }
    angle = f->angle;
    out = reinterpret_cast<KxVector2*>(area + sizeof *f) + s.cur * n;
    const f32 turn = angle + directionAngle(s), cs = kxCos(turn), sn = kxSin(turn);
    const KxVector2 size(f->size.x * c->scale, f->size.y * c->scale);
    for (u32 i = 0; i < n; ++i) {
      const KxVector2 u = S.figurePoint(i);
      // The point is sized before it is turned, so width and height follow the figure's own axes.
      out[i] = rotate(KxVector2(size.x * u.x, size.y * u.y), cs, sn);
    }
    return true;
  }
  auto* r = reinterpret_cast<P2::PointsRay*>(area);
  if (s.animated(P::ANIM_LENGTH_TRACK)) {
    r->length = s.evalFloat(S.rayLengthTrack(), r->lengthSpeed);
  } else if (s.animated(P::ANIM_LENGTH_SPEED)) {
    r->length += r->lengthSpeed;
    // As with the scale, a length driven to 0 by its speed ends the particle; a length from a
    // track is not tested.
    if (!(r->length > 0.0f)) return false;
  }
  if (s.animated(P::ANIM_ROTATION_TRACK)) {
    r->angle = s.evalFloat(S.rayAngleTrack(), r->angularSpeed);
  } else if (s.animated(P::ANIM_ROTATION_SPEED)) {
    r->angle += r->angularSpeed;
    r->angularSpeed *= S.rayAngularFactor();
  }
  out = reinterpret_cast<KxVector2*>(area + sizeof *r) + s.cur * n;
  const f32 turn = r->angle + directionAngle(s), cs = kxCos(turn), sn = kxSin(turn);
  // The points divide the ray into n - 1 equal parts: length 30, scale 1 and 4 points give 0, 10,
  // 20 and 30. A single point would divide by 0 and gets a step of 0.
  const f32 step = n > 1 ? r->length * c->scale / f32(n - 1) : 0.0f;
  for (u32 i = 0; i < n; ++i) out[i] = rotate(KxVector2(f32(i) * step, 0.0f), cs, sn);
  return true;
}

void hook(Step& s, KxColor* colour, u32 count) {
  // Called as the last step of each kind, so the owner is handed the finished colour, shade and
  // position of the current state.
  if (s.e->mControl & cEffect2DEmitter::CONTROL_HOOK_MASK) {
    P2::Common* c = s.common();
    s.e->mpOwner->particleHook(s.e, colour, count, &c->shade.state[s.cur], &c->pos[s.cur]);
  }
}

}  // namespace

bool update(cEffect2DEmitter* e, cEffect2DParticle* p) {
  const rEffect2D* resource = e->mpOwner->getEffect2D();
  // Without a resource or with an unknown kind the particle is kept as it is rather than ended.
  if (!resource || e->mParticleKind > KIND_LINE) return true;
  const cParticleBlock particle(resource->getParticleBlock(e->mEntryIndex), e->mParticleKind);
  Step s{e, p, particle, p->current(), p->previous()};
  if (!motion(s) || !life(s)) return false;
  switch (e->mParticleKind) {
    case KIND_SPRITE: {
      auto* sp = reinterpret_cast<P2::Sprite*>(p);
      if (!animation(s, &sp->anim)) return false;
      shade(s);
      color(s, &sp->color, particle.colorTrack(), sp->colorRandom, P::ANIM_COLOR_TRACK);
      // The scale must come first, because the sprite's width and height are multiplied by it.
      if (!scale(s) || !sprite(s, sp)) return false;
      hook(s, &sp->color.state[s.cur], 1);
      return true;
    }
    case KIND_RIBBON: {
      auto* r = reinterpret_cast<P2::Ribbon*>(p);
      if (!animation(s, &r->anim)) return false;
      shade(s);
      colors(s, &r->colors, r->colorMode);
      if (!scale(s) || !ribbonWidths(s, r) || !points(s, &r->common)) return false;
      hook(s, &r->colors.head.state[s.cur], 2);
      return true;
    }
    case KIND_STRIP: {
      auto* st = reinterpret_cast<P2::Strip*>(p);
      if (!animation(s, &st->anim)) return false;
      shade(s);
      colors(s, &st->colors, st->colorMode);
      if (!scale(s) || !points(s, &st->common)) return false;
      hook(s, &st->colors.head.state[s.cur], 2);
      return true;
    }
    // Lines are the one kind that gets here, as larger numbers were turned away above. They have
    // no pattern, so no animation can end them.
    default: {
      auto* l = reinterpret_cast<P2::Line*>(p);
      shade(s);
      colors(s, &l->colors, l->colorMode);
      if (!scale(s) || !points(s, &l->common)) return false;
      hook(s, &l->colors.head.state[s.cur], 2);
      return true;
    }
  }
}

}  // namespace nEffect2DUpdate
