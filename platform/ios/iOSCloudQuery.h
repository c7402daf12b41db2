#pragma once
// The metadata query over the cloud folder: the names directly in one folder
// that end with a suffix, gathered by a scan, and an update notice whenever
// such a name comes or goes (inotify on the folder, read on a "Cloud query"
// thread). Updates can be disabled, nested as the platform's query counts
// them; a change while they are disabled is noticed once when they are
// enabled again. Links are listed but never followed here.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxTypes.h"

class iOSCloudQuery {
 public:
  // Runs on the query's thread, or on the thread that enables the updates.
  using Notice = std::function<void()>;

  iOSCloudQuery(std::string folder, std::string suffix, Notice didUpdate);
  ~iOSCloudQuery();
  iOSCloudQuery(const iOSCloudQuery&) = delete;
  iOSCloudQuery& operator=(const iOSCloudQuery&) = delete;

  // Starts watching; false when the folder cannot be watched (then no
  // update ever comes, and the gathering's scan still works).
  bool start();
  // No notice runs once this returns.
  void stop();
  void disableUpdates();
  void enableUpdates();
  // Started and its updates enabled.
  bool isUpdating() const;

  // The scan: full paths of the matching names, sorted.
  std::vector<std::string> results() const;

 private:
  void watch();
  bool matches(const char* name) const;

  const std::string mFolder;
  const std::string mSuffix;
  const Notice mDidUpdate;
  mutable std::mutex mMutex;  // the three below
  s32 mDisabled = 0;
  bool mPending = false;
  bool mStopped = false;
  std::atomic<bool> mStarted{false};
  int mInotify = -1;
  int mWake = -1;  // an eventfd that ends the thread
  std::thread mThread;
};
