/*
 * Turns the stereo input into a mix of dry sound, early echoes and a decaying tail. A parameter
 * change raises a version; render() recomputes the delays and gains when it sees a new one, then
 * writes the input as mono into a delay line. For each channel, taps on that line make the early
 * echoes, while parallel combs followed by all-passes in series make the tail. The buffers come
 * from one block sized for the longest delays, so rendering allocates nothing.
 */
#include "engine/sound/cAudioReverb.h"

#include <cmath>
#include <cstring>

#include "engine/sound/cAudioGraph.h"

namespace {

constexpr u32 kMaxDelayFrames = AUDIO_SAMPLE_RATE;  // one second
constexpr u32 kLineSize = kMaxDelayFrames + AUDIO_MAX_FRAMES;
// Frames added to the second channel's combs and all-passes, so that its tail differs from the
// first one's.
constexpr u32 kStereoSpread = 23;
constexpr u32 kMaxComb = kMaxDelayFrames + kStereoSpread;
// Comb lengths as fractions of the longest; spread so that their echoes
// rarely coincide.
constexpr f64 kCombRatio[cAudioReverb::COMBS] = {1116.0 / 1617, 1188.0 / 1617, 1277.0 / 1617, 1356.0 / 1617,
                                                 1422.0 / 1617, 1491.0 / 1617, 1557.0 / 1617, 1.0};
constexpr u32 kAllPassLength[cAudioReverb::ALLPASSES] = {556, 441, 341, 225};
constexpr u32 kMaxAllPass = 556 + kStereoSpread;
constexpr f32 kAllPassGain = 0.5f;
constexpr f32 kLateGain = 0.125f;
// Where each early tap lies within its share of the tap span, per channel:
// fixed, so renders repeat exactly.
constexpr f64 kTapJitter[AUDIO_CHANNELS][cAudioReverb::MAX_TAPS] = {
    {0.11, 0.73, 0.42, 0.91, 0.27, 0.58, 0.05, 0.84, 0.36, 0.67, 0.19, 0.95, 0.48, 0.02, 0.77, 0.31},
    {0.62, 0.18, 0.87, 0.34, 0.71, 0.09, 0.53, 0.26, 0.94, 0.45, 0.81, 0.13, 0.39, 0.68, 0.22, 0.99}};

// computeShape() divides by the decay times and takes the logarithm of the reflection setting, so
// these limits must keep the decay times above zero and that setting at 1 or more.
constexpr f32 kMin[cAudioReverb::PARAM_COUNT] = {0.0f, -20.0f, 0.0001f, 0.0001f, 0.001f, 0.001f, 1.0f};
constexpr f32 kMax[cAudioReverb::PARAM_COUNT] = {100.0f, 20.0f, 1.0f, 1.0f, 20.0f, 20.0f, 1000.0f};
constexpr f32 kDefault[cAudioReverb::PARAM_COUNT] = {100.0f, 0.0f, 0.008f, 0.05f, 1.0f, 0.5f, 1.0f};

// Decaying tails would otherwise end in subnormal numbers, which are slow.
inline f32 flushTiny(f32 x) { return std::fabs(x) < 1e-25f ? 0.0f : x; }

// Rounds to the nearest frame within 1..kMaxDelayFrames: 0.008 s is 352.8 frames and gives 353.
// The lower bound keeps a comb length from being 0.
u32 framesOf(f64 seconds) {
  const f64 f = std::floor(seconds * AUDIO_SAMPLE_RATE + 0.5);
  return f < 1.0 ? 1u : f > kMaxDelayFrames ? kMaxDelayFrames : u32(f);
}

}  // namespace

