#include "engine/framework/sMain.h"
#include "engine/core/KxSingleton.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sApp.h"
#include "platform/ios/NativeBridge.h"

KX_DEFINE_DTI(sMain, cSystem, 0);

std::atomic<sMain*> sMain::spInstance{nullptr};
std::atomic<sMain::DelayPushHook> sMain::sDelayPushHook{nullptr};

namespace {
bool jobShareForcedAtStart() {
  const char* setting = std::getenv("KX_JOB_SHARE");
  return setting && std::strcmp(setting, "both") == 0;
}
}  // namespace

std::atomic<bool> sMain::sJobShareForced{jobShareForcedAtStart()};

namespace {

constexpr u64 kTimerWrap = 0x00FFFFFFFFFFFFFFull;

// The pool thread the calling thread belongs to; set by the thread bodies.
thread_local s32 tJobIndex = -1;
thread_local s32 tDelayIndex = -1;
// The record whose share of a batch this thread is running.
thread_local sMain::ThreadRecord* tJobRecord = nullptr;

// The low bits of the batch gate.
constexpr u32 kGateClosed = 0;
constexpr u32 kGateOpen = 1;
constexpr u32 kGateJoined = 2;
constexpr u32 kGateDone = 3;
constexpr u32 kGateState = 3;

// How far ahead a batch asks for its jobs' objects.
constexpr u32 kPrefetchAhead = 4;

// The caller's verdict on a batch, after timing its first few jobs.
constexpr u32 kShareUndecided = 0;
constexpr u32 kShareBoth = 1;
constexpr u32 kShareCaller = 2;

// The batches of a frame follow each other closely: the worker looks for the
// next one this long before it sleeps, and the caller waits this long for the
// worker's last jobs before it sleeps.
constexpr std::chrono::nanoseconds kWorkerSpin = std::chrono::microseconds(50);
constexpr std::chrono::nanoseconds kCallerSpin = std::chrono::microseconds(50);
// The most jobs the worker takes at a time.
constexpr u32 kWorkerChunk = 4;
// A job cheaper than this costs more to hand to the other core (its object's
// and its entry's cache lines go over and come back) than it saves. The
// caller times this many jobs of a batch first; the worker waits that long
// for the verdict at most, so that a caller held up by its first jobs never
// holds up the rest.
constexpr std::chrono::nanoseconds kCheapJob{sMain::CHEAP_JOB_NS};
constexpr u32 kProbeJobs = 16;
constexpr std::chrono::nanoseconds kVerdictWait = kCheapJob * kProbeJobs;

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// Spins until `done` answers true or `limit` has passed; the clock is read
// only now and then.
template <class Done>
bool spinUntil(std::chrono::nanoseconds limit, Done done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (u32 i = 1;; ++i) {
    if (done()) return true;
    spinPause();
    if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace

sMain::sMain(u32 gameOrientation) : mBuildVersion("main linux " __DATE__ " " __TIME__) {
  for (ThreadRecord& r : mRecord) {
    nativeThreadInit(&r.thread);
    nativeEventInit(&r.start, false);
    nativeEventInit(&r.done, false);
    r.draw = nullptr;
    r.index = 0;
    r.active.store(0);
    r.quit.store(false);
    r.owner = this;
  }
  for (DelayJob& d : mDelayRing) {
    d.object.store(nullptr, std::memory_order_relaxed);
    d.func = {};
    d.argument = 0;
    d.kind = 0;
  }
  // Room for every ring entry plus the two wake-ups of the stop.
  nativeSemaphoreInit(&mDelaySemaphore, 0, s32(DELAY_JOB_RING) + 2);
  mFrameClock.reset(true);
  nativeEventInit(&mFrameEvent, false);
  mOwnLock = true;
  spInstance.store(this, std::memory_order_release);
  KxDTI::sortAll();
  readCpuFacts();

  const u32 threads = std::min(mCPULogicalProcessorNum, 2u);
  mJobThreadNum = threads;
  mNextJobThreadNum.store(threads);
  for (u32 i = 0; i < threads; ++i) {
    ThreadRecord& r = mRecord[2 + i];
    r.active.store(1);
    r.quit.store(false);
    r.index = i;
    char name[64];
    std::snprintf(name, sizeof name, "Delay job thread-%d", int(i));
    nativeThreadSetName(&r.thread, name);
    // Two steps below the middle: the platform's default priority.
    nativeThreadSetPriority(&r.thread, 4);
    nativeThreadCreate(&r.thread, JOB_STACK_SIZE, &sMain::delayJobThreadEntry, &r);
  }
  mDelayJobThreadNum = threads;

  if (sApp* app = sApp::get()) {
    KxPropertyList list;
    const KxProperty* entry = list.addAccessor<KX_PROP_U32>("JobThread", this, &sMain::getNextJobThreadNum,
                                                             &sMain::setNextJobThreadNum, KX_PROP_NO_SAVE);
    app->addItemInt(sApp::SECTION_CPU, entry, 1, s32(mCPULogicalProcessorNum), nullptr);
  }

  mFpsBase = s64(nativeGetTimeCounter());
  resetTimer();
  updateScreenSize();
  mGravityAcceleration = {0.0f, -1.0f, 0.0f};
  mDeviceOrientation = 1;
  mGameOrientation = gameOrientation;
  native::setGameOrientation(s32(gameOrientation));
  mContentScale = native::getContentScale();
}

sMain::~sMain() {
  stopThreads();
  // With the share forced, the proof that the worker took part (KX_DEBUG_PRINT).
  if (isJobShareForced() && mJobsStarted) {
    char text[256];
    int n = std::snprintf(text, sizeof text, "sMain: batch jobs by mode, caller/worker:");
    for (u32 mode = 0; mode <= JOB_MODE_ARG64_SAME && n > 0 && n < int(sizeof text); ++mode)
      n += std::snprintf(text + n, sizeof text - size_t(n), " %llu/%llu", (unsigned long long)getJobsRun(0, mode),
                         (unsigned long long)getJobsRun(1, mode));
    nativeDebugPrintf(KX_DEBUG_INFO, "%s\n", text);
  }
  if (sApp* app = sApp::get()) app->removeItems(this);
  kxReleaseInstance(spInstance, this);
  nativeEventTerm(&mFrameEvent);
  nativeSemaphoreTerm(&mDelaySemaphore);
  for (ThreadRecord& r : mRecord) {
    nativeThreadTerm(&r.thread);
    nativeEventTerm(&r.done);
    nativeEventTerm(&r.start);
  }
}

void sMain::readCpuFacts() {
  mCPUCoreNum = u32(std::max(native::getPhysicalCpuCount(), 1));
  mCPULogicalProcessorNum = u32(std::max(native::getLogicalCpuCount(), 1));
  mCPUFreq = u32(std::max(native::getCpuClock(), 0));
  mHyperThreading = mCPUCoreNum != mCPULogicalProcessorNum;
  std::snprintf(mCPUName, sizeof mCPUName, "%s", native::getCpuName());
}

void sMain::registerProperties(KxPropertyList* list) {
  constexpr u16 hidden = KX_PROP_NO_TABLE, notSaved = KX_PROP_NO_SAVE, config = KX_PROP_CONFIG;
  list->addField<KX_PROP_F32>("mFps", this, &mFps, config);
  list->addField<KX_PROP_F32>("mActualFps", this, &mActualFps, hidden | notSaved);
  list->addField<KX_PROP_F32>("mMaxFps", this, &mMaxFps, config);
  list->addAccessor<KX_PROP_BOOL>("mFrameWait", this, &sMain::isFrameWait, &sMain::setFrameWait);
  list->addField<KX_PROP_U64>("mTimer", this, &mTimer, hidden | notSaved);
  list->addField<KX_PROP_U32>("mFrameTimer", this, &mFrameTimer, hidden | notSaved);
  list->addField<KX_PROP_F32>("mDeltaTime", this, &mDeltaTime, hidden | notSaved);
  list->addField<KX_PROP_F32>("mDeltaTimeLimite", this, &mDeltaTimeLimite, notSaved);
  list->addField<KX_PROP_F32>("mDeltaTimeBorder", this, &mDeltaTimeBorder, notSaved);
  list->addField<KX_PROP_F32>("mDelayFrame", this, &mDelayFrame, hidden | notSaved);
  list->addField<KX_PROP_F32>("mGlobalSpeed", this, &mGlobalSpeed, notSaved);
  list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
  list->addEvent("ResetFrame", this, &sMain::resetFrame);
  list->addEvent("ResetTimer", this, &sMain::resetTimer);
  list->addAccessor<KX_PROP_U32>("mJobThreadNum", this, &sMain::getNextJobThreadNum, &sMain::setNextJobThreadNum,
                                 notSaved);
  list->addField<KX_PROP_U32>("mDelayJobThreadNum", this, &mDelayJobThreadNum, hidden | notSaved);
  // The ring points are atomics of plain u64 layout.
  static_assert(sizeof(mDelayWrite) == 8 && std::atomic<u64>::is_always_lock_free);
  list->addRaw("mDelayJobWritePt", KX_PROP_U64, this, &mDelayWrite, 0, hidden | notSaved);
  list->addRaw("mDelayJobReadPt", KX_PROP_U64, this, &mDelayRead, 0, hidden | notSaved);
  list->addField<KX_PROP_CSTRING>("mBuildVersion", this, &mBuildVersion);
  list->addAccessor<KX_PROP_CSTRING>("CPUName", this, &sMain::getCPUName, &sMain::setCPUName);
  list->addField<KX_PROP_U32>("mCPUCoreNum", this, &mCPUCoreNum, hidden | notSaved);
  list->addField<KX_PROP_U32>("mCPULogicalProcessorNum", this, &mCPULogicalProcessorNum, hidden | notSaved);
  list->addField<KX_PROP_U32>("mCPUFreq", this, &mCPUFreq, hidden | notSaved);
  list->addAccessor<KX_PROP_U32>("Total Memory", this, &sMain::getTotalMemory, &sMain::setTotalMemory);
  list->addAccessor<KX_PROP_U32>("Available Memory", this, &sMain::getAvailableMemory, &sMain::setAvailableMemory);
  list->addAccessor<KX_PROP_F32>("mContentScale", this, &sMain::getContentScale, &sMain::setContentScale);
  list->addField<KX_PROP_U32>("mDeviceOrientation", this, &mDeviceOrientation, hidden | notSaved);
  list->addAccessor<KX_PROP_U32>("mGameOrientation", this, &sMain::getGameOrientation, &sMain::setGameOrientation,
                                 config);
  list->addField<KX_PROP_VECTOR3>("mGravityAcceleration", this, &mGravityAcceleration, hidden | notSaved);
  list->addAccessor<KX_PROP_BOOL>("mAutoSleep", this, &sMain::isAutoSleep, &sMain::setAutoSleep);
}

void sMain::addDebugMenu(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
  list->addEvent("Skip", this, &sMain::skip);
  if (sApp* app = sApp::get()) app->addDebugMenu(list);
  list->addEvent("Exit", this, &sMain::requestQuit);
}

// ---- frame start ----

void sMain::update() {
  mWaitingForFrame.store(true, std::memory_order_release);
  nativeEventWait(&mFrameEvent, NATIVE_WAIT_INFINITE);
  mWaitingForFrame.store(false, std::memory_order_release);
  if (isQuit()) return;

  mJobThreadNum = mNextJobThreadNum.load(std::memory_order_acquire);
  if (mPause && mStepCounter > 0)
    --mStepCounter;
  else
    mStepCounter = 0;

  // Measured frames per second, sampled over a little more than a second.
  {
    const u64 f = nativeGetTimeFrequency();
    mFpsNow = f32(f64(s64(nativeGetTimeCounter()) - mFpsBase) / f64(f ? f : 1));
    ++mFpsFrames;
    const f32 elapsed = mFpsNow - mFpsStart;
    if (elapsed > 1.0f) {
      mFpsLast = f32(mFpsFrames) / elapsed;
      mFpsStart = mFpsNow;
      mFpsFrames = 0;
    }
    mActualFps = mFpsLast;
  }

  mFrameClock.update(true);
  const s64 now = s64(mFrameClock.getTicks());
  const s64 frequency = std::max<s64>(s64(mFrameClock.getFrequency()), 1);
  if (mLastCount == 0 || mLastCount > now) mLastCount = now;

  // Milliseconds, split so that the product cannot overflow.
  const s64 span = now - mTimerBase;
  mTimer = u64(span / frequency * 1000 + span % frequency * 1000 / frequency);
  if (mTimer > kTimerWrap) mTimer -= kTimerWrap;
  mFrameTimer = u32(mTimer * u64(s64(mFps)) / 1000);

  mAccumulated += s64(f64(mFps) * f64(now - mLastCount));
  mLastCount = now;

  // Frame periods not yet handed out. Kept in double precision so that the
  // part handed out never exceeds what has accumulated.
  f64 delta = f64(mAccumulated - mConsumed) / f64(frequency);
  if (delta > f64(mDeltaTimeBorder)) {
    // A stall: one frame of movement, the rest counted as delayed.
    mDelayFrame += f32(delta - 1.0);
    delta = 1.0;
    mConsumed = mAccumulated;
  } else {
    delta = std::min(delta, f64(mDeltaTimeLimite));
    mConsumed += s64(f64(frequency) * delta);
  }
  mDeltaTime = mGlobalSpeed * f32(delta);

  updateOrientation();
  cUnitRefBase::updateAll();
}

void sMain::updateOrientation() {
  static constexpr u32 kFromPlatform[5] = {0, 1, 3, 2, 4};
  static constexpr s32 kAngleStep[5] = {0, 127, 257, 385, 641};
  const s32 platform = native::getDeviceOrientation();
  if (platform < 1 || platform > 4) return;
  const u32 code = kFromPlatform[platform];
  if (code == mDeviceOrientation) return;
  const f32 a = -f32(kAngleStep[code]) * KX_PI / 512.0f;
  mGravityAcceleration = {std::sin(a), -std::cos(a), 0.0f};
  mDeviceOrientation = code;
}

void sMain::requestQuit() {
  mQuit.store(true, std::memory_order_release);
  nativeEventSet(&mFrameEvent);
}

void sMain::setThreadPriorities() {
  nativeSetMainThreadPriority(0);
  nativeSetAppThreadPriority(0);
}

void sMain::setFrameWait(bool on) {
  mFrameWait = on;
  resetFrame();
}

void sMain::resetFrame() {
  mConsumed = mAccumulated;
  mLastCount = 0;
  mDeltaTime = 1.0f;
  mDelayFrame = 0.0f;
}

void sMain::resetTimer() {
  mTimerBase = s64(nativeGetTimeCounter());
  mTimer = 0;
  mFrameTimer = 0;
}

// ---- orientation, screen and platform ----

void sMain::setDeviceOrientation(u32 orientation) {
  if (mGameOrientation == 0 && (orientation == 2 || orientation == 4)) return;
  if (mGameOrientation == 1 && (orientation == 1 || orientation == 3)) return;
  mDeviceOrientation = orientation;
}

void sMain::setGameOrientation(u32 orientation) {
  mGameOrientation = orientation;
  if (orientation == 0 && mDeviceOrientation != 1) mDeviceOrientation = 1;
  if (orientation == 1 && mDeviceOrientation != 2) mDeviceOrientation = 2;
  native::setGameOrientation(s32(orientation));
}

void sMain::setContentScale(f32 scale) {
  if (scale != mContentScale) mContentScale = std::clamp(scale, 0.1f, 3.0f);
  native::setContentScale(mContentScale);
}

void sMain::getScreenSize(s32* width, s32* height) const {
  const u64 size = mScreenSize.load(std::memory_order_acquire);
  if (width) *width = s32(u32(size));
  if (height) *height = s32(u32(size >> 32));
}

void sMain::updateScreenSize() {
  s32 width = 0, height = 0;
  native::getViewSize(&width, &height);
  mScreenSize.store(u64(u32(width)) | u64(u32(height)) << 32, std::memory_order_release);
}

bool sMain::isAutoSleep() const { return native::isIdleTimerEnabled(); }
void sMain::setAutoSleep(bool on) { native::setIdleTimerEnabled(on); }

u32 sMain::getTotalMemory() const { return u32(KxMemoryRoot::getTotalPhysicalMemory() >> 20); }
u32 sMain::getAvailableMemory() const { return u32(KxMemoryRoot::getFreeMemory() >> 20); }

// ---- job batches ----

void sMain::setNextJobThreadNum(u32 count) {
  count = std::clamp(count, 1u, std::min(mCPULogicalProcessorNum, 2u));
  mNextJobThreadNum.store(count, std::memory_order_release);
}

void sMain::setJobDrawContext(u32 index, cDraw* draw) {
  if (index < 2) mRecord[index].draw = draw;
}

s32 sMain::getJobThreadIndex() const {
  if (tJobIndex >= 0) return tJobIndex;
  const s32 main = getMainLoopThread();
  return main != -1 && s32(nativeGetCurrentThreadId()) == main ? 0 : -1;
}

s32 sMain::getDelayJobThreadIndex() const {
  if (tDelayIndex >= 0) return tDelayIndex;
  const s32 main = getMainLoopThread();
  return main != -1 && s32(nativeGetCurrentThreadId()) == main ? 0 : -1;
}

void sMain::queueJobSlow(u32 mode, KxObject* object, JobFunc func, u64 argument) {
  if (mJobRunning.load(std::memory_order_acquire)) {
    runJobNow(mode, object, func, argument);
    return;
  }
  // A batch holds entries of one kind; a full table runs before it grows.
  if (mJobCount > 0 && jobSignature(mode) != jobSignature(mQueuedMode)) runJob(mQueuedMode);
  if (mJobCount >= (isLongMode(mode) ? JOB_LONG_CAPACITY : JOB_SHORT_CAPACITY)) runJob(mQueuedMode);
  mQueuedMode = mode;
  if (isLongMode(mode))
    mLongJob[mJobCount] = {object, func, argument, 0};
  else
    mShortJob[mJobCount] = {object, func};
  ++mJobCount;
}

void sMain::runJobNow(u32 mode, KxObject* object, JobFunc func, u64 argument) {
  cDraw* draw = tJobRecord ? tJobRecord->draw : nullptr;
  switch (mode) {
    case JOB_MODE_PLAIN: call(object, func); break;
    case JOB_MODE_DRAW: call(object, func, draw); break;
    case JOB_MODE_ARG32: call(object, func, u32(argument)); break;
    case JOB_MODE_ARG64:
    case JOB_MODE_ARG64_SAME: call(object, func, argument); break;
    case JOB_MODE_DRAW_ARG64: call(object, func, draw, argument); break;
    default: break;
  }
}

void sMain::runJobRange(u32 begin, u32 end, ThreadRecord* record) {
  if (mJobMode <= JOB_MODE_ARG64_SAME)
    mJobsRun[record == &mRecord[1]][mJobMode].fetch_add(end - begin, std::memory_order_relaxed);
  switch (mJobMode) {
    case JOB_MODE_PLAIN:
      // The objects follow each other in the table, not in memory: ask for
      // the next ones while this one runs.
      for (u32 i = begin; i < end; ++i) {
        if (i + kPrefetchAhead < end) __builtin_prefetch(mShortJob[i + kPrefetchAhead].object);
        call(mShortJob[i].object, mShortJob[i].func);
      }
      break;
    case JOB_MODE_DRAW:
      for (u32 i = begin; i < end; ++i) call(mShortJob[i].object, mShortJob[i].func, record->draw);
      break;
    case JOB_MODE_ARG32:
      for (u32 i = begin; i < end; ++i) call(mLongJob[i].object, mLongJob[i].func, u32(mLongJob[i].argument));
      break;
    case JOB_MODE_ARG64:
    case JOB_MODE_ARG64_SAME:
      for (u32 i = begin; i < end; ++i) call(mLongJob[i].object, mLongJob[i].func, mLongJob[i].argument);
      break;
    case JOB_MODE_DRAW_ARG64:
      for (u32 i = begin; i < end; ++i)
        call(mLongJob[i].object, mLongJob[i].func, record->draw, mLongJob[i].argument);
      break;
    default: break;
  }
}

// Jobs go out in table order to whichever thread asks first, a chunk at a
// time: a quarter of what is left, at least one. Large chunks while much is
// left keep the threads off the shared index; small ones at the end let both
// finish together. The worker takes at most a few at a time: its first touch
// of each job's object misses the cache lines the caller has just written,
// so for cheap jobs it is many times slower than the caller, and the caller
// must never wait long for the worker's last chunk.
bool sMain::claimJobs(u32* begin, u32* end, u32 most) {
  const u32 count = mJobCount;
  u32 next = mJobNext.load(std::memory_order_relaxed);
  for (;;) {
    if (next >= count) return false;
    const u32 take = std::clamp((count - next) / 4, 1u, most);
    if (mJobNext.compare_exchange_weak(next, next + take, std::memory_order_relaxed)) {
      *begin = next;
      *end = next + take;
      return true;
    }
  }
}

void sMain::runJobShare(ThreadRecord* record) {
  ThreadRecord* const previous = tJobRecord;
  tJobRecord = record;
  const u32 most = record == &mRecord[0] ? ~0u : kWorkerChunk;
  u32 begin = 0, end = 0;
  if (record != &mRecord[0] && claimJobs(&begin, &end, most)) {
    // The gate stays joined until this share is done: its batch bits are this batch's.
    mJobWorkerClaim.store(mJobGate.load(std::memory_order_relaxed) & ~kGateState, std::memory_order_release);
    runJobRange(begin, end, record);
  }
  while (claimJobs(&begin, &end, most)) runJobRange(begin, end, record);
  tJobRecord = previous;
}

void sMain::startJobWorker() {
  if (mJobsStarted || mStopped.load(std::memory_order_acquire)) return;
  mJobsStarted = true;
  ThreadRecord& r = mRecord[1];
  r.index = 1;
  r.active.store(1, std::memory_order_release);
  r.quit.store(false, std::memory_order_release);
  char name[64];
  std::snprintf(name, sizeof name, "Job thread-%d", 1);
  nativeThreadSetName(&r.thread, name);
  nativeThreadCreate(&r.thread, JOB_STACK_SIZE, &sMain::jobThreadEntry, &r);
  nativeThreadSetPolicy(&r.thread, 1);
  nativeThreadSetPriority(&r.thread, 0);
  nativeEventWait(&r.done, NATIVE_WAIT_INFINITE);  // the worker is ready
}

void sMain::runJob(u32 mode) {
  // A job that runs a batch of its own: its jobs already ran as they came.
  if (mJobRunning.load(std::memory_order_acquire)) return;
  if (mJobCount == 0) return;
  if (mode > JOB_MODE_ARG64_SAME || jobSignature(mode) != jobSignature(mQueuedMode))
    debugReport(&gKxDebugChannel, "sMain::runJob() mode %u does not match the queued jobs (mode %u).\n", mode,
                mQueuedMode);
  startJobWorker();
  mJobNext.store(0, std::memory_order_relaxed);
  mJobMode = mode;
  mJobRunning.store(true, std::memory_order_release);

  const u32 threads = mJobThreadNum;
  ThreadRecord& worker = mRecord[1];
  if (mJobCount < 2 || threads < 2 || !worker.active.load(std::memory_order_acquire)) {
    mJobThreadNum = 1;
    runJobShare(&mRecord[0]);
    mJobThreadNum = threads;
    mLastJobBatchAlone = true;
  } else {
    setMultiThread(true);
    mJobBatch = (mJobBatch + 1) & (~0u >> 2);
    const u32 open = mJobBatch << 2 | kGateOpen;
    // Opening before looking at the worker's state, while the worker states
    // its sleep before looking at the gate: one of the two sees the other.
    const bool forced = isJobShareForced();
    // Forced: the caller takes its first chunk before the worker can take
    // any, and runs it once the worker has taken its own: both threads run
    // jobs of the batch, at the same time.
    u32 firstBegin = 0, firstEnd = 0;
    if (forced) claimJobs(&firstBegin, &firstEnd, ~0u);
    mJobShare.store(forced ? kShareBoth : kShareUndecided, std::memory_order_relaxed);
    mJobGate.store(open, std::memory_order_seq_cst);
    if (mJobWorkerSleeping.load(std::memory_order_seq_cst)) nativeEventSet(&worker.start);
    if (forced) {
      mJobProbeMissed = false;
      waitJobWorkerClaim(open & ~kGateState);
      ThreadRecord* const previous = tJobRecord;
      tJobRecord = &mRecord[0];
      runJobRange(firstBegin, firstEnd, &mRecord[0]);
      tJobRecord = previous;
    } else {
      probeJobCost();
    }
    runJobShare(&mRecord[0]);
    // Every job is taken. A worker that has not joined yet never will: the
    // batch ends here. One that has joined is finishing its last chunk.
    u32 gate = open;
    if (!mJobGate.compare_exchange_strong(gate, mJobBatch << 2 | kGateClosed, std::memory_order_acq_rel,
                                          std::memory_order_acquire))
      waitJobWorker(mJobBatch << 2 | kGateDone);
    setMultiThread(false);
    mLastJobBatchAlone = mJobShare.load(std::memory_order_relaxed) == kShareCaller || mJobProbeMissed;
  }
  mJobRunning.store(false, std::memory_order_release);
  mJobCount = 0;
}

// Runs the batch's first few jobs on the caller, in two samples, and tells
// the worker whether to take part: the faster sample decides, so that one
// interrupted sample or the first touch of cold objects does not. A short
// batch is shared at once: a few jobs are rarely cheap. When the worker took
// every job before the caller could time any (the caller was held up, as on
// a machine with more threads than free cores), the batch counts as not worth
// sharing: the caller only waited, and a parallel line then times its walk.
void sMain::probeJobCost() {
  const u32 probe = std::min(kProbeJobs, mJobCount / kProbeJobs) / 2;
  u32 verdict = kShareBoth;
  mJobProbeMissed = probe > 0;
  if (probe > 0) {
    ThreadRecord* const previous = tJobRecord;
    tJobRecord = &mRecord[0];
    for (u32 sample = 0; sample < 2 && verdict == kShareBoth; ++sample) {
      u32 begin = 0, end = 0;
      const auto start = std::chrono::steady_clock::now();
      if (!claimJobs(&begin, &end, probe)) break;
      mJobProbeMissed = false;
      runJobRange(begin, end, &mRecord[0]);
      if (std::chrono::steady_clock::now() - start < std::chrono::nanoseconds(mCheapJobNs) * (end - begin))
        verdict = kShareCaller;
    }
    tJobRecord = previous;
  }
  mJobShare.store(verdict, std::memory_order_release);
}

void sMain::waitJobWorker(u32 doneGate) {
  const auto done = [&] { return mJobGate.load(std::memory_order_acquire) == doneGate; };
  if (spinUntil(kCallerSpin, done)) return;
  // The worker signals its done event after every batch it joined; a signal
  // left from an earlier batch only brings one more look.
  while (!done()) nativeEventWait(&mRecord[1].done, NATIVE_WAIT_INFINITE);
}

// A forced batch leaves the worker jobs to take once it joins; a worker told
// to quit never will.
void sMain::waitJobWorkerClaim(u32 batchGate) {
  ThreadRecord& worker = mRecord[1];
  while (mJobWorkerClaim.load(std::memory_order_acquire) != batchGate &&
         !worker.quit.load(std::memory_order_acquire))
    std::this_thread::yield();
}

// Joins the open batch, if there is one, and runs a share of it. The worker
// first waits, briefly, for the caller's verdict without joining: a batch
// left to the caller is passed over untouched, so the caller ends it alone.
// `passed` is the gate of the last batch passed over.
bool sMain::joinJobBatch(ThreadRecord* record, u32* passed) {
  u32 gate = mJobGate.load(std::memory_order_acquire);
  if ((gate & kGateState) != kGateOpen || gate == *passed) return false;
  const auto decided = [&] {
    return mJobShare.load(std::memory_order_acquire) != kShareUndecided ||
           mJobGate.load(std::memory_order_relaxed) != gate;
  };
  spinUntil(kVerdictWait, decided);
  // A verdict read after this batch ended belongs to a later one; the join
  // below then fails and the later batch is looked at afresh.
  if (mJobShare.load(std::memory_order_acquire) == kShareCaller) {
    *passed = gate;
    return false;
  }
  if (!mJobGate.compare_exchange_strong(gate, (gate & ~kGateState) | kGateJoined, std::memory_order_acq_rel,
                                        std::memory_order_relaxed))
    return false;
  runJobShare(record);
  mJobGate.store((gate & ~kGateState) | kGateDone, std::memory_order_release);
  nativeEventSet(&record->done);
  return true;
}

void sMain::jobThreadEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  tJobIndex = s32(record->index);
  // As for the delay-job threads: no virtual call from a thread the main
  // system's own lifetime brackets.
  record->owner->sMain::jobThreadMain(record);
}

void sMain::jobThreadMain(ThreadRecord* record) {
  nativeEventSet(&record->done);  // ready
  u32 passed = ~0u;  // no gate value
  const auto quit = [record] { return record->quit.load(std::memory_order_acquire); };
  const auto fresh = [&](std::memory_order order) {
    const u32 gate = mJobGate.load(order);
    return (gate & kGateState) == kGateOpen && gate != passed;
  };
  while (!quit()) {
    if (joinJobBatch(record, &passed)) continue;
    if (spinUntil(kWorkerSpin, [&] { return quit() || fresh(std::memory_order_acquire); })) continue;
    mJobWorkerSleeping.store(1, std::memory_order_seq_cst);
    if (!fresh(std::memory_order_seq_cst) && !quit()) nativeEventWait(&record->start, NATIVE_WAIT_INFINITE);
    mJobWorkerSleeping.store(0, std::memory_order_relaxed);
  }
}

// ---- delay jobs ----

void sMain::runDelayJob(const DelayCall& job) {
  if (job.kind == 2)
    call(job.object, job.func, job.argument);
  else if (job.kind == 0)
    call(job.object, job.func, u32(job.argument));
}

u64 sMain::pushDelayJob(KxObject* object, JobFunc func, u64 argument, u32 kind) {
  if (!object) return 0;
  if (DelayPushHook hook = sDelayPushHook.load(std::memory_order_acquire)) hook();
  for (;;) {
    nativeMutexLock(&mMutex);
    const u64 ticket = mDelayWrite.load(std::memory_order_relaxed);
    // Decided under the ring's lock: either the stop comes later and its
    // threads drain this entry, or this push sees the stop and no thread
    // will serve the ring any more.
    if (mDelayJobThreadNum == 0 || mStopped.load(std::memory_order_relaxed)) {
      nativeMutexUnlock(&mMutex);
      runDelayJob({object, func, argument, kind});
      return ticket;  // at the write point, which no longer moves: never busy
    }
    DelayJob& e = mDelayRing[ticket % DELAY_JOB_RING];
    // A full ring waits for the oldest job instead of overwriting it.
    if (!e.object.load(std::memory_order_acquire)) {
      e.func = func;
      e.argument = argument;
      e.kind = kind;
      e.object.store(object, std::memory_order_release);
      mDelayWrite.store(ticket + 1, std::memory_order_release);
      nativeMutexUnlock(&mMutex);
      nativeSemaphoreSignal(&mDelaySemaphore, 1);
      return ticket;
    }
    nativeMutexUnlock(&mMutex);
    nativeSleep(1);
  }
}

bool sMain::isDelayJobBusy(u64 ticket) const {
  const u64 write = mDelayWrite.load(std::memory_order_acquire);
  if (ticket == 0 || ticket >= write || write - ticket >= DELAY_JOB_RING) return false;
  return mDelayRing[ticket % DELAY_JOB_RING].object.load(std::memory_order_acquire) != nullptr;
}

void sMain::waitDelayJob(u64 ticket) const {
  while (isDelayJobBusy(ticket)) nativeSleep(1);
}

void sMain::delayJobThreadEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  tDelayIndex = s32(record->index);
  // These threads start inside the constructor, while a derived main system
  // is still being built: the body is called without the virtual table.
  record->owner->sMain::delayJobThreadMain(record);
}

void sMain::delayJobThreadMain(ThreadRecord* record) {
  for (;;) {
    nativeSemaphoreWait(&mDelaySemaphore);
    DelayCall job = {};
    u64 ticket = 0;
    nativeMutexLock(&mMutex);
    const u64 read = mDelayRead.load(std::memory_order_relaxed);
    if (read < mDelayWrite.load(std::memory_order_relaxed)) {
      const DelayJob& e = mDelayRing[read % DELAY_JOB_RING];
      ticket = read;
      job = {e.object.load(std::memory_order_relaxed), e.func, e.argument, e.kind};
      mDelayRead.store(read + 1, std::memory_order_release);
    }
    nativeMutexUnlock(&mMutex);
    // An entry without an object holds no job: nothing to call.
    if (job.object) {
      runDelayJob(job);
      mDelayRing[ticket % DELAY_JOB_RING].object.store(nullptr, std::memory_order_release);
    }
    // A stop lets the threads finish what was queued, so every job runs once.
    if (record->quit.load(std::memory_order_acquire) &&
        mDelayRead.load(std::memory_order_acquire) >= mDelayWrite.load(std::memory_order_acquire))
      break;
  }
}

void sMain::stopThreads() {
  // Under the ring's lock, where pushes decide between the ring and their caller.
  nativeMutexLock(&mMutex);
  const bool stopped = mStopped.exchange(true, std::memory_order_acq_rel);
  nativeMutexUnlock(&mMutex);
  if (stopped) return;
  for (u32 i = 2; i < 4; ++i) mRecord[i].quit.store(true, std::memory_order_release);
  nativeSemaphoreSignal(&mDelaySemaphore, 1);
  nativeSemaphoreSignal(&mDelaySemaphore, 1);
  for (u32 i = 2; i < 4; ++i) {
    if (!mRecord[i].active.load(std::memory_order_acquire)) continue;
    nativeThreadJoin(&mRecord[i].thread);
    mRecord[i].active.store(0, std::memory_order_release);
  }
  ThreadRecord& worker = mRecord[1];
  if (worker.active.load(std::memory_order_acquire)) {
    worker.quit.store(true, std::memory_order_release);
    nativeEventSet(&worker.start);
    nativeThreadJoin(&worker.thread);
    worker.active.store(0, std::memory_order_release);
  }
}

// ---- scene and configuration files ----

namespace {
constexpr const char* kSceneHeader = "Korvandale Scene 1.0";
constexpr const char* kConfigHeader = "Korvandale Config 1.0";
}  // namespace

bool sMain::saveScene(KxStream* stream) {
  KxSerializer serializer(65536);
  return serializer.saveXml(stream, kSceneHeader, this, KxSerializer::MODE_NORMAL, 0);
}

bool sMain::loadScene(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  KxSerializer serializer(65536);
  return serializer.loadXml(stream, kSceneHeader, this, KxSerializer::MODE_NORMAL, 0) != nullptr;
}

bool sMain::saveConfig(KxStream* stream) {
  KxSerializer serializer(65536);
  return serializer.saveXml(stream, kConfigHeader, this, KxSerializer::MODE_CONFIG, 0);
}

bool sMain::loadConfig(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  KxSerializer serializer(65536);
  return serializer.loadXml(stream, kConfigHeader, this, KxSerializer::MODE_CONFIG, 0) != nullptr;
}
