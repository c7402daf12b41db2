#include "engine/framework/sMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

constexpr u64 kTimerWrap = 0x00FFFFFFFFFFFFFFull;

// The pool thread the calling thread belongs to; set by the thread bodies.
thread_local s32 tJobIndex = -1;
thread_local s32 tDelayIndex = -1;
// The record whose share of a batch this thread is running.
thread_local sMain::ThreadRecord* tJobRecord = nullptr;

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
  if (sApp* app = sApp::get()) app->removeItems(this);
  sMain* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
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
  nativeEventWait(&mFrameEvent, NATIVE_WAIT_INFINITE);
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

void sMain::queueJob(u32 mode, KxObject* object, JobFunc func, u64 argument) {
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

void sMain::runJobEntry(u32 index, ThreadRecord* record) {
  if (isLongMode(mJobMode)) {
    const LongJob& j = mLongJob[index];
    runJobNow(mJobMode, j.object, j.func, j.argument);
  } else {
    const ShortJob& j = mShortJob[index];
    runJobNow(mJobMode, j.object, j.func, 0);
  }
  (void)record;
}

// Jobs go one at a time, in table order, to whichever thread asks first.
void sMain::runJobShare(ThreadRecord* record) {
  ThreadRecord* const previous = tJobRecord;
  tJobRecord = record;
  for (;;) {
    const u32 n = mJobNext.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (n > mJobCount) break;
    runJobEntry(n - 1, record);
  }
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
  ThreadRecord* woken[2] = {};
  u32 wokenCount = 0;
  if (mJobCount > 1 && threads > 1)
    for (u32 i = 1; i < threads && i < 2; ++i)
      if (mRecord[i].active.load(std::memory_order_acquire)) woken[wokenCount++] = &mRecord[i];

  if (wokenCount == 0) {
    mJobThreadNum = 1;
    runJobShare(&mRecord[0]);
    mJobThreadNum = threads;
  } else {
    setMultiThread(true);
    for (u32 i = 0; i < wokenCount; ++i) nativeEventSet(&woken[i]->start);
    runJobShare(&mRecord[0]);
    for (u32 i = 0; i < wokenCount; ++i) nativeEventWait(&woken[i]->done, NATIVE_WAIT_INFINITE);
    setMultiThread(false);
  }
  mJobRunning.store(false, std::memory_order_release);
  mJobCount = 0;
}

void sMain::jobThreadEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  tJobIndex = s32(record->index);
  // As for the delay-job threads: no virtual call from a thread the main
  // system's own lifetime brackets.
  record->owner->sMain::jobThreadMain(record);
}

void sMain::jobThreadMain(ThreadRecord* record) {
  for (;;) {
    nativeEventSet(&record->done);
    if (record->quit.load(std::memory_order_acquire)) break;
    nativeEventWait(&record->start, NATIVE_WAIT_INFINITE);
    if (record->quit.load(std::memory_order_acquire)) break;
    runJobShare(record);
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
