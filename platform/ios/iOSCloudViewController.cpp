/*
 * Stores save slots as package folders under one root, each with a data file, a version number and
 * numbered conflict files. A single worker thread runs the queued jobs that open, save and remove
 * packages, while availability results and document closes go through the main queue. Availability
 * must be settled first: it starts the folder query, whose scans fill the entry table that the
 * operations look keys up in. An entry is marked busy from begin() to finish(). Where these locks
 * nest, the order is mEntriesMutex, then StoreLock, then mMutex.
 */
#include "platform/ios/iOSCloudViewController.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeUserDefaults.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSCloudQuery.h"
#include "platform/ios/iOSWindow.h"

namespace {

using Bytes = iOSCloudDocument::Bytes;

// Controllers of one process may share a root (two devices in tests); the
// folder work of one operation is never interleaved with another's. Never
// destroyed: a controller ended at exit still runs its queued work under it.
std::mutex& storeMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The store's folder work, one operation at a time across the process (the
// mutex) and across processes sharing the root (a lock on a file in it, as
// two devices share the cloud's copy). Without the file lock a read-modify-
// write of a version could lose another process's write.
class StoreLock {
 public:
  // The mutex is not recursive, so a thread holding one StoreLock must not make a second.
  // storedVersion() and conflictFiles() take none themselves and leave the lock to their callers.
  // An empty root still takes the mutex but leaves held() false.
  explicit StoreLock(const std::string& root) : mGuard(storeMutex()) {
    if (root.empty()) return;
    mFd = ::open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (mFd >= 0 && ::flock(mFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(mFd);
      mFd = -1;
    }
  }
  ~StoreLock() {
    if (mFd >= 0) ::close(mFd);  // closing lets the lock go
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // A change made without the lock could lose another process's.
  bool held() const { return mFd >= 0; }

 private:
  // Destroyed after the destructor's body has run, so the file lock is gone before the next thread
  // of this process gets in.
  std::lock_guard<std::mutex> mGuard;
  int mFd = -1;
};

enum ReadResult { READ_OK, READ_MISSING, READ_FAILED };

// A whole regular file of at most `limit` bytes; a link, a file of another
// kind or a longer one fails. The size is what the reads give, not what the
// file said it had: another program may be writing it.
ReadResult readBounded(const std::string& path, u64 limit, Bytes* out) {
  out->clear();
  // O_NONBLOCK keeps the open of a named pipe without a writer from hanging before fstat can
  // refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? READ_MISSING : READ_FAILED;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && u64(st.st_size) <= limit;
  if (ok) {
    // One byte more than the reported size lets the end of the file be seen without growing the
    // buffer. With limit 32 and a reported size of 3 the buffer is 4; a file that keeps growing
    // takes it to 8, 16, 32 and 33, and reading a 33rd byte means failure.
    out->resize(size_t(u64(st.st_size) + 1 > limit + 1 ? limit + 1 : u64(st.st_size) + 1));
    size_t got = 0;
    for (;;) {
      if (got == out->size()) {
        if (out->size() > limit) break;  // one byte past the limit was read
        out->resize(size_t(std::min<u64>(u64(out->size()) * 2, limit + 1)));
      }
      const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += size_t(n);
    }
    ok = ok && got <= limit;
    out->resize(ok ? got : 0);
  }
  ::close(fd);
  if (!ok) out->clear();
  return ok ? READ_OK : READ_FAILED;
}

// A package is a folder of its own, never a link to one.
bool isPackage(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr const char* kCoreData = "core.data";
constexpr const char* kVersionFile = "version";

const char* const kInvalidOpen = "[sCloudStorage:openDocument] Invalid status";
const char* const kInvalidClose = "[sCloudStorage:closeDocument] Invalid status";
const char* const kInvalidRemove = "[sCloudStorage:removeDocument] Invalid status";
const char* const kInvalidWrite = "[sCloudStorage:writeData] Invalid status";

constexpr const char* kAlertTitle = "データ同期";
constexpr const char* kAlertButton = "OK";

}  // namespace

// ---- the document ----

u32 iOSCloudDocument::getDocumentState() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mState;
}

bool iOSCloudDocument::getCoreData(Bytes* out) const {
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mHasData) return false;
  *out = mCoreData;
  return true;
}

void iOSCloudDocument::setCoreData(Bytes data) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCoreData = std::move(data);
  mHasData = true;
}

void iOSCloudDocument::setInConflict(bool inConflict) {
  std::lock_guard<std::mutex> lock(mMutex);
  mState = inConflict ? mState | STATE_IN_CONFLICT : mState & ~STATE_IN_CONFLICT;
}

void iOSCloudDocument::opened(bool hasData, Bytes data, bool inConflict) {
  std::lock_guard<std::mutex> lock(mMutex);
  mHasData = hasData;
  mCoreData = std::move(data);
  // The whole state is replaced, so a closed mark or an earlier saving error ends with a
  // successful open.
  mState = inConflict ? STATE_IN_CONFLICT : STATE_NORMAL;
}

