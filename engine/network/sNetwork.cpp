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
