/*
 * Renders a mixer that resamples, pans and sums its input buses, and a peaking equaliser that
 * filters in place. Values that the render uses are stored in atomics and loaded on a later slice,
 * so no setter waits for the render. Each node leaves its result in mOut, where the node
 * downstream picks it up through cAudioGraph::pullInput(). Resampler and filter state carries over
 * from slice to slice, so slices must be rendered in order.
 */
#include "engine/sound/cAudioNode.h"

#include <cmath>
#include <cstring>

#include "engine/sound/cAudioGraph.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;

template <class T>
T clampTo(T v, T lo, T hi) {
  // NaN takes the low end.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Four-point cubic Hermite between b and c at t in [0, 1); exact at t = 0.
inline f32 hermite(f32 a, f32 b, f32 c, f32 d, f32 t) {
  // The cubic has slope (c - a) / 2 at b and (d - b) / 2 at c, and it reaches c exactly at t = 1,
  // so neighbouring segments join without a corner.
  const f32 c1 = 0.5f * (c - a);
  const f32 c2 = a - 2.5f * b + 2.0f * c - 0.5f * d;
  const f32 c3 = 0.5f * (d - a) + 1.5f * (b - c);
  return ((c3 * t + c2) * t + c1) * t + b;
}

}  // namespace

f32 audioDecibelToGain(f32 decibel) {
  if (!(decibel > -96.0f)) return 0.0f;
  return f32(std::pow(10.0, f64(decibel) / 20.0));
}

cAudioNode::cAudioNode(Kind kind, u32 inputs) : mKind(kind), mInputCount(inputs) {
  mpInputs = inputs ? new cAudioInput[inputs] : nullptr;
  std::memset(mOut, 0, sizeof mOut);
}

cAudioNode::~cAudioNode() { delete[] mpInputs; }

void cAudioNode::pullStereo(cAudioGraph& graph, u32 frames) {
  f32* out[AUDIO_CHANNELS] = {mOut[0], mOut[1]};
  if (mInputCount)
    graph.pullInput(mpInputs[0], frames, out, AUDIO_CHANNELS);
  else
    for (f32* b : out) std::memset(b, 0, frames * sizeof(f32));
}

// ---------------------------------------------------------------------------

cAudioMixer::cAudioMixer(u32 buses) : cAudioNode(KIND_MIXER, buses) { mpBuses = new Bus[buses]; }

cAudioMixer::~cAudioMixer() { delete[] mpBuses; }

bool cAudioMixer::setBusFormat(u32 bus, u32 channels, f64 sampleRate) {
  if (bus >= mInputCount || channels < 1 || channels > 2) return false;
  mpBuses[bus].channels.store(channels, std::memory_order_release);
  mpBuses[bus].sampleRate.store(clampTo(sampleRate, 1000.0, 192000.0), std::memory_order_release);
  return true;
}

u32 cAudioMixer::getBusChannels(u32 bus) const {
  return bus < mInputCount ? mpBuses[bus].channels.load(std::memory_order_acquire) : 0;
}

bool cAudioMixer::setBusSpatialization(u32 bus, Spatialization algorithm) {
  if (bus >= mInputCount || algorithm > SPATIAL_STEREO_PASS_THROUGH) return false;
  mpBuses[bus].spatialization.store(algorithm, std::memory_order_release);
  return true;
}

cAudioMixer::Spatialization cAudioMixer::getBusSpatialization(u32 bus) const {
  return bus < mInputCount ? Spatialization(mpBuses[bus].spatialization.load(std::memory_order_acquire))
                           : SPATIAL_STEREO_PASS_THROUGH;
}

bool cAudioMixer::setBusDistanceParams(u32 bus, f32 reference, f32 maximum, f32 attenuation) {
  if (bus >= mInputCount) return false;
  // Plain floats, unlike the other settings: they may stay so only while no render code reads
  // them.
  mpBuses[bus].distance[0] = reference;
  mpBuses[bus].distance[1] = maximum;
  mpBuses[bus].distance[2] = attenuation;
  return true;
}

bool cAudioMixer::setBusParameter(u32 bus, u32 id, f32 value) {
  if (bus >= mInputCount) return false;
  Bus& b = mpBuses[bus];
  switch (id) {
    case PARAM_GAIN:
      // Out-of-range values are accepted and clamped: 10 dB is stored as 6, and NaN as -96, which
      // audioDecibelToGain() turns into silence.
      b.gainDb.store(clampTo(value, -96.0f, 6.0f), std::memory_order_release);
      return true;
    case PARAM_AZIMUTH:
      b.azimuth.store(clampTo(value, -45.0f, 45.0f), std::memory_order_release);
      return true;
    case PARAM_PLAYBACK_RATE:
      b.rate.store(clampTo(value, 0.25f, 4.0f), std::memory_order_release);
      return true;
    default:
      return false;
  }
}

