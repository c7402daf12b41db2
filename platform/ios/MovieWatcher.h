#pragma once
// What the movie player watches of its playback: an error, readiness and
// the end of the item. Set by the playback's decoder thread or the pump,
// read by the pump.
#include <atomic>

class MovieWatcher {
 public:
  bool Error() const { return mError.load(std::memory_order_acquire); }
  bool ReadyToPlay() const { return mReady.load(std::memory_order_acquire); }
  bool PlaybackDidFinished() const { return mFinished.load(std::memory_order_acquire); }

  // The playback's status: 1 ready to play, 2 failed; others change nothing.
  void observeStatus(int status) {
    if (status == 2) mError.store(true, std::memory_order_release);
    if (status == 1) mReady.store(true, std::memory_order_release);
  }
  void moviePlaybackDidFinished() { mFinished.store(true, std::memory_order_release); }
  void notifyDidFinished() { mFinished.store(true, std::memory_order_release); }
  void notifyFullyBuffered() { mReady.store(true, std::memory_order_release); }
  void notifyErrorOccured() { mError.store(true, std::memory_order_release); }
  void reset() {
    mError.store(false, std::memory_order_release);
    mReady.store(false, std::memory_order_release);
    mFinished.store(false, std::memory_order_release);
  }

 private:
  std::atomic<bool> mError{false};
  std::atomic<bool> mReady{false};
  std::atomic<bool> mFinished{false};
};
