// Native voices and their handles through the graph's render road: sources
// built by the bundle's builders, loaded through the resource manager,
// prepared by a handle and rendered by the manual pump.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioDecoder.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundSource.h"
#include "tests/engine/sound/BackEndFixture.h"
#include "tests/engine/sound/DirectDecode.h"
#include "tests/engine/sound/HeapCount.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"

namespace {

using kxtest::CafBuilder;
using kxtest::Direct;
using kxtest::directAac;
using Handle = NSA::VoiceHandle;

// Plays known sound data through decoders, native voices and handles, and compares what comes out
// with a reference: a libavcodec decode, a separate decode by the project's own decoder, or the
// formula that made the samples. The graph tests share one course: build and load a source, get a
// handle attached and connected, render until the graph has taken the connection, clear the
// capture, then alternate update cycles with 512-frame renders. Frame 0 of the capture is
// therefore the first frame after the clear, and the comparisons depend on that. Sources are held
// until the handles prepared with them are released. The remaining tests read back handle grants,
// bus and equaliser parameters, and the fields a voice reference reaches.
std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// Makes a slowly rising sine, so a skipped or repeated stretch shows up as a mismatch. In channel
// 0 the pitch at frame i is 300 + 0.008 * i Hz, about 380 Hz at frame 10,000; channel 1 starts 70
// Hz higher, so swapped channels show too. The formula uses 44,100 whatever rate the caller gives
// its file, and the peak of 11,000 stays well inside 16 bits.
std::vector<s16> tone(u32 frames, u32 channels) {
  std::vector<s16> out(u64(frames) * channels);
  for (u32 i = 0; i < frames; ++i)
    for (u32 c = 0; c < channels; ++c)
      out[u64(i) * channels + c] =
          s16(std::lround(11000.0 * std::sin(6.283185307 * (300.0 + 70.0 * c + i * 0.004) * i / 44100.0)));
  return out;
}

// Our IMA4 decoder over packets [from, from + count), fresh at `from`.
std::vector<f32> ourIma(const u8* data, u32 channels, u32 from, u32 count) {
  // A new decoder knows nothing of the packets before `from`, so its frames may differ from those
  // of a decode that ran up to that point. The loop test needs exactly this for a loop that jumps
  // to a packet.
  cAudioDecoderIMA4 d(channels);
  std::vector<f32> out;
  f32 frame[64 * 2];
  for (u32 p = from; p < from + count; ++p) {
    // A packet is 34 bytes for one channel and gives 64 frames, so stereo packet 3 starts at byte
    // 3 * 34 * 2 = 204.
    EXPECT_EQ(d.decode(data + u64(p) * 34 * channels, 34 * channels, frame), 64);
    out.insert(out.end(), frame, frame + 64 * channels);
  }
  return out;
}

// Holds the steps shared by the graph tests. The helpers report failure with a null pointer
// instead of asserting, so the calling test has to check the result before using it.
class NativeVoiceTest : public KxResourceFixture {
 protected:
  template <class T>
  T* loadSource(const CafBuilder& b, const char* path, const std::vector<u8>& file, bool inMemory) {
    // The extension comes from a temporary T, so the file on disk matches the type asked for
    // below; the request itself names the path without it.
    if (!writeResource(std::string(path) + "." + T().getExtension(), text(file))) return nullptr;
    std::string name(path);
    // Files are written with forward slashes but resources are requested with backslashes:
    // "se/aac2" becomes "se\aac2".
    for (char& ch : name)
      if (ch == '/') ch = '\\';
    auto* s = static_cast<T*>(mpManager->requestResource(&T::DTI, name.c_str(), sResource::REQUEST_NOW));
    // Sound-effect sources need their data in memory before a handle can prepare them. For a
    // stream `inMemory` is false, and the file is left to be read while playing.
    if (s && inMemory && !s->loadData()) return nullptr;
    (void)b;
    return s;
  }

  // A sound-effect voice of `channels` on the dry chain, with equal levels
  // of 1, holding handle `index`; connected and taken by the graph.
  Handle* seVoice(BackEnd& b, sSound::cVoice& v, u32 channels, u32 index = 0) {
    v.mChannels = channels;
    // Stereo takes its level from the first pair. For mono both pairs count: the mono rows of the
    // parameter test all fit left * g0 + right * g1, so here 1 * 0.5 + 1 * 0.5 gives a gain of 1.
    v.mChannelGain[0] = v.mChannelGain[1] = 1.0f;
    v.mChannelGain[2] = v.mChannelGain[3] = 0.5f;
    Handle* h = b.back->acquireVoiceHandle(0, index, &v);
    if (!h || !h->attach(&v) || !h->connect()) return nullptr;
    // Two renders let the graph take the new connection. Their output is dropped so that the first
    // captured frame is the first one after the voice is prepared.
    b.render(512);
    b.render(512);
    b.clearOutput();
    return h;
  }

  // Renders in 512-frame calls with an update cycle before each.
  static void play(BackEnd& b, Handle* h, u32 renders) {
    // The handle's work comes before the render in each round, so a render finds what the cycle
    // has just decoded or queued. The capture grows by renders * 512 frames.
    for (u32 i = 0; i < renders; ++i) {
      h->updateParameters();
      h->updateStream();
      h->refill();
      b.render(512);
    }
  }

