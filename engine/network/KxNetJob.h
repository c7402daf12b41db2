#pragma once
// Long operations of the network library run as jobs. An owner posts a job
// into its queue and gets a sequence number back at once; once a frame the
// queue offers each job to the owner's handler, which says when it may start,
// advances it step by step (mPhase) and says when it is finished or failed.
// Finished jobs are deleted by the queue.
#include <atomic>

#include "engine/network/KxNetObject.h"

class KxNetJob : public KxNetObject {
 public:
  static constexpr s32 ARGUMENT_MAX = 8;
  static constexpr s32 RESULT_MAX = 8;

  enum Status : s32 { STATUS_NEW = 0, STATUS_WAITING = 1, STATUS_RUNNING = 2, STATUS_FINISHED = 3, STATUS_FAILED = 4 };
  // Option flags of post.
  enum : u32 { FLAG_NEED_ANSWER = 1u << 0, FLAG_FINALIZE = 1u << 1, FLAG_REENTRANT = 1u << 2 };

  explicit KxNetJob(s32 id);
  ~KxNetJob() override;
  void registerProperties(KxPropertyList* list) override;

  s32 getId() const { return mId; }
  u32 getSequence() const { return mSequence; }
  s32 getStatus() const { return mStatus; }
  void setStatus(s32 status) { mStatus = status; }
  s32 getArgumentNum() const { return mArgumentNum; }
  s32 getPhase() const { return mPhase; }
  void setPhase(s32 phase) { mPhase = phase; }
  bool isAbort() const { return mIsAbort.load(std::memory_order_acquire); }
  void setAbort() { mIsAbort.store(true, std::memory_order_release); }
  bool isNeedAnswer() const { return mIsNeedAnswer; }
  void setNeedAnswer(bool on) { mIsNeedAnswer = on; }
  bool isFinalize() const { return mIsFinalize; }
  bool isReentrant() const { return mIsReentrant; }
  bool isMove() const { return mIsMove; }
  void setMove() { mIsMove = true; }

  u32 getWord() const { return mWord; }
  void setWord(u32 word) { mWord = word; }
  u64 getResult(s32 index) const { return index >= 0 && index < RESULT_MAX ? mResults[index] : 0; }
  void setResult(s32 index, u64 value) {
    if (index >= 0 && index < RESULT_MAX) mResults[index] = value;
  }
  s64 getStartTime() const { return mStartTime; }
  void setStartTime(s64 t) { mStartTime = t; }
  s64 getLimitTime() const { return mLimitTime; }
  void setLimitTime(s64 t) { mLimitTime = t; }

  // The process-wide counter that numbers new jobs; for tests that start it
  // near its wrap.
  static void setNextSequence(u32 value) { sNextSequence.store(value, std::memory_order_relaxed); }
  static u32 peekNextSequence() { return sNextSequence.load(std::memory_order_relaxed); }

 private:
  friend class KxNetJobQueue;
  static u32 takeSequence();

  s32 mId;
  u32 mSequence;
  s32 mStatus = STATUS_NEW;
  s32 mArgumentNum = 0;
  u64 mArguments[ARGUMENT_MAX] = {};
  u32 mWord = 0;
  u64 mResults[RESULT_MAX] = {};
  s32 mPhase = 0;
  s64 mStartTime = 0;
  s64 mLimitTime = 0;
  // Set by abort from any thread; the handlers read it.
  std::atomic<bool> mIsAbort{false};
  bool mIsNeedAnswer = false;
  bool mIsFinalize = false;
  bool mIsReentrant = false;
  bool mIsMove = false;

  // Queues post from several threads: one atomic counter for all of them.
  static std::atomic<u32> sNextSequence;
};

// What an owner of a job queue implements.
class KxNetJobHandler {
 public:
  virtual ~KxNetJobHandler() = default;
  virtual bool canStart(KxNetJob* job) = 0;
  // Negative refuses the job.
  virtual s32 start(KxNetJob* job) = 0;
  // 0 not yet, positive finished, negative failed.
  virtual s32 updateJob(KxNetJob* job) = 0;
  virtual void onJobFinish(KxNetJob* job) = 0;
  // A job refused at start.
  virtual void onJobError(KxNetJob* job) = 0;
};

class KxNetJobQueue : public KxNetObject {
 public:
  static constexpr s32 SLOT_MAX = 8;

  explicit KxNetJobQueue(KxNetJobHandler* handler = nullptr) : mpHandler(handler) {}
  ~KxNetJobQueue() override;
  void registerProperties(KxPropertyList* list) override;

  void setHandler(KxNetJobHandler* handler) { mpHandler = handler; }

  // Arguments are pointer-sized values; at most eight are kept. out (when
  // given) gets the job's sequence number, or 0 when the queue is full.
  template <class... Args>
  void post(u32* out, s32 id, u32 flags, s32 argumentNum, Args... args) {
    const u64 values[] = {0, u64(args)...};
    postList(out, id, flags, argumentNum, values + 1, s32(sizeof...(Args)));
  }
  // The same with the arguments in an array of `given` values.
  void postList(u32* out, s32 id, u32 flags, s32 argumentNum, const u64* arguments, s32 given);

  void update();
  void finish(KxNetJob* job);
  bool isBusy() const;
  bool isRunning(s32 id) const;
  void abort(u32 sequence);
  // Aborts every queued job.
  void abortAll();
  static u64 getArgument(const KxNetJob* job, s32 index);

  bool isFinished() const { return mIsFinished; }
  // The job in slot i (slots are packed at the front), for owners and tests.
  KxNetJob* getJob(s32 slot) const { return slot >= 0 && slot < SLOT_MAX ? mpJobs[slot] : nullptr; }
  s32 getJobCount() const;

 private:
  KxNetJobHandler* mpHandler;
  KxNetJob* mpJobs[SLOT_MAX] = {};
  bool mIsFinished = false;
};
