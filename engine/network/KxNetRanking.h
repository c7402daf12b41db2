#pragma once
// The ranking (leaderboard) back end of one service context: submissions and
// score loads run as jobs of its own queue against the platform's ranking
// functions, loaded scores land in a fixed list of 100 records, and every
// outcome goes to one listener. It is one of its context's listeners while
// both live; a context that goes first detaches it, and the back end then
// turns fatal at its next update.
#include "engine/network/KxNetJob.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/KxNetUniqueId.h"

class KxNetServiceContext;

// Job kinds.
enum : s32 {
  KX_NET_JOB_RANKING_SUBMIT = 0x901,         // records, count
  KX_NET_JOB_RANKING_LOAD_BY_RANK = 0x902,   // board, first rank, count
  KX_NET_JOB_RANKING_LOAD_PLAYERS = 0x903,   // board, ids, count
  KX_NET_JOB_RANKING_QUERY = 0x905,          // four values, not read
};

// Fatal numbers.
enum : u32 {
  KX_NET_FATAL_RANKING_NO_RECORDS = 0x80090002,  // also a bad count, native status 9 or 10
  KX_NET_FATAL_RANKING_STATUS_3 = 0x80090003,
  KX_NET_FATAL_RANKING_SHUT_DOWN = 0x80090006,
  KX_NET_FATAL_RANKING_NO_CONTEXT = 0x80090008,  // also native status 11
  KX_NET_FATAL_RANKING_FAILED = 0x80090012,
  KX_NET_FATAL_RANKING_STATUS_7 = 0x80090031,
};

class KxNetRankingListener;

class KxNetRanking : public KxNetObject, public KxNetJobHandler {
  KX_DECLARE_DTI(KxNetRanking)
 public:
  static constexpr s32 SCORE_MAX = 100;
  static constexpr s32 OPTION_MAX = 8;
  static constexpr u32 NAME_SIZE = 32;
  static constexpr u32 BOARD_NAME_SIZE = 101;
  // How long destruction waits for aborted jobs to report, and the pump's step.
  static constexpr u32 DRAIN_LIMIT_MS = 2000;
  static constexpr u32 DRAIN_STEP_MS = 17;

  enum ReportState : s32 { REPORT_RUNNING = 0, REPORT_FATAL_SEEN = 1, REPORT_FATAL_REPORTED = 2, REPORT_FINISHED = 3 };

  struct Option {
    u8 mKind = 0;
    s64 mInt64 = 0;
  };

  class Score : public KxNetObject {
    KX_DECLARE_DTI(Score)
   public:
    Score() = default;
    ~Score() override = default;
    void registerProperties(KxPropertyList* list) override;
    void reset();

    KxNetUniqueId mUniqueId;
    char mName[NAME_SIZE] = {};  // always terminated
    s32 mRank = 0;
    s64 mScore = 0;
    s32 mOptionNum = 0;
    Option mOption[OPTION_MAX];
  };

  class ScoreList : public KxNetObject {
   public:
    void registerProperties(KxPropertyList* list) override;
    void reset();
    s32 getNum() const { return s32(mNum); }
    const Score* getAt(s32 index) const { return index >= 0 && u32(index) < mNum ? &mScores[index] : nullptr; }

    u32 mFirst = 0;
    u32 mNum = 0;
    u32 mNum2 = 0;
    Score mScores[SCORE_MAX];
  };

  // One score to submit, on the board it names.
  struct Submission {
    u32 mBoardId = 0;
    s64 mScore = 0;
  };

  // What a query gives: nothing so far.
  struct Answer {
    s32 mNum = 0;
  };

  explicit KxNetRanking(KxNetServiceContext* context = nullptr);
  ~KxNetRanking() override;
  void registerProperties(KxPropertyList* list) override;

  // Each posts its job with an answer wanted; out (when given) gets the
  // sequence, 0 when the queue is full. Counts are checked when the job runs.
  void submitScores(u32* out, const Submission* records, s32 count);
  void loadScoresByRank(u32* out, u32 boardId, u32 first, s32 count);
  void loadScoresOfPlayers(u32* out, u32 boardId, const KxNetUniqueId* ids, s32 count);
  void query(u32* out, u64 a, u64 b, u64 c, u64 d);

