#pragma once
// The cloud document controller over a local folder standing for the
// platform's cloud documents. Each key "slotNN" is the package folder
// "slotNN.mpd" directly in the root, holding "core.data" and a "version"
// file. A write over a version newer than the one this controller last read
// or wrote keeps the current data and adds the new bytes as a conflict
// version ("conflict-N.data"); the document is in conflict until one version
// is kept, so two programs sharing a folder meet each other's writes.
//
// Threads: requests come from any thread. The availability check, the
// query's gathering and updates and every document operation but the close
// run on the controller's "Cloud work" thread (the platform's global
// queues); the check's completion with its alerts, and the close, run on the
// main queue. The entry table and the entries' states are under one lock,
// and every operation ends under it, its entry idle, by calling its handler.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxTypes.h"

class iOSCloudQuery;

// The bytes and state of one slot document, open or closed. Its own lock
// keeps the state and the data whole for readers on any thread.
class iOSCloudDocument {
 public:
  using Bytes = std::vector<u8>;
  // documentState bits, as the platform's.
  static constexpr u32 STATE_NORMAL = 0;
  static constexpr u32 STATE_CLOSED = 1;
  static constexpr u32 STATE_IN_CONFLICT = 2;
  static constexpr u32 STATE_SAVING_ERROR = 4;
  static constexpr u32 STATE_PROGRESS = 16;

  explicit iOSCloudDocument(std::string fileURL) : mFileURL(std::move(fileURL)) {}
  const std::string& getFileURL() const { return mFileURL; }

  u32 getDocumentState() const;
  bool isClosed() const { return (getDocumentState() & STATE_CLOSED) != 0; }
  // The "core.data" contents; false when the package had none.
  bool getCoreData(Bytes* out) const;
  void setCoreData(Bytes data);
  // What the last look at the package found.
  void setInConflict(bool inConflict);
  // An open or a save that read or wrote the package.
  void opened(bool hasData, Bytes data, bool inConflict);
  void saved(bool ok, bool inConflict);
  void close();

 private:
  const std::string mFileURL;
  mutable std::mutex mMutex;  // the fields below
  u32 mState = STATE_CLOSED;
  bool mHasData = false;
  Bytes mCoreData;
};

// One slot document in the table: idle (0) or busy with one operation (1).
// The state is under the controller's entry lock.
struct iOSCloudEntry {
  iOSCloudEntry(std::string key, std::shared_ptr<iOSCloudDocument> document)
      : key(std::move(key)), document(std::move(document)) {}
  s32 entryState = 0;
  const std::string key;
  const std::shared_ptr<iOSCloudDocument> document;
  // The package's "version" number and its conflict versions' files, as
  // last read from it.
  u64 currentVersion = 0;
  std::vector<std::string> conflictVersions;
};

class iOSCloudViewController {
 public:
  using Bytes = iOSCloudDocument::Bytes;
  using Handler = std::function<void(bool success)>;

  // Document state bits.
  static constexpr u32 STATE_CLOSED = iOSCloudDocument::STATE_CLOSED;
  static constexpr u32 STATE_IN_CONFLICT = iOSCloudDocument::STATE_IN_CONFLICT;
  static constexpr u32 STATE_SAVING_ERROR = iOSCloudDocument::STATE_SAVING_ERROR;
  static constexpr u32 STATE_PROGRESS = iOSCloudDocument::STATE_PROGRESS;

  // Reasons the store is unavailable.
  static constexpr s32 REASON_OLD_SYSTEM = 1;  // never here
  static constexpr s32 REASON_NO_CONTAINER = 2;
  static constexpr s32 REASON_NO_FOLDER = 3;

  // "core.data" larger than this fails the open (and the write): the game's
  // transfer buffer holds no more.
  static constexpr u64 MAX_DATA_SIZE = 0x100000;

  // The user defaults' keys.
  static constexpr const char* WAS_AVAILABLE_KEY = "qxrt.cloud.wasVailable";
  static constexpr const char* IS_ALERTED_KEY = "qxrt.cloud.isAlerted";

