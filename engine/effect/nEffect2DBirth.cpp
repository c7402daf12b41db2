/*
 * Fills in a new particle: birth() wraps the settings blocks of the emitter's entry in a Birth and
 * passes it through the steps. spawn() gives position, offset and start direction, life() the
 * weight that colours are faded by, motion() the movement, and the branch for the particle kind
 * then adds pattern, shade, colour, size and points. Later steps read what earlier ones stored,
 * and the draws advance the emitter's random state, so the order of the steps is part of the
 * result. Values that go on changing after birth are marked in the particle's mAnimatedFlags.
 */
#include "engine/effect/nEffect2DBirth.h"

#include <cmath>
#include <cstring>

#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/cEffect2DParticle.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"

using namespace nEffect2D;
namespace P2 = nEffect2DParticle;
using Track = cEffectPayload::Track;

namespace nEffect2DBirth {

namespace {

constexpr f32 kPi = 3.14159265358979f;
// The single-precision epsilon: an offset shorter than this is not divided by its length.
constexpr f32 kShortest = 1.1920929e-7f;

// The blocks of the particle's entry, and the random draws in their order.
struct Birth {
  cEffect2DEmitter* e;
  cEffect2DParticle* p;
  cEmitterBlock emitter;
  cParticleBlock particle;
  cLifeBlock life;
  cMotionBlock motion;
  // Set by spawn() for a start direction setting and by motion() in modes 1 and 2; direction()
  // blends by it and directionAngle() returns 0 without it.
  bool hasDirection = false;
  KxVector2 startDirection, offset;

