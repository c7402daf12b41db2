// The native threading layer: mutex, event, semaphore, read-write lock,
// thread records, the thread table and thread ids.
#include "engine/core/NativeThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Polls until the condition holds; false when it did not within the time.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = 2000ms) {
  // The deadline is taken on the steady clock, so a change of the system time cannot stretch or
  // cut it. The condition is tested before the deadline in each round, so it is tested at least
  // once, and once more after a sleep that ran past the end.
  const auto end = Clock::now() + within;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What a native thread saw of itself. Written only by that thread before it
// sets `done`.
struct ThreadView {
  NativeEvent* release = nullptr;  // waited for before the thread ends, if set
  // Starts at a value other than 0, because 0 is what an unregistered thread sees; an id that was
  // never written cannot pass for it.
  u32 id = ~0u;
  char systemName[32] = {};
  std::atomic<bool> done{false};
};

// Body for threads under observation: it fills in the view, publishes it through `done`, then
// parks on `release` if one was given. The view must outlive the thread, and a test that sets
// `release` has to signal that event before it joins, or the join never returns.
void lookAtSelf(void* argument) {
  auto* view = static_cast<ThreadView*>(argument);
  view->id = nativeGetCurrentThreadId();
  pthread_getname_np(pthread_self(), view->systemName, sizeof view->systemName);
  // The release store comes after the id and the name are written, so a thread that reads `done`
  // as true also sees both of them complete.
  view->done.store(true, std::memory_order_release);
  if (view->release) nativeEventWait(view->release, NATIVE_WAIT_INFINITE);
}

void doNothing(void*) {}

void blockOn(void* semaphore) { nativeSemaphoreWait(static_cast<NativeSemaphore*>(semaphore)); }

}  // namespace

// ---- mutex ----

TEST(NativeMutex, TheHolderMayLockAgainAndMustUnlockAsOften) {
  NativeMutex m;
  nativeMutexInit(&m);
  nativeMutexLock(&m);
  nativeMutexLock(&m);
  // The third hold, gained through the try call; it counts like the other two and needs its own
  // unlock.
  EXPECT_TRUE(nativeMutexTryLock(&m));
  nativeMutexUnlock(&m);
  nativeMutexUnlock(&m);
  bool otherGotIt = true;
  // The attempt has to come from another thread, since the holder itself would succeed. The
  // immediate join makes the plain bool fit to read afterwards.
  std::thread([&] { otherGotIt = nativeMutexTryLock(&m); }).join();
  EXPECT_FALSE(otherGotIt);  // still held once
  nativeMutexUnlock(&m);
  std::thread([&] {
    otherGotIt = nativeMutexTryLock(&m);
    // The thread that got the lock gives it back before it ends, so the mutex is free when it is
    // terminated.
    if (otherGotIt) nativeMutexUnlock(&m);
  }).join();
  EXPECT_TRUE(otherGotIt);
  nativeMutexTerm(&m);
}

// ---- event ----

TEST(NativeEvent, PollingASignalledEventReturns1AndClearsIt) {
  NativeEvent e;
  nativeEventInit(&e, true);
  // The first wait takes the initial signal with it, which is why the same poll one line later
  // finds nothing.
  EXPECT_EQ(nativeEventWait(&e, 0), 1);
  EXPECT_EQ(nativeEventWait(&e, 0), 0);
  nativeEventTerm(&e);
}

TEST(NativeEvent, PollingAnUnsignalledEventReturns0AtOnce) {
  NativeEvent e;
  nativeEventInit(&e, false);
  const auto start = Clock::now();
  EXPECT_EQ(nativeEventWait(&e, 0), 0);
  EXPECT_LT(Clock::now() - start, 500ms);
  nativeEventTerm(&e);
}

TEST(NativeEvent, TwoSetsBeforeAWaitLeaveOneSignal) {
  NativeEvent e;
  nativeEventInit(&e, false);
  nativeEventSet(&e);
  nativeEventSet(&e);
  EXPECT_EQ(nativeEventWait(&e, 0), 1);
  // Two sets are not counted: the wait above used up the one signal, so this one runs out its 10
  // ms.
  EXPECT_EQ(nativeEventWait(&e, 10), 0);
  nativeEventTerm(&e);
}

