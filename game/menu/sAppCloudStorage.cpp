#include "game/menu/sAppCloudStorage.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppCloudStorage, cSystem, 0);

std::atomic<sAppCloudStorage*> sAppCloudStorage::spInstance{nullptr};

sAppCloudStorage::sAppCloudStorage() { spInstance.store(this, std::memory_order_release); }

sAppCloudStorage::~sAppCloudStorage() {
  kxReleaseInstance(spInstance, this);
}
