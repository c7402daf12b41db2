/*
 * Puts POSIX files behind paths with schemes and serves asynchronous reads on one manager thread.
 * The file calls resolve their path first, turning a scheme into a folder by means of settings
 * shared under one mutex. init builds the manager with fixed stacks of handle and iterator
 * records; an open file or a running folder search borrows one and gives it back. File::readAsync
 * queues the handle's request, the manager thread fills the buffer and signals the handle's event,
 * and File::wait takes up the result.
 */
#include "engine/core/NativeFileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeMemory.h"
#include "engine/core/iOSFileWriter.h"

namespace native::filesystem {

// Holds a single request, so an open file has at most one asynchronous read under way. fd is -1
// while the record lies on the free stack.
struct HandleRecord {
  int fd;
  Request request;
  NativeEvent done;  // auto-reset, signalled by the manager thread
};

// A snapshot of a folder's names; the listing is at its end once next has reached bytes.
struct DirectoryIterator {
  u32 next;    // byte offset of the next name
  u32 bytes;   // names, each NUL-terminated
  char* names;
};

}  // namespace native::filesystem

namespace {

using namespace native::filesystem;

// ---- settings ----

constexpr const char* kBundleIdentifier = "kw2";

struct Settings {
  NativeMutex mutex;
  char userRoot[NATIVE_PATH_MAX];
  char identifier[NATIVE_PATH_MAX];
  char resourceRoot[NATIVE_PATH_MAX];
  char currentDirectory[NATIVE_PATH_MAX];
  Settings() : userRoot(), identifier(), resourceRoot(), currentDirectory() { nativeMutexInit(&mutex); }
};

// Built on first use, so a setter may be called before any other set-up.
Settings& settings() {
  static Settings s;
  return s;
}

struct SettingsLock {
  SettingsLock() { nativeMutexLock(&settings().mutex); }
  ~SettingsLock() { nativeMutexUnlock(&settings().mutex); }
};

// A null or too long text blanks the field instead of being cut, since a shortened path would name
// another place. An empty field counts as not set.
void setText(char* field, const char* text) {
  SettingsLock lock;
  if (text && std::strlen(text) < NATIVE_PATH_MAX)
    std::memcpy(field, text, std::strlen(text) + 1);
  else
    field[0] = '\0';
}

// ---- schemes ----

struct Scheme {
  const char* prefix;
  u32 length;
  const char* underRoot;  // below a user root
  const char* xdgVariable;
  const char* underHome;  // without the XDG variable
};

// Each length must equal its prefix's character count: resolve compares that many characters and
// then skips them.
constexpr Scheme kSchemes[] = {
    {"doc://", 6, "Documents", "XDG_DOCUMENTS_DIR", "Documents"},
    {"lib://", 6, "Library", "XDG_CONFIG_HOME", ".config"},
    {"apps://", 7, "Library/Application Support", "XDG_DATA_HOME", ".local/share"},
    {"cache://", 8, "Library/Caches", "XDG_CACHE_HOME", ".cache"},
};

const char* homeFolder() {
  // A relative or missing HOME is passed over for the user database, and the root folder is the
  // last resort.
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// The scheme's folder joined with the identifier; false when it does not fit.
bool schemeFolder(const Scheme& scheme, char* out, u32 size) {
  // Held while the path is put together, so that no setter can change the root or the identifier
  // halfway.
  SettingsLock lock;
  const Settings& s = settings();
  const char* id = s.identifier[0] ? s.identifier : kBundleIdentifier;
  int n;
  if (s.userRoot[0]) {
    n = std::snprintf(out, size, "%s/%s/%s", s.userRoot, scheme.underRoot, id);
  } else {
    const char* xdg = std::getenv(scheme.xdgVariable);
    // xdg + 1 drops the tilde and keeps the slash, so "~/Docs" under "/home/u" gives
    // "/home/u/Docs/kw2". Any other value that is not absolute is ignored, and the folder below
    // the home is used.
    if (xdg && xdg[0] == '~' && (xdg[1] == '/' || xdg[1] == '\0'))
      n = std::snprintf(out, size, "%s%s/%s", homeFolder(), xdg + 1, id);
    else if (xdg && xdg[0] == '/')
      n = std::snprintf(out, size, "%s/%s", xdg, id);
    else
      n = std::snprintf(out, size, "%s/%s/%s", homeFolder(), scheme.underHome, id);
  }
  return n >= 0 && u32(n) < size;
}

// 0, ERROR_PATH_TOO_LONG, or ERROR_CRITICAL for a scheme path leaving its folder.
s32 resolve(char* out, const char* path) {
  // out must hold NATIVE_PATH_MAX bytes. Blanking it first means that every failure hands back an
  // empty path.
  out[0] = '\0';
  if (!path) return ERROR_CRITICAL;
  for (const Scheme& scheme : kSchemes) {
    if (std::strncmp(path, scheme.prefix, scheme.length) != 0) continue;
    const char* rest = path + scheme.length;
    const char* inner = rest;
    while (*inner == '/') ++inner;
    if (!nativeIsConfinedPath(inner)) return ERROR_CRITICAL;
    char folder[NATIVE_PATH_MAX];
    if (!schemeFolder(scheme, folder, sizeof folder)) return ERROR_PATH_TOO_LONG;
    const int n = std::snprintf(out, NATIVE_PATH_MAX, rest[0] == '/' ? "%s%s" : "%s/%s", folder, rest);
    if (n < 0 || u32(n) >= NATIVE_PATH_MAX) {
      out[0] = '\0';
      return ERROR_PATH_TOO_LONG;
    }
    return ERROR_NONE;
  }
  // A path without a known scheme is taken over unchanged, whether absolute or relative.
  const size_t length = std::strlen(path);
  if (length >= NATIVE_PATH_MAX) return ERROR_PATH_TOO_LONG;
  std::memcpy(out, path, length + 1);
  return ERROR_NONE;
}

bool statOf(const char* resolved, struct stat* st) { return ::stat(resolved, st) == 0; }

bool isDirectoryResolved(const char* resolved) {
  struct stat st;
  return statOf(resolved, &st) && S_ISDIR(st.st_mode);
}

// Whatever exists and is not a folder counts as a file, devices included. stat follows links, so a
// link to a folder is a folder.
bool isFileResolved(const char* resolved) {
  struct stat st;
  return statOf(resolved, &st) && !S_ISDIR(st.st_mode);
}

bool readOnlyOf(const char* resolved, const struct stat& st) {
  // Mode bits too: access() lets the super-user write anything.
  return (st.st_mode & 0222) == 0 || ::access(resolved, W_OK) != 0;
}

bool createDirectoriesResolved(const char* resolved) {
  if (isDirectoryResolved(resolved)) return true;
  char path[NATIVE_PATH_MAX];
  const size_t length = std::strlen(resolved);
  if (length == 0 || length >= sizeof path) return false;
  std::memcpy(path, resolved, length + 1);
  // Cuts the copy at each slash in turn: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4. Starting
  // at 1 keeps the leading slash from giving an empty path.
  for (size_t i = 1; i <= length; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    const char saved = path[i];
    path[i] = '\0';
    if (::mkdir(path, 0755) != 0 && errno != EEXIST) return false;
    path[i] = saved;
  }
  // EEXIST is also the answer when the last part exists as a file, so the result is looked at once
  // more.
  return isDirectoryResolved(resolved);
}

// The parent folder of a resolved path, created with intermediates.
bool createParentResolved(const char* resolved) {
  const char* slash = std::strrchr(resolved, '/');
  // A name without a folder, or one directly below the root, needs nothing created.
  if (!slash || slash == resolved) return true;
  char parent[NATIVE_PATH_MAX];
  const size_t n = size_t(slash - resolved);
  std::memcpy(parent, resolved, n);
  parent[n] = '\0';
  return createDirectoriesResolved(parent);
}

int removeEntry(const char* path, const struct stat*, int flag, FTW*) {
  // FTW_DP marks a folder whose contents have already been visited, so rmdir finds it empty. A
  // non-zero result stops the walk.
  return flag == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

bool copyContents(int from, int to) {
  constexpr u32 kChunk = 64 * 1024;
  void* buffer = native::memory::allocate(0, kChunk);
  if (!buffer) return false;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(from, buffer, kChunk);
    // A read interrupted by a signal is no failure and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!iOSFileWriter::write(to, buffer, size_t(n))) {
      ok = false;
      break;
    }
  }
  native::memory::free(0, buffer);
  // Synced before success is reported, so that copyReplacing renames only a file whose data has
  // been written out.
  return ok && ::fsync(to) == 0;
}

// Copies a regular file into a new descriptor opened by `create`.
bool copyFileResolved(const char* source, int to) {
  // Only the source is opened and closed here; `to` stays the caller's to close.
  const int from = ::open(source, O_RDONLY | O_CLOEXEC);
  if (from < 0) return false;
  const bool ok = copyContents(from, to);
  ::close(from);
  return ok;
}

// Reads at an explicit offset and leaves the descriptor's own position alone. The result is below
// length only at the end of the file or after an error.
u64 preadAll(int fd, void* buffer, u64 length, u64 offset) {
  u64 done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += u64(n);
  }
  return done;
}

