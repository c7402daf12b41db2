#pragma once
// The application procedure: the one object through which the platform shell
// drives the engine (launch, game thread, display tick, life cycle).
#include <atomic>

#include "engine/core/KxTypes.h"
#include "platform/ios/iOSAppProcedureSlots.h"

class KxDTI;
class sApp;

class iOSAppProcedure : public iOSAppProcedureSlots {
 public:
  iOSAppProcedure(const KxDTI* mainSystemClass, const char* productCode);
  void init() override;                      // slot 0: launch
  void run() override;                       // slot 1: the game thread's loop
  void tick(bool terminating) override;      // slot 2: every display tick
  bool willTerminate() override;             // slot 3
  void deleteGame() override;                // slot 4
  void didEnterBackground() override;        // slot 5
  void willEnterForeground() override;       // slot 6
  void willResignActive() override;          // slot 7
  void didBecomeActive() override;           // slot 8
  void didReceiveMemoryWarning() override;   // slot 9
  void willResizeDrawable() override;        // slot 10
  void didResizeDrawable() override;         // slot 11
  ~iOSAppProcedure() override;               // slots 12, 13

  sApp* getApp() const { return mpApp; }
  const KxDTI* getMainSystemClass() const { return mpMainClass; }
  bool isSoundRetry() const { return mSoundRetry.load(std::memory_order_acquire); }

  // Entering the background waits for the save data's storage thread. The
  // save data lives in the game, so it hands its wait over while it exists.
  using StorageWait = void (*)();
  static void setStorageWait(StorageWait wait) { sStorageWait.store(wait, std::memory_order_release); }

 protected:
  const KxDTI* mpMainClass;
  sApp* mpApp = nullptr;
  std::atomic<bool> mSoundRetry{false};

 private:
  static std::atomic<StorageWait> sStorageWait;
};