  static std::vector<f32> interleaved(const BackEnd& b, u32 channels, f32 gain = 1.0f) {
    std::vector<f32> out;
    for (size_t i = 0; i < b.left.size(); ++i) {
      // Dividing by `gain` undoes the pan level so the result can be compared with the source. For
      // mono the left side alone is taken, since the source has one sample per frame.
      out.push_back(b.left[i] / gain);
      if (channels == 2) out.push_back(b.right[i] / gain);
    }
    return out;
  }
};

// The sizes are checked first because the loop indexes both vectors up to `count`. A failed ASSERT
// leaves this helper, not the test that called it.
void expectNear(const std::vector<f32>& got, const std::vector<f32>& want, size_t count, f32 tol, const char* what) {
  ASSERT_GE(got.size(), count) << what;
  ASSERT_GE(want.size(), count) << what;
  for (size_t i = 0; i < count; ++i) ASSERT_NEAR(got[i], want[i], tol) << what << " sample " << i << " " << got[i + 1] << " " << want[i + 1] << " " << got[i + 2] << " " << want[i + 2];
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoders

TEST(cAudioDecoder, OurImaMatchesLibavcodecImaQt) {
  struct Case {
    const char* name;
    u32 channels;
    u32 packets;
    s32 predictor;  // the preamble's predictor (top nine bits kept)
    u32 index;
    u32 nibbleSeed;  // 0: all 7s (climbs to the limit), 1: all 15s (falls), else pseudo-random
  };
  const Case cases[] = {
      {"mono one packet", 1, 1, 0, 20, 12345},
      {"stereo one packet", 2, 1, -3000, 40, 777},
      {"mono three packets", 1, 3, 1000, 10, 4242},
      {"stereo three packets", 2, 3, 256, 60, 99},
      {"step index 0", 1, 3, 0, 0, 31337},
      {"step index 88", 2, 3, 0, 88, 5},
      {"predictor at the top", 1, 3, 32767, 70, 0},
      {"predictor at the bottom", 2, 3, -32768, 70, 1},
      {"top, random", 2, 1, 32767, 88, 17},
  };
  for (const Case& c : cases) {
    std::vector<u8> data;
    u32 rng = c.nibbleSeed;
    for (u32 p = 0; p < c.packets; ++p)
      for (u32 ch = 0; ch < c.channels; ++ch) {
        // A packet opens with 16 bits, high byte first: the predictor's top nine bits, then a
        // seven-bit step index. With predictor 1000 the kept part is 896, and a starting index of
        // 10 gives 10, 17 and 24 over three packets. An index of 80 or more stays put, so 88
        // remains the last valid step throughout. The predictor is restated unchanged in later
        // packets although the decoded signal has moved on, which tests how both decoders treat a
        // preamble that disagrees with their carried state.
        const u16 preamble = u16((u16(s16(c.predictor)) & 0xFF80) | (c.index + 7 * p * (c.index < 80)) % 89);
        data.push_back(u8(preamble >> 8));
        data.push_back(u8(preamble));
        // 32 bytes hold 64 four-bit codes, one per frame; with the two preamble bytes that makes
        // the 34-byte packet.
        for (u32 i = 0; i < 32; ++i) {
          // Unsigned overflow wraps by definition, so a seed gives the same bytes on any platform.
          // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat
          // quickly.
          rng = rng * 1103515245u + 12345u;
          data.push_back(c.nibbleSeed == 0 ? 0x77 : c.nibbleSeed == 1 ? 0xFF : u8(rng >> 16));
        }
      }
    Direct ref(AV_CODEC_ID_ADPCM_IMA_QT, c.channels, nullptr, 0, 34 * c.channels);
    std::vector<f32> want;
    for (u32 p = 0; p < c.packets; ++p) ref.decode(data.data() + p * 34 * c.channels, 34 * c.channels, &want);
    // One decoder runs through all the packets without a reset, as the reference does, so state
    // carried from packet to packet is compared as well.
    cAudioDecoderIMA4 ours(c.channels);
    std::vector<f32> got;
    f32 frame[128];
    for (u32 p = 0; p < c.packets; ++p) {
      ASSERT_EQ(ours.decode(data.data() + p * 34 * c.channels, 34 * c.channels, frame), 64) << c.name;
      got.insert(got.end(), frame, frame + 64 * c.channels);
    }
    ASSERT_EQ(got.size(), want.size()) << c.name;
    // Equality is exact: both decoders work in integers up to the final scaling, and a tolerance
    // would hide a rounding difference that grows along the packet.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << c.name << " sample " << i;
  }
}

TEST(cAudioDecoder, ABrokenCookieGivesNoDecoder) {
  const std::vector<u8> config = {0x12, 0x10};  // AAC LC, 44,100 Hz, stereo
  const std::vector<u8> good = CafBuilder::esDescriptor(config, 64000);
  std::unique_ptr<cAudioDecoder> made(cAudioDecoder::create(3, 2, 44100.0, good.data(), u32(good.size())));
  // The undamaged cookie has to work first; otherwise a null decoder in the cases below would
  // prove nothing about the damage.
  ASSERT_NE(made, nullptr);
  struct Case {
    const char* name;
    std::vector<u8> cookie;
  };
  std::vector<u8> longer = good;
  // Byte 1 is the outer descriptor's length. Adding 4 makes it claim more bytes than the cookie
  // has, while the content stays as it was.
  longer[1] = u8(longer[1] + 4);  // the ES descriptor runs past the cookie
  std::vector<u8> inner = good;
  // The outer tag, its length, a two-byte id and a flags byte come first, so the inner tag is byte
  // 5 and its length byte 6. 0x7F claims 127 bytes.
  inner[6] = 0x7F;  // the decoder configuration runs past its parent
  std::vector<u8> tag = good;
  tag[0] = 0x04;
  // A set top bit means that another length byte follows. The value would come to just 5, so it is
  // the number of groups that has to be refused, not the size.
  std::vector<u8> groups = {0x03, 0x80, 0x80, 0x80, 0x80, 0x05};  // a length of five groups
  // The lengths here agree with each other: 0x0D covers the 13 bytes after it, and 0x12 covers 3 +
  // 2 + 13 = 18. What is absent is the nested 0x05 descriptor that carries the AAC configuration,
  // so a check of lengths alone would let this through.
  std::vector<u8> noInfo = {0x03, 0x12, 0, 0, 0, 0x04, 0x0D, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"empty", {}},        {"truncated", {good.begin(), good.begin() + 8}}, {"ES length", longer},
      {"inner length", inner}, {"wrong tag", tag}, {"five length groups", groups}, {"no specific info", noInfo},
  };
  for (const Case& c : cases) {
    std::unique_ptr<cAudioDecoder> bad(cAudioDecoder::create(3, 2, 44100.0, c.cookie.data(), u32(c.cookie.size())));
    EXPECT_EQ(bad, nullptr) << c.name;
  }
  // These two calls pass no cookie; one asks for three channels, the other for format number 4.
  // The unique_ptr frees a decoder that is made against expectation.
  EXPECT_EQ(std::unique_ptr<cAudioDecoder>(cAudioDecoder::create(2, 3, 44100.0, nullptr, 0)), nullptr);
  EXPECT_EQ(std::unique_ptr<cAudioDecoder>(cAudioDecoder::create(4, 2, 44100.0, nullptr, 0)), nullptr);
}

// ---------------------------------------------------------------------------
// Voices through the graph

TEST_F(NativeVoiceTest, AnAacVoiceSoundsAsLibavcodecDecodesItsPackets) {
  for (u32 channels : {2u, 1u}) {
    CafBuilder b;
    b.format = CafBuilder::AAC;
    b.channels = channels;
    b.sampleRate = 44100.0;
    b.samples = tone(20000, channels);
    const std::vector<u8> file = b.build();
    // The builder is asked after build() whether the AAC encode succeeded, so an encoder failure
    // is not mistaken for a playback failure.
    ASSERT_TRUE(b.encoded());
    auto* src = loadSource<rSoundSourceAAC>(b, channels == 2 ? "se/aac2" : "se/aac1", file, true);
    ASSERT_NE(src, nullptr);
    const std::vector<f32> want = directAac(b);
    BackEnd be;
    sSound::cVoice v;
    Handle* h = seVoice(be, v, channels);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->prepare(src));
    // 42 renders give 21,504 frames, more than the 20,000 of the tone, so the end of the sound
    // falls within the capture and the silence after it can be checked.
    play(be, h, 42);
    // A mono voice is panned to the middle with the equal-power law.
    const f32 gain = channels == 2 ? 1.0f : f32(std::sqrt(0.5));
    const std::vector<f32> got = interleaved(be, channels, gain);
    expectNear(got, want, want.size(), 1e-6f, channels == 2 ? "stereo" : "mono");
    // After the last frame the output has to be exactly zero, without tolerance: a stale frame or
    // a repeated packet would show here.
    for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f);
    EXPECT_TRUE(h->isFinished());
    h->release();
    src->release();
  }
}

