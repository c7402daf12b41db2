/*
 * Delivers rendered audio in one of three ways: through a native device, from a clock-paced
 * thread, or on demand from a caller. A thread sink is opened with a callback and then started;
 * from there its thread calls back for one slice, writes it to the file if there is one, publishes
 * the new frame count and sleeps until the next slice is due. The file, its byte count and the
 * sample buffers belong to that thread while it runs, and stop() joins it before close() touches
 * them. The WAV header is written twice, with empty sizes at open and real ones at close.
 */
#include "engine/sound/cAudioSink.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/sound/NativeAudioDevice.h"

namespace {

constexpr s64 kNsPerSecond = 1000000000;
// Behind by more than this (a stopped process, a slow machine), the pace
// starts again from now instead of rendering a burst; a file is given the
// lost slices as silence, so its time stays the wall clock's, as a device's
// does over an underrun.
constexpr s64 kMaxLagNs = 100000000;

void putU16(u8* p, u16 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
void putU32(u8* p, u32 v) {
  // Shifting out the bytes gives little-endian order whatever the host's own order: 44,100 is
  // 0xAC44 and is stored as 44 AC 00 00.
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// RIFF WAVE, IEEE float, stereo at 44,100 Hz.
void makeWavHeader(u8* h, u32 dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts what follows its own field, 36 header bytes plus the data, so dataBytes
  // must not exceed 0xffffffff - 36 or the sum wraps; close() clamps it.
  putU32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putU32(h + 16, 16);
  putU16(h + 20, 3);
  putU16(h + 22, AUDIO_CHANNELS);
  putU32(h + 24, AUDIO_SAMPLE_RATE);
  // Bytes per second: 44,100 frames of 2 channels at 4 bytes are 352,800.
  putU32(h + 28, AUDIO_SAMPLE_RATE * AUDIO_CHANNELS * 4);
  putU16(h + 32, AUDIO_CHANNELS * 4);
  putU16(h + 34, 32);
  std::memcpy(h + 36, "data", 4);
  putU32(h + 40, dataBytes);
}

s64 monotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return s64(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

}  // namespace

void cAudioSink::setStartupChoice(Kind kind, const char* path) { native::setAudioOutput(kind, path); }

cAudioSink::Kind cAudioSink::getStartupKind() { return native::getAudioOutput(); }

const char* cAudioSink::getStartupPath() { return native::getAudioOutputPath(); }

cAudioSink* cAudioSink::create(Kind kind, const char* path) {
  switch (kind) {
    case KIND_DEVICE:
      return native::createAudioDevice();
    case KIND_WAV:
      return new cAudioThreadSink(path);
    case KIND_NONE:
      return new cAudioThreadSink(nullptr);
    default:
      return new cManualAudioSink;
  }
}

// The caller owns the sink it gets. Only a device falls back to the silent thread; a WAV file that
// fails to open gives null, so a recording that was asked for is not lost unnoticed.
cAudioSink* cAudioSink::openStartupSink(RenderProc proc, void* user) {
  const Kind kind = getStartupKind();
  if (cAudioSink* sink = create(kind, getStartupPath())) {
    if (sink->open(proc, user)) return sink;
    delete sink;
  }
  if (kind != KIND_DEVICE) return nullptr;
  // No sound device: a thread of our own keeps the graph taking changes.
  cAudioSink* quiet = new cAudioThreadSink(nullptr);
  if (quiet->open(proc, user)) return quiet;
  delete quiet;
  return nullptr;
}

// ---------------------------------------------------------------------------

bool cManualAudioSink::open(RenderProc proc, void* user) {
  if (!proc) return false;
  mpProc = proc;
  mpUser = user;
  return true;
}

bool cManualAudioSink::start() {
  if (!mpProc) return false;
  mStarted.store(true, std::memory_order_release);
  return true;
}

void cManualAudioSink::stop() { mStarted.store(false, std::memory_order_release); }

// Stopping first keeps the rule render() relies on: a started sink has a callback.
void cManualAudioSink::close() {
  stop();
  mpProc = nullptr;
  mpUser = nullptr;
}

bool cManualAudioSink::render(u32 frames, f32* left, f32* right) {
  if (!isStarted()) return false;
  mpProc(mpUser, frames, left, right);
  return true;
}

// ---------------------------------------------------------------------------

cAudioThreadSink::cAudioThreadSink(const char* path) {
  // A null path becomes the empty string, which is what marks a sink without a file. A path over
  // 1,023 characters is cut.
  std::snprintf(mPath, sizeof mPath, "%s", path ? path : "");
  nativeThreadInit(&mThread);
  nativeThreadSetName(&mThread, "sSound::RenderThread");
}

cAudioThreadSink::~cAudioThreadSink() {
  // close() joins the thread, so nothing can still be using the lock and signal destroyed below.
  close();
  nativeThreadTerm(&mThread);
  pthread_mutex_destroy(&mCountLock);
  pthread_cond_destroy(&mCountSignal);
}

bool cAudioThreadSink::open(RenderProc proc, void* user) {
  // A second open is refused until close() has cleared the callback.
  if (!proc || mpProc) return false;
  if (mPath[0]) {
    mpFile = std::fopen(mPath, "wb");
    if (!mpFile) return false;
    u8 header[44];
    makeWavHeader(header, 0);
    if (std::fwrite(header, 1, sizeof header, mpFile) != sizeof header) {
      std::fclose(mpFile);
      mpFile = nullptr;
      return false;
    }
  }
  if (mPath[0]) {
    // A list left by an earlier run would be taken for this one's.
    char gaps[sizeof mPath + 8];
    std::snprintf(gaps, sizeof gaps, "%s.gaps", mPath);
    std::remove(gaps);
  }
  mDataBytes = 0;
  mWriteFailed.store(false);
  mRendered.store(0);
  mpProc = proc;
  mpUser = user;
  return true;
}

bool cAudioThreadSink::start() {
  if (!mpProc) return false;
  if (mRunning.load(std::memory_order_acquire)) return true;
  if (mThreadMade) {
    nativeThreadJoin(&mThread);
    nativeThreadTerm(&mThread);
    nativeThreadInit(&mThread);
    nativeThreadSetName(&mThread, "sSound::RenderThread");
  }
  // Set before the thread exists, because run() tests the flag first and would otherwise return
  // without rendering.
  mRunning.store(true, std::memory_order_release);
  nativeThreadCreate(&mThread, 0x10000, &cAudioThreadSink::entry, this);
  mThreadMade = true;
  return true;
}

void cAudioThreadSink::stop() {
  mRunning.store(false, std::memory_order_release);
  if (mThreadMade) {
    nativeThreadJoin(&mThread);
    nativeThreadTerm(&mThread);
    nativeThreadInit(&mThread);
    nativeThreadSetName(&mThread, "sSound::RenderThread");
    mThreadMade = false;
  }
  // Waking under the lock means a waiter has either not yet tested mRunning or is already waiting.
  // Without it the wake-up could fall between the two and waitForFrames() would sleep on.
  pthread_mutex_lock(&mCountLock);
  pthread_cond_broadcast(&mCountSignal);
  pthread_mutex_unlock(&mCountLock);
}

void cAudioThreadSink::close() {
  stop();
  if (mpFile) {
    // The sizes the header could not know when it was written.
    u8 header[44];
    // The header's sizes are 32-bit while the count is 64-bit. At 352,800 bytes a second the clamp
    // is reached after about 3 hours 23 minutes.
    const u32 bytes = mDataBytes > 0xffffffffu - 36 ? 0xffffffffu - 36 : u32(mDataBytes);
    makeWavHeader(header, bytes);
    if (std::fseek(mpFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, mpFile) != sizeof header)
      mWriteFailed.store(true);
    // Buffered data may only reach the disk here, so a failure to close counts as a failed write.
    if (std::fclose(mpFile) != 0) mWriteFailed.store(true);
    mpFile = nullptr;
  }
  if (mpGapFile) {
    std::fclose(mpGapFile);
    mpGapFile = nullptr;
  }
  mpProc = nullptr;
  mpUser = nullptr;
}

u64 cAudioThreadSink::waitForFrames(u64 frames) {
  pthread_mutex_lock(&mCountLock);
  // The loop also absorbs spurious wake-ups. The count returned is below the one asked for when
  // the thread stopped first or was not running.
  while (mRendered.load(std::memory_order_acquire) < frames && mRunning.load(std::memory_order_acquire))
    pthread_cond_wait(&mCountSignal, &mCountLock);
  const u64 reached = mRendered.load(std::memory_order_acquire);
  pthread_mutex_unlock(&mCountLock);
  return reached;
}

void cAudioThreadSink::entry(void* self) { static_cast<cAudioThreadSink*>(self)->run(); }

void cAudioThreadSink::run() {
  // 512 frames at 44,100 Hz last 11,609,977 ns, rounded down.
  const s64 sliceNs = s64(AUDIO_MAX_FRAMES) * kNsPerSecond / AUDIO_SAMPLE_RATE;
  s64 next = monotonicNs();
  while (mRunning.load(std::memory_order_acquire)) {
    mpProc(mpUser, AUDIO_MAX_FRAMES, mLeft, mRight);
    if (mpFile) writeFrames(mLeft, mRight, AUDIO_MAX_FRAMES);
    // The count changes under the lock that waitForFrames() tests it with, so no wake-up is lost.
    // Silence written for a gap is not counted here.
    pthread_mutex_lock(&mCountLock);
    mRendered.fetch_add(AUDIO_MAX_FRAMES, std::memory_order_acq_rel);
    pthread_cond_broadcast(&mCountSignal);
    pthread_mutex_unlock(&mCountLock);
    next += sliceNs;
    const s64 now = monotonicNs();
    if (now - next > kMaxLagNs) {
      // Whole slices only. At 150 ms behind, 12 slices (6,144 frames) are given up, and the
      // remaining 10.7 ms are caught up by rendering the next slice without sleeping.
      const s64 lost = (now - next) / sliceNs;
      if (mpFile) {
        std::fill_n(mLeft, AUDIO_MAX_FRAMES, 0.0f);
        std::fill_n(mRight, AUDIO_MAX_FRAMES, 0.0f);
        // Must come before the silence is written, as mDataBytes still marks where the gap begins:
        // 4,096,000 bytes at 8 per frame is frame 512,000.
        noteGap(mDataBytes / (AUDIO_CHANNELS * sizeof(f32)), u64(lost) * AUDIO_MAX_FRAMES);
        for (s64 i = 0; i < lost; ++i) writeFrames(mLeft, mRight, AUDIO_MAX_FRAMES);
        mGapFrames.fetch_add(u64(lost) * AUDIO_MAX_FRAMES, std::memory_order_acq_rel);
      }
      next += lost * sliceNs;
    }
    timespec until{time_t(next / kNsPerSecond), long(next % kNsPerSecond)};
    // The deadline is absolute, so an interrupted sleep resumes without adding time, and one
    // already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
}

void cAudioThreadSink::noteGap(u64 first, u64 frames) {
  // Created at the first gap, so a run without stalls leaves no list. If it cannot be made, the
  // gap goes unlisted and the next one tries again.
  if (!mpGapFile) {
    char gaps[sizeof mPath + 8];
    std::snprintf(gaps, sizeof gaps, "%s.gaps", mPath);
    mpGapFile = std::fopen(gaps, "w");
    if (!mpGapFile) return;
  }
  std::fprintf(mpGapFile, "%llu %llu\n", (unsigned long long)first, (unsigned long long)frames);
  std::fflush(mpGapFile);
}

void cAudioThreadSink::writeFrames(const f32* left, const f32* right, u32 frames) {
  // After one failed write the file gets no more samples, while rendering and pacing go on.
  // `frames` must not exceed AUDIO_MAX_FRAMES, the size of the block.
  if (mWriteFailed.load(std::memory_order_relaxed)) return;
  // Interleaved little-endian floats, as WAV keeps them.
  f32 block[AUDIO_MAX_FRAMES * AUDIO_CHANNELS];
  for (u32 i = 0; i < frames; ++i) {
    block[2 * i] = left[i];
    block[2 * i + 1] = right[i];
  }
  const size_t bytes = size_t(frames) * AUDIO_CHANNELS * sizeof(f32);
  if (std::fwrite(block, 1, bytes, mpFile) != bytes) {
    // A full disk ends the recording, not the game.
    mWriteFailed.store(true, std::memory_order_relaxed);
    return;
  }
  mDataBytes += bytes;
}
