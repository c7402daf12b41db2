#include "engine/sound/cAudioSink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/NativeAudioDevice.h"
#include "tests/engine/sound/BackEndFixture.h"
#include "tests/engine/sound/SoundSystemFixture.h"

namespace {

f32 tone(u64 n, f64 freq, f32 level) { return level * f32(std::sin(2 * 3.14159265358979 * freq * f64(n) / 44100.0)); }

// One voice on each chain, with the reverb of chain 0 on and the others
// dry, as a scene with a few sounds would have them.
struct Scene {
  TestSignal dry{[](u64 n, u32) { return tone(n, 220, 0.3f); }};
  TestSignal wet{[](u64 n, u32 c) { return n % 4410 == 0 ? (c ? 0.5f : 0.8f) : 0.0f; }};
  TestSignal mono{[](u64 n, u32) { return tone(n, 660, 0.2f); }};
  TestSignal high{[](u64 n, u32 c) { return tone(n, c ? 1500 : 1200, 0.1f); }};

  void connect(BackEnd& b) {
    const f32 hall[7] = {60, -2, 0.01f, 0.06f, 1.2f, 0.6f, 50};
    b.setChainReverb(0, hall);
    b.dryChain(1);
    b.dryChain(2);
    ASSERT_NE(b.addVoice(2, -1, &dry), nullptr);
    ASSERT_NE(b.addVoice(2, 0, &wet), nullptr);
    NSA::Voice* m = b.addVoice(1, 1, &mono);
    ASSERT_NE(m, nullptr);
    b.back->setVoiceAzimuth(m, -20.0f);
    b.back->setVoiceRate(m, 1.25f);
    ASSERT_NE(b.addVoice(2, 2, &high), nullptr);
  }
};

struct WavFile {
  bool ok = false;
  u16 format = 0, channels = 0, bits = 0;
  u32 rate = 0, riffSize = 0, dataSize = 0;
  std::vector<f32> samples;
};

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }

WavFile readWav(const std::string& path) {
  WavFile w;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return w;
  std::vector<u8> bytes;
  u8 block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(f);
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) ||
      std::memcmp(bytes.data() + 36, "data", 4))
    return w;
  w.riffSize = le32(&bytes[4]);
  w.format = le16(&bytes[20]);
  w.channels = le16(&bytes[22]);
  w.rate = le32(&bytes[24]);
  w.bits = le16(&bytes[34]);
  w.dataSize = le32(&bytes[40]);
  if (w.dataSize != bytes.size() - 44) return w;
  w.samples.resize(w.dataSize / 4);
  std::memcpy(w.samples.data(), bytes.data() + 44, w.dataSize);
  w.ok = true;
  return w;
}

std::string tempPath(const char* name) {
  char dir[] = "/tmp/kx-sound-XXXXXX";
  const char* made = mkdtemp(dir);
  return std::string(made ? made : "/tmp") + "/" + name;
}

}  // namespace

