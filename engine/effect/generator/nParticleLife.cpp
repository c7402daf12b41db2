/*
 * Gives each new particle a life record and advances it step by step, producing the fade value and
 * telling when the particle's life is over. initLife and stepLife pick the routine by the
 * generator's life mode, and both must read the record as the same type. Phased lives run through
 * an optional delay, fade-in, keep and fade-out; track and curve lives are held until release and
 * then scaled down. A step that returns false ends the particle, and stepPhasesPass does this for
 * the whole live list, freeing the ended ones itself. Random values come from the generator's
 * counter, so the order of the draws matters.
 */
#include "engine/effect/generator/nParticleLife.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/uEffect.h"

namespace nParticleLife {

namespace {

using nEffectTrack::KEY_FLOAT;

using nParticleHelper::trackHeader;

// The frame of a track's last key; 0 for a track that does not fit.
u32 lastKeyFrame(const cEffectPayload::Track& t, u32 keySize) {
  const u32 n = nEffectTrack::keyCount(trackHeader(t));
  // Keys follow the 4-byte header and each starts with its frame number. The product is taken in
  // 64 bits so that a large key count cannot wrap and pass the size test.
  if (n == 0 || u64(n) * keySize > u64(t.size) - 4) return 0;
  return kxRead32(t.data + 4 + u64(n - 1) * keySize);
}

// Without a unit the volume is 2, which reduceLifeFrames treats as full length.
u32 lifeVolume(const cParticleGenerator* g) { return g->getUnit() ? g->getUnit()->getLifeFrameVolume() : 2; }

// The record's 16-bit fields hold the count; a longer one stays at the longest.
u16 frames16(u32 v) { return u16(std::min<u32>(v, 0xffff)); }

// The flags are or-ed into the state word in place.
void addFlags(cParticle* p, u32 f) { p->mState |= u64(f & 0xffff) << 32; }

// In, keep, out, the loop count and the hold copy, as both phase modes draw them.
void drawPhases(cParticleGenerator* g, cParticle* p, Phases* r) {
  const cLifeBlock& b = g->getLifeBlock();
  u32* c = g->getRandomCounter();
  const u32 volume = lifeVolume(g);
  // The draws share one counter, so swapping them would change which random value each phase gets.
  const u32 in = b.drawRange(cLifeBlock::FADE_IN, c);
  u32 keep;
  if (const u32 offset = b.keepTrackOffset()) {
    const cEffectPayload::Track t = b.track(offset);
    keep = nEffectTrack::evalKeyTrackInt(t.data, t.size, g->getTrackFrame(trackHeader(t), p), nGeneratorRandom::nextWord(c));
  } else {
    keep = b.drawRange(cLifeBlock::KEEP, c);
  }
  const u32 out = b.drawRange(cLifeBlock::FADE_OUT, c);
  r->fadeIn = frames16(reduceLifeFrames(in, volume));
  r->keep = frames16(reduceLifeFrames(keep, volume));
  r->fadeOut = frames16(reduceLifeFrames(out, volume));
  r->loops = u16(b.keepLoops());
  // The particle has its own copy of the hold, so releasing it ends the hold for this particle
  // alone.
  r->hold = g->getKeepHold() ? 1 : 0;
}

// The first phase with a length, as at birth.
void startPhases(Phases* r) {
  if (r->fadeIn > 0) {
    r->phase = PHASE_FADE_IN;
    r->counter = 0;
    // The fade-in counts up and starts above 0: with fadeIn 3 the values are 0.25 at birth, then
    // 0.5, 0.75 and 1.
    r->value = 1.0f / f32(r->fadeIn + 1);
  } else if (r->keep > 0) {
    r->phase = PHASE_KEEP;
    r->counter = r->keep;
    r->value = 1.0f;
  } else {
    r->phase = PHASE_FADE_OUT;
    // With all three lengths 0 the counter is still 1, so the particle shows at full value until
    // its first step ends it.
    r->counter = r->fadeOut ? r->fadeOut : 1;
    r->value = 1.0f;
  }
}

void toFadeOut(Phases* r) {
  if (r->fadeOut > 0) {
    r->phase = PHASE_FADE_OUT;
    r->counter = r->fadeOut;
  } else {
    // The step that gets here still reports the particle alive; the next one finds PHASE_ENDED and
    // returns false.
    r->phase = PHASE_ENDED;
  }
}

// Phases 1-4 of both phase modes, under the generator's hold and fade.
[[gnu::always_inline]] inline bool runPhasesUnder(cParticle* p, Phases* r, bool keepHold, bool fade) {
  const bool hold = keepHold && (r->hold & 1);
  switch (r->phase) {
    case PHASE_FADE_IN:
      ++r->counter;
      if (r->counter < r->fadeIn) {
        r->value = f32(r->counter + 1) / f32(r->fadeIn + 1);
      } else {
        r->value = 1.0f;
        if (r->keep > 0) {
          r->phase = PHASE_KEEP;
          r->counter = r->keep;
        } else if (hold) {
          r->phase = PHASE_KEEP;
          // A held particle without a keep length gets a counter of 1, because a counter of 0
          // would send it straight to the fade-out.
          r->counter = 1;
        } else {
          toFadeOut(r);
        }
      }
      // A fading generator cuts the fade-in short. The value just computed stands for this step,
      // and the next step continues from the fade-out's own count.
      if (fade) toFadeOut(r);
      addFlags(p, FLAG_LIFE_SET);
      return true;
    case PHASE_KEEP:
      // While held, the counter stands still and only the loop count runs down, one per step. A
      // loop count of 0 from the start sets no end, so the hold lasts until release or the
      // generator's fade. After a release the counter goes on from where it stood.
      if (!hold) {
        if (r->counter) --r->counter;
      } else if (r->loops > 0) {
        if (--r->loops == 0) r->counter = 0;
      }
      if (r->counter == 0 || fade) toFadeOut(r);
      return true;
    case PHASE_FADE_OUT:
      // The test of fadeOut keeps the division below from dividing by zero. With fadeOut 4 the
      // steps give 0.75, 0.5 and 0.25, and the fourth ends the particle.
      if (r->counter <= 1 || r->fadeOut == 0) {
        r->counter = 0;
        r->value = 0.0f;
        r->phase = PHASE_ENDED;
        return false;
      }
      --r->counter;
      r->value = f32(r->counter) / f32(r->fadeOut);
      addFlags(p, FLAG_LIFE_SET);
      return true;
    case PHASE_ENDED: return false;
    default: return true;
  }
}

bool runPhases(cParticleGenerator* g, cParticle* p, Phases* r) {
  // stepLifeDelayed calls this once it has dealt with the dead and released flags itself.
  return runPhasesUnder(p, r, g->getKeepHold(), g->getStatus() & cParticleManager::STATUS_FADE_OUT);
}

[[gnu::always_inline]] inline bool stepPhasesUnder(cParticle* p, Phases* r, bool keepHold, bool fade) {
  const u32 flags = p->getFlags();
  if (flags & FLAG_DEAD) return false;
  // The hold bit is cleared in the record, so the release lasts for all later steps.
  if (flags & FLAG_RELEASED) r->hold &= ~1;
  return runPhasesUnder(p, r, keepHold, fade);
}

// The fade of the two held modes: 1 while held, then down over the total frames.
template <class Record, class Counter>
bool fadeHeld(cParticleGenerator* g, const cParticle* p, Record* r, Counter& counter, f32* d) {
  *d = 1.0f;
  // The counter is passed in because the two record types name it differently. The division by
  // `total` cannot meet a zero, as the fade-out is entered only with total above 0.
  switch (r->phase) {
    case PHASE_ENDED: return false;
    case PHASE_FADE_OUT:
      if (counter <= 1) {
        counter = 0;
        r->phase = PHASE_ENDED;
        return false;
      }
      --counter;
      *d = f32(counter) / f32(r->total);
      return true;
    case PHASE_KEEP:
      // The switching step still gives 1 and the fall starts on the next: with total 4 the factors
      // are 1, 0.75, 0.5, 0.25 and then the end. The generator's fade status is not read here.
      if ((p->getFlags() & FLAG_RELEASED) || !g->getKeepHold()) {
        if (r->total > 0) {
          r->phase = PHASE_FADE_OUT;
          counter = r->total;
        } else {
          r->phase = PHASE_ENDED;
        }
      }
      return true;
    default: return true;
  }
}

}  // namespace

// The sizes must fit the record types initLife casts to; the remaining modes store a single float.
u32 getLifeRecordSize(u32 mode) {
  if (mode >= 1 && mode <= 6) return 16;
  if (mode == 7 || mode == 8) return 48;
  return 4;
}

u32 reduceLifeFrames(u32 frames, u32 volume) {
  if (volume == 2 || frames == 0) return frames;
  // Volume 0 keeps a quarter and volumes other than 0 and 2 keep half. A length above 0 never
  // drops to 0, so no phase vanishes: 3 frames at volume 0 become 1.
  const u32 v = volume == 0 ? frames / 4 : frames / 2;
  return v ? v : 1;
}

void initLifePhases(cParticleGenerator* g, cParticle* p, Phases* r) {
  drawPhases(g, p, r);
  startPhases(r);
}

void initLifeDelayed(cParticleGenerator* g, cParticle* p, Phases* r) {
  drawPhases(g, p, r);
  // The delay keeps its full length whatever the volume.
  const u32 delay = g->getLifeBlock().drawRange(cLifeBlock::DELAY, g->getRandomCounter());
  // The step that finds the counter at 1 starts the phases, so a delay of 3 starts them on the
  // third step, and a delay of 0 or 1 on the first.
  r->counter = delay ? frames16(delay) : 1;
  r->phase = PHASE_DELAY;
  r->value = 0.0f;
}

void initLifeTrack(cParticleGenerator* g, cParticle* p, Track* r) {
  const cLifeBlock& b = g->getLifeBlock();
  u32* c = g->getRandomCounter();
  r->total = frames16(reduceLifeFrames(b.drawRange(cLifeBlock::TOTAL, c), lifeVolume(g)));
  r->counter = r->total;
  r->phase = PHASE_KEEP;
  r->coef = 0.0f;
  if (b.exists() && b.lifeTrackOffset()) {
    // The random coefficient is stored so that later steps evaluate the track with the same one; a
    // new draw each step would make the value jump.
    r->coef = nGeneratorRandom::nextFloat(c);
    const cEffectPayload::Track t = b.track(b.lifeTrackOffset());
    const u32 header = trackHeader(t);
    r->value = std::max(0.0f, nEffectTrack::evalKeyTrackFloat(t.data, t.size, g->getTrackFrame(header, p), r->coef));
    // Only a track run by the particle's own frame is evaluated again in stepLifeTrack; for a
    // generator track the value found at birth stays.
    if (!(header & nEffectTrack::GENERATOR_BIT)) p->mParam |= PARAM_LIFE_TRACK;
  } else {
    r->value = 0.0f;
  }
}

void initLifeCurve(cParticleGenerator* g, cParticle* p, Curve* r) {
  (void)p;
  const cLifeBlock& b = g->getLifeBlock();
  u32* c = g->getRandomCounter();
  u32 words[8];
  for (u32 k = 0; k < 8; ++k) words[k] = b.u32at(cLifeBlock::CURVE + 4 * k);
  static_assert(sizeof words == sizeof r->curve);
  // The curve is copied into the record as eight words, so the steps need not read the block
  // again. The assertion catches a change in the curve's size.
  std::memcpy(&r->curve, words, sizeof words);
  const u32 volume = lifeVolume(g);
  r->cycle = frames16(reduceLifeFrames(b.drawRange(cLifeBlock::CYCLE, c), volume));
  r->total = frames16(reduceLifeFrames(b.drawRange(cLifeBlock::CURVE_TOTAL, c), volume));
  r->remaining = r->total;
  r->cycleCounter = 0;
  r->phase = PHASE_KEEP;
  r->value = nEffectTrack::evalUnitCurve(r->curve, 0.0f);
}

void initLife(cParticleGenerator* g, cParticle* p, void* record) {
  // Without a record nothing is written, and stepLife then reports the particle alive.
  if (!record) return;
  switch (g->getLifeMode()) {
    case 1:
    case 2: initLifePhases(g, p, static_cast<Phases*>(record)); break;
    case 3:
    case 4: initLifeTrack(g, p, static_cast<Track*>(record)); break;
    case 5:
    case 6: initLifeDelayed(g, p, static_cast<Phases*>(record)); break;
    case 7:
    case 8: initLifeCurve(g, p, static_cast<Curve*>(record)); break;
    default: *static_cast<f32*>(record) = 1.0f; break;
  }
}

bool stepLifePhases(cParticleGenerator* g, cParticle* p, Phases* r) {
  return stepPhasesUnder(p, r, g->getKeepHold(), g->getStatus() & cParticleManager::STATUS_FADE_OUT);
}

namespace {

template <bool SQUARE>
u32 stepPhasesOver(cParticleGenerator* g, u8* area, u64 size) {
  // The hold and the fade are read once, and again after each release (a
  // released particle's owned unit is killed, the one call out of the loop).
  bool keepHold = g->getKeepHold(), fade = g->getStatus() & cParticleManager::STATUS_FADE_OUT;
  u32 n = 0;
  for (cParticle* p = g->getLiveHead(); p;) {
    // The link is read before the step. It is used only if the particle survives; after a release,
    // freeParticle supplies the one to go on with.
    cParticle* next = p->mpNext;
    g->prefetchAhead(p);
    const u64 s = p->mState;
    // The index in the state word's low bits selects the particle's record in the area.
    auto* r = reinterpret_cast<Phases*>(area + u32(s & cParticle::INDEX_MASK) * size);
    // A dead or released particle is rare: one test of the two flags.
    const bool kept = (s >> 32) & (FLAG_DEAD | FLAG_RELEASED) ? stepPhasesUnder(p, r, keepHold, fade)
                                                                : runPhasesUnder(p, r, keepHold, fade);
    if (!kept) {
      p = g->freeParticle(p);
      keepHold = g->getKeepHold(), fade = g->getStatus() & cParticleManager::STATUS_FADE_OUT;
      continue;
    }
    // Squaring in place does not build up over the steps: the fades compute a new value each time,
    // and during the keep phase the value is 1. A fade value of 0.5 is stored as 0.25.
    if constexpr (SQUARE) r->value *= r->value;
    ++n;
    p = next;
  }
  return n;
}

}  // namespace

u32 stepPhasesPass(cParticleGenerator* g, bool square) {
  // The record area, as `getLifeRecord` finds it, held for the pass.
  const u64 size = g->getLifeRecordSize();
  u8* const area = size && g->getBuffer() ? static_cast<u8*>(g->getBuffer()) + g->getLifeAreaOffset() : nullptr;
  if (!area) {
    // Without a record area no particle is stepped or freed, and the whole live list is counted.
    u32 n = 0;
    for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext) ++n;
    return n;
  }
  return square ? stepPhasesOver<true>(g, area, size) : stepPhasesOver<false>(g, area, size);
}

