#pragma once
// The engine's main system: the one object that lives for the whole run. It
// paces the game thread to the display tick, turns elapsed time into the
// frame-based delta time every unit uses, keeps pause and single step, follows
// the device orientation, and owns the job and delay-job threads.
#include <atomic>
#include <bit>
#include <cstring>

#include "engine/core/KxMath.h"
#include "engine/core/KxPerformance.h"
#include "engine/framework/cSystem.h"

class cDraw;
class KxStream;

class sMain : public cSystem {
  KX_DECLARE_DTI(sMain)
 public:
  // Job table capacity: the table holds this many short or long entries.
  static constexpr u32 JOB_SHORT_CAPACITY = 8096;
  static constexpr u32 JOB_LONG_CAPACITY = 4857;
  static constexpr u32 DELAY_JOB_RING = 4096;
  static constexpr u32 JOB_STACK_SIZE = 512 * 1024;

  // Job modes: the call made for each entry of a batch.
  enum JobMode : u32 {
    JOB_MODE_PLAIN = 0,         // function(object)
    JOB_MODE_DRAW = 1,          // function(object, draw context of the running thread)
    JOB_MODE_ARG32 = 2,         // function(object, u32 argument)
    JOB_MODE_ARG64 = 3,         // function(object, u64 argument)
    JOB_MODE_DRAW_ARG64 = 4,    // function(object, draw context, u64 argument)
    JOB_MODE_ARG64_SAME = 5,    // as mode 3
  };

  // One thread of the job pool (records 0 and 1; record 0 stands for the
  // calling thread) or of the delay-job pool (records 2 and 3).
  struct ThreadRecord {
    NativeThread thread;
    NativeEvent start;  // wakes the job worker for a batch
    NativeEvent done;   // the worker finished its share, or is ready
    cDraw* draw;        // given to draw jobs running on this thread
    u32 index;
    std::atomic<u32> active;
    std::atomic<bool> quit;
    sMain* owner;
  };

  explicit sMain(u32 gameOrientation = 2);
  ~sMain() override;

  static sMain* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void update() override;                 // slot 7: frame start
  // "mPause", "Skip", the settings system's entries, "Exit".
  void addDebugMenu(KxPropertyList* list) override;  // slot 8
  virtual bool beginFrame() { return true; }  // slot 10
  virtual void requestQuit();             // slot 11
  virtual void setThreadPriorities();     // slot 12
  virtual void stopThreads();             // slot 13: idempotent
  // The main system's properties as XML: the scene in mode 0 under "Korvandale
  // Scene 1.0", the configuration in mode 1 under "Korvandale Config 1.0".
  virtual bool saveScene(KxStream* stream);   // slot 14
  virtual bool loadScene(KxStream* stream);   // slot 15
  virtual bool saveConfig(KxStream* stream);  // slot 16
  virtual bool loadConfig(KxStream* stream);  // slot 17
  virtual void jobThreadMain(ThreadRecord* record);       // slot 18
  virtual void delayJobThreadMain(ThreadRecord* record);  // slot 19

  // The configuration file's load and save steps, given a file name. Settings
  // start from their built-in values on this platform: both do nothing.
  void loadConfigFile(const char* name) { (void)name; }
  void saveConfigFile(const char* name) { (void)name; }

  bool isQuit() const { return mQuit.load(std::memory_order_acquire); }
  // Called by the display tick on the platform's main thread.
  void signalFrame() { nativeEventSet(&mFrameEvent); }
  // Whether the game thread waits for its next frame's signal: a caller that
  // ticks on a stepped clock steps it only then, so that each frame reads
  // the clock one step after the last.
  bool isWaitingForFrame() const { return mWaitingForFrame.load(std::memory_order_acquire); }
  void setMainLoopThread(s32 id) { mMainLoopThread.store(id, std::memory_order_release); }
  s32 getMainLoopThread() const { return mMainLoopThread.load(std::memory_order_acquire); }

