// Jobs and their queue: slots, arguments, the same-id rule, refused starts,
// the finished flag and the sequence numbers every queue shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/KxNetJob.h"
#include "engine/network/KxNetMemberInfo.h"

namespace {

// Starts what it is told, finishes a job after `steps` updates of it.
class RecordingHandler : public KxNetJobHandler {
 public:
  // Logs the question even when the answer is no, so a test can tell a job that was asked and
  // refused from one the queue passed over.
  bool canStart(KxNetJob* job) override {
    log.push_back("canStart " + std::to_string(job->getSequence()));
    return allowStart;
  }
  s32 start(KxNetJob*) override { return startResult; }
  // The job's own phase serves as the step counter. With steps at 2, a job starting in phase 0
  // goes to 1 and gets 0 back, which keeps it running; the next call reaches 2 and returns
  // updateResult.
  s32 updateJob(KxNetJob* job) override {
    log.push_back("update " + std::to_string(job->getSequence()));
    job->setPhase(job->getPhase() + 1);
    return job->getPhase() >= steps ? updateResult : 0;
  }
  void onJobFinish(KxNetJob* job) override { log.push_back("finish " + std::to_string(job->getSequence())); }
  void onJobError(KxNetJob* job) override { log.push_back("error " + std::to_string(job->getSequence())); }

  // Hands the lines over and leaves the log empty, so an expectation covers just the callbacks
  // since the previous take.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  bool allowStart = true;
  s32 startResult = 0;
  s32 steps = 1;
  s32 updateResult = 1;
  std::vector<std::string> log;
};

// Must build the same text as the handler's log lines, or the comparisons below fail.
std::string seq(const char* what, u32 sequence) { return std::string(what) + " " + std::to_string(sequence); }

}  // namespace