TEST_F(NativeVoiceTest, ALoopEndingInsideARenderGoesOnWithTheLoopStart) {
  // Sources with a loop whose end falls in the middle of a 512-frame render.
  // AAC with noise substitution: the decoder fills noise bands from a
  // generator that runs on through every packet and that no restart brings
  // back, so past the cached frames only the coded energy repeats, not the
  // samples. Without it the loop is the continuous decode throughout.
  struct Case {
    const char* name;
    CafBuilder::Format format;
    bool noise;
    u32 frames, loopStart, loopEnd;  // 10,500 and 1,800 are not multiples of 512
  };
  const Case cases[] = {
      {"ima4", CafBuilder::IMA4, false, 4000, 700, 1800},
      {"aac", CafBuilder::AAC, false, 16000, 3100, 10500},
      {"aac with noise bands", CafBuilder::AAC, true, 16000, 3100, 10500},
  };
  for (const Case& c : cases) {
    const bool aac = c.format == CafBuilder::AAC;
    CafBuilder b;
    b.format = c.format;
    b.channels = 2;
    b.sampleRate = 44100.0;
    b.samples = tone(c.frames, 2);
    b.loopStart = c.loopStart;
    b.loopEnd = c.loopEnd;
    b.aacNoiseSubstitution = c.noise;
    const std::vector<u8> file = b.build();
    const std::string path = std::string("se/loop") + (aac ? (c.noise ? "aacn" : "aac") : "ima");
    // The two resource types are brought to their common base so that one path through the test
    // serves both formats.
    auto* src = aac ? static_cast<rSoundSource*>(loadSource<rSoundSourceAAC>(b, path.c_str(), file, true))
                    : static_cast<rSoundSource*>(loadSource<rSoundSourceIMA>(b, path.c_str(), file, true));
    ASSERT_NE(src, nullptr) << c.name;
    const u32 start = c.loopStart, end = c.loopEnd;
    // The source's frames: AAC as one continuous decode; IMA4 as decoded
    // from the packet the loop jumps to.
    std::vector<f32> first, loop;
    if (aac) {
      first = directAac(b);
      loop.assign(first.begin() + start * 2, first.begin() + end * 2);
    } else {
      const u8* data = b.audioData().data();
      // The packet count is rounded up to cover the loop end: (1800 + 63) / 64 = 29 packets.
      first = ourIma(data, 2, 0, (end + 63) / 64);
      const std::vector<f32> from = ourIma(data, 2, start / 64, (end + 63) / 64 - start / 64);
      // Frame 700 lies in packet 10, 60 frames in. The decode from that packet therefore loses its
      // first 60 frames and keeps 1,100, the length of the loop.
      loop.assign(from.begin() + (start % 64) * 2, from.begin() + (start % 64 + end - start) * 2);
    }
    std::vector<f32> want(first.begin(), first.begin() + end * 2);
    for (u32 k = 0; k < 3; ++k) want.insert(want.end(), loop.begin(), loop.end());
    BackEnd be;
    sSound::cVoice v;
    Handle* h = seVoice(be, v, 2);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->prepare(src));
    // The division rounds down, so the capture never outgrows the expectation. For IMA4 that is
    // 1800 + 3 * 1100 = 5,100 frames, hence 9 renders or 4,608 frames.
    play(be, h, u32(want.size() / 2 / 512));
    const std::vector<f32> got = interleaved(be, 2);
    ASSERT_LE(got.size(), want.size());
    // The constant counts samples, so it is halved to get stereo frames. Without noise the limit
    // is `end`, which no offset inside the loop can reach, so every frame gets the strict
    // comparison.
    const u32 cached = c.noise ? NSA::Voice::LOOP_CACHE_SAMPLES / 2 : end;
    const f32 tol = c.format == CafBuilder::IMA4 ? 0.0f : 1e-6f;
    f64 worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const size_t frame = i / 2;
      // Turns an output frame into an offset within the loop: IMA4 frame 3,000 is (3000 - 1800) %
      // 1100 = 100 frames past the loop start. During the first pass it stays 0.
      const size_t inLoop = frame < end ? 0 : (frame - end) % (end - start);
      if (frame < end || inLoop < cached)
        ASSERT_NEAR(got[i], want[i], tol) << c.name << " frame " << frame;
      else
        worst = std::max(worst, f64(std::fabs(got[i] - want[i])));
    }
    // Noise bands may differ after the cached frames, but just slightly. For the cases without
    // noise `worst` is never raised from 0.
    EXPECT_LT(worst, 1e-4) << c.name;
    EXPECT_FALSE(h->isFinished());
    // The play position wrapped back into the loop.
    EXPECT_GE(h->getNative()->mPlayPosition, start);
    EXPECT_LT(h->getNative()->mPlayPosition, end);
    h->release();
    src->release();
  }
}