  // ---- time ----
  f32 getDeltaTime() const { return mDeltaTime; }
  f32 getFps() const { return mFps; }
  void setFps(f32 fps) { mFps = fps; }
  f32 getMaxFps() const { return mMaxFps; }
  void setMaxFps(f32 fps) { mMaxFps = fps; }
  f32 getActualFps() const { return mActualFps; }
  u64 getTimer() const { return mTimer; }
  u32 getFrameTimer() const { return mFrameTimer; }
  f32 getDeltaTimeBorder() const { return mDeltaTimeBorder; }
  void setDeltaTimeBorder(f32 frames) { mDeltaTimeBorder = frames; }
  f32 getDeltaTimeLimite() const { return mDeltaTimeLimite; }
  void setDeltaTimeLimite(f32 frames) { mDeltaTimeLimite = frames; }
  f32 getGlobalSpeed() const { return mGlobalSpeed; }
  void setGlobalSpeed(f32 speed) { mGlobalSpeed = speed; }
  f32 getDelayFrame() const { return mDelayFrame; }
  bool isFrameWait() const { return mFrameWait; }
  // Stores the flag and resets the time accounting.
  void setFrameWait(bool on);
  // The next frame hands out no time that passed before this call.
  void resetFrame();
  void resetTimer();

  // ---- pause and single step ----
  bool isPause() const { return mPause; }
  void setPause(bool on) { mPause = on; }
  // While paused, exactly one more frame runs its unit passes.
  void skip() { mStepCounter = 2; }
  u32 getStepCounter() const { return mStepCounter; }
  // The unit passes run unless paused with no step left.
  bool isUnitPassActive() const { return !(mPause && mStepCounter == 0); }

  // ---- orientation, screen and platform facts ----
  u32 getDeviceOrientation() const { return mDeviceOrientation; }
  // Ignored when it contradicts the game orientation.
  void setDeviceOrientation(u32 orientation);
  u32 getGameOrientation() const { return mGameOrientation; }
  void setGameOrientation(u32 orientation);
  const KxVector3& getGravityAcceleration() const { return mGravityAcceleration; }
  f32 getContentScale() const { return mContentScale; }
  // A changed value is clamped to 0.1 ... 3.0; the stored value goes to the view.
  void setContentScale(f32 scale);
  void getScreenSize(s32* width, s32* height) const;
  // Re-reads the view size after the drawable was resized (main thread);
  // the game thread reads it at any time.
  void updateScreenSize();
  bool isAutoSleep() const;
  void setAutoSleep(bool on);
  u32 getCPUCoreNum() const { return mCPUCoreNum; }
  u32 getCPULogicalProcessorNum() const { return mCPULogicalProcessorNum; }
  u32 getCPUFreq() const { return mCPUFreq; }
  bool isHyperThreading() const { return mHyperThreading; }
  const char* getCPUName() const { return mCPUName; }
  void setCPUName(const char*) {}
  const char* getBuildVersion() const { return mBuildVersion; }
  u32 getTotalMemory() const;      // MiB
  u32 getAvailableMemory() const;  // MiB
  void setTotalMemory(u32) {}
  void setAvailableMemory(u32) {}

