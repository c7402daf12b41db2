// KxThread: the body runs only after start, exactly once, with the user
// value; a thread that is never started ends without running it.
#include "engine/core/KxThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts into storage that outlives it, so that a run after destruction
// would still be seen.
struct RunLog {
  std::atomic<int> runs{0};
  std::atomic<u64> userValue{0};
  // Starts at a value that differs from the expected slot number, so a body that never stored its
  // id shows up.
  std::atomic<u32> threadId{~0u};
  std::atomic<bool> inside{false};
  // Not atomic, so it must be set before start and the event must outlive the run.
  NativeEvent* hold = nullptr;  // run waits on it while set
};

class LoggingThread : public KxThread {
 public:
  LoggingThread(RunLog* log, u64 userValue = 0, const char* name = nullptr)
      : KxThread(0, userValue, name, -1), mLog(log) {}
  // The order matters: inside is raised before the wait and runs is counted after it, so a test
  // can tell a body that is being held from one that has finished.
  void run(u64 userValue) override {
    mLog->userValue = userValue;
    mLog->threadId = nativeGetCurrentThreadId();
    mLog->inside = true;
    if (mLog->hold) nativeEventWait(mLog->hold, NATIVE_WAIT_INFINITE);
    mLog->runs.fetch_add(1);
  }

 private:
  RunLog* mLog;
};

// Polls once a millisecond and gives up after about two seconds, so a condition that stays false
// fails the test instead of hanging it.
template <class Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + 2000ms;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(KxThread, JoinWithoutStartEndsTheThreadWithoutRunningIt) {
  RunLog log;
  {
    LoggingThread t(&log);
    std::this_thread::sleep_for(5ms);  // give a faulty body the chance to run early
    t.join();
    EXPECT_TRUE(t.isTerminated());
    // State 2 means ended, not that the body ran: a join without a start gets there too.
    EXPECT_EQ(t.getRunState(), 2);
  }
  EXPECT_EQ(log.runs.load(), 0);
}

TEST(KxThread, DestroyedWithoutStartNeverRuns) {
  RunLog log;
  for (int i = 0; i < 10; ++i) {
    LoggingThread t(&log);
  }
  EXPECT_EQ(log.runs.load(), 0);
}

TEST(KxThread, StartedThenJoinedAtOnceRunsExactlyOnce) {
  for (int i = 0; i < 20; ++i) {
    RunLog log;
    LoggingThread t(&log);
    t.start();
    // Joining at once may come before the new thread has looked at its start signal. The join must
    // wait for the run, not cancel it.
    t.join();
    ASSERT_EQ(log.runs.load(), 1) << "round " << i;
  }
}

TEST(KxThread, RunGetsTheUserValueOnItsOwnNativeThread) {
  RunLog log;
  // The value needs 48 bits, so passing it through a 32-bit integer would show.
  LoggingThread t(&log, 0xDEADBEEFCAFEull, "tUserValue");
  EXPECT_EQ(t.getUserValue(), 0xDEADBEEFCAFEull);
  t.start();
  t.join();
  EXPECT_EQ(log.userValue.load(), 0xDEADBEEFCAFEull);
  EXPECT_EQ(log.threadId.load(), u32(t.getNativeThread().slotNumber));
  EXPECT_GE(log.threadId.load(), 1u);
}

TEST(KxThread, RunStateAndTerminateFlagFollowTheLifecycle) {
  NativeEvent hold;
  nativeEventInit(&hold, false);
  RunLog log;
  log.hold = &hold;
  LoggingThread t(&log);
  EXPECT_EQ(t.getRunState(), 0);
  EXPECT_FALSE(t.isTerminated());
  t.start();
  // start may return before the body is entered, so state 1 is checked only once the body is known
  // to be inside and held by the event.
  EXPECT_TRUE(eventually([&] { return log.inside.load(); }));
  EXPECT_EQ(t.getRunState(), 1);
  EXPECT_FALSE(t.isTerminated());
  // The event must be set before the join. The body waits on it without a time limit, so the join
  // would otherwise never return.
  nativeEventSet(&hold);
  t.join();
  EXPECT_EQ(t.getRunState(), 2);
  EXPECT_TRUE(t.isTerminated());
  // The event may go only after the join, when the body can no longer be waiting on it.
  nativeEventTerm(&hold);
}

TEST(KxThread, StartAndJoinAreIdempotent) {
  RunLog log;
  LoggingThread t(&log);
  t.start();
  t.start();
  t.join();
  t.join();
  t.start();  // after the join: nothing
  EXPECT_EQ(log.runs.load(), 1);
}

TEST(KxThread, NamesDefaultToUnnamedAndKeepAtMost63Characters) {
  RunLog log;
  LoggingThread unnamed(&log);
  EXPECT_STREQ(unnamed.getName(), "Unnamed");
  const std::string longName(70, 'k');
  LoggingThread named(&log, 0, longName.c_str());
  EXPECT_EQ(std::string(named.getName()), longName.substr(0, 63));
}

TEST(KxThread, CreatedByItsRecordItGetsA16KStackAndNoName) {
  KxObject* object = KxThread::DTI.newInstance();
  KxThread* t = kxCast<KxThread>(object);
  ASSERT_NE(t, nullptr);
  // 0x4000 is 16384 bytes, the 16K of the test's name.
  EXPECT_EQ(nativeThreadStackSize(&t->getNativeThread()), 0x4000u);
  EXPECT_STREQ(t->getName(), "Unnamed");
  EXPECT_EQ(t->getUserValue(), 0u);
  EXPECT_EQ(t->getNativeThread().core, -1);
  EXPECT_EQ(t->getRunState(), 0);
  // Deletes a thread that was never started, so the destructor has to end it without a run.
  delete object;
}
