#pragma once
// Sound that comes from outside the sound system (the movie player's track),
// played on a bus of the back end's output mixer. One writer thread fills a
// ring of 44,100 Hz float stereo frames; the render thread empties it at the
// gain the writer set. Nothing attached, or the ring run dry, renders
// silence. The ring is lock-free: the write and read positions are atomics
// with release/acquire hand-over.
#include <atomic>

#include "engine/core/KxTypes.h"

class cAudioExternalInput {
 public:
  static constexpr u32 RING_FRAMES = 1u << 16;  // about 1.5 s
  // The output mixer's bus the back end connects it to.
  static constexpr u32 MASTER_BUS = 4;

  // The process's one input.
  static cAudioExternalInput& get();

  // Writer: a source starts (the ring is emptied) or ends.
  void attach();
  void detach();
  bool isAttached() const { return mAttached.load(std::memory_order_acquire); }
  void setGain(f32 gain) { mGain.store(gain, std::memory_order_release); }
  f32 getGain() const { return mGain.load(std::memory_order_acquire); }
  // Writer: drops what was written and not yet played (a seek).
  void flush();
  // Writer: as many of `frames` interleaved stereo frames as fit; the count taken.
  u32 write(const f32* interleaved, u32 frames);
  u32 getFreeFrames() const;
  u32 getQueuedFrames() const;

  // Render thread: the bus's input callback.
  static void render(void* self, u32 frames, f32* const* buffers, u32 channels);

 private:
  std::atomic<bool> mAttached{false};
  std::atomic<f32> mGain{1.0f};
  std::atomic<u64> mWrite{0};
  std::atomic<u64> mRead{0};
  // Raised by flush: the reader skips to the write position first.
  std::atomic<u64> mFlushTo{0};
  f32 mRing[RING_FRAMES * 2] = {};
};
