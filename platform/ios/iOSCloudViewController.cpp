#include "platform/ios/iOSCloudViewController.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/NativeFileSystem.h"

namespace {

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
  explicit StoreLock(const std::string& root) : mGuard(storeMutex()) {
    if (root.empty()) return;
    mFd = ::open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
  std::lock_guard<std::mutex> mGuard;
  int mFd = -1;
};

bool readWhole(const std::string& path, iOSCloudViewController::Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

constexpr const char* kCoreData = "core.data";
constexpr const char* kVersionFile = "version";

}  // namespace

iOSCloudViewController::iOSCloudViewController(const char* root) {
  const std::string setting = root ? std::string(root) : rootSetting();
  char resolved[NATIVE_PATH_MAX];
  if (nativeResolvePath(resolved, setting.c_str())) mRoot = resolved;
  mWorker = std::thread([this] { workerLoop(); });
  post([this] {
    std::error_code ec;
    // Another controller may make the same root meanwhile: what counts is that it is there.
    if (!mRoot.empty()) std::filesystem::create_directories(mRoot, ec);
    const bool ok = !mRoot.empty() && std::filesystem::is_directory(mRoot, ec);
    mAvailable.store(ok, std::memory_order_release);
    if (ok) startQuery();
    mInitialized.store(true, std::memory_order_release);
  });
}

iOSCloudViewController::~iOSCloudViewController() {
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mQuit = true;
  }
  mQueueWake.notify_all();
  mWorker.join();
}

std::string iOSCloudViewController::rootSetting() {
  const char* env = std::getenv("KX_CLOUD_ROOT");
  return env && *env ? std::string(env) : std::string("apps://CloudDocuments");
}

std::string iOSCloudViewController::keyForSlot(s32 slot) {
  char key[16];
  std::snprintf(key, sizeof key, "slot%02d", slot);
  return key;
}

void iOSCloudViewController::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mQueue.push_back(std::move(job));
  }
  mQueueWake.notify_all();
}

void iOSCloudViewController::workerLoop() {
  std::unique_lock<std::mutex> lock(mQueueMutex);
  for (;;) {
    mQueueWake.wait(lock, [this] { return mQuit || (mAllowed > 0 && !mQueue.empty()); });
    // Work queued before the end still runs, so no completion is lost.
    if (mQueue.empty()) return;
    std::function<void()> job = std::move(mQueue.front());
    mQueue.pop_front();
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
    mAllowed = jobs;
  }
  mQueueWake.notify_all();
}