TEST_F(NativeVoiceTest, PcmLoopsAndEndsInsideOneRender) {
  // 16-bit PCM set up as the format set-up takes it: a looping voice and one
  // with 300 frames left in its last render.
  std::vector<u8> pcm;
  for (u32 i = 0; i < 2000 * 2; ++i) {
    // Values run from -9,000 to 18,993 in steps of 7, so no two samples are equal and a misplaced
    // frame cannot pass unseen.
    const s16 s = s16(i * 7 - 9000);
    pcm.push_back(u8(s));
    pcm.push_back(u8(u16(s) >> 8));
  }
  // Works out the same value from frame and channel. The unsigned sum wraps below zero and the
  // cast to s16 brings the sign back: frame 0 of channel 1 is -8,993 / 32768.
  auto sample = [&](u32 frame, u32 c) { return f32(s16(frame * 2 * 7 + c * 7 - 9000)) / 32768.0f; };
  BackEnd be;
  // The voice keeps using this array after the format set-up, since setRingSlot names just the
  // voice and an index. It has to stay alive until the voice is released.
  NSA::RingSlot ring[2];
  NSA::Voice* v = be.back->allocVoice(2);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(be.back->connectVoice(v, -1));
  be.render(512);
  be.render(512);
  be.clearOutput();
  ASSERT_TRUE(be.back->setVoiceFormat(v, ring, 2, nullptr, 0, 2, 44100.0, 0, nullptr, 0, 0, 1));
  const u32 start = 200, end = 1300;
  be.back->setVoiceLoop(v, start, end, 0, 0);
  // Slot 0 plays the opening pass from frame 0 to the loop end. Slot 1 starts 200 * 4 = 800 bytes
  // in, at the loop start, and is the part that repeats. Data sizes are in bytes, play lengths in
  // samples over both channels: 2,600 and 2,200.
  be.back->setRingSlot(v, 0, pcm.data(), u32(pcm.size()), end * 2, 0, 0, false, true, false);
  be.back->setRingSlot(v, 1, pcm.data() + start * 4, u32(pcm.size()) - start * 4, (end - start) * 2, 0, 0, true,
                       true, false);
  // 3,072 frames cross the loop end twice, at frames 1,300 and 2,400, neither of which is a
  // multiple of 512.
  for (u32 i = 0; i < 6; ++i) be.render(512);
  for (u32 f = 0; f < be.left.size(); ++f) {
    // Past the end the source frame wraps: output 1,300 and output 2,400 both map to frame 200.
    const u32 src = f < end ? f : start + (f - end) % (end - start);
    ASSERT_EQ(be.left[f], sample(src, 0)) << f;
    ASSERT_EQ(be.right[f], sample(src, 1)) << f;
  }

  // 812 frames without a loop: the second render has 300 and then zeros.
  ASSERT_TRUE(be.back->setVoiceFormat(v, ring, 1, nullptr, 0, 2, 44100.0, 0, nullptr, 0, 0, 1));
  // The buffer holds 2,000 frames, but the slot's length stops playback at 812, so it is the
  // sample count that sets the end and not the size of the data.
  be.back->setRingSlot(v, 0, pcm.data(), u32(pcm.size()), 812 * 2, 0, 0, false, true, false);
  be.clearOutput();
  be.render(512);
  be.render(512);
  for (u32 f = 0; f < 1024; ++f) {
    ASSERT_EQ(be.left[f], f < 812 ? sample(f, 0) : 0.0f) << f;
    ASSERT_EQ(be.right[f], f < 812 ? sample(f, 1) : 0.0f) << f;
  }
  {
    // The finished state is read under the voice's lock because rendering changes the voice.
    NativeScopedLock hold(&v->mLock);
    EXPECT_TRUE(v->isFinished());
  }
  be.back->releaseVoice(v);
}

TEST_F(NativeVoiceTest, ASourceAtAnotherRateIsResampledToTheGraph) {
  // A 22,050 Hz IMA4 source plays at half the graph's frame rate: the bus
  // reads one source frame for two output frames.
  CafBuilder b;
  b.channels = 2;
  b.sampleRate = 22050.0;
  b.samples = tone(8000, 2);
  const std::vector<u8> file = b.build();
  auto* src = loadSource<rSoundSourceIMA>(b, "se/slow", file, true);
  ASSERT_NE(src, nullptr);
  BackEnd be;
  sSound::cVoice v;
  Handle* h = seVoice(be, v, 2);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->prepare(src));
  play(be, h, 4);
  const u64 played = h->getNative()->mPlayPosition;
  // Four renders of 512 frames read 1,024 source frames, plus the
  // interpolator's look-ahead.
  EXPECT_NEAR(f64(played), 2048 / 2, 4.0) << played;
  h->release();
  src->release();
}

