/*
 * Drives the native file layer from path resolution up to asynchronous reads and folder searches,
 * with real files under a test root. The user root, path identifier, resource root, current
 * directory and critical-error handler are global settings, so a change lasts into later cases
 * until it is reset. Asynchronous reads go through a bounded request ring, and their bytes are
 * looked at only after wait. The pools of handles and iterators are filled to the last slot, to
 * see that the next taker fails and that a release lets it in.
 */
#include "engine/core/NativeFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/KxTestFileRoot.h"

using namespace native::filesystem;

namespace {

// Folds a refusal into a marker string, so that one table can list both results and failures.
std::string resolved(const char* path) {
  char out[NATIVE_PATH_MAX];
  return nativeResolvePath(out, path) ? std::string(out) : std::string("<refused>");
}

// The handler is a plain function pointer and cannot carry state, so the log is static. It
// outlives a test and has to be cleared before use.
struct CriticalLog {
  static inline std::vector<std::string> entries;
  static void handler(const char* operation, const char*, s32 error) {
    entries.push_back(std::string(operation) + ":" + std::to_string(error));
  }
};

}  // namespace

TEST(NativePath, SchemesResolveUnderTheUserRootAndIdentifier) {
  KxTestFileRoot root;
  const std::string r = root.path();
  // A scheme needs "//", so "doc:x" passes unchanged, and a third slash is not doubled. ".." is
  // judged by depth: "a/../b" never falls below its folder and is kept as written, while
  // "a/../../x" falls one level below and is refused. A second "://" inside the path is refused as
  // well.
  struct Case {
    const char* path;
    std::string expected;
  } cases[] = {
      {"doc://Savedata/x.dat", r + "/Documents/kw2/Savedata/x.dat"},
      {"doc:///x", r + "/Documents/kw2/x"},
      {"doc://", r + "/Documents/kw2/"},
      {"lib://a", r + "/Library/kw2/a"},
      {"apps://a", r + "/Library/Application Support/kw2/a"},
      {"cache://a/b", r + "/Library/Caches/kw2/a/b"},
      {"doc:x", "doc:x"},
      {"relative/file", "relative/file"},
      {"/absolute/file", "/absolute/file"},
      {"doc://a/../b", r + "/Documents/kw2/a/../b"},
      // A scheme path never climbs out of its folder.
      {"doc://../x", "<refused>"},
      {"doc://a/../../x", "<refused>"},
      {"cache://..", "<refused>"},
      {"doc://a/b://c", "<refused>"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.path), c.expected) << c.path;

  nativeSetPathIdentifier("other.id");
  EXPECT_EQ(resolved("doc://x"), r + "/Documents/other.id/x");
  // Null brings back the default "kw2". Without this the changed identifier would leak into later
  // cases.
  nativeSetPathIdentifier(nullptr);
  EXPECT_EQ(resolved("doc://x"), r + "/Documents/kw2/x");
}

TEST(NativePath, WithoutAUserRootTheXdgFoldersAreUsed) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  // Copied because the text returned by getenv may change once setenv runs. From here on, saved
  // only tells whether the variable existed.
  const std::string keep = saved ? saved : "";
  setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
  nativeSetUserRoot(nullptr);
  EXPECT_EQ(resolved("cache://a"), "/xdg/cache/kw2/a");
  // The XDG rules call for absolute paths, so a relative value is ignored and the cache falls back
  // to .cache under the home folder.
  setenv("XDG_CACHE_HOME", "relative/ignored", 1);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    EXPECT_EQ(resolved("cache://a"), std::string(home) + "/.cache/kw2/a");
  }
  // Unset and empty are different states, so a variable that did not exist is removed instead of
  // being set to "".
  if (saved) setenv("XDG_CACHE_HOME", keep.c_str(), 1); else unsetenv("XDG_CACHE_HOME");
}

