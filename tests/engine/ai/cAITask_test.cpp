// Tasks stepped by the AI system: the modes, the done flag, the completion
// callback, and the step budget of one frame.
#include "engine/ai/cAITask.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "engine/ai/sAI.h"

namespace {

class cAITestWork : public cAIObject {
  KX_DECLARE_DTI(cAITestWork)
 public:
  // The step is counted before the test, so mDoneAt = 3 sets the flag during the third step.
  // Without a task the object only counts and can't end anything.
  void step() {
    ++mSteps;
    if (mTask && mSteps >= mDoneAt) mTask->setDone(true);
  }
  void finished() { ++mFinished; }
  cAITask* mTask = nullptr;
  u64 mDoneAt = ~u64(0);
  u64 mSteps = 0;
  u32 mFinished = 0;
};
KX_DEFINE_DTI(cAITestWork, cAIObject, 0);

// Both calls are needed: the list takes the new prim, and setCurrentJob makes it the one the task
// steps. The prim keeps a plain pointer to the work object, which must stay alive while the task
// is stepped.
cAITaskJobPrim* addStep(cAITask& task, cAITestWork& work) {
  auto* prim = new cAITaskJobPrim;
  prim->set(&work, &cAITestWork::step);
  task.getJobList()->push(prim);
  task.setCurrentJob(prim);
  return prim;
}

}  // namespace

TEST(cAITask, ANewTask) {
  cAITask task;
  EXPECT_EQ(task.getTaskStatus(), 0u);
  EXPECT_FALSE(task.isDone());
  EXPECT_EQ(task.getMode(), 0u);
  // The bit pattern of the largest finite f32, compared as bits so that no rounding or printing
  // can hide a difference.
  EXPECT_EQ(std::bit_cast<u32>(task.getTaskAllowTime()), 0x7f7fffffu);
  EXPECT_EQ(task.getCurrentJob(), nullptr);
}

TEST(cAITask, ModesAndTheDoneFlag) {
  struct Case {
    const char* what;
    u32 mode;
    bool withJob;
    bool doneBefore;
    u64 doneAt;
    u32 frames;
    bool finished;
    u64 steps;
  } cases[] = {
      {"mode 0 without a job never finishes", 0, false, false, 0, 5, false, 0},
      {"mode 0 with the flag set finishes at once", 0, false, true, 0, 1, true, 0},
      {"mode 0 steps once a frame until done", 0, true, false, 3, 3, true, 3},
      {"mode 0 not yet done", 0, true, false, 3, 2, false, 2},
      {"mode 1 waits without stepping", 1, true, false, 1, 4, false, 0},
      {"mode 1 with the flag", 1, true, true, 0, 1, true, 0},
      {"mode 2 never finishes", 2, true, true, 0, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cAITask task;
    cAITestWork work;
    work.mTask = &task;
    work.mDoneAt = c.doneAt;
    task.setMode(c.mode);
    task.setCallback(&work, &cAITestWork::finished);
    if (c.withJob) addStep(task, work);
    if (c.doneBefore) task.setDone(true);
    // The callback, job and flag are all in place before the first frame. In the row with doneAt
    // 3, frames one and two only count; the third sets the flag, and the task finishes in that
    // same frame.
    for (u32 f = 0; f < c.frames; ++f) task.jobStep(0);
    EXPECT_EQ(task.getTaskStatus(), c.finished ? 3u : 0u);
    EXPECT_EQ(work.mFinished, c.finished ? 1u : 0u);
    EXPECT_EQ(work.mSteps, c.steps);
  }
}

TEST(cAITask, AFinishedTaskFinishesAgainEachFrame) {
  cAITask task;
  cAITestWork work;
  task.setCallback(&work, &cAITestWork::finished);
  task.setDone(true);
  // Finishing doesn't clear the done flag, so three frames give three callbacks. A callback that
  // must act once has to see to that itself.
  for (int i = 0; i < 3; ++i) task.jobStep(0);
  EXPECT_EQ(work.mFinished, 3u);
  EXPECT_EQ(task.getTaskStatus(), 3u);
}

TEST(cAITask, TheBudgetSaturatesAndBoundsTheStepsOfAFrame) {
  constexpr f32 kMax = std::numeric_limits<f32>::max();
  struct Budget {
    f32 allow;
    u64 scale;
    u64 steps;
  } budgets[] = {{kMax, 0, 0},          {kMax, 1, ~u64(0)}, {kMax, ~u64(0), ~u64(0)},
                 {2.5f, 2, 5},          {0.5f, 1, 0},       {-3.0f, 4, 0},
                 {std::numeric_limits<f32>::quiet_NaN(), 1, 0}, {std::numeric_limits<f32>::infinity(), 1, ~u64(0)}};
  // The budget is allow times scale with the fraction dropped: 2.5 x 2 gives 5, 0.5 x 1 gives 0.
  // Negative and NaN give 0, and products too big for u64 stop at its maximum.
  for (const Budget& b : budgets)
    EXPECT_EQ(cAITask::stepBudget(b.allow, b.scale), b.steps) << b.allow << " x " << b.scale;

  sAI ai;
  cAITask task;
  cAITestWork work;
  addStep(task, work);
  task.setTaskAllowTime(4.0f);
  // runSteps() takes the scale from the live system, so ai must exist first: 4.0 x 1 allows four
  // steps.
  ai.setTaskStepScale(1);
  EXPECT_FALSE(task.runSteps());  // never done: four steps, then the frame goes on
  EXPECT_EQ(work.mSteps, 4u);
  work.mTask = &task;
  // mSteps still stands at 4 from the last call, so 6 is reached on the second step and the other
  // two steps of the budget go unused.
  work.mDoneAt = 6;
  EXPECT_TRUE(task.runSteps());  // done on the second step of this frame
  EXPECT_EQ(work.mSteps, 6u);
}

TEST(cAITask, TheSystemListsTasksWithoutOwningThem) {
  sAI ai;
  auto* a = new cAITask;
  // Declared after ai, so it's destroyed first and the system is still there when the task goes.
  cAITask b;
  EXPECT_TRUE(ai.addTask(a));
  EXPECT_FALSE(ai.addTask(a));
  EXPECT_TRUE(ai.addTask(&b));
  EXPECT_EQ(ai.getFirstTask(), a);
  delete a;  // takes itself out
  EXPECT_EQ(ai.getFirstTask(), &b);
  EXPECT_TRUE(ai.removeTask(&b));
  EXPECT_FALSE(ai.removeTask(&b));
  EXPECT_EQ(ai.getFirstTask(), nullptr);
  EXPECT_FALSE(ai.addTask(nullptr));
}

TEST(cAITask, WithoutAMainSystemTheUpdateStepsTasksInPlace) {
  sAI ai;
  cAITask task;
  cAITestWork work;
  work.mTask = &task;
  work.mDoneAt = 2;
  task.setCallback(&work, &cAITestWork::finished);
  addStep(task, work);
  ai.addTask(&task);
  ai.update();
  ai.update();
  EXPECT_EQ(work.mSteps, 2u);
  // One callback also shows that each update made one step: had the first update made both, the
  // second would have finished the task again.
  EXPECT_EQ(work.mFinished, 1u);
}