void iOSCloudDocument::saved(bool ok, bool inConflict) {
  std::lock_guard<std::mutex> lock(mMutex);
  // A saved document is open, as one created by saving is.
  if (ok) mState = inConflict ? STATE_IN_CONFLICT : STATE_NORMAL;
  else mState |= STATE_SAVING_ERROR;
}

void iOSCloudDocument::close() {
  std::lock_guard<std::mutex> lock(mMutex);
  // Closing drops a saving error but keeps the conflict mark, which a close does not settle.
  mState = STATE_CLOSED | (mState & STATE_IN_CONFLICT);
}

// ---- the controller ----

// What work on the main queue finds of its controller: nothing once it went.
struct iOSCloudViewController::Life {
  // Held for the whole of a piece of main-queue work, so the destructor waits for one that is
  // running. Such work must therefore not destroy its own controller.
  std::mutex mutex;
  iOSCloudViewController* self = nullptr;
};

iOSCloudViewController::iOSCloudViewController(const char* root) : mLife(std::make_shared<Life>()) {
  mLife->self = this;
  const std::string setting = root ? std::string(root) : rootSetting();
  char resolved[NATIVE_PATH_MAX];
  // A root that is empty or cannot be resolved leaves mRoot empty, which the availability job
  // reports as REASON_NO_CONTAINER. The worker reads mRoot without a lock, so it must be set
  // before the thread starts.
  if (!setting.empty() && nativeResolvePath(resolved, setting.c_str())) mRoot = resolved;
  mWorker = std::thread([this] { workerLoop(); });
  refresh();
}

iOSCloudViewController::~iOSCloudViewController() {
  {
    // The order matters. Clearing self first stops main-queue work, which could start a new query;
    // stopping the query next ends the notices that post jobs; then mQuit lets the worker run what
    // is queued and leave. Those jobs still use this object's members, so the join must come
    // before the members go.
    std::lock_guard<std::mutex> lock(mLife->mutex);
    mLife->self = nullptr;
  }
  stopQuery();
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mQuit = true;
  }
  mQueueWake.notify_all();
  mWorker.join();
}

namespace {
// Never destroyed: a controller made at exit still reads it.
struct RootSetting {
  std::mutex mutex;
  bool given = false;
  std::string root;
};
RootSetting& rootSettingState() {
  static RootSetting* s = new RootSetting;
  return *s;
}
}  // namespace

std::string iOSCloudViewController::rootSetting() {
  {
    // A root given through setRootSetting() wins, then a non-empty KX_CLOUD_ROOT, then the
    // default. A change does not move an existing controller, as the constructor reads the setting
    // once.
    RootSetting& s = rootSettingState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.given) return s.root;
  }
  const char* env = std::getenv("KX_CLOUD_ROOT");
  return env && *env ? std::string(env) : std::string("apps://CloudDocuments");
}

void iOSCloudViewController::setRootSetting(const char* root) {
  RootSetting& s = rootSettingState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.given = root && root[0];
  s.root = s.given ? root : "";
}

std::string iOSCloudViewController::keyForSlot(s32 slot) {
  char key[16];
  // Slot 7 gives "slot07". Slot 100 gives "slot100", which isDocumentName() later refuses. The
  // longest result, for the lowest s32, has 15 characters and just fits with its terminator.
  std::snprintf(key, sizeof key, "slot%02d", slot);
  return key;
}

// ---- the work thread and the main queue ----

void iOSCloudViewController::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mQueue.push_back(std::move(job));
  }
  mQueueWake.notify_all();
}

void iOSCloudViewController::postMain(std::function<void()> work) {
  // Counted before it is queued, so drain() cannot find zero while work is on its way.
  mMainPending.fetch_add(1, std::memory_order_acq_rel);
  native::postMainQueue([life = mLife, work = std::move(work)] {
    std::lock_guard<std::mutex> lock(life->mutex);
    if (!life->self) return;
    work();
    life->self->mMainPending.fetch_sub(1, std::memory_order_acq_rel);
  });
}

void iOSCloudViewController::workerLoop() {
  pthread_setname_np(pthread_self(), "Cloud work");
  std::unique_lock<std::mutex> lock(mQueueMutex);
  for (;;) {
    // Quitting overrides a hold, so held jobs run at the end instead of keeping the destructor's
    // join waiting.
    mQueueWake.wait(lock, [this] { return mQuit || (mAllowed > 0 && !mQueue.empty()); });
    // Work queued before the end still runs, so no completion is lost.
    if (mQueue.empty()) return;
    std::function<void()> job = std::move(mQueue.front());
    mQueue.pop_front();
    // With a hold of 0 and mQuit set, a job gets here with nothing left to count; the test keeps
    // the count at 0.
    if (mAllowed != NOT_HELD && mAllowed > 0) --mAllowed;
    ++mRunning;
    lock.unlock();
    job();
    // The job's captures go before the drain that waits on it returns.
    job = nullptr;
    lock.lock();
    --mRunning;
    mQueueWake.notify_all();
  }
}

