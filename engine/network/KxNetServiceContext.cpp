/*
 * Opens and closes one user's network service through jobs on a queue the context owns, and
 * reports the outcomes to a single event sink. open() and close() only post a job; update() steps
 * the queue, and updateJob() passes each step to the concrete service's doOpen() or doClose(),
 * which return 0 to be stepped again, 1 when done and -1 on failure. The object's lock guards the
 * sink, the listeners and the unique ID, and it has to be re-entrant because locked methods call
 * one another. A concrete service must call shutdown() from its own destructor.
 */
#include "engine/network/KxNetServiceContext.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetRanking.h"
#include "engine/network/nNetworkContext.h"
#include "platform/ios/NativeNetwork.h"

namespace {

// May be null. The getters below then answer 0 or false, and those with an out parameter leave it
// untouched.
KxNetNativeLayer* nativeLayer() { return KxNetNativeLayer::get(); }

// A native value as the text of a text-kind id; 0 is no value.
bool valueText(s32 value, char (&text)[16]) {
  // text is left unwritten here, so callers must test the result before they use it.
  if (value == 0) return false;
  // The longest s32, -2147483648, takes 11 characters and a terminator, so 16 bytes never cut the
  // number.
  std::snprintf(text, sizeof text, "%d", value);
  return true;
}

bool isOpenJob(const KxNetJob* job) { return job->getId() == KX_NET_JOB_SERVICE_OPEN; }
bool isCloseJob(const KxNetJob* job) { return job->getId() == KX_NET_JOB_SERVICE_CLOSE; }

}  // namespace

// ---- the base ----

KxNetServiceContext::KxNetServiceContext(s32 userIndex) : KxNetServiceContext(userIndex, 0) {}

KxNetServiceContext::KxNetServiceContext(s32 userIndex, s32 service)
    : mQueue(this), mUserIndex(userIndex), mService(service) {}

KxNetServiceContext::~KxNetServiceContext() {
  // A concrete service has run shutdown() already; this only covers a
  // subclass that did not (its own steps are gone by now).
  if (!mIsShutDown) {
    {
      Scope scope(this);
      mIsClosing = true;
      if (mpEventSink) mpEventSink->onDetach();
      mpEventSink = nullptr;
      for (KxNetObject*& l : mpListeners) l = nullptr;
    }
    // Called after the scope above has ended, to keep the lock order that shutdown() describes.
    KxNetRanking::forgetServiceContext(this);
  }
  // The queue is a member and outlives this body, so it must not call back into a handler that is
  // being destroyed.
  mQueue.setHandler(nullptr);
}

void KxNetServiceContext::registerProperties(KxPropertyList* list) { KxNetObject::registerProperties(list); }

// Runs frames by hand until the queue is idle or the time limit passes. The core is updated first,
// as the jobs may wait on it. The steady clock keeps the limit right when the system time changes.
// update() is virtual, so the concrete service must still be intact here.
void KxNetServiceContext::pump() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_LIMIT_MS);
  while (mQueue.isBusy() && std::chrono::steady_clock::now() < limit) {
    if (KxNetCore* core = KxNetCore::get()) core->update();
    update();
    if (mQueue.isBusy()) usleep(DRAIN_STEP_MS * 1000);
  }
}

