// The forced job share: with it on, the job worker runs jobs of every batch
// of two or more, whatever the timing, so that the thread sanitizer sees the
// jobs of a batch (the units' draws among them) run on both threads.
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"
#include "tests/engine/framework/UnitSystemFixture.h"

namespace {

// Jobs that cost nothing: a batch of them is left to the caller unless the
// share is forced.
struct Tally : KxObject {
  s32 thread = -2;
  u32 runs = 0;
  cDraw* draw = nullptr;
  void note() {
    ++runs;
    thread = sMain::get()->getJobThreadIndex();
  }
  void run() { note(); }
  void runDraw(cDraw* d) {
    draw = d;
    note();
  }
  void run32(u32) { note(); }
};

class uThreadProbe : public cUnit {
  KX_DECLARE_DTI(uThreadProbe)
 public:
  void draw(cDraw* draw) override {
    mDrawThread = sMain::get()->getJobThreadIndex();
    mpDrawnInto = draw;
    ++mDraws;
  }
  s32 mDrawThread = -2;
  cDraw* mpDrawnInto = nullptr;
  u32 mDraws = 0;
};
KX_DEFINE_DTI(uThreadProbe, cUnit, 0);

class ForcedShare {
 public:
  ForcedShare() : mWas(sMain::isJobShareForced()) { sMain::setJobShareForced(true); }
  ~ForcedShare() { sMain::setJobShareForced(mWas); }

 private:
  bool mWas;
};

}  // namespace

class sMainJobShareTest : public UnitSystemTest<sUnit> {
 protected:
  bool twoThreads() const { return mpMain->getJobThreadNum() >= 2; }
};

TEST_F(sMainJobShareTest, TheWorkerRunsJobsOfEveryBatch) {
  if (!twoThreads()) GTEST_SKIP() << "one logical processor";
  ForcedShare forced;
  cDraw contexts[2];
  mpMain->setJobDrawContext(0, &contexts[0]);
  mpMain->setJobDrawContext(1, &contexts[1]);
  struct Case {
    u32 mode;
    u32 count;
  };
  const Case cases[] = {{sMain::JOB_MODE_PLAIN, 2},   {sMain::JOB_MODE_PLAIN, 3},    {sMain::JOB_MODE_PLAIN, 600},
                        {sMain::JOB_MODE_DRAW, 2},    {sMain::JOB_MODE_DRAW, 40},    {sMain::JOB_MODE_ARG32, 2},
                        {sMain::JOB_MODE_ARG32, 300}};
  for (const Case& c : cases) {
    // Many rounds: the worker is found awake after a batch and asleep later.
    for (int round = 0; round < 50; ++round) {
      const u64 before[2] = {mpMain->getJobsRun(0, c.mode), mpMain->getJobsRun(1, c.mode)};
      std::vector<Tally> jobs(c.count);
      for (Tally& t : jobs) {
        if (c.mode == sMain::JOB_MODE_PLAIN)
          mpMain->addJob(&t, &Tally::run);
        else if (c.mode == sMain::JOB_MODE_DRAW)
          mpMain->addJob(&t, &Tally::runDraw);
        else
          mpMain->addJob(&t, &Tally::run32, 1u);
      }
      mpMain->runJob(c.mode);
      u32 onWorker = 0;
      for (const Tally& t : jobs) {
        ASSERT_EQ(t.runs, 1u);
        ASSERT_TRUE(t.thread == 0 || t.thread == 1);
        onWorker += t.thread == 1;
        if (c.mode == sMain::JOB_MODE_DRAW) {
          ASSERT_EQ(t.draw, &contexts[t.thread]);
        }
      }
      ASSERT_GT(onWorker, 0u) << "mode " << c.mode << " count " << c.count << " round " << round;
      ASSERT_EQ(mpMain->getJobsRun(1, c.mode) - before[1], onWorker);
      ASSERT_EQ(mpMain->getJobsRun(0, c.mode) - before[0], c.count - onWorker);
      ASSERT_FALSE(mpMain->wasLastJobBatchAlone());
    }
  }
  EXPECT_FALSE(cSystem::isMultiThread());
}

// What the share cannot change: one job, one job thread, a stopped worker.
TEST_F(sMainJobShareTest, BatchesWithoutASecondThreadStayOnTheCaller) {
  ForcedShare forced;
  const auto runTwo = [&](u32 count) {
    Tally jobs[2];
    for (u32 i = 0; i < count; ++i) mpMain->addJob(&jobs[i], &Tally::run);
    mpMain->runJob(sMain::JOB_MODE_PLAIN);
    for (u32 i = 0; i < count; ++i) {
      EXPECT_EQ(jobs[i].runs, 1u);
      EXPECT_EQ(jobs[i].thread, 0);
    }
  };
  runTwo(1);
  mpMain->setNextJobThreadNum(1);
  frame();
  runTwo(2);
  mpMain->setNextJobThreadNum(2);
  frame();
  mpMain->stopThreads();
  runTwo(2);
  EXPECT_EQ(mpMain->getJobsRun(1, sMain::JOB_MODE_PLAIN), 0u);
}

// The unit system's draw pass, as the render side calls it: every pass
// draws units on both threads, each into its own thread's slice.
TEST_F(sMainJobShareTest, EveryDrawPassDrawsOnBothThreads) {
  if (!twoThreads()) GTEST_SKIP() << "one logical processor";
  ForcedShare forced;
  std::vector<uThreadProbe*> units;
  for (u32 i = 0; i < 6; ++i) {
    auto* u = new uThreadProbe;
    u->setDrawMode(1);
    units.push_back(u);
    mpUnits->addUnit(i % 2 ? 3 : 5, u, 0);
  }
  gameFrame();
  cDraw draw;
  draw.setViewMask(1);
  for (u32 pass = 0; pass < 40; ++pass) {
    mpUnits->draw(&draw);
    bool drew[2] = {false, false};
    for (const uThreadProbe* u : units) {
      ASSERT_EQ(u->mDraws, pass + 1);
      ASSERT_TRUE(u->mDrawThread == 0 || u->mDrawThread == 1);
      ASSERT_EQ(s32(u->mpDrawnInto->getSliceIndex()), u->mDrawThread);
      drew[u->mDrawThread] = true;
    }
    ASSERT_TRUE(drew[0] && drew[1]) << "pass " << pass;
  }
}
