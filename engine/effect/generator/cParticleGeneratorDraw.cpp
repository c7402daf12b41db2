// The values the drawing types give their particles at birth and step every
// frame: texture pattern, shader parameter, size, rotation, 3D scale, UV
// scroll, colours and draw group. Each is drawn once from a base and a
// range, or read from a track of the draw block at the particle's track
// frame; a per-frame track keeps its random and marks the parameter word.
// Every random comes from the second counter, so that the first one (the
// emission's) gives the same positions whatever the types draw.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/KxBytes.h"
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"

namespace P = nDrawParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;
// A track without header bit 31 is read again every frame.

KxVector3 mirrorYZ(const KxVector3& v) { return KxVector3(v.x, -v.y, -v.z); }

// The 24.8 state of a shader value; negative values give 0.

}  // namespace

// ------------------------------------------------------------------ pattern

cPatternStart cParticleGenerator::initPattern(cParticle* p) {
  // The calls below share one counter, so their order is part of the result: a draw added, dropped
  // or moved changes every later value of the particle.
  u32* c = &mRandomIndex2;
  const u64 word = mDraw.u64at(P::PATTERN_WORD);
  u32 flags = u32(word & 0xffff);
  // The random bit is ORed in, so a block that already has bit 9 set keeps it whatever is drawn;
  // the next line does the same for bit 8.
  if (flags & P::PATTERN_RANDOM_MIRROR_V) flags |= (R::nextWord(c) & 1) << 9;
  if (flags & P::PATTERN_RANDOM_MIRROR_U) flags |= (R::nextWord(c) & 1) << 8;
  // A toggle and not a set: a particle already mirrored in U turns back to plain under a mirrored
  // emitter.
  if (isMirrored()) flags ^= P::PATTERN_MIRROR_U;
  cPatternStart s;
  s.flags = u16(flags);
  // Without an animation the flags are the whole answer. Frame, speed and set keep the values
  // cPatternStart begins with, and nothing more is taken from the counter.
  if (!mpEntryRecord || !mpEntryRecord->mpAnim) return s;
  // The word packs flags in bits 0-15, the set in 16-23, its range in 24-31, the start frame in
  // 32-47 and its range in 48-63.
  const u32 start = u32(word >> 32) & 0xffff, startRange = u32(word >> 48);
  const u32 trackAt = mDraw.u16at(P::PATTERN_TRACK);
  if (trackAt && !isLite()) {
    const cEffectPayload::Track t = mDraw.track(trackAt);
    const u32 h = trackHeader(t);
    s.trackRandom = R::nextFloat(c);
    const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), s.trackRandom);
    // Bit 0 of the switch decides what the track means: set, it gives the speed and the start
    // frame is drawn; clear, it gives the frame itself.
    if (mDraw.u8at(P::PATTERN_SWITCH) & 1) {
      // The range is inclusive: start 4 with range 3 gives frames 4 to 7. With range 0 no random
      // is used here, while the branch without a track takes one in any case.
      s.frame = f32(start + (startRange ? R::nextWord(c) % (startRange + 1) : 0));
      s.speed = std::max(v, 0.0f);
      if (perFrame(h)) {
        p->mParam |= P::PARAM_PATTERN_TRACK;
        s.flags |= P::PATTERN_ANIMATE;
      }
    } else {
      s.frame = std::clamp(v, 0.0f, std::max(mDraw.f32at(P::PATTERN_LARGEST), 0.0f));
      s.speed = mDraw.f32at(P::PATTERN_SPEED);
      // The mark makes stepPattern read the track again, with the trackRandom returned here, so
      // the caller has to keep that value.
      if (perFrame(h)) {
        p->mParam |= P::PARAM_PATTERN_TRACK;
        s.flags |= P::PATTERN_ANIMATE | P::PATTERN_ALWAYS_BLEND;
      }
    }
  } else {
    const u32 w = R::nextWord(c);
    s.frame = f32(start + (startRange ? w % (startRange + 1) : 0));
    s.speed = mDraw.f32at(P::PATTERN_SPEED);
  }
  const u32 set = u32(word >> 16) & 0xff, setRange = u32(word >> 24) & 0xff;
  const u32 w = R::nextWord(c);
  s.set = u16(set + (setRange ? w % (setRange + 1) : 0));
  return s;
}

