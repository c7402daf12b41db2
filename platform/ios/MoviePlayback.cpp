/*
 * Plays a movie against its own clock while a separate thread decodes ahead. run() fills the
 * picture and sound queues and sleeps when they hold enough; takePicture() removes the pictures
 * that are due. mLock guards the queues, seek request and error, mClockLock the clock, and where
 * both are held mLock comes first. seek() only leaves a request, which run() carries out, with
 * mGeneration marking results of the old position as outdated. The clock does not stop by itself
 * at the end: poll() has to be called for that and for the watcher to hear of it.
 */
#include "platform/ios/MoviePlayback.h"

#include <algorithm>
#include <chrono>

#include "engine/core/NativeTime.h"
#include "platform/ios/MovieWatcher.h"

MoviePlayback::MoviePlayback(const char* path, bool network, MovieWatcher* watcher)
    : mPath(path ? path : ""), mNetwork(network), mpWatcher(watcher) {
  nativeThreadInit(&mThread);
  nativeThreadSetName(&mThread, "Movie decoder");
  // run() uses the path, network flag and watcher at once, so they must be set before this. The
  // watcher has to stay valid until the destructor has joined the thread.
  nativeThreadCreate(&mThread, 0x100000, &MoviePlayback::threadMain, this);
  mThreadStarted = true;
}

MoviePlayback::~MoviePlayback() {
  {
    std::lock_guard<std::mutex> hold(mLock);
    // run() tests mQuit under mLock, so setting it there keeps the notify from falling between its
    // test and its wait. mQuitFlag is the lock-free twin that the decoder's interrupt callback
    // reads during a blocking read.
    mQuit = true;
  }
  mQuitFlag.store(true, std::memory_order_release);
  mWake.notify_all();
  if (mThreadStarted) nativeThreadJoin(&mThread);
}

std::string MoviePlayback::getError() const {
  std::lock_guard<std::mutex> hold(mLock);
  return mError;
}

bool MoviePlayback::takeErrorAfterReady() {
  std::lock_guard<std::mutex> hold(mLock);
  const bool e = mErrorAfterReady;
  mErrorAfterReady = false;
  return e;
}

// The caller holds mClockLock. The time is mBaseUs plus, while running, the ticks since
// mStartTicks, capped at the duration once that is known.
s64 MoviePlayback::clockNow() const {
  s64 t = mBaseUs;
  if (mRunning) {
    const u64 ticks = nativeGetTimeCounter() - mStartTicks;
    const u64 freq = nativeGetTimeFrequency();
    // Whole seconds and remainder are converted apart, because ticks * 1000000 could overflow on a
    // long run. At 1,000,000,000 ticks a second, 2,500,000,000 ticks give 2,000,000 + 500,000 us.
    t += s64(freq ? ticks / freq * 1000000 + (ticks % freq) * 1000000 / freq : 0);
  }
  const s64 d = mDurationUs.load(std::memory_order_acquire);
  return std::clamp<s64>(t, 0, d > 0 ? d : t);
}

s64 MoviePlayback::getTimeUs() const {
  std::lock_guard<std::mutex> hold(mClockLock);
  return clockNow();
}

void MoviePlayback::play() {
  {
    std::lock_guard<std::mutex> hold(mClockLock);
    // A play() while already running must not restart mStartTicks, or the time run so far would be
    // lost.
    if (!mRunning) {
      mRunning = true;
      mStartTicks = nativeGetTimeCounter();
    }
    mFinished = false;
  }
  wake();
}

void MoviePlayback::pause() {
  std::lock_guard<std::mutex> hold(mClockLock);
  // Must come before mRunning is cleared, since clockNow() adds the elapsed time only while
  // running.
  mBaseUs = clockNow();
  mRunning = false;
}

f32 MoviePlayback::getRate() const {
  std::lock_guard<std::mutex> hold(mClockLock);
  return mRunning ? 1.0f : 0.0f;
}

void MoviePlayback::seek(s64 us, std::atomic<bool>* ended) {
  const s64 d = getDurationUs();
  // Until the duration is known it is 0, and every target becomes 0.
  us = std::clamp<s64>(us, 0, d > 0 ? d : 0);
  {
    std::lock_guard<std::mutex> hold(mClockLock);
    mBaseUs = us;
    mStartTicks = nativeGetTimeCounter();
    mFinished = false;
  }
  // The decoder thread sets this flag once the target is reached, so it must outlive the seek. A
  // newer seek replaces the pointer, and an unfinished older one is then never flagged.
  if (ended) ended->store(false, std::memory_order_release);
  {
    std::lock_guard<std::mutex> hold(mLock);
    mSeekAsked = true;
    mEnded = false;
    mSeekTarget = us;
    mpSeekEnded = ended;
    // Makes run() throw away the result of a decode that began before this seek.
    ++mGeneration;
    mPictures.clear();
    mSound.clear();
    mSoundFrames = 0;
    mSoundPosition = -1;
  }
  wake();
}

