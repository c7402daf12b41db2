/*
 * Turns ranking requests into queued jobs and steps them through the native layer. The request
 * methods only post; update takes over a fatal record of the service context, then lets the queue
 * call canStart, start and updateJob, and results or failures reach the single listener through
 * tell. A job keeps its position in its phase, but the request structures, buffers, board name and
 * score list belong to the object and are shared between jobs. Arrays passed to a request are kept
 * by address, so the caller must hold them until the job has read them.
 */
#include "engine/network/KxNetRanking.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetServiceContext.h"

KX_DEFINE_DTI(KxNetRanking, KxNetObject, 0);
KX_DEFINE_DTI_NAMED(KxNetRanking::Score, "KxNetRanking::Score", KxNetObject, 0);

namespace {

// Statuses 9 and 10 share one number and unlisted ones fall to the general failure; poll stores
// the raw status as the native code, so the difference is not lost.
u32 fatalOfStatus(s32 status) {
  switch (status) {
    case 3: return KX_NET_FATAL_RANKING_STATUS_3;
    case 7: return KX_NET_FATAL_RANKING_STATUS_7;
    case 9:
    case 10: return KX_NET_FATAL_RANKING_NO_RECORDS;
    case 11: return KX_NET_FATAL_RANKING_NO_CONTEXT;
    default: return KX_NET_FATAL_RANKING_FAILED;
  }
}

bool isRankingJob(s32 id) {
  return id == KX_NET_JOB_RANKING_SUBMIT || id == KX_NET_JOB_RANKING_LOAD_BY_RANK ||
         id == KX_NET_JOB_RANKING_LOAD_PLAYERS || id == KX_NET_JOB_RANKING_QUERY;
}

// A requester's count: 0 to the room, else refused.
bool countFits(s32 count) { return count >= 0 && count <= KxNetRanking::SCORE_MAX; }

// The living back ends, so that a context going away finds the ones that
// keep its address.
struct LiveRankings {
  std::mutex mutex;
  std::vector<KxNetRanking*> list;
};
LiveRankings& liveRankings() {
  static LiveRankings live;
  return live;
}

}  // namespace

// ---- the records ----

void KxNetRanking::Score::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_CLASS>("UniqueId", this, &mUniqueId);
  list->addField<KX_PROP_S32>("Rank", this, &mRank);
  list->addField<KX_PROP_S64>("Score", this, &mScore);
  list->addField<KX_PROP_S32>("OptionNum", this, &mOptionNum);
  static const char* const kKinds[OPTION_MAX] = {"mOption[0].mKind", "mOption[1].mKind", "mOption[2].mKind",
                                                 "mOption[3].mKind", "mOption[4].mKind", "mOption[5].mKind",
                                                 "mOption[6].mKind", "mOption[7].mKind"};
  static const char* const kValues[OPTION_MAX] = {"mOption[0].mInt64", "mOption[1].mInt64", "mOption[2].mInt64",
                                                  "mOption[3].mInt64", "mOption[4].mInt64", "mOption[5].mInt64",
                                                  "mOption[6].mInt64", "mOption[7].mInt64"};
  for (s32 i = 0; i < OPTION_MAX; ++i) {
    list->addField<KX_PROP_U8>(kKinds[i], this, &mOption[i].mKind);
    list->addField<KX_PROP_S64>(kValues[i], this, &mOption[i].mInt64);
  }
}

void KxNetRanking::Score::reset() {
  mUniqueId.clear();
  mRank = 0;
  mScore = 0;
  mOptionNum = 0;
  std::fill(std::begin(mOption), std::end(mOption), Option{});
  std::memset(mName, 0, sizeof mName);
}

void KxNetRanking::ScoreList::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mFirst", this, &mFirst);
  list->addField<KX_PROP_U32>("mNum", this, &mNum);
  list->addArray<KX_PROP_CLASS>("mScores", this, mScores, SCORE_MAX);
}

void KxNetRanking::ScoreList::reset() {
  mFirst = 0;
  mNum = 0;
  // Set together with mNum, here and in copyResults, but not registered as a property.
  mNum2 = 0;
  for (Score& s : mScores) s.reset();
}

// ---- the back end ----