  void setListener(KxNetRankingListener* listener);
  void clearListener();
  KxNetRankingListener* getListener() const;

  // Once a frame, from the ranking service.
  void update();

  // The context is going away: every living back end of it forgets it.
  static void forgetServiceContext(const KxNetServiceContext* context);
  KxNetServiceContext* getServiceContext() const;
  KxNetJobQueue* getQueue() { return &mQueue; }
  s32 getReportState() const { return mReportState; }
  bool isDestroying() const { return mIsDestroying; }
  const char* getBoardName() const { return mBoardName; }
  const ScoreList& getScoreList() const { return mScoreList; }

  // The platform's board: text A then the board ID in decimal, cut to 101 bytes.
  static void makeBoardName(char* out, const char* prefix, u32 boardId);

  // ---- the job handler ----
  bool canStart(KxNetJob* job) override;
  s32 start(KxNetJob* job) override;
  s32 updateJob(KxNetJob* job) override;
  void onJobFinish(KxNetJob* job) override;
  void onJobError(KxNetJob* job) override;

 private:
  // The failure phases.
  static constexpr s32 SUBMIT_FAILED = 5;
  static constexpr s32 LOAD_FAILED = 4;

  // One step; wait says the job waits for the next frame.
  s32 stepSubmit(KxNetJob* job, bool* wait);
  s32 stepLoad(KxNetJob* job, bool* wait);
  s32 stepQuery(KxNetJob* job);
  // 0 while the platform is busy, 1 on success, -1 with the job's fatal
  // record set from the native status.
  s32 poll(KxNetJob* job, native::network::RankingRequest* request);
  void buildBoardName(u32 boardId);
  void copyResults();
  // The load's native state, when that job made it.
  void freeNative(const KxNetJob* job);
  // The record that reports a job's failure: the back end's when it is
  // fatal, else the job's.
  void failureRecord(const KxNetJob* job, Fatal* out) const;
  template <class F>
  void tell(F f);
  void detachServiceContext(const KxNetServiceContext* context);

  KxNetServiceContext* mpServiceContext;
  KxNetJobQueue mQueue;
  KxNetRankingListener* mpListener = nullptr;
  s32 mReportState = REPORT_RUNNING;
  bool mIsDestroying = false;
  s32 mSubmission = 0;
  char mBoardName[BOARD_NAME_SIZE] = {};
  native::network::RankingEntry* mpNativeEntries = nullptr;
  s32 mNativeEntryNum = 0;
  s32 mNativeEntryRoom = 0;
  // The player texts of a 0x903 load, while it waits on the platform.
  char (*mpPlayerTexts)[KxNetUniqueId::TEXT_SIZE] = nullptr;
  const char** mpPlayerList = nullptr;
  const KxNetJob* mpNativeOwner = nullptr;
  native::network::RankingRequest mSubmitRequest;
  native::network::RankingRequest mLoadRequest;
  ScoreList mScoreList;
};

// seq is the job's sequence number, error a fatal record. Calls come under
// the back end's lock.
class KxNetRankingListener {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~KxNetRankingListener() = default;
  virtual void onClosed() {}
  virtual void onFinished() {}
  virtual void onFatal(const Fatal* /*error*/) {}
  virtual void onSubmitted(u32 /*seq*/) {}
  virtual void onSubmitFailed(u32 /*seq*/, const Fatal* /*error*/) {}
  virtual void onScoresLoaded(u32 /*seq*/, const KxNetRanking::ScoreList* /*list*/) {}
  virtual void onLoadFailed(u32 /*seq*/, const Fatal* /*error*/) {}
  virtual void onQueryAnswered(u32 /*seq*/, const KxNetRanking::Answer* /*answer*/) {}
  virtual void onQueryFailed(u32 /*seq*/, const Fatal* /*error*/) {}
};
