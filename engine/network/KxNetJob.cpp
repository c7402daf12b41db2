/*
 * Holds posted jobs in a fixed array of slots and moves them from waiting to running to finished,
 * asking the handler at each stage. Posting only fills a slot and calls the handler's start; the
 * other work happens in update, which the owner must keep calling. Finished jobs stay in their
 * slots until the walk is over and are then deleted together. The queue's lock is held during
 * handler calls, and those may call back into the queue.
 */
#include "engine/network/KxNetJob.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"

std::atomic<u32> KxNetJob::sNextSequence{1};

u32 KxNetJob::takeSequence() {
  // 0 is never given: a counter that reads 0 gives 1 and moves on to 2.
  u32 seen = sNextSequence.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so two threads never take the same value. After 0xffffffff is
  // given the counter wraps to 0, and the next caller gets 1.
  for (;;) {
    const u32 given = seen == 0 ? 1 : seen;
    if (sNextSequence.compare_exchange_weak(seen, given + 1, std::memory_order_relaxed)) return given;
  }
}

KxNetJob::KxNetJob(s32 id) : mId(id), mSequence(takeSequence()) {}

KxNetJob::~KxNetJob() { std::fill(std::begin(mResults), std::end(mResults), 0); }

void KxNetJob::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_S32>("mId", this, &mId);
  list->addField<KX_PROP_U32>("mSequence", this, &mSequence);
  list->addField<KX_PROP_S32>("mStatus", this, &mStatus);
  list->addField<KX_PROP_S32>("mArgumentNum", this, &mArgumentNum);
  list->addField<KX_PROP_S32>("mPhase", this, &mPhase);
  list->addField<KX_PROP_S64>("mStartTime", this, &mStartTime);
  list->addField<KX_PROP_S64>("mLimitTime", this, &mLimitTime);
  list->addAccessor<KX_PROP_BOOL>("mIsAbort", this, &KxNetJob::isAbort, nullptr, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mIsNeedAnswer", this, &mIsNeedAnswer);
  list->addField<KX_PROP_BOOL>("mIsFinalize", this, &mIsFinalize);
  list->addField<KX_PROP_BOOL>("mIsReentrant", this, &mIsReentrant);
  list->addField<KX_PROP_BOOL>("mIsMove", this, &mIsMove);
}

// ---- the queue ----

KxNetJobQueue::~KxNetJobQueue() {
  Scope scope(this);
  for (KxNetJob*& job : mpJobs) {
    if (!job) continue;
    finish(job);
    delete job;
    job = nullptr;
  }
}

void KxNetJobQueue::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsFinished", this, &mIsFinished);
}

// With no free slot the job is dropped and out stays 0, which is never a real sequence number.
// Asking for 3 arguments but giving 1 stores that one and two zeros.
void KxNetJobQueue::postList(u32* out, s32 id, u32 flags, s32 argumentNum, const u64* arguments, s32 given) {
  auto* job = new KxNetJob(id);
  if (out) *out = 0;
  Scope scope(this);
  KxNetJob** slot = std::find(std::begin(mpJobs), std::end(mpJobs), nullptr);
  if (slot == std::end(mpJobs)) {
    delete job;
    return;
  }
  *slot = job;
  const s32 n = std::clamp(argumentNum, 0, KxNetJob::ARGUMENT_MAX);
  for (s32 i = 0; i < n; ++i) job->mArguments[i] = i < given ? arguments[i] : 0;
  job->mArgumentNum = n;
  job->mStatus = KxNetJob::STATUS_WAITING;
  job->mIsNeedAnswer = (flags & KxNetJob::FLAG_NEED_ANSWER) != 0;
  job->mIsFinalize = (flags & KxNetJob::FLAG_FINALIZE) != 0;
  job->mIsReentrant = (flags & KxNetJob::FLAG_REENTRANT) != 0;
  if (mpHandler && mpHandler->start(job) < 0) job->mStatus = KxNetJob::STATUS_FAILED;
  if (out) *out = job->mSequence;
}

void KxNetJobQueue::update() {
  Scope scope(this);
  s32 seen[SLOT_MAX];
  s32 seenCount = 0;
  for (s32 i = 0; i < SLOT_MAX; ++i) {
    KxNetJob* job = mpJobs[i];
    if (!mpHandler || !job) continue;
    // A job that is not reentrant is passed over while an earlier slot holds the same id, even if
    // that one is still waiting, so jobs of one kind run one after another in posting order.
    if (!job->mIsReentrant && std::find(seen, seen + seenCount, job->mId) != seen + seenCount) continue;
    seen[seenCount++] = job->mId;
    switch (job->mStatus) {
      case KxNetJob::STATUS_FAILED:
        mpHandler->onJobError(job);
        finish(job);
        break;
      case KxNetJob::STATUS_WAITING:
        // A job the handler turns down stays waiting and is asked about again in the next update.
        if (!mpHandler->canStart(job)) break;
        job->mStatus = KxNetJob::STATUS_RUNNING;
        [[fallthrough]];
      case KxNetJob::STATUS_RUNNING: {
        const s32 r = mpHandler->updateJob(job);
        job->mIsMove = true;
        if (r != 0) finish(job);
        break;
      }
      default: break;
    }
  }
  for (KxNetJob*& job : mpJobs) {
    if (job && job->mStatus == KxNetJob::STATUS_FINISHED) {
      delete job;
      job = nullptr;
    }
  }
  // Closes the gaps but keeps the order, which the same-id check above relies on.
  std::stable_partition(std::begin(mpJobs), std::end(mpJobs), [](KxNetJob* j) { return j != nullptr; });
}

void KxNetJobQueue::finish(KxNetJob* job) {
  if (!job) return;
  Scope scope(this);
  job->mStatus = KxNetJob::STATUS_FINISHED;
  if (mpHandler) mpHandler->onJobFinish(job);
  // Only a job that had at least one updateJob step changes mIsFinished; one refused at its start
  // leaves it as it was.
  if (job->mIsMove) mIsFinished = !job->mIsFinalize;
}

bool KxNetJobQueue::isBusy() const {
  Scope scope(this);
  return getJobCount() > 0;
}

s32 KxNetJobQueue::getJobCount() const {
  Scope scope(this);
  return s32(std::count_if(std::begin(mpJobs), std::end(mpJobs), [](KxNetJob* j) { return j != nullptr; }));
}

// Waiting jobs do not count, so a handler can ask this from canStart without finding the job it is
// deciding on.
bool KxNetJobQueue::isRunning(s32 id) const {
  Scope scope(this);
  return std::any_of(std::begin(mpJobs), std::end(mpJobs), [id](KxNetJob* j) {
    return j && j->mId == id && j->mStatus == KxNetJob::STATUS_RUNNING;
  });
}

// Only sets the flag; the job keeps its slot until the handler notices the flag and ends it.
void KxNetJobQueue::abort(u32 sequence) {
  Scope scope(this);
  for (KxNetJob* j : mpJobs)
    if (j && j->mSequence == sequence) j->setAbort();
}

void KxNetJobQueue::abortAll() {
  Scope scope(this);
  for (KxNetJob* j : mpJobs)
    if (j) j->setAbort();
}

// An index outside the job's arguments reads as 0, the same as a stored 0, so callers cannot tell
// the two apart.
u64 KxNetJobQueue::getArgument(const KxNetJob* job, s32 index) {
  if (!job || index < 0 || index >= job->mArgumentNum) return 0;
  return job->mArguments[index];
}