void iOSCloudViewController::holdWork(u32 jobs) {
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    // holdWork(2) lets two more jobs start and leaves the rest queued, 0 holds back all that have
    // not started, and NOT_HELD lifts the limit.
    mAllowed = jobs;
  }
  mQueueWake.notify_all();
}

void iOSCloudViewController::drain() {
  // Jobs post main-queue work and that work posts jobs, so the two are emptied in turn until both
  // are still. Jobs kept back by a hold of 0 do not delay the return. A job must not call this:
  // mRunning would count the job itself and the wait would not end.
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mQueueMutex);
      mQueueWake.wait(lock, [this] { return mRunning == 0 && (mQueue.empty() || mAllowed == 0); });
    }
    if (mMainPending.load(std::memory_order_acquire) == 0) return;
    native::runMainQueue();
  }
}

bool iOSCloudViewController::takeFailure(Kind kind, s32* outcome) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mFail[kind] < 0) return false;
  *outcome = mFail[kind];
  mFail[kind] = -1;
  return true;
}

void iOSCloudViewController::failNext(Kind kind, s32 outcome) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (kind < KIND_COUNT) mFail[kind] = outcome;
}

void iOSCloudViewController::holdTransfer(const std::string& key, u32 polls) {
  std::lock_guard<std::mutex> lock(mMutex);
  mHeld[key] = polls;
}

void iOSCloudViewController::setDeviceName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mMutex);
  mDeviceName = name;
}

std::string iOSCloudViewController::deviceName() const {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mDeviceName.empty()) return mDeviceName;
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "localhost";
  return host;
}

std::string iOSCloudViewController::modelName() const {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string("Linux ") + u.machine;
}

// ---- availability ----

bool iOSCloudViewController::wasAvailable() { return NativeUserDefaults::boolForKey(WAS_AVAILABLE_KEY); }
bool iOSCloudViewController::isAlerted() { return NativeUserDefaults::boolForKey(IS_ALERTED_KEY); }

std::string iOSCloudViewController::cloudRootURL() const { return isAvailable() ? mRoot : std::string(); }

void iOSCloudViewController::refresh() {
  // mInitialized turns true again at two different points: in the completion when the cloud is
  // unavailable, but after the first scan when it is available, so that a caller who sees it finds
  // the table filled.
  mIndicator.store(true, std::memory_order_release);
  mInitialized.store(false, std::memory_order_release);
  initializeCloudWithCompletion([this](bool available, s32 reason) {
    mIndicator.store(false, std::memory_order_release);
    mAvailable.store(available, std::memory_order_release);
    // Read before the end of this completion overwrites it. The comparison gives an alert when
    // availability differs from the last recorded result, not at each refresh.
    const bool was = wasAvailable();
    if (available) {
      startQuery();
      if (!was) showAlertWithTitle(kAlertTitle, "iCloudが有効になりました", kAlertButton);
    } else {
      mInitialized.store(true, std::memory_order_release);
      if (was) showAlertWithTitle(kAlertTitle, "iCloudが無効になりました", kAlertButton);
      if (!isAlerted()) {
        // Never cleared: the reason is told once per installation.
        NativeUserDefaults::setBoolForKey(true, IS_ALERTED_KEY);
        const char* why = reason == REASON_NO_FOLDER      ? "内部エラーが発生したため利用できません"
                          : reason == REASON_NO_CONTAINER ? "iCloudにサインインしていません"
                          : reason == REASON_OLD_SYSTEM   ? "iCloudを利用するには iOS 5以降の環境が必要です"
                                                          : nullptr;
        if (why) showAlertWithTitle(kAlertTitle, why, kAlertButton);
      }
    }
    NativeUserDefaults::setBoolForKey(isAvailable(), WAS_AVAILABLE_KEY);
  });
}

void iOSCloudViewController::initializeCloudWithCompletion(std::function<void(bool, s32)> completion) {
  // Making the folder may block, so it is a job on the worker; the completion then runs on the
  // main queue and is dropped if the controller has gone. The error_code forms keep a file system
  // error from throwing out of the worker, which would end the process.
  post([this, completion = std::move(completion)] {
    bool available = false;
    s32 reason = REASON_NO_CONTAINER;
    if (!mRoot.empty()) {
      std::error_code ec;
      // Another controller may make the same root meanwhile: what counts is that it is there.
      if (!std::filesystem::exists(mRoot, ec)) std::filesystem::create_directories(mRoot, ec);
      available = std::filesystem::is_directory(mRoot, ec);
      reason = available ? 0 : REASON_NO_FOLDER;
    }
    postMain([completion, available, reason] { completion(available, reason); });
  });
}