// Works for tracks read once and for those read every frame. The latter need the seed the particle
// got at birth; a new one each time would make the colour jump.
u32 cParticleGenerator::colourFromTrack(const cParticle* p, u32 trackAt, u16 seed) const {
  const cEffectPayload::Track t = mDraw.track(trackAt);
  return nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(trackHeader(t), p), seed);
}

u32 cParticleGenerator::trackColor(const cParticle* p, u16 seed) const {
  return colourFromTrack(p, mDraw.u16at(P::COLOR_TRACK), seed);
}

// Moves the pattern on by one update. False means that the sequence has ended and its flags ask
// for removal; nothing is freed here, so the caller has to act on it.
bool cParticleGenerator::stepPattern(cParticle* p, cPatternState* st, f32 trackRandom) {
  // Clearing both bits freezes the frame for good: nothing in this step sets them again, even if
  // the stop flag is later taken away.
  if (p->getFlags() & P::FLAG_STOP_PATTERN) {
    p->mParam &= ~P::PARAM_PATTERN_TRACK;
    st->word &= ~u64(P::PATTERN_ANIMATE);
  }
  const u32 flags = st->getFlags();
  // Held to at least 1, so that an empty sequence still has a length to wrap or stop at.
  const f32 count = f32(std::max(st->getCount(), 1u));
  const f32 end = f32(st->getLast()) + P::PATTERN_END_FRACTION;
  const bool loop = flags & P::PATTERN_LOOP, remove = flags & P::PATTERN_REMOVE_AT_END;
  if (p->mParam & P::PARAM_PATTERN_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(P::PATTERN_TRACK));
    const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), trackRandom);
    // A speed track falls through to the stepping below, which still needs the animate bit. A
    // frame track returns from its own branch, so no speed is added on top of it.
    if (mDraw.u8at(P::PATTERN_SWITCH) & 1) {
      st->speed = std::max(v, 0.0f);
    } else {
      f32 f = std::clamp(v, 0.0f, std::max(mDraw.f32at(P::PATTERN_LARGEST), 0.0f));
      bool alive = true;
      if (f >= count) {
        if (loop) {
          // With a count of 8, a track value of 9.5 shows frame 1.5.
          f -= count;
        } else {
          f = end;
          alive = !remove;
        }
      } else if (f < 0.0f) {
        f = 0.0f;
        alive = !remove;
      }
      st->frame = f;
      return alive;
    }
  }
  if (!(flags & P::PATTERN_ANIMATE)) return true;
  if (!(flags & P::PATTERN_BACKWARDS)) {
    st->frame += st->speed;
    // Once per update: a speed beyond the count may leave it past the count until the next.
    if (st->frame >= count) {
      if (loop) {
        st->frame -= count;
      } else {
        st->frame = end;
        if (remove) return false;
      }
    }
  } else {
    // Backwards, a loop goes in again from the top: with a count of 8, frame 0.25 and speed 0.5
    // give -0.25, stored as 7.75.
    st->frame -= st->speed;
    if (st->frame < 0.0f) {
      if (loop) {
        st->frame += count;
      } else {
        st->frame = 0.0f;
        if (remove) return false;
      }
    }
  }
  return true;
}

// ------------------------------------------------------------------ shader parameter and size

void cParticleGenerator::initShaderParam(cParticle* p) {
  // A value read from a track is held to 0-127 here and in stepShaderParam; one drawn from the
  // pair is taken as it comes.
  cParticleShaderParam& s = P::drawHead(p)->shader;
  const u32 trackAt = mDraw.u16at(P::SHADER_TRACK);
  if (trackAt && !isLite()) {
    const cEffectPayload::Track t = mDraw.track(trackAt);
    const u32 h = trackHeader(t);
    s.trackRandom = R::nextFloat(&mRandomIndex2);
    s.value = std::clamp(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), s.trackRandom), 0.0f,
                         127.0f);
    if (perFrame(h)) p->mParam |= P::PARAM_SHADER_TRACK;
  } else {
    s.trackRandom = 0.0f;
    s.value = mDraw.drawPair(P::SHADER_PARAM, &mRandomIndex2);
  }
  // Both states start equal, so a blend between them in the first frame shows the birth value and
  // no jump.
  s.state[0] = s.state[1] = toFixed(s.value);
}

