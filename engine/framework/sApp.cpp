#include "engine/framework/sApp.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sApp, cSystem, 0);

std::atomic<sApp*> sApp::spInstance{nullptr};

void sApp::reportHandler(const char*, void*) {}

sApp::sApp() {
  nativeRegisterAppThread();
  createMemoryRoot();
  setDebugReportHandler(&gKxDebugChannel, &sApp::reportHandler, nullptr);
  spInstance.store(this, std::memory_order_release);
}

sApp::~sApp() {
  delete mpMain;
  mpMain = nullptr;
  destroyMemoryRoot();
  nativeUnregisterAppThread();
  sApp* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