KxNetRanking::KxNetRanking(KxNetServiceContext* context) : mpServiceContext(context), mQueue(this) {
  {
    LiveRankings& live = liveRankings();
    std::lock_guard<std::mutex> lock(live.mutex);
    // Listed before the context is joined, so forgetServiceContext can already find this object
    // when the context starts to know it.
    live.list.push_back(this);
  }
  if (mpServiceContext) mpServiceContext->addListener(this);
  mScoreList.reset();
}

KxNetRanking::~KxNetRanking() {
  mIsDestroying = true;
  if (mQueue.isBusy()) {
    // Set before the jobs are aborted, because failureRecord prefers the object's record to the
    // job's. An earlier fatal record stays and is reported instead.
    setFatal(s32(KX_NET_FATAL_RANKING_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
    // A load waiting on the platform would keep this waiting for ever:
    // aborted jobs fail at their next step, and the wait has a bound.
    mQueue.abortAll();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_LIMIT_MS);
    while (mQueue.isBusy() && std::chrono::steady_clock::now() < limit) {
      if (KxNetCore* core = KxNetCore::get()) core->update();
      update();
      // The sleep is skipped when this step emptied the queue, so destruction does not wait longer
      // than needed.
      if (mQueue.isBusy()) usleep(DRAIN_STEP_MS * 1000);
    }
  }
  // Told after the drain, so the failure answers sent during it reach the listener before the
  // close does.
  tell([](KxNetRankingListener* l) { l->onClosed(); });
  KxNetServiceContext* context = getServiceContext();
  if (context) context->removeListener(this);
  {
    LiveRankings& live = liveRankings();
    std::lock_guard<std::mutex> lock(live.mutex);
    // forgetServiceContext holds the same mutex for its whole walk, so this waits for a walk in
    // progress, and later walks no longer find the object. The object's own lock is not held here,
    // which keeps the order list first, object second.
    live.list.erase(std::remove(live.list.begin(), live.list.end(), this), live.list.end());
  }
  {
    Scope scope(this);
    mpServiceContext = nullptr;
  }
  mScoreList.reset();
  // Passing the owner itself makes the test in freeNative succeed, so the buffers go whichever job
  // holds them.
  freeNative(mpNativeOwner);
  // The queue finishes and deletes what is left; this handler is gone by then.
  mQueue.setHandler(nullptr);
}

void KxNetRanking::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mScoreList", this, &mScoreList);
}

void KxNetRanking::submitScores(u32* out, const Submission* records, s32 count) {
  // The count travels as a 64-bit value and is narrowed again in stepSubmit, so -1 arrives as -1
  // and is refused there. The records are read one at a time as the job advances and must stay
  // valid until it ends.
  mQueue.post(out, KX_NET_JOB_RANKING_SUBMIT, KxNetJob::FLAG_NEED_ANSWER, 2, records, s64(count));
}

void KxNetRanking::loadScoresByRank(u32* out, u32 boardId, u32 first, s32 count) {
  mQueue.post(out, KX_NET_JOB_RANKING_LOAD_BY_RANK, KxNetJob::FLAG_NEED_ANSWER, 3, boardId, first, s64(count));
}

void KxNetRanking::loadScoresOfPlayers(u32* out, u32 boardId, const KxNetUniqueId* ids, s32 count) {
  // The ids are turned into texts when the request is issued and not read after that; until then
  // the caller's array must stay valid.
  mQueue.post(out, KX_NET_JOB_RANKING_LOAD_PLAYERS, KxNetJob::FLAG_NEED_ANSWER, 3, boardId, ids, s64(count));
}

void KxNetRanking::query(u32* out, u64 a, u64 b, u64 c, u64 d) {
  mQueue.post(out, KX_NET_JOB_RANKING_QUERY, KxNetJob::FLAG_NEED_ANSWER, 4, a, b, c, d);
}

void KxNetRanking::setListener(KxNetRankingListener* listener) {
  Scope scope(this);
  mpListener = listener;
}

// tell holds the same lock during a callback, so with locking on a call from another thread
// returns only after a running callback has ended, and the old listener gets no further ones.
void KxNetRanking::clearListener() {
  Scope scope(this);
  mpListener = nullptr;
}

KxNetRankingListener* KxNetRanking::getListener() const {
  Scope scope(this);
  return mpListener;
}

KxNetServiceContext* KxNetRanking::getServiceContext() const {
  Scope scope(this);
  return mpServiceContext;
}