// ---- the file access manager ----

struct Manager {
  NativeThread thread;
  NativeMutex mutex;  // the handle and iterator stacks
  // The records live here as long as the manager; the stack holds pointers to the free ones only.
  HandleRecord handle[NATIVE_FILE_HANDLES];
  HandleRecord* handleStack[NATIVE_FILE_HANDLES];
  u32 handleTop;
  DirectoryIterator iterator[NATIVE_DIRECTORY_ITERATORS];
  DirectoryIterator* iteratorStack[NATIVE_DIRECTORY_ITERATORS];
  u32 iteratorTop;
  RequestRing ring;
};

std::atomic<Manager*> sManager{nullptr};
std::atomic<CriticalErrorHandler> sCriticalHandler{nullptr};

void managerBody(void* argument) { static_cast<Manager*>(argument)->ring.serve(); }

// Null when no manager exists or when every record is in use.
HandleRecord* takeHandle() {
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m) return nullptr;
  nativeMutexLock(&m->mutex);
  HandleRecord* h = m->handleTop > 0 ? m->handleStack[--m->handleTop] : nullptr;
  nativeMutexUnlock(&m->mutex);
  return h;
}

void giveHandle(HandleRecord* h) {
  Manager* m = sManager.load(std::memory_order_acquire);
  // A record given back after term has nowhere to go, as its memory went with the manager.
  if (!m || !h) return;
  nativeMutexLock(&m->mutex);
  m->handleStack[m->handleTop++] = h;
  nativeMutexUnlock(&m->mutex);
}

DirectoryIterator* takeIterator() {
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m) return nullptr;
  nativeMutexLock(&m->mutex);
  DirectoryIterator* it = m->iteratorTop > 0 ? m->iteratorStack[--m->iteratorTop] : nullptr;
  nativeMutexUnlock(&m->mutex);
  return it;
}

