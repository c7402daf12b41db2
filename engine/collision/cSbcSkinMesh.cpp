// The skinned-mesh registry of the collision system.
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI_NAMED(sCollision::cSbcSkinMesh, "sCollision::cSbcSkinMesh", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::cSbcSkinMesh::cRegisterInfo, "sCollision::cSbcSkinMesh::cRegisterInfo", KxObject, 0);

namespace {

// The index of an element, -1 when absent.
s32 indexOf(const KxArray& array, const KxObject* object) {
  for (u32 i = 0; i < array.length(); ++i)
    if (array.get(i) == object) return s32(i);
  return -1;
}


}  // namespace

uDynamicSbc* sCollision::cSbcSkinMesh::cRegisterInfo::getUnit() const {
  // regist accepts no other class, which is what makes the cast valid. Null once the unit is gone;
  // dropEmptyUnits looks for that.
  return static_cast<uDynamicSbc*>(mpUnit.get());
}

sCollision::cSbcSkinMesh::cSbcSkinMesh() {
  // The registry and the orphan list own their records; the queues below only point at them.
  mRegisterInfoArray.setAutoDelete(true);
  mOrphanArray.setAutoDelete(true);
  for (u32 i = 0; i < kThreadSlotNum; ++i) {
    mRegistQueue[i].setAutoDelete(false);
    mReleaseQueue[i].setAutoDelete(false);
    nativeMutexInit(&mQueueMutex[i]);
  }
}

sCollision::cSbcSkinMesh::~cSbcSkinMesh() {
  // A record queued for release is also in a registration queue, the
  // registry or the orphans: each is deleted once, from where it is kept.
  for (u32 i = 0; i < kThreadSlotNum; ++i) {
    for (u32 k = 0; k < mRegistQueue[i].length(); ++k) delete mRegistQueue[i].get(k);
    mRegistQueue[i].clear(true);
    mReleaseQueue[i].clear(true);
    nativeMutexTerm(&mQueueMutex[i]);
  }
  mRegisterInfoArray.deleteAll(true);
  mOrphanArray.deleteAll(true);
}

// Queues a new record under the calling thread's slot; it joins the registry at the next
// flushRegist. Null when the unit is refused or the record cannot be queued.
sCollision::cSbcSkinMesh::cRegisterInfo* sCollision::cSbcSkinMesh::regist(cUnit* unit) {
  // The exact class only: a subclass may refresh differently.
  if (!unit || unit->getDTI() != &uDynamicSbc::DTI) return nullptr;
  cRegisterInfo* info = new cRegisterInfo();
  if (!info) return nullptr;
  info->mpUnit = unit;
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  {
    NativeScopedLock guard(&mQueueMutex[slot]);
    if (!mRegistQueue[slot].push(info)) {
      delete info;
      return nullptr;
    }
  }
  // Counted after the push, so a flush that sees the count also finds the record.
  mRegistPendingNum.fetch_add(1, std::memory_order_acq_rel);
  return info;
}

// Only the first call for a record counts. It is queued here and deleted later by flushRelease, so
// the caller must not use it afterwards.
void sCollision::cSbcSkinMesh::release(cRegisterInfo* info) {
  if (!info || info->mReleased.exchange(1, std::memory_order_acq_rel)) return;
  // Before the push: once queued, the flush may delete the record.
  const u8 wasRegist = info->mIsRegist.exchange(0, std::memory_order_acq_rel);
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  {
    NativeScopedLock guard(&mQueueMutex[slot]);
    if (!mReleaseQueue[slot].push(info)) {
      // The record was not queued: both flags go back, so that release can be called again.
      info->mIsRegist.store(wasRegist, std::memory_order_release);
      info->mReleased.store(0, std::memory_order_release);
      return;
    }
  }
  mReleasePendingNum.fetch_add(1, std::memory_order_acq_rel);
}

void sCollision::cSbcSkinMesh::flushRegist() {
  if (mRegistPendingNum.load(std::memory_order_acquire) < 1) return;
  // Reset before the queues are read: a record pushed during the walk raises the count again and
  // brings on the next flush. A reset after the walk could wipe out that count.
  mRegistPendingNum.store(0, std::memory_order_release);
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    NativeScopedLock guard(&mQueueMutex[slot]);
    KxArray& queue = mRegistQueue[slot];
    for (u32 i = 0; i < queue.length(); ++i) {
      cRegisterInfo* info = static_cast<cRegisterInfo*>(queue.get(i));
      u8 queued = 0;
      // A release that came first keeps the record unregistered.
      if (!info->mReleased.load(std::memory_order_acquire)) info->mIsRegist.compare_exchange_strong(queued, 1);
      // mPlace tells removeRecord where a record is kept: 0 in a registration queue, 1 in the
      // registry, 2 among the orphans.
      info->mPlace = 1;
    }
    if (queue.length() && !mRegisterInfoArray.append(queue)) {
      // No room: the records stay queued for the next flush.
      for (u32 i = 0; i < queue.length(); ++i) static_cast<cRegisterInfo*>(queue.get(i))->mPlace = 0;
      // One is enough to get the next flush past its early return.
      mRegistPendingNum.fetch_add(1, std::memory_order_acq_rel);
      continue;
    }
    queue.clear(false);
  }
}

