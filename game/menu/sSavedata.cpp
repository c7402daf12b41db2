#include "game/menu/sSavedata.h"

#include "engine/core/NativeThread.h"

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

void sAppSaveData::requestSave(u32) { ++mSaveRequests; }