void giveIterator(DirectoryIterator* it) {
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m || !it) return;
  nativeMutexLock(&m->mutex);
  m->iteratorStack[m->iteratorTop++] = it;
  nativeMutexUnlock(&m->mutex);
}

// The names of a folder without "." and "..", NUL-separated; null when empty.
char* listNames(const char* directory, u32* bytes) {
  *bytes = 0;
  DIR* dir = ::opendir(directory);
  if (!dir) return nullptr;
  char* names = nullptr;
  u32 used = 0, capacity = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    const u32 n = u32(std::strlen(e->d_name)) + 1;
    if (used + n > capacity) {
      // Adding n to the doubled size makes the new name fit however long it is: a first name of 6
      // bytes with its NUL gives 1,030 bytes.
      const u32 grown = (capacity ? capacity * 2 : 1024) + n;
      char* bigger = static_cast<char*>(std::realloc(names, grown));
      if (!bigger) break;
      names = bigger;
      capacity = grown;
    }
    std::memcpy(names + used, e->d_name, n);
    used += n;
  }
  ::closedir(dir);
  if (used == 0) {
    // Reached with names still null for a folder without entries; free accepts that.
    std::free(names);
    return nullptr;
  }
  *bytes = used;
  return names;
}

// Moves to the next name and fills in its facts. The first call reads all the names at once, so
// entries added to the folder later do not appear.
bool readEntry(DirectorySearch* s) {
  DirectoryIterator* it = s->iterator;
  if (!it) {
    u32 bytes;
    char* names = listNames(s->directory, &bytes);
    // An empty folder ends here without taking an iterator, so there is nothing to release
    // afterwards.
    if (!names) return false;
    it = takeIterator();
    if (!it) {
      std::free(names);
      return false;
    }
    *it = {0, bytes, names};
    s->iterator = it;
  }
  // At the end the iterator stays with the search until releaseSearch takes it.
  if (it->next >= it->bytes) return false;
  const char* listed = it->names + it->next;
  it->next += u32(std::strlen(listed)) + 1;
  const char* slash = std::strrchr(listed, '/');
  const char* name = slash ? slash + 1 : listed;
  std::snprintf(s->name, sizeof s->name, "%s", name);

  // An entry whose status cannot be read shows no stale facts of the one before.
  s->isDirectory = s->readOnly = false;
  s->size = 0;
  s->changeTime = s->accessTime = s->modificationTime = 0;
  char joined[NATIVE_PATH_MAX], resolved[NATIVE_PATH_MAX];
  const int n = std::snprintf(joined, sizeof joined, "%s/%s", s->directory, listed);
  struct stat st;
  // The name counts as an entry even if this fails, for example when the file was deleted after
  // the names were read.
  if (n >= 0 && u32(n) < sizeof joined && resolve(resolved, joined) == ERROR_NONE && statOf(resolved, &st)) {
    s->isDirectory = S_ISDIR(st.st_mode);
    s->readOnly = readOnlyOf(resolved, st);
    s->size = u64(st.st_size);
    s->changeTime = st.st_ctime;
    s->accessTime = st.st_atime;
    s->modificationTime = st.st_mtime;
  }
  return true;
}

}  // namespace

// ---- settings ----

void nativeSetUserRoot(const char* path) { setText(settings().userRoot, path); }
// With a null or empty identifier the scheme folders use the bundle identifier again.
void nativeSetPathIdentifier(const char* identifier) { setText(settings().identifier, identifier); }
const char* nativeGetBundleIdentifier() { return kBundleIdentifier; }
void nativeSetResourceRoot(const char* path) { setText(settings().resourceRoot, path); }

bool nativeGetResourceRoot(char* out, u32 size) {
  if (!out || size == 0) return false;
  SettingsLock lock;
  const char* root = settings().resourceRoot;
  const size_t n = std::strlen(root);
  // An unset root and one that does not fit look the same to the caller: false and an empty text.
  if (n == 0 || n >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, root, n + 1);
  return true;
}

const char* nativeGetCurrentDirectory() { return settings().currentDirectory; }

void nativeSetCurrentDirectory(const char* path) {
  // Checked here so that a null or too long path keeps the old directory; setText alone would
  // blank it.
  if (!path || std::strlen(path) > NATIVE_PATH_MAX - 2) return;
  setText(settings().currentDirectory, path);
}

// ---- paths ----

bool nativeResolvePath(char* out, const char* path) { return resolve(out, path) == ERROR_NONE; }

bool nativeNormalizePath(char* out, const char* path) {
  out[0] = '\0';
  if (!path) return false;
  const size_t length = std::strlen(path);
  if (length >= NATIVE_PATH_MAX) return false;
  size_t i = 0, o = 0;
  // Only the backslashes at the very start are merged into one slash; later ones are replaced one
  // for one, so the result is never longer than the input.
  if (path[0] == '\\') {
    while (path[i] == '\\') ++i;
    out[o++] = '/';
  }
  for (; i < length; ++i) out[o++] = path[i] == '\\' ? '/' : path[i];
  out[o] = '\0';
  return true;
}