bool stepLifeDelayed(cParticleGenerator* g, cParticle* p, Phases* r) {
  const u32 flags = p->getFlags();
  if (flags & FLAG_DEAD) return false;
  // A release during the delay already drops the hold, so the keep phase will later run down
  // normally.
  if (flags & FLAG_RELEASED) r->hold &= ~1;
  if (r->phase != PHASE_DELAY) return runPhases(g, p, r);
  if (r->counter > 1) {
    --r->counter;
  } else {
    // The lengths were drawn at birth, so the first phase with a length can start here without
    // further random draws.
    startPhases(r);
  }
  addFlags(p, FLAG_LIFE_SET);
  return true;
}

bool stepLifeTrack(cParticleGenerator* g, cParticle* p, Track* r) {
  // Read before fadeHeld, which may change the phase: the step that switches to the fade-out does
  // not yet count as fading.
  const bool fading = r->phase == PHASE_FADE_OUT;
  f32 d;
  if (!fadeHeld(g, p, r, r->counter, &d)) return false;
  const cLifeBlock& b = g->getLifeBlock();
  if (!b.exists() || !b.lifeTrackOffset()) {
    r->value = 0.0f;
    return false;
  }
  if (p->mParam & PARAM_LIFE_TRACK) {
    const cEffectPayload::Track t = b.track(b.lifeTrackOffset());
    const u32 header = trackHeader(t);
    const u32 frame = g->getTrackFrame(header, p);
    r->value = std::max(0.0f, d * nEffectTrack::evalKeyTrackFloat(t.data, t.size, frame, r->coef));
    addFlags(p, FLAG_LIFE_SET);
    // A track that does not loop ends the particle once its last key is reached and the value is
    // 0. If it stops at a higher value, the particle lives on until it is released or the
    // generator's hold ends.
    if (!nEffectTrack::isLoop(header) && frame >= lastKeyFrame(t, KEY_FLOAT) && r->value == 0.0f) return false;
  } else if (fading) {
    addFlags(p, FLAG_LIFE_SET);
  }
  return true;
}

