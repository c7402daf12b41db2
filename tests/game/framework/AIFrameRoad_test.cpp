// The AI system on the game's main system: its two passes in the frame, its
// tasks on the job threads, and pause and single step through the main
// system's own property and event.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/ai/cAISvFSM.h"
#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/cAITask.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"
#include "tests/support/GameMainFixture.h"

using kxtest::TraceLog;
using Main = sMobileSkeletonMain;

namespace {

// Runs whole frames of the game's main system and checks what the AI system did in them. Services
// write to the frame trace and count their updates on the game thread, while two tasks owned by
// the fixture step on job threads and report through atomics. SetUp registers all of them in one
// game-thread job; the tests then alternate frame() with onGame() jobs that read counters or
// change state.
class cAIRoadService : public cAIService {
  KX_DECLARE_DTI(cAIRoadService)
 public:
  void update() override {
    ++mUpdates;
    TraceLog::get().add(Main::TRACE_FRAME, std::string("service ") + getName());
  }
  u32 mUpdates = 0;  // game thread only
};
KX_DEFINE_DTI(cAIRoadService, cAIService, 0);

// One task's work: its steps run on a job thread, its callback there too.
class cAIRoadWork : public cAIObject {
  KX_DECLARE_DTI(cAIRoadWork)
 public:
  void step() {
    // A negative index means the step is not on a job thread. The flag is never cleared, so one
    // stray step is enough to fail the check at the end of the test.
    if (sMain::get()->getJobThreadIndex() < 0) mOffJobThread.store(true);
    // fetch_add returns the count before this step, so with mDoneAt 3 the third step computes 2 +
    // 1 and marks the task done.
    if (mSteps.fetch_add(1) + 1 >= mDoneAt) mTask.setDone(true);
  }
  void finished() { mCallbacks.fetch_add(1); }
  cAITask mTask;
  u32 mDoneAt = 3;
  std::atomic<u32> mSteps{0};
  std::atomic<u32> mCallbacks{0};
  std::atomic<bool> mOffJobThread{false};
};
KX_DEFINE_DTI(cAIRoadWork, cAIObject, 0);

class AIFrameRoadTest : public kxtest::GameMainTest {
 protected:
  void SetUp() override {
    kxtest::GameMainTest::SetUp();
    if (IsSkipped()) return;
    mpGame->run([this] {
      mpMain->setNextJobThreadNum(2);
      sAI* ai = mpMain->getAI();
      mpFSM = kxCast<cAISvFSM>(ai->createService("cAISvFSM", nullptr));
      mpAlways = static_cast<cAIRoadService*>(ai->createService("cAIRoadService", "always"));
      mpPausable = static_cast<cAIRoadService*>(ai->createService("cAIRoadService", "pausable"));
      mpPausable->setFlags(cAIService::FLAG_PAUSABLE);
      mpSecond = static_cast<cAIRoadService*>(ai->createService("cAIRoadService", "second"));
      mpSecond->setFlags(cAIService::FLAG_SECOND_PASS);
      for (cAIRoadWork* w : {&mWorkA, &mWorkB}) {
        auto* prim = new cAITaskJobPrim;
        prim->set(w, &cAIRoadWork::step);
        w->mTask.getJobList()->push(prim);
        w->mTask.setCurrentJob(prim);
        w->mTask.setCallback(w, &cAIRoadWork::finished);
        ai->addTask(&w->mTask);
      }
      // Still inside the job that adds the tasks, so the non-atomic mDoneAt is written before the
      // test asks for its first frame.
      mWorkB.mDoneAt = 5;
    });
  }
  void TearDown() override {
    // The tasks are members of the fixture, so the AI system must let go of them while the fixture
    // still exists. mpMain can be null when setup was skipped.
    if (mpMain) mpGame->run([this] {
        mpMain->getAI()->removeTask(&mWorkA.mTask);
        mpMain->getAI()->removeTask(&mWorkB.mTask);
      });
    kxtest::GameMainTest::TearDown();
  }
  void onGame(const std::function<void()>& job) { mpGame->run(job); }

  cAISvFSM* mpFSM = nullptr;
  cAIRoadService* mpAlways = nullptr;
  cAIRoadService* mpPausable = nullptr;
  cAIRoadService* mpSecond = nullptr;
  cAIRoadWork mWorkA;
  cAIRoadWork mWorkB;
};

}  // namespace