void iOSCloudViewController::drain() {
  std::unique_lock<std::mutex> lock(mQueueMutex);
  mQueueWake.wait(lock, [this] { return mRunning == 0 && (mQueue.empty() || mAllowed == 0); });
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

std::string iOSCloudViewController::folderOf(const std::string& key) const {
  if (mRoot.empty() || !isAvailable()) return {};
  return mRoot + "/" + key + ".mpd";
}

std::vector<std::string> iOSCloudViewController::conflictFiles(const std::string& folder) const {
  std::vector<std::pair<u64, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    unsigned long long n = 0;
    int used = 0;
    if (std::sscanf(name.c_str(), "conflict-%llu.data%n", &n, &used) == 1 && size_t(used) == name.size())
      found.emplace_back(n, it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

u64 iOSCloudViewController::storedVersion(const std::string& folder) const {
  Bytes text;
  if (!readWhole(folder + "/" + kVersionFile, &text)) return 0;
  text.push_back(0);
  return std::strtoull(reinterpret_cast<const char*>(text.data()), nullptr, 10);
}

bool iOSCloudViewController::storeVersion(const std::string& folder, u64 version) const {
  const std::string text = std::to_string(version);
  return native::filesystem::writeReplacing((folder + "/" + kVersionFile).c_str(), text.data(), text.size());
}

u32 iOSCloudViewController::documentState(const std::string& key) {
  const std::string folder = folderOf(key);
  u32 state = 0;
  {
    StoreLock lock(mRoot);
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) state = STATE_CLOSED;
    else if (!conflictFiles(folder).empty()) state |= STATE_IN_CONFLICT;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  auto held = mHeld.find(key);
  if (held != mHeld.end()) {
    if (held->second == 0) {
      mHeld.erase(held);
    } else {
      --held->second;
      state |= STATE_PROGRESS;
    }
  }
  return state;
}

bool iOSCloudViewController::fileExists(const std::string& key) const {
  const std::string folder = folderOf(key);
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

void iOSCloudViewController::read(const std::string& key, Completion done) {
  post([this, key, done = std::move(done)] {
    s32 outcome = DONE;
    Bytes data;
    if (!takeFailure(KIND_READ, &outcome)) {
      const std::string folder = folderOf(key);
      StoreLock lock(mRoot);
      std::error_code ec;
      if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        outcome = OPEN_FAILED;
      } else if (!conflictFiles(folder).empty()) {
        outcome = IN_CONFLICT;
      } else if (!readWhole(folder + "/" + kCoreData, &data) || data.empty()) {
        data.clear();
        outcome = NO_DATA;
      } else {
        std::lock_guard<std::mutex> seen(mMutex);
        mSeen[key] = storedVersion(folder);
      }
    }
    if (outcome != DONE) data.clear();
    done(outcome, std::move(data));
  });
}

void iOSCloudViewController::write(const std::string& key, Bytes data, Completion done) {
  post([this, key, data = std::move(data), done = std::move(done)] {
    s32 outcome = DONE;
    if (!takeFailure(KIND_WRITE, &outcome)) {
      const std::string folder = folderOf(key);
      StoreLock lock(mRoot);
      std::error_code ec;
      if (!folder.empty() && lock.held()) std::filesystem::create_directories(folder, ec);
      if (folder.empty() || !lock.held() || !std::filesystem::is_directory(folder, ec)) {
        outcome = WRITE_FAILED;
      } else {
        const u64 current = storedVersion(folder);
        u64 seen = 0;
        {
          std::lock_guard<std::mutex> seenLock(mMutex);
          auto it = mSeen.find(key);
          if (it != mSeen.end()) seen = it->second;
        }
        const bool exists = std::filesystem::is_regular_file(folder + "/" + kCoreData, ec);
        if (exists && current > seen) {
          // Another device wrote since this one last looked: keep both.
          const auto others = conflictFiles(folder);
          u64 next = 1;
          if (!others.empty()) {
            unsigned long long last = 0;
            std::sscanf(std::filesystem::path(others.back()).filename().c_str(), "conflict-%llu", &last);
            next = last + 1;
          }
          const std::string path = folder + "/conflict-" + std::to_string(next) + ".data";
          if (!native::filesystem::writeReplacing(path.c_str(), data.data(), data.size())) outcome = WRITE_FAILED;
        } else if (!native::filesystem::writeReplacing((folder + "/" + kCoreData).c_str(), data.data(),
                                                       data.size()) ||
                   !storeVersion(folder, current + 1)) {
          outcome = WRITE_FAILED;
        } else {
          std::lock_guard<std::mutex> seenLock(mMutex);
          mSeen[key] = current + 1;
        }
      }
    }
    done(outcome, Bytes());
  });
}

u32 iOSCloudViewController::conflictCount(const std::string& key) const {
  const std::string folder = folderOf(key);
  if (folder.empty()) return 0;
  StoreLock lock(mRoot);
  return u32(conflictFiles(folder).size());
}

void iOSCloudViewController::loadVersion(const std::string& key, u32 index, Completion done) {
  post([this, key, index, done = std::move(done)] {
    s32 outcome = DONE;
    Bytes data;
    if (!takeFailure(KIND_VERSION, &outcome)) {
      const std::string folder = folderOf(key);
      StoreLock lock(mRoot);
      std::error_code ec;
      if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        outcome = NO_DOCUMENT;
      } else {
        std::string path = folder + "/" + kCoreData;
        if (index > 0) {
          const auto others = conflictFiles(folder);
          path = index <= others.size() ? others[index - 1] : std::string();
        }
        if (path.empty() || !readWhole(path, &data)) outcome = OPEN_FAILED;
      }
    }
    if (outcome != DONE) data.clear();
    done(outcome, std::move(data));
  });
}

bool iOSCloudViewController::keepVersion(const std::string& key, u32 index) {
  const std::string folder = folderOf(key);
  if (folder.empty()) return false;
  StoreLock lock(mRoot);
  if (!lock.held()) return false;
  const auto others = conflictFiles(folder);
  if (index > others.size()) return false;
  const u64 version = storedVersion(folder) + 1;
  if (index > 0) {
    Bytes kept;
    if (!readWhole(others[index - 1], &kept) ||
        !native::filesystem::writeReplacing((folder + "/" + kCoreData).c_str(), kept.data(), kept.size()))
      return false;
  }
  if (!storeVersion(folder, version)) return false;
  std::error_code ec;
  for (const auto& path : others) std::filesystem::remove(path, ec);
  std::lock_guard<std::mutex> seenLock(mMutex);
  mSeen[key] = version;
  return true;
}
