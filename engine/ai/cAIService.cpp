/*
 * Gives every service a mutex that is skipped while neither the AI system's own lock flag nor the
 * multi-thread flag is set. The owner tag and depth let unlock see whether lock really took it.
 */
#include "engine/ai/cAIService.h"

#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAIService, cAIObject, 0);

cAIService::cAIService() { nativeMutexInit(&mMutex); }

cAIService::~cAIService() { nativeMutexTerm(&mMutex); }

void cAIService::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
  list->addAccessor<KX_PROP_CSTRING>("mDTI", this, &cAIService::getDTIName, &cAIService::setDTIName,
                                     KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mID", this, &mID, KX_PROP_NO_TABLE);
}

void cAIService::lock() {
  // Relaxed order is enough: a thread finds its own tag here only if it stored the tag itself.
  const bool held = mLockOwner.load(std::memory_order_relaxed) == threadTag();
  if (!held) {
    sAI* ai = sAI::get();
    if (!(ai && ai->getOwnLock()) && !cSystem::isMultiThread()) return;
  }
  nativeMutexLock(&mMutex);
  mLockOwner.store(threadTag(), std::memory_order_relaxed);
  ++mLockDepth;
}

void cAIService::unlock() {
  if (mLockOwner.load(std::memory_order_relaxed) != threadTag()) return;
  // The tag goes before the mutex is released; cleared later, it could wipe the next holder's tag.
  if (--mLockDepth == 0) mLockOwner.store(nullptr, std::memory_order_relaxed);
  nativeMutexUnlock(&mMutex);
}
