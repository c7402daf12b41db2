#pragma once
// The cloud document store over a local folder: each key "slotNN" is the
// folder "slotNN.mpd" holding "core.data". A write over a version newer than
// the one this controller last read or wrote keeps the current data and adds
// the new bytes as a conflict version ("conflict-N.data"); the document is in
// conflict until one version is kept. Every document operation runs on the
// controller's worker thread and ends through its completion there.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxTypes.h"

class iOSCloudViewController {
 public:
  // Document state bits.
  static constexpr u32 STATE_CLOSED = 1;
  static constexpr u32 STATE_IN_CONFLICT = 2;
  static constexpr u32 STATE_SAVING_ERROR = 4;
  static constexpr u32 STATE_PROGRESS = 16;

  // Outcomes of the operations.
  static constexpr s32 DONE = 0;
  static constexpr s32 IN_CONFLICT = 1;
  static constexpr s32 OPEN_FAILED = 3;
  static constexpr s32 NO_DATA = 4;
  static constexpr s32 WRITE_FAILED = 5;
  static constexpr s32 CLOSE_FAILED = 6;
  static constexpr s32 NO_DOCUMENT = 8;
  static constexpr s32 OTHER_FAILURE = 9;

  enum Kind : u32 { KIND_READ, KIND_WRITE, KIND_VERSION, KIND_COUNT };

  using Bytes = std::vector<u8>;
  // Runs on the worker thread.
  using Completion = std::function<void(s32 outcome, Bytes&& data)>;

  // The root is a path or a scheme path; null takes the setting.
  explicit iOSCloudViewController(const char* root = nullptr);
  ~iOSCloudViewController();
  iOSCloudViewController(const iOSCloudViewController&) = delete;
  iOSCloudViewController& operator=(const iOSCloudViewController&) = delete;

  // KX_CLOUD_ROOT, else "apps://CloudDocuments".
  static std::string rootSetting();
  static std::string keyForSlot(s32 slot);
  const std::string& getRoot() const { return mRoot; }

  // The availability check runs on the worker once the controller is made.
  bool isInitialized() const { return mInitialized.load(std::memory_order_acquire); }
  bool isAvailable() const { return mAvailable.load(std::memory_order_acquire); }

  // The live document list; stopped while a transfer runs.
  void startQuery() { mQueryRunning.store(true, std::memory_order_release); }
  void stopQuery() { mQueryRunning.store(false, std::memory_order_release); }
  bool isQueryRunning() const { return mQueryRunning.load(std::memory_order_acquire); }

  // Any thread. A held transfer counts down one poll per call.
  u32 documentState(const std::string& key);
  bool fileExists(const std::string& key) const;

  // Open, read the data and close.
  void read(const std::string& key, Completion done);
  void write(const std::string& key, Bytes data, Completion done);
  // The conflict versions; 0 without a document.
  u32 conflictCount(const std::string& key) const;
  // Index 0 is the current version, 1..n the conflict versions.
  void loadVersion(const std::string& key, u32 index, Completion done);
  // Keeps that version and drops the others; false when it does not exist.
  bool keepVersion(const std::string& key, u32 index);

  std::string deviceName() const;
  std::string modelName() const;

  // Test hooks.
  void failNext(Kind kind, s32 outcome);
  void holdTransfer(const std::string& key, u32 polls);
  void setAvailable(bool available) { mAvailable.store(available, std::memory_order_release); }
  void setDeviceName(const std::string& name);
  // The worker starts at most this many more queued jobs, then waits (a
  // transfer held in flight); the end of the controller lets it go on.
  void holdWork(u32 jobs);
  void releaseWork() { holdWork(NOT_HELD); }
  // Waits until the queued work the worker may start has run.
  void drain();

 private:
  void post(std::function<void()> job);
  void workerLoop();
  bool takeFailure(Kind kind, s32* outcome);
  std::string folderOf(const std::string& key) const;
  std::vector<std::string> conflictFiles(const std::string& folder) const;
  u64 storedVersion(const std::string& folder) const;
  bool storeVersion(const std::string& folder, u64 version) const;

  std::string mRoot;  // resolved; empty when it cannot be
  std::atomic<bool> mInitialized{false};
  std::atomic<bool> mAvailable{false};
  std::atomic<bool> mQueryRunning{false};

  mutable std::mutex mMutex;  // the fields below
  std::map<std::string, u64> mSeen;  // the version last read or written, by key
  std::map<std::string, u32> mHeld;
  s32 mFail[KIND_COUNT] = {-1, -1, -1};
  std::string mDeviceName;

  std::mutex mQueueMutex;
  std::condition_variable mQueueWake;
  std::deque<std::function<void()>> mQueue;
  bool mQuit = false;
  u32 mRunning = 0;
  static constexpr u32 NOT_HELD = ~0u;
  u32 mAllowed = NOT_HELD;
  std::thread mWorker;
};