  // Outcomes of the whole-slot operations.
  static constexpr s32 DONE = 0;
  static constexpr s32 IN_CONFLICT = 1;
  static constexpr s32 OPEN_FAILED = 3;
  static constexpr s32 NO_DATA = 4;
  static constexpr s32 WRITE_FAILED = 5;
  static constexpr s32 CLOSE_FAILED = 6;
  static constexpr s32 NO_DOCUMENT = 8;
  static constexpr s32 OTHER_FAILURE = 9;

  enum Kind : u32 { KIND_READ, KIND_WRITE, KIND_VERSION, KIND_COUNT };

  // Runs on the work thread.
  using Completion = std::function<void(s32 outcome, Bytes&& data)>;

  // The root is a path or a scheme path; null takes the setting, and one
  // that resolves to nothing is no container. The availability check starts
  // at once (refresh).
  explicit iOSCloudViewController(const char* root = nullptr);
  ~iOSCloudViewController();
  iOSCloudViewController(const iOSCloudViewController&) = delete;
  iOSCloudViewController& operator=(const iOSCloudViewController&) = delete;

  // The root given to setRootSetting, else KX_CLOUD_ROOT, else
  // "apps://CloudDocuments".
  static std::string rootSetting();
  // The root a controller made without one takes; null or empty gives it back
  // to the environment. Tests name their folder here: writing the environment
  // while other threads may read it is undefined.
  static void setRootSetting(const char* root);
  static std::string keyForSlot(s32 slot);
  const std::string& getRoot() const { return mRoot; }

  // ---- availability ----
  // The check again on the work thread; its completion on the main queue.
  void refresh();
  void initializeCloudWithCompletion(std::function<void(bool available, s32 reason)> completion);
  bool isInitialized() const { return mInitialized.load(std::memory_order_acquire); }
  bool isAvailable() const { return mAvailable.load(std::memory_order_acquire); }
  static bool wasAvailable();
  static bool isAlerted();
  // Spins while availability is being determined.
  bool isIndicatorAnimating() const { return mIndicator.load(std::memory_order_acquire); }
  // The folder of the documents; empty while unavailable.
  std::string cloudRootURL() const;

  // ---- the application's notifications ----
  void applicationDidBecomeActive() { refresh(); }
  void viewWillAppear() { enableQueryUpdates(); }
  void viewWillDisappear() { disableQueryUpdates(); }

  // ---- the query ----
  void startQuery();
  void stopQuery();
  void disableQueryUpdates();
  void enableQueryUpdates();
  // A query exists and its updates are enabled.
  bool isQueryRunning() const;

  // ---- documents by key ----
  void openDocument(const std::string& key, Handler handler);
  void closeDocument(const std::string& key, Handler handler);
  void removeDocument(const std::string& key, Handler handler);
  void writeData(Bytes data, const std::string& key, Handler handler);
  // The open document's data; false unless its state is normal.
  bool documentDataForKey(const std::string& key, Bytes* out);
  // Closed (1) without an entry. A held transfer counts down one poll per call.
  u32 documentStateForKey(const std::string& key);
  bool fileExistsAt(const std::string& key);
  void refreshEntryForKey(const std::string& key);
  // Empty while unavailable.
  std::string cloudURLFromFileName(const std::string& key) const;
  static std::string keyFromURL(const std::string& url);
  // Only "slot" + two digits + ".mpd" names a document.
  static bool isDocumentName(const std::string& name);
  // Main thread: one button that does nothing else; texts localised.
  static void showAlertWithTitle(const char* title, const char* message, const char* cancelButtonTitle);

  // ---- whole-slot operations of the bridge, each one job on the work
  // thread: open, read and close; write and close; a version's bytes ----
  void read(const std::string& key, Completion done);
  void write(const std::string& key, Bytes data, Completion done);
  // The conflict versions; 0 without a document.
  u32 conflictCount(const std::string& key);
  // Index 0 is the current version, 1..n the conflict versions.
  void loadVersion(const std::string& key, u32 index, Completion done);
  // Keeps that version and drops the others; false when it does not exist.
  bool keepVersion(const std::string& key, u32 index);

  std::string deviceName() const;
  std::string modelName() const;

