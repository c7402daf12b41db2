#include "platform/ios/sCloudStorage.h"

#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sCloudStorage, cSystem, 0);

std::atomic<sCloudStorage*> sCloudStorage::spInstance{nullptr};

sCloudStorage* sCloudStorage::create() { return kxCreateSingleton(spInstance); }
void sCloudStorage::destroy() { kxDestroySingleton(spInstance); }