void cParticleGenerator::stepShaderParam(cParticle* p) {
  // Without the mark both states still hold the birth value, so there is nothing to write.
  if (!(p->mParam & P::PARAM_SHADER_TRACK)) return;
  cParticleShaderParam& s = P::drawHead(p)->shader;
  const cEffectPayload::Track t = mDraw.track(mDraw.u16at(P::SHADER_TRACK));
  s.value = std::clamp(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), s.trackRandom),
                       0.0f, 127.0f);
  // The previous state stays as the last update left it; draws blend from it to this one.
  s.state[p->current()] = toFixed(s.value);
}

// The rate field has two meanings, told apart by the parameter bits: under PARAM_SIZE_TRACK it is
// the track's random, otherwise the change per update. A rate of 0 sets no bit, which lets
// stepSize return early.
void cParticleGenerator::initSize(cParticle* p, f32 minimum) {
  cParticleSize& s = P::drawHead(p)->size;
  u32* c = &mRandomIndex2;
  const u32 trackAt = mDraw.u16at(P::SIZE_TRACK);
  f32 size;
  if (trackAt && !isLite()) {
    const cEffectPayload::Track t = mDraw.track(trackAt);
    const u32 h = trackHeader(t);
    const f32 r = R::nextFloat(c);
    size = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), r), minimum);
    if (perFrame(h)) {
      p->mParam |= P::PARAM_SIZE_TRACK;
      s.rate = r;
    } else {
      s.rate = mDraw.drawPair(P::SIZE_RATE, c);
      if (s.rate != 0.0f) p->mParam |= P::PARAM_SIZE_RATE;
    }
  } else {
    size = std::max(mDraw.drawPair(P::SIZE, c), minimum);
    s.rate = mDraw.drawPair(P::SIZE_RATE, c);
    if (s.rate != 0.0f) p->mParam |= P::PARAM_SIZE_RATE;
  }
  s.size[0] = s.size[1] = size;
}

// False tells the caller that the rate has shrunk the particle below the minimum. With minimum
// 0.01, size 0.5, rate -0.3 and factor 1, the first step gives 0.2 and true, the second reaches
// -0.1, stores 0.01 and gives false. A track is just held at the minimum and never ends the
// particle.
bool cParticleGenerator::stepSize(cParticle* p, f32 minimum) {
  cParticleSize& s = P::drawHead(p)->size;
  if (p->mParam & P::PARAM_SIZE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(P::SIZE_TRACK));
    s.size[p->current()] =
        std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), s.rate), minimum);
    return true;
  }
  if (!(p->mParam & P::PARAM_SIZE_RATE)) return true;
  const f32 v = s.size[p->previous()] + s.rate;
  s.size[p->current()] = std::max(v, minimum);
  // Scaled after use, so the first step applies the rate exactly as drawn at birth.
  s.rate *= mDraw.f32at(P::SIZE_RATE_FACTOR);
  return !(v < minimum);
}

// ------------------------------------------------------------------ rotation and 3D scale

