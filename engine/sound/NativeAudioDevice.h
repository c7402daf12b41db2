#pragma once
// The sound device: SDL2's default audio output, opened as float stereo at
// 44,100 Hz with 512-frame buffers. Its callback thread is the graph's render
// thread; SDL converts when the hardware wants another format.
#include <atomic>

#include "engine/sound/cAudioSink.h"

typedef u32 SDL_AudioDeviceID;

class NativeAudioDevice : public cAudioSink {
 public:
  NativeAudioDevice() = default;
  ~NativeAudioDevice() override;
  Kind getKind() const override { return KIND_DEVICE; }
  // False without a device (no server, no card, CI).
  bool open(RenderProc proc, void* user) override;
  bool start() override;
  void stop() override;
  void close() override;
  f64 getSampleRate() const override { return AUDIO_SAMPLE_RATE; }
  bool isLost() const override;

 private:
  static void callback(void* self, u8* stream, int length);

  SDL_AudioDeviceID mDevice = 0;
  bool mSubsystem = false;
  std::atomic<bool> mStarted{false};
  RenderProc mpProc = nullptr;
  void* mpUser = nullptr;
  f32 mLeft[AUDIO_MAX_FRAMES];
  f32 mRight[AUDIO_MAX_FRAMES];
};

namespace native {
// A sound device sink, not yet open.
cAudioSink* createAudioDevice();
}  // namespace native

namespace native {
// The system sound that vibrates the device.
constexpr u32 SYSTEM_SOUND_VIBRATE = 4095;
// Plays a system sound. There is no vibration motor here: vibration
// requests are counted so that callers can be checked.
void playSystemSound(u32 soundId);
u32 getVibrationRequestCount();
}  // namespace native
