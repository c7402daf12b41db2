#include "platform/ios/cAudioExternalInput.h"

#include <algorithm>

cAudioExternalInput& cAudioExternalInput::get() {
  static cAudioExternalInput input;
  return input;
}

void cAudioExternalInput::attach() {
  flush();
  mAttached.store(true, std::memory_order_release);
}

void cAudioExternalInput::detach() {
  mAttached.store(false, std::memory_order_release);
  flush();
}

void cAudioExternalInput::flush() { mFlushTo.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

u32 cAudioExternalInput::getQueuedFrames() const {
  const u64 w = mWrite.load(std::memory_order_acquire);
  const u64 r = std::max(mRead.load(std::memory_order_acquire), mFlushTo.load(std::memory_order_acquire));
  return w > r ? u32(w - r) : 0;
}

u32 cAudioExternalInput::getFreeFrames() const {
  // The reader's own position bounds the space, whatever was flushed.
  const u64 w = mWrite.load(std::memory_order_acquire);
  const u64 r = mRead.load(std::memory_order_acquire);
  return RING_FRAMES - u32(std::min<u64>(w - r, RING_FRAMES));
}

u32 cAudioExternalInput::write(const f32* in, u32 frames) {
  const u32 n = std::min(frames, getFreeFrames());
  const u64 w = mWrite.load(std::memory_order_relaxed);
  for (u32 i = 0; i < n; ++i) {
    const u32 at = u32((w + i) & (RING_FRAMES - 1)) * 2;
    mRing[at] = in[i * 2];
    mRing[at + 1] = in[i * 2 + 1];
  }
  mWrite.store(w + n, std::memory_order_release);
  return n;
}

void cAudioExternalInput::render(void* user, u32 frames, f32* const* buffers, u32 channels) {
  auto* self = static_cast<cAudioExternalInput*>(user);
  const u64 w = self->mWrite.load(std::memory_order_acquire);
  u64 r = std::max(self->mRead.load(std::memory_order_relaxed), self->mFlushTo.load(std::memory_order_acquire));
  const bool on = self->mAttached.load(std::memory_order_acquire);
  const f32 gain = self->mGain.load(std::memory_order_acquire);
  const u32 n = on ? u32(std::min<u64>(frames, w > r ? w - r : 0)) : 0;
  for (u32 i = 0; i < n; ++i) {
    const u32 at = u32((r + i) & (RING_FRAMES - 1)) * 2;
    buffers[0][i] = self->mRing[at] * gain;
    if (channels > 1) buffers[1][i] = self->mRing[at + 1] * gain;
  }
  for (u32 c = 0; c < channels && c < 2; ++c)
    for (u32 i = n; i < frames; ++i) buffers[c][i] = 0.0f;
  // Detached, what waits is dropped as it would have played.
  r = on ? r + n : w;
  self->mRead.store(r, std::memory_order_release);
}
