/*
 * Runs a task's share of work for one frame and reports its end. The AI system calls the job step;
 * in step mode it runs the current primitive within a budget, in wait mode it only checks the done
 * flag, which other code sets. Once done, the status changes and the callback follows.
 */
#include "engine/ai/cAITask.h"

#include <cmath>

#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAITaskJobPrim, cAIObject, 0);
KX_DEFINE_DTI(cAITaskJobPrimList, cAIObject, 0);
KX_DEFINE_DTI(cAITask, cAIObject, 0);

cAITaskJobPrimList::~cAITaskJobPrimList() {
  for (cAITaskJobPrim* p = mpHead; p;) {
    cAITaskJobPrim* next = p->mpNext;
    delete p;
    p = next;
  }
  mpHead = nullptr;
}

bool cAITaskJobPrimList::push(cAITaskJobPrim* prim) {
  if (!prim) return false;
  cAITaskJobPrim** slot = &mpHead;
  for (; *slot; slot = &(*slot)->mpNext)
    if (*slot == prim) return false;
  prim->mpNext = nullptr;
  *slot = prim;
  return true;
}

cAITask::~cAITask() {
  if (mListed)
    if (sAI* ai = sAI::get()) ai->removeTask(this);
}

void cAITask::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mTaskStatus", this, &mTaskStatus, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_F32>("mTaskAllowTime", this, &mTaskAllowTime, KX_PROP_NO_TABLE);
}

void cAITask::jobStep(u32) {
  const bool finished = (mMode == MODE_WAIT && isDone()) || (mMode == MODE_STEP && runSteps());
  if (!finished) return;
  // The status is set first, so the callback already sees the task as finished.
  mTaskStatus = STATUS_FINISHED;
  if (mpCallbackObject && mCallback) (mpCallbackObject->*mCallback)();
}

// An allow time of 2.5 with a scale of 100 gives 250 steps; 0.004 gives 0.4 and so 0, which
// runSteps turns into one step.
u64 cAITask::stepBudget(f32 allowTime, u64 scale) {
  const f32 product = allowTime * f32(scale);
  if (!(product >= 1.0f)) return 0;  // also NaN
  // 2^64 is the first single-precision value past the range.
  if (product >= 18446744073709551616.0f) return ~u64(0);
  return u64(product);
}

bool cAITask::runSteps() {
  if (isDone()) return true;
  sAI* ai = sAI::get();
  const u64 budget = stepBudget(mTaskAllowTime, ai ? ai->getTaskStepScale() : 0);
  const u64 steps = budget ? budget : 1;
  for (u64 i = 0; i < steps; ++i) {
    if (mpCurrentJob) mpCurrentJob->step();
    if (isDone()) return true;
  }
  return isDone();
}
