#pragma once
// Resource classes for tests of the resource manager and archives. A blob
// keeps its file's bytes. Its content steers it: bytes that begin with "FAIL"
// fail the load, "POSTFAIL" fails the set-up.
#include <atomic>
#include <string>

#include "engine/core/cResource.h"

class rTestBlob : public cResource {
  KX_DECLARE_DTI(rTestBlob)
 public:
  rTestBlob();
  ~rTestBlob() override;

  const char* getExtension() const override { return "tbl"; }
  bool load(KxStream* stream) override;
  bool postLoad() override;
  bool unload() override;
  bool restore(KxStream* stream) override;
  bool create() override;
  bool save(KxStream* stream) override;
  void clear() override { mData.clear(); }

  const std::string& data() const { return mData; }

  // Counted over every blob class, for tests; reset between tests.
  static std::atomic<u32> sLoads;
  static std::atomic<u32> sRestores;
  static std::atomic<u32> sDestroyed;
  // Called at the start of every load, on the loading thread.
  static std::atomic<void (*)(rTestBlob*)> sLoadHook;
  static void resetCounters();

 private:
  bool readAll(KxStream* stream);

  std::string mData;
};

// A native blob: under the native folder, patchable, unloaded by its archive.
class rTestNativeBlob : public rTestBlob {
  KX_DECLARE_DTI(rTestNativeBlob)
 public:
  rTestNativeBlob();
  const char* getExtension() const override { return "tnb"; }
};

// A blob that can make itself without a file and be saved.
class rTestMadeBlob : public rTestBlob {
  KX_DECLARE_DTI(rTestMadeBlob)
 public:
  rTestMadeBlob();
  const char* getExtension() const override { return "tmb"; }
};
