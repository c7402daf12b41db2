#pragma once
// The media player under the native movie player: one movie decoded ahead
// on the "Movie decoder" thread into a bounded queue of pictures and a run
// of sound, and a clock counted by the native tick counter from the start
// of play, frozen while paused (so the manual clock steps it in tests).
//
// Threads: the owner (the movie player's pump, under its state lock, and
// the game thread's requests) and the decoder thread. mLock guards the
// queues, the seek request and the decoder's progress; the clock has its own
// small lock. Neither is held while calling out.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/NativeThread.h"
#include "platform/ios/CVPixelBuffer.h"
#include "platform/ios/MovieDecoder.h"

class MovieWatcher;

class MoviePlayback {
 public:
  enum Status : int { STATUS_UNKNOWN = 0, STATUS_READY = 1, STATUS_FAILED = 2 };
  static constexpr u32 QUEUE_PICTURES = 8;
  // Sound decoded ahead is bounded too, in frames of 44,100 Hz.
  static constexpr u32 QUEUE_SOUND_FRAMES = 44100 * 4;

  // Starts the decoder thread on the path (a network address only when
  // `network`); the watcher hears the status and the end of the item.
  MoviePlayback(const char* path, bool network, MovieWatcher* watcher);
  ~MoviePlayback();  // joins the decoder thread
  MoviePlayback(const MoviePlayback&) = delete;
  MoviePlayback& operator=(const MoviePlayback&) = delete;

  Status getStatus() const { return Status(mStatus.load(std::memory_order_acquire)); }
  // The error text of a failure (before or after readiness); empty for none.
  std::string getError() const;
  bool takeErrorAfterReady();
  s32 getWidth() const { return mWidth.load(std::memory_order_acquire); }
  s32 getHeight() const { return mHeight.load(std::memory_order_acquire); }
  s64 getDurationUs() const { return mDurationUs.load(std::memory_order_acquire); }
  bool hasSound() const { return mHasSound.load(std::memory_order_acquire); }

  // The rate: 1 playing, 0 paused.
  void play();
  void pause();
  f32 getRate() const;
  // The clock: from the start of play, clamped to the duration.
  s64 getTimeUs() const;
  // Zero tolerance: the picture shown is the one that covers the time.
  // `ended` is cleared now and set when the first picture at or past the
  // time is queued.
  void seek(s64 us, std::atomic<bool>* ended);

  // The owner's once-a-refresh look: the end of the item reached while
  // playing tells the watcher and stops the rate.
  void poll();
  // The newest queued picture at or before the time, taken out of the queue
  // with everything older; null when none (nothing new since the last take).
  std::shared_ptr<CVPixelBuffer> takePicture(s64 us);
  // Hands the sound from the clock's time to `until` to `sink` (frames
  // interleaved stereo, their count; returns how many it took); what lies
  // behind the clock is dropped.
  template <class Sink>
  void feedSound(s64 until, Sink&& sink);
  // Forgets the sound position (a seek or a new start).
  void resetSound();

  // Tests: waits (up to limitMs of real time) until the picture due at the
  // time is queued, the decoder has ended or failed, or no seek is in
  // flight and readiness is decided; false on the limit.
  bool waitForPicture(s64 us, u32 limitMs);
  bool waitForStatus(u32 limitMs);
  // Tests: the decoders of playbacks made from now on fail at their nth
  // picture (0: never).
  static void setFailureAfterPictures(u32 n) { sFailAfter.store(n, std::memory_order_release); }
  // Wakes the decoder thread (the clock moved).
  void wake() { mWake.notify_all(); }

 private:
  static inline std::atomic<u32> sFailAfter{0};
  static void threadMain(void* self);
  void run();
  bool dropStalePictures(s64 now);  // under mLock
  s64 clockNow() const;

  struct Sound {
    s64 timeUs;
    std::vector<f32> frames;
  };

  std::string mPath;
  bool mNetwork;
  MovieWatcher* mpWatcher;
  NativeThread mThread;
  bool mThreadStarted = false;
  std::atomic<int> mStatus{STATUS_UNKNOWN};
  std::atomic<s32> mWidth{0}, mHeight{0};
  std::atomic<s64> mDurationUs{0};
  std::atomic<bool> mHasSound{false};

  mutable std::mutex mLock;
  std::condition_variable mWake;     // the decoder waits here
  std::condition_variable mChanged;  // waiters for the decoder's progress
  bool mQuit = false;
  std::atomic<bool> mQuitFlag{false};  // the same for the decoder's waiting reads
  bool mEnded = false;
  bool mFailed = false;
  bool mErrorAfterReady = false;
  std::string mError;
  std::deque<std::shared_ptr<CVPixelBuffer>> mPictures;
  std::deque<Sound> mSound;
  u64 mSoundFrames = 0;
  s64 mSoundPosition = -1;  // the time of the next sound frame handed out
  // A seek asked and not yet served; one in progress.
  bool mSeekAsked = false;
  s64 mSeekTarget = 0;
  bool mSeeking = false;
  std::shared_ptr<CVPixelBuffer> mSeekCandidate;
  std::atomic<bool>* mpSeekEnded = nullptr;
  u64 mGeneration = 0;  // raised by every seek: work of an older one is dropped

  mutable std::mutex mClockLock;
  bool mRunning = false;
  bool mFinished = false;
  s64 mBaseUs = 0;
  u64 mStartTicks = 0;
};

template <class Sink>
void MoviePlayback::feedSound(s64 until, Sink&& sink) {
  const s64 now = getTimeUs();
  std::lock_guard<std::mutex> hold(mLock);
  if (mSeeking || mSeekAsked) return;
  if (mSoundPosition < now) mSoundPosition = now;
  while (!mSound.empty() && mSoundPosition < until) {
    Sound& s = mSound.front();
    const s64 frames = s64(s.frames.size() / 2);
    const s64 end = s.timeUs + frames * 1000000 / MovieDecoder::SOUND_RATE;
    if (end <= mSoundPosition) {
      mSoundFrames -= u64(frames);
      mSound.pop_front();
      continue;
    }
    s64 from = s.timeUs < mSoundPosition ? (mSoundPosition - s.timeUs) * MovieDecoder::SOUND_RATE / 1000000 : 0;
    s64 to = std::min<s64>(frames, (until - s.timeUs) * MovieDecoder::SOUND_RATE / 1000000 + 1);
    if (to <= from) break;
    const u32 taken = sink(s.frames.data() + from * 2, u32(to - from));
    mSoundPosition = s.timeUs + (from + s64(taken)) * 1000000 / MovieDecoder::SOUND_RATE;
    if (taken < u32(to - from)) break;  // the sink is full
  }
  mWake.notify_all();
}
