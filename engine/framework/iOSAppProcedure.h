#pragma once
// The application procedure: the one object through which the platform shell
// drives the engine (launch, game thread, display tick, life cycle).
#include <atomic>

#include "engine/core/KxTypes.h"

class KxDTI;
class sApp;

class iOSAppProcedure {
 public:
  iOSAppProcedure(const KxDTI* mainSystemClass, const char* productCode);
  virtual void init();                      // slot 0: launch
  virtual void run();                       // slot 1: the game thread's loop
  virtual void tick(bool terminating);      // slot 2: every display tick
  virtual bool willTerminate();             // slot 3
  virtual void deleteGame();                // slot 4
  virtual void didEnterBackground();        // slot 5
  virtual void willEnterForeground();       // slot 6
  virtual void willResignActive();          // slot 7
  virtual void didBecomeActive();           // slot 8
  virtual void didReceiveMemoryWarning();   // slot 9
  virtual void willResizeDrawable();        // slot 10
  virtual void didResizeDrawable();         // slot 11
  virtual ~iOSAppProcedure();               // slots 12, 13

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