  // Each call advances the emitter's random state, so a draw added, dropped or moved changes the
  // values of those after it.
  f32 r() { return e->nextRandomFloat(); }
  u32 word() { return e->nextRandom(); }
  // Takes a random number even when the range is 0, so editing a range does not shift the later
  // draws.
  f32 draw(const RangedF& v) { return v.base + v.range * r(); }
  // A ranged integer, kept to the 16 bits the areas hold.
  u32 drawInt(u32 ranged) {
    // The base is the low half and the range the high half: 0x0003000A gives 10 + w % 4, so 10 to
    // 13. The word is drawn even for a range of 0, and a sum above 0xffff is held there.
    const u32 base = ranged & 0xffff, range = ranged >> 16, w = word();
    const u32 v = range ? base + w % (range + 1) : base;
    return v > 0xffff ? 0xffff : v;
  }
  // The age is 0 because the particle is just being born; tracks timed by the emitter, its owner
  // or the effect system do not use it.
  u32 time(const Track& t) const { return trackTime(e, t.data, t.size, 0); }
  f32 evalFloat(const Track& t, f32 c) const { return nEffectTrack::evalKeyTrackFloat(t.data, t.size, time(t), c); }
  KxVector2 evalVector2(const Track& t, f32 cx, f32 cy) const {
    return nEffectTrack::evalKeyTrackVector2(t.data, t.size, time(t), cx, cy);
  }
  // A track animates over the particle's life unless its sign bit fixes it at birth.
  static bool animates(const Track& t) { return t.data && !isBirthTrack(t); }
  u8* area(u32 offset) const { return reinterpret_cast<u8*>(p) + offset; }
};

// A float as the unsigned fixed-point value of its truncation; 0 where the
// integer cannot hold it.
u32 truncU32(f32 v) { return v >= 0.0f && v < 4294967040.0f ? u32(v) : 0; }

KxVector2 rotate(const KxVector2& v, f32 c, f32 s) { return KxVector2(v.x * c - v.y * s, v.x * s + v.y * c); }

// Red sits in the lowest byte and alpha in the highest, so 0x80FF0000 is blue 255 with alpha 128.
// toWord() is the exact inverse.
KxColor fromWord(u32 w) { return KxColor(u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24)); }
u32 toWord(KxColor c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24; }

void spawn(Birth& b) {
  const cEmitterBlock& E = b.emitter;
  KxVector2 offset;
  const u32 area = E.spawnArea();
  // For other spawn areas the offset stays as constructed and no random number is drawn.
  if (area >= SPAWN_BOX_X && area <= SPAWN_ELLIPSE) {
    const u32 n = E.orderedCount();
    f32 t;
    if (n) {
      // Ordered spawning spreads the particles evenly by index. With n = 4 an ellipse gets t = 0,
      // 0.25, 0.5, 0.75, as t = 1 would repeat the first angle, while a box has two separate ends
      // and also gets 1. The sum is 64-bit so that n + 1 cannot wrap to 0.
      const u64 d = area == SPAWN_ELLIPSE ? u64(n) : u64(n) + 1;
      t = f32(b.p->mSpawnIndex % d) / f32(n);
    } else {
      t = b.r();
    }
    const Track track = E.spawnAreaTrack();
    if (area == SPAWN_ELLIPSE) {
      const f32 angle = 2.0f * kPi * t;
      // A draw of 0 gives k = 1, 0.5 gives about 0.29 and 1 gives 0. The values crowd toward 0, so
      // particles gather near spawnSize() and thin out toward the far side of the ring.
      const f32 k = 1.0f - kxSin(b.r() * kPi * 0.5f);
      const KxVector2 radii = track.data ? b.evalVector2(track, k, k)
                                         : KxVector2(E.spawnSize().x + k * E.spawnRing().x,
                                                     E.spawnSize().y + k * E.spawnRing().y);
      offset = KxVector2(kxCos(angle) * radii.x, kxSin(angle) * radii.y);
    } else {
      const f32 other = b.r();
      const KxVector2 size = track.data ? b.evalVector2(track, 0.0f, 0.0f) : E.spawnSize();
      // 2t - 1 maps 0..1 to -1..1, so the size is half the box's extent. The ordered coordinate
      // runs along x for SPAWN_BOX_X and along y otherwise; the other one is always random.
      offset = area == SPAWN_BOX_X ? KxVector2((2 * t - 1) * size.x, (2 * other - 1) * size.y)
                                   : KxVector2((2 * other - 1) * size.x, (2 * t - 1) * size.y);
    }
    offset = rotate(offset, b.e->mRotation.m[0][0], b.e->mRotation.m[0][1]);
  }
  const u32 start = E.startDirection();
  // Any non-zero setting marks the particle as having a start direction, but a vector is worked
  // out only for out and in.
  if (start) {
    b.hasDirection = true;
    b.p->mStepFlags |= cEffect2DParticle::STEP_START_DIRECTION;
    const f32 l = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (start == DIRECTION_OUT || start == DIRECTION_IN) {
      // A particle at the centre has no outward direction; its tiny offset is kept rather than
      // divided by nearly nothing.
      b.startDirection = l >= kShortest ? offset * (1.0f / l) : offset;
      if (start == DIRECTION_IN) b.startDirection = b.startDirection * -1.0f;
    }
  }
  b.offset = offset;
  // The particle is addressed as a Sprite whatever its kind, so common must stay at the same place
  // in the struct of every kind.
  auto* common = &reinterpret_cast<P2::Sprite*>(b.p)->common;
  // Position, like the other paired states, has two slots, of which current() picks one. Birth
  // fills both alike so that neither holds leftovers.
  common->pos[0] = common->pos[1] = b.e->mOrigin + offset;
}

f32 life(Birth& b) {
  const u32 mode = b.e->mLifeMode;
  // Without a life area there is nowhere to keep a record, and a weight of 1 leaves the colours
  // unfaded.
  if (!b.e->mLifeAreaOffset) return 1.0f;
  const cLifeBlock& L = b.life;
  if (L.isPhased()) {
    auto* a = reinterpret_cast<P2::LifePhased*>(b.area(b.e->mLifeAreaOffset));
    // Fade-in, life and fade-out are drawn in this order whichever phase the particle starts in,
    // since the start phase below depends on which of them are 0.
    const u32 fadeIn = b.drawInt(L.view().read32(0));
    u32 lifeFrames;
    if (const Track t = L.lifeTrack(); t.data) {
      const u32 v = nEffectTrack::evalKeyTrackInt(t.data, t.size, b.time(t), b.word());
      lifeFrames = v > 0xffff ? 0xffff : v;
    } else {
      lifeFrames = b.drawInt(L.view().read32(4));
    }
    const u32 fadeOut = b.drawInt(L.view().read32(8));
    a->fadeIn = u16(fadeIn);
    a->life = u16(lifeFrames);
    a->fadeOut = u16(fadeOut);
    a->holdLimit = u16(L.holdLimit());
    a->held = b.e->isHolding() ? 1 : 0;
    if (mode == 5 || mode == 6) {
      const u32 delay = b.drawInt(L.view().read32(16));
      // A delay of 0 still counts as one frame, during which the weight is 0.
      a->counter = u16(delay ? delay : 1);
      a->phase = P2::PHASE_DELAY;
      a->weight = 0.0f;
    } else if (fadeIn) {
      a->phase = P2::PHASE_FADE_IN;
      a->counter = 0;
      // The fade starts one step above 0: a fade-in of 3 frames begins at 1/4, with the counter
      // going up from 0.
      a->weight = 1.0f / f32(fadeIn + 1);
    } else if (lifeFrames) {
      a->phase = P2::PHASE_LIFE;
      a->counter = u16(lifeFrames);
      a->weight = 1.0f;
    } else {
      // With neither fade-in nor life the particle starts fading out from full weight, over at
      // least one frame.
      a->phase = P2::PHASE_FADE_OUT;
      a->counter = u16(fadeOut ? fadeOut : 1);
      a->weight = 1.0f;
    }
    return a->weight;
  }
  if (mode == 3 || mode == 4) {
    auto* a = reinterpret_cast<P2::LifeFade*>(b.area(b.e->mLifeAreaOffset));
    a->length = a->countdown = u16(b.drawInt(L.view().read32(0)));
    a->phase = P2::PHASE_LIFE;
    a->weight = 0.0f;
    if (const Track t = L.fadeWeightTrack(); t.data) {
      // The draw is stored because an animating track has to be evaluated again later with the
      // same random number, or the weight would jump.
      a->random = b.r();
      a->weight = std::fmax(0.0f, b.evalFloat(t, a->random));
      if (Birth::animates(t)) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_FADE_TRACK;
    }
    return a->weight;
  }
  auto* a = reinterpret_cast<P2::LifeCurve*>(b.area(b.e->mLifeAreaOffset));
  // When the block cannot supply a whole curve, the record gets a zeroed one instead of whatever
  // the particle's memory held.
  if (const u8* curve = L.view().at(0, sizeof(nEffectTrack::UnitCurve)))
    std::memcpy(&a->curve, curve, sizeof a->curve);
  else
    std::memset(&a->curve, 0, sizeof a->curve);
  a->length = u16(b.drawInt(L.view().read32(32)));
  a->age = 0;
  a->fadeOut = a->countdown = u16(b.drawInt(L.view().read32(36)));
  a->phase = P2::PHASE_LIFE;
  a->weight = nEffectTrack::evalUnitCurve(a->curve, 0.0f);
  return a->weight;
}

// The motion angle's direction, blended with the start direction.
KxVector2 direction(Birth& b, f32 angle, bool fromAnimatingTrack) {
  KxVector2 d(kxCos(angle), kxSin(angle));
  if (b.hasDirection && !fromAnimatingTrack) {
    // The random number is drawn only when there is something to blend. The result is not made
    // unit again: two directions at right angles with k = 0.5 give a length of about 0.71, and the
    // velocity in motion() shrinks with it.
    const f32 k = b.draw(b.emitter.directionWeight());
    d = b.startDirection * k + d * (1.0f - k);
  }
  return d;
}

void motion(Birth& b) {
  const u32 mode = b.e->mMotionMode;
  u8* area = b.area(b.e->mMotionAreaOffset);
  const cMotionBlock& M = b.motion;
  if (mode == 0) {
    auto* a = reinterpret_cast<P2::MotionStill*>(area);
    a->direction = b.startDirection;
    a->offset = b.offset;
  } else if (mode == 1 || mode == 2) {
    auto* a = reinterpret_cast<P2::MotionFree*>(area);
    *a = P2::MotionFree{};
    f32 angle;
    bool animating = false;
    // Mode 2 takes its angle and speed from the plain ranges; an empty Track sends it down the
    // same path as mode 1 without a track.
    const Track angleTrack = mode == 1 ? M.angleTrack() : Track{};
    if (angleTrack.data) {
      a->angleRandom = b.r();
      angle = b.evalFloat(angleTrack, a->angleRandom);
      animating = Birth::animates(angleTrack);
      if (animating) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_ANGLE_TRACK;
    } else {
      angle = b.draw(M.angle());
    }
    a->direction = direction(b, angle, animating);
    const Track speedTrack = mode == 1 ? M.speedTrack() : Track{};
    if (speedTrack.data) {
      a->speedRandom = b.r();
      a->speed = b.evalFloat(speedTrack, a->speedRandom);
      if (Birth::animates(speedTrack)) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SPEED_TRACK;
    } else {
      a->speed = b.draw(M.speed());
    }
    a->factor = b.draw(M.acceleration());
    // x and y are drawn in separate statements because the evaluation order of function arguments
    // is unspecified, and one call could swap the two draws.
    a->force = KxVector2(b.draw(M.forceX()), 0.0f);
    a->force.y = b.draw(M.forceY());
    a->velocity = a->direction * a->speed;
    if (mode == 1) {
      a->acceleration = a->direction * a->factor;
      if (const Track drift = M.driftTrack(); drift.data) {
        a->driftRandom[0] = b.r();
        a->driftRandom[1] = b.r();
        a->drift = b.evalVector2(drift, a->driftRandom[0], a->driftRandom[1]);
        if (Birth::animates(drift)) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_DRIFT_TRACK;
      }
    }
    // Set only after direction() has run, so it does not cause a blend there; from here on it lets
    // directionAngle() use the motion's direction.
    b.hasDirection = true;
    b.p->mStepFlags |= cEffect2DParticle::STEP_START_DIRECTION;
  } else if (mode == 3) {
    b.e->mpOwner->initCustomPosition(b.e, b.p, area, b.offset, b.startDirection);
  }
}

void targets(Birth& b, P2::Common* c, u32 flags) {
  for (u32 t = 0; t < 3; ++t) {
    // Slots past the owner's target count are written as 0, so all three are defined. The 64-bit
    // word is stored low half first.
    const u64 w = t < b.e->mpOwner->getTargetCount()
                      ? nEffectHelper::packPatternWord(b.particle.targetValue(t), flags, b.e->mTargetState[t])
                      : 0;
    c->target[t][0] = u32(w);
    c->target[t][1] = u32(w >> 32);
  }
}

void anim(Birth& b, P2::Anim* a) {
  const cParticleBlock& P = b.particle;
  u32 flags = nEffectHelper::choosePatternFlags(P.animFlags(), &b.e->mRandom);
  // Adding 1 makes the range inclusive: base 4 and range 2 give patterns 4, 5 or 6. As in
  // drawInt(), a word is used up even for a range of 0.
  const u32 pattern = P.patternBase() + b.word() % (P.patternRange() + 1);
  const u32 start = P.startFrameBase() + b.word() % (P.startFrameRange() + 1);
  f32 frame = f32(start), speed = P.animSpeed();
  a->random = 0.0f;
  if (const Track t = P.animTrack(); t.data) {
    a->random = b.r();
    const f32 v = b.evalFloat(t, a->random);
    // One track serves two purposes: it replaces either the speed, which is then not negative, or
    // the start frame, held between 0 and animFrameMax(). The other keeps its plain setting.
    if (P.animTrackGivesSpeed()) {
      speed = std::fmax(0.0f, v);
    } else {
      frame = std::fmin(std::fmax(v, 0.0f), P.animFrameMax());
    }
    // A track that goes on after birth needs the animation running, so these flags are forced on
    // whatever the settings chose. targets() receives them afterwards.
    if (Birth::animates(t)) {
      b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_ANIM_TRACK;
      flags |= ANIM_ON | ANIM_ALWAYS_BLEND;
    }
  }
  // A missing pattern set, or one of no frames, counts as one frame.
  const auto* set = kxCast<rEffectAnim>(rEffect2D::getEntryAnim(b.e->mpEntryResource));
  u32 frames = set ? set->getFrameNum(pattern) : 1;
  if (frames == 0) frames = 1;
  if (frames > 0xffff) frames = 0xffff;
  a->flags = u16(flags);
  a->pattern = u16(pattern);
  a->frameCount = u16(frames);
  a->lastFrame = u16(frames - 1);
  // Whole loops are dropped and the sign is kept: with 4 frames a speed of 9.5 becomes 1.5 and -5
  // becomes -1. An infinite or NaN speed would make fmod() return NaN, so it becomes 0.
  a->speed = std::isfinite(speed) ? std::fmod(speed, f32(frames)) : 0.0f;
  a->frame[0] = a->frame[1] = frame;
}

void shade(Birth& b, P2::Shade* s) {
  const cParticleBlock& P = b.particle;
  f32 v;
  s->random = 0.0f;
  if (const Track t = P.shadeTrack(); t.data) {
    s->random = b.r();
    v = std::fmin(std::fmax(b.evalFloat(t, s->random), 0.0f), 127.0f);
    if (Birth::animates(t)) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SHADE_TRACK;
  } else {
    v = b.draw(P.shade());
  }
  // Fixed point with 8 fraction bits: 1.5 becomes 384. A negative value from the plain range ends
  // up as 0 in truncU32().
  s->state[0] = s->state[1] = s->base = truncU32(v * 256.0f);
}

// A colour from a track or the pair, and its faded states; the random kept.
void color(Birth& b, P2::Color* c, u16* random, const Track& track, KxColor a, KxColor bColor, u32 flag) {
  KxColor base;
  *random = 0;
  if (track.data) {
    const u32 w = b.word();
    // Spreads the word over 0 to 256, where 256 stands for a full 1: 0x1FF gives 255, 0x100 gives
    // 256 and 0x200 gives 0. Since 256 does not fit in a byte, the random is kept as 16 bits.
    const u32 coefficient = (w & 0xff) ? (w & 0xff) : (w & 0x100);
    *random = u16(coefficient);
    base = fromWord(nEffectTrack::evalKeyTrackColor(track.data, track.size, b.time(track), coefficient));
    if (Birth::animates(track)) b.p->mAnimatedFlags |= flag;
  } else {
    base = chooseColor(b.e, b.e->mColorMode, a, bColor);
  }
  c->base = base;
  // birth() must have stored the life weight before this. The base stays unfaded, so that a later
  // fade does not build on an already faded colour.
  const f32 weight = reinterpret_cast<P2::Sprite*>(b.p)->common.lifeWeight;
  c->state[0] = c->state[1] = fadeColor(base, weight, b.e->mLifeMode);
}

void colors(Birth& b, P2::Colors* c, u32 gradient) {
  const cParticleBlock& P = b.particle;
  color(b, &c->head, &c->headRandom, P.colorTrack(), b.e->mColor[0], b.e->mColor[1],
        cEffect2DParticle::ANIM_COLOR_TRACK);
  if (gradient) {
    color(b, &c->tail, &c->tailRandom, P.tailColorTrack(), b.e->mTailColor[0], b.e->mTailColor[1],
          cEffect2DParticle::ANIM_TAIL_COLOR_TRACK);
  } else {
    // Without a gradient the tail copies the head, random included, and uses no draws of its own.
    c->tail = c->head;
    c->tailRandom = c->headRandom;
  }
}

void scale(Birth& b, P2::Common* c) {
  const cParticleBlock& P = b.particle;
  c->scaleSpeed = 0.0f;
  const Track t = P.scaleTrack();
  if (t.data) {
    const f32 r = b.r();
    c->scale = std::fmax(0.0f, b.evalFloat(t, r));
    if (Birth::animates(t)) {
      // With an animating track the speed field holds the track's random number instead of a
      // speed; ANIM_SCALE_TRACK tells the two uses apart. Returning here also skips the speed
      // draw.
      c->scaleSpeed = r;
      b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SCALE_TRACK;
      return;
    }
  } else {
    c->scale = b.draw(P.scale());
  }
  c->scaleSpeed = b.draw(P.scaleSpeed());
  if (c->scaleSpeed != 0.0f) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SCALE_SPEED;
}

// Runs once colour, shade and position are written, and passes pointers into the current slots, so
// the owner can change the values in place.
void hook(Birth& b, KxColor* colour, u32 count, u32* shadeState, KxVector2* pos) {
  if (b.e->mControl & cEffect2DEmitter::CONTROL_HOOK_MASK)
    b.e->mpOwner->particleHook(b.e, colour, count, shadeState, pos);
}

// A ranged float, or a track's value; an animating track keeps its random in
// *speed and sets `trackFlag`, else the speed is drawn and `speedFlag` set
// when it is not 0. Tracks may be clamped at 0.
f32 trackedValue(Birth& b, const Track& t, const RangedF& fixed, const RangedF& speedRange, f32* speed, u32 trackFlag,
                 u32 speedFlag, bool clamp, bool signFlip) {
  // The draws come in the order value, speed, sign, and the sign takes a word only when flipping
  // is on and the speed is not 0. *speed has two meanings, told apart by which of the two flags is
  // set.
  f32 v;
  if (t.data) {
    const f32 r = b.r();
    v = b.evalFloat(t, r);
    if (clamp) v = std::fmax(0.0f, v);
    if (Birth::animates(t)) {
      *speed = r;
      b.p->mAnimatedFlags |= trackFlag;
      return v;
    }
  } else {
    v = b.draw(fixed);
  }
  *speed = b.draw(speedRange);
  if (*speed != 0.0f) {
    b.p->mAnimatedFlags |= speedFlag;
    if (signFlip && (b.word() & 1)) *speed = -*speed;
  }
  return v;
}

void sprite(Birth& b) {
  auto* s = reinterpret_cast<P2::Sprite*>(b.p);
  const cParticleBlock& P = b.particle;
  // A count of 0 says that a sprite has no points; the line kinds fill both fields in
  // lineHeader().
  s->common.pointShape = s->common.pointCount = 0;
  anim(b, &s->anim);
  targets(b, &s->common, s->anim.flags);
  shade(b, &s->common.shade);
  color(b, &s->color, &s->colorRandom, P.colorTrack(), b.e->mColor[0], b.e->mColor[1],
        cEffect2DParticle::ANIM_COLOR_TRACK);
  hook(b, &s->color.state[b.p->current()], 1, &s->common.shade.state[b.p->current()], &s->common.pos[b.p->current()]);
  scale(b, &s->common);
  f32 w, h;
  s->widthSpeed = s->heightSpeed = 0.0f;
  const Track size = P.spriteSizeTrack();
  bool drawSpeeds = true;
  if (size.data) {
    const f32 r1 = b.r(), r2 = b.r();
    const KxVector2 v = b.evalVector2(size, r1, r2);
    w = std::fmax(0.0f, v.x);
    h = std::fmax(0.0f, v.y);
    if (Birth::animates(size)) {
      // The speed fields carry the two random numbers for re-evaluating the track, so no speeds
      // may be drawn over them below.
      s->widthSpeed = r1;
      s->heightSpeed = r2;
      b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SIZE_TRACK;
      drawSpeeds = false;
    }
  } else {
    w = b.draw(P.spriteWidth());
    h = b.draw(P.spriteHeight());
  }
  if (drawSpeeds) {
    s->widthSpeed = b.draw(P.spriteWidthSpeed());
    s->heightSpeed = b.draw(P.spriteHeightSpeed());
    if (s->widthSpeed != 0.0f || s->heightSpeed != 0.0f) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SIZE_SPEED;
  }
  s->baseWidth = w;
  s->baseHeight = h;
  // The base sizes stay unscaled and only the states carry the scale: a base of 10 with scale 1.5
  // gives 15. scale() must therefore have run already.
  s->width[0] = s->width[1] = w * s->common.scale;
  s->height[0] = s->height[1] = h * s->common.scale;
  const f32 rotation = trackedValue(b, P.spriteRotationTrack(), P.spriteRotation(), P.spriteRotationSpeed(),
                                    &s->rotationSpeed, cEffect2DParticle::ANIM_ROTATION_TRACK,
                                    cEffect2DParticle::ANIM_ROTATION_SPEED, false, P.spriteSignFlip());
  s->rotation[0] = s->rotation[1] = rotation;
}

void width(Birth& b, P2::Width* w, const Track& t, const RangedF& fixed, const RangedF& speed, u32 trackFlag,
           u32 speedFlag, f32 scaleValue) {
  // Widths from a track are clamped at 0 and their speed is never flipped. As with sprites, the
  // scale goes into the states and not into the base.
  w->base = trackedValue(b, t, fixed, speed, &w->speed, trackFlag, speedFlag, true, false);
  w->state[0] = w->state[1] = w->base * scaleValue;
}

// The angle of the particle's direction, 0 without one.
f32 directionAngle(const Birth& b) {
  if (!b.hasDirection || b.e->mMotionMode > 3) return 0.0f;
  // Takes the start of the motion area as the direction, so direction must stay the first member
  // of the motion structs and motion() must have run.
  const auto* d = reinterpret_cast<const KxVector2*>(b.area(b.e->mMotionAreaOffset));
  return std::atan2(d->y, d->x);
}

void points(Birth& b, P2::Common* c) {
  const u32 n = c->pointCount;
  // The count comes from lineHeader(), which has to be called before this.
  if (!n || !b.e->mPointAreaOffset) return;
  u8* area = b.area(b.e->mPointAreaOffset);
  const cPointShapeBlock S = b.particle.pointShape();
  const KxVector2 at = c->pos[0];
  if (c->pointShape == SHAPE_TRAIL) {
    auto* offsets = reinterpret_cast<KxVector2*>(area);
    // A trail's area holds 2n offsets followed by n positions. All start at the particle, so the
    // trail has no length at birth.
    for (u32 i = 0; i < 2 * n; ++i) offsets[i] = KxVector2();
    for (u32 i = 0; i < n; ++i) offsets[2 * n + i] = at;
    return;
  }
  KxVector2* offsets;
  f32 angle;
  // Uses offsets and angle by reference, so both must be set before it is called. Each point is
  // turned by its own angle plus that of the particle's direction, and written to both sets, at i
  // and at n + i.
  auto place = [&](auto pointAt) {
    const f32 turn = angle + directionAngle(b);
    const f32 cs = kxCos(turn), sn = kxSin(turn);
    for (u32 i = 0; i < n; ++i) offsets[i] = offsets[n + i] = rotate(pointAt(i), cs, sn);
  };
  if (c->pointShape == SHAPE_FIGURE) {
    auto* f = reinterpret_cast<P2::PointsFigure*>(area);
    // The points lie directly behind the header struct, here and for the ray.
    offsets = reinterpret_cast<KxVector2*>(area + sizeof *f);
    f->sizeSpeed = KxVector2();
    bool speeds = true;
    if (const Track t = S.figureSizeTrack(); t.data) {
      const f32 r1 = b.r(), r2 = b.r();
      const KxVector2 v = b.evalVector2(t, r1, r2);
      f->size = KxVector2(std::fmax(0.0f, v.x), std::fmax(0.0f, v.y));
      if (Birth::animates(t)) {
        f->sizeSpeed = KxVector2(r1, r2);
        b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SIZE_TRACK;
        speeds = false;
      }
    } else {
      // Split into two statements, like the force in motion(), to fix that x is drawn before y.
      const f32 x = b.draw(S.figureSizeX());
      f->size = KxVector2(x, b.draw(S.figureSizeY()));
    }
    if (speeds) {
      const f32 x = b.draw(S.figureSizeXSpeed());
      f->sizeSpeed = KxVector2(x, b.draw(S.figureSizeYSpeed()));
      if (f->sizeSpeed.x != 0.0f || f->sizeSpeed.y != 0.0f) b.p->mAnimatedFlags |= cEffect2DParticle::ANIM_SIZE_SPEED;
    }
    f->angle = angle = trackedValue(b, S.figureAngleTrack(), S.figureAngle(), S.figureAngularSpeed(), &f->angularSpeed,
                                    cEffect2DParticle::ANIM_ROTATION_TRACK, cEffect2DParticle::ANIM_ROTATION_SPEED,
                                    false, S.figureSignFlip());
    const KxVector2 size(f->size.x * c->scale, f->size.y * c->scale);
    place([&](u32 i) {
      const KxVector2 u = S.figurePoint(i);
      return KxVector2(size.x * u.x, size.y * u.y);
    });
    return;
  }
  // Every shape other than trail and figure is handled as a ray.
  auto* r = reinterpret_cast<P2::PointsRay*>(area);
  offsets = reinterpret_cast<KxVector2*>(area + sizeof *r);
  r->length = trackedValue(b, S.rayLengthTrack(), S.rayLength(), S.rayLengthSpeed(), &r->lengthSpeed,
                           cEffect2DParticle::ANIM_LENGTH_TRACK, cEffect2DParticle::ANIM_LENGTH_SPEED, false, false);
  r->angle = angle = trackedValue(b, S.rayAngleTrack(), S.rayAngle(), S.rayAngularSpeed(), &r->angularSpeed,
                                  cEffect2DParticle::ANIM_ROTATION_TRACK, cEffect2DParticle::ANIM_ROTATION_SPEED, false,
                                  S.raySignFlip());
  // A one-point ray has its point at the particle.
  const f32 step = n > 1 ? r->length * c->scale / f32(n - 1) : 0.0f;
  // The points divide the length evenly with the first on the particle: length 30, scale 1 and 4
  // points give 0, 10, 20 and 30 along x before turning.
  place([&](u32 i) { return KxVector2(f32(i) * step, 0.0f); });
}

void lineHeader(Birth& b, P2::Common* c) {
  const cPointHeader h = b.particle.pointHeader();
  c->pointShape = u16(h.shape());
  c->pointCount = u16(h.pointCount());
}

}  // namespace