f32 cAudioMixer::getBusParameter(u32 bus, u32 id) const {
  if (bus >= mInputCount) return 0.0f;
  const Bus& b = mpBuses[bus];
  switch (id) {
    case PARAM_GAIN:
      return b.gainDb.load(std::memory_order_acquire);
    case PARAM_AZIMUTH:
      return b.azimuth.load(std::memory_order_acquire);
    case PARAM_PLAYBACK_RATE:
      return b.rate.load(std::memory_order_acquire);
    default:
      return 0.0f;
  }
}

void cAudioMixer::render(cAudioGraph& graph, u32 frames) {
  // Buses add into mOut, so it must start from zero. A bus without a source is skipped and keeps
  // its resampler history and position for later.
  std::memset(mOut, 0, sizeof mOut);
  for (u32 i = 0; i < mInputCount; ++i) {
    const cAudioInput& in = mpInputs[i];
    if (in.node >= 0 || in.proc) renderBus(graph, i, frames);
  }
}

// `frames` must be at least 1, since frames - 1 is used to find the last read position.
void cAudioMixer::renderBus(cAudioGraph& graph, u32 index, u32 frames) {
  Bus& bus = mpBuses[index];
  cAudioInput& input = mpInputs[index];
  const u32 channels = bus.channels.load(std::memory_order_acquire);
  const f32 gain = audioDecibelToGain(bus.gainDb.load(std::memory_order_acquire));

  // A node's output comes in slices of the graph's size, so only a callback
  // bus resamples.
  u64 step = u64(1) << 32;
  if (input.node < 0) {
    const f64 ratio = f64(bus.rate.load(std::memory_order_acquire)) *
                      bus.sampleRate.load(std::memory_order_acquire) / f64(AUDIO_SAMPLE_RATE);
    // 32.32 fixed point: a 48,000 Hz source at rate 1 steps about 1.0884 input frames per output
    // frame, while 44,100 Hz at rate 1 gives exactly 2^32, which the direct path tests for.
    step = u64(std::llround(ratio * 4294967296.0));
    if (step == 0) step = 1;
  }

  // The read buffer holds the last four input frames, then this slice's.
  f32* data[AUDIO_CHANNELS] = {graph.getBusScratch(0), graph.getBusScratch(1)};
  f32* into[AUDIO_CHANNELS] = {data[0] + 4, data[1] + 4};
  const f32* src[AUDIO_CHANNELS] = {into[0], into[1]};
  u32 read = frames;
  // Position 4.0 is the first new frame, so nothing is interpolated and the position stays put. If
  // another rate has left a different position, the interpolating branch serves the bus even at
  // step 1.
  if (step == (u64(1) << 32) && bus.position == (u64(4) << 32)) {
    // In step with the source: its frames as they come.
    graph.pullInput(input, frames, into, channels);
  } else {
    // Output frame i reads at position + i * step; the interpolator needs
    // the frame before and the two after the one under it.
    const u64 last = bus.position + u64(frames - 1) * step;
    // The last output frame reads up to index (last >> 32) + 2, and four frames come from history,
    // hence minus 1. At position 4.0 and step 2.0, 512 frames end at 1026, so 1025 frames are read
    // and fill the buffer up to index 1028.
    read = u32(last >> 32) - 1;
    if (read) graph.pullInput(input, read, into, channels);
    for (u32 c = 0; c < channels; ++c) {
      const f32* d = data[c];
      // Copied in only after the pull, because a mixer upstream would use the same shared scratch
      // buffer.
      std::memcpy(data[c], bus.history[c], 4 * sizeof(f32));
      f32* out = mResampled[c];
      u64 pos = bus.position;
      for (u32 i = 0; i < frames; ++i, pos += step) {
        const u32 k = u32(pos >> 32);
        const f32 t = f32(f64(pos & 0xffffffffu) * (1.0 / 4294967296.0));
        out[i] = hermite(d[k - 1], d[k], d[k + 1], d[k + 2], t);
      }
      src[c] = out;
    }
    // Rebased to count from the first of the four frames kept below: in the example above, 4 +
    // 1024 - 1025 = 3.0. It never falls below 1, which keeps d[k - 1] inside the buffer.
    bus.position = bus.position + u64(frames) * step - (u64(read) << 32);
  }
  for (u32 c = 0; c < channels; ++c) {
    if (read >= 4) {
      std::memcpy(bus.history[c], into[c] + read - 4, 4 * sizeof(f32));
    } else {
      // With fewer than four new frames some old ones must stay: after a read of 1, the history is
      // its old last three frames and the new one.
      f32 keep[8];
      std::memcpy(keep, bus.history[c], 4 * sizeof(f32));
      std::memcpy(keep + 4, into[c], read * sizeof(f32));
      std::memcpy(bus.history[c], keep + read, 4 * sizeof(f32));
    }
  }

  f32* left = mOut[0];
  f32* right = mOut[1];
  if (channels == 2) {
    for (u32 i = 0; i < frames; ++i) {
      left[i] += gain * src[0][i];
      right[i] += gain * src[1][i];
    }
    return;
  }
  f32 gl = gain, gr = gain;
  if (bus.spatialization.load(std::memory_order_acquire) == SPATIAL_EQUAL_POWER) {
    // Equal power: -45 degrees is all left, +45 all right.
    const f64 p = (f64(bus.azimuth.load(std::memory_order_acquire)) + 45.0) / 90.0 * (kPi / 2.0);
    // The centre gives cos = sin = 0.707, so the summed power stays the same as a sound moves
    // across.
    gl = f32(f64(gain) * std::cos(p));
    gr = f32(f64(gain) * std::sin(p));
  }
  for (u32 i = 0; i < frames; ++i) {
    left[i] += gl * src[0][i];
    right[i] += gr * src[0][i];
  }
}

