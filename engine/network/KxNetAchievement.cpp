/*
 * Runs achievement requests as phased jobs: the queue calls updateJob for a running job, and the
 * job's phase picks the next step until a nonzero result ends it. A platform request is sent in
 * one step and polled in later ones, so no step blocks. The name buffer, list position and results
 * are single members shared by the query and unlock jobs, which canStart keeps from overlapping.
 * Errors leave by two routes: onJobError reports a job that start refused, and the phase -1 branch
 * of an update method reports one that failed while running.
 */
#include "engine/network/KxNetAchievement.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"

namespace {

// Expects a status other than 0; the callers deal with 0 first. 9 and 10 both give NO_LIST, and a
// status without a case, such as 5, gives FAILED.
u32 fatalOfStatus(s32 status) {
  switch (status) {
    case 3: return KX_NET_FATAL_ACHIEVEMENT_STATUS_3;
    case 7: return KX_NET_FATAL_ACHIEVEMENT_STATUS_7;
    case 9:
    case 10: return KX_NET_FATAL_ACHIEVEMENT_NO_LIST;
    case 11: return KX_NET_FATAL_ACHIEVEMENT_STATUS_11;
    default: return KX_NET_FATAL_ACHIEVEMENT_FAILED;
  }
}

bool isAchievementJob(s32 id) { return id >= KX_NET_JOB_ACHIEVEMENT_INIT && id <= KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST; }

// Phase -1 has no case in the phased update methods, so it lands in their default branch. They
// call themselves again right after a failure, which reports the error in the same step.
void fail(KxNetJob* job, u32 no) {
  job->setFatal(s32(no), 0, KX_NET_NATIVE_NONE);
  job->setPhase(-1);
}

}  // namespace

KxNetAchievement::KxNetAchievement() : mQueue(this) {}