void cParticleGenerator::initRotation(cParticle* p, u32 angleAt, u32 spinAt, u32 trackAt, KxVector3* angles,
                                      KxVector3* spin, bool halfTurn) {
  // Sets the start angles and the spin. On return spin holds a change per update, zeros, or the
  // three randoms of a per-frame track; PARAM_SPIN and PARAM_ROTATION_TRACK tell which.
  u32* c = &mRandomIndex2;
  const u32 trackOffset = trackField(trackAt);
  // Bit 7 of the draw byte turns spin on, and bit 0 lets one random bit flip it. The sign is
  // shared by the three axes: (1, 2, 3) can become (-1, -2, -3), never (-1, 2, 3).
  auto drawSpin = [&] {
    *spin = KxVector3();
    if (!(mDrawByte & 0x80)) return;
    f32 sign = 1.0f;
    if ((mDrawByte & 1) && (R::nextWord(c) & 1)) sign = -1.0f;
    // Named values and not constructor arguments: C++ leaves the order of argument evaluation
    // open, and the counter needs x, y, z in this order.
    const f32 x = mDraw.drawPair(spinAt, c), y = mDraw.drawPair(spinAt + 8, c), z = mDraw.drawPair(spinAt + 16, c);
    *spin = KxVector3(x, y, z) * sign;
    p->mParam |= P::PARAM_SPIN;
  };
  if (!trackOffset || isLite()) {
    const f32 x = mDraw.drawPair(angleAt, c), y = mDraw.drawPair(angleAt + 8, c), z = mDraw.drawPair(angleAt + 16, c);
    *angles = KxVector3(x, y, z);
    drawSpin();
  } else {
    const cEffectPayload::Track t = mDraw.track(trackOffset);
    const u32 h = trackHeader(t);
    const f32 rx = R::nextFloat(c), ry = R::nextFloat(c), rz = R::nextFloat(c);
    *angles = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(h, p), rx, ry, rz);
    // A per-frame track has no spin of its own, so the spin field is free to carry the randoms
    // that stepRotation passes back to the track.
    if (perFrame(h)) {
      p->mParam |= P::PARAM_ROTATION_TRACK;
      *spin = KxVector3(rx, ry, rz);
    } else {
      drawSpin();
    }
  }
  // One chance in two of half a turn about Y, if the caller allows it and the draw byte asks for
  // it.
  if (halfTurn && (mDrawByte & 0x08) && (R::nextWord(c) & 1)) angles->y += std::numbers::pi_v<f32>;
  // Added before the mirroring below, so that the facing angles are mirrored with the rest.
  if (mOrientWord & (1ull << 43)) *angles = *angles + calcFacingAngles(p);
  if (isMirrored()) {
    *angles = mirrorYZ(*angles);
    // Without PARAM_SPIN the vector is zero or holds track randoms, and negating randoms would
    // make the track give other values in later frames.
    if (p->mParam & P::PARAM_SPIN) *spin = mirrorYZ(*spin);
  }
}

// For types that keep their rotation in a record: the half turn is allowed, and both angle states
// start equal.
void cParticleGenerator::initRotationRecord(cParticle* p, cParticleRotation* r, u32 angleAt, u32 spinAt,
                                            u32 trackAt) {
  KxVector3 angles, spin;
  initRotation(p, angleAt, spinAt, trackAt, &angles, &spin, true);
  r->angle[0] = r->angle[1] = angles;
  r->spin = spin;
}

// One step for angles kept in any layout: the caller passes both states and the spin. With neither
// a track nor a spin bit set nothing is written, as both states have been equal since birth or
// since the stop.
void cParticleGenerator::stepRotation(cParticle* p, KxVector3* current, const KxVector3& previous, KxVector3* spin,
                                      u32 trackAt, f32 factor) {
  // Copying the previous angles makes both states equal, so the particle rests and does not swing
  // between its last two angles.
  if (p->getFlags() & P::FLAG_STOP_ROTATION) {
    p->mParam &= ~(P::PARAM_ROTATION_TRACK | P::PARAM_SPIN);
    *current = previous;
    return;
  }
  if (p->mParam & P::PARAM_ROTATION_TRACK) {
    const cEffectPayload::Track t = mDraw.track(trackField(trackAt));
    KxVector3 v = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), spin->x, spin->y,
                                                   spin->z);
    *current = isMirrored() ? mirrorYZ(v) : v;
  } else if (p->mParam & P::PARAM_SPIN) {
    *current = previous + *spin;
    // The spin is applied first and damped afterwards: spin 0.1 with factor 0.9 turns by 0.1, then
    // by 0.09. The restitution flag adds the motion's own factor if the particle has a motion
    // record.
    f32 f = factor;
    if (p->getFlags() & P::FLAG_RESTITUTION) {
      if (const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p))) f *= m->mRestitution;
    }
    *spin = *spin * f;
  }
}