  // ---- test hooks ----
  void failNext(Kind kind, s32 outcome);
  // The next close of a whole-slot read or write reports failure, the
  // document closed or left open.
  static constexpr s32 CLOSE_FAILS_CLOSED = 0;
  static constexpr s32 CLOSE_FAILS_OPEN = 1;
  void failNextClose(s32 how);
  void holdTransfer(const std::string& key, u32 polls);
  void setAvailable(bool available) { mAvailable.store(available, std::memory_order_release); }
  void setDeviceName(const std::string& name);
  // The worker starts at most this many more queued jobs, then waits (a
  // transfer held in flight); the end of the controller lets it go on.
  void holdWork(u32 jobs);
  void releaseWork() { holdWork(NOT_HELD); }
  // Main thread: waits until the queued work the worker may start has run,
  // running the main queue while this controller's work waits there.
  void drain();
  // The times the entry table was rebuilt from the query, and a wait until
  // it reaches a count (false when the time ran out first).
  u32 updateCount() const;
  bool waitForUpdates(u32 count, u32 milliseconds);

 private:
  using EntryPtr = std::shared_ptr<iOSCloudEntry>;
  struct Life;

  void post(std::function<void()> job);
  void postMain(std::function<void()> work);
  void workerLoop();
  bool takeFailure(Kind kind, s32* outcome);
  std::shared_ptr<iOSCloudQuery> currentQuery() const;
  void updateEntries();
  // Under the entry lock.
  EntryPtr findEntry(const std::string& key) const;
  EntryPtr makeEntry(const std::string& key, const std::string& url) const;
  // The package's versions into the entry and its document's conflict bit.
  void readVersions(iOSCloudEntry* entry) const;
  // Ends an operation: under the lock, idle, then the handler.
  void finish(const EntryPtr& entry, const Handler& handler, bool success);
  // Takes the entry for an operation: false (and the handler told) when
  // there is none or it is busy.
  EntryPtr begin(const std::string& key, const Handler& handler, const char* name);

  void openEntryAsync(EntryPtr entry, Handler handler);
  void createEntryAsync(EntryPtr entry, Handler handler);
  void writeDataAsync(Bytes data, EntryPtr entry, Handler handler);
  void closeEntryAsync(EntryPtr entry, Handler handler);
  void removeEntryAsync(EntryPtr entry, Handler handler);
  // The work of those on the calling thread.
  bool openEntry(iOSCloudEntry* entry);
  bool saveEntry(iOSCloudEntry* entry, bool creating);
  bool removeEntry(iOSCloudEntry* entry);
  // Closes the document after a whole-slot read or write: 0, or 6 when the
  // close failed and left it open.
  s32 closeAfter(iOSCloudEntry* entry);

  std::vector<std::string> conflictFiles(const std::string& folder) const;
  u64 storedVersion(const std::string& folder) const;
  bool storeVersion(const std::string& folder, u64 version) const;

  std::string mRoot;  // resolved; empty when it cannot be
  std::shared_ptr<Life> mLife;  // what main-queue work finds of the controller
  std::atomic<bool> mInitialized{false};
  std::atomic<bool> mAvailable{false};
  std::atomic<bool> mIndicator{false};
  std::atomic<u32> mMainPending{0};

  mutable std::recursive_mutex mEntriesMutex;  // the entries and their states
  std::map<std::string, EntryPtr> mEntries;

  mutable std::mutex mQueryMutex;
  std::shared_ptr<iOSCloudQuery> mQuery;

  mutable std::mutex mMutex;  // the fields below
  std::map<std::string, u64> mSeen;  // the version last read or written, by key
  std::map<std::string, u32> mHeld;
  s32 mFail[KIND_COUNT] = {-1, -1, -1};
  s32 mFailClose = -1;
  std::string mDeviceName;
  u32 mUpdates = 0;
  std::condition_variable mUpdateWake;

  std::mutex mQueueMutex;
  std::condition_variable mQueueWake;
  std::deque<std::function<void()>> mQueue;
  bool mQuit = false;
  u32 mRunning = 0;
  static constexpr u32 NOT_HELD = ~0u;
  u32 mAllowed = NOT_HELD;
  std::thread mWorker;
};