void MoviePlayback::resetSound() {
  std::lock_guard<std::mutex> hold(mLock);
  mSoundPosition = -1;
}

void MoviePlayback::poll() {
  bool finished = false;
  {
    std::lock_guard<std::mutex> hold(mClockLock);
    const s64 d = mDurationUs.load(std::memory_order_acquire);
    if (mRunning && d > 0 && clockNow() >= d) {
      mBaseUs = d;
      mRunning = false;
      mFinished = true;
      finished = true;
    }
  }
  {
    std::lock_guard<std::mutex> hold(mLock);
    // A decoder failure after readiness ends the item rather than stall it.
    if (mFailed && getStatus() == STATUS_READY && !finished) {
      std::lock_guard<std::mutex> clock(mClockLock);
      // mFailed stays set, so this test keeps later polls from reporting the same end again.
      if (!mFinished) {
        mBaseUs = clockNow();
        mRunning = false;
        mFinished = true;
        finished = true;
      }
    }
  }
  // Called with both locks released, so the watcher may call back into this object.
  if (finished && mpWatcher) mpWatcher->moviePlaybackDidFinished();
  wake();
}

// Returns the newest picture due and discards older ones: with 0, 40000 and 80000 queued, a time
// of 50000 gives 40000 and leaves 80000. Null means that nothing new is due.
std::shared_ptr<CVPixelBuffer> MoviePlayback::takePicture(s64 us) {
  std::shared_ptr<CVPixelBuffer> out;
  {
    std::lock_guard<std::mutex> hold(mLock);
    if (mSeekAsked) return nullptr;
    while (!mPictures.empty() && mPictures.front()->getTimeUs() <= us) {
      out = std::move(mPictures.front());
      mPictures.pop_front();
    }
  }
  wake();
  return out;
}

// The caller holds mLock. With 0, 40000 and 80000 queued at 50000, only 0 goes; the last picture
// due always stays for takePicture().
bool MoviePlayback::dropStalePictures(s64 now) {
  bool dropped = false;
  // A picture whose successor is due already is never shown again.
  while (mPictures.size() >= 2 && mPictures[1]->getTimeUs() <= now) {
    mPictures.pop_front();
    dropped = true;
  }
  return dropped;
}

bool MoviePlayback::waitForStatus(u32 limitMs) {
  std::unique_lock<std::mutex> hold(mLock);
  return mChanged.wait_for(hold, std::chrono::milliseconds(limitMs),
                           [&] { return getStatus() != STATUS_UNKNOWN; });
}

bool MoviePlayback::waitForPicture(s64 us, u32 limitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::unique_lock<std::mutex> hold(mLock);
  for (;;) {
    const bool seeking = mSeekAsked || mSeeking;
    // The picture for `us` is settled once one later than `us` is queued, since no earlier one can
    // still follow, or once decoding has ended or failed.
    const bool known = mFailed || getStatus() == STATUS_FAILED ||
                       (!seeking && (mEnded || (!mPictures.empty() && mPictures.back()->getTimeUs() > us)));
    if (known && getStatus() != STATUS_UNKNOWN) return true;
    mWake.notify_all();
    // The deadline is fixed before the loop, so repeated wake-ups do not lengthen the wait.
    if (mChanged.wait_until(hold, until) == std::cv_status::timeout) return false;
  }
}

void MoviePlayback::threadMain(void* self) { static_cast<MoviePlayback*>(self)->run(); }