void cParticleGenerator::stepRotationRecord(cParticle* p, cParticleRotation* r, u32 trackAt, f32 factor) {
  stepRotation(p, &r->angle[p->current()], r->angle[p->previous()], &r->spin, trackAt, factor);
}

void cParticleGenerator::initScale3(cParticle* p, u32 scaleAt, u32 rateAt, u32 trackAt, KxVector3* scale,
                                    KxVector3* rate) {
  // Sets the start scale and its rate. A per-frame track puts its three randoms into rate and sets
  // PARAM_SCALE_TRACK; a plain rate sets no bit, unlike in initSize, so the code that steps the
  // scale cannot look for one.
  u32* c = &mRandomIndex2;
  // Takes three base and range pairs, 8 bytes apart, in the order x, y, z. Scale is drawn before
  // rate, and the counter depends on that.
  auto triple = [&](u32 at) {
    const f32 x = mDraw.drawPair(at, c), y = mDraw.drawPair(at + 8, c), z = mDraw.drawPair(at + 16, c);
    return KxVector3(x, y, z);
  };
  const u32 trackOffset = trackField(trackAt);
  if (!trackOffset || isLite()) {
    *scale = triple(scaleAt);
    *rate = triple(rateAt);
    return;
  }
  const cEffectPayload::Track t = mDraw.track(trackOffset);
  const u32 h = trackHeader(t);
  const f32 rx = R::nextFloat(c), ry = R::nextFloat(c), rz = R::nextFloat(c);
  *scale = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(h, p), rx, ry, rz);
  if (perFrame(h)) {
    *rate = KxVector3(rx, ry, rz);
    p->mParam |= P::PARAM_SCALE_TRACK;
  } else {
    *rate = triple(rateAt);
  }
}

f32 cParticleGenerator::initTrackedValue(cParticle* p, u32 trackAt, u32 baseAt, u32 changeAt, u32 trackBit,
                                         u32 changeBit, f32* change) {
  // The shared form for single values: the caller names the fields and the bits to set. The result
  // is the start value, and change receives either the track's random (trackBit) or the change per
  // update (changeBit if not 0).
  u32* c = &mRandomIndex2;
  f32 v;
  if (const u32 at = trackField(trackAt)) {
    const cEffectPayload::Track t = mDraw.track(at);
    const u32 h = trackHeader(t);
    const f32 r = R::nextFloat(c);
    v = std::max(nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), r), 0.0f);
    if (perFrame(h)) {
      p->mParam |= trackBit;
      *change = r;
      // Leaves before the change is drawn, since that would overwrite the random the track needs
      // later.
      return v;
    }
  } else {
    v = mDraw.drawPair(baseAt, c);
  }
  *change = mDraw.drawPair(changeAt, c);
  if (*change != 0.0f) p->mParam |= changeBit;
  return v;
}

// Without a fade record the direction is the local Z axis turned by the matrix. Both world states
// are set alike, so the first blend has no swing.
void cParticleGenerator::initDirRecord(cParticleDirRecord* record, const KxMatrix& m) const {
  cFadeRecord fade;
  if (getFadeRecord(&fade, nullptr)) {
    setupFadeDirection(record, fade, m);
  } else {
    record->local = KxVector3(0, 0, 1);
    record->world[0] = record->world[1] = m.transformNormal(record->local);
  }
}

// Lets the unit alter two colours and the shader value. With both set, the result goes to the two
// states; otherwise the current one alone changes, and the previous keeps what was last drawn.
void cParticleGenerator::hookColourPair(cParticle* p, u32 (*colour)[2], cParticleShaderParam* shader, bool both) {
  if (!getDrawNibble() || !mpUnit) return;
  const u32 cur = p->current();
  // The hook works on a copy of the current pair, so its changes reach the states picked below and
  // no others. The shader value is passed in place and keeps its change.
  u32 pair[2] = {colour[cur][0], colour[cur][1]};
  mpUnit->particleValueHook(this, pair, 2, &shader->value);
  for (u32 st = 0; st < 2; ++st) {
    if (!both && st != cur) continue;
    colour[st][0] = pair[0], colour[st][1] = pair[1];
    shader->state[st] = toFixed(shader->value);
  }
}

