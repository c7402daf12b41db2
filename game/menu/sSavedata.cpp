#include "game/menu/sSavedata.h"

#include <cstring>

#include "engine/core/NativeThread.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(sSavedata, cSystem, 0);
KX_DEFINE_DTI(sAppSaveData, sSavedata, 0);

std::atomic<sSavedata*> sSavedata::spInstance{nullptr};

sSavedata::sSavedata() { spInstance.store(this, std::memory_order_release); }

sSavedata::~sSavedata() {
  sSavedata* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

void sSavedata::waitIdle() {
  while (sSavedata* s = get()) {
    if (!s->isBusy()) return;
    nativeSleep(100);
  }
}

namespace {
void putU32(u8* at, u32 v) {
  for (u32 i = 0; i < 4; ++i) at[i] = u8(v >> (8 * i));
}
u32 getU32(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }
}  // namespace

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
  putU32(header, SIGNATURE_SLOT);
  header[64] = 1;  // the mark of a snapshot
  putU32(mSnapshotGameBlock, VERSION);
  putU32(mSnapshotGameBlock + 4, SIGNATURE_GAME);
  mSnapshotSigned = true;
}

void sAppSaveData::clearSnapshot() {
  mSnapshotSystem = {};
  std::memset(mSnapshotGameBlock, 0, sizeof mSnapshotGameBlock);
  mSnapshotSigned = false;
}

bool sAppSaveData::isSnapshotValid() const {
  return mSnapshotSigned && getU32(mSnapshotGameBlock + 4) == SIGNATURE_GAME;
}

bool sAppSaveData::isSlotValid(u32 slot) const {
  return slot < SLOT_NUM && getU32(mSystem.mSlotHeader[slot]) == SIGNATURE_SLOT;
}

void sAppSaveData::setSlotValid(u32 slot, bool valid) {
  if (slot >= SLOT_NUM) return;
  std::memset(mSystem.mSlotHeader[slot], 0, SLOT_HEADER_SIZE);
  if (valid) putU32(mSystem.mSlotHeader[slot], SIGNATURE_SLOT);
}

bool nSaveData::isSlotValid(u32 slot) {
  const sAppSaveData* save = sAppSaveData::get();
  return save && save->isSlotValid(slot);
}