TEST(NativePath, AResolutionThatWouldBeCutFails) {
  KxTestFileRoot root;
  const std::string prefix = resolved("doc://");
  // NATIVE_PATH_MAX counts the NUL, so the prefix and this text together take NATIVE_PATH_MAX - 1
  // characters, the longest that fits. One more must fail, since a cut path would name another
  // file.
  const std::string fits(NATIVE_PATH_MAX - 1 - prefix.size(), 'a');
  EXPECT_EQ(resolved(("doc://" + fits).c_str()), prefix + fits);
  EXPECT_EQ(resolved(("doc://" + fits + "b").c_str()), "<refused>");

  File f;
  // The failed resolution reaches the caller of open as an error of its own, and no file is
  // created under a shortened name.
  EXPECT_EQ(f.open(("doc://" + fits + "b").c_str(), MODE_CREATE_WRITE), ERROR_PATH_TOO_LONG);
  EXPECT_FALSE(f.isOpen());
}

TEST(NativePath, NormalizeTurnsBackslashesAndRefusesLongPaths) {
  // A leading run of backslashes becomes one slash, but the two forward slashes of "//a" stay.
  // 1023 characters fit together with the NUL; with 1024 the call fails.
  struct Case {
    std::string in, out;
    bool ok;
  } cases[] = {
      {"a\\b\\c", "a/b/c", true},
      {"\\\\\\a\\b", "/a/b", true},
      {"//a", "//a", true},
      {"", "", true},
      {std::string(1023, 'x'), std::string(1023, 'x'), true},
      {std::string(1024, 'x'), "", false},
  };
  for (const Case& c : cases) {
    char out[NATIVE_PATH_MAX];
    EXPECT_EQ(nativeNormalizePath(out, c.in.c_str()), c.ok) << c.in;
    // Checked on failure too: a refused path leaves an empty string, not a partial copy.
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
}

TEST(NativePath, DirectoryAndFileNamePartsScanShiftJis) {
  // 0x95 0x5C is one Shift-JIS character whose second byte is '\'.
  struct Case {
    std::string path, folder, name;
    u32 offset;
  } cases[] = {
      {"a/b/c.tex", "a/b", "c.tex", 4},
      {"a\\b", "a", "b", 2},
      {"name", "", "name", 0},
      {"\x95\x5C" "x", "", "\x95\x5C" "x", 0},
      {"d/\x95\x5C", "d", "\x95\x5C", 2},
      {"a/\x95", "a", "\x95", 2},  // a lead byte cut by the end stops the scan
      {"/x", "", "x", 1},
  };
  for (const Case& c : cases) {
    char folder[NATIVE_PATH_MAX], name[NATIVE_FILE_NAME_MAX];
    EXPECT_EQ(nativeGetDirectoryPart(folder, c.path.c_str()), c.offset) << c.path;
    EXPECT_EQ(std::string(folder), c.folder) << c.path;
    EXPECT_EQ(nativeGetFileNamePart(name, c.path.c_str()), c.name.size()) << c.path;
    EXPECT_EQ(std::string(name), c.name) << c.path;
  }
  char name[NATIVE_FILE_NAME_MAX];
  // A long name is cut rather than refused: of 300 characters 255 are kept, and the return value
  // is the length kept.
  EXPECT_EQ(nativeGetFileNamePart(name, ("x/" + std::string(300, 'n')).c_str()), 255u);
  EXPECT_EQ(std::string(name), std::string(255, 'n'));
}

TEST(NativePath, CompareNoCase) {
  EXPECT_EQ(nativeCompareNoCase("Data.ARC", "data.arc"), 0);
  // Folding decides the order here: as raw bytes 'a' (97) would come after 'B' (66).
  EXPECT_LT(nativeCompareNoCase("a", "B"), 0);
  // The shorter text ends in a NUL, so the result is 'c' - 0.
  EXPECT_EQ(nativeCompareNoCase("abc", "ab"), 'c');
  EXPECT_EQ(nativeCompareNoCaseN("ABCx", "abcy", 3), 0);
  EXPECT_NE(nativeCompareNoCaseN("ABCx", "abcy", 4), 0);
  // The limit is only an upper bound. Both texts end after two characters and the comparison stops
  // there.
  EXPECT_EQ(nativeCompareNoCaseN("ab", "AB", 10), 0);
}

TEST(NativePath, ConfinedPathsNeverLeaveTheirRoot) {
  // Both separators count, and only a part that is exactly ".." climbs, so "a..b" is a plain name.
  // "a/.." returns to the root and is allowed, "a/../../b" goes one above it and is not. Absolute
  // paths and schemes are refused even in the middle, and the empty path stands for the root
  // itself.
  struct Case {
    const char* path;
    bool confined;
  } cases[] = {
      {"a/b.arc", true},       {"a\\b.arc", true},      {"a/../b", true},     {"./a", true},
      {"", true},              {"a/..", true},          {"..", false},        {"../a", false},
      {"a/../../b", false},    {"a\\..\\..\\b", false}, {"/etc/passwd", false}, {"\\x", false},
      {"doc://x", false},      {"a/lib://b", false},    {"a/./../..", false}, {"a..b/c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(nativeIsConfinedPath(c.path), c.confined) << c.path;
  EXPECT_FALSE(nativeIsConfinedPath(nullptr));

  char out[64];
  EXPECT_TRUE(nativeJoinConfinedPath(out, sizeof out, "/data", "a/b"));
  EXPECT_STREQ(out, "/data/a/b");
  // The slash is added only when the root does not already end in one.
  EXPECT_TRUE(nativeJoinConfinedPath(out, sizeof out, "/data/", "a"));
  EXPECT_STREQ(out, "/data/a");
  // A refusal also empties the output, so a caller that ignores the result does not go on with an
  // older path.
  EXPECT_FALSE(nativeJoinConfinedPath(out, sizeof out, "/data", "../a"));
  EXPECT_STREQ(out, "");
  // No root is no root: never "/" + the path.
  EXPECT_FALSE(nativeJoinConfinedPath(out, sizeof out, "", "resource/a"));
  EXPECT_FALSE(nativeJoinConfinedPath(out, sizeof out, nullptr, "a"));
  // "/data/abcdef" needs 13 bytes with its NUL. With only 8 the join fails instead of cutting the
  // path.
  EXPECT_FALSE(nativeJoinConfinedPath(out, 8, "/data", "abcdef"));
}

TEST(NativeSettings, ResourceRootIsASettingWithNoDefault) {
  char out[NATIVE_PATH_MAX];
  nativeSetResourceRoot(nullptr);
  EXPECT_FALSE(nativeGetResourceRoot(out, sizeof out));
  EXPECT_STREQ(out, "");
  nativeSetResourceRoot("/opt/kw2/data");
  EXPECT_TRUE(nativeGetResourceRoot(out, sizeof out));
  EXPECT_STREQ(out, "/opt/kw2/data");
  // A buffer too small for the root is a failure, just like a root that is not set.
  EXPECT_FALSE(nativeGetResourceRoot(out, 4));
  nativeSetResourceRoot(nullptr);

  nativeSetCurrentDirectory("x");
  EXPECT_STREQ(nativeGetCurrentDirectory(), "x");
  // An overlong value leaves the earlier setting in place instead of clearing or cutting it.
  nativeSetCurrentDirectory(std::string(1023, 'y').c_str());  // too long: ignored
  EXPECT_STREQ(nativeGetCurrentDirectory(), "x");
  nativeSetCurrentDirectory("");
}

TEST(NativeFileOps, QueriesAndOperations) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("f.txt", "hello"));
  const std::string f = root.at("f.txt"), d = root.at("d/e");
  EXPECT_TRUE(exists(f.c_str()));
  EXPECT_TRUE(isFile(f.c_str()));
  EXPECT_FALSE(isDirectory(f.c_str()));
  EXPECT_FALSE(isReadOnly(f.c_str()));
  chmod(f.c_str(), 0444);
  EXPECT_TRUE(isReadOnly(f.c_str()));
  chmod(f.c_str(), 0644);

  // The parent "d" does not exist yet, and only createDirectories makes missing parents.
  EXPECT_FALSE(createDirectory(d.c_str()));  // no intermediates
  EXPECT_TRUE(createDirectories(d.c_str()));
  EXPECT_TRUE(isDirectory(d.c_str()));
  // Finding the folder already there counts as success, unlike copy, which refuses an existing
  // destination.
  EXPECT_TRUE(createDirectory(d.c_str()));  // already one
  EXPECT_FALSE(isFile(d.c_str()));
  EXPECT_FALSE(deleteFile(d.c_str()));  // not a file

  EXPECT_TRUE(copy(f.c_str(), root.at("g.txt").c_str()));
  EXPECT_EQ(root.read("g.txt"), "hello");
  EXPECT_FALSE(copy(f.c_str(), root.at("g.txt").c_str()));  // destination exists
  ASSERT_TRUE(root.write("h.txt", "new"));
  EXPECT_TRUE(copyReplacing(root.at("h.txt").c_str(), root.at("g.txt").c_str()));
  EXPECT_EQ(root.read("g.txt"), "new");
  // A failed copy keeps the old destination.
  EXPECT_FALSE(copyReplacing(root.at("missing").c_str(), root.at("g.txt").c_str()));
  // Here the source exists but is a folder, which must fail before the destination is touched.
  EXPECT_FALSE(copyReplacing(root.at("d").c_str(), root.at("g.txt").c_str()));
  EXPECT_EQ(root.read("g.txt"), "new");

  EXPECT_TRUE(deleteFile(root.at("g.txt").c_str()));
  EXPECT_FALSE(exists(root.at("g.txt").c_str()));
  ASSERT_TRUE(root.write("d/e/inner.txt", "x"));
  // Removes the whole tree, including the file two levels down. The name is qualified because a
  // plain remove could also mean the C library function.
  EXPECT_TRUE(native::filesystem::remove(root.at("d").c_str()));
  EXPECT_FALSE(exists(root.at("d").c_str()));

  // Unlike createDirectory, creating a file through a scheme path makes the missing folders on the
  // way.
  EXPECT_TRUE(createFile("doc://deep/er/new.dat"));
  EXPECT_TRUE(isFile(root.at("Documents/kw2/deep/er/new.dat").c_str()));
  EXPECT_TRUE(setAttributes("doc://deep/er/new.dat", 1));
  EXPECT_FALSE(setAttributes("doc://deep/er/new.dat", 0));
  EXPECT_FALSE(setAttributes("doc://missing", 1));
}

TEST(NativeFile, OpenErrorsByMode) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("there", "0123456789"));
  const std::string there = root.at("there"), missing = root.at("missing");
  // Taken before the failures so that each can be checked for giving its handle slot back.
  // Otherwise repeated failures would use up the pool.
  const u32 before = getHandlesInUse();
  struct Case {
    std::string path;
    u32 mode;
    s32 error;
  } cases[] = {
      {missing, MODE_READ, ERROR_MISSING},
      {missing, MODE_WRITE, ERROR_MISSING},
      {missing, MODE_UPDATE, ERROR_MISSING},
      {there, MODE_CREATE_WRITE, ERROR_EXISTS},
      {there, MODE_CREATE_UPDATE, ERROR_EXISTS},
      {there, MODE_CLOSED, ERROR_CRITICAL},
      {there, 9, ERROR_CRITICAL},
      {root.path(), MODE_READ, ERROR_MISSING},  // a folder is not a file
      {std::string(1024, 'p'), MODE_READ, ERROR_PATH_TOO_LONG},
      {"doc://../escape", MODE_CREATE_WRITE, ERROR_CRITICAL},
  };
  // The log may hold entries of an earlier test, and the comparison below is exact.
  CriticalLog::entries.clear();
  setCriticalErrorHandler(&CriticalLog::handler);
  for (const Case& c : cases) {
    File f;
    EXPECT_EQ(f.open(c.path.c_str(), c.mode), c.error) << c.path.substr(0, 60) << " mode " << c.mode;
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.getError(), c.error);
    EXPECT_EQ(getHandlesInUse(), before);
  }
  setCriticalErrorHandler(nullptr);
  // Only the three ERROR_CRITICAL rows reach the handler: the closed mode, the unknown mode 9 and
  // the path that climbs out. Missing, existing and overlong paths are ordinary results that the
  // caller gets from open alone.
  EXPECT_EQ(CriticalLog::entries, (std::vector<std::string>{"open:-1", "open:-1", "open:-1"}));
  // The refused path must not have created a file above its folder either.
  EXPECT_FALSE(exists(root.at("escape").c_str()));
}