// ------------------------------------------------------------------ UV scroll

bool cParticleGenerator::initUvScroll(cParticle* p, u32 at, u32 recordOffset) {
  auto* r = reinterpret_cast<cUvScrollRecord*>(reinterpret_cast<u8*>(p) + recordOffset);
  u32* c = &mRandomIndex2;
  // The return value: true if either axis has a per-frame track in step mode, whose values jump
  // and do not glide.
  bool steps = false;
  for (u32 axis = 0; axis < 2; ++axis) {
    const u32 base = at + (axis ? P::UV_V : P::UV_U), rateAt = at + (axis ? P::UV_V_RATE : P::UV_U_RATE);
    const u32 trackAt = mDraw.u16at(at + (axis ? P::UV_V_TRACK : P::UV_U_TRACK));
    const bool relative = mDraw.u8at(at + (axis ? P::UV_V_RELATIVE : P::UV_U_RELATIVE));
    const u32 trackBit = axis ? P::PARAM_V_TRACK : P::PARAM_U_TRACK, rateBit = axis ? P::PARAM_V_RATE : P::PARAM_U_RATE;
    f32 value, rate;
    bool track = false;
    if (trackAt && !isLite()) {
      const cEffectPayload::Track t = mDraw.track(trackAt);
      const u32 h = trackHeader(t);
      const f32 rnd = R::nextFloat(c);
      const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(h, p), rnd);
      if (perFrame(h)) {
        track = true;
        rate = rnd;
        p->mParam |= trackBit;
        // A relative track is a change per update that stepUvScroll adds up, so it needs a drawn
        // start; an absolute one gives the position itself.
        value = relative ? mDraw.drawPair(base, c) : v;
        if (nEffectTrack::mode(h) == nEffectTrack::MODE_STEP) steps = true;
      } else if (relative) {
        // A relative track read once supplies the rate, and the rate pair of the block is not
        // drawn.
        value = mDraw.drawPair(base, c);
        rate = v;
      } else {
        value = v;
        rate = mDraw.drawPair(rateAt, c);
      }
    } else {
      value = mDraw.drawPair(base, c);
      rate = mDraw.drawPair(rateAt, c);
    }
    // Under a per-frame track the rate field holds the random, which must not be taken for a
    // scroll speed.
    if (!track && rate != 0.0f) p->mParam |= rateBit;
    r->uv[0][axis] = r->uv[1][axis] = value;
    r->rate[axis] = rate;
  }
  r->factor = mDraw.f32at(at + P::UV_RATE_FACTOR);
  return steps;
}

void cParticleGenerator::stepUvScroll(cParticle* p, u32 at, u32 recordOffset) {
  auto* r = reinterpret_cast<cUvScrollRecord*>(reinterpret_cast<u8*>(p) + recordOffset);
  const u32 cur = p->current(), prev = p->previous();
  for (u32 axis = 0; axis < 2; ++axis) {
    const u32 trackBit = axis ? P::PARAM_V_TRACK : P::PARAM_U_TRACK, rateBit = axis ? P::PARAM_V_RATE : P::PARAM_U_RATE;
    if (p->mParam & trackBit) {
      const cEffectPayload::Track t = mDraw.track(mDraw.u16at(at + (axis ? P::UV_V_TRACK : P::UV_U_TRACK)));
      const f32 v = nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), r->rate[axis]);
      const bool relative = mDraw.u8at(at + (axis ? P::UV_V_RELATIVE : P::UV_U_RELATIVE));
      // A relative value of 0.1 moves 0.3 to 0.4; an absolute one gives 0.1 wherever the scroll
      // was.
      r->uv[cur][axis] = relative ? v + r->uv[prev][axis] : v;
    } else if (p->mParam & rateBit) {
      r->uv[cur][axis] = r->uv[prev][axis] + r->rate[axis];
      r->rate[axis] *= r->factor;
    }
    // Kept near 0 so that a long scroll never loses its precision.
    f32& a = r->uv[0][axis];
    f32& b = r->uv[1][axis];
    // Both states must be past the limit and both move by the same amount, so the blend between
    // them stays the same: 2.1 and 2.3 become 0.1 and 0.3, while 1.9 and 2.1 wait for the next
    // update. Two is a whole period for repeating and for mirrored textures alike.
    if (a > 2.0f && b > 2.0f) {
      a -= 2.0f;
      b -= 2.0f;
    } else if (a < -2.0f && b < -2.0f) {
      a += 2.0f;
      b += 2.0f;
    }
  }
}