void iOSCloudViewController::showAlertWithTitle(const char* title, const char* message, const char* cancelButtonTitle) {
  const iOSAlertButton button{native::getLocalizedString(cancelButtonTitle), 0};
  iOSAlert alert{native::getLocalizedString(title), native::getLocalizedString(message), &button, 1};
  alert.answer = [](void*, s32) {};  // the button only closes the alert
  iOSAppDelegate* delegate = iOSAppDelegate::getFrameworkAppDelegate();
  iOSWindow* window = delegate ? delegate->getMainWindow() : nullptr;
  // Without a window that has a root view controller there is nothing to present on, so the alert
  // goes straight to answerAlert().
  if (window && window->getRootViewController())
    window->presentAlert(alert);
  else
    iOSWindow::answerAlert(alert);
}

// ---- the query ----

std::shared_ptr<iOSCloudQuery> iOSCloudViewController::currentQuery() const {
  std::lock_guard<std::mutex> lock(mQueryMutex);
  return mQuery;
}

void iOSCloudViewController::startQuery() {
  stopQuery();
  // The notice may run on the query's thread or on the one enabling updates, so it just queues the
  // scan; the table is rebuilt on the worker.
  auto query = std::make_shared<iOSCloudQuery>(mRoot, ".mpd", [this] { post([this] { updateEntries(); }); });
  // Watching before the scan: a change after it is not missed.
  query->start();
  {
    // Set before the gathering job is posted, as that job gives up unless it finds this query
    // current. A notice that comes earlier may find no query and do nothing; the gathering covers
    // its change.
    std::lock_guard<std::mutex> lock(mQueryMutex);
    mQuery = query;
  }
  post([this, query] {
    if (currentQuery() != query) return;  // a newer query gathers
    updateEntries();
    mInitialized.store(true, std::memory_order_release);
  });
}

void iOSCloudViewController::stopQuery() {
  std::shared_ptr<iOSCloudQuery> query;
  {
    std::lock_guard<std::mutex> lock(mQueryMutex);
    // stop() joins the query's thread, so the query is taken out under the lock and stopped after
    // it; callers of currentQuery() need not wait for the join.
    query.swap(mQuery);
  }
  if (query) query->stop();
}

void iOSCloudViewController::disableQueryUpdates() {
  if (auto query = currentQuery()) query->disableUpdates();
}

void iOSCloudViewController::enableQueryUpdates() {
  if (auto query = currentQuery()) query->enableUpdates();
}

bool iOSCloudViewController::isQueryRunning() const {
  auto query = currentQuery();
  return query && query->isUpdating();
}

void iOSCloudViewController::updateEntries() {
  auto query = currentQuery();
  if (!query) return;
  // An update is a job on this same thread, so none runs while the table is
  // rebuilt; the platform disables its query's updates around this, which
  // here would only show callers a query that is not running.
  {
    // The lock covers the whole rebuild, so no caller sees a half-filled table. An operation under
    // way holds its own EntryPtr: its entry lives on outside the table while a fresh one may take
    // the key.
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    mEntries.clear();
    for (const std::string& url : query->results()) {
      const std::string name = url.substr(url.rfind('/') + 1);
      // Other programs write this folder: only a slot's own package is a document.
      if (!isDocumentName(name) || !isPackage(url)) continue;
      const std::string key = keyFromURL(url);
      if (!mEntries.count(key)) mEntries[key] = makeEntry(key, url);
    }
  }
  {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mUpdates;
  }
  mUpdateWake.notify_all();
}

u32 iOSCloudViewController::updateCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mUpdates;
}

bool iOSCloudViewController::waitForUpdates(u32 count, u32 milliseconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  // The count is a total, not an increase: a caller takes updateCount(), makes its change and
  // waits for that number plus one. A total already reached returns true at once.
  return mUpdateWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return mUpdates >= count; });
}

// ---- entries ----

bool iOSCloudViewController::isDocumentName(const std::string& name) {
  // The length test comes first, so the fixed positions after it exist. "slot07.mpd" passes;
  // "slot7.mpd" and "slot007.mpd" do not.
  return name.size() == 10 && name.compare(0, 4, "slot") == 0 && name[4] >= '0' && name[4] <= '9' &&
         name[5] >= '0' && name[5] <= '9' && name.compare(6, 4, ".mpd") == 0;
}

std::string iOSCloudViewController::cloudURLFromFileName(const std::string& key) const {
  // The check on the name also keeps a key with slashes or dots from leading to a path outside the
  // root.
  if (!isAvailable() || mRoot.empty() || !isDocumentName(key + ".mpd")) return {};
  return mRoot + "/" + key + ".mpd";
}