// Returns the number of characters up to and including the last separator, while out gets the part
// before it: "dir/file.txt" returns 4 and writes "dir". A path without a separator gives 0 and an
// empty text.
u32 nativeGetDirectoryPart(char* out, const char* path) {
  if (out) out[0] = '\0';
  if (!path) return 0;
  s64 last = -1;
  for (size_t i = 0; path[i];) {
    const u8 b = u8(path[i]);
    if (b >= 0x80) {
      if (!path[i + 1]) break;  // a lead byte cut off by the end
      i += 2;
      continue;
    }
    if (b == '\\' || b == '/') last = s64(i);
    ++i;
  }
  if (last < 0) return 0;
  if (out) {
    const size_t n = size_t(last) < NATIVE_PATH_MAX - 1 ? size_t(last) : NATIVE_PATH_MAX - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
  }
  return u32(last + 1);
}

u32 nativeGetFileNamePart(char* out, const char* path) {
  if (out) out[0] = '\0';
  if (!path) return 0;
  // The count includes the separator, so it is also the offset of the name: 4 for "dir/file.txt".
  // A null out asks for the count alone.
  const char* name = path + nativeGetDirectoryPart(nullptr, path);
  size_t n = std::strlen(name);
  // A longer name is cut to fit, and the cut length is what is returned.
  if (n > NATIVE_FILE_NAME_MAX - 1) n = NATIVE_FILE_NAME_MAX - 1;
  if (out) {
    std::memcpy(out, name, n);
    out[n] = '\0';
  }
  return u32(n);
}

namespace {
inline s32 foldAscii(char c) {
  // Going through u8 keeps characters above 127 positive, so the order does not depend on whether
  // char is signed.
  const u8 b = u8(c);
  return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}
}  // namespace

s32 nativeCompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const s32 x = foldAscii(*a), y = foldAscii(*b);
    // x == 0 with equal characters means that both texts end here, and the difference is 0.
    if (x != y || x == 0) return x - y;
  }
}

s32 nativeCompareNoCaseN(const char* a, const char* b, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const s32 x = foldAscii(a[i]), y = foldAscii(b[i]);
    // Stops at a common end too, so neither text is read past its NUL even when n is larger.
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

// Judges the text alone, so the path need not exist. An empty path is accepted and stands for the
// root itself.
bool nativeIsConfinedPath(const char* relative) {
  if (!relative) return false;
  if (relative[0] == '/' || relative[0] == '\\') return false;
  if (std::strstr(relative, "://")) return false;
  s32 depth = 0;
  const char* p = relative;
  while (*p) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    const size_t n = size_t(end - p);
    if (n == 2 && p[0] == '.' && p[1] == '.') {
      // Checked at every step and not only at the end: "a/../b" goes 1, 0, 1 and passes, while
      // "a/../../b" falls to -1 and is refused although it would end at 0.
      if (--depth < 0) return false;
    } else if (n > 0 && !(n == 1 && p[0] == '.')) {
      ++depth;
    }
    p = *end ? end + 1 : end;
  }
  return true;
}

bool nativeJoinConfinedPath(char* out, u32 size, const char* root, const char* relative) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!root || !root[0] || !nativeIsConfinedPath(relative)) return false;
  const size_t rootLength = std::strlen(root);
  // Avoids a double slash when the root already ends in one.
  const char* separator = root[rootLength - 1] == '/' ? "" : "/";
  const int n = std::snprintf(out, size, "%s%s%s", root, separator, relative);
  if (n < 0 || u32(n) >= size) {
    // A cut path could name a different file, so it is blanked.
    out[0] = '\0';
    return false;
  }
  return true;
}

namespace native::filesystem {

// ---- start and end ----

bool init() {
  // A second call keeps the running manager and still counts as success.
  if (sManager.load(std::memory_order_acquire)) {
    nativeDebugPrint(KX_DEBUG_ERROR, "File access manager exists!\n");
    return true;
  }
  void* memory = native::memory::allocate(0, sizeof(Manager));
  if (!memory) return false;
  auto* m = new (memory) Manager;
  nativeMutexInit(&m->mutex);
  for (u32 i = 0; i < NATIVE_FILE_HANDLES; ++i) {
    m->handle[i].fd = -1;
    m->handle[i].request = {nullptr, 0};
    nativeEventInit(&m->handle[i].done, false);
    // Stored in reverse, so that the first handle taken from the top is handle[0].
    m->handleStack[i] = &m->handle[NATIVE_FILE_HANDLES - 1 - i];
  }
  m->handleTop = NATIVE_FILE_HANDLES;
  for (u32 i = 0; i < NATIVE_DIRECTORY_ITERATORS; ++i) {
    m->iterator[i] = {0, 0, nullptr};
    m->iteratorStack[i] = &m->iterator[i];
  }
  m->iteratorTop = NATIVE_DIRECTORY_ITERATORS;
  settings().currentDirectory[0] = '\0';
  // Published before the thread is created: a request queued in between waits in the ring until
  // the thread serves it.
  sManager.store(m, std::memory_order_release);
  nativeThreadInit(&m->thread);
  nativeThreadSetName(&m->thread, "File access manager");
  nativeThreadCreate(&m->thread, 4096, &managerBody, m);
  return true;
}

void term() {
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m) {
    nativeDebugPrint(KX_DEBUG_ERROR, "File access manager not exist!\n");
    return;
  }
  // The ring serves what is already queued before its loop ends, so a file waiting for such a read
  // still gets its signal.
  m->ring.quit();
  nativeThreadJoin(&m->thread);
  // Cleared once the thread has ended but before the events and the mutex go, so that later calls
  // find no manager.
  sManager.store(nullptr, std::memory_order_release);
  for (HandleRecord& h : m->handle) nativeEventTerm(&h.done);
  // Frees the names of searches that were never released; for the other records the pointer is
  // null.
  for (DirectoryIterator& it : m->iterator) std::free(it.names);
  nativeMutexTerm(&m->mutex);
  m->~Manager();
  native::memory::free(0, m);
  nativeSetResourceRoot(nullptr);
  nativeSetPathIdentifier(nullptr);
}