TEST(NativeFile, ReadWriteSeekTruncate) {
  KxTestFileRoot root;
  const std::string p = root.at("sub/rw.bin");
  File f;
  ASSERT_EQ(f.open(p.c_str(), MODE_CREATE_UPDATE), ERROR_NONE);  // makes the folder too
  EXPECT_EQ(f.getSize(), 0u);
  std::string data(100, '\0');
  for (int i = 0; i < 100; ++i) data[i] = char(i);
  EXPECT_EQ(f.write(data.data(), 100), 100u);
  EXPECT_EQ(f.getSize(), 100u);
  EXPECT_EQ(f.seek(90), 90u);
  char buffer[100] = {};
  // From 90 in a file of 100 bytes, 10 are left, so the request for 100 comes back short.
  EXPECT_EQ(f.read(buffer, 100), 10u);  // only what is left
  EXPECT_EQ(f.getPosition(), 100u);
  EXPECT_EQ(buffer[0], char(90));
  EXPECT_EQ(f.read(buffer, 100), 0u);
  // Reaching the end is reported by the count alone and is not an error.
  EXPECT_EQ(f.getError(), ERROR_NONE);

  EXPECT_EQ(f.seek(95), 95u);
  // 95 + 10 = 105: five bytes are overwritten and five extend the file.
  EXPECT_EQ(f.write("abcdefghij", 10), 10u);  // past the end raises the size
  EXPECT_EQ(f.getSize(), 105u);
  // Truncation changes the file on disk only. The open object keeps its recorded size and its
  // position of 105, so the real 50 bytes show through stat or a new open.
  f.truncate(50);
  EXPECT_EQ(f.getSize(), 105u);  // the recorded size stays
  EXPECT_EQ(f.getPosition(), 105u);
  f.close();
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 50);

  ASSERT_EQ(f.open(p.c_str(), MODE_READ), ERROR_NONE);
  EXPECT_EQ(f.getSize(), 50u);
  EXPECT_EQ(f.write("x", 1), 0u);  // read-only
  EXPECT_GT(f.getModificationTime(), 0);
  // Opens over a file that is still open: the same object takes the new mode without a close in
  // between.
  ASSERT_EQ(f.open(p.c_str(), MODE_WRITE), ERROR_NONE);  // truncates
  EXPECT_EQ(f.getSize(), 0u);
  EXPECT_EQ(f.read(buffer, 1), 0u);  // write-only
  f.close();
  EXPECT_EQ(f.write("x", 1), 0u);  // closed
  EXPECT_EQ(f.read(buffer, 1), 0u);
}

