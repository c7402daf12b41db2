#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sMain, cSystem, 0);

std::atomic<sMain*> sMain::spInstance{nullptr};

sMain::sMain() {
  nativeEventInit(&mFrameEvent, false);
  mOwnLock = true;
  spInstance.store(this, std::memory_order_release);
  KxDTI::sortAll();
}

sMain::~sMain() {
  sMain* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
  nativeEventTerm(&mFrameEvent);
}

void sMain::update() {
  nativeEventWait(&mFrameEvent, NATIVE_WAIT_INFINITE);
  if (isQuit()) return;
}

void sMain::requestQuit() {
  mQuit.store(true, std::memory_order_release);
  nativeEventSet(&mFrameEvent);
}

void sMain::setThreadPriorities() {
  nativeSetMainThreadPriority(0);
  nativeSetAppThreadPriority(0);
}