KxNetAchievement::~KxNetAchievement() {
  if (mQueue.isBusy()) {
    // The fatal record goes in first: from here start refuses newly posted achievement jobs, so
    // none of them gets to run while the queue drains.
    setFatal(s32(KX_NET_FATAL_ACHIEVEMENT_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
    // A job that waits on the platform would keep the exit waiting for ever:
    // aborted jobs fail at their next step, and the wait has a bound.
    mQueue.abortAll();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_LIMIT_MS);
    // At 17 ms a pass the 2000 ms bound allows about 118 passes. The core's update also updates
    // this back end while the core still points to it, so a job may advance twice in one pass.
    while (mQueue.isBusy() && std::chrono::steady_clock::now() < limit) {
      if (KxNetCore* core = KxNetCore::get()) core->update();
      mQueue.update();
      if (mQueue.isBusy()) usleep(DRAIN_STEP_MS * 1000);
    }
  }
  {
    Scope scope(this);
    if (mpListener) mpListener->onRelease();
  }
  if (KxNetCore* core = KxNetCore::get()) core->releaseAchievement(this);
  freeResults();
  // The queue finishes and deletes what is left as it goes.
}

void KxNetAchievement::setListener(KxNetAchievementListener* listener) {
  Scope scope(this);
  mpListener = listener;
}

void KxNetAchievement::clearListener() {
  Scope scope(this);
  mpListener = nullptr;
}

KxNetAchievementListener* KxNetAchievement::getListener() const {
  Scope scope(this);
  return mpListener;
}

bool KxNetAchievement::isSignedIn() const {
  Scope scope(this);
  return mSignedIn != 0;
}

// out receives the sequence number that onInit or onInitError later carries as seq, or 0 if the
// queue had no free slot.
void KxNetAchievement::postInit(u32* out) {
  mQueue.post(out, KX_NET_JOB_ACHIEVEMENT_INIT, KxNetJob::FLAG_NEED_ANSWER, 0);
}

void KxNetAchievement::update() { mQueue.update(); }

template <class F>
void KxNetAchievement::tell(F f) {
  // f runs with the lock held, so a setListener or clearListener on another thread waits until the
  // callback has returned. updateJob already holds the lock when it gets here, so Scope must let
  // the same thread enter again.
  Scope scope(this);
  if (mpListener) f(mpListener);
}

// out must hold ID_TEXT_SIZE bytes. Prefix "ach" and number 7 give "ach7"; longer text is cut to
// 101 characters and the terminator.
void KxNetAchievement::makeIdText(char* out, const char* prefix, s32 number) {
  if (!out) return;
  std::snprintf(out, ID_TEXT_SIZE, "%s%d", prefix ? prefix : "", number);
}

// Overwrites the buffer whose address the native calls take as their argument, so it must not run
// while another job's request is under way.
void KxNetAchievement::buildIdText(s32 number) {
  KxNetNativeLayer* native = KxNetNativeLayer::get();
  makeIdText(mIdText, native ? native->getTextB() : "", number);
}

void KxNetAchievement::freeResults() {
  delete[] mpResults;
  mpResults = nullptr;
}

// Argument 1 is taken as a pointer: {3, 10, 11, 12} gives count 3 and numbers pointing at the 10.
// List jobs read it again at every step instead of copying it, so the memory must stay valid until
// the job has finished. A count of 0 is a valid list, and on false the outputs are left untouched.
bool KxNetAchievement::readList(const KxNetJob* job, s32* count, const s32** numbers) {
  const auto* list = reinterpret_cast<const s32*>(KxNetJobQueue::getArgument(job, 1));
  if (!list) return false;
  const s32 n = list[0];
  // A negative or implausible count is no list: it would be read past its end.
  if (n < 0 || n > LIST_MAX) return false;
  *count = n;
  *numbers = list + 1;
  return true;
}

// ---- the job handler ----

bool KxNetAchievement::canStart(KxNetJob* job) {
  const s32 id = job->getId();
  // An aborted job starts only to report its failure.
  if (job->isAbort()) return true;
  if (id == KX_NET_JOB_ACHIEVEMENT_INIT) return !mQueue.isRunning(KX_NET_JOB_ACHIEVEMENT_SIGN_IN);
  if (id == KX_NET_JOB_ACHIEVEMENT_SIGN_IN) return !mQueue.isRunning(KX_NET_JOB_ACHIEVEMENT_INIT);
  // A query or unlock waits for a running sign-in and for the other queries and unlocks, since
  // they would overwrite the name, position and results it uses.
  if (id >= KX_NET_JOB_ACHIEVEMENT_QUERY && id <= KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST) {
    if (mQueue.isRunning(KX_NET_JOB_ACHIEVEMENT_INIT)) return false;
    // The job itself is still waiting, so this asks about the others only.
    for (s32 other = KX_NET_JOB_ACHIEVEMENT_SIGN_IN; other <= KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST; ++other)
      if (mQueue.isRunning(other)) return false;
    return true;
  }
  return true;
}

// The queue calls this while posting. If the back end is fatal, the job takes a copy of the record
// and -1 marks it failed, so it never reaches updateJob and onJobError reports it in a later
// update.
s32 KxNetAchievement::start(KxNetJob* job) {
  if (!isFatal()) return 0;
  Fatal record;
  getFatal(&record);
  job->setFatal(&record);
  return isAchievementJob(job->getId()) ? -1 : 0;
}

void KxNetAchievement::onJobFinish(KxNetJob*) {}

void KxNetAchievement::onJobError(KxNetJob* job) {
  Fatal error;
  job->getFatal(&error);
  const u32 seq = job->getSequence();
  const u64 user = KxNetJobQueue::getArgument(job, 0);
  const s32 number = s32(KxNetJobQueue::getArgument(job, 1));
  const bool answer = job->isNeedAnswer();
  switch (job->getId()) {
    case KX_NET_JOB_ACHIEVEMENT_INIT:
      if (answer) tell([&](KxNetAchievementListener* l) { l->onInitError(seq, &error); });
      break;
    case KX_NET_JOB_ACHIEVEMENT_SIGN_IN:
      if (answer) tell([&](KxNetAchievementListener* l) { l->onSignInError(seq, &error); });
      break;
    case KX_NET_JOB_ACHIEVEMENT_QUERY:
      if (answer) tell([&](KxNetAchievementListener* l) { l->onQueryError(seq, &error, user, number); });
      break;
    case KX_NET_JOB_ACHIEVEMENT_UNLOCK:
      if (answer) tell([&](KxNetAchievementListener* l) { l->onUnlockError(seq, &error, user, number); });
      break;
    case KX_NET_JOB_ACHIEVEMENT_QUERY_LIST:
    case KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST: {
      const bool query = job->getId() == KX_NET_JOB_ACHIEVEMENT_QUERY_LIST;
      s32 count = 0;
      const s32* numbers = nullptr;
      // A refused list is still answered number by number before the closing call. Only the
      // closing call depends on the need-answer flag.
      if (readList(job, &count, &numbers)) {
        for (s32 i = 0; i < count; ++i) {
          tell([&](KxNetAchievementListener* l) {
            if (query) {
              l->onQueryEachError(&error, user, numbers[i]);
            } else {
              l->onUnlockEachError(&error, user, numbers[i]);
            }
          });
        }
      }
      if (answer) {
        tell([&](KxNetAchievementListener* l) {
          if (query) {
            l->onQueryAll(seq, user);
          } else {
            l->onUnlockAll(seq, user);
          }
        });
      }
      break;
    }
    default: break;
  }
}

// 0 keeps the job running; any other result makes the queue finish it. The lock is held for the
// whole step, callbacks included.
s32 KxNetAchievement::updateJob(KxNetJob* job) {
  Scope scope(this);
  // A job aborted by the back end's destruction fails at this step.
  if (job->isAbort() && job->getPhase() >= 0) {
    job->setFatal(s32(KX_NET_FATAL_ACHIEVEMENT_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
    job->setPhase(-1);
  }
  switch (job->getId()) {
    case KX_NET_JOB_ACHIEVEMENT_INIT: return updateInit(job);
    case KX_NET_JOB_ACHIEVEMENT_SIGN_IN: return updateSignIn(job);
    case KX_NET_JOB_ACHIEVEMENT_QUERY: return updateOne(job, false);
    case KX_NET_JOB_ACHIEVEMENT_UNLOCK: return updateOne(job, true);
    case KX_NET_JOB_ACHIEVEMENT_QUERY_LIST: return updateQueryList(job);
    case KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST: return updateUnlockList(job);
    default: return 1;
  }
}

// Leaves the phase to the caller. A request that ended with status 9 puts NO_LIST and the raw 9 in
// the job's record and gives -1.
s32 KxNetAchievement::poll(KxNetJob* job) {
  if (!native::network::isDone(u64(mIdText))) return 0;
  const s32 status = native::network::getDoneStatus(u64(mIdText));
  if (status == 0) return 1;
  job->setFatal(s32(fatalOfStatus(status)), 0, status);
  return -1;
}

s32 KxNetAchievement::updateInit(KxNetJob* job) {
  const u32 seq = job->getSequence();
  if (job->getPhase() < 0) {
    Fatal error;
    job->getFatal(&error);
    if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onInitError(seq, &error); });
    return -1;
  }
  if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onInit(seq, 0); });
  return 1;
}