TEST(NativeFile, AsynchronousReadsInEveryReadMode) {
  KxTestFileRoot root;
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  ASSERT_TRUE(root.write("a.bin", data));
  for (u32 mode : {MODE_READ, MODE_UPDATE}) {
    File f;
    ASSERT_EQ(f.open(root.at("a.bin").c_str(), mode), ERROR_NONE);
    std::string got(10000, '\0');
    // The count comes from the recorded size and the position when the read is queued, not from
    // the finished transfer.
    EXPECT_EQ(f.readAsync(got.data(), 4096), 4096u);
    EXPECT_EQ(f.getPosition(), 4096u);  // moves at once
    // A file has one read under way at a time. The position is already 4096, so this one is cut to
    // 10000 - 4096 = 5904 bytes.
    EXPECT_EQ(f.readAsync(got.data() + 4096, 10000), 10000u - 4096u);  // waits for the first
    // Needed before the comparison and before got goes out of scope, because the read writes into
    // it in the background.
    f.wait();
    EXPECT_FALSE(f.isPending());
    EXPECT_EQ(got, data) << "mode " << mode;
    EXPECT_EQ(f.readAsync(got.data(), 10), 0u);  // at the end: nothing queued
    EXPECT_FALSE(f.isPending());
  }
  File f;
  ASSERT_EQ(f.open(root.at("new.bin").c_str(), MODE_CREATE_UPDATE), ERROR_NONE);
  EXPECT_EQ(f.write(data.data(), 64), 64u);
  EXPECT_EQ(f.seek(0), 0u);
  char got[64];
  EXPECT_EQ(f.readAsync(got, 64), 64u);
  f.wait();
  EXPECT_EQ(std::string(got, 64), data.substr(0, 64));
  ASSERT_EQ(f.open(root.at("new.bin").c_str(), MODE_WRITE), ERROR_NONE);
  EXPECT_EQ(f.readAsync(got, 64), 0u);  // not a read mode
}