TEST(NativeEvent, ATimedWaitReturns0AfterItsTimeAndLeavesTheEventUnsignalled) {
  NativeEvent e;
  nativeEventInit(&e, false);
  const auto start = Clock::now();
  EXPECT_EQ(nativeEventWait(&e, 30), 0);
  const auto waited = Clock::now() - start;
  // The lower bound is 1 ms under the requested 30 ms, to tolerate rounding; the upper bound is
  // wide so that a busy machine does not fail the test.
  EXPECT_GE(waited, 29ms);
  EXPECT_LT(waited, 5000ms);
  EXPECT_EQ(nativeEventWait(&e, 0), 0);
  nativeEventTerm(&e);
}

TEST(NativeEvent, ASetOnAnotherThreadWakesAWaiter) {
  NativeEvent e;
  nativeEventInit(&e, false);
  // Both rounds share one event, so each must leave it unsignalled for the next; the poll at the
  // end of the round checks that.
  for (u32 timeout : {NATIVE_WAIT_INFINITE, 10000u}) {
    SCOPED_TRACE(timeout);
    std::thread setter([&] {
      // The delay makes it likely that the waiter is already blocked. Should the set come first,
      // the signal is kept and the wait still returns 1.
      std::this_thread::sleep_for(5ms);
      nativeEventSet(&e);
    });
    const auto start = Clock::now();
    EXPECT_EQ(nativeEventWait(&e, timeout), 1);
    EXPECT_LT(Clock::now() - start, 5000ms);
    setter.join();
    EXPECT_EQ(nativeEventWait(&e, 0), 0);
  }
  nativeEventTerm(&e);
}

// ---- semaphore ----

TEST(NativeSemaphore, SignalRaisesTheCountButNotAboveTheMaximum) {
  // For a positive n the expected count is the smaller of count + n and maximum: 1 + 3 = 4 stops
  // at 2, while 0 + 2 stays 2 under a maximum of 5. For n of zero or less it is the old count.
  struct Case {
    s32 count;
    s32 maximum;
    s32 n;
    s32 expected;
  };
  const Case cases[] = {{1, 2, 3, 2}, {2, 2, 1, 2}, {0, 3, 5, 3}, {0, 5, 2, 2}, {0, 1, 1, 1},
                        // A count that would pass the s32 range still stops at the maximum.
                        {5, 10, INT32_MAX, 10}, {4096, INT32_MAX, INT32_MAX, INT32_MAX},
                        // Zero or less is refused: a negative count would let every wait through.
                        {0, 4, 0, 0}, {0, 4, -3, 0}, {2, 4, INT32_MIN, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.maximum << " + " << c.n);
    NativeSemaphore s;
    nativeSemaphoreInit(&s, c.count, c.maximum);
    nativeSemaphoreSignal(&s, c.n);
    EXPECT_EQ(nativeSemaphoreGetCount(&s), c.expected);
    nativeSemaphoreTerm(&s);
  }
}

TEST(NativeSemaphore, ZeroOfOneSignalledTwiceLetsExactlyOneWaitThrough) {
  NativeSemaphore s;
  nativeSemaphoreInit(&s, 0, 1);
  nativeSemaphoreSignal(&s, 1);
  // With a maximum of 1 this signal is lost, so the single wait below brings the count back to 0
  // and the next waiter blocks.
  nativeSemaphoreSignal(&s, 1);
  nativeSemaphoreWait(&s);
  EXPECT_EQ(nativeSemaphoreGetCount(&s), 0);

  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    nativeSemaphoreWait(&s);
    passed = true;
  });
  // Gives the waiter time to get past the wait if it wrongly could. A thread that starts late only
  // leaves `passed` false, so slowness cannot make the check below fail.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(passed.load());
  nativeSemaphoreSignal(&s, 1);
  waiter.join();
  EXPECT_TRUE(passed.load());
  nativeSemaphoreTerm(&s);
}