s32 KxNetAchievement::updateSignIn(KxNetJob* job) {
  const u32 seq = job->getSequence();
  switch (job->getPhase()) {
    case 0:
      if (mSignedIn) {
        fail(job, KX_NET_FATAL_ACHIEVEMENT_SIGNED_IN);
        return updateSignIn(job);
      }
      job->setPhase(1);
      return 0;
    case 1:
      // This wait has no time limit of its own; an abort ends it through the check in updateJob.
      if (native::network::isSignedIn()) {
        native::network::achievementRequestA(1);
        job->setPhase(2);
      }
      return 0;
    case 2: {
      const s32 r = poll(job);
      if (r > 0) job->setPhase(3);
      if (r < 0) {
        job->setPhase(-1);
        return updateSignIn(job);
      }
      return 0;
    }
    case 3:
      mSignedIn = 1;
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onSignIn(seq); });
      return 1;
    default: {
      Fatal error;
      job->getFatal(&error);
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onSignInError(seq, &error); });
      return -1;
    }
  }
}

s32 KxNetAchievement::updateOne(KxNetJob* job, bool unlock) {
  const u32 seq = job->getSequence();
  const u64 user = KxNetJobQueue::getArgument(job, 0);
  const s32 number = s32(KxNetJobQueue::getArgument(job, 1));
  switch (job->getPhase()) {
    case 0:
      // Tested when the job runs, not when it is posted: a query posted right behind a sign-in is
      // held back by canStart and finds the flag set if the sign-in succeeded.
      if (!mSignedIn) {
        fail(job, KX_NET_FATAL_ACHIEVEMENT_NOT_SIGNED_IN);
        return updateOne(job, unlock);
      }
      buildIdText(number);
      mResult = 0;
      if (unlock) {
        native::network::achievementRequestB(u64(mIdText));
      } else {
        native::network::achievementRequestC(u64(mIdText));
      }
      job->setPhase(1);
      return 0;
    case 1: {
      const s32 r = poll(job);
      if (r > 0) job->setPhase(2);
      if (r < 0) {
        job->setPhase(-1);
        return updateOne(job, unlock);
      }
      return 0;
    }
    case 2:
      if (job->isNeedAnswer()) {
        const bool unlocked = mResult != 0;
        tell([&](KxNetAchievementListener* l) {
          if (unlock) {
            l->onUnlock(seq, user, number);
          } else {
            l->onQuery(seq, user, number, unlocked);
          }
        });
      }
      return 1;
    default: {
      Fatal error;
      job->getFatal(&error);
      if (job->isNeedAnswer()) {
        tell([&](KxNetAchievementListener* l) {
          if (unlock) {
            l->onUnlockError(seq, &error, user, number);
          } else {
            l->onQueryError(seq, &error, user, number);
          }
        });
      }
      return -1;
    }
  }
}