// Blocks the caller for up to two drains: one for the aborted jobs, one for the close job. A
// second call returns at once, which is how the base destructor knows that nothing is left to do.
void KxNetServiceContext::shutdown() {
  if (mIsShutDown) return;
  mIsClosing = true;
  if (mQueue.isBusy()) {
    // Set before the abort, so that open jobs still waiting fail in start(). An idle context skips
    // this and closes without turning fatal.
    setFatal(s32(KX_NET_FATAL_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
    // Aborted jobs fail at their next step; what is left after the bound is
    // finished and deleted with the queue.
    mQueue.abortAll();
    pump();
  }
  if (mIsOpened) {
    // Posted after the abort, so it runs its steps; nobody waits for an answer.
    mQueue.post(nullptr, KX_NET_JOB_SERVICE_CLOSE, KxNetJob::FLAG_FINALIZE, 0);
    // The close job still runs on a fatal context, because start() returns -1 for open jobs only.
    // It was posted without FLAG_NEED_ANSWER, so notifyClosed() stays silent.
    pump();
  }
  {
    Scope scope(this);
    // The sink's last call. Once the pointer is cleared, every notify method returns without doing
    // anything.
    if (mpEventSink) mpEventSink->onDetach();
    mpEventSink = nullptr;
    for (KxNetObject*& l : mpListeners) l = nullptr;
    mIsShutDown = true;
  }
  // Outside this lock: a ranking takes its own lock, then this one.
  KxNetRanking::forgetServiceContext(this);
}

// Returns before anything is opened. The level travels as the job's argument 0, which doOpen()
// reads back, and the outcome reaches the sink under the job's sequence number.
void KxNetServiceContext::open(u32* out, s32 level) {
  Scope scope(this);
  mQueue.post(out, KX_NET_JOB_SERVICE_OPEN, KxNetJob::FLAG_NEED_ANSWER, 1, s64(level));
}

void KxNetServiceContext::close(u32* out) {
  Scope scope(this);
  mQueue.post(out, KX_NET_JOB_SERVICE_CLOSE, KxNetJob::FLAG_NEED_ANSWER | KxNetJob::FLAG_FINALIZE, 0);
}

void KxNetServiceContext::setEventSink(KxNetServiceEvent* sink) {
  Scope scope(this);
  mpEventSink = sink;
}

void KxNetServiceContext::addListener(KxNetObject* listener) {
  if (!listener) return;
  Scope scope(this);
  // Takes the first free slot. A listener added twice holds two slots, and one that finds no free
  // slot is not stored, without word to the caller.
  for (KxNetObject*& l : mpListeners) {
    if (!l) {
      l = listener;
      return;
    }
  }
}

void KxNetServiceContext::removeListener(KxNetObject* listener) {
  if (!listener) return;
  Scope scope(this);
  // Runs through the whole list, so a listener that was added more than once is gone after one
  // call.
  for (KxNetObject*& l : mpListeners)
    if (l == listener) l = nullptr;
}

// ---- what the native layer knows ----

u8 KxNetServiceContext::getStatusA() const {
  const KxNetNativeLayer* n = nativeLayer();
  return n ? n->getStatusA() : 0;
}

bool KxNetServiceContext::isReachable() const {
  const KxNetNativeLayer* n = nativeLayer();
  return n && n->isReachable();
}

u32 KxNetServiceContext::getAddressCount() const {
  const KxNetNativeLayer* n = nativeLayer();
  return n ? n->getAddressCount() : 0;
}

void KxNetServiceContext::getAddress(u32 index, KxNetNativeLayer::Address* out) const {
  if (const KxNetNativeLayer* n = nativeLayer()) n->getAddress(index, out);
}

s32 KxNetServiceContext::getValueA() const {
  const KxNetNativeLayer* n = nativeLayer();
  return n ? n->getValueA() : 0;
}

void KxNetServiceContext::getValue(u32 index, u64* out) const {
  if (const KxNetNativeLayer* n = nativeLayer()) n->getValue(index, out);
}

void KxNetServiceContext::setInterfaceIndex(s32 index) {
  if (KxNetNativeLayer* n = nativeLayer()) n->setInterfaceIndex(index);
}

s32 KxNetServiceContext::getInterfaceIndex() const {
  const KxNetNativeLayer* n = nativeLayer();
  return n ? n->getInterfaceIndex() : 0;
}

s32 KxNetServiceContext::getCurrentTime(KxTime* out) const {
  if (out) *out = KxTime::getCurrent();
  return 0;
}

void KxNetServiceContext::setUniqueIdText(u8 kind, const char* text) {
  Scope scope(this);
  mUniqueId.setIdText(kind, text);
}

void KxNetServiceContext::setUniqueIdBytes(u8 kind, const void* bytes, u32 length) {
  Scope scope(this);
  mUniqueId.setId(kind, bytes, length);
}

// ---- notifications ----

void KxNetServiceContext::notifyLevel(s32 level, const Fatal* record) {
  Scope scope(this);
  if (mpEventSink && !isFatal()) mpEventSink->onLevel(level, record);
}

void KxNetServiceContext::notifyFriendList() {
  Scope scope(this);
  if (mpEventSink && !isFatal()) mpEventSink->onFriendList(&mFriendList);
}

void KxNetServiceContext::notifyInviteArriving() {
  Scope scope(this);
  if (mpEventSink && !isFatal()) mpEventSink->onInviteArriving();
}

void KxNetServiceContext::notifyInvite(const nNetwork::InviteRecord* record) {
  Scope scope(this);
  if (mpEventSink && !isFatal()) mpEventSink->onInvite(record);
}

void KxNetServiceContext::notifyInviteFailed(const Fatal* record) {
  Scope scope(this);
  if (mpEventSink && !isFatal()) mpEventSink->onInviteFailed(record);
}

// A job that ends well is still reported as failed when the service itself is fatal, with the
// service's record. The record is a local, so the sink has to copy what it wants to keep after the
// call.
void KxNetServiceContext::notifyOpened(KxNetJob* job, s32 level) {
  Scope scope(this);
  if (!mpEventSink || !job->isNeedAnswer()) return;
  if (isFatal()) {
    Fatal own;
    getFatal(&own);
    mpEventSink->onOpenFailed(job->getSequence(), &own);
    return;
  }
  mpEventSink->onOpened(job->getSequence(), level);
}

void KxNetServiceContext::notifyOpenFailed(KxNetJob* job, const Fatal* record) {
  Scope scope(this);
  if (!mpEventSink || !job->isNeedAnswer()) return;
  Fatal own;
  // The service's own fatal record takes precedence over the job's, since it is the wider cause.
  if (isFatal()) {
    getFatal(&own);
    record = &own;
  }
  mpEventSink->onOpenFailed(job->getSequence(), record);
}

// Unlike the level, friend list and invite events, this one is sent on a fatal service too, so a
// caller waiting for its close gets an answer.
void KxNetServiceContext::notifyClosed(KxNetJob* job) {
  Scope scope(this);
  if (mpEventSink && job->isNeedAnswer()) mpEventSink->onClosed(job->getSequence());
}

// ---- the job handler ----

bool KxNetServiceContext::canStart(KxNetJob* job) {
  // An aborted job starts only to report its failure.
  if (job->isAbort()) return true;
  // Open and close keep each other out: neither starts while the other is running, so their native
  // calls do not interleave.
  if (isOpenJob(job)) return !mQueue.isRunning(KX_NET_JOB_SERVICE_CLOSE);
  if (isCloseJob(job)) return !mQueue.isRunning(KX_NET_JOB_SERVICE_OPEN);
  return true;
}

// The service's fatal record is copied into each job that starts on a fatal service. Only an open
// is refused for it; a close must go on, because shutdown() relies on it to release what the open
// acquired.
s32 KxNetServiceContext::start(KxNetJob* job) {
  if (!KxNetCore::get() && !isFatal()) setFatal(s32(KX_NET_FATAL_NO_CORE), 0, KX_NET_NATIVE_NONE);
  if (!isFatal()) return 0;
  Fatal record;
  getFatal(&record);
  job->setFatal(&record);
  return isOpenJob(job) ? -1 : 0;
}

s32 KxNetServiceContext::updateJob(KxNetJob* job) {
  Scope scope(this);
  if (isOpenJob(job)) {
    // An open aborted by the destruction fails at this step.
    if (job->isAbort()) {
      job->setFatal(s32(KX_NET_FATAL_SHUT_DOWN), 0, KX_NET_NATIVE_NONE);
      Fatal record;
      job->getFatal(&record);
      notifyOpenFailed(job, &record);
      return -1;
    }
    return doOpen(job);
  }
  if (isCloseJob(job)) return doClose(job);
  return 0;
}

// mIsOpened, set here, decides whether shutdown() posts a close job.
void KxNetServiceContext::onJobFinish(KxNetJob* job) {
  Scope scope(this);
  // Every failed job carries its fatal record: a failed open leaves the
  // service closed.
  if (isCloseJob(job)) {
    mIsOpened = false;
  } else if (isOpenJob(job)) {
    mIsOpened = !job->isFatal();
  } else {
    mIsOpened = true;
  }
}

void KxNetServiceContext::onJobError(KxNetJob* job) {
  if (!isOpenJob(job)) return;
  Fatal record;
  job->getFatal(&record);
  notifyOpenFailed(job, &record);
}

void KxNetServiceContext::update() { updateBase(); }

// Copies the core's fatal record once, and only if the service has none of its own, so the first
// cause is kept. The queue is stepped even when fatal, or aborted jobs and the closing job would
// never end.
void KxNetServiceContext::updateBase() {
  Scope scope(this);
  if (KxNetCore* core = KxNetCore::get()) {
    if (core->isFatal() && !isFatal()) {
      Fatal record;
      core->getFatal(&record);
      setFatal(&record);
    }
  } else if (!isFatal()) {
    setFatal(s32(KX_NET_FATAL_NO_CORE), 0, KX_NET_NATIVE_NONE);
  }
  mQueue.update();
}

// ---- service 8 ----

KxNetServiceContext8::KxNetServiceContext8(s32 userIndex) : KxNetServiceContext(userIndex, KX_NET_SERVICE_PLATFORM) {
  // The object is still built, but start() will refuse each open with this record.
  if (!native::network::isAvailable()) setFatal(s32(KX_NET_FATAL_NOT_AVAILABLE), 0, 0);
}

// Has to run here and not in the base destructor: the drain reaches update() and doClose() through
// virtual calls, which would no longer lead to this class.
KxNetServiceContext8::~KxNetServiceContext8() { shutdown(); }

void KxNetServiceContext8::registerProperties(KxPropertyList* list) {
  KxNetServiceContext::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsStartSucceed", this, &mIsStartSucceed);
  list->addField<KX_PROP_CLASS>("mUniqueId", this, &mUniqueId);
}

s32 KxNetServiceContext8::getLevel() { return native::network::isSignedIn() ? 2 : 0; }

void KxNetServiceContext8::getLocalUniqueId(KxNetUniqueId* out) {
  u64 user = 0;
  const u64 record = native::network::initRecord(u64(&user));
  native::network::getLocalUser(record);
  char text[16];
  // A value of 0 gives no text, so the ID stored earlier stays and is what the caller receives.
  if (record && valueText(native::network::getRecordValue(record), text)) setUniqueIdText(9, text);
  native::network::releaseRecord(record);
  if (out) {
    Scope scope(this);
    KxNetUniqueId::copyId(out, &mUniqueId);
  }
}

void KxNetServiceContext8::update() {
  Scope scope(this);
  updateBase();
  const s32 level = getLevel();
  // Acts on changes only. If the level drops from 2 to 0 while the network is reachable, the
  // service turns fatal; if it is unreachable, the record gives that as the reason and this branch
  // sets no fatal.
  if (level != mLevel) {
    Fatal record;
    if (!isReachable()) {
      record.mNo = s32(KX_NET_FATAL_UNREACHABLE);
    } else if (level == 0 && mLevel == 2 && !isFatal()) {
      record.mNo = s32(KX_NET_FATAL_LEVEL_FELL);
      setFatal(&record);
    }
    mLevel = level;
    notifyLevel(level, &record);
  }
  // Only user 0 takes invites, so several contexts do not compete for the one pending invite.
  if (getUserIndex() != 0 || isFatal()) return;
  KxNetNativeLayer* n = nativeLayer();
  if (!n || !n->hasPendingInvite()) return;
  notifyInviteArriving();
  const s32 value = n->takePendingInvite();
  if (value != 0) {
    nNetwork::InviteRecord invite;
    invite.mValue = value;
    native::network::clearPeerId(invite.mPeerId);
    notifyInvite(&invite);
  } else {
    const Fatal error{s32(KX_NET_FATAL_OPEN_FAILED), 0, 0};
    notifyInviteFailed(&error);
  }
}

void KxNetServiceContext8::fillFriendList() {
  mFriendList.removeAll();
  u64 user = 0;
  const u64 record = u64(&user);
  const s32 count = native::network::getPeerCount(record);
  // A full list takes nothing more, so the walk stops there.
  for (s32 i = 0; i < count && mFriendList.getCount() < KxNetUniqueIdList::CAPACITY; ++i) {
    // Moves on before each read, the first included. Peers whose value is 0 are skipped and take
    // no room in the list.
    native::network::nextPeer(record);
    char text[16];
    if (!valueText(native::network::getRecordValue(record), text)) continue;
    KxNetUniqueId peer;
    peer.setIdText(9, text);
    mFriendList.add(peer);
  }
}

// Phases: 0 begins, 1 waits, 2 continues, 3 waits, 4 reports success, and 5 falls to the default
// case and reports failure. For example, status 7 in phase 1 stores the unreachable record and
// sets phase 5, and the next step tells the sink and returns -1. The request handle is this
// object's address, so the object must outlive the native request.
s32 KxNetServiceContext8::doOpen(KxNetJob* job) {
  const u64 request = u64(this);
  switch (job->getPhase()) {
    case 0:
      native::network::openBegin(request);
      job->setPhase(1);
      return 0;
    case 1: {
      if (!native::network::isDone(request)) return 0;
      const s32 code = native::network::getDoneStatus(request);
      // Status 0 alone is not enough: without a signed-in user the open fails, with 0 as its
      // native status.
      if (code == 0 && getLevel() != 0) {
        job->setPhase(2);
        return 0;
      }
      const u32 no = code == 7 ? KX_NET_FATAL_UNREACHABLE : code == 6 ? KX_NET_FATAL_OPEN_REFUSED : KX_NET_FATAL_OPEN_FAILED;
      job->setFatal(s32(no), 0, code);
      job->setPhase(5);
      return 0;
    }
    case 2:
      native::network::openContinue(request);
      job->setPhase(3);
      return 0;
    case 3: {
      if (!native::network::isDone(request)) return 0;
      const s32 code = native::network::getDoneStatus(request);
      // Here the level decides, not the status. A signed-in user passes whatever the code is,
      // which only serves to choose the failure record.
      if (getLevel() != 0) {
        fillFriendList();
        job->setPhase(4);
        return 0;
      }
      job->setFatal(s32(code == 7 ? KX_NET_FATAL_UNREACHABLE : KX_NET_FATAL_OPEN_FAILED), 0, code);
      job->setPhase(5);
      return 0;
    }
    case 4:
      mIsStartSucceed = true;
      notifyOpened(job, mLevel);
      notifyFriendList();
      mLevel = s32(KxNetJobQueue::getArgument(job, 0));
      return 1;
    default: {
      mIsStartSucceed = false;
      Fatal record;
      job->getFatal(&record);
      notifyOpenFailed(job, &record);
      return -1;
    }
  }
}

s32 KxNetServiceContext8::doClose(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  mIsStartSucceed = false;
  notifyClosed(job);
  return 1;
}

// ---- service 12 ----

KxNetServiceContext12::KxNetServiceContext12(s32 userIndex) : KxNetServiceContext(userIndex, KX_NET_SERVICE_NAMED) {}

KxNetServiceContext12::~KxNetServiceContext12() { shutdown(); }

void KxNetServiceContext12::registerProperties(KxPropertyList* list) {
  KxNetServiceContext::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mUniqueId", this, &mUniqueId);
}

void KxNetServiceContext12::getLocalUniqueId(KxNetUniqueId* out) {
  u64 id = 0;
  const u64 handle = native::network::initId(u64(&id));
  native::network::getLocalId(handle);
  char text[16];
  if (valueText(native::network::getIdValue(handle), text)) setUniqueIdText(12, text);
  if (out) {
    Scope scope(this);
    KxNetUniqueId::copyId(out, &mUniqueId);
  }
}

// Opens in a single step. The level is passed on to the sink as it came, and mLevel is not
// changed.
s32 KxNetServiceContext12::doOpen(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  const KxNetNativeLayer* n = nativeLayer();
  native::network::openNamed(u64(n ? n->getName1() : ""));
  notifyOpened(job, s32(KxNetJobQueue::getArgument(job, 0)));
  return 1;
}

s32 KxNetServiceContext12::doClose(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  const KxNetNativeLayer* n = nativeLayer();
  native::network::closeNamed(u64(n ? n->getName1() : ""));
  notifyClosed(job);
  return 1;
}

// ---- service 14 ----

KxNetServiceContext14::KxNetServiceContext14(s32 userIndex) : KxNetServiceContext(userIndex, KX_NET_SERVICE_LOCAL) {}

KxNetServiceContext14::~KxNetServiceContext14() { shutdown(); }

void KxNetServiceContext14::registerProperties(KxPropertyList* list) {
  KxNetServiceContext::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsStartSucceed", this, &mIsStartSucceed);
  list->addField<KX_PROP_CLASS>("mUniqueId", this, &mUniqueId);
}

void KxNetServiceContext14::update() {
  Scope scope(this);
  updateBase();
  // Losing the network is fatal only after a successful open; before that, an unreachable network
  // is left alone.
  if (mIsStartSucceed && !isReachable()) setFatal(s32(KX_NET_FATAL_UNREACHABLE), 0, KX_NET_NATIVE_NONE);
}

void KxNetServiceContext14::getLocalUniqueId(KxNetUniqueId* out) {
  if (const KxNetNativeLayer* n = nativeLayer()) {
    // Big-endian, so that two devices hold the same bytes for one peer.
    const u64 value = n->getUniqueValue();
    u8 bytes[8];
    // The highest byte goes first: for 0x0102030405060708, i = 0 shifts by 56 and stores 0x01, and
    // i = 7 shifts by 0 and stores 0x08.
    for (u32 i = 0; i < 8; ++i) bytes[i] = u8(value >> (56 - 8 * i));
    setUniqueIdBytes(1, bytes, sizeof bytes);
  }
  if (out) {
    Scope scope(this);
    KxNetUniqueId::copyId(out, &mUniqueId);
  }
}

s32 KxNetServiceContext14::doOpen(KxNetJob* job) {
  const s32 level = s32(KxNetJobQueue::getArgument(job, 0));
  if (level == 0) {
    job->setFatal(s32(KX_NET_FATAL_OPEN_LEVEL_ZERO), 1, KX_NET_NATIVE_NONE);
    Fatal record;
    job->getFatal(&record);
    notifyOpenFailed(job, &record);
    return -1;
  }
  // A new level is announced before the open is. If the network is unreachable, the level event
  // carries that reason while the open itself still succeeds; the next update() then makes the
  // service fatal.
  if (level != mLevel) {
    Fatal record;
    if (!isReachable()) record.mNo = s32(KX_NET_FATAL_UNREACHABLE);
    mLevel = level;
    notifyLevel(level, &record);
  }
  notifyOpened(job, mLevel);
  mIsStartSucceed = true;
  notifyFriendList();
  return 1;
}

s32 KxNetServiceContext14::doClose(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  mIsStartSucceed = false;
  notifyClosed(job);
  return 1;
}

// ---- service 26 ----

KxNetServiceContext26::KxNetServiceContext26(s32 userIndex)
    : KxNetServiceContext(userIndex, KX_NET_SERVICE_PEER_TO_PEER) {}

KxNetServiceContext26::~KxNetServiceContext26() { shutdown(); }

void KxNetServiceContext26::registerProperties(KxPropertyList* list) {
  KxNetServiceContext::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mUniqueId", this, &mUniqueId);
}

void KxNetServiceContext26::getLocalUniqueId(KxNetUniqueId* out) {
  char text[native::network::PEER_ID_SIZE] = {};
  native::network::getLocalUniqueId(text);
  // Cuts the ID to its fixed length and ends the string there, whatever the native call wrote
  // after it.
  text[native::network::UNIQUE_ID_LENGTH] = '\0';
  setUniqueIdText(23, text);
  if (out) {
    Scope scope(this);
    KxNetUniqueId::copyId(out, &mUniqueId);
  }
}

s32 KxNetServiceContext26::doOpen(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  // The bridge is started only by a core that set up the peer-to-peer layer:
  // the bridge stays initialised after an earlier core, and a start without
  // a service name would still open a session.
  const KxNetCore* core = KxNetCore::get();
  if (core && core->isEnabledPeerToPeer() && !mStartedBridge) {
    const KxNetNativeLayer* n = nativeLayer();
    native::network::start(n ? n->getName2() : "");
    // Remembered so that a second open does not start the bridge again and doClose() knows there
    // is something to stop.
    mStartedBridge = true;
  }
  notifyOpened(job, s32(KxNetJobQueue::getArgument(job, 0)));
  return 1;
}

s32 KxNetServiceContext26::doClose(KxNetJob* job) {
  if (job->getPhase() != 0) return 0;
  // A context that did not start the bridge must not stop it, as it may be in use elsewhere.
  if (mStartedBridge) {
    native::network::stop();
    mStartedBridge = false;
  }
  notifyClosed(job);
  return 1;
}

// ---- the factory ----

KxNetServiceContext* createServiceContext(s32 userIndex, s32 service) {
  // The caller owns the new object, and gets null for a service number that is not listed.
  switch (service) {
    case KX_NET_SERVICE_PLATFORM: return new KxNetServiceContext8(userIndex);
    case KX_NET_SERVICE_NAMED: return new KxNetServiceContext12(userIndex);
    case KX_NET_SERVICE_LOCAL: return new KxNetServiceContext14(userIndex);
    case KX_NET_SERVICE_PEER_TO_PEER: return new KxNetServiceContext26(userIndex);
    default: return nullptr;
  }
}

// The caller owns the result. It may outlive the context, whose shutdown() makes it drop its
// pointer.
KxNetRanking* createRankingBackEnd(KxNetServiceContext* owner) { return new KxNetRanking(owner); }
