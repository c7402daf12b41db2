#pragma once
// The nodes of the engine's own audio graph: the output, 3D mixers,
// parametric equalisers and format converters (the reverb is cAudioReverb).
// Every node renders 44,100 Hz float stereo, non-interleaved, in slices of at
// most AUDIO_MAX_FRAMES frames. Render-side code runs on the render thread
// only and allocates nothing; parameters cross from the sound threads as
// atomics.
#include <atomic>

#include "engine/core/KxTypes.h"

class cAudioGraph;

constexpr u32 AUDIO_SAMPLE_RATE = 44100;
constexpr u32 AUDIO_MAX_FRAMES = 512;
constexpr u32 AUDIO_CHANNELS = 2;

// Fills `channels` non-interleaved buffers of `frames` frames; render thread.
using cAudioInputProc = void (*)(void* user, u32 frames, f32* const* buffers, u32 channels);

// dB to linear gain; -96 dB or less is silence.
f32 audioDecibelToGain(f32 decibel);

// One input element of a node. The committed half is what renders; the staged
// half is written under the graph's lock and taken by cAudioGraph::update.
struct cAudioInput {
  s32 node = -1;
  cAudioInputProc proc = nullptr;
  void* user = nullptr;
  s32 stagedNode = -1;
  cAudioInputProc stagedProc = nullptr;
  void* stagedUser = nullptr;
  bool dirty = false;
};

class cAudioNode {
 public:
  enum Kind : u32 { KIND_OUTPUT, KIND_MIXER, KIND_EQUALIZER, KIND_CONVERTER, KIND_REVERB };

  explicit cAudioNode(Kind kind, u32 inputs = 1);
  virtual ~cAudioNode();
  cAudioNode(const cAudioNode&) = delete;
  cAudioNode& operator=(const cAudioNode&) = delete;

  Kind getKind() const { return mKind; }
  u32 getInputCount() const { return mInputCount; }
  cAudioInput* getInput(u32 element) { return element < mInputCount ? &mpInputs[element] : nullptr; }

  // Global-scope parameters; false for an unknown id.
  virtual bool setParameter(u32 id, f32 value) {
    (void)id;
    (void)value;
    return false;
  }
  virtual f32 getParameter(u32 id) const {
    (void)id;
    return 0.0f;
  }

  // Render thread: `frames` (<= AUDIO_MAX_FRAMES) frames into mOut.
  virtual void render(cAudioGraph& graph, u32 frames) = 0;

  f32 mOut[AUDIO_CHANNELS][AUDIO_MAX_FRAMES];

 protected:
  // Render thread: the stereo input of element 0 into mOut.
  void pullStereo(cAudioGraph& graph, u32 frames);

  Kind mKind;
  u32 mInputCount;
  cAudioInput* mpInputs;
};

// The remote output: its one input is what the sink hears.
class cAudioOutputNode : public cAudioNode {
 public:
  cAudioOutputNode() : cAudioNode(KIND_OUTPUT) {}
  void render(cAudioGraph& graph, u32 frames) override { pullStereo(graph, frames); }
};

// A format converter. Every format in this graph is the same, so it passes
// its input through; it is kept so the graph's shape and connection count
// stay those the sound system expects.
class cAudioConverter : public cAudioNode {
 public:
  cAudioConverter() : cAudioNode(KIND_CONVERTER) {}
  void render(cAudioGraph& graph, u32 frames) override { pullStereo(graph, frames); }
};

// A 3D mixer: input buses, each mono or stereo at its own source rate, with
// gain, azimuth and playback rate, summed into one stereo output.
class cAudioMixer : public cAudioNode {
 public:
  enum Spatialization : u32 { SPATIAL_EQUAL_POWER, SPATIAL_STEREO_PASS_THROUGH };
  // Input-scope bus parameters.
  enum : u32 { PARAM_AZIMUTH = 0, PARAM_GAIN = 3, PARAM_PLAYBACK_RATE = 5 };

  explicit cAudioMixer(u32 buses);
  ~cAudioMixer() override;

  // Bus format: 1 or 2 channels at a source rate (clamped to 1,000-192,000 Hz).
  bool setBusFormat(u32 bus, u32 channels, f64 sampleRate = AUDIO_SAMPLE_RATE);
  u32 getBusChannels(u32 bus) const;
  bool setBusSpatialization(u32 bus, Spatialization algorithm);
  Spatialization getBusSpatialization(u32 bus) const;
  // Reference distance, maximum distance and maximum attenuation: kept, not
  // used; the sound system works distance out itself.
  bool setBusDistanceParams(u32 bus, f32 reference, f32 maximum, f32 attenuation);
  // Gain in dB (-96..6), azimuth in degrees (-45 full left .. +45 full
  // right), playback rate (0.25..4); values outside are clamped.
  bool setBusParameter(u32 bus, u32 id, f32 value);
  f32 getBusParameter(u32 bus, u32 id) const;

  void render(cAudioGraph& graph, u32 frames) override;

 private:
  struct Bus {
    std::atomic<u32> channels{2};
    std::atomic<f64> sampleRate{f64(AUDIO_SAMPLE_RATE)};
    std::atomic<u32> spatialization{SPATIAL_STEREO_PASS_THROUGH};
    std::atomic<f32> gainDb{0.0f};
    std::atomic<f32> azimuth{0.0f};
    std::atomic<f32> rate{1.0f};
    f32 distance[3] = {};
    // Resampler state, render thread only: the last four input frames and
    // the read position in 32.32 fixed point, counted from the first of them.
    f32 history[AUDIO_CHANNELS][4] = {};
    u64 position = u64(4) << 32;
  };

  void renderBus(cAudioGraph& graph, u32 index, u32 frames);

  Bus* mpBuses;
  f32 mResampled[AUDIO_CHANNELS][AUDIO_MAX_FRAMES];
};

// A parametric equaliser: one peaking biquad (the standard audio-EQ
// formulas) per channel. Parameters 0 centre frequency (20..22,050 Hz),
// 1 Q (0.1..20), 2 gain (-20..20 dB).
class cAudioEqualizer : public cAudioNode {
 public:
  enum : u32 { PARAM_FREQUENCY = 0, PARAM_Q = 1, PARAM_GAIN = 2 };

  cAudioEqualizer();
  bool setParameter(u32 id, f32 value) override;
  f32 getParameter(u32 id) const override;
  void render(cAudioGraph& graph, u32 frames) override;

 private:
  std::atomic<f32> mParam[3];
  std::atomic<u32> mVersion{1};
  // Render thread only.
  u32 mAppliedVersion = 0;
  bool mFlat = true;
  f64 mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
  f32 mX[AUDIO_CHANNELS][2] = {};
  f32 mY[AUDIO_CHANNELS][2] = {};
};