TEST(KxNetJobQueueTest, ArgumentsKeepAtMostEightAndOutsideIndexesReadZero) {
  struct Case {
    s32 count;
    s32 kept;
  };
  // A count of 10 is cut to 8 and a count of -2 is kept as 0.
  const Case cases[] = {{10, 8}, {8, 8}, {3, 3}, {0, 0}, {-2, 0}};
  for (const Case& c : cases) {
    KxNetJobQueue queue;
    const u64 values[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    u32 out = 0;
    queue.postList(&out, 0x901, 0, c.count, values, 10);
    KxNetJob* job = queue.getJob(0);
    ASSERT_NE(job, nullptr) << c.count;
    EXPECT_NE(out, 0u);
    EXPECT_EQ(job->getArgumentNum(), c.kept) << c.count;
    // Runs past both ends. With a count of 3, indexes 3 to 7 would fit a full job but were not
    // posted, so they must read 0 just like -1, 8 and 9.
    for (s32 i = -1; i <= 9; ++i) {
      const u64 want = i >= 0 && i < c.kept ? values[i] : 0;
      EXPECT_EQ(KxNetJobQueue::getArgument(job, i), want) << c.count << " index " << i;
    }
  }
  KxNetJobQueue queue;
  // A null sequence pointer is allowed and the job is still queued. The 2 is the argument count,
  // so 7 is argument 0 and 9 is argument 1.
  queue.post(nullptr, 0x902, KxNetJob::FLAG_NEED_ANSWER | KxNetJob::FLAG_REENTRANT, 2, 7, 9);
  const KxNetJob* job = queue.getJob(0);
  EXPECT_EQ(KxNetJobQueue::getArgument(job, 1), 9u);
  EXPECT_EQ(job->getStatus(), KxNetJob::STATUS_WAITING);
  EXPECT_TRUE(job->isNeedAnswer());
  EXPECT_TRUE(job->isReentrant());
  EXPECT_FALSE(job->isFinalize());
}

TEST(KxNetJobQueueTest, TheNinthJobIsRefusedWithSequenceZero) {
  RecordingHandler handler;
  handler.allowStart = false;
  KxNetJobQueue queue(&handler);
  for (int i = 0; i < 8; ++i) {
    u32 out = 0;
    queue.post(&out, 0x101 + i, 0, 0);
    EXPECT_NE(out, 0u);
  }
  // Starts at a value other than zero, so the check proves that a refused post writes 0 and does
  // not just leave the variable alone.
  u32 out = 123;
  queue.post(&out, 0x201, 0, 0);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(queue.getJobCount(), 8);
  // The refused job must not have pushed out one of the eight that were there first.
  for (int i = 0; i < 8; ++i) EXPECT_NE(queue.getJob(i)->getId(), 0x201);
}

TEST(KxNetJobQueueTest, TwoJobsOfOneIdRunOneAFrameUnlessReentrant) {
  RecordingHandler handler;
  KxNetJobQueue queue(&handler);
  u32 a = 0, b = 0;
  queue.post(&a, 0x403, 0, 0);
  queue.post(&b, 0x403, 0, 0);
  queue.update();
  // The second job is not even asked whether it can start, although the first has already finished
  // in this same frame. The id stays taken until the next update.
  EXPECT_EQ(handler.take(), (std::vector<std::string>{seq("canStart", a), seq("update", a), seq("finish", a)}));
  ASSERT_EQ(queue.getJobCount(), 1);
  EXPECT_EQ(queue.getJob(0)->getSequence(), b);  // packed to the front
  queue.update();
  EXPECT_EQ(handler.take(), (std::vector<std::string>{seq("canStart", b), seq("update", b), seq("finish", b)}));
  EXPECT_FALSE(queue.isBusy());

  queue.post(&a, 0x403, 0, 0);
  queue.post(&b, 0x403, KxNetJob::FLAG_REENTRANT, 0);
  queue.update();
  // The second job carries the reentrant flag, so both go through canStart, update and finish in
  // one frame: two jobs with three lines each make 6.
  EXPECT_EQ(handler.take().size(), 6u);
  EXPECT_FALSE(queue.isBusy());
}

TEST(KxNetJobQueueTest, ARefusedStartFailsAtOnceAndIsReportedInTheNextUpdate) {
  RecordingHandler handler;
  handler.startResult = -1;
  KxNetJobQueue queue(&handler);
  u32 s = 0;
  queue.post(&s, 0x404, 0, 0);
  EXPECT_NE(s, 0u);
  // The refusal comes from start(), which runs inside post(). The caller still gets a sequence
  // number, and the failed job keeps its slot until an update has reported it.
  EXPECT_EQ(queue.getJob(0)->getStatus(), KxNetJob::STATUS_FAILED);
  queue.update();
  // A job that failed at its start is neither asked nor updated again; the error is reported
  // before the finish.
  EXPECT_EQ(handler.take(), (std::vector<std::string>{seq("error", s), seq("finish", s)}));
  EXPECT_FALSE(queue.isBusy());
}

TEST(KxNetJobQueueTest, RunningFailingAndAbortedJobs) {
  RecordingHandler handler;
  handler.steps = 2;
  // With two steps, the first update returns 0 and the job goes on running; the second returns -1
  // and ends it.
  handler.updateResult = -1;
  KxNetJobQueue queue(&handler);
  u32 s = 0;
  queue.post(&s, 0x405, 0, 0);
  EXPECT_FALSE(queue.isRunning(0x405));
  queue.update();
  EXPECT_TRUE(queue.isRunning(0x405));
  EXPECT_TRUE(queue.getJob(0)->isMove());
  // Abort goes by sequence number, and no queued job has s + 1, so nothing may be marked.
  queue.abort(s + 1);
  EXPECT_FALSE(queue.getJob(0)->isAbort());
  // Abort just marks the job. It stays in slot 0 until the next update deals with it.
  queue.abort(s);
  EXPECT_TRUE(queue.getJob(0)->isAbort());
  queue.update();  // a failed step finishes the job as well
  EXPECT_FALSE(queue.isBusy());

  handler.allowStart = false;
  queue.post(&s, 0x406, 0, 0);
  queue.update();
  queue.update();
  // However often canStart says no, the job waits in its slot and does not count as running.
  EXPECT_EQ(queue.getJob(0)->getStatus(), KxNetJob::STATUS_WAITING);
  EXPECT_FALSE(queue.isRunning(0x406));
}

TEST(KxNetJobQueueTest, TheFinishedFlagFollowsTheLastMovedJob) {
  struct Case {
    u32 flags;
    bool moved;
    bool finished;
  };
  // The finalize job does run, yet the finished flag stays false after it. The refused job leaves
  // the flag false for another reason: its updateJob was never reached.
  const Case cases[] = {
      {0, true, true},
      {KxNetJob::FLAG_FINALIZE, true, false},
      {0, false, false},  // refused at start: never moved
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    handler.startResult = c.moved ? 0 : -1;
    KxNetJobQueue queue(&handler);
    queue.post(nullptr, 0x101, c.flags, 0);
    queue.update();
    EXPECT_EQ(queue.isFinished(), c.finished) << c.flags << " " << c.moved;
  }
}

TEST(KxNetJobQueueTest, DestructionFinishesWhatIsQueued) {
  RecordingHandler handler;
  handler.allowStart = false;
  u32 a = 0, b = 0;
  {
    // The queue calls the handler from its destructor, so the handler is declared outside this
    // block and outlives it.
    KxNetJobQueue queue(&handler);
    queue.post(&a, 0x101, 0, 0);
    queue.post(&b, 0x102, 0, 0);
    // Empties the log, so the lines checked below come from the destructor alone.
    handler.take();
  }
  // Both jobs are still waiting at this point. They are finished in slot order and get no error
  // line.
  EXPECT_EQ(handler.take(), (std::vector<std::string>{seq("finish", a), seq("finish", b)}));
}

TEST(KxNetJobTest, SequencesContinueAcrossQueuesAndSkipZeroOnTheWrap) {
  KxNetJobQueue first, second;
  std::set<u32> seen;
  for (int i = 0; i < 6; ++i) {
    u32 s = 0;
    (i % 2 ? second : first).post(&s, 0x101, 0, 0);
    EXPECT_TRUE(seen.insert(s).second);
    first.update();
    second.update();
  }
  // Puts the shared counter at its highest value. The first post takes 0xFFFFFFFF, the wrap to 0
  // is stepped over because 0 means a refused post, and the next two get 1 and 2.
  KxNetJob::setNextSequence(0xFFFFFFFFu);
  std::vector<u32> got;
  for (int i = 0; i < 3; ++i) {
    u32 s = 0;
    first.post(&s, 0x101 + i, 0, 0);
    got.push_back(s);
  }
  EXPECT_EQ(got, (std::vector<u32>{0xFFFFFFFFu, 1u, 2u}));
}

TEST(KxNetJobTest, QueuesOnTwoThreadsNeverShareASequence) {
  constexpr int kPerThread = 2000;
  std::vector<u32> got[2];
  // Handler, queue and result vector belong to one thread apiece, so the sequence counter is what
  // the two threads contend for.
  auto work = [&](int t) {
    RecordingHandler handler;
    KxNetJobQueue queue(&handler);
    for (int i = 0; i < kPerThread; ++i) {
      u32 s = 0;
      queue.post(&s, 0x201, 0, 0);
      got[t].push_back(s);
      // Finishes the job just posted. Without this the queue would be full after eight posts and
      // the later ones would get 0.
      queue.update();
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  std::set<u32> all(got[0].begin(), got[0].end());
  all.insert(got[1].begin(), got[1].end());
  // Two numbers that were the same would fall together in the set and leave fewer than 4000.
  EXPECT_EQ(all.size(), size_t(2 * kPerThread));
  EXPECT_EQ(all.count(0), 0u);
}

TEST(KxNetMemberInfoTest, CopyKeepsThirtyOneCharactersAndClearsEmptyEverything) {
  KxNetMemberInfo src;
  src.mFlag = 1;
  const u8 raw[KxNetUniqueId::DATA_SIZE] = {11, 0, 0, 0, 0, 0, 0, 42};
  src.mId.copyFrom(raw, sizeof raw);
  std::memset(src.mName, 'n', sizeof src.mName);  // no terminator
  src.mExtra[0] = 4;
  src.mExtra[1] = 5;
  KxNetMemberInfo dst;
  copyMemberInfo(&dst, &src);
  EXPECT_EQ(dst.mFlag, 1);
  EXPECT_TRUE(dst.mId.isSameId(&src.mId));
  // Building a string from mName reads up to the terminator, so this also proves that the copy
  // wrote one after the 31st character although the source had none.
  EXPECT_EQ(std::string(dst.mName), std::string(31, 'n'));
  EXPECT_EQ(dst.mExtra[1], 5);
  // A null on either side leaves the target untouched, which the check of mFlag below confirms.
  copyMemberInfo(&dst, nullptr);
  copyMemberInfo(nullptr, &src);
  EXPECT_EQ(dst.mFlag, 1);

  clearMemberInfo(&dst);
  clearMemberInfo(nullptr);
  EXPECT_EQ(dst.mFlag, 0);
  EXPECT_EQ(dst.mId.getKind(), 0);
  EXPECT_EQ(dst.mName[0], '\0');
  EXPECT_EQ(dst.mExtra[1], 0);

  auto list = std::make_unique<KxNetSearchResults>();
  list->mCount = 3;
  // Entry 31 lies far beyond the count of 3, so the checks below show that clearing covers the
  // entries themselves and does not stop at mCount.
  list->mEntries[31].mData[487] = 9;
  list->mEntries[31].mId.setIdText(3, "x");
  clearSearchResults(list.get());
  clearSearchResults(nullptr);
  EXPECT_EQ(list->mCount, 0);
  EXPECT_EQ(list->mEntries[31].mData[487], 0);
  EXPECT_EQ(list->mEntries[31].mId.getKind(), 0);
}