TEST(NativeFile, AsyncReadOfAFileThatShrankGivesZerosAndAnError) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("s.bin", std::string(100, 'x')));
  File f;
  ASSERT_EQ(f.open(root.at("s.bin").c_str(), MODE_READ), ERROR_NONE);
  // The file shrinks after open has recorded a size of 100, so readAsync still promises 100 bytes
  // although only 10 exist.
  ASSERT_EQ(truncate(root.at("s.bin").c_str(), 10), 0);
  std::string got(100, '?');
  setCriticalErrorHandler(&CriticalLog::handler);
  CriticalLog::entries.clear();
  EXPECT_EQ(f.readAsync(got.data(), 100), 100u);
  // The failure shows only when the read has run, so the error, the bytes and the log are checked
  // after this. The handler has to stay installed until then.
  f.wait();
  setCriticalErrorHandler(nullptr);
  // The part that could not be read is zeroed, so the '?' filling is gone and the caller sees no
  // stale bytes.
  EXPECT_EQ(got, std::string(10, 'x') + std::string(90, '\0'));
  EXPECT_EQ(f.getError(), ERROR_CRITICAL);
  EXPECT_EQ(CriticalLog::entries, std::vector<std::string>{"read:-1"});
}

TEST(NativeFile, TheHandlePoolHolds512) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("h", "handle"));
  const std::string p = root.at("h");
  // Counts what is still free instead of assuming an empty pool, so handles held elsewhere do not
  // upset the test.
  const u32 free = NATIVE_FILE_HANDLES - getHandlesInUse();
  std::vector<std::unique_ptr<File>> files;
  for (u32 i = 0; i < free; ++i) {
    files.push_back(std::make_unique<File>());
    ASSERT_EQ(files.back()->open(p.c_str(), MODE_READ), ERROR_NONE) << i;
  }
  EXPECT_EQ(getHandlesInUse(), NATIVE_FILE_HANDLES);
  File extra;
  EXPECT_EQ(extra.open(p.c_str(), MODE_READ), ERROR_CRITICAL);
  EXPECT_FALSE(extra.isOpen());
  char b[6];
  // The failed open must not have disturbed the handles in use, so the first and the last are both
  // tried.
  EXPECT_EQ(files.front()->read(b, 6), 6u);
  EXPECT_EQ(files.back()->read(b, 6), 6u);
  // Destroying the File returns its slot, and the object whose open failed can then be used again.
  files.pop_back();
  EXPECT_EQ(extra.open(p.c_str(), MODE_READ), ERROR_NONE);
}

