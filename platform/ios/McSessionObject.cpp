/*
 * Guards one peer's status, limit and identity with a single mutex that each setter and getter
 * holds for its own call, the getters returning values rather than references into the record.
 */
#include "platform/ios/McSessionObject.h"

#include "platform/ios/NativeNetwork.h"

McSessionObject::McSessionObject() { nativeMutexInit(&mMutex); }

McSessionObject::~McSessionObject() {
  native::network::lockModule();
  native::network::unlockModule();
  mAlive = 0;
  nativeMutexTerm(&mMutex);
}

void McSessionObject::setStatus(s32 bits) {
  NativeScopedLock hold(&mMutex);
  // Bits only accumulate here. With 1 already stored, setStatus(2) meets its counterpart, gains 4
  // and leaves 7; setStatus(4) on an empty record also gives 7.
  if (bits & STATUS_JOINED) bits |= STATUS_UNIQUE_ID | STATUS_CONNECTED;
  if (((bits & STATUS_UNIQUE_ID) && (mStatus & STATUS_CONNECTED)) ||
      ((bits & STATUS_CONNECTED) && (mStatus & STATUS_UNIQUE_ID)))
    bits |= STATUS_JOINED;
  mStatus |= bits;
}

s32 McSessionObject::getStatus() {
  NativeScopedLock hold(&mMutex);
  return mStatus;
}

void McSessionObject::setJoinMax(s32 joinMax) {
  NativeScopedLock hold(&mMutex);
  mJoinMax = joinMax;
}

s32 McSessionObject::getJoinMax() {
  NativeScopedLock hold(&mMutex);
  return mJoinMax;
}

void McSessionObject::setMCPeerId(const MCPeerIDRef& peer) {
  NativeScopedLock hold(&mMutex);
  // A null peer clears the stored one.
  mpPeerId = peer ? std::make_shared<const MCPeerID>(*peer) : nullptr;
}

MCPeerIDRef McSessionObject::getMCPeerId() {
  NativeScopedLock hold(&mMutex);
  return mpPeerId;
}

void McSessionObject::setUniqueId(const std::string& uniqueId) {
  NativeScopedLock hold(&mMutex);
  mpUniqueId = uniqueId;
}

std::string McSessionObject::getUniqueId() {
  NativeScopedLock hold(&mMutex);
  return mpUniqueId;
}