std::string iOSCloudViewController::keyFromURL(const std::string& url) {
  std::string name = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

iOSCloudViewController::EntryPtr iOSCloudViewController::findEntry(const std::string& key) const {
  // The caller must hold mEntriesMutex; the returned pointer keeps the entry alive after the lock
  // goes.
  auto it = mEntries.find(key);
  return it == mEntries.end() ? nullptr : it->second;
}

iOSCloudViewController::EntryPtr iOSCloudViewController::makeEntry(const std::string& key,
                                                                  const std::string& url) const {
  if (url.empty()) return nullptr;
  auto entry = std::make_shared<iOSCloudEntry>(key, std::make_shared<iOSCloudDocument>(url));
  // This takes a StoreLock when the package exists, so makeEntry() must not be called with one
  // held.
  readVersions(entry.get());
  return entry;
}

void iOSCloudViewController::readVersions(iOSCloudEntry* entry) const {
  const std::string& folder = entry->document->getFileURL();
  u64 version = 0;
  std::vector<std::string> conflicts;
  // A slot without a package gets version 0 and no conflicts. The StoreLock ends before
  // mEntriesMutex is taken below, which keeps the lock order.
  if (isPackage(folder)) {
    StoreLock lock(mRoot);
    version = storedVersion(folder);
    conflicts = conflictFiles(folder);
  }
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  entry->currentVersion = version;
  entry->conflictVersions = std::move(conflicts);
  entry->document->setInConflict(!entry->conflictVersions.empty());
}

void iOSCloudViewController::finish(const EntryPtr& entry, const Handler& handler, bool success) {
  // The entry is idle before the handler runs, and the mutex is recursive, so a handler may start
  // the next operation on the same key. Other threads wait for the table until the handler
  // returns.
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  entry->entryState = 0;
  handler(success);
}

iOSCloudViewController::EntryPtr iOSCloudViewController::begin(const std::string& key, const Handler& handler,
                                                              const char* name) {
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  EntryPtr entry = findEntry(key);
  // 0 is idle and 1 is busy. A missing or busy entry makes the handler run at once with false, on
  // the caller's thread and under the table's lock. Neither refusal is reported; the report is for
  // a state other than 0 and 1.
  if (entry && entry->entryState == 0) {
    entry->entryState = 1;
    return entry;
  }
  if (entry && entry->entryState != 1) debugReport(&gKxDebugChannel, "%s", name);
  handler(false);
  return nullptr;
}

void iOSCloudViewController::openDocument(const std::string& key, Handler handler) {
  if (EntryPtr entry = begin(key, handler, kInvalidOpen)) openEntryAsync(std::move(entry), std::move(handler));
}

void iOSCloudViewController::closeDocument(const std::string& key, Handler handler) {
  if (EntryPtr entry = begin(key, handler, kInvalidClose)) closeEntryAsync(std::move(entry), std::move(handler));
}

void iOSCloudViewController::removeDocument(const std::string& key, Handler handler) {
  if (EntryPtr entry = begin(key, handler, kInvalidRemove)) removeEntryAsync(std::move(entry), std::move(handler));
}

void iOSCloudViewController::writeData(Bytes data, const std::string& key, Handler handler) {
  const std::string url = cloudURLFromFileName(key);
  // Nothing to save to, or more than a later open would take.
  if (url.empty() || data.size() > MAX_DATA_SIZE) {
    handler(false);
    return;
  }
  EntryPtr entry;
  {
    // One hold of the lock covers making the entry and marking it busy, so a rebuild of the table
    // cannot drop it between the two.
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    if (!findEntry(key)) {
      EntryPtr made = makeEntry(key, url);
      made->document->setCoreData(data);
      mEntries[key] = made;
    }
    entry = begin(key, handler, kInvalidWrite);
  }
  if (!entry) return;
  if (isPackage(entry->document->getFileURL())) {
    writeDataAsync(std::move(data), std::move(entry), std::move(handler));
  } else {
    entry->document->setCoreData(std::move(data));
    createEntryAsync(std::move(entry), std::move(handler));
  }
}

bool iOSCloudViewController::documentDataForKey(const std::string& key, Bytes* out) {
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  EntryPtr entry = findEntry(key);
  // The state must be exactly STATE_NORMAL: a closed, conflicting or badly saved document gives no
  // data, even if its bytes are still in memory.
  if (!entry || entry->document->getDocumentState() != iOSCloudDocument::STATE_NORMAL) return false;
  return entry->document->getCoreData(out);
}

u32 iOSCloudViewController::documentStateForKey(const std::string& key) {
  u32 state = STATE_CLOSED;
  {
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    if (EntryPtr entry = findEntry(key)) state = entry->document->getDocumentState();
  }
  std::lock_guard<std::mutex> lock(mMutex);
  auto held = mHeld.find(key);
  if (held != mHeld.end()) {
    // After holdTransfer(key, 2) two calls add STATE_PROGRESS, taking the count from 2 to 1 to 0;
    // the third removes the record and gives the plain state.
    if (held->second == 0) {
      mHeld.erase(held);
    } else {
      --held->second;
      state |= STATE_PROGRESS;
    }
  }
  return state;
}

bool iOSCloudViewController::fileExistsAt(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  EntryPtr entry = findEntry(key);
  return entry && isAvailable() && isPackage(entry->document->getFileURL());
}

void iOSCloudViewController::refreshEntryForKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  // The old object is replaced by an idle entry read from the folder; with no package left, the
  // key has no entry afterwards.
  mEntries.erase(key);
  const std::string url = cloudURLFromFileName(key);
  if (isPackage(url)) mEntries[key] = makeEntry(key, url);
}