TEST_F(NativeVoiceTest, ABadCookieLeavesTheVoiceSilent) {
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 2;
  b.sampleRate = 44100.0;
  b.samples = tone(6000, 2);
  std::vector<u8> file = b.build();
  // The decoder configuration's length now runs past the cookie.
  const u64 kuki = b.chunkOffset("kuki");
  // chunkOffset gives all ones when the chunk is not there; without this check the write below
  // would land far outside the file.
  ASSERT_NE(kuki, ~0ull);
  // 12 bytes skip the CAF chunk header, a four-byte type and an eight-byte size, so the byte
  // changed is the second of the cookie itself.
  file[kuki + 12 + 1] = 0x7F;
  auto* src = loadSource<rSoundSourceAAC>(b, "se/badcookie", file, true);
  // The resource still loads. The damage comes to light in prepare(), which has to refuse, and the
  // connected voice must then render plain zeros.
  ASSERT_NE(src, nullptr);
  BackEnd be;
  sSound::cVoice v;
  Handle* h = seVoice(be, v, 2);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->prepare(src));
  play(be, h, 3);
  for (size_t i = 0; i < be.left.size(); ++i) ASSERT_EQ(be.left[i], 0.0f);
  h->release();
  src->release();
}

TEST_F(NativeVoiceTest, AStreamVoicePlaysItsFileThroughFourBuffers) {
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 2;
  b.sampleRate = 44100.0;
  b.samples = tone(60000, 2);
  const std::vector<u8> file = b.build();
  auto* src = loadSource<rSoundSourceAAC>(b, "bgm/stream", file, false);
  ASSERT_NE(src, nullptr);
  ASSERT_TRUE(src->isStreamed());
  const std::vector<f32> want = directAac(b);

  BackEnd be;
  NativeMutex soundLock;
  nativeMutexInit(&soundLock);
  sSound::cVoice v(sSound::cVoice::TYPE_STREAM);
  v.mChannels = 2;
  v.mChannelGain[0] = v.mChannelGain[1] = 1.0f;
  auto* h = static_cast<NSA::StreamVoiceHandle*>(be.back->acquireVoiceHandle(1, 2, &v));
  ASSERT_NE(h, nullptr);
  // The source is set before attach(), because attaching a stream without one leaves it without
  // buffers and marks the voice with an error.
  h->setSource(src, 0, false);
  ASSERT_TRUE(h->attach(&v));
  EXPECT_FALSE(v.mError);
  ASSERT_TRUE(h->openSource());
  ASSERT_TRUE(h->connect());
  be.render(512);
  be.render(512);
  be.clearOutput();

  // While another thread holds the sound lock the prefill waits for a later cycle.
  be.owner.soundLock = &soundLock;
  {
    // Steps of the handshake: 1 means the other thread holds the lock, 2 tells it to let go. The
    // prefill thus runs while the lock is surely taken.
    std::atomic<int> step{0};
    std::thread holder([&] {
      nativeMutexLock(&soundLock);
      step = 1;
      while (step.load() != 2) std::this_thread::yield();
      nativeMutexUnlock(&soundLock);
    });
    while (step.load() != 1) std::this_thread::yield();
    // The prefill has to give up at once and report false. If it waited for the lock the test
    // would hang, since the holder lets go only after step 2, set below.
    EXPECT_FALSE(h->prefill());
    EXPECT_FALSE(h->isPrepared());
    step = 2;
    holder.join();
  }
  ASSERT_TRUE(h->prefill());
  EXPECT_TRUE(h->isPrepared());
  // Three renders beyond the whole ones carry playback past the last frame, so the end of the
  // stream and the silence after it are captured.
  const u32 renders = u32(want.size() / 2 / 512) + 3;
  for (u32 i = 0; i < renders; ++i) {
    h->refill();        // the load thread
    h->updateStream();  // the update cycle
    be.render(512);
  }
  const std::vector<f32> got = interleaved(be, 2);
  expectNear(got, want, want.size(), 1e-6f, "stream");
  for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << i;
  EXPECT_TRUE(h->isFinished());
  // The teardown runs in this order: the file is closed, the voice is given back, and the buffers
  // are freed last, once the voice has no more use for them.
  h->closeSource();
  h->release();
  h->freeBuffers();
  nativeMutexTerm(&soundLock);
  src->release();
}