// The colour faded by the life weight: the alpha for odd life modes, the
// red, green and blue for even ones.
KxColor fadeColor(KxColor c, f32 weight, u32 lifeMode) {
  if (lifeMode < 1 || lifeMode > 8) return c;
  // A weight of 1 becomes 256 and leaves a channel as it is; 0.5 becomes 128, so 200 turns into
  // 200 * 128 / 256 = 100.
  const u32 w = truncU32(weight * 256.0f);
  auto f = [w](u8 ch) { return u8((u32(ch) * w / 256) & 0xff); };
  if (lifeMode & 1) {
    c.a = f(c.a);
  } else {
    c.r = f(c.r);
    c.g = f(c.g);
    c.b = f(c.b);
  }
  return c;
}

u32 trackTime(const cEffect2DEmitter* emitter, const u8* track, u32 size, u32 age) {
  // The time source is read from the track's first word. A track too short to hold one counts as
  // source 0 and follows the particle's age, as do unknown sources.
  const u32 source = track && size >= 4 ? nEffectTrack::timeSource(kxRead32(track)) : 0;
  switch (source) {
    case 1: return emitter->mFrameCounter;
    case 2: case 3: return emitter->mpOwner->getTimer();
    case 4: {
      const sEffect* effects = sEffect::get();
      // The frame count is 0 while no effect system exists.
      return effects ? effects->getFrameCount() : 0;
    }
    default: return age;
  }
}

