#pragma once
// A datagram link with faults, put between a socket and its user: datagrams
// handed to it come out (to a sink, such as a socket's send) after a delay,
// with seeded loss, duplication, reordering within a window and byte
// corruption; a vanished link lets nothing through. One link serves one
// direction: a peer that vanishes is both of its links set vanished.
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct FaultSettings {
  f64 loss = 0.0;
  f64 duplicate = 0.0;
  // A reordered datagram passes up to reorderWindow of those handed in
  // before it.
  f64 reorder = 0.0;
  u32 reorderWindow = 0;
  u64 delayMs = 0;
  f64 corrupt = 0.0;  // one byte of the datagram changes
  u32 seed = 1;
};

class FaultLink {
 public:
  using Sink = std::function<void(const std::vector<u8>&)>;

  FaultLink(const FaultSettings& settings, Sink sink)
      : mSettings(settings), mSink(std::move(sink)), mRandom(settings.seed) {}

  void setVanished(bool on) { mVanished = on; }
  bool isVanished() const { return mVanished; }

  // A datagram handed in at time now (ms of whatever clock the test runs).
  void put(const std::vector<u8>& datagram, u64 now) {
    ++mHanded;
    if (mVanished || chance(mSettings.loss)) {
      ++mLost;
      return;
    }
    const u32 copies = chance(mSettings.duplicate) ? 2 : 1;
    mDuplicated += copies - 1;
    for (u32 i = 0; i < copies; ++i) {
      Pending p{datagram, now + mSettings.delayMs};
      if (!p.bytes.empty() && chance(mSettings.corrupt)) {
        p.bytes[pick(u32(p.bytes.size()))] ^= u8(1 + pick(255));
        ++mCorrupted;
      }
      size_t at = mPending.size();
      if (mSettings.reorderWindow && chance(mSettings.reorder)) {
        const size_t back = std::min<size_t>(1 + pick(mSettings.reorderWindow), at);
        if (back) ++mReordered;
        at -= back;
        // Passing one makes this one due no later than it.
        if (at < mPending.size()) p.due = std::min(p.due, mPending[at].due);
      }
      mPending.insert(mPending.begin() + std::ptrdiff_t(at), std::move(p));
    }
  }

  // Hands every datagram due by now to the sink, in the link's order.
  void flush(u64 now) {
    while (!mPending.empty() && mPending.front().due <= now) {
      Pending p = std::move(mPending.front());
      mPending.erase(mPending.begin());
      if (mVanished) {
        ++mLost;
        continue;
      }
      ++mPassed;
      mSink(p.bytes);
    }
  }

  u32 getHanded() const { return mHanded; }
  u32 getPassed() const { return mPassed; }
  u32 getLost() const { return mLost; }
  u32 getDuplicated() const { return mDuplicated; }
  u32 getCorrupted() const { return mCorrupted; }
  u32 getReordered() const { return mReordered; }
  size_t getPendingCount() const { return mPending.size(); }

 private:
  struct Pending {
    std::vector<u8> bytes;
    u64 due = 0;
  };
  bool chance(f64 p) { return p > 0.0 && std::uniform_real_distribution<f64>(0.0, 1.0)(mRandom) < p; }
  u32 pick(u32 n) { return n ? u32(mRandom() % n) : 0; }

  FaultSettings mSettings;
  Sink mSink;
  std::mt19937 mRandom;
  std::vector<Pending> mPending;
  bool mVanished = false;
  u32 mHanded = 0, mPassed = 0, mLost = 0, mDuplicated = 0, mCorrupted = 0, mReordered = 0;
};

}  // namespace kxtest
