#pragma once
// Particle life: the small state machine every particle of a generator with
// life mode 1-8 runs through its phases (delay, fade-in, keep, fade-out),
// yielding each frame the life value that the generator types apply to the
// particle's colour. Records live in the life area of the generator's
// particle buffer, one per particle. The two modes of each pair (1-2, 3-4,
// 5-6, 7-8) behave alike; the types read the odd ones as alpha and the even
// ones as colour.
#include "engine/effect/nEffectTrack.h"

class cParticleGenerator;
struct cParticle;

namespace nParticleLife {

enum Phase : u8 { PHASE_DELAY = 0, PHASE_FADE_IN = 1, PHASE_KEEP = 2, PHASE_FADE_OUT = 3, PHASE_ENDED = 4 };

// Particle flags the life reads and writes.
enum : u32 {
  FLAG_DEAD = 0x0001,      // the particle is to die at its next life step
  FLAG_RELEASED = 0x0002,  // it left its shape: the hold no longer applies
  FLAG_LIFE_SET = 0x0040,  // its life value was set this frame
};
// The parameter-word bit of a life value that follows its track every frame.
constexpr u32 PARAM_LIFE_TRACK = 1u << 28;

// Modes 1-2 and 5-6.
struct Phases {
  f32 value;
  u16 fadeIn, keep, fadeOut;
  u16 counter;  // frames done in the fade-in, frames left in the other phases
  u16 loops;
  u8 phase;
  u8 hold;  // bit 0: the keep-hold bit as it was at birth
};
// Modes 3-4.
struct Track {
  f32 value;
  f32 coef;
  u16 total;
  u16 counter;
  u8 phase;
  u8 pad[3];
};
// Modes 7-8.
struct Curve {
  f32 value;
  u16 remaining;
  u8 phase;
  u8 pad;
  u16 total;  // also the fade-out length
  u16 cycle;
  u16 cycleCounter;
  u16 pad2;
  nEffectTrack::UnitCurve curve;
};
static_assert(sizeof(Phases) == 16 && sizeof(Track) == 16 && sizeof(Curve) == 48);

// 16 for modes 1-6, 48 for 7-8, 4 (the value alone) otherwise.
u32 getLifeRecordSize(u32 mode);

// A frame count drawn at birth reduced by the unit's life-frame volume:
// 2 leaves it, 0 divides it by 4, anything else by 2; a count that was not
// 0 stays at least 1.
u32 reduceLifeFrames(u32 frames, u32 volume);

// Birth, by life mode.
void initLifePhases(cParticleGenerator* g, cParticle* p, Phases* r);
void initLifeDelayed(cParticleGenerator* g, cParticle* p, Phases* r);
void initLifeTrack(cParticleGenerator* g, cParticle* p, Track* r);
void initLifeCurve(cParticleGenerator* g, cParticle* p, Curve* r);
// The initialisation of the generator's life mode; modes 0 and 9-15 write 1.
void initLife(cParticleGenerator* g, cParticle* p, void* record);

// One frame; false when the particle dies.
bool stepLifePhases(cParticleGenerator* g, cParticle* p, Phases* r);
bool stepLifeDelayed(cParticleGenerator* g, cParticle* p, Phases* r);
bool stepLifeTrack(cParticleGenerator* g, cParticle* p, Track* r);
bool stepLifeCurve(cParticleGenerator* g, cParticle* p, Curve* r);
// The step of the generator's life mode; modes 0 and 9-15 always live.
bool stepLife(cParticleGenerator* g, cParticle* p, void* record);
// One frame of every live particle of a generator in life mode 1 or 2, the
// dead released, each value squared after its step when `square`; returns
// the particles kept.
u32 stepPhasesPass(cParticleGenerator* g, bool square);

}  // namespace nParticleLife
