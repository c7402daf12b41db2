/*
 * Drives the network core, the contexts, the sessions and the optional ranking, voice chat and
 * achievement objects through one frame step, skipping whatever does not exist. The block pool is
 * set up before sessions are made and released after they are deleted. Callbacks are stored here
 * whether or not a session exists, and are entered into slot 0 when one is made there. Service
 * events are queued under the system lock and then handed to two virtual hooks, while the datagram
 * key has a mutex of its own. reset ends the sessions and optional objects but keeps callbacks,
 * queued events and key.
 */
#include "engine/network/sNetwork.h"

#include <cstring>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/framework/sMain.h"
#include "engine/network/nNetworkAchievement.h"
#include "engine/network/nNetworkRanking.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkVoiceChat.h"

KX_DEFINE_DTI(sNetwork, cSystem, 0);

std::atomic<sNetwork*> sNetwork::spInstance{nullptr};

sNetwork::sNetwork() : sNetwork(nullptr) {}

sNetwork::sNetwork(const KxNetCore::Setup* setup) : mKey(nNetwork::PacketKey::makeDefault()) {
  nativeMutexInit(&mKeyMutex);
  spInstance.store(this, std::memory_order_release);
  setOwnLock(true);
  for (u32 i = 0; i < USER_MAX; ++i) mContext[i].setUserIndex(i);
  mpCore = new KxNetCore(setup);
  // The object stays usable without a core: update and notifyServiceEvent test mpCore, and mFatal
  // tells a caller why there is none.
  if (!mpCore) mFatal = {s32(KX_NET_FATAL_NOT_AVAILABLE), 0, KX_NET_NATIVE_NONE};
  // A virtual call made during construction runs this class's own reset, so a subclass's override
  // plays no part here. The same holds for the call in the destructor.
  reset();
}

sNetwork::~sNetwork() {
  // Every context is idle after this: their service contexts go before the
  // core they pump.
  reset();
  delete mpCore;
  mpCore = nullptr;
  kxReleaseInstance(spInstance, this);
  mBlockPool.release();
  nativeMutexTerm(&mKeyMutex);
}

void sNetwork::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addAccessor<KX_PROP_S32>("LogLevel", this, &sNetwork::getLogLevel, &sNetwork::setLogLevel);
  list->addField<KX_PROP_U32>("mUnresponsiveLimit", this, &mUnresponsiveLimit);
  list->addField<KX_PROP_BOOL>("mMuteListChange", this, &mMuteListChange);
  list->addField<KX_PROP_CLASSREF>("mpCore", this, &mpCore);
  list->addArray<KX_PROP_CLASS>("mContext", this, mContext, USER_MAX);
  list->addArray<KX_PROP_CLASSREF>("mpSession", this, mpSession, SESSION_MAX);
  list->addField<KX_PROP_CLASSREF>("mpRanking", this, &mpRanking);
  list->addField<KX_PROP_CLASSREF>("mpVoiceChat", this, &mpVoiceChat);
  list->addAccessor<KX_PROP_CSTRING>("NetworkKey", this, &sNetwork::getNetworkKey,
                                     &sNetwork::setNetworkKeyForProperty, KX_PROP_CONFIG);
}

bool sNetwork::isQuitting() const {
  const sMain* main = sMain::get();
  return main && main->isQuit();
}

// ---- the frame ----

void sNetwork::update() {
  if (mpCore) {
    // The fatal state is compared before and after the core's update, so the hooks run once per
    // change and not in each later frame. While quitting, onFatal is left out but onEvent still
    // runs.
    const bool wasFatal = mpCore->isFatal();
    mpCore->update();
    if (!wasFatal && mpCore->isFatal()) {
      mpCore->getFatal(&mFatal);
      if (!isQuitting()) onFatal(&mFatal);
      onEvent(0, EVENT_CORE_FATAL, &mFatal);
    }
  }
  for (nNetwork::Context& c : mContext) c.update();
  // Three separate passes rather than one pass of three calls: the drivers of all sessions have
  // run before the first session's connections are updated, and all connections before the first
  // transport.
  for (nNetwork::Session* s : mpSession)
    if (s) s->updateDriver();
  for (nNetwork::Session* s : mpSession)
    if (s) s->updateConnections();
  for (nNetwork::Session* s : mpSession)
    if (s) s->updateTransport();
  if (mpRanking) mpRanking->update();
  if (mpVoiceChat) mpVoiceChat->update();
  if (mpAchievement) mpAchievement->update();
  // Cleared last, so that a change flagged before this frame can be seen by everything updated
  // above, for one update.
  mMuteListChange = false;
}

