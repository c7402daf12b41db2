#pragma once
// The native file system: path schemes and resolution, file and folder
// operations, native files over POSIX descriptors, folder listing, and the
// "File access manager" thread that serves asynchronous reads.
//
// The four schemes name the user's folders under the application identifier:
//   "doc://"   documents           $XDG_DOCUMENTS_DIR or ~/Documents
//   "lib://"   library             $XDG_CONFIG_HOME or ~/.config
//   "apps://"  application support $XDG_DATA_HOME or ~/.local/share
//   "cache://" caches              $XDG_CACHE_HOME or ~/.cache
// A user root (KX_USER_ROOT, or nativeSetUserRoot) moves all four under one
// folder: <root>/Documents, <root>/Library, <root>/Library/Application
// Support and <root>/Library/Caches. The resource root is a setting
// (KX_RESOURCE_ROOT, the bundle beside the program, or nativeSetResourceRoot).
#include "engine/core/KxTypes.h"
#include "engine/core/NativeThread.h"

constexpr u32 NATIVE_PATH_MAX = 1024;  // path buffers, with the NUL
constexpr u32 NATIVE_FILE_NAME_MAX = 256;
constexpr u32 NATIVE_FILE_HANDLES = 512;
constexpr u32 NATIVE_DIRECTORY_ITERATORS = 32;
constexpr u32 NATIVE_FILE_REQUESTS = 32;  // ring slots; one always stays free

// ---- settings ----

// The folder under which every scheme folder lives; null restores the XDG folders.
void nativeSetUserRoot(const char* path);
// The application identifier folder; null restores the bundle identifier.
void nativeSetPathIdentifier(const char* identifier);
const char* nativeGetBundleIdentifier();
// The bundle's resource folder; null clears it.
void nativeSetResourceRoot(const char* path);
// Copies the resource root; false (and an empty output) when none is set.
bool nativeGetResourceRoot(char* out, u32 size);

// The engine's current directory (not the process's); empty at start-up.
const char* nativeGetCurrentDirectory();
// Paths of more than 1022 characters are ignored.
void nativeSetCurrentDirectory(const char* path);

// ---- paths ----

// Resolves a scheme path into the user folder; other paths are copied. False
// (and an empty output) when the result would not fit in NATIVE_PATH_MAX or a
// scheme path's rest climbs out of its folder.
bool nativeResolvePath(char* out, const char* path);
// '\' becomes '/'; a leading run of '\' becomes one '/'; a path of 1024
// characters or more gives an empty output (false).
bool nativeNormalizePath(char* out, const char* path);
// Offset of the file name; the directory part (before the last separator,
// scanned as Shift-JIS) is copied to out when out is set.
u32 nativeGetDirectoryPart(char* out, const char* path);
// Length of the file name part (at most 255 characters), copied to out when set.
u32 nativeGetFileNamePart(char* out, const char* path);
s32 nativeCompareNoCase(const char* a, const char* b);
s32 nativeCompareNoCaseN(const char* a, const char* b, u32 n);

// True when a path taken from data stays inside whatever root it is joined
// to: not absolute, no "scheme://", and no ".." step above its start.
bool nativeIsConfinedPath(const char* relative);
// root + '/' + relative, only for a confined relative path that fits.
bool nativeJoinConfinedPath(char* out, u32 size, const char* root, const char* relative);

namespace native::filesystem {

// Start and end, from the native layer's start and end.
bool init();
void term();
bool isInitialized();

// ---- queries and operations (each resolves its path) ----

bool exists(const char* path);
bool isFile(const char* path);
bool isDirectory(const char* path);
bool isReadOnly(const char* path);
bool createDirectory(const char* path);
bool createDirectories(const char* path);
// Removes a file, or a folder with everything in it.
bool remove(const char* path);
// Copies a file to a destination that does not exist yet.
bool copy(const char* source, const char* destination);
// Copies a file over an existing destination; the old destination stays
// whole until the copy is complete.
bool copyReplacing(const char* source, const char* destination);
// Writes a whole file over a path, creating its folders: the bytes go to a
// temporary file in the same folder, are read back and compared, synced, and
// the temporary file is renamed over the path before the folder is synced.
// On any failure the temporary file is removed and the old file stays whole.
bool writeReplacing(const char* path, const void* data, u64 size);
// Test hook: the n-th data write of writeReplacing from now on fails as a
// full disk would (a file takes one write per 4,096 bytes); 0 switches it off.
void setWriteFailureForTest(u32 n);
// Renames a file or folder over a destination (a file it replaces goes at
// once, as rename does), then syncs the destination's folder. False when the
// source is missing or the rename is refused: then nothing moved.
bool moveReplacing(const char* source, const char* destination);
// Test hook: the n-th moveReplacing from now on is refused; 0 switches it off.
void setMoveFailureForTest(u32 n);
bool deleteFile(const char* path);
// Bit 0: exclude from backups (this platform keeps no backups).
bool setAttributes(const char* path, u32 bits);
bool createFile(const char* path);

// Critical errors of open, read and write.
using CriticalErrorHandler = void (*)(const char* operation, const char* path, s32 error);
void setCriticalErrorHandler(CriticalErrorHandler handler);

enum FileMode : u32 {
  MODE_CLOSED = 0,
  MODE_READ = 1,
  MODE_WRITE = 2,         // existing, truncated
  MODE_CREATE_WRITE = 3,
  MODE_UPDATE = 4,        // existing, read and write
  MODE_CREATE_UPDATE = 5,
};

enum FileError : s32 {
  ERROR_NONE = 0,
  ERROR_CRITICAL = -1,
  ERROR_MISSING = 1,
  ERROR_EXISTS = 2,
  ERROR_PATH_TOO_LONG = 3,
};

struct HandleRecord;

class File {
 public:
  File() { clear(); }
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void clear();
  s32 open(const char* path, u32 mode);
  void close();
  u32 read(void* buffer, u32 length);
  // Bytes due; they are in the buffer once wait (or any other call) returns.
  u32 readAsync(void* buffer, u32 length);
  void wait();
  u32 write(const void* buffer, u32 length);
  u64 seek(u64 offset);
  void truncate(u64 length);