void KxNetRanking::forgetServiceContext(const KxNetServiceContext* context) {
  if (!context) return;
  LiveRankings& live = liveRankings();
  std::lock_guard<std::mutex> lock(live.mutex);
  // The list mutex is taken first and each object's lock inside detachServiceContext second;
  // taking them the other way round elsewhere could deadlock.
  for (KxNetRanking* r : live.list) r->detachServiceContext(context);
}

void KxNetRanking::detachServiceContext(const KxNetServiceContext* context) {
  Scope scope(this);
  if (mpServiceContext == context) mpServiceContext = nullptr;
}

// Holds the lock through the call so that another thread cannot swap the listener midway. The lock
// is recursive, so the callback may call this object again on the same thread. Without a listener
// the message is dropped.
template <class F>
void KxNetRanking::tell(F f) {
  Scope scope(this);
  if (mpListener) f(mpListener);
}

void KxNetRanking::update() {
  // The queue calls back into this object under its own lock, so the queue
  // is stepped and asked with this object's lock released: one lock order.
  {
    Scope scope(this);
    if (mpServiceContext) {
      // The context's record is copied only while this object has none, so its own first failure
      // is kept.
      if (mpServiceContext->isFatal() && !isFatal()) {
        Fatal record;
        mpServiceContext->getFatal(&record);
        setFatal(&record);
      }
    } else if (!isFatal()) {
      setFatal(s32(KX_NET_FATAL_RANKING_NO_CONTEXT), 0, KX_NET_NATIVE_NONE);
    }
    // The report state moves from running through seen and reported to finished. With an empty
    // queue one update can go the whole way, calling onFatal and then onFinished.
    if (isFatal() && mReportState == REPORT_RUNNING) mReportState = REPORT_FATAL_SEEN;
    if (mReportState == REPORT_FATAL_SEEN) {
      // Advanced before the listener is called, so an update made from inside the callback does
      // not report the fatal again.
      mReportState = REPORT_FATAL_REPORTED;
      Fatal record;
      getFatal(&record);
      tell([&](KxNetRankingListener* l) { l->onFatal(&record); });
    }
  }
  mQueue.update();
  const bool busy = mQueue.isBusy();
  Scope scope(this);
  // Waits for the queue to empty, so the answers of the remaining jobs come before onFinished.
  if (mReportState == REPORT_FATAL_REPORTED && !busy) {
    mReportState = REPORT_FINISHED;
    tell([](KxNetRankingListener* l) { l->onFinished(); });
  }
}

void KxNetRanking::makeBoardName(char* out, const char* prefix, u32 boardId) {
  if (!out) return;
  // Prefix "rank" and board 12 give "rank12"; a longer result is cut to fit with its terminator.
  // out must have room for BOARD_NAME_SIZE characters.
  std::snprintf(out, BOARD_NAME_SIZE, "%s%u", prefix ? prefix : "", boardId);
}

void KxNetRanking::buildBoardName(u32 boardId) {
  const KxNetNativeLayer* native = KxNetNativeLayer::get();
  makeBoardName(mBoardName, native ? native->getTextA() : "", boardId);
}

// Releases the load buffers only for the job that owns them. A load aborted before its first phase
// goes straight to the failure phase and calls this without being the owner; the test keeps it
// from freeing another load's buffers.
void KxNetRanking::freeNative(const KxNetJob* job) {
  if (job != mpNativeOwner) return;
  mpNativeOwner = nullptr;
  delete[] mpNativeEntries;
  mpNativeEntries = nullptr;
  mNativeEntryNum = 0;
  mNativeEntryRoom = 0;
  delete[] mpPlayerTexts;
  mpPlayerTexts = nullptr;
  delete[] mpPlayerList;
  mpPlayerList = nullptr;
  // Drops the request's pointers to the arrays just deleted.
  mLoadRequest = {};
}

void KxNetRanking::failureRecord(const KxNetJob* job, Fatal* out) const {
  if (isFatal()) {
    getFatal(out);
  } else {
    job->getFatal(out);
  }
}

// ---- the job handler ----

bool KxNetRanking::canStart(KxNetJob* job) {
  // An aborted job starts only to report its failure.
  if (job->isAbort()) return true;
  // Both kinds of load use the same entry buffer, request and score list, so one kind waits while
  // the other runs.
  if (job->getId() == KX_NET_JOB_RANKING_LOAD_BY_RANK) return !mQueue.isRunning(KX_NET_JOB_RANKING_LOAD_PLAYERS);
  if (job->getId() == KX_NET_JOB_RANKING_LOAD_PLAYERS) return !mQueue.isRunning(KX_NET_JOB_RANKING_LOAD_BY_RANK);
  return true;
}