TEST(NativeSemaphore, ASignalWakesEveryWaiterTheCountLetsThrough) {
  NativeSemaphore s;
  nativeSemaphoreInit(&s, 0, 2);
  std::atomic<int> passed{0};
  std::thread a([&] {
    nativeSemaphoreWait(&s);
    ++passed;
  });
  std::thread b([&] {
    nativeSemaphoreWait(&s);
    ++passed;
  });
  std::this_thread::sleep_for(20ms);  // both are waiting
  // One call with n = 2 has to release both threads; waking just one would leave `passed` at 1
  // until the poll gives up.
  nativeSemaphoreSignal(&s, 2);
  EXPECT_TRUE(eventually([&] { return passed.load() == 2; }));
  while (passed.load() < 2) nativeSemaphoreSignal(&s, 1);  // never leave a thread behind
  a.join();
  b.join();
  nativeSemaphoreTerm(&s);
}

// ---- read-write lock ----

TEST(NativeRWLock, TwoReadersAreInTogether) {
  NativeRWLock l;
  nativeRWLockInit(&l);
  nativeRWLockRead(&l);
  std::atomic<bool> in{false};
  std::thread reader([&] {
    nativeRWLockRead(&l);
    in = true;
    nativeRWLockReadUnlock(&l);
  });
  EXPECT_TRUE(eventually([&] { return in.load(); }));
  // The hold is dropped before the join, so a reader that was wrongly kept out still gets in and
  // the test reports a failure instead of hanging.
  nativeRWLockReadUnlock(&l);
  reader.join();
  nativeRWLockTerm(&l);
}