TEST_F(AIFrameRoadTest, ThePassesRunInTheFrameOrder) {
  EXPECT_NE(mpFSM, nullptr);
  TraceLog::get().clear();
  frame();
  std::vector<std::string> calls = TraceLog::get().take({Main::TRACE_FRAME});
  // Index of the first matching entry, or calls.size() if there is none. A difference of 1 below
  // means direct neighbours in the trace.
  auto at = [&](const char* entry) {
    return std::find(calls.begin(), calls.end(), entry) - calls.begin();
  };
  EXPECT_EQ(at("service always"), at("sAI:7") + 1);
  EXPECT_EQ(at("service pausable"), at("sAI:7") + 2);
  EXPECT_EQ(at("sScenario:7"), at("sAI:7") + 3);
  EXPECT_EQ(at("sAppPad:7") + 1, at("sAI:7"));
  EXPECT_EQ(at("sAI:runSecondPass"), at("sAppUnit:updateDrawGroup") + 1);
  EXPECT_EQ(at("service second"), at("sAI:runSecondPass") + 1);
  EXPECT_EQ(at("sAppEffect:7"), at("service second") + 1);
}

TEST_F(AIFrameRoadTest, TasksStepOnTheJobThreadsAndCallBackUntilRemoved) {
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(mWorkA.mSteps.load(), 3u);
  EXPECT_EQ(mWorkA.mCallbacks.load(), 1u);
  EXPECT_EQ(mWorkA.mTask.getTaskStatus(), 3u);
  EXPECT_EQ(mWorkB.mSteps.load(), 3u);
  EXPECT_EQ(mWorkB.mTask.getTaskStatus(), 0u);
  frame();
  frame();
  // A finished task finishes again every frame while it stays listed.
  EXPECT_EQ(mWorkA.mCallbacks.load(), 3u);
  EXPECT_EQ(mWorkA.mSteps.load(), 3u);
  EXPECT_EQ(mWorkB.mCallbacks.load(), 1u);
  // mWorkA finished in frames 3, 4 and 5, hence its 3 callbacks. Once removed it stays at 3 in
  // frame 6, while mWorkB, done at its fifth step, goes from 1 to 2.
  onGame([this] { mpMain->getAI()->removeTask(&mWorkA.mTask); });
  frame();
  EXPECT_EQ(mWorkA.mCallbacks.load(), 3u);
  EXPECT_EQ(mWorkB.mCallbacks.load(), 2u);
  EXPECT_FALSE(mWorkA.mOffJobThread.load());
  EXPECT_FALSE(mWorkB.mOffJobThread.load());
}

TEST_F(AIFrameRoadTest, PauseStopsThePausableServiceAndSkipLetsItRunOneStep) {
  frame();
  onGame([this] { mpMain->setPropertyBool("mPause", true); });
  frame();
  frame();
  u32 always = 0, pausable = 0;
  // mUpdates is not atomic, so it is copied out on the game thread. Frame 1 ran unpaused, frames 2
  // and 3 paused: 3 updates against 1.
  onGame([&] {
    always = mpAlways->mUpdates;
    pausable = mpPausable->mUpdates;
  });
  EXPECT_EQ(always, 3u);
  EXPECT_EQ(pausable, 1u);
  onGame([this] {
    KxPropertyList menu;
    mpMain->addDebugMenu(&menu);
    KxProperty* skip = menu.findProperty(KX_PROP_EVENT, "Skip");
    ASSERT_NE(skip, nullptr);
    skip->callEvent();
  });
  frame();
  frame();
  frame();
  onGame([&] {
    always = mpAlways->mUpdates;
    pausable = mpPausable->mUpdates;
  });
  // Of the three frames after the skip the pausable service gets one, so a single frame uses up
  // the step.
  EXPECT_EQ(always, 6u);
  EXPECT_EQ(pausable, 2u);
  // Tasks still step while paused.
  EXPECT_EQ(mWorkB.mSteps.load(), 5u);
  onGame([this] { mpMain->setPropertyBool("mPause", false); });
  frame();
  onGame([&] { pausable = mpPausable->mUpdates; });
  EXPECT_EQ(pausable, 3u);
}
