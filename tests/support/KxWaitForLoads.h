#pragma once
#include "engine/core/NativeThread.h"
#include "engine/core/sResource.h"

namespace kxtest {

// Waits, at most twenty seconds, until the resource loader has no queued or
// running load. A device's frame of 33 ms gives a small load the time that
// stepped frames run through at once; a loaded machine (the sanitizers, a
// busy disk) would need more of them, and a test that counts frames would
// see a load take one frame more.
inline void waitForLoads() {
  sResource* resource = sResource::get();
  for (int i = 0; resource && i < 20000; ++i) {
    if (resource->getPendingCount() == 0 && !resource->isLoaderBusy()) return;
    nativeSleep(1);
  }
}

}  // namespace kxtest