TEST(NativeFile, RequestRingHoldsThirtyOneAndThenWaits) {
  RequestRing ring;
  Request r[NATIVE_FILE_REQUESTS];
  // The ring takes one request fewer than its slot count, 31 of 32. Filling the last slot would
  // make a full ring look like an empty one if only its two ends are compared.
  for (u32 i = 0; i < NATIVE_FILE_REQUESTS - 1; ++i) EXPECT_TRUE(ring.tryEnqueue(&r[i]));
  EXPECT_EQ(ring.getCount(), 31u);
  EXPECT_FALSE(ring.tryEnqueue(&r[31]));

  std::atomic<bool> queued{false};
  std::thread waiter([&] {
    ring.enqueue(&r[31]);
    queued.store(true);
  });
  // Gives the waiter time to reach the full ring. If it got through, queued would already be true.
  nativeSleep(30);
  EXPECT_FALSE(queued.load());
  // Taking the oldest request frees the slot that enqueue is waiting for. Without it the join
  // would never return.
  EXPECT_EQ(ring.dequeue(), &r[0]);
  waiter.join();
  EXPECT_TRUE(queued.load());
  // The late request comes out last, so waiting does not break first-in, first-out order.
  for (u32 i = 1; i < NATIVE_FILE_REQUESTS; ++i) EXPECT_EQ(ring.dequeue(), &r[i]);
  EXPECT_EQ(ring.dequeue(), nullptr);
}