// Refuses the known ranking jobs once the object is fatal, after copying the record into the job
// so that onJobError can report it. An unknown id is let through, and updateJob ends it at once.
s32 KxNetRanking::start(KxNetJob* job) {
  Scope scope(this);
  if (!mpServiceContext && !isFatal()) setFatal(s32(KX_NET_FATAL_RANKING_NO_CONTEXT), 0, KX_NET_NATIVE_NONE);
  if (!isFatal()) return 0;
  Fatal record;
  getFatal(&record);
  job->setFatal(&record);
  return isRankingJob(job->getId()) ? -1 : 0;
}

// Nothing to do here: the step functions send the answers themselves in their last phase.
void KxNetRanking::onJobFinish(KxNetJob*) {}

// Answers for jobs refused at start; jobs that fail later report from their failure phase.
void KxNetRanking::onJobError(KxNetJob* job) {
  if (!job->isNeedAnswer()) return;
  Fatal error;
  job->getFatal(&error);
  const u32 seq = job->getSequence();
  switch (job->getId()) {
    case KX_NET_JOB_RANKING_SUBMIT: tell([&](KxNetRankingListener* l) { l->onSubmitFailed(seq, &error); }); break;
    case KX_NET_JOB_RANKING_LOAD_BY_RANK:
    case KX_NET_JOB_RANKING_LOAD_PLAYERS:
      tell([&](KxNetRankingListener* l) { l->onLoadFailed(seq, &error); });
      break;
    case KX_NET_JOB_RANKING_QUERY: tell([&](KxNetRankingListener* l) { l->onQueryFailed(seq, &error); }); break;
    default: break;
  }
}

