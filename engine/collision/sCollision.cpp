#include "engine/collision/sCollision.h"

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/KxSingleton.h"
#include "engine/core/NativeThread.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sCollision, cSystem, 0);
KX_DEFINE_DTI_NAMED(sCollision::cSbcMoveMatrix, "sCollision::cSbcMoveMatrix", nCollision::cScrCollisionMoveMatrix, 0);

std::atomic<sCollision*> sCollision::spInstance{nullptr};

sCollision::sCollision(u32 mode, void* setup) : mMode(mode) {
  (void)setup;
  cDynamicBVHCollision::initTraverseStack();
  cBVHCollision::initTraverseStack();
  spInstance.store(this, std::memory_order_release);
}

sCollision::~sCollision() {
  kxReleaseInstance(spInstance, this);
  cDynamicBVHCollision::termTraverseStack();
  cBVHCollision::termTraverseStack();
}

void sCollision::reset() { cDynamicBVHCollision::freeTraverseStackBuffer(); }

u32 sCollision::getThreadSlot() {
  const sMain* main = sMain::get();
  if (!main) return kOtherThreadSlot;
  if (const s32 job = main->getJobThreadIndex(); job >= 0) return u32(job);
  if (const s32 delay = main->getDelayJobThreadIndex(); delay >= 0) return u32(delay) + 2;
  return kOtherThreadSlot;
}

namespace {

// Built on first use, so that it serves before any system exists.
NativeMutex* otherSlotMutex() {
  static NativeMutex* mutex = [] {
    static NativeMutex m;
    nativeMutexInit(&m);
    return &m;
  }();
  return mutex;
}

}  // namespace

sCollision::SlotLock::SlotLock(u32 slot) : mLocked(slot == kOtherThreadSlot) {
  if (mLocked) nativeMutexLock(otherSlotMutex());
}

sCollision::SlotLock::~SlotLock() {
  if (mLocked) nativeMutexUnlock(otherSlotMutex());
}

s32 sCollision::addSbc(const void* source, u32 partNum) {
  auto sbc = std::make_unique<cSbc>();
  sbc->mpSource = source;
  sbc->mParts.resize(partNum);
  mSbc.push_back(std::move(sbc));
  return s32(mSbc.size() - 1);
}

void sCollision::removeSbc(s32 handle) {
  if (handle >= 0 && u32(handle) < mSbc.size()) mSbc[u32(handle)].reset();
}

sCollision::cSbc* sCollision::getSbc(s32 handle) const {
  return handle >= 0 && u32(handle) < mSbc.size() ? mSbc[u32(handle)].get() : nullptr;
}

s32 sCollision::findSbc(const void* source) const {
  if (!source) return -1;
  for (u32 i = 0; i < mSbc.size(); ++i)
    if (mSbc[i] && mSbc[i]->mpSource == source) return s32(i);
  return -1;
}