// ---- the asynchronous operations ----

void iOSCloudViewController::openEntryAsync(EntryPtr entry, Handler handler) {
  post([this, entry = std::move(entry), handler = std::move(handler)] { finish(entry, handler, openEntry(entry.get())); });
}

void iOSCloudViewController::createEntryAsync(EntryPtr entry, Handler handler) {
  post([this, entry = std::move(entry), handler = std::move(handler)] {
    finish(entry, handler, saveEntry(entry.get(), true));
  });
}

void iOSCloudViewController::writeDataAsync(Bytes data, EntryPtr entry, Handler handler) {
  entry->document->setCoreData(std::move(data));
  post([this, entry = std::move(entry), handler = std::move(handler)] {
    finish(entry, handler, saveEntry(entry.get(), false));
  });
}

void iOSCloudViewController::closeEntryAsync(EntryPtr entry, Handler handler) {
  // A close does no folder work, so it goes to the main queue and its handler runs there; the
  // other operations finish on the worker.
  postMain([this, entry = std::move(entry), handler = std::move(handler)] {
    // Closing a closed document succeeds at once and does nothing more.
    if (!entry->document->isClosed()) entry->document->close();
    finish(entry, handler, true);
  });
}

void iOSCloudViewController::removeEntryAsync(EntryPtr entry, Handler handler) {
  post([this, entry = std::move(entry), handler = std::move(handler)] {
    const bool removed = removeEntry(entry.get());
    // The lock spans both the erase and the finish. The pointers are compared because a rebuild
    // while the job waited may have put another entry under the key.
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    auto it = mEntries.find(entry->key);
    if (removed && it != mEntries.end() && it->second == entry) mEntries.erase(it);
    // A failed remove leaves the entry idle, so the slot can be asked again.
    finish(entry, handler, removed);
  });
}

// ---- the package work ----

bool iOSCloudViewController::openEntry(iOSCloudEntry* entry) {
  const std::string& folder = entry->document->getFileURL();
  if (!isAvailable() || !isPackage(folder)) return false;
  Bytes data;
  u64 version = 0;
  std::vector<std::string> conflicts;
  ReadResult core;
  {
    StoreLock lock(mRoot);
    core = readBounded(folder + "/" + kCoreData, MAX_DATA_SIZE, &data);
    version = storedVersion(folder);
    conflicts = conflictFiles(folder);
  }
  // A missing core.data is no failure: the document opens without data, which read() turns into
  // NO_DATA.
  if (core == READ_FAILED) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    entry->currentVersion = version;
    entry->conflictVersions = conflicts;
  }
  // With conflicts the seen version stays as it was, so merely opening the slot does not settle
  // them.
  if (conflicts.empty()) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSeen[entry->key] = version;
  }
  entry->document->opened(core == READ_OK, std::move(data), !conflicts.empty());
  return true;
}

bool iOSCloudViewController::saveEntry(iOSCloudEntry* entry, bool creating) {
  const std::string& folder = entry->document->getFileURL();
  Bytes data;
  entry->document->getCoreData(&data);
  bool ok = isAvailable() && data.size() <= MAX_DATA_SIZE;
  u64 version = 0;
  std::vector<std::string> conflicts;
  if (ok) {
    StoreLock lock(mRoot);
    // A mkdir that fails because the folder is already there does not matter; the isPackage() test
    // below decides.
    if (creating && lock.held()) ::mkdir(folder.c_str(), 0755);
    ok = lock.held() && isPackage(folder);
    if (ok) {
      const u64 current = storedVersion(folder);
      u64 seen = 0;
      {
        std::lock_guard<std::mutex> seenLock(mMutex);
        auto it = mSeen.find(entry->key);
        if (it != mSeen.end()) seen = it->second;
      }
      struct stat st;
      const std::string core = folder + "/" + kCoreData;
      const bool exists = ::lstat(core.c_str(), &st) == 0;
      conflicts = conflictFiles(folder);
      // Seen 3 with 5 stored adds a conflict file, leaves version 5 and keeps mSeen at 3; the save
      // succeeds but the document ends in conflict. Seen 5 with 5 stored replaces core.data and
      // stores 6. Without a core.data there is nothing to overwrite, so the versions do not
      // matter.
      if (exists && current > seen) {
        // Another device wrote since this one last looked: keep both.
        u64 next = 1;
        if (!conflicts.empty()) {
          unsigned long long last = 0;
          // conflictFiles() sorts by number, so the last one is the highest: conflict-2 and
          // conflict-10 are followed by conflict-11.
          std::sscanf(std::filesystem::path(conflicts.back()).filename().c_str(), "conflict-%llu", &last);
          next = last + 1;
        }
        const std::string path = folder + "/conflict-" + std::to_string(next) + ".data";
        ok = native::filesystem::writeReplacing(path.c_str(), data.data(), data.size());
        if (ok) conflicts.push_back(path);
        version = current;
      } else {
        // The data goes first: if it cannot be written, the version does not rise. If either step
        // fails, mSeen keeps its value and the document gets a saving error.
        ok = native::filesystem::writeReplacing(core.c_str(), data.data(), data.size()) &&
             storeVersion(folder, current + 1);
        version = ok ? current + 1 : current;
        if (ok) {
          std::lock_guard<std::mutex> seenLock(mMutex);
          mSeen[entry->key] = version;
        }
      }
    }
  }
  if (ok) {
    std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
    entry->currentVersion = version;
    entry->conflictVersions = conflicts;
  }
  entry->document->saved(ok, !conflicts.empty());
  return ok;
}