TEST_F(NativeVoiceTest, AStreamStartsAndLoopsAsTheContinuousDecode) {
  // Streams from a start frame, with and without a loop, the loop start
  // inside a packet: every frame is the continuous decode's, the loop going
  // on at the loop start itself, and the position written back to the voice
  // follows.
  struct Case {
    const char* name;
    u32 startFrame;
    bool loop;
  };
  const Case cases[] = {
      {"from 5,000", 5000, false},
      {"loop from 0", 0, true},
      {"loop from 7,000", 7000, true},
      {"start in the priming packet", 100, true},
  };
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 2;
  b.sampleRate = 44100.0;
  b.samples = tone(40000, 2);
  b.loopStart = 3100;
  b.loopEnd = 30500;
  b.aacNoiseSubstitution = false;
  const std::vector<u8> file = b.build();
  auto* src = loadSource<rSoundSourceAAC>(b, "bgm/loop", file, false);
  ASSERT_NE(src, nullptr);
  const std::vector<f32> all = directAac(b);
  const u32 ls = *b.loopStart, le = *b.loopEnd;
  for (const Case& c : cases) {
    std::vector<f32> want;
    if (c.loop) {
      // The first stretch runs from the start frame to the loop end; the repeats go back to the
      // loop start, not to the start frame. Without a loop the stream runs to the end of the file,
      // although the file itself carries loop points.
      want.assign(all.begin() + c.startFrame * 2, all.begin() + le * 2);
      for (u32 k = 0; k < 3; ++k) want.insert(want.end(), all.begin() + ls * 2, all.begin() + le * 2);
    } else {
      want.assign(all.begin() + c.startFrame * 2, all.end());
    }
    BackEnd be;
    sSound::cVoice v(sSound::cVoice::TYPE_STREAM);
    v.mChannels = 2;
    v.mChannelGain[0] = v.mChannelGain[1] = 1.0f;
    auto* h = static_cast<NSA::StreamVoiceHandle*>(be.back->acquireVoiceHandle(1, 0, &v));
    ASSERT_NE(h, nullptr);
    h->setSource(src, c.startFrame, c.loop);
    ASSERT_TRUE(h->attach(&v));
    ASSERT_TRUE(h->openSource());
    ASSERT_TRUE(h->connect());
    be.render(512);
    be.render(512);
    be.clearOutput();
    ASSERT_TRUE(h->prefill()) << c.name;
    const u32 renders = u32(want.size() / 2 / 512) + (c.loop ? 0 : 3);
    for (u32 i = 0; i < renders; ++i) {
      h->refill();
      h->updateStream();
      be.render(512);
      h->reportPosition();
      u64 expect = u64(c.startFrame) + u64(i + 1) * 512;
      // In the case that starts at 7,000, render 46 reaches 7000 + 46 * 512 = 30,552. That is 52
      // past the loop end, so the position to report is 3100 + 52 = 3,152.
      if (c.loop && expect >= le) expect = ls + (expect - le) % (le - ls);
      // Without a loop the position stops at the last frame and does not count the silent renders
      // that follow.
      if (!c.loop) expect = std::min<u64>(expect, c.startFrame + want.size() / 2);
      ASSERT_EQ(v.mPlayPosition.load(), expect) << c.name << " render " << i;
    }
    const std::vector<f32> got = interleaved(be, 2);
    const size_t n = std::min(got.size(), want.size());
    expectNear(got, want, n, 1e-6f, c.name);
    for (size_t i = n; i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << c.name << " " << i;
    EXPECT_EQ(h->isFinished(), !c.loop) << c.name;
    h->closeSource();
    h->release();
    h->freeBuffers();
  }
  src->release();
}

namespace {
// Holds its first decode until the test lets it go.
class HeldDecoder : public cAudioDecoder {
 public:
  explicit HeldDecoder(cAudioDecoder* inner) : mpInner(inner) {
    // The wrapper takes over the inner decoder's format values, so the voice sees no difference
    // after the exchange.
    mFormat = inner->getFormat();
    mChannels = inner->getChannels();
    mFramesPerPacket = inner->getFramesPerPacket();
  }
  ~HeldDecoder() override { delete mpInner; }
  s32 decode(const u8* data, u32 bytes, f32* out) override {
    {
      std::unique_lock<std::mutex> hold(mMutex);
      mEntered = true;
      mChanged.notify_all();
      mChanged.wait(hold, [this] { return mLetGo; });
    }
    // The mutex is already released here, so the real decode does not keep a caller of letGo() or
    // waitEntered() waiting.
    return mpInner->decode(data, bytes, out);
  }
  void reset() override { mpInner->reset(); }
  void waitEntered() {
    std::unique_lock<std::mutex> hold(mMutex);
    mChanged.wait(hold, [this] { return mEntered; });
  }
  void letGo() {
    std::lock_guard<std::mutex> hold(mMutex);
    mLetGo = true;
    mChanged.notify_all();
  }

 private:
  cAudioDecoder* mpInner;
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mEntered = false, mLetGo = false;
};
}  // namespace

TEST_F(NativeVoiceTest, TheRenderThreadNeverWaitsForADecode) {
  // An update cycle decoding ahead is held inside a packet's decode; a
  // render on the render thread still finishes with the frames already
  // waiting, and once the decode goes on the output is the direct decode.
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 2;
  b.sampleRate = 44100.0;
  b.samples = tone(30000, 2);
  auto* src = loadSource<rSoundSourceAAC>(b, "se/held", b.build(), true);
  ASSERT_NE(src, nullptr);
  const std::vector<f32> want = directAac(b);
  BackEnd be;
  sSound::cVoice v;
  Handle* h = seVoice(be, v, 2);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->prepare(src));
  NSA::Voice* native = h->getNative();
  ASSERT_NE(native->mpDecoder, nullptr);
  auto* held = new HeldDecoder(native->mpDecoder);
  {
    // Both locks are held for the exchange, so neither a decode nor a render can be using the
    // pointer as it changes. The wrapper now owns the old decoder.
    NativeScopedLock decoding(&native->mDecodeLock);
    NativeScopedLock hold(&native->mLock);
    native->mpDecoder = held;
  }
  // These renders use up 2,048 frames with no update cycle between them, which makes room for the
  // next cycle to decode and so to enter the held decoder.
  for (u32 i = 0; i < 4; ++i) be.render(512);
  std::thread update([&] { h->updateParameters(); });
  held->waitEntered();
  auto render = std::async(std::launch::async, [&] { be.render(512); });
  // The result is kept and checked later. Asserting here would leave the test with the update
  // thread still held in the decoder and not yet joined.
  const bool finished = render.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  held->letGo();
  render.get();
  update.join();
  EXPECT_TRUE(finished);
  play(be, h, u32(want.size() / 2 / 512) + 2);
  const std::vector<f32> got = interleaved(be, 2);
  expectNear(got, want, want.size(), 1e-6f, "held");
  h->release();
  src->release();
}