s32 KxNetRanking::updateJob(KxNetJob* job) {
  Scope scope(this);
  const s32 id = job->getId();
  if (id == KX_NET_JOB_RANKING_QUERY) return stepQuery(job);
  if (id != KX_NET_JOB_RANKING_SUBMIT && id != KX_NET_JOB_RANKING_LOAD_BY_RANK && id != KX_NET_JOB_RANKING_LOAD_PLAYERS)
    return 1;
  const bool submit = id == KX_NET_JOB_RANKING_SUBMIT;
  const s32 failed = submit ? SUBMIT_FAILED : LOAD_FAILED;
  // A job aborted by the destruction fails at this step.
  if (job->isAbort() && job->getPhase() != failed) {
    job->setFatal(s32(KX_NET_FATAL_RANKING_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
    job->setPhase(failed);
  }
  // Runs phases back to back until one has to wait or ends the job. A submission of one record
  // goes through phases 0 and 1 in its first update and stops after the request; once that is
  // done, a later update goes through 2, 3 and 4 and returns 1.
  for (;;) {
    bool wait = false;
    const s32 r = submit ? stepSubmit(job, &wait) : stepLoad(job, &wait);
    if (r != 0 || wait) return r;
  }
}

// Gives 0 while the request is pending, 1 on success and -1 on failure. Status 9, for example,
// records KX_NET_FATAL_RANKING_NO_RECORDS with native code 9.
s32 KxNetRanking::poll(KxNetJob* job, native::network::RankingRequest* request) {
  if (!native::network::isDone(u64(request))) return 0;
  const s32 status = native::network::getDoneStatus(u64(request));
  if (status == 0) return 1;
  job->setFatal(s32(fatalOfStatus(status)), 0, status);
  return -1;
}

s32 KxNetRanking::stepSubmit(KxNetJob* job, bool* wait) {
  const auto* records = reinterpret_cast<const Submission*>(KxNetJobQueue::getArgument(job, 0));
  const s32 count = s32(KxNetJobQueue::getArgument(job, 1));
  const u32 seq = job->getSequence();
  switch (job->getPhase()) {
    case 0:
      mSubmission = 0;
      // No records, or a count the requester cannot hold, is no submission.
      if (records && count > 0 && countFits(count)) {
        job->setPhase(1);
      } else {
        job->setFatal(s32(KX_NET_FATAL_RANKING_NO_RECORDS), 0, KX_NET_NATIVE_NONE);
        job->setPhase(SUBMIT_FAILED);
      }
      return 0;
    case 1: {
      const Submission& record = records[mSubmission];
      buildBoardName(record.mBoardId);
      // The request is a member because its address is polled again in later updates, when a local
      // would be gone.
      mSubmitRequest = {};
      mSubmitRequest.board = mBoardName;
      mSubmitRequest.score = record.mScore;
      native::network::rankingRequestA(u64(&mSubmitRequest));
      job->setPhase(2);
      *wait = true;
      return 0;
    }
    case 2: {
      const s32 r = poll(job, &mSubmitRequest);
      if (r == 0) *wait = true;
      if (r > 0) job->setPhase(3);
      if (r < 0) job->setPhase(SUBMIT_FAILED);
      // A failure also returns 0: the loop in updateJob enters the failure phase in the same
      // update, and that phase answers and returns -1. The records after a failed one are not
      // sent.
      return 0;
    }
    case 3:
      ++mSubmission;
      // With three records the index becomes 1 and 2, each going back to phase 1, and then 3,
      // which leads to the answer.
      job->setPhase(mSubmission < count ? 1 : 4);
      return 0;
    case 4:
      if (job->isNeedAnswer()) {
        // The object may have turned fatal while the job ran; the listener is then told of a
        // failure although the requests went through.
        if (isFatal()) {
          Fatal error;
          getFatal(&error);
          tell([&](KxNetRankingListener* l) { l->onSubmitFailed(seq, &error); });
        } else {
          tell([&](KxNetRankingListener* l) { l->onSubmitted(seq); });
        }
      }
      return 1;
    default: {
      if (job->isNeedAnswer()) {
        Fatal error;
        failureRecord(job, &error);
        tell([&](KxNetRankingListener* l) { l->onSubmitFailed(seq, &error); });
      }
      return -1;
    }
  }
}

s32 KxNetRanking::stepLoad(KxNetJob* job, bool* wait) {
  const bool byRank = job->getId() == KX_NET_JOB_RANKING_LOAD_BY_RANK;
  const u32 board = u32(KxNetJobQueue::getArgument(job, 0));
  const u32 seq = job->getSequence();
  // By rank: first rank, count; of players: ids, count.
  const u64 second = KxNetJobQueue::getArgument(job, 1);
  const s32 count = s32(KxNetJobQueue::getArgument(job, 2));
  // Only a load of players reads through this pointer; by rank the same argument is the first
  // rank.
  const auto* ids = reinterpret_cast<const KxNetUniqueId*>(second);
  switch (job->getPhase()) {
    case 0: {
      freeNative(mpNativeOwner);
      // Unlike a submission, a load may ask for 0 entries; it runs without a buffer and yields an
      // empty list. Ids may be null only in that case.
      if (!countFits(count) || (!byRank && count > 0 && !ids)) {
        job->setFatal(s32(KX_NET_FATAL_RANKING_NO_RECORDS), 0, KX_NET_NATIVE_NONE);
        job->setPhase(LOAD_FAILED);
        return 0;
      }
      if (count > 0) {
        // The entries start zeroed because the platform may report more than it fills: with room
        // for 10, 3 filled and 100 reported, copyResults takes 10, and the last 7 must read as
        // empty.
        mpNativeEntries = new (std::nothrow) native::network::RankingEntry[size_t(count)]();
        if (!mpNativeEntries) {
          job->setFatal(s32(KX_NET_FATAL_RANKING_FAILED), 0, KX_NET_NATIVE_NONE);
          job->setPhase(LOAD_FAILED);
          return 0;
        }
      }
      // From here on freeNative accepts this job, so each later exit can release what was
      // allocated.
      mpNativeOwner = job;
      mNativeEntryRoom = count;
      mScoreList.reset();
      mScoreList.mFirst = byRank ? u32(second) : 0;
      job->setPhase(1);
      return 0;
    }
    case 1:
      mLoadRequest = {};
      mLoadRequest.count = mNativeEntryRoom;
      mLoadRequest.entries = mpNativeEntries;
      if (byRank) {
        buildBoardName(board);
        mLoadRequest.board = mBoardName;
        mLoadRequest.first = u32(second);
        native::network::rankingRequestB(u64(&mLoadRequest));
      } else {
        if (count > 0) {
          mpPlayerTexts = new (std::nothrow) char[size_t(count)][KxNetUniqueId::TEXT_SIZE];
          mpPlayerList = new (std::nothrow) const char*[size_t(count)];
          // If just one of the two allocations succeeded, the failure phase frees it, since this
          // job already owns the buffers.
          if (!mpPlayerTexts || !mpPlayerList) {
            job->setFatal(s32(KX_NET_FATAL_RANKING_FAILED), 0, KX_NET_NATIVE_NONE);
            job->setPhase(LOAD_FAILED);
            return 0;
          }
          for (s32 i = 0; i < count; ++i) {
            ids[i].toText(mpPlayerTexts[i], KxNetUniqueId::TEXT_SIZE);
            // The request takes an array of text pointers, so each points at its row; both arrays
            // are members because they must last until the request is done.
            mpPlayerList[i] = mpPlayerTexts[i];
          }
        }
        buildBoardName(board);
        mLoadRequest.board = mBoardName;
        mLoadRequest.players = mpPlayerList;
        native::network::rankingRequestC(u64(&mLoadRequest));
      }
      job->setPhase(2);
      *wait = true;
      return 0;
    case 2: {
      const s32 r = poll(job, &mLoadRequest);
      if (r == 0) {
        *wait = true;
        return 0;
      }
      // Taken before freeNative clears the request. copyResults likewise has to run before it, as
      // it reads the entry buffer.
      mNativeEntryNum = mLoadRequest.entryCount;
      if (r > 0) {
        copyResults();
        job->setPhase(3);
      } else {
        job->setPhase(LOAD_FAILED);
      }
      freeNative(job);
      return 0;
    }
    case 3:
      if (job->isNeedAnswer()) {
        if (isFatal()) {
          Fatal error;
          getFatal(&error);
          tell([&](KxNetRankingListener* l) { l->onLoadFailed(seq, &error); });
        } else {
          // The listener gets the object's own list, which the next load resets, so it must copy
          // what it wants to keep.
          tell([&](KxNetRankingListener* l) { l->onScoresLoaded(seq, &mScoreList); });
        }
      }
      return 1;
    default: {
      // Covers failures before and after the buffers were made; after phase 2 they are already
      // gone and this does nothing.
      freeNative(job);
      if (job->isNeedAnswer()) {
        Fatal error;
        failureRecord(job, &error);
        tell([&](KxNetRankingListener* l) { l->onLoadFailed(seq, &error); });
      }
      return -1;
    }
  }
}

void KxNetRanking::copyResults() {
  // The platform's count is not trusted: never more than the room made for
  // this load, nor than the list holds.
  const s32 n = std::clamp(mNativeEntryNum, 0, std::min(mNativeEntryRoom, SCORE_MAX));
  mScoreList.mNum = u32(n);
  mScoreList.mNum2 = u32(n);
  for (s32 i = 0; i < n; ++i) {
    const native::network::RankingEntry& from = mpNativeEntries[i];
    Score& to = mScoreList.mScores[i];
    to.mUniqueId.clear();
    // Player 42 gets the id text "42", and 0 leaves the id clear. The longest s32 text has 11
    // characters, so 16 bytes suffice.
    if (from.player != 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", from.player);
      to.mUniqueId.setIdText(9, text);
    }
    // A name that fills its field may lack a terminator, so the scan is bounded by the field and
    // the copy by the room in the score, less one for the terminator.
    const size_t length = std::min(strnlen(from.name, sizeof from.name), size_t(NAME_SIZE - 1));
    std::memcpy(to.mName, from.name, length);
    to.mName[length] = '\0';
    to.mRank = from.rank;
    to.mScore = from.score;
  }
}

// Needs no phases: it makes no native request and finishes in its first step, answering with a
// default Answer, or with the fatal record if the object has one.
s32 KxNetRanking::stepQuery(KxNetJob* job) {
  const u32 seq = job->getSequence();
  if (job->isNeedAnswer()) {
    if (isFatal()) {
      Fatal error;
      getFatal(&error);
      tell([&](KxNetRankingListener* l) { l->onQueryFailed(seq, &error); });
    } else {
      // Lives only for the callback, so the listener must not keep its address.
      const Answer answer;
      tell([&](KxNetRankingListener* l) { l->onQueryAnswered(seq, &answer); });
    }
  }
  return 1;
}