  // ---- job batches ----
  // Queue one job; a full table first runs what it holds. While a batch is
  // running (a job queuing more work) the job runs at once on its thread.
  template <class T>
  void addJob(T* object, void (T::*func)()) {
    queueJob(JOB_MODE_PLAIN, object, toJobFunc(func), 0);
  }
  template <class T>
  void addJob(T* object, void (T::*func)(cDraw*)) {
    queueJob(JOB_MODE_DRAW, object, toJobFunc(func), 0);
  }
  template <class T>
  void addJob(T* object, void (T::*func)(u32), u32 argument) {
    queueJob(JOB_MODE_ARG32, object, toJobFunc(func), argument);
  }
  template <class T>
  void addJob(T* object, void (T::*func)(u64), u64 argument) {
    queueJob(JOB_MODE_ARG64, object, toJobFunc(func), argument);
  }
  template <class T>
  void addJob(T* object, void (T::*func)(cDraw*, u64), u64 argument) {
    queueJob(JOB_MODE_DRAW_ARG64, object, toJobFunc(func), argument);
  }
  // Runs every queued job and returns when all are done.
  void runJob(u32 mode);
  u32 getJobCount() const { return mJobCount; }
  // Threads the batches use now, and the count taken at the next frame start.
  u32 getJobThreadNum() const { return mJobThreadNum; }
  u32 getNextJobThreadNum() const { return mNextJobThreadNum.load(std::memory_order_acquire); }
  // Bounded by the logical processors and 2; 0 is taken as 1.
  void setNextJobThreadNum(u32 count);
  // The draw context that draw jobs get on job-pool thread `index` (0 or 1).
  void setJobDrawContext(u32 index, cDraw* draw);
  bool isJobRunning() const { return mJobRunning.load(std::memory_order_acquire); }
  // A job cheaper than this costs more to hand to the worker than it saves.
  static constexpr u64 CHEAP_JOB_NS = 250;
  // The cost the batches and the parallel lines measure their jobs against;
  // set only between batches, on the thread that runs them.
  u64 getCheapJobNs() const { return mCheapJobNs; }
  void setCheapJobNs(u64 ns) { mCheapJobNs = ns; }
  // Whether the last batch was not worth sharing: too short, too cheap, no
  // worker to share it with, or taken by the worker before the caller could
  // time it.
  bool wasLastJobBatchAlone() const { return mLastJobBatchAlone; }
  // Off by default. When on, every batch of two or more jobs is shared and
  // the caller starts its share only once the worker has taken its first
  // jobs, so both threads run jobs of every batch whatever the timing: the
  // thread sanitizer then sees every pair of jobs a batch can run at once.
  // The environment setting KX_JOB_SHARE=both turns it on at start-up.
  static void setJobShareForced(bool on) { sJobShareForced.store(on, std::memory_order_release); }
  static bool isJobShareForced() { return sJobShareForced.load(std::memory_order_acquire); }
  // Jobs of `mode` that job-pool thread `index` (0 or 1) ran in batches.
  u64 getJobsRun(u32 index, u32 mode) const {
    return index < 2 && mode <= JOB_MODE_ARG64_SAME ? mJobsRun[index][mode].load(std::memory_order_relaxed) : 0;
  }
  // The game thread or the job worker.
  bool isJobThread() const { return getJobThreadIndex() >= 0; }
  // 0 on the game thread, 1 on the job worker, -1 elsewhere.
  s32 getJobThreadIndex() const;
  // 0 on the game thread, 0 or 1 on delay-job thread 0 or 1, -1 elsewhere.
  s32 getDelayJobThreadIndex() const;
  const ThreadRecord& getThreadRecord(u32 i) const { return mRecord[i & 3]; }

  // ---- delay jobs ----
  // Queue a background job; the ticket identifies it until it has run. Once
  // the threads are stopped the job runs on the caller before this returns.
  template <class T>
  u64 addDelayJob(T* object, void (T::*func)(u32), u32 argument) {
    return pushDelayJob(object, toJobFunc(func), argument, 0);
  }
  template <class T>
  u64 addDelayJob(T* object, void (T::*func)(u64), u64 argument) {
    return pushDelayJob(object, toJobFunc(func), argument, 2);
  }
  // A job is busy until its thread has run it; a ticket 4,096 or more behind
  // the write point is finished.
  bool isDelayJobBusy(u64 ticket) const;
  // Polls every millisecond until the job has run.
  void waitDelayJob(u64 ticket) const;
  u32 getDelayJobThreadNum() const { return mDelayJobThreadNum; }
  u64 getDelayJobWritePt() const { return mDelayWrite.load(std::memory_order_acquire); }
  u64 getDelayJobReadPt() const { return mDelayRead.load(std::memory_order_acquire); }
  // A test hook: called on the pushing thread as a delay-job push begins,
  // before it takes the ring's lock.
  using DelayPushHook = void (*)();
  static void setDelayPushHook(DelayPushHook hook) { sDelayPushHook.store(hook, std::memory_order_release); }