void MoviePlayback::run() {
  MovieDecoder decoder;
  decoder.setInterruptFlag(&mQuitFlag);
  const bool opened = decoder.openFile(mPath.c_str(), mNetwork);
  std::shared_ptr<CVPixelBuffer> picture;
  std::vector<f32> sound;
  s64 soundTime = 0;
  bool ready = false;
  if (opened) {
    // Stored before the status becomes READY, so whoever waits for that status finds them filled
    // in.
    mWidth.store(decoder.getWidth(), std::memory_order_release);
    mHeight.store(decoder.getHeight(), std::memory_order_release);
    mDurationUs.store(decoder.getDurationUs(), std::memory_order_release);
    mHasSound.store(decoder.hasSound(), std::memory_order_release);
  } else {
    std::lock_guard<std::mutex> hold(mLock);
    mError = decoder.getError();
    mFailed = true;
    mStatus.store(STATUS_FAILED, std::memory_order_release);
  }
  if (!opened) {
    if (mpWatcher) mpWatcher->observeStatus(STATUS_FAILED);
    mChanged.notify_all();
    return;
  }

  const u32 failAfter = sFailAfter.load(std::memory_order_acquire);
  u32 pictures = 0;
  std::unique_lock<std::mutex> hold(mLock);
  while (!mQuit) {
    if (mSeekAsked) {
      const s64 target = mSeekTarget;
      // Cleared before the lock is released, so a newer seek that arrives during decoder.seek()
      // sets it again and is handled in the next round.
      mSeekAsked = false;
      mSeeking = true;
      mSeekCandidate.reset();
      mEnded = false;
      hold.unlock();
      const bool ok = decoder.seek(target);
      hold.lock();
      if (!ok) {
        mFailed = true;
        mError = "the movie cannot seek";
      }
      continue;
    }
    // Nothing is left to decode, so only a seek or quit matters. A seek clears mEnded but not
    // mFailed, so after a failure the thread comes back here.
    if (mFailed || mEnded) {
      mWake.wait(hold);
      continue;
    }
    hold.unlock();
    const s64 now = getTimeUs();
    hold.lock();
    dropStalePictures(now);
    // Full queues pause decoding only outside a seek and after the first picture. Plenty of sound
    // is not enough while no picture is queued.
    if (!mSeeking && ready &&
        (mPictures.size() >= QUEUE_PICTURES || (mSoundFrames >= QUEUE_SOUND_FRAMES && !mPictures.empty()))) {
      // Woken by a take, a seek, a clock step or quit; the time-out covers a
      // clock that moved without telling.
      mWake.wait_for(hold, std::chrono::milliseconds(10));
      continue;
    }
    const u64 generation = mGeneration;
    hold.unlock();
    picture.reset();
    sound.clear();
    MovieDecoder::Result r = decoder.decode(&picture, &sound, &soundTime);
    // A non-zero sFailAfter forces a failure: with 3, the third picture is reported as FAILED.
    if (r == MovieDecoder::PICTURE && failAfter && ++pictures >= failAfter) r = MovieDecoder::FAILED;
    hold.lock();
    if (generation != mGeneration) continue;  // a seek came meanwhile
    const s64 target = mSeekTarget;
    // The candidate is the last picture before the target. With pictures at 40000 and 80000 and a
    // target of 50000, 40000 is queued first and is the one shown; a picture exactly on the target
    // replaces it.
    auto endSeek = [&] {
      mSeeking = false;
      if (mSeekCandidate) mPictures.push_back(std::move(mSeekCandidate));
      mSeekCandidate.reset();
      if (mpSeekEnded) mpSeekEnded->store(true, std::memory_order_release);
    };
    switch (r) {
      case MovieDecoder::PICTURE:
        if (mSeeking) {
          if (picture->getTimeUs() < target) {
            mSeekCandidate = std::move(picture);
            break;
          }
          if (picture->getTimeUs() == target) mSeekCandidate.reset();
          endSeek();
        }
        mPictures.push_back(std::move(picture));
        if (!ready) {
          ready = true;
          mStatus.store(STATUS_READY, std::memory_order_release);
          // mLock is held here, so observeStatus() must not call anything that takes it, such as
          // getError().
          if (mpWatcher) mpWatcher->observeStatus(STATUS_READY);
        }
        break;
      case MovieDecoder::SOUND: {
        const s64 frames = s64(sound.size() / 2);
        s64 from = 0;
        // Cuts the part before the target: a run at 1,000,000 with a target of 1,010,000 skips
        // 10000 * 44100 / 1000000 = 441 frames and then starts at 1,010,000. A run wholly before
        // it is dropped.
        if (mSeeking && soundTime < target) from = (target - soundTime) * MovieDecoder::SOUND_RATE / 1000000;
        if (from < frames) {
          Sound s;
          s.timeUs = soundTime + from * 1000000 / MovieDecoder::SOUND_RATE;
          s.frames.assign(sound.begin() + from * 2, sound.end());
          mSoundFrames += u64(frames - from);
          mSound.push_back(std::move(s));
        }
        break;
      }
      case MovieDecoder::END:
        // A target past the last picture ends here, and the candidate, the movie's last picture,
        // is shown.
        if (mSeeking) endSeek();
        mEnded = true;
        if (!ready) {
          mFailed = true;
          mError = "the movie holds no picture";
        }
        break;
      case MovieDecoder::FAILED:
        if (mSeeking) endSeek();
        mFailed = true;
        mError = decoder.getError()[0] ? decoder.getError() : "the decoder failed";
        if (ready) mErrorAfterReady = true;
        break;
    }
    // Only a failure before the first picture changes the status. Later the status stays READY,
    // and poll() finishes the item instead.
    if (mFailed && !ready && getStatus() != STATUS_FAILED) {
      mStatus.store(STATUS_FAILED, std::memory_order_release);
      if (mpWatcher) mpWatcher->observeStatus(STATUS_FAILED);
    }
    mChanged.notify_all();
  }
}