// ---------------------------------------------------------------------------

cAudioEqualizer::cAudioEqualizer() : cAudioNode(KIND_EQUALIZER) {
  // mVersion starts at 1 and mAppliedVersion at 0, so the first render() computes coefficients
  // from these defaults.
  mParam[PARAM_FREQUENCY].store(2000.0f);
  mParam[PARAM_Q].store(1.0f);
  mParam[PARAM_GAIN].store(0.0f);
}

bool cAudioEqualizer::setParameter(u32 id, f32 value) {
  switch (id) {
    case PARAM_FREQUENCY:
      value = clampTo(value, 20.0f, f32(AUDIO_SAMPLE_RATE) / 2.0f);
      break;
    case PARAM_Q:
      value = clampTo(value, 0.1f, 20.0f);
      break;
    case PARAM_GAIN:
      value = clampTo(value, -20.0f, 20.0f);
      break;
    default:
      return false;
  }
  mParam[id].store(value, std::memory_order_release);
  // Raised after the value is stored, so a render() that sees the new version also sees the value.
  mVersion.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

f32 cAudioEqualizer::getParameter(u32 id) const {
  return id <= PARAM_GAIN ? mParam[id].load(std::memory_order_acquire) : 0.0f;
}

void cAudioEqualizer::render(cAudioGraph& graph, u32 frames) {
  pullStereo(graph, frames);
  const u32 version = mVersion.load(std::memory_order_acquire);
  if (version != mAppliedVersion) {
    mAppliedVersion = version;
    const f64 gain = mParam[PARAM_GAIN].load(std::memory_order_acquire);
    mFlat = gain == 0.0;
    // Peaking filter of the audio-EQ cookbook.
    const f64 a = std::pow(10.0, gain / 40.0);
    const f64 w0 = 2.0 * kPi * f64(mParam[PARAM_FREQUENCY].load(std::memory_order_acquire)) / AUDIO_SAMPLE_RATE;
    const f64 alpha = std::sin(w0) / (2.0 * f64(mParam[PARAM_Q].load(std::memory_order_acquire)));
    const f64 a0 = 1.0 + alpha / a;
    mB0 = (1.0 + alpha * a) / a0;
    mB1 = -2.0 * std::cos(w0) / a0;
    mB2 = (1.0 - alpha * a) / a0;
    mA1 = mB1;
    mA2 = (1.0 - alpha / a) / a0;
  }
  for (u32 c = 0; c < AUDIO_CHANNELS; ++c) {
    f32* s = mOut[c];
    f32* x = mX[c];
    f32* y = mY[c];
    if (mFlat) {
      // 0 dB passes the samples as they are; the history follows them so a
      // later boost starts without a click.
      if (frames) {
        // x[1] is set first because a one-frame slice needs the old x[0] there.
        x[1] = y[1] = frames >= 2 ? s[frames - 2] : x[0];
        x[0] = y[0] = s[frames - 1];
      }
      continue;
    }
    for (u32 i = 0; i < frames; ++i) {
      const f32 in = s[i];
      const f64 out = mB0 * in + mB1 * x[0] + mB2 * x[1] - mA1 * y[0] - mA2 * y[1];
      x[1] = x[0];
      x[0] = in;
      y[1] = y[0];
      y[0] = f32(out);
      s[i] = f32(out);
    }
  }
}
