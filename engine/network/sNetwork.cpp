#include "engine/network/sNetwork.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"

#include <cstring>

KX_DEFINE_DTI(sNetwork, cSystem, 0);

std::atomic<sNetwork*> sNetwork::spInstance{nullptr};

sNetwork::sNetwork() : sNetwork(Setup{}) {}

sNetwork::sNetwork(const Setup& setup) : mSetup(setup), mKey(nNetwork::PacketKey::makeDefault()) {
  nativeMutexInit(&mKeyMutex);
  setOwnLock(true);
  for (u32 i = 0; i < USER_MAX; ++i) {
    mContext[i].setUserIndex(i);
    mContext[i].setService(KX_NET_SERVICE_PLATFORM);
    mContext[i].setOption(0);
  }
  mBlockPool.setupFromAllocator(kxGetCategoryAllocator(KX_CATEGORY_NETWORK), nNetwork::BlockPool::SYSTEM_SIZE);
  spInstance.store(this, std::memory_order_release);
}

sNetwork::~sNetwork() {
  kxReleaseInstance(spInstance, this);
  nativeMutexTerm(&mKeyMutex);
}

void sNetwork::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addAccessor<KX_PROP_CSTRING>("NetworkKey", this, &sNetwork::getNetworkKey,
                                     &sNetwork::setNetworkKeyForProperty, KX_PROP_CONFIG);
  list->addAccessor<KX_PROP_S32>("LogLevel", this, &sNetwork::getLogLevel, &sNetwork::setLogLevel);
}

const char* sNetwork::getNetworkKey() const {
  static thread_local char text[nNetwork::PacketKey::SIZE + 1];
  NativeScopedLock lock(&mKeyMutex);
  std::memcpy(text, mKey.bytes, nNetwork::PacketKey::SIZE);
  text[nNetwork::PacketKey::SIZE] = '\0';
  return text;
}

bool sNetwork::setNetworkKey(const char* text) {
  nNetwork::PacketKey key;
  if (!nNetwork::PacketKey::fromText(key, text)) return false;
  NativeScopedLock lock(&mKeyMutex);
  mKey = key;
  return true;
}

nNetwork::PacketKey sNetwork::getPacketKey() const {
  NativeScopedLock lock(&mKeyMutex);
  return mKey;
}

void sNetwork::setTransport(u32 kind, u32 id) {
  for (Transport& t : mTransport) t = {kind, id};
}

// ---- the contexts ----

const nNetwork::Context* sNetwork::firstActive() const {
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

void sNetwork::notifyServiceEvent(u32 userIndex, s32 kind, const Fatal* record) {
  {
    Lock lock(this);
    ServiceEventRecord r;
    r.userIndex = userIndex;
    r.kind = kind;
    r.hasRecord = record != nullptr;
    if (record) r.record = *record;
    mServiceEvents.push_back(r);
  }
  // Outside the lock: a subclass may reach back into the contexts.
  if (record) onFatal(record);
  onEvent(userIndex, kind, record);
}

void sNetwork::reportFatal(const Fatal* record) {
  if (!record) return;
  {
    Lock lock(this);
    mFatalReports.push_back(*record);
  }
  onFatal(record);
}

std::vector<sNetwork::ServiceEventRecord> sNetwork::getServiceEvents() const {
  Lock lock(const_cast<sNetwork*>(this));
  return mServiceEvents;
}

std::vector<sNetwork::Fatal> sNetwork::getFatalReports() const {
  Lock lock(const_cast<sNetwork*>(this));
  return mFatalReports;
}

void sNetwork::clearReports() {
  Lock lock(this);
  mServiceEvents.clear();
  mFatalReports.clear();
}
