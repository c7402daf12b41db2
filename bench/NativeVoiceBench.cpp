// Decoding speed of the native voices: our IMA4 decoder against libavcodec's
// adpcm_ima_qt over the same packets, and an AAC sound-effect voice (decoded
// ahead, copied by its render callback) against libavcodec decoding the same
// packets directly. The counter frames_per_ms is decoded frames per
// millisecond of run time (stereo, 44,100 Hz: real time is 44.1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/sResource.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioDecoder.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/rSoundSource.h"
#include "tools/builders/CafBuilder.h"

namespace {

using NSA = sSound::NativeSystemApple;
constexpr u32 kFrames = 512;

// The benchmark library may call a benchmark function several times, so the flag lets the engine
// start once per process.
void startEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  nativeInit();
  createMemoryRoot();
  initMemory();
}

// Interleaved stereo with a rising pitch. The phase grows with i * i, so the left channel starts
// at 250 Hz and climbs by 0.006 Hz a frame, to about 2,900 Hz after 441,000 frames; the right
// starts at 340 Hz. The peak of 9,000 is well inside the s16 range.
std::vector<s16> tone(u32 frames) {
  std::vector<s16> out(u64(frames) * 2);
  for (u32 i = 0; i < frames; ++i)
    for (u32 c = 0; c < 2; ++c)
      out[u64(i) * 2 + c] = s16(std::lround(9000.0 * std::sin(6.283185307 * (250.0 + 90.0 * c + i * 0.003) * i / 44100.0)));
  return out;
}

void setRate(benchmark::State& state, u64 frames) {
  // kIsRate divides by the run's seconds, so the count goes in as thousands: 441,000 frames in 0.1
  // s become 441 / 0.1 = 4,410 frames per millisecond.
  state.counters["frames_per_ms"] = benchmark::Counter(f64(frames) / 1000.0, benchmark::Counter::kIsRate);
}

const std::vector<u8>& imaPackets() {
  // An IMA4 packet holds 64 frames in 34 bytes a channel, 68 for stereo. The 65,536 frames fill
  // 1,024 packets exactly, leaving no part packet at the end.
  static const std::vector<u8> data = kxtest::CafBuilder::encodeIMA4(tone(64 * 1024), 2);
  return data;
}

void BM_Ima4Ours(benchmark::State& state) {
  const std::vector<u8>& data = imaPackets();
  const u32 packets = u32(data.size() / 68);
  cAudioDecoderIMA4 d(2);
  // One packet decoded: 64 frames of two channels.
  f32 out[128];
  u64 frames = 0;
  for (auto _ : state) {
    for (u32 p = 0; p < packets; ++p) {
      frames += u32(d.decode(data.data() + p * 68, 68, out));
      benchmark::DoNotOptimize(out[0]);
    }
    // ADPCM carries its predictor from packet to packet, so the state is cleared before the next
    // pass starts again at the first packet.
    d.reset();
  }
  setRate(state, frames);
}
BENCHMARK(BM_Ima4Ours)->Unit(benchmark::kMillisecond);

// A bare libavcodec decoder for stereo at 44,100 Hz, fed packet by packet. No end-of-stream packet
// is sent, so the same context can go on to another pass.
struct Direct {
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  Direct(AVCodecID id, const u8* extra, u32 extraSize, u32 blockAlign) {
    const AVCodec* codec = avcodec_find_decoder(id);
    ctx = avcodec_alloc_context3(codec);
    // No demuxer fills these in, so they are set by hand, and before avcodec_open2, which reads
    // them.
    ctx->sample_rate = 44100;
    av_channel_layout_default(&ctx->ch_layout, 2);
    ctx->block_align = int(blockAlign);
    if (extraSize) {
      // The context takes ownership and avcodec_free_context frees it, hence libavutil's
      // allocator. The zeroed padding is required because bitstream readers may read past the end.
      ctx->extradata = static_cast<u8*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      std::memcpy(ctx->extradata, extra, extraSize);
      ctx->extradata_size = int(extraSize);
    }
    avcodec_open2(ctx, codec, nullptr);
  }
  ~Direct() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  u64 decode(const u8* data, u32 bytes) {
    // The packet gets its own padded buffer, so the caller's bytes need no padding, even for the
    // last packet. The time of this copy is part of the result.
    av_new_packet(packet, int(bytes));
    std::memcpy(packet->data, data, bytes);
    avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    u64 frames = 0;
    // One packet may give no frame or several, so the count comes from the frames themselves, and
    // 0 is a valid result.
    while (avcodec_receive_frame(ctx, frame) == 0) {
      frames += u64(frame->nb_samples);
      benchmark::DoNotOptimize(frame->extended_data[0][0]);
      av_frame_unref(frame);
    }
    return frames;
  }
};