void sNetwork::reset() {
  if (mpVoiceChat) deleteVoiceChat();
  if (mpRanking) deleteRanking();
  if (mpSession[0]) closeSessions();
  if (mpAchievement) {
    delete mpAchievement;
    mpAchievement = nullptr;
  }
  for (nNetwork::Context& c : mContext) c.reset();
  mUnresponsiveLimit = UNRESPONSIVE_LIMIT_MS;
  mMuteListChange = false;
  setService(KX_NET_SERVICE_PLATFORM, 0);
}

// ---- services of the contexts ----

void sNetwork::setService(s32 service, s32 option) {
  // Resetting a context deletes its service context, which takes its own
  // lock: done before this system's lock is taken (the one lock order).
  for (nNetwork::Context& c : mContext)
    if (c.getState() != nNetwork::Context::STATE_IDLE) c.reset();
  Lock lock(this);
  for (nNetwork::Context& c : mContext) {
    c.setService(service);
    c.setOption(option);
  }
}

// A result of 0 is ambiguous: options 3, 3, 3, 5 give 0, and so do four contexts that share option
// 0.
s32 sNetwork::getOption() const {
  for (const nNetwork::Context& c : mContext) {
    if (c.getService() != mContext[0].getService() || c.getOption() != mContext[0].getOption()) return 0;
  }
  return mContext[0].getOption();
}

// ---- sessions ----

void sNetwork::createSession() { createSessions(1, &nNetwork::Session::DTI); }

// Slots are tried in order and taken ones skipped: with slot 0 in use and a count of 2, the new
// sessions go into slots 1 and 2. A class that yields no instance leaves the slot empty and the
// next is tried, so fewer than `count` may be made. The kind test is what makes the static_cast
// below valid.
void sNetwork::createSessions(u32 count, const KxDTI* record) {
  if (!record || !record->isKindOf(&nNetwork::Session::DTI)) return;
  // The pool has to exist before a session's setup, because the sessions' queues borrow from it.
  // One that is already set up is kept.
  if (!mBlockPool.isSetup()) mBlockPool.setupFromAllocator(kxGetCategoryAllocator(KX_CATEGORY_NETWORK), POOL_SIZE);
  u32 made = 0;
  for (u32 slot = 0; slot < SESSION_MAX && made < count; ++slot) {
    if (mpSession[slot]) continue;
    KxObject* object = record->newInstance();
    if (!object) continue;
    auto* session = static_cast<nNetwork::Session*>(object);
    mpSession[slot] = session;
    session->setup();
    // Callbacks registered before there was a session are entered now; enterCallback skips the
    // free ones.
    if (slot == 0) {
      for (u32 i = 0; i < CALLBACK_MAX; ++i) enterCallback(i);
    }
    ++made;
  }
  if (!mpSession[0]) mBlockPool.release();
}

void sNetwork::closeSessions() {
  for (nNetwork::Session*& s : mpSession) {
    if (!s) continue;
    s->close();
    delete s;
    s = nullptr;
  }
  // Released after the sessions are gone, since their queues borrow blocks from it.
  mBlockPool.release();
}

nNetwork::SessionDatabase* sNetwork::getSessionDatabase() const {
  return mpSession[0] ? mpSession[0]->getDatabase() : nullptr;
}

void sNetwork::enterCallback(u32 index) {
  if (!mpSession[0] || index >= CALLBACK_MAX || mCallback[index].isFree()) return;
  mpSession[0]->getCallback()->setEntry(index, &mCallback[index], true, false);
}

// The session's entry is given the address of mCallback[index], so the stored copy is replaced
// first. Passing an empty callback removes the session's entry instead of entering it, and an
// index of 16 or more is ignored.
void sNetwork::setCallback(u32 index, const nNetwork::MemberCallback& callback) {
  if (index >= CALLBACK_MAX) return;
  mCallback[index] = callback;
  if (mpSession[0]) {
    if (mCallback[index].isFree()) {
      mpSession[0]->getCallback()->clearEntry(index);
    } else {
      enterCallback(index);
    }
  }
}

void sNetwork::clearCallback(u32 index) {
  if (index >= CALLBACK_MAX) return;
  mCallback[index].clear();
  if (mpSession[0]) mpSession[0]->getCallback()->clearEntry(index);
}

// ---- ranking, voice chat, achievement ----

void sNetwork::createRanking() {
  if (mpRanking) return;
  mpRanking = new nNetwork::nRanking::Object;
  if (mpRanking) mpRanking->start();
}

