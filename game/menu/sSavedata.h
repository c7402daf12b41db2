#pragma once
// The save data system, as far as the application procedure reaches it.
// Not yet: the item registry, the storage thread and the save file format.
#include <atomic>

#include "engine/framework/cSystem.h"

class sSavedata : public cSystem {
  KX_DECLARE_DTI(sSavedata)
 public:
  sSavedata();
  ~sSavedata() override;

  static sSavedata* get() { return spInstance.load(std::memory_order_acquire); }

  // Polls every 100 ms until the storage thread has no request.
  static void waitIdle();
  bool isBusy() const { return mBusy.load(std::memory_order_acquire) != 0; }

 protected:
  std::atomic<u32> mBusy{0};

 private:
  static std::atomic<sSavedata*> spInstance;
};

class sAppSaveData : public sSavedata {
  KX_DECLARE_DTI(sAppSaveData)
 public:
  static sAppSaveData* get() { return kxCast<sAppSaveData>(sSavedata::get()); }

  // Start-up: the file names (system file and three game files) and buffers.
  // Not yet: both.
  void setup() {}

  virtual bool isSystemFileExist() const { return false; }
  virtual bool isValidSignature() const { return false; }
  // Not yet: a request is only counted.
  virtual void requestSave(u32 kind);
  u32 getSaveRequestCount() const { return mSaveRequests; }

 protected:
  u32 mSaveRequests = 0;
};
