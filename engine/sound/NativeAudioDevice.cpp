/*
 * Plays sound through SDL, which calls back on its own thread for interleaved samples that a
 * render procedure supplies as separate left and right channels. After open() the device is paused
 * until start(); stop() silences it again and close() undoes whatever open() achieved. The atomic
 * mStarted tells the callback whether it may render. The system sound functions at the end only
 * count vibration requests.
 */
#include "engine/sound/NativeAudioDevice.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <mutex>

namespace {

// ALSA reports a machine without a sound card on standard error, which SDL
// would show when it looks for a device there. Its messages are kept quiet:
// "no device" is an answer here, not an error.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // Loaded for good: SDL loads the same library and keeps it too.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  // Without the library there are no messages to quiet.
  if (!alsa) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(&quietAlsa);
}

void silenceAlsaOnce() {
  static std::once_flag once;
  std::call_once(once, &silenceAlsa);
}

}  // namespace

NativeAudioDevice::~NativeAudioDevice() { close(); }

// Refuses a null procedure and a second open. The procedure and its user pointer are stored before
// the device exists, so a callback finds them set.
bool NativeAudioDevice::open(RenderProc proc, void* user) {
  if (!proc || mDevice) return false;
  silenceAlsaOnce();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  mSubsystem = true;
  mpProc = proc;
  mpUser = user;
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = int(AUDIO_SAMPLE_RATE);
  want.format = AUDIO_F32SYS;
  want.channels = u8(AUDIO_CHANNELS);
  want.samples = u16(AUDIO_MAX_FRAMES);
  want.callback = &NativeAudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have;
  // Allowing no changes makes SDL convert to the hardware's format, so the callback can rely on
  // the one requested here.
  mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!mDevice) {
    close();
    return false;
  }
  return true;
}

bool NativeAudioDevice::start() {
  if (!mDevice) return false;
  // Set before unpausing, or the first callback could still output silence.
  mStarted.store(true, std::memory_order_release);
  SDL_PauseAudioDevice(mDevice, 0);
  return true;
}

void NativeAudioDevice::stop() {
  if (!mDevice) return;
  // Pausing waits for a callback in progress.
  SDL_PauseAudioDevice(mDevice, 1);
  // No callback runs while the lock is held, so once the flag is cleared the procedure is not
  // called again until start().
  SDL_LockAudioDevice(mDevice);
  mStarted.store(false, std::memory_order_release);
  SDL_UnlockAudioDevice(mDevice);
}

// Each step checks its own field, so this also serves a half finished open() and repeated calls.
// The procedure is cleared last, when no callback can use it.
void NativeAudioDevice::close() {
  if (mDevice) {
    stop();
    SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
  }
  if (mSubsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mSubsystem = false;
  }
  mpProc = nullptr;
  mpUser = nullptr;
}

bool NativeAudioDevice::isLost() const {
  // A device paused by stop() does not count as lost.
  return mDevice && mStarted.load(std::memory_order_acquire) && SDL_GetAudioDeviceStatus(mDevice) == SDL_AUDIO_STOPPED;
}

void NativeAudioDevice::callback(void* self, u8* stream, int length) {
  NativeAudioDevice* d = static_cast<NativeAudioDevice*>(self);
  f32* out = reinterpret_cast<f32*>(stream);
  // The length is in bytes: with two channels of four bytes, 4096 bytes are 512 frames.
  u32 frames = length > 0 ? u32(length) / (AUDIO_CHANNELS * sizeof(f32)) : 0;
  if (!d->mStarted.load(std::memory_order_acquire)) {
    SDL_memset(stream, 0, size_t(length > 0 ? length : 0));
    return;
  }
  while (frames > 0) {
    // Larger requests are split: two and a half times AUDIO_MAX_FRAMES takes three calls.
    const u32 slice = frames < AUDIO_MAX_FRAMES ? frames : AUDIO_MAX_FRAMES;
    d->mpProc(d->mpUser, slice, d->mLeft, d->mRight);
    for (u32 i = 0; i < slice; ++i) {
      out[2 * i] = d->mLeft[i];
      out[2 * i + 1] = d->mRight[i];
    }
    out += slice * AUDIO_CHANNELS;
    frames -= slice;
  }
}

namespace native {
cAudioSink* createAudioDevice() { return new NativeAudioDevice; }
}  // namespace native

namespace native {
namespace {
std::atomic<u32> sVibrationRequests{0};
}  // namespace

void playSystemSound(u32 soundId) {
  if (soundId == SYSTEM_SOUND_VIBRATE) sVibrationRequests.fetch_add(1, std::memory_order_acq_rel);
}

// The total is not reset by reading; callers compare it with an earlier value.
u32 getVibrationRequestCount() { return sVibrationRequests.load(std::memory_order_acquire); }
}  // namespace native