// Takes the record out of the tree first, then out of the container mPlace names. The registry and
// the orphan list delete it on erase.
void sCollision::cSbcSkinMesh::removeRecord(cRegisterInfo* info) {
  if (info->mpLeaf) {
    mTree.remove(info->mpLeaf);
    info->mpLeaf = nullptr;
  }
  if (info->mPlace == 1) {
    const s32 at = indexOf(mRegisterInfoArray, info);
    if (at >= 0) mRegisterInfoArray.erase(u32(at));
    return;
  }
  if (info->mPlace == 2) {
    const s32 at = indexOf(mOrphanArray, info);
    if (at >= 0) mOrphanArray.erase(u32(at));
    return;
  }
  // Still waiting for its registration: the release cancels it.
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    // Every slot is searched, because the release may come from another thread than the
    // registration.
    NativeScopedLock guard(&mQueueMutex[slot]);
    const s32 at = indexOf(mRegistQueue[slot], info);
    if (at >= 0) {
      mRegistQueue[slot].erase(u32(at));
      // The queue does not own its records, so erasing alone would leak this one.
      delete info;
      return;
    }
  }
}

// Moves records whose unit has gone from the registry to the orphans. The index advances only past
// kept records, since erase brings the next one to the same place.
void sCollision::cSbcSkinMesh::dropEmptyUnits() {
  for (u32 i = 0; i < mRegisterInfoArray.length();) {
    cRegisterInfo* info = static_cast<cRegisterInfo*>(mRegisterInfoArray.get(i));
    if (info->getUnit()) {
      ++i;
      continue;
    }
    if (info->mpLeaf) {
      mTree.remove(info->mpLeaf);
      info->mpLeaf = nullptr;
    }
    // Kept, not deleted: whoever holds the record may still release it.
    mRegisterInfoArray.data()[i] = nullptr;
    mRegisterInfoArray.erase(i);
    info->mPlace = 2;
    info->mIsRegist.store(0, std::memory_order_release);
    if (!mOrphanArray.push(info)) delete info;
  }
}

void sCollision::cSbcSkinMesh::flushRelease() {
  if (mReleasePendingNum.load(std::memory_order_acquire) >= 1) {
    mReleasePendingNum.store(0, std::memory_order_release);
    for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
      // Taken out under the slot's mutex; removal may lock other slots.
      KxArray taken;
      {
        NativeScopedLock guard(&mQueueMutex[slot]);
        taken.append(mReleaseQueue[slot]);
        mReleaseQueue[slot].clear(false);
      }
      for (u32 i = 0; i < taken.length(); ++i) removeRecord(static_cast<cRegisterInfo*>(taken.get(i)));
      taken.clear(true);
    }
  }
  // Runs even with no release waiting, as a unit can go away without its record being released.
  dropEmptyUnits();
}

// The first call inserts a leaf for the unit, later ones refit it to the unit's current box. The
// leaf stays until removeRecord or dropEmptyUnits takes it out.
void sCollision::cSbcSkinMesh::updateTree(cRegisterInfo* info) {
  uDynamicSbc* unit = info->getUnit();
  if (!unit) return;
  if (info->mpLeaf) mTree.update(unit->getBox(), info->mpLeaf, 2);
  else info->mpLeaf = mTree.insert(unit->getBox(), unit);
}

// Registrations are flushed before releases, so a record registered and released since the last
// update is normally found in the registry. Only then are the units refreshed, in passes over the
// whole registry with the jobs run between them.
void sCollision::cSbcSkinMesh::update() {
  flushRegist();
  flushRelease();
  const u32 n = mRegisterInfoArray.length();
  if (n == 0) return;
  sMain* main = sMain::get();
  auto taking = [](const cRegisterInfo* info) -> uDynamicSbc* {
    uDynamicSbc* unit = info->getUnit();
    // Bits 0x400 and 0x2 must be set, 0x1 and 0x4 clear, and the rest do not matter: 0x50A is
    // taken, 0x403 is not.
    return unit && (unit->getFlags() & 0x407) == 0x402 ? unit : nullptr;
  };
  // Tells whether a unit was taken, so no job run is started for nothing. The flags are tested
  // anew in each pass, so a unit can drop out between passes.
  auto each = [&](auto fn) {
    bool any = false;
    for (u32 i = 0; i < mRegisterInfoArray.length(); ++i) {
      cRegisterInfo* info = static_cast<cRegisterInfo*>(mRegisterInfoArray.get(i));
      if (uDynamicSbc* unit = taking(info)) {
        fn(info, unit);
        any = true;
      }
    }
    return any;
  };
  // With no job threads to share the work, the stages run in place.
  if (!main || main->getJobThreadNum() == 1) {
    each([&](cRegisterInfo* info, uDynamicSbc* unit) {
      unit->setJobMode(false);
      unit->refresh(uDynamicSbc::STAGE_ALL);
      updateTree(info);
    });
  } else if (each([](cRegisterInfo*, uDynamicSbc* unit) {
               unit->setJobMode(true);
               unit->refresh(uDynamicSbc::STAGE_1);
             })) {
    main->runJob(sMain::JOB_MODE_ARG32);
  }
  const bool any = each([](cRegisterInfo*, uDynamicSbc* unit) {
    unit->setJobMode(true);
    unit->refresh(uDynamicSbc::STAGE_2);
  });
  // main can be null here, as the test above lets that case through.
  if (any && main) main->runJob(sMain::JOB_MODE_ARG32);
  each([&](cRegisterInfo* info, uDynamicSbc* unit) {
    unit->setJobMode(true);
    unit->refresh(uDynamicSbc::STAGE_3 | uDynamicSbc::STAGE_4);
    // The tree takes the box as it stands after the last stages.
    updateTree(info);
  });
}