bool isInitialized() { return sManager.load(std::memory_order_acquire) != nullptr; }

u32 getHandlesInUse() {
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m) return 0;
  nativeMutexLock(&m->mutex);
  const u32 n = NATIVE_FILE_HANDLES - m->handleTop;
  nativeMutexUnlock(&m->mutex);
  return n;
}

void setCriticalErrorHandler(CriticalErrorHandler handler) { sCriticalHandler.store(handler); }

// ---- queries and operations ----

bool exists(const char* path) {
  char r[NATIVE_PATH_MAX];
  struct stat st;
  return resolve(r, path) == ERROR_NONE && statOf(r, &st);
}

bool isFile(const char* path) {
  char r[NATIVE_PATH_MAX];
  return resolve(r, path) == ERROR_NONE && isFileResolved(r);
}

bool isDirectory(const char* path) {
  char r[NATIVE_PATH_MAX];
  return resolve(r, path) == ERROR_NONE && isDirectoryResolved(r);
}

bool isReadOnly(const char* path) {
  char r[NATIVE_PATH_MAX];
  struct stat st;
  // A folder or a missing path gives false, whatever its permissions.
  return resolve(r, path) == ERROR_NONE && statOf(r, &st) && !S_ISDIR(st.st_mode) && readOnlyOf(r, st);
}

bool createDirectory(const char* path) {
  char r[NATIVE_PATH_MAX];
  if (resolve(r, path) != ERROR_NONE) return false;
  if (isDirectoryResolved(r)) return true;
  // Makes the last folder only and fails when its parent is missing; createDirectories makes the
  // whole chain.
  return ::mkdir(r, 0755) == 0;
}

bool createDirectories(const char* path) {
  char r[NATIVE_PATH_MAX];
  return resolve(r, path) == ERROR_NONE && createDirectoriesResolved(r);
}

