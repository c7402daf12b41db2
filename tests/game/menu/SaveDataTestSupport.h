#pragma once
// The save data tests' common ground: a user root of their own, the save
// folder's files, and the native prints of the storage thread (which a test
// may hold inside a print to keep the thread busy).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/menu/sSavedata.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/SaveFileTools.h"

namespace savetest {

using Bytes = SaveFileTools::Bytes;
constexpr const char* kKey = "a key of the tests";

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

using Record = sSavedataEx::cFileRecord;
// A file record of the item layer over the caller's bytes.
inline Record record(const char* name, Bytes& data) {
  Record r = {};
  std::snprintf(r.mFileName, sizeof r.mFileName, "%s", name);
  r.mpData = data.data();
  r.mSize = u32(data.size());
  return r;
}

// Native prints from any thread; while held, a print waits until released.
class Prints {
 public:
  static Prints& get() {
    static Prints p;
    return p;
  }
  void start() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
    mHold = false;
    mWaiting = 0;
    nativeSetDebugOutput(&Prints::output);
  }
  void stop() {
    release();
    nativeSetDebugOutput(nullptr);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
  }
  void hold() {
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = true;
  }
  // Waits until a print is held.
  void waitHeld() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mWaiting > 0; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mHold = false;
    }
    mChanged.notify_all();
  }

 private:
  static void output(int, const char* text) {
    Prints& p = get();
    std::unique_lock<std::mutex> lock(p.mMutex);
    p.mLines.emplace_back(text);
    ++p.mWaiting;
    p.mChanged.notify_all();
    p.mChanged.wait(lock, [&] { return !p.mHold; });
    --p.mWaiting;
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mLines;
  bool mHold = false;
  int mWaiting = 0;
};

// A fresh user root and print log for each test.
class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { Prints::get().start(); }
  void TearDown() override {
    Prints::get().stop();
    sSavedata::setFileSizeCap(sSavedata::FILE_SIZE_CAP_DEFAULT);
  }

  static std::string folder() { return "Documents/kw2/Savedata/"; }
  Bytes file(const std::string& name) const { return bytesOf(root.read(folder() + name)); }
  bool writeFile(const std::string& name, const Bytes& bytes) const {
    return root.write(folder() + name, std::string(bytes.begin(), bytes.end()));
  }
  // The names in the save folder.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(root.at(folder()).c_str())) {
      while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  KxTestFileRoot root;
};

}  // namespace savetest