bool stepLifeCurve(cParticleGenerator* g, cParticle* p, Curve* r) {
  f32 d;
  if (!fadeHeld(g, p, r, r->remaining, &d)) return false;
  // A cycle of no frames counts as one.
  const u32 cycle = r->cycle ? r->cycle : 1;
  // The counter stops at its 16-bit limit, since wrapping to 0 would restart a curve that is not
  // closed.
  if (r->cycleCounter < 0xffff) ++r->cycleCounter;
  r->value = std::max(0.0f, d * nEffectTrack::evalUnitCurve(r->curve, f32(r->cycleCounter) / f32(cycle)));
  addFlags(p, FLAG_LIFE_SET);
  if (r->cycleCounter >= cycle) {
    if (r->curve.closed) {
      // The wrap comes after the evaluation, so a closed curve also shows its end point: with
      // cycle 60, count 60 is evaluated at 1.0, becomes 0, and the next step uses 1/60.
      r->cycleCounter = u16(r->cycleCounter % cycle);
    } else if (r->value == 0.0f) {
      return false;
    }
  }
  return true;
}

bool stepLife(cParticleGenerator* g, cParticle* p, void* record) {
  if (!record) return true;
  switch (g->getLifeMode()) {
    case 1:
    case 2: return stepLifePhases(g, p, static_cast<Phases*>(record));
    case 3:
    case 4: return stepLifeTrack(g, p, static_cast<Track*>(record));
    case 5:
    case 6: return stepLifeDelayed(g, p, static_cast<Phases*>(record));
    case 7:
    case 8: return stepLifeCurve(g, p, static_cast<Curve*>(record));
    // In the other modes life has no end of its own, and the value stays at the 1 set at birth.
    default: return true;
  }
}

}  // namespace nParticleLife