  bool isOpen() const { return mpHandle != nullptr; }
  u32 getMode() const { return mMode; }
  s32 getError() const { return mError; }
  u64 getSize() const { return mSize; }
  u64 getPosition() const { return mPosition; }
  const char* getPath() const { return mPath; }
  bool isPending() const { return mPending; }
  s64 getChangeTime() const { return mChangeTime; }
  s64 getAccessTime() const { return mAccessTime; }
  s64 getModificationTime() const { return mModificationTime; }

  // The manager thread's side of an asynchronous read.
  void serveRead();

 private:
  bool canRead() const { return mMode == MODE_READ || mMode == MODE_UPDATE || mMode == MODE_CREATE_UPDATE; }
  void readStatus();
  void critical(const char* operation);

  HandleRecord* mpHandle;
  u64 mSize;
  u64 mPosition;
  char mPath[NATIVE_PATH_MAX];
  u32 mMode;
  s32 mError;
  bool mPending;
  bool mDirty;  // written since the last sync to disk
  void* mpPendingRead;
  u32 mPendingLength;
  u32 mPendingObtained;  // set by the manager thread before it signals
  u64 mPendingOffset;
  s64 mChangeTime;
  s64 mAccessTime;
  s64 mModificationTime;
};

// ---- folder listing ----

struct DirectoryIterator;

struct DirectorySearch {
  DirectoryIterator* iterator = nullptr;
  char directory[NATIVE_PATH_MAX] = {};
  char name[NATIVE_PATH_MAX] = {};
  bool isDirectory = false;
  bool readOnly = false;
  u64 size = 0;
  s64 changeTime = 0;
  s64 accessTime = 0;
  s64 modificationTime = 0;
};

// Only for a record without an iterator: resolves the folder and reads the first entry.
bool startSearch(DirectorySearch* search, const char* path);
bool nextEntry(DirectorySearch* search);
void releaseSearch(DirectorySearch* search);

// ---- the request ring of the file access manager ----

struct Request {
  File* file;
  u32 operation;  // 1 read
};

// A fixed ring of request pointers: empty when read == write, full when
// write + 1 == read, so at most NATIVE_FILE_REQUESTS - 1 wait. Its server is
// the file access manager's thread.
class RequestRing {
 public:
  RequestRing() {
    nativeMutexInit(&mMutex);
    nativeEventInit(&mQueued, false);
  }
  virtual ~RequestRing() {
    nativeEventTerm(&mQueued);
    nativeMutexTerm(&mMutex);
  }
  RequestRing(const RequestRing&) = delete;
  RequestRing& operator=(const RequestRing&) = delete;

  // False when the ring is full or has quit.
  bool tryEnqueue(Request* request);
  // Waits in 10 ms steps while the ring is full; false once it has quit.
  bool enqueue(Request* request);
  // Null when empty; `drained` then tells whether the ring has quit too.
  Request* dequeue(bool* drained = nullptr);
  u32 getCount();
  // Refuses every later request; the server ends once the ring is empty.
  void quit();
  // Serves requests one at a time in queue order until the ring has quit and
  // is empty, so every request it accepted is served.
  void serve();

 protected:
  // Reads a request's pending bytes and signals its file.
  virtual void serveOne(Request* request);
  // The server found the ring empty and has not yet decided to end or wait.
  virtual void onEmpty() {}

 private:
  NativeMutex mMutex;
  NativeEvent mQueued;
  Request* mpEntry[NATIVE_FILE_REQUESTS] = {};
  u32 mRead = 0;
  u32 mWrite = 0;
  bool mQuit = false;  // under mMutex, with the indices
};

// Handles taken from the pool, for tests.
u32 getHandlesInUse();

}  // namespace native::filesystem