namespace {

// A ring whose server records what it serves. The first time the server finds
// the ring empty, a request arrives and the quit follows at once: the moment
// between the server's look at the ring and its decision to end.
class QuitWhileIdleRing : public RequestRing {
 public:
  Request* late = nullptr;
  // Tells whether the ring accepted the late request. This decides which of the two results is
  // right.
  bool lateQueued = false;
  std::vector<Request*> served;

 protected:
  // Runs on the server thread without a lock, so served may be read only after that thread is
  // joined.
  void serveOne(Request* request) override { served.push_back(request); }
  void onEmpty() override {
    if (!late) return;
    // The exchange clears late before the ring sees the request, so another call of onEmpty
    // returns at once. Queuing comes before quit, which leaves the server a request to notice
    // after it found the ring empty.
    lateQueued = tryEnqueue(std::exchange(late, nullptr));
    quit();
  }
};

}  // namespace

TEST(NativeFile, ARequestMeetingTheQuitIsServedOrRefusedNeverLeftQueued) {
  QuitWhileIdleRing ring;
  Request early{}, late{}, after{};
  ring.late = &late;
  ASSERT_TRUE(ring.tryEnqueue(&early));
  std::thread server([&] { ring.serve(); });
  server.join();
  // Both outcomes are allowed: accepted and served, or refused. What must not happen is a request
  // accepted but never served, as its caller would wait for good.
  const std::vector<Request*> expected =
      ring.lateQueued ? std::vector<Request*>{&early, &late} : std::vector<Request*>{&early};
  EXPECT_EQ(ring.served, expected);
  EXPECT_EQ(ring.getCount(), 0u);
  // After the quit nothing is queued: the caller learns it at once.
  EXPECT_FALSE(ring.tryEnqueue(&after));
  EXPECT_EQ(ring.getCount(), 0u);
}

