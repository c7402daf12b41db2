#pragma once
// Where the audio graph's output goes: the sound device (SDL2), a render
// thread of our own paced by the monotonic clock that writes a WAV file or
// drops the output, or a manual pump that a test drives. Every sink renders 44,100 Hz float stereo in slices of 512 frames
// on its one render thread.
#include <atomic>
#include <cstdio>

#include "engine/core/NativeThread.h"
#include "engine/sound/cAudioNode.h"
#include "platform/ios/NativeBridge.h"

class cAudioSink {
 public:
  // Renders `frames` frames into the two buffers; the sink's render thread.
  using RenderProc = void (*)(void* user, u32 frames, f32* left, f32* right);

  // The kinds are the native layer's, where the shell's options put the choice.
  using Kind = native::AudioOutput;
  static constexpr Kind KIND_MANUAL = native::AUDIO_OUTPUT_MANUAL;
  static constexpr Kind KIND_DEVICE = native::AUDIO_OUTPUT_DEVICE;
  static constexpr Kind KIND_WAV = native::AUDIO_OUTPUT_WAV;
  static constexpr Kind KIND_NONE = native::AUDIO_OUTPUT_NONE;

  virtual ~cAudioSink() = default;
  virtual Kind getKind() const = 0;
  // False when the device or file cannot be opened.
  virtual bool open(RenderProc proc, void* user) = 0;
  virtual bool start() = 0;
  // Returns once no render runs any more.
  virtual void stop() = 0;
  virtual void close() = 0;
  virtual f64 getSampleRate() const { return AUDIO_SAMPLE_RATE; }
  // The device went away while open.
  virtual bool isLost() const { return false; }

  // The program's choice ("--audio=sdl|wav:FILE|none"); without one
  // (tests) the manual pump. The path is copied.
  static void setStartupChoice(Kind kind, const char* path = nullptr);
  static Kind getStartupKind();
  static const char* getStartupPath();
  // A new sink of a kind, not open; null for a device where the platform
  // has none.
  static cAudioSink* create(Kind kind, const char* path);
  // The startup choice's sink, opened; a device that does not open gives a
  // paced thread that drops the output instead. Null when nothing opens
  // (a WAV file that cannot be made).
  static cAudioSink* openStartupSink(RenderProc proc, void* user);
};

// The test's pump: nothing renders until the test calls render().
class cManualAudioSink : public cAudioSink {
 public:
  Kind getKind() const override { return KIND_MANUAL; }
  bool open(RenderProc proc, void* user) override;
  bool start() override;
  void stop() override;
  void close() override;
  // False (buffers untouched) while not started.
  bool render(u32 frames, f32* left, f32* right);
  bool isStarted() const { return mStarted.load(std::memory_order_acquire); }

 private:
  RenderProc mpProc = nullptr;
  void* mpUser = nullptr;
  std::atomic<bool> mStarted{false};
};

// A render thread of our own, paced by CLOCK_MONOTONIC at 512 frames a
// slice; with a path it writes the output to a 32-bit float WAV file,
// whose sizes are filled in when it closes. The silent gaps a stall leaves
// in the file are listed beside it in "<path>.gaps", a line "first length"
// (in frames) each, so a reader knows which sounds the gap put back.
class cAudioThreadSink : public cAudioSink {
 public:
  explicit cAudioThreadSink(const char* path = nullptr);
  ~cAudioThreadSink() override;
  Kind getKind() const override { return mPath[0] ? KIND_WAV : KIND_NONE; }
  bool open(RenderProc proc, void* user) override;
  bool start() override;
  void stop() override;
  void close() override;

  // Slices rendered since open; waits (not spinning) until at least
  // `frames` frames were rendered or the thread stops; the count reached.
  u64 waitForFrames(u64 frames);
  u64 getRenderedFrames() const { return mRendered.load(std::memory_order_acquire); }
  // The silent frames a file was given for slices the thread fell behind on.
  u64 getGapFrames() const { return mGapFrames.load(std::memory_order_acquire); }
  bool hasWriteFailed() const { return mWriteFailed.load(std::memory_order_acquire); }

 private:
  static void entry(void* self);
  void run();
  void writeFrames(const f32* left, const f32* right, u32 frames);
  void noteGap(u64 first, u64 frames);

  char mPath[1024];
  FILE* mpFile = nullptr;
  FILE* mpGapFile = nullptr;
  u64 mDataBytes = 0;
  RenderProc mpProc = nullptr;
  void* mpUser = nullptr;
  NativeThread mThread;
  bool mThreadMade = false;
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mWriteFailed{false};
  std::atomic<u64> mRendered{0};
  std::atomic<u64> mGapFrames{0};
  pthread_mutex_t mCountLock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t mCountSignal = PTHREAD_COND_INITIALIZER;
  f32 mLeft[AUDIO_MAX_FRAMES];
  f32 mRight[AUDIO_MAX_FRAMES];
};