TEST_F(NativeVoiceTest, RendersOfEveryFormatMakeNoHeapCall) {
  if (!kxtest::HeapCount::available()) GTEST_SKIP() << "the sanitizer owns malloc here";
  // The counter must first prove that it notices heap calls, or a count of zero would mean
  // nothing.
  ASSERT_TRUE(kxtest::HeapCount::selfCheck());
  CafBuilder ima;
  ima.channels = 2;
  ima.sampleRate = 44100.0;
  ima.samples = tone(6000, 2);
  ima.loopStart = 500;
  ima.loopEnd = 5000;
  CafBuilder aac = ima;
  aac.format = CafBuilder::AAC;
  auto* s1 = loadSource<rSoundSourceIMA>(ima, "se/hima", ima.build(), true);
  auto* s2 = loadSource<rSoundSourceAAC>(aac, "se/haac", aac.build(), true);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);
  std::vector<u8> pcm(4000 * 4, 3);
  BackEnd be;
  sSound::cVoice v1, v2;
  Handle* h1 = seVoice(be, v1, 2, 0);
  Handle* h2 = seVoice(be, v2, 1, 1);
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  ASSERT_TRUE(h1->prepare(s1));
  ASSERT_TRUE(h2->prepare(s2));
  NSA::RingSlot ring[1];
  NSA::Voice* p = be.back->allocVoice(2);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(be.back->setVoiceFormat(p, ring, 1, nullptr, 0, 2, 44100.0, 0, nullptr, 0, 0, 1));
  be.back->setRingSlot(p, 0, pcm.data(), u32(pcm.size()), 4000 * 2, 0, 0, false, true, false);
  ASSERT_TRUE(be.back->connectVoice(p, 0));
  // The capture vectors grow during a render. Room for 32,768 frames covers the 40 renders, 20,480
  // frames, so their own growth is not counted as a heap call of the voices.
  be.left.reserve(64 * 512);
  be.right.reserve(64 * 512);
  u64 calls = 0;
  for (u32 i = 0; i < 40; ++i) {
    // The update cycles stay outside the counted span; the rule of no heap calls is for rendering
    // alone. The 40 renders run past the loop end at frame 5,000 and the end of the PCM at 4,000,
    // so wrapping and finishing are counted as well.
    h1->updateParameters();
    h2->updateParameters();
    kxtest::HeapCount::begin();
    be.render(512);
    calls += kxtest::HeapCount::end();
  }
  EXPECT_EQ(calls, 0u);
  // It heard something of each.
  f64 energy = 0;
  for (f32 x : be.left) energy += f64(x) * x;
  EXPECT_GT(energy, 1.0);
  h1->release();
  h2->release();
  be.back->releaseVoice(p);
  s1->release();
  s2->release();
}

// ---------------------------------------------------------------------------
// Handles

TEST(VoiceHandle, OnlyOneOrTwoChannelsGetAHandle) {
  // Rows pair a pool (0 effect, 1 stream, 2 sequence) with a channel count. Per-voice buses matter
  // by pool: a stereo effect is refused with them, while a stereo stream still gets its handle.
  struct Case {
    const char* name;
    u32 kind, channels;
    u8 perVoiceBuses;
    bool given;
  };
  const Case cases[] = {
      {"mono effect", 0, 1, 0, true},    {"stereo effect", 0, 2, 0, true}, {"no channels", 0, 0, 0, false},
      {"three channels", 1, 3, 0, false}, {"stereo effect, per-voice buses", 0, 2, 1, false},
      {"stereo stream, per-voice buses", 1, 2, 1, true}, {"sequence voice", 2, 2, 0, false},
  };
  for (const Case& c : cases) {
    BackEnd be(NSA::Options{c.perVoiceBuses, 1, 0});
    sSound::cVoice v;
    v.mChannels = c.channels;
    Handle* h = be.back->acquireVoiceHandle(c.kind, 3, &v);
    EXPECT_EQ(h != nullptr, c.given) << c.name;
    if (h) h->release();
  }
  // A handle out of its pool's range, and a pool with no native voice left.
  BackEnd be;
  sSound::cVoice v;
  v.mChannels = 1;
  EXPECT_EQ(be.back->acquireVoiceHandle(0, 24, &v), nullptr);
  EXPECT_EQ(be.back->acquireVoiceHandle(1, 4, &v), nullptr);
  std::vector<Handle*> taken;
  for (u32 i = 0; i < 16; ++i) taken.push_back(be.back->acquireVoiceHandle(0, i, &v));
  for (Handle* h : taken) ASSERT_NE(h, nullptr);
  // Index 16 is within the pool, whose first refused index is 24, so the refusal comes from the
  // lack of a native voice. The same index succeeds once the sixteen are released.
  EXPECT_EQ(be.back->acquireVoiceHandle(0, 16, &v), nullptr);  // 16 native voices in use
  EXPECT_EQ(be.back->acquireVoiceHandle(0, 0, &v), nullptr);   // still holding one
  for (Handle* h : taken) h->release();
  EXPECT_NE(be.back->acquireVoiceHandle(0, 16, &v), nullptr);
}

