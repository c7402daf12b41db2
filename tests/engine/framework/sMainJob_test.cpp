// Job batches on the calling thread and the job worker, and delay jobs on the
// delay-job threads over their ring.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "tests/engine/framework/MainSystemFixture.h"

namespace {

// Waits until `count` reaches `target`; false after 5 s.
bool waitFor(const std::atomic<u32>& count, u32 target) {
  for (int i = 0; i < 5000 && count.load() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return count.load() >= target;
}

struct Probe : KxObject {
  std::atomic<u32> runs{0};
  std::atomic<s32> thread{-2};
  std::atomic<s32> delayThread{-2};
  std::atomic<bool> multiThread{false};
  std::atomic<cDraw*> draw{nullptr};
  std::atomic<u64> argument{0};

  void note() {
    runs.fetch_add(1);
    sMain* m = sMain::get();
    thread.store(m->getJobThreadIndex());
    delayThread.store(m->getDelayJobThreadIndex());
    multiThread.store(cSystem::isMultiThread() && KxAllocator::isMultiThread());
  }
  void run() { note(); }
  void runDraw(cDraw* d) {
    draw.store(d);
    note();
  }
  void run32(u32 a) {
    argument.store(a);
    note();
  }
  void run64(u64 a) {
    argument.store(a);
    note();
  }
  void runDraw64(cDraw* d, u64 a) {
    draw.store(d);
    argument.store(a);
    note();
  }
};

// Two jobs that only finish once both have started: proof that a batch ran
// on two threads at once.
struct Rendezvous : KxObject {
  std::atomic<u32>* arrived = nullptr;
  bool met = false;
  s32 thread = -2;
  bool multiThread = false;
  void run() {
    arrived->fetch_add(1);
    met = waitFor(*arrived, 2);
    thread = sMain::get()->getJobThreadIndex();
    multiThread = cSystem::isMultiThread() && KxAllocator::isMultiThread();
  }
};

// A job of a long batch: notes which thread ran it, in what order, and the
// first and the last wait for each other.
struct Ordered : KxObject {
  std::atomic<u32>* clock = nullptr;
  std::atomic<u32>* arrived = nullptr;  // set on the two that meet
  u32 runs = 0;
  u32 tick = 0;
  s32 thread = -2;
  bool met = false;
  void run() {
    ++runs;
    tick = clock->fetch_add(1);
    thread = sMain::get()->getJobThreadIndex();
    if (arrived) {
      arrived->fetch_add(1);
      met = waitFor(*arrived, 2);
    }
  }
};

// A delay job that holds its thread until released.
struct Blocker : KxObject {
  std::atomic<u32> started{0};
  std::atomic<bool> release{false};
  void run(u32) {
    started.fetch_add(1);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// A delay job that waits until the stop has begun and then queues another:
// the push meets threads that drain the ring to end.
struct PushDuringStop : KxObject {
  Probe inner;
  std::atomic<u64> writeBefore{0};
  std::atomic<u64> ticket{0};
  void run(u32) {
    sMain* m = sMain::get();
    while (!m->getThreadRecord(2).quit.load()) std::this_thread::yield();
    writeBefore.store(m->getDelayJobWritePt());
    ticket.store(m->addDelayJob(&inner, &Probe::run32, 7u));
  }
};

// Stops the main system from another thread as the next push begins: the
// push meets a stop that ends the threads before it reaches the ring.
struct StopAtPush {
  static inline sMain* main = nullptr;
  static void hook() {
    if (sMain* m = std::exchange(main, nullptr)) std::thread([m] { m->stopThreads(); }).join();
  }
};

}  // namespace

class sMainJobTest : public MainSystemTest {
 protected:
  bool twoThreads() const { return mpMain->getJobThreadNum() >= 2; }
};

TEST_F(sMainJobTest, EveryJobRunsExactlyOnceAlsoPastTheTableSize) {
  struct Case {
    u32 mode;
    u32 count;  // more than the table holds
  };
  const Case cases[] = {{sMain::JOB_MODE_PLAIN, sMain::JOB_SHORT_CAPACITY * 2 + 7},
                        {sMain::JOB_MODE_ARG32, sMain::JOB_LONG_CAPACITY * 2 + 3}};
  for (const Case& c : cases) {
    std::vector<Probe> probes(c.count);
    for (u32 i = 0; i < c.count; ++i) {
      if (c.mode == sMain::JOB_MODE_PLAIN)
        mpMain->addJob(&probes[i], &Probe::run);
      else
        mpMain->addJob(&probes[i], &Probe::run32, i);
      EXPECT_LE(mpMain->getJobCount(), c.mode == sMain::JOB_MODE_PLAIN ? sMain::JOB_SHORT_CAPACITY
                                                                      : sMain::JOB_LONG_CAPACITY);
    }
    mpMain->runJob(c.mode);
    EXPECT_EQ(mpMain->getJobCount(), 0u);
    for (u32 i = 0; i < c.count; ++i) {
      ASSERT_EQ(probes[i].runs.load(), 1u) << "mode " << c.mode << " job " << i;
      if (c.mode == sMain::JOB_MODE_ARG32) {
        ASSERT_EQ(probes[i].argument.load(), i);
      }
    }
  }
  EXPECT_FALSE(cSystem::isMultiThread());
  EXPECT_FALSE(KxAllocator::isMultiThread());
}

TEST_F(sMainJobTest, ABatchRunsOnTheCallerAndTheWorkerWithTheMultiThreadFlag) {
  if (!twoThreads()) GTEST_SKIP() << "one logical processor";
  std::atomic<u32> arrived{0};
  Rendezvous jobs[2];
  for (Rendezvous& j : jobs) {
    j.arrived = &arrived;
    mpMain->addJob(&j, &Rendezvous::run);
  }
  EXPECT_FALSE(cSystem::isMultiThread());
  mpMain->runJob(sMain::JOB_MODE_PLAIN);
  EXPECT_TRUE(jobs[0].met && jobs[1].met);
  EXPECT_NE(jobs[0].thread, jobs[1].thread);
  EXPECT_TRUE(jobs[0].multiThread && jobs[1].multiThread);
  EXPECT_FALSE(cSystem::isMultiThread());
  EXPECT_FALSE(KxAllocator::isMultiThread());
  EXPECT_STREQ(mpMain->getThreadRecord(1).thread.name, "Job thread-1");

  // One job runs on the caller even though the worker exists.
  Probe one;
  mpMain->addJob(&one, &Probe::run);
  mpMain->runJob(sMain::JOB_MODE_PLAIN);
  EXPECT_EQ(one.thread.load(), 0);
  EXPECT_FALSE(one.multiThread.load());
}

// A thread held up in its first job does not hold up the rest of the batch:
// the other thread takes what is left, each thread runs its jobs in table
// order, and every job runs once.
TEST_F(sMainJobTest, AThreadHeldUpInItsFirstJobLeavesTheRestToTheOther) {
  if (!twoThreads()) GTEST_SKIP() << "one logical processor";
  constexpr u32 kJobs = 1000;
  for (int round = 0; round < 3; ++round) {
    std::atomic<u32> clock{0}, arrived{0};
    std::vector<Ordered> jobs(kJobs);
    for (Ordered& j : jobs) {
      j.clock = &clock;
      mpMain->addJob(&j, &Ordered::run);
    }
    jobs.front().arrived = jobs.back().arrived = &arrived;
    mpMain->runJob(sMain::JOB_MODE_PLAIN);
    EXPECT_TRUE(jobs.front().met && jobs.back().met) << "round " << round;
    EXPECT_NE(jobs.front().thread, jobs.back().thread);
    u32 lastTick[2] = {0, 0};
    bool seen[2] = {false, false};
    for (u32 i = 0; i < kJobs; ++i) {
      const Ordered& j = jobs[i];
      ASSERT_EQ(j.runs, 1u) << "job " << i;
      ASSERT_TRUE(j.thread == 0 || j.thread == 1);
      if (seen[j.thread]) {
        ASSERT_GT(j.tick, lastTick[j.thread]) << "job " << i << " ran out of table order";
      }
      seen[j.thread] = true;
      lastTick[j.thread] = j.tick;
    }
    EXPECT_FALSE(cSystem::isMultiThread());
  }
}

// The worker takes part in a batch whether it is still looking for work
// after the last one or has gone to sleep, and the caller returns only once
// the worker's jobs are done.
TEST_F(sMainJobTest, BatchesReachTheWorkerAwakeOrAsleep) {
  if (!twoThreads()) GTEST_SKIP() << "one logical processor";
  struct Counted : Rendezvous {
    u32 done = 0;  // no lock: the caller reads it after the batch
    void runCounted() {
      run();
      ++done;
    }
  };
  for (int round = 0; round < 40; ++round) {
    if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the worker falls asleep
    std::atomic<u32> arrived{0};
    Counted jobs[2];
    for (Counted& j : jobs) {
      j.arrived = &arrived;
      mpMain->addJob(&j, &Counted::runCounted);
    }
    mpMain->runJob(sMain::JOB_MODE_PLAIN);
    ASSERT_TRUE(jobs[0].met && jobs[1].met) << "round " << round;
    ASSERT_NE(jobs[0].thread, jobs[1].thread);
    ASSERT_EQ(jobs[0].done + jobs[1].done, 2u);
  }
}

TEST_F(sMainJobTest, OneJobThreadRunsEveryBatchOnTheCaller) {
  mpMain->setNextJobThreadNum(1);
  frame();
  std::vector<Probe> probes(500);
  for (Probe& p : probes) mpMain->addJob(&p, &Probe::run);
  mpMain->runJob(sMain::JOB_MODE_PLAIN);
  for (const Probe& p : probes) {
    EXPECT_EQ(p.runs.load(), 1u);
    EXPECT_EQ(p.thread.load(), 0);
    EXPECT_FALSE(p.multiThread.load());
  }
}

TEST_F(sMainJobTest, ModesPassTheThreadsDrawContextAndTheArgument) {
  cDraw contexts[2];
  mpMain->setJobDrawContext(0, &contexts[0]);
  mpMain->setJobDrawContext(1, &contexts[1]);
  constexpr u32 kJobs = 400;
  constexpr u64 kBig = 0x123456789abcdef0ull;
  struct Case {
    u32 mode;
    bool draws;
    bool argument;
  };
  const Case cases[] = {{sMain::JOB_MODE_DRAW, true, false},
                        {sMain::JOB_MODE_ARG64, false, true},
                        {sMain::JOB_MODE_ARG64_SAME, false, true},
                        {sMain::JOB_MODE_DRAW_ARG64, true, true}};
  for (const Case& c : cases) {
    std::vector<Probe> probes(kJobs);
    for (u32 i = 0; i < kJobs; ++i) {
      if (c.mode == sMain::JOB_MODE_DRAW)
        mpMain->addJob(&probes[i], &Probe::runDraw);
      else if (c.mode == sMain::JOB_MODE_DRAW_ARG64)
        mpMain->addJob(&probes[i], &Probe::runDraw64, kBig + i);
      else
        mpMain->addJob(&probes[i], &Probe::run64, kBig + i);
    }
    mpMain->runJob(c.mode);
    for (u32 i = 0; i < kJobs; ++i) {
      const Probe& p = probes[i];
      ASSERT_EQ(p.runs.load(), 1u);
      ASSERT_TRUE(p.thread.load() == 0 || p.thread.load() == 1);
      if (c.draws) {
        ASSERT_EQ(p.draw.load(), &contexts[p.thread.load()]) << "mode " << c.mode;
      }
      if (c.argument) {
        ASSERT_EQ(p.argument.load(), kBig + i) << "mode " << c.mode;
      }
    }
  }
}

TEST_F(sMainJobTest, JobsOfAnotherKindRunWhatIsQueuedFirst) {
  Probe plain, withArgument;
  mpMain->addJob(&plain, &Probe::run);
  mpMain->addJob(&withArgument, &Probe::run32, 5u);
  EXPECT_EQ(plain.runs.load(), 1u);
  EXPECT_EQ(withArgument.runs.load(), 0u);
  mpMain->runJob(sMain::JOB_MODE_ARG32);
  EXPECT_EQ(withArgument.argument.load(), 5u);
}

TEST_F(sMainJobTest, AJobQueuedFromAJobRunsAtOnce) {
  struct Nester : KxObject {
    Probe inner;
    bool innerDone = false;
    void run() {
      sMain::get()->addJob(&inner, &Probe::run);
      innerDone = inner.runs.load() == 1;
      sMain::get()->runJob(sMain::JOB_MODE_PLAIN);
    }
  };
  Nester jobs[4];
  for (Nester& n : jobs) mpMain->addJob(&n, &Nester::run);
  mpMain->runJob(sMain::JOB_MODE_PLAIN);
  for (const Nester& n : jobs) {
    EXPECT_TRUE(n.innerDone);
    EXPECT_EQ(n.inner.runs.load(), 1u);
  }
  EXPECT_EQ(mpMain->getJobCount(), 0u);
}

TEST_F(sMainJobTest, DelayJobsRunOnceAcrossRingWraps) {
  constexpr u32 kJobs = sMain::DELAY_JOB_RING * 2 + 100;
  std::vector<Probe> probes(kJobs);
  std::vector<u64> tickets(kJobs);
  const u64 first = mpMain->getDelayJobWritePt();
  EXPECT_EQ(first, 1u);
  for (u32 i = 0; i < kJobs; ++i)
    tickets[i] = i % 2 ? mpMain->addDelayJob(&probes[i], &Probe::run32, i)
                       : mpMain->addDelayJob(&probes[i], &Probe::run64, u64(i) << 33);
  for (u32 i = 0; i < kJobs; ++i) {
    EXPECT_EQ(tickets[i], first + i);
    mpMain->waitDelayJob(tickets[i]);
  }
  for (u32 i = 0; i < kJobs; ++i) {
    ASSERT_EQ(probes[i].runs.load(), 1u) << i;
    ASSERT_EQ(probes[i].argument.load(), i % 2 ? u64(i) : u64(i) << 33) << i;
    const s32 t = probes[i].delayThread.load();
    ASSERT_TRUE(t == 0 || (t == 1 && mpMain->getDelayJobThreadNum() == 2)) << t;
    ASSERT_EQ(probes[i].thread.load(), -1);
  }
  EXPECT_EQ(mpMain->getDelayJobWritePt(), first + kJobs);
  EXPECT_EQ(mpMain->getDelayJobReadPt(), first + kJobs);
  EXPECT_STREQ(mpMain->getThreadRecord(2).thread.name, "Delay job thread-0");
  if (mpMain->getDelayJobThreadNum() == 2) {
    EXPECT_STREQ(mpMain->getThreadRecord(3).thread.name, "Delay job thread-1");
  }
  EXPECT_EQ(mpMain->getDelayJobThreadIndex(), 0);  // the game thread
}

TEST_F(sMainJobTest, AFullRingWaitsInsteadOfOverwriting) {
  const u32 threads = mpMain->getDelayJobThreadNum();
  std::vector<Blocker> blockers(threads);
  for (Blocker& b : blockers) mpMain->addDelayJob(&b, &Blocker::run, 0u);
  std::atomic<u32> started{0};
  for (Blocker& b : blockers) started.fetch_add(waitFor(b.started, 1) ? 1 : 0);
  ASSERT_EQ(started.load(), threads);
  const u64 blocked = mpMain->getDelayJobWritePt() - 1;
  EXPECT_TRUE(mpMain->isDelayJobBusy(blocked));

  // A ring's worth of jobs behind the blocked ones: the last pushes must wait.
  constexpr u32 kJobs = sMain::DELAY_JOB_RING;
  std::vector<Probe> probes(kJobs);
  std::atomic<u32> pushed{0};
  std::thread pusher([&] {
    for (Probe& p : probes) {
      mpMain->addDelayJob(&p, &Probe::run32, 1u);
      pushed.fetch_add(1);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(pushed.load(), kJobs);
  EXPECT_TRUE(mpMain->isDelayJobBusy(blocked));
  for (Blocker& b : blockers) b.release.store(true);
  pusher.join();
  const u64 last = mpMain->getDelayJobWritePt() - 1;
  mpMain->waitDelayJob(last);
  for (u32 i = 0; i < kJobs; ++i) mpMain->waitDelayJob(last - i);
  for (const Probe& p : probes) ASSERT_EQ(p.runs.load(), 1u);
  EXPECT_FALSE(mpMain->isDelayJobBusy(blocked));
}

TEST_F(sMainJobTest, TicketsOutsideTheRingAreNeverBusy) {
  EXPECT_FALSE(mpMain->isDelayJobBusy(0));
  EXPECT_FALSE(mpMain->isDelayJobBusy(mpMain->getDelayJobWritePt()));
  EXPECT_FALSE(mpMain->isDelayJobBusy(~0ull));
  Probe p;
  EXPECT_EQ(mpMain->addDelayJob(static_cast<Probe*>(nullptr), &Probe::run32, 1u), 0u);
  mpMain->waitDelayJob(mpMain->addDelayJob(&p, &Probe::run32, 1u));
  EXPECT_EQ(p.runs.load(), 1u);
}

TEST_F(sMainJobTest, StoppingFinishesQueuedWorkAndIsIdempotent) {
  // Start the worker so that the stop has both pools to end.
  Probe a, b;
  mpMain->addJob(&a, &Probe::run);
  mpMain->addJob(&b, &Probe::run);
  mpMain->runJob(sMain::JOB_MODE_PLAIN);

  Blocker blocker;
  mpMain->addDelayJob(&blocker, &Blocker::run, 0u);
  std::vector<Probe> queued(300);
  for (Probe& p : queued) mpMain->addDelayJob(&p, &Probe::run32, 2u);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    blocker.release.store(true);
  });
  mpMain->stopThreads();
  releaser.join();
  for (const Probe& p : queued) EXPECT_EQ(p.runs.load(), 1u);
  EXPECT_EQ(mpMain->getThreadRecord(1).active.load(), 0u);
  EXPECT_EQ(mpMain->getThreadRecord(2).active.load(), 0u);
  mpMain->stopThreads();

  // With the threads gone, work still runs, on the caller.
  Probe late, lateDelay;
  mpMain->addJob(&late, &Probe::run);
  mpMain->addJob(&late, &Probe::run);
  mpMain->runJob(sMain::JOB_MODE_PLAIN);
  EXPECT_EQ(late.runs.load(), 2u);
  EXPECT_EQ(late.thread.load(), 0);
  const u64 ticket = mpMain->addDelayJob(&lateDelay, &Probe::run32, 3u);
  EXPECT_NE(ticket, 0u);
  EXPECT_EQ(lateDelay.runs.load(), 1u);
  EXPECT_FALSE(mpMain->isDelayJobBusy(ticket));
}

TEST_F(sMainJobTest, AJobQueuedDuringTheStopRunsOnItsCallerAndLeavesTheRingAlone) {
  PushDuringStop job;
  mpMain->addDelayJob(&job, &PushDuringStop::run, 0u);
  mpMain->stopThreads();
  EXPECT_EQ(job.inner.runs.load(), 1u);
  EXPECT_EQ(job.inner.argument.load(), 7u);
  EXPECT_GE(job.inner.delayThread.load(), 0);  // on the delay thread that queued it
  EXPECT_EQ(mpMain->getDelayJobWritePt(), job.writeBefore.load());
  EXPECT_EQ(mpMain->getDelayJobReadPt(), mpMain->getDelayJobWritePt());
  EXPECT_FALSE(mpMain->isDelayJobBusy(job.ticket.load()));
}

TEST_F(sMainJobTest, APushThatMeetsTheStopStillRuns) {
  Probe p;
  const u64 write = mpMain->getDelayJobWritePt();
  StopAtPush::main = mpMain;
  sMain::setDelayPushHook(&StopAtPush::hook);
  const u64 ticket = mpMain->addDelayJob(&p, &Probe::run32, 9u);
  sMain::setDelayPushHook(nullptr);
  EXPECT_EQ(StopAtPush::main, nullptr);  // the hook stopped the threads
  EXPECT_EQ(p.runs.load(), 1u);
  EXPECT_EQ(p.argument.load(), 9u);
  EXPECT_FALSE(mpMain->isDelayJobBusy(ticket));
  EXPECT_EQ(mpMain->getDelayJobWritePt(), write);
}