 protected:
  // A member function of any class, stored as the bytes of a member of the
  // root class and copied back to that signature before the call.
  struct JobFunc {
    u64 word[2];
  };
  template <class T, class... A>
  static JobFunc toJobFunc(void (T::*func)(A...)) {
    const auto root = static_cast<void (KxObject::*)(A...)>(func);
    static_assert(sizeof root == sizeof(JobFunc));
    // A bit cast keeps the two words in registers: a copy through memory
    // stalls the 16-byte load behind the two 8-byte stores, once per job.
    return std::bit_cast<JobFunc>(root);
  }
  template <class... A>
  static void call(KxObject* object, const JobFunc& func, A... arguments) {
    const auto f = std::bit_cast<void (KxObject::*)(A...)>(func);
    (object->*f)(arguments...);
  }

  // Inline for the usual case, a short entry appended to a batch of its
  // kind: the unit system queues one per unit of a parallel line.
  void queueJob(u32 mode, KxObject* object, JobFunc func, u64 argument) {
    if (!isLongMode(mode) && mJobCount < JOB_SHORT_CAPACITY && (mJobCount == 0 || mode == mQueuedMode) &&
        !mJobRunning.load(std::memory_order_acquire)) {
      mQueuedMode = mode;
      mShortJob[mJobCount++] = {object, func};
      return;
    }
    queueJobSlow(mode, object, func, argument);
  }
  void queueJobSlow(u32 mode, KxObject* object, JobFunc func, u64 argument);
  u64 pushDelayJob(KxObject* object, JobFunc func, u64 argument, u32 kind);

  // Time accounting: written only on the game thread.
  u64 mTimer = 0;
  s64 mTimerBase = 0;
  u32 mFrameTimer = 0;
  std::atomic<bool> mQuit{false};
  f32 mFps = 30.0f;
  f32 mMaxFps = 60.0f;
  bool mFrameWait = false;
  f32 mActualFps = 0.0f;
  s64 mAccumulated = 0;  // elapsed ticks times mFps
  s64 mConsumed = 0;     // the part already handed out as delta time
  s64 mLastCount = 0;    // 0 = none
  u32 mStepCounter = 0;
  bool mPause = false;
  bool mJobsStarted = false;
  std::atomic<bool> mStopped{false};
  f32 mDeltaTime = 1.0f;
  f32 mDeltaTimeBorder = 100.0f;
  f32 mDeltaTimeLimite = 16.0f;
  f32 mGlobalSpeed = 1.0f;
  f32 mDelayFrame = 0.0f;
  std::atomic<s32> mMainLoopThread{-1};

 private:
  struct ShortJob {
    KxObject* object;
    JobFunc func;
  };
  struct LongJob {
    KxObject* object;
    JobFunc func;
    u64 argument;
    u32 kind;
  };
  struct DelayJob {
    std::atomic<KxObject*> object;  // cleared when the job has run
    JobFunc func;
    u64 argument;
    u32 kind;
  };
  // One delay job's call, as taken from the ring or given to a push.
  struct DelayCall {
    KxObject* object;
    JobFunc func;
    u64 argument;
    u32 kind;  // 0: u32 argument, 2: u64 argument, others: no call
  };

