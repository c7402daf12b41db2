#pragma once
// The framework object: created first by the application procedure, it owns
// the memory root's lifetime and holds the main system.
// Not yet: the table of application settings.
#include <atomic>

#include "engine/framework/cSystem.h"

class sMain;

class sApp : public cSystem {
  KX_DECLARE_DTI(sApp)
 public:
  sApp();
  ~sApp() override;

  static sApp* get() { return spInstance.load(std::memory_order_acquire); }

  sMain* getMainSystem() const { return mpMain; }
  void setMainSystem(sMain* main) { mpMain = main; }

  // The framework's report handler: it does nothing, so a report only ends the process.
  static void reportHandler(const char* message, void* userData);

  s32 mLanguage = 0;

 private:
  sMain* mpMain = nullptr;
  static std::atomic<sApp*> spInstance;
};
