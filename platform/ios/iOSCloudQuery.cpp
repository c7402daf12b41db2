/*
 * Follows the matching names of one folder with inotify and reports their coming and going through
 * a callback. start() opens two descriptors and the thread; watch() sleeps in poll until the
 * folder or the wake descriptor has something, and turns each drained batch into at most one
 * notice. mMutex decides whether a change is told at once or kept as pending for enableUpdates().
 * stop() is final, since nothing clears mStopped, and the destructor runs it too.
 */
#include "platform/ios/iOSCloudQuery.h"

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

iOSCloudQuery::iOSCloudQuery(std::string folder, std::string suffix, Notice didUpdate)
    : mFolder(std::move(folder)), mSuffix(std::move(suffix)), mDidUpdate(std::move(didUpdate)) {}

iOSCloudQuery::~iOSCloudQuery() { stop(); }

bool iOSCloudQuery::start() {
  if (mStarted.load(std::memory_order_acquire) || mFolder.empty()) return false;
  mInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  mWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // IN_ONLYDIR makes a path that is no folder fail below, where the descriptors already made are
  // closed again.
  const u32 events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (mInotify < 0 || mWake < 0 || inotify_add_watch(mInotify, mFolder.c_str(), events) < 0) {
    if (mInotify >= 0) ::close(mInotify);
    if (mWake >= 0) ::close(mWake);
    mInotify = mWake = -1;
    return false;
  }
  mStarted.store(true, std::memory_order_release);
  mThread = std::thread([this] { watch(); });
  return true;
}

void iOSCloudQuery::stop() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mPending = false;
  }
  if (!mStarted.exchange(false, std::memory_order_acq_rel)) return;
  const u64 one = 1;
  // An interrupted write is tried again, since without the wake the join below could wait for
  // ever.
  while (::write(mWake, &one, sizeof one) < 0 && errno == EINTR) {
  }
  mThread.join();
  ::close(mInotify);
  ::close(mWake);
  mInotify = mWake = -1;
}

void iOSCloudQuery::disableUpdates() {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mDisabled;
}

void iOSCloudQuery::enableUpdates() {
  bool notice = false;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // An enable without its disable changes nothing.
    if (mDisabled > 0) --mDisabled;
    if (mDisabled == 0 && mPending && !mStopped) {
      mPending = false;
      notice = true;
    }
  }
  // The notice runs outside mMutex, so it may itself disable or enable updates without a deadlock.
  if (notice) mDidUpdate();
}

bool iOSCloudQuery::isUpdating() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mStarted.load(std::memory_order_acquire) && !mStopped && mDisabled == 0;
}

bool iOSCloudQuery::matches(const char* name) const {
  const size_t n = std::strlen(name);
  // With the suffix ".mpd", "slot01.mpd" matches, while ".mpd" alone does not, as the name must be
  // longer than the suffix.
  return n > mSuffix.size() && std::memcmp(name + n - mSuffix.size(), mSuffix.data(), mSuffix.size()) == 0;
}

std::vector<std::string> iOSCloudQuery::results() const {
  std::vector<std::string> found;
  DIR* dir = mFolder.empty() ? nullptr : ::opendir(mFolder.c_str());
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.' && matches(e->d_name)) found.push_back(mFolder + "/" + e->d_name);
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

void iOSCloudQuery::watch() {
  pthread_setname_np(pthread_self(), "Cloud query");
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{mWake, POLLIN, 0}, {mInotify, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    bool changed = false;
    for (;;) {
      const ssize_t n = ::read(mInotify, buffer, sizeof buffer);
      // The descriptor does not block, so a drained queue ends this loop with an error instead of
      // a wait.
      if (n <= 0) break;
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        // A lost event, or the folder itself gone: the scan says what is left.
        if (e->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) changed = true;
        else if (e->len > 0 && matches(e->name)) changed = true;
        // Records vary in length: the fixed header, then len bytes that hold the name and its
        // padding.
        at += ssize_t(sizeof(inotify_event)) + e->len;
      }
    }
    if (!changed) continue;
    bool notice = false;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mStopped) return;
      if (mDisabled > 0) mPending = true;
      else notice = true;
    }
    if (notice) mDidUpdate();
  }
}