  static void jobThreadEntry(void* record);
  static void delayJobThreadEntry(void* record);
  static bool isLongMode(u32 mode) { return mode >= JOB_MODE_ARG32; }
  static u32 jobSignature(u32 mode) { return mode == JOB_MODE_ARG64_SAME ? JOB_MODE_ARG64 : mode; }
  void startJobWorker();
  bool claimJobs(u32* begin, u32* end, u32 most);
  void runJobShare(ThreadRecord* record);
  void runJobRange(u32 begin, u32 end, ThreadRecord* record);
  void probeJobCost();
  bool joinJobBatch(ThreadRecord* record, u32* passed);
  void waitJobWorker(u32 doneGate);
  void waitJobWorkerClaim(u32 batchGate);
  void runJobNow(u32 mode, KxObject* object, JobFunc func, u64 argument);
  static void runDelayJob(const DelayCall& job);
  void readCpuFacts();
  void updateOrientation();

  ThreadRecord mRecord[4];
  // Job table; written only by the thread that runs the batches, between batches.
  u32 mJobCount = 0;
  // The batch hand-over, each word on cache lines of its own, apart from
  // what a batch only reads (the class allocator aligns to 16 bytes, not to
  // a line). The next index is taken once per chunk of jobs, not per job.
  u8 mJobNextPadBefore[64] = {};
  std::atomic<u32> mJobNext{0};
  u8 mJobNextPadAfter[64] = {};
  // Batch number times 4 plus the gate state: closed, open for the worker,
  // joined by it, done. Only the worker's join and done change it besides
  // the caller's open and close.
  std::atomic<u32> mJobGate{0};
  // Whether the worker is looking for the next batch or about to sleep on
  // its start event: the caller signals the event only in the second case.
  std::atomic<u32> mJobWorkerSleeping{1};
  // Whether the worker takes part in the open batch: the caller's verdict
  // once it has timed the batch's first jobs.
  std::atomic<u32> mJobShare{0};
  u8 mJobGatePad[64] = {};
  u32 mJobBatch = 0;
  u32 mJobMode = 0;
  u32 mQueuedMode = 0;
  u32 mJobThreadNum = 1;
  bool mLastJobBatchAlone = false;
  bool mJobProbeMissed = false;
  u64 mCheapJobNs = CHEAP_JOB_NS;
  std::atomic<u32> mNextJobThreadNum{1};
  std::atomic<bool> mJobRunning{false};
  // The batch (its gate without the state bits) in which the worker last took jobs.
  std::atomic<u32> mJobWorkerClaim{~0u};
  std::atomic<u64> mJobsRun[2][JOB_MODE_ARG64_SAME + 1];  // zero: value-initialised
  union {
    ShortJob mShortJob[JOB_SHORT_CAPACITY];
    LongJob mLongJob[JOB_LONG_CAPACITY];
  };

  DelayJob mDelayRing[DELAY_JOB_RING];
  std::atomic<u64> mDelayWrite{1};
  std::atomic<u64> mDelayRead{1};
  NativeSemaphore mDelaySemaphore;
  u32 mDelayJobThreadNum = 0;

  u32 mGameOrientation = 2;
  // Frame-rate sample.
  f32 mFpsNow = 0.0f;
  f32 mFpsStart = 0.0f;
  f32 mFpsLast = 0.0f;
  u32 mFpsFrames = 0;
  s64 mFpsBase = 0;
  KxPerformance mFrameClock;
  u32 mCPUCoreNum = 1;
  u32 mCPULogicalProcessorNum = 1;
  u32 mCPUFreq = 0;
  bool mHyperThreading = false;
  char mCPUName[256] = {};
  const char* mBuildVersion;
  f32 mContentScale = 1.0f;
  // Width in the low half, height in the high half: a resize on the main
  // thread hands both over at once to readers on the game thread.
  std::atomic<u64> mScreenSize{0};
  KxVector3 mGravityAcceleration{0.0f, -1.0f, 0.0f};
  u32 mDeviceOrientation = 1;
  NativeEvent mFrameEvent;
  std::atomic<bool> mWaitingForFrame{false};

  static std::atomic<sMain*> spInstance;
  static std::atomic<DelayPushHook> sDelayPushHook;
  static std::atomic<bool> sJobShareForced;
};