// ------------------------------------------------------------------ colours and draw group

namespace {

// With the low four mode bits 0 the result is a, or with bit 5 either a or b unmixed. Otherwise
// each byte is mixed between the two.
u32 pickColor(u32 mode, u32 a, u32 b, u32* c) {
  if ((mode & 0xf) == 0) {
    if (!(mode & 0x20)) return a;
    return (R::nextWord(c) & 1) ? a : b;
  }
  u32 out = 0;
  s32 r = 0;
  for (u32 i = 0; i < 4; ++i) {
    // One random for all four bytes keeps the colour on the line from a to b; bit 4 draws one per
    // byte, which can give hues found in neither.
    if (i == 0 || (mode & 0x10)) r = s32(R::nextFloat(c) * 256.0f);
    // With r 128, bytes 10 and 20 give 15. Downward the rounding shows: from 20 to 10 with r 1,
    // -10 shifted by 8 is -1, which gives 19.
    const s32 ca = s32((a >> (8 * i)) & 0xff), cb = s32((b >> (8 * i)) & 0xff);
    // An arithmetic shift rounds toward minus infinity, as the mix asks.
    const s32 v = ca + (((cb - ca) * r) >> 8);
    out |= u32(v & 0xff) << (8 * i);
  }
  return out;
}

}  // namespace

u32 cParticleGenerator::pickColor1() { return pickColor(mEmitFlags & 0x3f, mColor[0], mColor[1], &mRandomIndex2); }

// Shares the mode with the first pair, but setupColors fills colours 0 and 1 only; 2 and 3 are not
// its work.
u32 cParticleGenerator::pickColor2() { return pickColor(mEmitFlags & 0x3f, mColor[2], mColor[3], &mRandomIndex2); }

// Gives 0 to 256: the low byte, or if that is 0, bit 8 alone. A word of 0x12345 gives 0x45, 0x100
// gives 256 and 0x200 gives 0.
u16 cParticleGenerator::nextColourSeed() {
  const u32 r = R::nextWord(&mRandomIndex2);
  return u16((r & 0xff) ? (r & 0xff) : (r & 0x100));
}

// Gives the birth colour from the track, or without one from the second pair if tail is set, else
// the first. The seed must be kept for as long as trackBit has the track read again.
u32 cParticleGenerator::initTrackColour(cParticle* p, u32 trackAt, u32 trackBit, bool tail, u16* seed) {
  if (!trackAt) {
    *seed = 0;
    return tail ? pickColor2() : pickColor1();
  }
  *seed = nextColourSeed();
  if (perFrame(trackHeader(mDraw.track(trackAt)))) p->mParam |= trackBit;
  return colourFromTrack(p, trackAt, *seed);
}

void cParticleGenerator::setupColors() {
  if (!mDraw.exists()) return;
  // Replaces the low byte alone, as the higher bits of the word belong to others. It has to run
  // before pickColor1 and pickColor2, which read their mode from here.
  mEmitFlags = (mEmitFlags & ~0xffu) | mDraw.u8at(P::COLOR_MODE);
  mColor[0] = mDraw.u32at(P::COLOR_A);
  mColor[1] = mDraw.u32at(P::COLOR_B);
}

// Here the second number is a count and not an inclusive range: base 10 with count 4 gives 10 to
// 13, and count 0 gives the base without using a random. The sum wraps at 256 to fit bits 48-55 of
// the state, whose other bits are kept.
void cParticleGenerator::pickDrawGroup(cParticle* p) {
  const u32 base = u32(mOrientWord >> 48) & 0xff, count = u32(mOrientWord >> 56);
  const u32 g = (count ? base + R::nextWord(&mRandomIndex2) % count : base) & 0xff;
  p->mState = (p->mState & ~(0xffull << 48)) | u64(g) << 48;
}