bool iOSCloudViewController::removeEntry(iOSCloudEntry* entry) {
  const std::string& folder = entry->document->getFileURL();
  if (!isAvailable()) return false;
  StoreLock lock(mRoot);
  if (!lock.held()) return false;
  struct stat st;
  // A link in the package's place goes itself; what it points at stays.
  if (::lstat(folder.c_str(), &st) != 0 || !native::filesystem::remove(folder.c_str())) return false;
  std::lock_guard<std::mutex> seenLock(mMutex);
  // Forgotten with the package, so a later one under this key is compared with a seen version of
  // 0.
  mSeen.erase(entry->key);
  return true;
}

std::vector<std::string> iOSCloudViewController::conflictFiles(const std::string& folder) const {
  std::vector<std::pair<u64, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    unsigned long long n = 0;
    int used = 0;
    std::error_code kind;
    // sscanf returns 1 as soon as the number is read, so the count in used does the rest:
    // "conflict-3.data" sets 15, its full length; "conflict-3.dat" leaves 0; "conflict-3.data.tmp"
    // sets 15 of 19. symlink_status() leaves out links.
    if (std::sscanf(name.c_str(), "conflict-%llu.data%n", &n, &used) == 1 && size_t(used) == name.size() &&
        it->symlink_status(kind).type() == std::filesystem::file_type::regular)
      found.emplace_back(n, it->path().string());
  }
  // Sorted by number, so 2 comes before 10. loadVersion() and keepVersion() count in this order
  // from 1.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

u64 iOSCloudViewController::storedVersion(const std::string& folder) const {
  Bytes text;
  if (readBounded(folder + "/" + kVersionFile, 32, &text) != READ_OK) return 0;
  u64 version = 0;
  for (u8 c : text) {
    // The bound is tested before each step: above 1844674407370955160 one more digit might
    // overflow u64. A missing, overlong or non-numeric file counts as version 0.
    if (c < '0' || c > '9' || version > (~u64(0) - 9) / 10) return 0;
    version = version * 10 + (c - '0');
  }
  return version;
}

bool iOSCloudViewController::storeVersion(const std::string& folder, u64 version) const {
  // Bare digits without a newline, since storedVersion() answers 0 for a file with any other byte.
  const std::string text = std::to_string(version);
  return native::filesystem::writeReplacing((folder + "/" + kVersionFile).c_str(), text.data(), text.size());
}

// ---- whole-slot operations ----

void iOSCloudViewController::read(const std::string& key, Completion done) {
  post([this, key, done = std::move(done)] {
    s32 outcome = DONE;
    if (takeFailure(KIND_READ, &outcome)) {
      done(outcome, Bytes());
      return;
    }
    // The open, the copy and the close are one job. The empty handler takes begin()'s refusal,
    // since this method answers through done; a key with no entry gives OPEN_FAILED.
    EntryPtr entry = begin(key, [](bool) {}, kInvalidOpen);
    if (!entry) {
      done(OPEN_FAILED, Bytes());
      return;
    }
    Bytes data;
    if (!openEntry(entry.get())) {
      outcome = OPEN_FAILED;
    } else {
      if (entry->document->getDocumentState() & STATE_IN_CONFLICT) outcome = IN_CONFLICT;
      else if (!entry->document->getCoreData(&data) || data.empty()) outcome = NO_DATA;
      // A conflict or no data keeps its own result whatever the close gives.
      const s32 closed = closeAfter(entry.get());
      if (outcome == DONE) outcome = closed;
    }
    if (outcome != DONE) data.clear();
    // finish() calls the lambda before it returns, so the locals captured by reference still
    // exist. done runs with the entry idle and mEntriesMutex held.
    finish(entry, [&](bool) { done(outcome, std::move(data)); }, outcome == DONE);
  });
}