void BM_Ima4Libavcodec(benchmark::State& state) {
  const std::vector<u8>& data = imaPackets();
  const u32 packets = u32(data.size() / 68);
  Direct d(AV_CODEC_ID_ADPCM_IMA_QT, nullptr, 0, 68);
  u64 frames = 0;
  for (auto _ : state)
    for (u32 p = 0; p < packets; ++p) frames += d.decode(data.data() + p * 68, 68);
  setRate(state, frames);
}
BENCHMARK(BM_Ima4Libavcodec)->Unit(benchmark::kMillisecond);

// Ten seconds of stereo AAC, looping as a whole.
struct AacSource {
  // Kept beside the finished file because BM_AacDirect needs the bare packets, their sizes and the
  // cookie, while BM_AacVoice loads the whole file.
  kxtest::CafBuilder b;
  std::vector<u8> file;
  AacSource() {
    b.format = kxtest::CafBuilder::AAC;
    b.channels = 2;
    b.sampleRate = 44100.0;
    b.samples = tone(441000);
    b.loopStart = 0;
    b.loopEnd = 441000;
    file = b.build();
  }
};

const AacSource& aac() {
  static const AacSource s;
  return s;
}

void BM_AacDirect(benchmark::State& state) {
  const AacSource& s = aac();
  const u8* config = nullptr;
  u32 configSize = 0;
  if (!cAudioDecoderAAC::findDecoderConfig(s.b.magicCookie().data(), u32(s.b.magicCookie().size()), &config,
                                           &configSize)) {
    state.SkipWithError("no config");
    return;
  }
  Direct d(AV_CODEC_ID_AAC, config, configSize, 0);
  u64 frames = 0;
  for (auto _ : state) {
    // The packets lie back to back, so each one starts at the sum of the sizes before it.
    u32 at = 0;
    for (u32 size : s.b.packetSizes()) {
      frames += d.decode(s.b.audioData().data() + at, size);
      at += size;
    }
  }
  setRate(state, frames);
}
BENCHMARK(BM_AacDirect)->Unit(benchmark::kMillisecond);

// The voice path: each update cycle decodes ahead, each render copies 512
// frames out through the voice's render callback. One iteration is one
// pass over the ten seconds.
void BM_AacVoice(benchmark::State& state) {
  startEngine();
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  const AacSource& s = aac();
  sResource* resources = new sResource;
  std::vector<u8> file = s.file;
  KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* src = static_cast<rSoundSource*>(resources->loadFromStream(&stream, &rSoundSourceAAC::DTI, "se\\bench", 2));
  NSA::Graph graph;
  NSA back(&graph, nullptr, 12, NSA::Options{0, 1, 0});
  sSound::cVoice v;
  v.mChannels = 2;
  v.mChannelGain[0] = v.mChannelGain[1] = 1.0f;
  // A refused source gives a null handle, and the test below then stops before attach and prepare,
  // which run in that order.
  NSA::VoiceHandle* h = src ? back.acquireVoiceHandle(0, 0, &v) : nullptr;
  if (!h || !h->attach(&v) || !h->prepare(src)) {
    state.SkipWithError("no voice");
    delete resources;
    return;
  }
  NSA::Voice* native = h->getNative();
  // The state is set directly, once prepare has succeeded, and the loop below calls the render
  // callback itself.
  native->mState.store(NSA::Voice::STATE_PLAYING);
  f32 left[kFrames], right[kFrames];
  f32* buffers[2] = {left, right};
  // 441,000 / 512 rounds down to 861 renders, or 440,832 frames. The voice isn't rewound between
  // passes, so the next one carries on from there through the loop.
  const u32 renders = 441000 / kFrames;
  u64 frames = 0;
  for (auto _ : state) {
    for (u32 r = 0; r < renders; ++r) {
      // The update comes before each render so that decoded frames are ready for the callback to
      // copy.
      h->updateParameters();
      NSA::renderVoice(native, kFrames, buffers, 2);
      benchmark::DoNotOptimize(left[0]);
    }
    frames += u64(renders) * kFrames;
  }
  setRate(state, frames);
  // The handle goes first, as it was prepared with the source; then the source, and last the
  // manager that loaded it.
  h->release();
  src->release();
  delete resources;
}
BENCHMARK(BM_AacVoice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