TEST(cAudioSink, TheWavThreadWritesWhatTheManualPumpRenders) {
  const std::string path = tempPath("one-second.wav");
  u64 silentFrames = 0, gapFrames = 0;
  {
    BackEnd b({0, 1, 0}, cAudioSink::KIND_WAV, path.c_str());
    ASSERT_TRUE(b.started);
    auto* sink = static_cast<cAudioThreadSink*>(b.back->getSink());
    ASSERT_EQ(sink->getKind(), cAudioSink::KIND_WAV);
    // The thread has been rendering silence since the start; stopped, the
    // scene goes in, and the second's rendering starts from a known frame.
    b.back->deactivate();
    silentFrames = sink->getRenderedFrames();
    Scene scene;
    scene.connect(b);
    ASSERT_TRUE(b.back->activate());
    EXPECT_GE(sink->waitForFrames(silentFrames + 44100), silentFrames + 44100);
    // Stopped, the thread writes no more; the graph's stop then deletes it.
    b.back->deactivate();
    gapFrames = sink->getGapFrames();
    b.back->stopGraph();
  }
  const WavFile wav = readWav(path);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.format, 3);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100u);
  EXPECT_EQ(wav.bits, 32);
  EXPECT_EQ(wav.riffSize, wav.dataSize + 36);
  const size_t frames = wav.samples.size() / 2;
  ASSERT_GE(frames, silentFrames + gapFrames + 44100);
  ASSERT_EQ(frames % 512, 0u);
  ASSERT_EQ(gapFrames % 512, 0u);

  // The file holds the rendered slices in order, and a silent slice for each
  // one the thread fell behind on (a loaded machine).
  BackEnd manual;
  Scene scene;
  scene.connect(manual);
  const u64 rendered = frames - gapFrames;
  manual.render(u32(rendered - silentFrames));
  auto silentSlice = [](const f32* l, const f32* r) {
    return std::all_of(l, l + 512, [](f32 x) { return x == 0.0f; }) &&
           std::all_of(r, r + 512, [](f32 x) { return x == 0.0f; });
  };
  std::vector<f32> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = wav.samples[2 * i];
    right[i] = wav.samples[2 * i + 1];
  }
  f64 energy = 0;
  u64 k = 0, gaps = gapFrames / 512;
  for (size_t at = 0; at < frames; at += 512) {
    const f32* l = &left[at];
    const f32* r = &right[at];
    if (k < silentFrames) {
      ASSERT_TRUE(silentSlice(l, r)) << "frame " << at;
      k += 512;
      continue;
    }
    const u64 m = k - silentFrames;
    // A gap and a silent rendered slice read alike, so a gap may have been
    // taken for the rendered slice it stands beside: what is left is gaps.
    if (m + 512 > manual.left.size()) {
      ASSERT_TRUE(gaps && silentSlice(l, r)) << "frame " << at;
      --gaps;
      continue;
    }
    if (gaps && silentSlice(l, r) && !silentSlice(&manual.left[m], &manual.right[m])) {
      --gaps;
      continue;
    }
    for (u32 i = 0; i < 512; ++i) {
      ASSERT_EQ(l[i], manual.left[m + i]) << "frame " << at + i;
      ASSERT_EQ(r[i], manual.right[m + i]) << "frame " << at + i;
      energy += f64(l[i]) * l[i];
    }
    k += 512;
  }
  EXPECT_EQ(k, rendered);
  EXPECT_GT(energy, 100.0);
  std::remove(path.c_str());
}

// A render that stalls (a loaded machine, a stopped process) leaves the file
// its lost time as silence, so the file's time stays the wall clock's.
TEST(cAudioSink, AStalledRenderLeavesTheFileASilentGapAsLongAsTheStall) {
  const std::string path = tempPath("stalled.wav");
  struct Render {
    std::atomic<u32> calls{0};
    static void proc(void* user, u32 frames, f32* left, f32* right) {
      auto* self = static_cast<Render*>(user);
      // The stall is the point of the test: the sink paces by the real clock.
      if (self->calls.fetch_add(1) == 3) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::fill_n(left, frames, 0.25f);
      std::fill_n(right, frames, -0.25f);
    }
  } render;
  u64 renderedFrames = 0, gapFrames = 0;
  {
    cAudioThreadSink sink(path.c_str());
    ASSERT_TRUE(sink.open(&Render::proc, &render));
    ASSERT_TRUE(sink.start());
    sink.waitForFrames(44100 / 2);
    sink.stop();
    sink.close();
    renderedFrames = sink.getRenderedFrames();
    gapFrames = sink.getGapFrames();
  }
  // 300 ms late by one slice less; the bound of 100 ms is what is not lost.
  EXPECT_GE(gapFrames, 44100u * 2 / 10);
  const WavFile wav = readWav(path);
  ASSERT_TRUE(wav.ok);
  u64 loud = 0, silent = 0;
  for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) {
    const f32 l = wav.samples[i], r = wav.samples[i + 1];
    ASSERT_TRUE((l == 0.25f && r == -0.25f) || (l == 0.0f && r == 0.0f)) << "frame " << i / 2;
    ++(l == 0.0f ? silent : loud);
  }
  EXPECT_EQ(loud, renderedFrames);
  EXPECT_EQ(silent, gapFrames);
  // The list beside the file names each silent stretch where it lies.
  std::ifstream list(path + ".gaps");
  unsigned long long first = 0, length = 0, listed = 0;
  while (list >> first >> length) {
    ASSERT_LE((first + length) * 2, wav.samples.size());
    for (u64 f = first; f < first + length; ++f) ASSERT_EQ(wav.samples[2 * f], 0.0f) << "frame " << f;
    if (first > 0) {
      EXPECT_NE(wav.samples[2 * first - 2], 0.0f) << "a stretch begins where the sound stopped";
    }
    listed += length;
  }
  EXPECT_EQ(listed, gapFrames);
  std::remove(path.c_str());
  std::remove((path + ".gaps").c_str());
}