TEST(VoiceHandle, ParametersAreSentAsTheBusTakesThem) {
  struct Case {
    const char* name;
    u32 channels;
    f32 l, r, g0, g1, pitch;
    // Expected results: `gain` is the linear level the handle keeps, `db` what the bus receives.
    // Level 2 would be 6.02 dB but the bus stops at 6, and 0 becomes -96 rather than minus
    // infinity. In the mono rows the azimuth is 45 * (r - l) / (r + l), so 0.25 and 0.75 give
    // 22.5. The rate is held between 0.25 and 4.
    f32 gain, db, azimuth, rate;
  };
  const Case cases[] = {
      {"gain 2 as 6 dB", 2, 2.0f, 2.0f, 0, 0, 1.0f, 2.0f, 6.0f, 0.0f, 1.0f},
      {"gain 0 as -96 dB", 2, 0.0f, 0.0f, 0, 0, 1.0f, 0.0f, -96.0f, 0.0f, 1.0f},
      {"rate 8 as 4", 2, 1.0f, 1.0f, 0, 0, 8.0f, 1.0f, 0.0f, 0.0f, 4.0f},
      {"rate 0.1 as 0.25", 2, 1.0f, 1.0f, 0, 0, 0.1f, 1.0f, 0.0f, 0.0f, 0.25f},
      {"equal levels in the middle", 1, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
      {"left only", 1, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f, -6.0206f, -45.0f, 1.0f},
      {"mostly right", 1, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 22.5f, 1.0f},
  };
  for (const Case& c : cases) {
    BackEnd be;
    sSound::cVoice v;
    v.mChannels = c.channels;
    v.mChannelGain[0] = c.l;
    v.mChannelGain[1] = c.r;
    v.mChannelGain[2] = c.g0;
    v.mChannelGain[3] = c.g1;
    v.mPitchRatio = c.pitch;
    Handle* h = be.back->acquireVoiceHandle(0, 0, &v);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->attach(&v));
    ASSERT_TRUE(h->connect());
    // The cycle works out the values from the voice; the two sends then put them on the mixer bus.
    // Without the sends the bus would have nothing new to read back.
    h->updateParameters();
    h->sendGain();
    h->sendRate();
    EXPECT_NEAR(h->getGain(), c.gain, 1e-6) << c.name;
    EXPECT_NEAR(h->getAzimuth(), c.azimuth, 1e-4) << c.name;
    NSA::Voice* n = h->getNative();
    auto* mixer = static_cast<cAudioMixer*>(be.back->getUnit(n->mMixer));
    ASSERT_NE(mixer, nullptr);
    EXPECT_NEAR(mixer->getBusParameter(u32(n->mBus), cAudioMixer::PARAM_GAIN), c.db, 1e-3) << c.name;
    EXPECT_NEAR(mixer->getBusParameter(u32(n->mBus), cAudioMixer::PARAM_PLAYBACK_RATE), c.rate, 1e-6) << c.name;
    if (c.channels == 1) {
      EXPECT_NEAR(mixer->getBusParameter(u32(n->mBus), cAudioMixer::PARAM_AZIMUTH), c.azimuth, 1e-4) << c.name;
    }
    h->release();
  }
}

TEST(VoiceHandle, AMusicStreamIsAlmostSilentWhileTheHintHolds) {
  BackEnd be;
  // Category 1 is the music that the hint silences; category 0 goes through the same steps and has
  // to keep its level.
  for (const u32 category : {1u, 0u}) {
    sSound::cVoice v(sSound::cVoice::TYPE_STREAM);
    v.mChannels = 2;
    v.mCategory = category;
    v.mChannelGain[0] = v.mChannelGain[1] = 1.0f;
    Handle* h = be.back->acquireVoiceHandle(1, 0, &v);
    ASSERT_NE(h, nullptr);
    h->attach(&v);  // no source: no buffers, the voice is marked
    EXPECT_TRUE(v.mError);
    ASSERT_TRUE(h->connect());
    be.graph->silenceHint.store(true);
    h->sendGain();
    NSA::Voice* n = h->getNative();
    auto* mixer = static_cast<cAudioMixer*>(be.back->getUnit(n->mMixer));
    EXPECT_NEAR(mixer->getBusParameter(u32(n->mBus), cAudioMixer::PARAM_GAIN), category == 1 ? -96.0f : 0.0f, 1e-3);
    EXPECT_EQ(n->mGain, category == 1 ? NSA::SILENCED_GAIN : 1.0f);
    // Dropping the hint is enough: the next sendGain() restores 0 dB without any change to the
    // voice.
    be.graph->silenceHint.store(false);
    h->sendGain();
    EXPECT_NEAR(mixer->getBusParameter(u32(n->mBus), cAudioMixer::PARAM_GAIN), 0.0f, 1e-3);
    h->release();
    // The next category takes the same handle on the same back end, so the graph first gets two
    // renders to carry out the release.
    be.render(512);
    be.render(512);
  }
}

TEST(VoiceHandle, TheChainsEqualiserFollowsTheVoicesFilter) {
  BackEnd be;
  sSound::cVoice v;
  v.mChannels = 2;
  v.mChain4 = 1;
  Handle* h = be.back->acquireVoiceHandle(0, 5, &v);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->attach(&v));
  // The voice's chain number picks the unit: chain 1 uses the equaliser one place after the first.
  cAudioNode* eq = be.back->getUnit(NSA::UNIT_EQ + 1);
  ASSERT_NE(eq, nullptr);
  // No filter: the unit is flat.
  h->sendFilter();
  EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_FREQUENCY), 2000.0f);
  EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_GAIN), 0.0f);
  // A peaking filter on the voice is sent once.
  v.setFilter(true, 1);
  v.mFilterFreqSent = 900.0f;
  v.mFilterGain = 4.0f;
  v.mFilterQ = 2.0f;
  // The cycle copies the changed filter and marks it pending; sendFilter() then writes it to the
  // unit and clears the mark, so later sends have nothing left to do.
  h->updateParameters();
  EXPECT_TRUE(h->getFilter().pending);
  h->sendFilter();
  EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_FREQUENCY), 900.0f);
  EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_GAIN), 4.0f);
  EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_Q), 2.0f);
  EXPECT_FALSE(h->getFilter().pending);
  h->release();
}

TEST(VoiceRef, ReadsAndSetsItsVoice) {
  sSound::cVoice se;
  se.mRequestNo = 12;
  se.mOwner = 77;
  se.mState = 1;
  // The reference works on the voice itself, so the factors set through it are read back from the
  // voice's own fields.
  sSound::VoiceRef r(&se);
  r.setVolumeFactor(0.5f);
  r.setSendFactor(0.25f);
  EXPECT_EQ(se.mVolumeFactor, 0.5f);
  EXPECT_EQ(se.mSendFactor, 0.25f);
  EXPECT_EQ(r.getRequestNo(), 12);
  EXPECT_EQ(r.getOwner(), 77u);
  EXPECT_EQ(r.getState(), 1);
  EXPECT_TRUE(r.isSe());
  EXPECT_FALSE(r.isStream());
  EXPECT_FALSE(r.isLoop());
  sSound::cVoice st(sSound::cVoice::TYPE_STREAM);
  sSound::VoiceRef s(&st);
  EXPECT_TRUE(s.isStream());
  // A fresh voice belongs to no request table, and the reference reports that as null.
  EXPECT_EQ(s.getRequestTable(), nullptr);
}