KxColor chooseColor(cEffect2DEmitter* emitter, u32 mode, KxColor a, KxColor b) {
  // Works on the emitter's own random state, so a choice made here can move the draws that follow.
  return fromWord(nEffectHelper::chooseColor(toWord(a), toWord(b), mode, &emitter->mRandom));
}

void birth(cEffect2DEmitter* e, cEffect2DParticle* p) {
  const rEffect2D* resource = e->mpOwner->getEffect2D();
  // Without a resource there are no settings to read, and the particle is left untouched.
  if (!resource) return;
  const u32 j = e->mEntryIndex;
  Birth b{e,
          p,
          cEmitterBlock(resource->getEmitterBlock(j)),
          cParticleBlock(resource->getParticleBlock(j), e->mParticleKind),
          cLifeBlock(resource->getLifeBlock(j), e->mLifeMode),
          cMotionBlock(resource->getMotionBlock(j)),
          false,
          KxVector2(),
          KxVector2()};
  // motion() needs the offset and start direction found here, and the weight from life() must be
  // in common before a colour is made.
  spawn(b);
  auto* common = &reinterpret_cast<P2::Sprite*>(p)->common;
  common->lifeWeight = life(b);
  motion(b);
  const cPointHeader header = b.particle.pointHeader();
  const u32 cur = p->current();
  switch (e->mParticleKind) {
    case KIND_SPRITE:
      sprite(b);
      break;
    case KIND_RIBBON: {
      auto* r = reinterpret_cast<P2::Ribbon*>(p);
      lineHeader(b, &r->common);
      r->colorMode = u8(header.colorGradientMode());
      r->colorPeak = u8(header.colorGradientPeak());
      r->widthMode = u8(header.widthGradientMode());
      r->widthPeak = u8(header.widthGradientPeak());
      anim(b, &r->anim);
      targets(b, &r->common, r->anim.flags);
      shade(b, &r->common.shade);
      colors(b, &r->colors, r->colorMode);
      hook(b, &r->colors.head.state[cur], 2, &r->common.shade.state[cur], &r->common.pos[cur]);
      scale(b, &r->common);
      const cParticleBlock& P = b.particle;
      width(b, &r->headWidth, P.ribbonHeadWidthTrack(), P.ribbonHeadWidth(), P.ribbonHeadWidthSpeed(),
            cEffect2DParticle::ANIM_HEAD_WIDTH_TRACK, cEffect2DParticle::ANIM_HEAD_WIDTH_SPEED, r->common.scale);
      // Without a width gradient the tail takes the head's width and speed as they are, and its
      // own settings are neither read nor drawn.
      if (r->widthMode)
        width(b, &r->tailWidth, P.ribbonTailWidthTrack(), P.ribbonTailWidth(), P.ribbonTailWidthSpeed(),
              cEffect2DParticle::ANIM_TAIL_WIDTH_TRACK, cEffect2DParticle::ANIM_TAIL_WIDTH_SPEED, r->common.scale);
      else
        r->tailWidth = r->headWidth;
      points(b, &r->common);
      break;
    }
    case KIND_STRIP: {
      auto* s = reinterpret_cast<P2::Strip*>(p);
      lineHeader(b, &s->common);
      s->colorMode = u8(header.colorGradientMode());
      s->colorPeak = u8(header.colorGradientPeak());
      anim(b, &s->anim);
      targets(b, &s->common, s->anim.flags);
      shade(b, &s->common.shade);
      colors(b, &s->colors, s->colorMode);
      hook(b, &s->colors.head.state[cur], 2, &s->common.shade.state[cur], &s->common.pos[cur]);
      scale(b, &s->common);
      points(b, &s->common);
      break;
    }
    case KIND_LINE: {
      auto* l = reinterpret_cast<P2::Line*>(p);
      lineHeader(b, &l->common);
      l->colorMode = u8(header.colorGradientMode());
      l->colorPeak = u8(header.colorGradientPeak());
      // A line has no pattern animation, so its targets are packed with no pattern flags.
      targets(b, &l->common, 0);
      shade(b, &l->common.shade);
      colors(b, &l->colors, l->colorMode);
      hook(b, &l->colors.head.state[cur], 2, &l->common.shade.state[cur], &l->common.pos[cur]);
      scale(b, &l->common);
      points(b, &l->common);
      break;
    }
    default:
      // An unknown kind keeps what spawn(), life() and motion() wrote and gets nothing more.
      break;
  }
}

}  // namespace nEffect2DBirth