void iOSCloudViewController::write(const std::string& key, Bytes data, Completion done) {
  post([this, key, data = std::move(data), done = std::move(done)]() mutable {
    s32 outcome = DONE;
    if (takeFailure(KIND_WRITE, &outcome)) {
      done(outcome, Bytes());
      return;
    }
    const std::string url = cloudURLFromFileName(key);
    EntryPtr entry;
    // An empty url means no availability or a key that is no slot name; no entry is then made and
    // the result is WRITE_FAILED.
    if (!url.empty() && data.size() <= MAX_DATA_SIZE) {
      std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
      if (!findEntry(key)) mEntries[key] = makeEntry(key, url);
      entry = begin(key, [](bool) {}, kInvalidWrite);
    }
    if (!entry) {
      done(WRITE_FAILED, Bytes());
      return;
    }
    const bool creating = !isPackage(entry->document->getFileURL());
    entry->document->setCoreData(std::move(data));
    if (saveEntry(entry.get(), creating)) outcome = closeAfter(entry.get());
    else outcome = WRITE_FAILED;
    finish(entry, [&](bool) { done(outcome, Bytes()); }, outcome == DONE);
  });
}

s32 iOSCloudViewController::closeAfter(iOSCloudEntry* entry) {
  s32 failing = -1;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // The swap takes the planned failure and puts -1 back under one lock, so it affects a single
    // close.
    std::swap(failing, mFailClose);
  }
  if (failing < 0) {
    entry->document->close();
    return DONE;
  }
  // CLOSE_FAILS_CLOSED ends closed and so still gives DONE; another planned value leaves the
  // document open, which gives CLOSE_FAILED.
  if (failing == CLOSE_FAILS_CLOSED) entry->document->close();
  // A failed close: a saving error means the package may not be what the
  // entry thought, so the entry is read again; a document that still ended
  // closed lost nothing.
  if (entry->document->getDocumentState() & STATE_SAVING_ERROR) refreshEntryForKey(entry->key);
  return entry->document->isClosed() ? DONE : CLOSE_FAILED;
}

void iOSCloudViewController::failNextClose(s32 how) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFailClose = how;
}

u32 iOSCloudViewController::conflictCount(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  EntryPtr entry = findEntry(key);
  if (!entry || !isAvailable()) return 0;
  // Another program may have added one since the last look.
  readVersions(entry.get());
  return u32(entry->conflictVersions.size());
}

void iOSCloudViewController::loadVersion(const std::string& key, u32 index, Completion done) {
  post([this, key, index, done = std::move(done)] {
    s32 outcome = DONE;
    Bytes data;
    // A planned failure skips the folder. No entry is taken or marked busy, so loading a version
    // leaves the document's state alone.
    if (!takeFailure(KIND_VERSION, &outcome)) {
      const std::string folder = cloudURLFromFileName(key);
      if (!isPackage(folder)) {
        outcome = NO_DOCUMENT;
      } else {
        StoreLock lock(mRoot);
        std::string path = folder + "/" + kCoreData;
        // Index 0 is core.data and 1 the first conflict file. With two conflict files, 2 gives
        // others[1] and 3 an empty path, hence OPEN_FAILED.
        if (index > 0) {
          const auto others = conflictFiles(folder);
          path = index <= others.size() ? others[index - 1] : std::string();
        }
        if (path.empty() || readBounded(path, MAX_DATA_SIZE, &data) != READ_OK) outcome = OPEN_FAILED;
      }
    }
    if (outcome != DONE) data.clear();
    done(outcome, std::move(data));
  });
}

// Settles a conflict on the caller's thread, not as a job. Index 0 keeps core.data as it is; a
// higher one copies that conflict file over it. Then the version is raised, and the conflict files
// go last, so a failure before that leaves them in place.
bool iOSCloudViewController::keepVersion(const std::string& key, u32 index) {
  const std::string folder = cloudURLFromFileName(key);
  if (!isPackage(folder)) return false;
  u64 version = 0;
  {
    StoreLock lock(mRoot);
    if (!lock.held()) return false;
    const auto others = conflictFiles(folder);
    if (index > others.size()) return false;
    // A raised version makes another device's next save a conflict instead of an overwrite: with 5
    // stored this gives 6, and a device that last saw 5 finds 6 above it.
    version = storedVersion(folder) + 1;
    if (index > 0) {
      Bytes kept;
      if (readBounded(others[index - 1], MAX_DATA_SIZE, &kept) != READ_OK ||
          !native::filesystem::writeReplacing((folder + "/" + kCoreData).c_str(), kept.data(), kept.size()))
        return false;
    }
    if (!storeVersion(folder, version)) return false;
    std::error_code ec;
    for (const auto& path : others) std::filesystem::remove(path, ec);
    std::lock_guard<std::mutex> seenLock(mMutex);
    // This device has now seen the kept version, so its next save goes to core.data unless another
    // device raises the version first.
    mSeen[key] = version;
  }
  std::lock_guard<std::recursive_mutex> lock(mEntriesMutex);
  // This renews the version, the conflict list and the conflict mark; the document's bytes in
  // memory stay until it is opened again.
  if (EntryPtr entry = findEntry(key)) readVersions(entry.get());
  return true;
}
