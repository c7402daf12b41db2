/*
 * Implements the optional lock and the error record shared by the network objects. Writers and
 * getFatal hold the lock so that number, cause and native code belong together, while isFatal
 * reads just the atomic number.
 */
#include "engine/network/KxNetObject.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxNetObject, KxObject, 0);

std::atomic<s32> KxNetLog::sLevel{3};

KxNetObject::KxNetObject() { nativeMutexInit(&mMutex); }

KxNetObject::~KxNetObject() { nativeMutexTerm(&mMutex); }

void KxNetObject::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mIsThreadSafe", this, &mIsThreadSafe);
  list->addAccessor<KX_PROP_S32>("mLockCount", this, &KxNetObject::getLockCount, nullptr, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_S32>("mFatal.mNo", this, &KxNetObject::getFatalNo, nullptr, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mFatal.mCause", this, &mFatalCause);
  list->addField<KX_PROP_S32>("mFatal.mNative", this, &mFatalNative);
}

// The result, not the flag, tells unlock what to do, so a change of mIsThreadSafe between the two
// calls cannot unbalance the mutex.
bool KxNetObject::lock() const {
  if (!mIsThreadSafe) return false;
  nativeMutexLock(&mMutex);
  mLockCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void KxNetObject::unlock(bool locked) const {
  if (!locked) return;
  // Counted down before the mutex is released, while this thread still owns it.
  mLockCount.fetch_sub(1, std::memory_order_relaxed);
  nativeMutexUnlock(&mMutex);
}

bool KxNetObject::isFatal() const { return getFatalNo() != 0; }

void KxNetObject::getFatal(Fatal* out) const {
  if (!out) return;
  Scope scope(this);
  out->mNo = getFatalNo();
  out->mCause = mFatalCause;
  out->mNative = mFatalNative;
}

void KxNetObject::clearFatal() {
  Scope scope(this);
  mFatalCause = 0;
  mFatalNative = 0;
  mFatalNo.store(0, std::memory_order_release);
}

void KxNetObject::setFatal(const Fatal* record) {
  if (record) setFatal(record->mNo, record->mCause, record->mNative);
}

// After (5, 1, 0) a call with (7, 2, 0) changes nothing. A record whose number is 0 does not count
// as set, so the next one replaces it.
void KxNetObject::setFatal(s32 no, s32 cause, s32 native) {
  Scope scope(this);
  if (mFatalNo.load(std::memory_order_relaxed) != 0) return;
  mFatalCause = cause;
  mFatalNative = native;
  // Release: a thread that sees the number also sees its cause and native code.
  mFatalNo.store(no, std::memory_order_release);
}
