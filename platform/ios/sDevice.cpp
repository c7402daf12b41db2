#include "platform/ios/sDevice.h"

#include "engine/core/sResource.h"
#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sDevice, cSystem, 0);

std::atomic<sDevice*> sDevice::spInstance{nullptr};

sDevice* sDevice::create() {
  const bool first = get() == nullptr;
  sDevice* device = kxCreateSingleton(spInstance);
  // The patch folder stays "apps://patches" and unused.
  if (first && device)
    if (sResource* resource = sResource::get()) resource->setPatchFolder(false, nullptr);
  return device;
}
void sDevice::destroy() { kxDestroySingleton(spInstance); }
