#pragma once
// The reverb node of the engine's audio graph: early reflections from a
// tapped delay line, a late tail of parallel damped comb filters, and series
// all-pass filters that diffuse it, per channel.
//
// The seven parameters and what they drive (values are clamped to their
// ranges):
//   0 dry/wet mix, 0..100 %: wet = mix / 100, dry = 1 - wet; 0 passes the
//     input unchanged.
//   1 gain, -20..20 dB: level of the wet signal.
//   2 minimum delay, 3 maximum delay, 0.0001..1 s: the early taps lie
//     between the two (the smaller first), the tail starts after the minimum
//     delay, and the longest comb is the maximum delay long, the others at
//     fixed fractions of it (0.69..1; the right channel's 23 samples longer).
//   4 decay time at 0 Hz, 0.001..20 s: each comb's feedback is
//     10^(-3 L / (T0 rate)), so the tail falls 60 dB in T0.
//   5 decay time at Nyquist, 0.001..20 s: a one-pole low-pass in each comb's
//     loop (DC gain 1) whose Nyquist gain gives a 60 dB fall in that time;
//     no damping when it is at least the 0 Hz time.
//   6 randomised reflections, 1..1000: the early tap count,
//     1 + floor(5 log10(value)), 1 to 16 taps.
#include <atomic>

#include "engine/sound/cAudioNode.h"

class cAudioReverb : public cAudioNode {
 public:
  enum : u32 {
    PARAM_DRY_WET_MIX,
    PARAM_GAIN,
    PARAM_MIN_DELAY,
    PARAM_MAX_DELAY,
    PARAM_DECAY_AT_0HZ,
    PARAM_DECAY_AT_NYQUIST,
    PARAM_RANDOMIZE_REFLECTIONS,
    PARAM_COUNT
  };
  static constexpr u32 COMBS = 8;
  static constexpr u32 ALLPASSES = 4;
  static constexpr u32 MAX_TAPS = 16;

  cAudioReverb();
  ~cAudioReverb() override;

  bool setParameter(u32 id, f32 value) override;
  f32 getParameter(u32 id) const override;
  void render(cAudioGraph& graph, u32 frames) override;

  // The mapping, worked out from the current parameters (also for tests).
  struct Shape {
    f32 dry, wet, gain;
    u32 taps;
    u32 tapDelay[AUDIO_CHANNELS][MAX_TAPS];
    f32 tapGain[MAX_TAPS];
    u32 preDelay;
    u32 combLength[AUDIO_CHANNELS][COMBS];
    f32 feedback[AUDIO_CHANNELS][COMBS];
    f32 damping[AUDIO_CHANNELS][COMBS];
  };
  void computeShape(Shape* out) const;

 private:
  struct Comb {
    f32* buffer;
    u32 length, index;
    f32 feedback, damping, store;
  };
  struct AllPass {
    f32* buffer;
    u32 length, index;
  };

  std::atomic<f32> mParam[PARAM_COUNT];
  std::atomic<u32> mVersion{1};
  // Render thread only.
  u32 mAppliedVersion = 0;
  Shape mShape;
  f32* mpMemory = nullptr;
  f32* mpLine = nullptr;  // the mono input, for the taps and the pre-delay
  u32 mLineIndex = 0;
  Comb mComb[AUDIO_CHANNELS][COMBS];
  AllPass mAllPass[AUDIO_CHANNELS][ALLPASSES];
};