void sNetwork::deleteRanking() {
  delete mpRanking;
  mpRanking = nullptr;
}

void sNetwork::createAchievement() {
  if (!mpAchievement) mpAchievement = new nNetwork::nAchievement::Object;
}

void sNetwork::createVoiceChat() {
  if (mpVoiceChat) return;
  mpVoiceChat = new nNetwork::VoiceChat;
  if (mpVoiceChat) mpVoiceChat->open();
}

void sNetwork::deleteVoiceChat() {
  if (!mpVoiceChat) return;
  // Closed before deletion; the early return above makes a second call harmless.
  mpVoiceChat->close();
  delete mpVoiceChat;
  mpVoiceChat = nullptr;
}

// ---- the contexts ----

const nNetwork::Context* sNetwork::firstActive() const {
  // The fallback to context 0 means the result is not null, which the callers count on when they
  // use it directly.
  for (const nNetwork::Context& c : mContext) {
    if (c.getState() != nNetwork::Context::STATE_IDLE && c.getState() != nNetwork::Context::STATE_READY) return &c;
  }
  return &mContext[0];
}

KxNetServiceContext* sNetwork::getServiceContext() const { return firstActive()->getServiceContext(); }

KxNetUniqueIdList* sNetwork::getFriendList() const {
  KxNetServiceContext* context = getServiceContext();
  return context ? context->getFriendList() : nullptr;
}

KxNetServiceContext* sNetwork::findServiceContext(u32 userIndex, s32 service) const {
  for (const nNetwork::Context& c : mContext) {
    // A context is matched by the user index it reports, not by its place in the array.
    if (c.getState() == nNetwork::Context::STATE_IDLE || c.getUserIndex() != userIndex) continue;
    if (service != 0 && c.getService() != service) continue;
    return c.getServiceContext();
  }
  return nullptr;
}

u32 sNetwork::getActiveUserIndex() const { return firstActive()->getUserIndex(); }

bool sNetwork::isSignedIn() const {
  const s32 state = firstActive()->getState();
  return state == nNetwork::Context::STATE_LEVEL_1 || state == nNetwork::Context::STATE_LEVEL_2;
}

void sNetwork::reportFatal(const Fatal* record) {
  if (record && !isQuitting()) onFatal(record);
}

void sNetwork::notifyServiceEvent(u32 userIndex, s32 kind, const Fatal* record) {
  if (!mpCore || mpCore->isFatal()) return;
  {
    // The lock covers just the queue. The hooks below run after its release, so an override may
    // take a service context's lock without reversing the lock order.
    Lock lock(this);
    ServiceEventRecord r;
    r.userIndex = userIndex;
    r.kind = kind;
    r.hasRecord = record != nullptr;
    if (record) r.record = *record;
    // Room is made before the insertion: with 256 events queued the oldest goes, and the queue
    // stays at 256.
    if (mServiceEvents.size() >= SERVICE_EVENT_MAX) mServiceEvents.pop_front();
    mServiceEvents.push_back(r);
  }
  if (record && !isQuitting()) onFatal(record);
  onEvent(userIndex, kind, record);
}

std::vector<sNetwork::ServiceEventRecord> sNetwork::getServiceEvents() const {
  // The caller gets a copy made under the lock and can walk it while further events are queued.
  Lock lock(const_cast<sNetwork*>(this));
  return {mServiceEvents.begin(), mServiceEvents.end()};
}

void sNetwork::clearServiceEvents() {
  Lock lock(this);
  mServiceEvents.clear();
}

// ---- the datagram key ----

const char* sNetwork::getNetworkKey() const {
  // The copy lets the text outlive the mutex; the next call on the same thread overwrites it. The
  // extra byte terminates a key that fills all 64 bytes.
  static thread_local char text[nNetwork::PacketKey::SIZE + 1];
  NativeScopedLock lock(&mKeyMutex);
  std::memcpy(text, mKey.bytes, nNetwork::PacketKey::SIZE);
  text[nNetwork::PacketKey::SIZE] = '\0';
  return text;
}

bool sNetwork::setNetworkKey(const char* text) {
  nNetwork::PacketKey key;
  // The text is converted before the mutex is taken, and a refused text leaves the old key in
  // force.
  if (!nNetwork::PacketKey::fromText(key, text)) return false;
  NativeScopedLock lock(&mKeyMutex);
  mKey = key;
  return true;
}

nNetwork::PacketKey sNetwork::getPacketKey() const {
  NativeScopedLock lock(&mKeyMutex);
  return mKey;
}