TEST(NativeFile, ManyFilesReadAsynchronouslyAtOnce) {
  // More files than ring slots: queuing waits for the manager instead of failing.
  KxTestFileRoot root;
  constexpr int kFiles = 80;
  std::vector<std::unique_ptr<File>> files;
  // Sized in full beforehand: pending reads hold pointers into these strings, so the vector must
  // not grow while they run.
  std::vector<std::string> got(kFiles, std::string(300, '\0'));
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(root.write("m" + std::to_string(i), std::string(300, char('A' + i % 26))));
    // Held by pointer so that growth of the vector moves only the pointers, not a File with a read
    // under way.
    files.push_back(std::make_unique<File>());
    ASSERT_EQ(files.back()->open(root.at("m" + std::to_string(i)).c_str(), MODE_READ), ERROR_NONE);
    EXPECT_EQ(files.back()->readAsync(got[i].data(), 300), 300u);
  }
  for (int i = 0; i < kFiles; ++i) {
    files[i]->wait();
    EXPECT_EQ(got[i], std::string(300, char('A' + i % 26)));
  }
}

TEST(NativeSearch, ListsAFolderWithEachEntrysFacts) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("list/a.txt", "12345"));
  ASSERT_TRUE(root.write("list/b.arc", ""));
  ASSERT_TRUE(root.makeFolder("list/sub"));
  // The target does not exist, so the link is a directory entry whose status cannot be read.
  ASSERT_EQ(symlink("nowhere", root.at("list/dangling").c_str()), 0);
  ASSERT_TRUE(root.makeFolder("empty"));

  DirectorySearch s;
  // A successful start already holds the first entry, which is why the loop below handles an entry
  // before asking for the next.
  ASSERT_TRUE(startSearch(&s, root.at("list").c_str()));
  EXPECT_FALSE(startSearch(&s, root.at("list").c_str()));  // one search per record
  // A set, because the order in which a folder lists its entries is not fixed.
  std::set<std::string> seen;
  do {
    seen.insert(s.name);
    const std::string n = s.name;
    if (n == "a.txt") {
      EXPECT_FALSE(s.isDirectory);
      EXPECT_EQ(s.size, 5u);
      EXPECT_GT(s.modificationTime, 0);
    } else if (n == "sub") {
      EXPECT_TRUE(s.isDirectory);
    } else if (n == "dangling") {
      // Its status cannot be read: it shows nothing of the entry before it.
      EXPECT_FALSE(s.isDirectory);
      EXPECT_EQ(s.size, 0u);
      EXPECT_EQ(s.modificationTime, 0);
    }
  } while (nextEntry(&s));
  // "." and ".." are not among the entries, so a caller does not have to filter them.
  EXPECT_EQ(seen, (std::set<std::string>{"a.txt", "b.arc", "sub", "dangling"}));
  // Asking again after the end stays false and does not restart the search.
  EXPECT_FALSE(nextEntry(&s));
  releaseSearch(&s);

  DirectorySearch e, m;
  // An empty folder has no first entry to hold, so it fails like a missing one and keeps no
  // iterator. Callers cannot tell the two apart by the result.
  EXPECT_FALSE(startSearch(&e, root.at("empty").c_str()));
  EXPECT_FALSE(startSearch(&m, root.at("missing").c_str()));
  EXPECT_EQ(e.iterator, nullptr);
}

TEST(NativeSearch, TheIteratorPoolHoldsThirtyTwo) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("p/x", "1"));
  // One record more than the pool has iterators. The last one fails until another search is
  // released.
  std::vector<DirectorySearch> searches(NATIVE_DIRECTORY_ITERATORS + 1);
  for (u32 i = 0; i < NATIVE_DIRECTORY_ITERATORS; ++i) EXPECT_TRUE(startSearch(&searches[i], root.at("p").c_str()));
  EXPECT_FALSE(startSearch(&searches.back(), root.at("p").c_str()));
  releaseSearch(&searches[0]);
  EXPECT_TRUE(startSearch(&searches.back(), root.at("p").c_str()));
  // The first record was released above and is released again here, so a second release must do
  // nothing.
  for (DirectorySearch& s : searches) releaseSearch(&s);
}
