#pragma once
// A thread the tests run the game frames on, registered as the native main
// thread as the procedure's run loop registers the game thread, and Mesa's
// headless context the frames execute on. Nothing here knows the game.
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/NativeThread.h"
#include "platform/ios/iOSGLView.h"

namespace kxtest {

// Mesa's headless context, made once for the test program; null when EGL gives none.
// A program whose render tests made their view already shares it: a second view
// would become the engine's one GL view and stay it after the test.
inline iOSGLView* gameGLView() {
  static iOSGLView* view = [] {
    if (iOSGLView* existing = iOSGLView::get()) return existing;
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("LP_NUM_THREADS", "0", 1);  // llvmpipe rasterises on the calling thread
    auto* v = new iOSGLView;
    if (!v->create(480, 320)) {
      delete v;
      return static_cast<iOSGLView*>(nullptr);
    }
    return v;
  }();
  return view;
}

// A thread that runs the jobs it is given in turn, registered as the native
// main thread as the procedure's run loop registers the game thread.
class GameThread {
 public:
  GameThread() : mThread([this] { loop(); }) {}
  ~GameThread() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
  }
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  // Queues a job; the returned number is the one waitFor takes.
  u64 post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mMutex);
    mJobs.push_back(std::move(job));
    mWake.notify_all();
    return ++mPosted;
  }
  bool isDone(u64 ticket) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDone >= ticket;
  }
  void waitFor(u64 ticket) {
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [&] { return mDone >= ticket; });
  }
  void run(std::function<void()> job) { waitFor(post(std::move(job))); }

 private:
  void loop() {
    const bool registered = !nativeIsMainThreadRegistered();
    if (registered) nativeRegisterMainThread();
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [&] { return mQuit || !mJobs.empty(); });
      if (mJobs.empty()) break;
      std::function<void()> job = std::move(mJobs.front());
      mJobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
      ++mDone;
      mWake.notify_all();
    }
    lock.unlock();
    if (registered) nativeUnregisterMainThread();
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::function<void()>> mJobs;
  u64 mPosted = 0;
  u64 mDone = 0;
  bool mQuit = false;
  std::thread mThread;
};

}  // namespace kxtest