TEST(NativeRWLock, AWriterWaitsForTheReaderAndAReaderForTheWriter) {
  NativeRWLock l;
  nativeRWLockInit(&l);
  std::atomic<bool> in{false};

  nativeRWLockRead(&l);
  std::thread writer([&] {
    nativeRWLockWrite(&l);
    in = true;
    nativeRWLockWriteUnlock(&l);
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(in.load());
  // With the last reader gone the writer can proceed; its join returning shows that it got the
  // lock.
  nativeRWLockReadUnlock(&l);
  writer.join();
  EXPECT_TRUE(in.load());

  in = false;
  nativeRWLockWrite(&l);
  std::thread reader([&] {
    nativeRWLockRead(&l);
    in = true;
    nativeRWLockReadUnlock(&l);
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(in.load());
  nativeRWLockWriteUnlock(&l);
  reader.join();
  EXPECT_TRUE(in.load());
  nativeRWLockTerm(&l);
}

// ---- thread records ----

TEST(NativeThread, StackSizesBelow16KBecome16K) {
  struct Case {
    u32 asked;
    u32 given;
  };
  // 0x4000 is 16384, the smallest stack given: 4096 and 0 are raised to it, 0x4000 itself is the
  // boundary and stays, and 0x20000 passes through unchanged.
  const Case cases[] = {{4096, 0x4000}, {0, 0x4000}, {0x4000, 0x4000}, {0x20000, 0x20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    NativeThread t;
    nativeThreadInit(&t);
    nativeThreadCreate(&t, c.asked, &doNothing, nullptr);
    EXPECT_EQ(nativeThreadStackSize(&t), c.given);
    nativeThreadJoin(&t);
  }
}

TEST(NativeThread, ALongNameIsKeptTo63AndTheSystemGetsItsFirst15) {
  const std::string name = std::string(26, 'a') + std::string(26, 'b') + std::string(18, 'c');  // 70
  NativeThread t;
  nativeThreadInit(&t);
  nativeThreadSetName(&t, name.c_str());
  // 63 of the 70 characters remain: 26 a, 26 b and 11 c. The system name is shorter still, 15
  // characters and a terminator, so it holds only a's.
  EXPECT_EQ(std::string(t.name), name.substr(0, 63));
  ThreadView view;
  nativeThreadCreate(&t, 0, &lookAtSelf, &view);
  // `view` has no release event, so the thread ends by itself, and the join guarantees that the
  // name was written before it is read.
  nativeThreadJoin(&t);
  EXPECT_EQ(std::string(view.systemName), name.substr(0, 15));
}

TEST(NativeThread, StateGoesFromNotCreatedToRunningToReturnedToJoined) {
  NativeThread t;
  nativeThreadInit(&t);
  EXPECT_EQ(t.state.load(), 0);
  EXPECT_EQ(t.core, -1);
  NativeEvent release;
  nativeEventInit(&release, false);
  ThreadView view;
  // Parks the thread after it has reported, so state 1 can be observed; without this it could
  // already have returned, with state 2, at the check.
  view.release = &release;
  nativeThreadCreate(&t, 0, &lookAtSelf, &view);
  EXPECT_TRUE(eventually([&] { return view.done.load(); }));
  EXPECT_EQ(t.state.load(), 1);
  nativeEventSet(&release);
  // The thread returns some time after the event is set, so the state is polled rather than read
  // once.
  EXPECT_TRUE(eventually([&] { return t.state.load() == 2; }));
  nativeThreadJoin(&t);
  EXPECT_EQ(t.state.load(), 3);
  nativeThreadJoin(&t);
  EXPECT_EQ(t.state.load(), 3);
  nativeEventTerm(&release);

  NativeThread never;
  nativeThreadInit(&never);
  // Joining a record that was never created must not block; it goes straight from state 0 to 3.
  nativeThreadJoin(&never);
  EXPECT_EQ(never.state.load(), 3);
}

TEST(NativeThread, APriorityOnAThreadThatIsNotRunningIsOnlyStored) {
  NativeThread t;
  nativeThreadInit(&t);
  nativeThreadSetPriority(&t, 5);
  nativeThreadSetPolicy(&t, 1);
  EXPECT_EQ(t.priority, 5);
  EXPECT_EQ(t.policy, 1);
  nativeThreadCreate(&t, 0, &doNothing, nullptr);
  nativeThreadJoin(&t);
  nativeThreadSetPriority(&t, 2);
  EXPECT_EQ(t.priority, 2);
}

TEST(NativeThread, JoinedThreadsGiveTheirSlotsBack) {
  // A thread takes the first free slot, so each joined thread's slot is the
  // next one's; more threads than slots pass only if every join frees its slot.
  s32 first = 0;
  for (int i = 0; i < NATIVE_THREAD_SLOTS + 12; ++i) {
    NativeThread t;
    nativeThreadInit(&t);
    nativeThreadCreate(&t, 0, &doNothing, nullptr);
    // The slot is recorded rather than assumed, so the test does not depend on which one is free
    // at the start.
    if (i == 0) first = t.slotNumber;
    ASSERT_EQ(t.slotNumber, first) << "thread " << i;
    nativeThreadJoin(&t);
    EXPECT_EQ(t.slot, nullptr);
  }
}

// In the range 1 to 99 the middle is (1 + 99) / 2 = 50. Classes 1 and 2 lie 1 and 2 above it, 3
// and 4 lie 1 and 2 below, 5 is the top and 6 the bottom. Class 0 and values outside the list,
// such as 7 and -1, give the middle.
TEST(NativeThread, PriorityClassesMapAroundTheMiddleOfTheRange) {
  struct Case {
    s32 priorityClass;
    int priority;
  };
  const Case cases[] = {{0, 50}, {1, 51}, {2, 52}, {3, 49}, {4, 48}, {5, 99}, {6, 1}, {7, 50}, {-1, 50}};
  for (const Case& c : cases) EXPECT_EQ(nativePriorityOfClass(c.priorityClass, 1, 99), c.priority) << c.priorityClass;
}

// ---- thread ids ----

TEST(NativeThreadId, EachNativeThreadSeesItsOwnSlotNumber) {
  NativeEvent releaseA, releaseB;
  nativeEventInit(&releaseA, false);
  nativeEventInit(&releaseB, false);
  NativeThread a, b;
  ThreadView viewA, viewB;
  // Both threads stay parked until their ids are compared, so they hold their slots at the same
  // time and must differ.
  viewA.release = &releaseA;
  viewB.release = &releaseB;
  nativeThreadInit(&a);
  nativeThreadInit(&b);
  nativeThreadCreate(&a, 0, &lookAtSelf, &viewA);
  nativeThreadCreate(&b, 0, &lookAtSelf, &viewB);
  EXPECT_TRUE(eventually([&] { return viewA.done.load() && viewB.done.load(); }));
  EXPECT_EQ(viewA.id, u32(a.slotNumber));
  EXPECT_EQ(viewB.id, u32(b.slotNumber));
  EXPECT_NE(viewA.id, viewB.id);
  for (u32 id : {viewA.id, viewB.id}) {
    // Slot numbers start at 1, which keeps 0 free to mean a thread the table does not know.
    EXPECT_GE(id, 1u);
    EXPECT_LE(id, u32(NATIVE_THREAD_SLOTS));
  }
  nativeEventSet(&releaseA);
  nativeEventSet(&releaseB);
  nativeThreadJoin(&a);
  nativeThreadJoin(&b);
  nativeEventTerm(&releaseA);
  nativeEventTerm(&releaseB);
}

TEST(NativeThreadId, AThreadTheTableDoesNotKnowSeesZero) {
  u32 id = ~0u;
  std::thread([&] { id = nativeGetCurrentThreadId(); }).join();
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(nativeGetCurrentThreadId(), 0u);  // the test thread is not registered
}

TEST(NativeThreadId, RegisteredMainAndApplicationThreadsSeeTheirCodes) {
  struct Case {
    void (*registerThread)();
    void (*unregisterThread)();
    bool (*isRegistered)();
    u32 code;
  };
  const Case cases[] = {
      {&nativeRegisterMainThread, &nativeUnregisterMainThread, &nativeIsMainThreadRegistered, 0x4D61696Eu},
      {&nativeRegisterAppThread, &nativeUnregisterAppThread, &nativeIsAppThreadRegistered, 0x41707020u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    c.registerThread();
    const u32 registered = nativeGetCurrentThreadId();
    const bool flagged = c.isRegistered();
    u32 other = ~0u;
    // The registration belongs to the calling thread alone: another thread asking meanwhile still
    // sees 0.
    std::thread([&] { other = nativeGetCurrentThreadId(); }).join();
    c.unregisterThread();
    EXPECT_EQ(registered, c.code);
    EXPECT_TRUE(flagged);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(nativeGetCurrentThreadId(), 0u);
    EXPECT_FALSE(c.isRegistered());
  }
}

// ---- fatal errors ----

namespace {

void registerMainTwice() {
  nativeRegisterMainThread();
  nativeRegisterMainThread();
}

void registerAppTwice() {
  nativeRegisterAppThread();
  nativeRegisterAppThread();
}

// Takes one thread more than the table has slots. The semaphore starts at 0 and is never
// signalled, and nothing is joined, so no slot comes back and the last create has to hit the fatal
// error. The records are not deleted because the process is expected to end here.
void create49Threads() {
  static NativeSemaphore never;
  nativeSemaphoreInit(&never, 0, 1);
  auto* threads = new NativeThread[NATIVE_THREAD_SLOTS + 1];
  for (int i = 0; i <= NATIVE_THREAD_SLOTS; ++i) {
    nativeThreadInit(&threads[i]);
    nativeThreadCreate(&threads[i], 0, &blockOn, &never);
  }
}

}  // namespace

// The native prints go to standard error while KX_DEBUG_PRINT is set, so the
// child shows which fatal error ended it.
class NativeThreadDeathTest : public ::testing::Test {
 protected:
  // Set before the death test starts its child, which inherits the environment.
  void SetUp() override { setenv("KX_DEBUG_PRINT", "1", 1); }
  void TearDown() override { unsetenv("KX_DEBUG_PRINT"); }
};

TEST_F(NativeThreadDeathTest, TableMisuseEndsTheProcessThroughTheFatalError) {
  struct Case {
    void (*misuse)();
    const char* message;
  };
  const Case cases[] = {
      {&registerMainTwice, "Main thread is already registered."},
      {&registerAppTwice, "Application thread is already registered."},
      {&nativeUnregisterMainThread, "No main thread available."},
      {&nativeUnregisterAppThread, "No application thread available."},
      {[] { nativeSetMainThreadPriority(0); }, "No main thread available."},
      {&create49Threads, "Thread handle overflow!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each misuse runs in a child process, so the table of the test process is untouched and each
    // case starts with no main or application thread registered. The message is matched as a
    // regular expression against the child's standard error, and the child must die by SIGABRT,
    // not by a normal exit.
    EXPECT_EXIT(c.misuse(), testing::KilledBySignal(SIGABRT), c.message);
  }
}