cAudioReverb::cAudioReverb() : cAudioNode(KIND_REVERB) {
  for (u32 i = 0; i < PARAM_COUNT; ++i) mParam[i].store(kDefault[i]);
  // The carving below must add up to this total. Each buffer gets its greatest length, so a
  // parameter change alters lengths but moves no memory.
  const size_t total = kLineSize + size_t(AUDIO_CHANNELS) * (COMBS * kMaxComb + ALLPASSES * kMaxAllPass);
  mpMemory = new f32[total]();
  f32* p = mpMemory;
  mpLine = p;
  p += kLineSize;
  for (u32 c = 0; c < AUDIO_CHANNELS; ++c) {
    for (Comb& comb : mComb[c]) {
      comb = Comb{p, 1, 0, 0.0f, 0.0f, 0.0f};
      p += kMaxComb;
    }
    for (u32 a = 0; a < ALLPASSES; ++a) {
      mAllPass[c][a] = AllPass{p, kAllPassLength[a] + (c ? kStereoSpread : 0), 0};
      p += kMaxAllPass;
    }
  }
  std::memset(&mShape, 0, sizeof mShape);
}

cAudioReverb::~cAudioReverb() { delete[] mpMemory; }

bool cAudioReverb::setParameter(u32 id, f32 value) {
  if (id >= PARAM_COUNT) return false;
  if (!(value >= kMin[id])) value = kMin[id];
  if (value > kMax[id]) value = kMax[id];
  mParam[id].store(value, std::memory_order_release);
  mVersion.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

f32 cAudioReverb::getParameter(u32 id) const {
  return id < PARAM_COUNT ? mParam[id].load(std::memory_order_acquire) : 0.0f;
}

void cAudioReverb::computeShape(Shape* out) const {
  f64 v[PARAM_COUNT];
  for (u32 i = 0; i < PARAM_COUNT; ++i) v[i] = mParam[i].load(std::memory_order_acquire);
  out->wet = f32(v[PARAM_DRY_WET_MIX] / 100.0);
  out->dry = 1.0f - out->wet;
  out->gain = f32(std::pow(10.0, v[PARAM_GAIN] / 20.0));
  const f64 lo = v[PARAM_MIN_DELAY] < v[PARAM_MAX_DELAY] ? v[PARAM_MIN_DELAY] : v[PARAM_MAX_DELAY];
  const f64 hi = v[PARAM_MIN_DELAY] < v[PARAM_MAX_DELAY] ? v[PARAM_MAX_DELAY] : v[PARAM_MIN_DELAY];
  // Five taps per factor of ten: a setting of 1 gives 1 tap, 10 gives 6 and 1000 gives 16, before
  // the cap.
  u32 taps = 1 + u32(std::floor(5.0 * std::log10(v[PARAM_RANDOMIZE_REFLECTIONS])));
  out->taps = taps > MAX_TAPS ? MAX_TAPS : taps;
  for (u32 i = 0; i < out->taps; ++i) {
    // The square root keeps the summed power from growing with the number of taps, and later taps
    // are quieter. Four taps get 0.5, 0.4375, 0.375 and 0.3125.
    out->tapGain[i] = f32((1.0 - 0.5 * f64(i) / out->taps) / std::sqrt(f64(out->taps)));
    for (u32 c = 0; c < AUDIO_CHANNELS; ++c)
      out->tapDelay[c][i] = framesOf(lo + (hi - lo) * (f64(i) + kTapJitter[c][i]) / out->taps);
  }
  out->preDelay = framesOf(lo);
  const f64 t0 = v[PARAM_DECAY_AT_0HZ];
  const f64 tn = v[PARAM_DECAY_AT_NYQUIST];
  for (u32 c = 0; c < AUDIO_CHANNELS; ++c) {
    for (u32 k = 0; k < COMBS; ++k) {
      const u32 length = framesOf(hi * kCombRatio[k]) + (c ? kStereoSpread : 0);
      const f64 seconds = f64(length) / AUDIO_SAMPLE_RATE;
      // The gain per pass that brings the loop down by 60 dB in t0 seconds: a 0.05 s comb at t0 =
      // 1 gets 0.708, and 20 passes make 0.001.
      const f64 g0 = std::pow(10.0, -3.0 * seconds / t0);
      const f64 gn = std::pow(10.0, -3.0 * seconds / tn);
      const f64 r = gn / g0;
      out->combLength[c][k] = length;
      out->feedback[c][k] = f32(g0);
      // The loop's low-pass has gain 1 at 0 Hz and (1 - d) / (1 + d) at Nyquist; setting that to r
      // gives d. When the highs are asked to outlast the lows, d is 0 and both decay alike.
      out->damping[c][k] = r >= 1.0 ? 0.0f : f32((1.0 - r) / (1.0 + r));
    }
  }
}

void cAudioReverb::render(cAudioGraph& graph, u32 frames) {
  pullStereo(graph, frames);
  const u32 version = mVersion.load(std::memory_order_acquire);
  if (version != mAppliedVersion) {
    mAppliedVersion = version;
    computeShape(&mShape);
    for (u32 c = 0; c < AUDIO_CHANNELS; ++c) {
      for (u32 k = 0; k < COMBS; ++k) {
        Comb& comb = mComb[c][k];
        comb.length = mShape.combLength[c][k];
        // A comb that has become shorter may leave the index past its end. The samples stay in
        // place, so the tail carries on through the change.
        if (comb.index >= comb.length) comb.index = 0;
        comb.feedback = mShape.feedback[c][k];
        comb.damping = mShape.damping[c][k];
      }
    }
  }
  // Each stage runs over the whole slice with its state in locals.
  const Shape& s = mShape;
  const u32 base = mLineIndex;
  auto lineAt = [](u32 p) { return p >= kLineSize ? p - kLineSize : p; };
  for (u32 i = 0; i < frames; ++i) mpLine[lineAt(base + i)] = 0.5f * (mOut[0][i] + mOut[1][i]);
  // Sample i, `delay` frames back; the line holds a slice more than the
  // longest delay, so this slice's writes never cover what it reads.
  auto past = [&](u32 i, u32 delay) {
    const u32 p = lineAt(base + i);
    return mpLine[p >= delay ? p - delay : p + kLineSize - delay];
  };
  f32 late[AUDIO_MAX_FRAMES];
  for (u32 i = 0; i < frames; ++i) late[i] = past(i, s.preDelay);
  for (u32 c = 0; c < AUDIO_CHANNELS; ++c) {
    f32 early[AUDIO_MAX_FRAMES], x[AUDIO_MAX_FRAMES];
    for (u32 i = 0; i < frames; ++i) early[i] = x[i] = 0.0f;
    for (u32 t = 0; t < s.taps; ++t) {
      const f32 g = s.tapGain[t];
      const u32 d = s.tapDelay[c][t];
      for (u32 i = 0; i < frames; ++i) early[i] += g * past(i, d);
    }
    for (Comb& comb : mComb[c]) {
      f32* buffer = comb.buffer;
      const u32 length = comb.length;
      const f32 feedback = comb.feedback, damping = comb.damping;
      u32 index = comb.index;
      f32 store = comb.store;
      for (u32 i = 0; i < frames; ++i) {
        // Read before the write at the same index, which makes the delay exactly `length` frames,
        // even when that is shorter than the slice.
        const f32 y = buffer[index];
        store = flushTiny((1.0f - damping) * y + damping * store);
        buffer[index] = late[i] + feedback * store;
        if (++index >= length) index = 0;
        x[i] += y;
      }
      comb.index = index;
      comb.store = store;
    }
    for (u32 i = 0; i < frames; ++i) x[i] *= kLateGain;
    for (AllPass& ap : mAllPass[c]) {
      f32* buffer = ap.buffer;
      const u32 length = ap.length;
      u32 index = ap.index;
      for (u32 i = 0; i < frames; ++i) {
        const f32 delayed = buffer[index];
        const f32 w = flushTiny(x[i] + kAllPassGain * delayed);
        buffer[index] = w;
        // An impulse of 1 leaves one all-pass as -0.5, then 0.75 and 0.375 at one and two lengths
        // later; this smears the echoes but keeps the level equal at every frequency.
        x[i] = delayed - kAllPassGain * w;
        if (++index >= length) index = 0;
      }
      ap.index = index;
    }
    f32* out = mOut[c];
    // `out` still holds the input here, so no stage above may write to mOut. The gain setting acts
    // on the wet part alone.
    for (u32 i = 0; i < frames; ++i) out[i] = s.dry * out[i] + s.wet * (s.gain * (early[i] + x[i]));
  }
  mLineIndex = lineAt(base + frames);
}
