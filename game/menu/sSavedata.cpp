#include "game/menu/sSavedata.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/NativeThread.h"
#include "game/framework/sAppFlag.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sSavedata, cSystem, 0);
KX_DEFINE_DTI(sAppSaveData, sSavedata, 0);

std::atomic<sSavedata*> sSavedata::spInstance{nullptr};

sSavedata::sSavedata() { spInstance.store(this, std::memory_order_release); }

sSavedata::~sSavedata() {
  kxReleaseInstance(spInstance, this);
}

void sSavedata::waitIdle() {
  while (sSavedata* s = get()) {
    if (!s->isBusy()) return;
    nativeSleep(100);
  }
}

void sAppSaveData::requestSave(u32) { ++mSaveRequests; }

void sAppSaveData::clearGameData() {
  std::memset(mGameBlock, 0, sizeof mGameBlock);
  if (sAppFlag* flag = sAppFlag::get()) flag->clearGameData();
}

void sAppSaveData::takeSnapshot() {
  mSnapshotSystem = mSystem;
  std::memcpy(mSnapshotGameBlock, mGameBlock, sizeof mGameBlock);
  u8* header = mSnapshotSystem.mSlotHeader[SLOT_SNAPSHOT];
  std::memset(header, 0, SLOT_HEADER_SIZE);
  kxWrite32(header, SIGNATURE_SLOT);
  header[64] = 1;  // the mark of a snapshot
  kxWrite32(mSnapshotGameBlock, VERSION);
  kxWrite32(mSnapshotGameBlock + 4, SIGNATURE_GAME);
  mSnapshotSigned = true;
}

void sAppSaveData::clearSnapshot() {
  mSnapshotSystem = {};
  std::memset(mSnapshotGameBlock, 0, sizeof mSnapshotGameBlock);
  mSnapshotSigned = false;
}

bool sAppSaveData::isSnapshotValid() const {
  return mSnapshotSigned && kxRead32(mSnapshotGameBlock + 4) == SIGNATURE_GAME;
}

bool sAppSaveData::isSlotValid(u32 slot) const {
  return slot < SLOT_NUM && kxRead32(mSystem.mSlotHeader[slot]) == SIGNATURE_SLOT;
}

void sAppSaveData::setSlotValid(u32 slot, bool valid) {
  if (slot >= SLOT_NUM) return;
  std::memset(mSystem.mSlotHeader[slot], 0, SLOT_HEADER_SIZE);
  if (valid) kxWrite32(mSystem.mSlotHeader[slot], SIGNATURE_SLOT);
}

bool nSaveData::isSlotValid(u32 slot) {
  const sAppSaveData* save = sAppSaveData::get();
  return save && save->isSlotValid(slot);
}