bool KxNetAchievement::startListJob(KxNetJob* job, bool haveList) {
  if (!mSignedIn) {
    fail(job, KX_NET_FATAL_ACHIEVEMENT_NOT_SIGNED_IN);
    return false;
  }
  if (!haveList) {
    fail(job, KX_NET_FATAL_ACHIEVEMENT_NO_LIST);
    return false;
  }
  mPosition = 0;
  return true;
}

// Holds the answers back until the whole list has succeeded. With {10, 11, 12} and a failure at
// 11, the listener gets onQueryEachError for all three, the answered 10 included. Three successes
// take at least seven updates: a request and a poll for each number, then the report.
s32 KxNetAchievement::updateQueryList(KxNetJob* job) {
  const u32 seq = job->getSequence();
  const u64 user = KxNetJobQueue::getArgument(job, 0);
  s32 count = 0;
  const s32* numbers = nullptr;
  const bool haveList = readList(job, &count, &numbers);
  switch (job->getPhase()) {
    case 0:
      if (!startListJob(job, haveList)) return updateQueryList(job);
      freeResults();
      if (count > 0) {
        mpResults = new (std::nothrow) u8[size_t(count)]();
        if (!mpResults) {
          fail(job, KX_NET_FATAL_ACHIEVEMENT_FAILED);
          return updateQueryList(job);
        }
      }
      // An empty list goes straight to the report, because phase 1 would read a number past its
      // end.
      job->setPhase(count > 0 ? 1 : 3);
      return updateQueryList(job);
    case 1:
      buildIdText(numbers[mPosition]);
      mResult = 0;
      native::network::achievementRequestC(u64(mIdText));
      job->setPhase(2);
      return 0;
    case 2: {
      const s32 r = poll(job);
      if (r < 0) {
        job->setPhase(-1);
        return updateQueryList(job);
      }
      if (r > 0) {
        mpResults[mPosition++] = mResult;
        job->setPhase(mPosition < count ? 1 : 3);
      }
      return 0;
    }
    case 3:
      for (s32 i = 0; i < count; ++i) {
        const bool unlocked = mpResults && mpResults[i] != 0;
        tell([&](KxNetAchievementListener* l) { l->onQueryEach(user, numbers[i], unlocked); });
      }
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onQueryAll(seq, user); });
      freeResults();
      return 1;
    default: {
      Fatal error;
      job->getFatal(&error);
      for (s32 i = 0; haveList && i < count; ++i)
        tell([&](KxNetAchievementListener* l) { l->onQueryEachError(&error, user, numbers[i]); });
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onQueryAll(seq, user); });
      freeResults();
      return -1;
    }
  }
}

// Unlike the list query, reports each number as soon as its request ends and goes on after a
// failure. With {10, 11, 12} and a failure at 11, the calls are onUnlockEach, onUnlockEachError,
// onUnlockEach; the job's fatal record then makes the final result -1.
s32 KxNetAchievement::updateUnlockList(KxNetJob* job) {
  const u32 seq = job->getSequence();
  const u64 user = KxNetJobQueue::getArgument(job, 0);
  s32 count = 0;
  const s32* numbers = nullptr;
  const bool haveList = readList(job, &count, &numbers);
  switch (job->getPhase()) {
    case 0:
      if (!startListJob(job, haveList)) return updateUnlockList(job);
      job->setPhase(1);
      return updateUnlockList(job);
    case 1:
      if (mPosition >= count) {
        job->setPhase(job->isFatal() ? -1 : 3);
        return updateUnlockList(job);
      }
      buildIdText(numbers[mPosition]);
      native::network::achievementRequestB(u64(mIdText));
      job->setPhase(2);
      return 0;
    case 2: {
      // The status is read here and not through poll, since a failure ends only this number and
      // not the job.
      if (!native::network::isDone(u64(mIdText))) return 0;
      const s32 status = native::network::getDoneStatus(u64(mIdText));
      const s32 number = numbers[mPosition];
      if (status == 0) {
        tell([&](KxNetAchievementListener* l) { l->onUnlockEach(user, number); });
      } else {
        job->setFatal(s32(fatalOfStatus(status)), 0, status);
        Fatal error;
        job->getFatal(&error);
        tell([&](KxNetAchievementListener* l) { l->onUnlockEachError(&error, user, number); });
      }
      ++mPosition;
      job->setPhase(1);
      // After the last number the job closes in this same step; otherwise the next request waits
      // for the next update.
      if (mPosition >= count) return updateUnlockList(job);
      return 0;
    }
    case 3:
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onUnlockAll(seq, user); });
      return 1;
    default:
      if (job->isNeedAnswer()) tell([&](KxNetAchievementListener* l) { l->onUnlockAll(seq, user); });
      return -1;
  }
}