bool remove(const char* path) {
  char r[NATIVE_PATH_MAX];
  struct stat st;
  // lstat looks at a link itself, so a link to a folder is unlinked and the folder behind it
  // stays.
  if (resolve(r, path) != ERROR_NONE || ::lstat(r, &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlink(r) == 0;
  // FTW_DEPTH visits the contents before their folder, and FTW_PHYS keeps the walk from following
  // links out of the tree.
  return ::nftw(r, &removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool copy(const char* source, const char* destination) {
  char from[NATIVE_PATH_MAX], to[NATIVE_PATH_MAX];
  if (resolve(from, source) != ERROR_NONE || resolve(to, destination) != ERROR_NONE) return false;
  struct stat st;
  if (!statOf(from, &st) || !S_ISREG(st.st_mode)) return false;
  // O_EXCL makes an existing destination a failure. It also means that the unlink below can only
  // remove a file made by this call.
  const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (fd < 0) return false;
  const bool ok = copyFileResolved(from, fd);
  ::close(fd);
  if (!ok) ::unlink(to);
  return ok;
}

bool copyReplacing(const char* source, const char* destination) {
  char from[NATIVE_PATH_MAX], to[NATIVE_PATH_MAX];
  if (resolve(from, source) != ERROR_NONE || resolve(to, destination) != ERROR_NONE) return false;
  struct stat st;
  if (!statOf(from, &st) || !S_ISREG(st.st_mode)) return false;
  // Copy beside the destination, then rename over it: a failed copy keeps the old file.
  char temporary[NATIVE_PATH_MAX];
  // The temporary file lies in the destination's folder because rename cannot cross file systems.
  const int n = std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", to);
  if (n < 0 || u32(n) >= sizeof temporary) return false;
  const int fd = ::mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp creates the file for its owner alone, so the source's permissions are set explicitly.
  bool ok = ::fchmod(fd, st.st_mode & 0777) == 0 && copyFileResolved(from, fd);
  ::close(fd);
  ok = ok && ::rename(temporary, to) == 0;
  if (!ok) ::unlink(temporary);
  return ok;
}

namespace {

std::atomic<u32> sWriteFailureCountdown{0};

// One chunk of writeReplacing; the test hook may fail it.
bool writeChunk(int fd, const void* data, size_t size) {
  u32 n = sWriteFailureCountdown.load(std::memory_order_relaxed);
  // On success n keeps the value from before the decrement. Starting from 3, two chunks see 3 and
  // 2 and are written, and the third sees 1 and fails; after that the count is 0 and the hook is
  // off.
  while (n != 0 && !sWriteFailureCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  if (n == 1) {
    errno = ENOSPC;
    return false;
  }
  return iOSFileWriter::write(fd, data, size);
}

// Every byte of the file equals the data.
bool matchesFile(int fd, const void* data, u64 size) {
  u8 chunk[4096];
  // Reads from offset 0 whatever the descriptor's position: 5,000 bytes are compared as 4,096 and
  // then 904.
  for (u64 done = 0; done < size;) {
    const u64 want = size - done < sizeof chunk ? size - done : sizeof chunk;
    if (preadAll(fd, chunk, want, done) != want ||
        std::memcmp(chunk, static_cast<const u8*>(data) + done, size_t(want)) != 0)
      return false;
    done += want;
  }
  // The loop proves only the first size bytes; the length check catches anything behind them.
  struct stat st;
  return ::fstat(fd, &st) == 0 && u64(st.st_size) == size;
}

bool syncFolderOf(const char* resolved) {
  char folder[NATIVE_PATH_MAX];
  const char* slash = std::strrchr(resolved, '/');
  if (!slash) return false;
  // For a file directly below the root the folder is "/" itself, so one character is kept instead
  // of none.
  const size_t n = slash == resolved ? 1 : size_t(slash - resolved);
  std::memcpy(folder, resolved, n);
  folder[n] = '\0';
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

void setWriteFailureForTest(u32 n) { sWriteFailureCountdown.store(n, std::memory_order_relaxed); }

// Writes a temporary file, reads it back, syncs it and only then renames it over the target. Up to
// the rename, a failure leaves the old file untouched.
bool writeReplacing(const char* path, const void* data, u64 size) {
  char to[NATIVE_PATH_MAX];
  if (resolve(to, path) != ERROR_NONE || (size && !data) || !createParentResolved(to)) return false;
  struct stat st;
  // An existing target must be a regular file; a folder or a device is refused.
  if (statOf(to, &st) && !S_ISREG(st.st_mode)) return false;
  char temporary[NATIVE_PATH_MAX];
  const int n = std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", to);
  if (n < 0 || u32(n) >= sizeof temporary) return false;
  const int fd = ::mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return false;
  // Keeps the permissions of the file being replaced; a new file gets 0644.
  bool ok = ::fchmod(fd, statOf(to, &st) ? st.st_mode & 0777 : 0644) == 0;
  constexpr u64 kChunk = 4096;
  for (u64 done = 0; ok && done < size; done += kChunk)
    ok = writeChunk(fd, static_cast<const u8*>(data) + done, size_t(size - done < kChunk ? size - done : kChunk));
  ok = ok && matchesFile(fd, data, size) && ::fsync(fd) == 0;
  // close stands first in the condition so that it runs even after an earlier failure. Its own
  // error also prevents the rename.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary, to) == 0;
  if (!ok) {
    ::unlink(temporary);
    return false;
  }
  // The rename is durable only once the folder is; a failure here is reported
  // although the new file is already in place.
  return syncFolderOf(to);
}

namespace {
std::atomic<u32> sMoveFailureCountdown{0};
}  // namespace

void setMoveFailureForTest(u32 n) { sMoveFailureCountdown.store(n, std::memory_order_relaxed); }

bool moveReplacing(const char* source, const char* destination) {
  char from[NATIVE_PATH_MAX], to[NATIVE_PATH_MAX];
  if (resolve(from, source) != ERROR_NONE || resolve(to, destination) != ERROR_NONE) return false;
  // Counts down as in writeChunk. The failing call returns before the rename, so nothing has
  // moved.
  u32 n = sMoveFailureCountdown.load(std::memory_order_relaxed);
  while (n != 0 && !sMoveFailureCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  if (n == 1) {
    errno = EIO;
    return false;
  }
  // An existing destination file is replaced in one step. Source and destination must lie on the
  // same file system.
  if (::rename(from, to) != 0) return false;
  // Moves that must land in order are durable only once the folder is; the
  // answer stays whether the move was made, which a caller undoing it needs.
  syncFolderOf(to);
  return true;
}

bool deleteFile(const char* path) {
  char r[NATIVE_PATH_MAX];
  // Folders are refused; remove is the call that takes them.
  return resolve(r, path) == ERROR_NONE && isFileResolved(r) && ::unlink(r) == 0;
}

bool setAttributes(const char* path, u32 bits) {
  if (!exists(path)) return false;
  if (!(bits & 1)) {
    nativeDebugPrint(KX_DEBUG_ERROR, "native::filesystem::setAttributes failed.");
    return false;
  }
  return true;  // nothing on this platform backs the folders up
}

bool createFile(const char* path) {
  char r[NATIVE_PATH_MAX];
  if (resolve(r, path) != ERROR_NONE || !createParentResolved(r)) return false;
  // An existing file is emptied, not refused.
  const int fd = ::open(r, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// ---- request ring ----

bool RequestRing::tryEnqueue(Request* request) {
  nativeMutexLock(&mMutex);
  // One slot always stays free, because equal indices mean empty. In a ring of 4 with mRead 0 and
  // mWrite 3, (3 + 1) % 4 equals mRead, so it is full with three requests.
  const bool queued = !mQuit && (mWrite + 1) % NATIVE_FILE_REQUESTS != mRead;
  if (queued) {
    // Only the pointer is stored, so the request must stay in place until it has been served.
    mpEntry[mWrite] = request;
    mWrite = (mWrite + 1) % NATIVE_FILE_REQUESTS;
  }
  nativeMutexUnlock(&mMutex);
  // Signalled after the unlock, so the woken server does not run straight into the held mutex.
  if (queued) nativeEventSet(&mQueued);
  return queued;
}

// Blocks while the ring is full and tries again after each sleep. False means that the ring is
// quitting, never that it is full.
bool RequestRing::enqueue(Request* request) {
  for (;;) {
    if (tryEnqueue(request)) return true;
    nativeMutexLock(&mMutex);
    const bool refused = mQuit;
    nativeMutexUnlock(&mMutex);
    if (refused) return false;
    nativeSleep(10);
  }
}

Request* RequestRing::dequeue(bool* drained) {
  nativeMutexLock(&mMutex);
  Request* r = nullptr;
  if (mRead != mWrite) {
    r = mpEntry[mRead];
    mRead = (mRead + 1) % NATIVE_FILE_REQUESTS;
  }
  // Decided with the look at the indices: no request can slip in between.
  if (drained) *drained = !r && mQuit;
  nativeMutexUnlock(&mMutex);
  return r;
}

void RequestRing::quit() {
  nativeMutexLock(&mMutex);
  // From here on tryEnqueue refuses, so the queue can only shrink and the server is sure to reach
  // its end.
  mQuit = true;
  nativeMutexUnlock(&mMutex);
  nativeEventSet(&mQueued);  // the server need not finish its idle poll
}

// Ends only when the queue is empty and quit has been called, so requests queued before quit are
// still served. onEmpty runs each time nothing is found, the last time included.
void RequestRing::serve() {
  for (;;) {
    bool drained = false;
    Request* r = dequeue(&drained);
    if (!r) {
      onEmpty();
      if (drained) break;
      // The idle poll, cut short by a new request.
      nativeEventWait(&mQueued, 10);
      continue;
    }
    serveOne(r);
  }
}

void RequestRing::serveOne(Request* request) {
  native::beginAutoreleasePool();
  request->file->serveRead();
  native::endAutoreleasePool();
}

u32 RequestRing::getCount() {
  nativeMutexLock(&mMutex);
  // Adding the ring size keeps the unsigned difference from going below zero: in a ring of 8 with
  // mWrite 1 and mRead 6, (1 + 8 - 6) % 8 gives 3.
  const u32 n = (mWrite + NATIVE_FILE_REQUESTS - mRead) % NATIVE_FILE_REQUESTS;
  nativeMutexUnlock(&mMutex);
  return n;
}

// ---- native file ----

void File::clear() {
  // The handle pointer is dropped without being closed or given back, so this is only for a file
  // that holds none.
  mpHandle = nullptr;
  mSize = mPosition = 0;
  mPath[0] = '\0';
  mMode = MODE_CLOSED;
  mError = ERROR_NONE;
  mPending = mDirty = false;
  mpPendingRead = nullptr;
  mPendingLength = mPendingObtained = 0;
  mPendingOffset = 0;
  mChangeTime = mAccessTime = mModificationTime = 0;
}

// mError must be set before the call, as it is part of the report. An installed handler replaces
// the debug print.
void File::critical(const char* operation) {
  if (CriticalErrorHandler h = sCriticalHandler.load()) {
    h(operation, mPath, mError);
    return;
  }
  nativeDebugPrintf(KX_DEBUG_ERROR, "[filesystem::File::%s]:Critical error occur(%s,error=%d).\n", operation, mPath,
                    mError);
}

void File::readStatus() {
  struct stat st;
  // A failed fstat leaves the size and times as they were.
  if (::fstat(mpHandle->fd, &st) != 0) return;
  mChangeTime = st.st_ctime;
  mAccessTime = st.st_atime;
  mModificationTime = st.st_mtime;
  mSize = u64(st.st_size);
}

s32 File::open(const char* path, u32 mode) {
  // Reopening first finishes a pending read, syncs earlier writes and gives the old handle back.
  close();
  if (!path || std::strlen(path) > NATIVE_PATH_MAX - 1) {
    mError = ERROR_PATH_TOO_LONG;
    return mError;
  }
  HandleRecord* h = takeHandle();
  if (!h) {
    nativeDebugPrint(KX_DEBUG_ERROR, "File handle stack underflow.");
    mError = ERROR_CRITICAL;
    critical("open");
    return mError;
  }
  std::memcpy(mPath, path, std::strlen(path) + 1);
  char r[NATIVE_PATH_MAX];
  s32 error = resolve(r, path);
  int fd = -1;
  if (error == ERROR_NONE) {
    switch (mode) {
      case MODE_READ:
      case MODE_WRITE:
      case MODE_UPDATE:
        // These three modes need an existing file, while the two create modes below refuse one.
        // Neither refusal goes to the critical error handler.
        if (!isFileResolved(r)) {
          error = ERROR_MISSING;
          break;
        }
        fd = ::open(r, (mode == MODE_READ ? O_RDONLY : mode == MODE_WRITE ? O_WRONLY | O_TRUNC : O_RDWR) | O_CLOEXEC);
        break;
      case MODE_CREATE_WRITE:
      case MODE_CREATE_UPDATE:
        if (isFileResolved(r)) {
          error = ERROR_EXISTS;
          break;
        }
        if (createParentResolved(r))
          fd = ::open(r, (mode == MODE_CREATE_WRITE ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
      default:
        break;
    }
    // A failed system call and an unknown mode both arrive here with fd still -1.
    if (error == ERROR_NONE && fd < 0) error = ERROR_CRITICAL;
  }
  mError = error;
  if (error != ERROR_NONE) {
    // No descriptor is open on this path, so the record goes back as it came.
    giveHandle(h);
    if (error == ERROR_CRITICAL) critical("open");
    return mError;
  }
  h->fd = fd;
  mpHandle = h;
  mMode = mode;
  mSize = mPosition = 0;
  readStatus();
  if (mode != MODE_READ && mode != MODE_UPDATE) mSize = 0;
  return mError;
}

void File::close() {
  if (!mpHandle) return;
  // Must come before the descriptor is closed: the manager thread may still be reading through it
  // and will signal this record's event. Given back too early, the record could serve another file
  // while that read is under way.
  wait();
  if (mDirty) ::fsync(mpHandle->fd);
  ::close(mpHandle->fd);
  mpHandle->fd = -1;
  giveHandle(mpHandle);
  mpHandle = nullptr;
  mMode = MODE_CLOSED;
  mError = ERROR_NONE;
  mSize = mPosition = 0;
  mDirty = false;
}

u32 File::read(void* buffer, u32 length) {
  if (!mpHandle || !canRead() || !buffer) return 0;
  wait();
  if (mPosition >= mSize) return 0;
  // Cut to what is left: at position 90 of 100, a request for 64 becomes 10.
  const u64 due = length < mSize - mPosition ? length : mSize - mPosition;
  native::beginAutoreleasePool();
  const u64 got = preadAll(mpHandle->fd, buffer, due, mPosition);
  native::endAutoreleasePool();
  mPosition += got;
  // A short read is returned as it is; only getting nothing where data was due is an error.
  if (got == 0 && due > 0) {
    mError = ERROR_CRITICAL;
    critical("read");
  }
  return u32(got);
}

// Returns the length before the data has arrived. The buffer and this object must stay in place
// until wait or another call that waits, such as read, write or close.
u32 File::readAsync(void* buffer, u32 length) {
  if (!mpHandle || !canRead() || !buffer) return 0;
  wait();
  if (mPosition >= mSize) return 0;
  const u64 due = length < mSize - mPosition ? length : mSize - mPosition;
  // The pending fields are filled in before the request is queued, because the manager thread may
  // read them at once.
  mPending = true;
  mpPendingRead = buffer;
  mPendingLength = u32(due);
  mPendingObtained = 0;
  mPendingOffset = mPosition;
  mpHandle->request = {this, 1};
  Manager* m = sManager.load(std::memory_order_acquire);
  if (!m) {
    serveRead();  // no manager: serve it here so that wait still completes
  } else if (!m->ring.enqueue(&mpHandle->request)) {
    // The manager is ending: nothing would ever serve the read.
    mPending = false;
    mpPendingRead = nullptr;
    mPendingLength = 0;
    mError = ERROR_CRITICAL;
    critical("read");
    return 0;
  }
  // The position moves on at once; the server uses mPendingOffset, so it does not see this change.
  mPosition += due;
  return u32(due);
}

void File::serveRead() {
  // Every read mode is served, not only mode 1.
  if (mpHandle && canRead() && mPending && mpPendingRead)
    mPendingObtained = u32(preadAll(mpHandle->fd, mpPendingRead, mPendingLength, mPendingOffset));
  // Signalled even when nothing was read, or wait would hang. It stays the last step, since the
  // waiting thread may then close the file.
  nativeEventSet(&mpHandle->done);
}

void File::wait() {
  // The event's signal is used up by one wait, so a second call without a pending read must return
  // here.
  if (!mpHandle || !mPending) return;
  nativeEventWait(&mpHandle->done, NATIVE_WAIT_INFINITE);
  // With 4,096 bytes due and 1,000 obtained, the last 3,096 are cleared.
  if (mPendingObtained < mPendingLength) {
    // The file shrank under us: the caller sees zeros, never stale memory.
    std::memset(static_cast<char*>(mpPendingRead) + mPendingObtained, 0, mPendingLength - mPendingObtained);
    mError = ERROR_CRITICAL;
    critical("read");
  }
  mPending = false;
  mpPendingRead = nullptr;
  mPendingLength = mPendingObtained = 0;
}

u32 File::write(const void* buffer, u32 length) {
  if (!mpHandle || mMode == MODE_READ) return 0;
  wait();
  native::beginAutoreleasePool();
  // Reads leave the descriptor's own offset alone, so it is moved to mPosition first.
  bool ok = buffer && ::lseek(mpHandle->fd, off_t(mPosition), SEEK_SET) >= 0 &&
            iOSFileWriter::write(mpHandle->fd, buffer, length);
  native::endAutoreleasePool();
  if (!ok) {
    mError = 2;
    critical("write");
    mError = ERROR_CRITICAL;
    return 0;
  }
  mError = ERROR_NONE;
  mDirty = true;
  mPosition += length;
  // Only writing past the end grows the size; overwriting inside the file leaves it.
  if (mPosition > mSize) mSize = mPosition;
  return length;
}

u64 File::seek(u64 offset) {
  if (!mpHandle) return 0;
  wait();
  mError = ERROR_NONE;
  // off_t is signed, so a larger offset would turn negative. A refused seek returns the unchanged
  // position. One past the end is accepted: reads there give 0, and a write makes the file longer.
  if (offset <= u64(INT64_MAX)) {
    const off_t r = ::lseek(mpHandle->fd, off_t(offset), SEEK_SET);
    if (r >= 0) mPosition = u64(r);
  }
  return mPosition;
}

void File::truncate(u64 length) {
  if (!mpHandle) return;
  wait();
  mError = ERROR_NONE;
  if (length <= u64(INT64_MAX) && ::ftruncate(mpHandle->fd, off_t(length)) == 0) mDirty = true;
}

// ---- folder listing ----

bool startSearch(DirectorySearch* search, const char* path) {
  // A search still holding an iterator must be released first, or its record and names would be
  // lost.
  if (!search || search->iterator) return false;
  if (resolve(search->directory, path) != ERROR_NONE) return false;
  // Fills in the first entry straight away; nextEntry is for the second and later ones.
  return readEntry(search);
}

bool nextEntry(DirectorySearch* search) { return search && search->iterator && readEntry(search); }

void releaseSearch(DirectorySearch* search) {
  if (!search || !search->iterator) return;
  // The record is cleared before it goes back, because term frees the names of every record and
  // would free these a second time.
  std::free(search->iterator->names);
  *search->iterator = {0, 0, nullptr};
  giveIterator(search->iterator);
  search->iterator = nullptr;
}

}  // namespace native::filesystem