TEST(cAudioSink, AHeadlessRunWithoutOutputStillTakesGraphChanges) {
  BackEnd b({0, 1, 0}, cAudioSink::KIND_NONE);
  ASSERT_TRUE(b.started);
  auto* sink = static_cast<cAudioThreadSink*>(b.back->getSink());
  ASSERT_EQ(sink->getKind(), cAudioSink::KIND_NONE);
  // Voices come and go from this thread while the render thread runs.
  for (int round = 0; round < 3; ++round) {
    TestSignal s{[](u64, u32) { return 0.5f; }};
    NSA::Voice* v = b.addVoice(round % 2 ? 1 : 2, round - 1, &s);
    ASSERT_NE(v, nullptr);
    u64 until = sink->getRenderedFrames();
    // The render thread marks the voice playing and then the graph ready,
    // both under the render lock this thread does not hold: the voice can be
    // seen playing a moment before the flag.
    while (v->mState.load() != NSA::Voice::STATE_PLAYING || !b.back->isGraphReady()) {
      until += 512;
      ASSERT_GE(sink->waitForFrames(until), until);
      ASSERT_LT(until, 44100u * 10) << "the graph never took the connection";
    }
    b.back->releaseVoice(v);
    while (v->mState.load() != NSA::Voice::STATE_IDLE) {
      until += 512;
      ASSERT_GE(sink->waitForFrames(until), until);
      ASSERT_LT(until, 44100u * 20) << "the graph never took the release";
    }
  }
  b.back->stopGraph();
}

TEST(cAudioSink, AWavFileThatCannotBeMadeOpensNothing) {
  cAudioThreadSink sink("/nonexistent-folder/x.wav");
  EXPECT_FALSE(sink.open([](void*, u32, f32*, f32*) {}, nullptr));
  EXPECT_FALSE(sink.start());
}

TEST(cAudioSink, ADeviceChoiceWithoutADeviceRendersOnAThreadOfItsOwn) {
  SoundGlobals globals;  // the output choice is put back on every path
  cAudioSink::setStartupChoice(cAudioSink::KIND_DEVICE);
  cAudioSink* probe = cAudioSink::create(cAudioSink::KIND_DEVICE, nullptr);
  ASSERT_NE(probe, nullptr);
  const bool device = probe->open([](void*, u32 frames, f32* l, f32* r) {
    std::memset(l, 0, frames * 4);
    std::memset(r, 0, frames * 4);
  }, nullptr);
  probe->close();
  delete probe;
  if (device) {
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    GTEST_SKIP() << "a sound device opens here";
  }
  cAudioSink* sink = cAudioSink::openStartupSink([](void*, u32, f32*, f32*) {}, nullptr);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->getKind(), cAudioSink::KIND_NONE);
  sink->close();
  delete sink;
}

TEST(cAudioSink, TheSoundDevicePlaysTheGraph) {
  NativeAudioDevice probe;
  if (!probe.open([](void*, u32, f32*, f32*) {}, nullptr)) GTEST_SKIP() << "no sound device here";
  probe.close();
  BackEnd b({0, 1, 0}, cAudioSink::KIND_DEVICE);
  ASSERT_TRUE(b.started);
  ASSERT_EQ(b.back->getSink()->getKind(), cAudioSink::KIND_DEVICE);
  TestSignal s{[](u64 n, u32) { return tone(n, 440, 0.05f); }};
  NSA::Voice* v = b.addVoice(2, -1, &s);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 2000 && v->mState.load() != NSA::Voice::STATE_PLAYING; ++i) usleep(1000);
  EXPECT_EQ(v->mState.load(), NSA::Voice::STATE_PLAYING);
  EXPECT_FALSE(b.back->getSink()->isLost());
  b.back->stopGraph();
}

TEST(cAudioSink, TheStartupChoiceKeepsItsPath) {
  SoundGlobals globals;  // the output choice is put back on every path
  cAudioSink::setStartupChoice(cAudioSink::KIND_WAV, "/tmp/a.wav");
  EXPECT_EQ(cAudioSink::getStartupKind(), cAudioSink::KIND_WAV);
  EXPECT_STREQ(cAudioSink::getStartupPath(), "/tmp/a.wav");
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  EXPECT_STREQ(cAudioSink::getStartupPath(), "");
}
