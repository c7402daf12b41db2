#pragma once
// The game's resource system that remembers every request as it was asked
// and as the manager got it.
#include <mutex>
#include <string>
#include <vector>

#include "game/framework/sAppResource.h"

class RecordingAppResource : public sAppResource {
 public:
  ~RecordingAppResource() override { shutdown(); }  // the loader calls our overrides
  cResource* requestResource(const KxDTI* type, const char* path, u32 flags) override {
    char local[LOCAL_PATH_SIZE];
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mAsked.push_back(path ? path : "(null)");
      if (localizePath(local, path)) mRequested.push_back(local);
    }
    return sAppResource::requestResource(type, path, flags);
  }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAsked;
  }
  std::vector<std::string> requested() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequested;
  }
  void forget() {
    std::lock_guard<std::mutex> lock(mMutex);
    mAsked.clear();
    mRequested.clear();
  }

 private:
  std::mutex mMutex;
  std::vector<std::string> mAsked;
  std::vector<std::string> mRequested;
};
