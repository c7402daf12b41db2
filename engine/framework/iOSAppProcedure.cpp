/*
 * Connects the platform shell to the engine. The constructor starts the native layer and builds
 * the framework object, init() gives it a main system, run() updates that system until it quits,
 * and tick() signals the frame and has the renderer execute it. The life cycle handlers pass
 * events on to the sound, render and resource systems and skip one that does not exist. init()
 * must come before run(), which otherwise returns without an update, and the loop must have ended
 * before deleteGame(), which destroys the main system too.
 */
#include "engine/framework/iOSAppProcedure.h"

#include <cstdlib>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxRegistry.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/core/sResource.h"
#include "engine/framework/sApp.h"
#include "engine/framework/sMain.h"
#include "engine/render/sRender.h"
#include "engine/sound/sSound.h"
#include "platform/ios/NativeBridge.h"

std::atomic<iOSAppProcedure::StorageWait> iOSAppProcedure::sStorageWait{nullptr};

iOSAppProcedure::iOSAppProcedure(const KxDTI* mainSystemClass, const char* productCode)
    : mpMainClass(mainSystemClass) {
  if (!native::init()) nativeFatalError("Cannot start the native layer.\n");
  // The framework object creates the memory root, so it cannot live in it.
  void* memory = std::malloc(sizeof(sApp));
  if (!memory) nativeFatalError("Cannot create the framework object.\n");
  // Placement new needs its counterpart in deleteGame(): an explicit destructor call, then free().
  mpApp = new (memory) sApp;
  nativeSetProductCode(productCode);
  mSoundRetry.store(false);
}

iOSAppProcedure::~iOSAppProcedure() { deleteGame(); }

void iOSAppProcedure::init() {
  KxRegistry::get().setFileName("iosconfig.ini");
  if (!mpApp || mpApp->getMainSystem()) return;
  // The main system's class is the program's choice, never data's; still it must be one.
  if (!mpMainClass || !mpMainClass->isKindOf(&sMain::DTI))
    debugReport(&gKxDebugChannel, "iOSAppProcedure::init() %s is not a main system.\n",
                mpMainClass && mpMainClass->getName() ? mpMainClass->getName() : "(null)");
  mpApp->setMainSystem(kxCast<sMain>(mpMainClass->newInstance()));
}

void iOSAppProcedure::run() {
  nativeRegisterMainThread();
  sMain* main = mpApp ? mpApp->getMainSystem() : nullptr;
  if (main) {
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    main->setThreadPriorities();
    // The quit flag is tested after the update, so one update runs even if quitting was already
    // requested. A pool around each update keeps autoreleased objects from piling up until the
    // loop ends.
    do {
      native::beginAutoreleasePool();
      main->update();
      native::endAutoreleasePool();
    } while (!main->isQuit());
  }
  nativeUnregisterMainThread();
}

void iOSAppProcedure::tick(bool terminating) {
  if (sMain* main = mpApp ? mpApp->getMainSystem() : nullptr) main->signalFrame();
  // A terminating tick completes the last frame's hand-off without executing it.
  if (sRender* render = sRender::get()) {
    if (terminating)
      render->finalHandOff();
    else
      render->executeFrame();
  }
  // didBecomeActive() raises this flag when the output did not start. Later ticks try again, and
  // the first one that finds the output running, or no sound system, lowers it.
  if (mSoundRetry.load(std::memory_order_acquire)) {
    sSound* sound = sSound::get();
    if (!sound || sound->isOutputRunning())
      mSoundRetry.store(false, std::memory_order_release);
    else
      sound->activate();
  }
}

bool iOSAppProcedure::willTerminate() {
  if (sMain* main = mpApp ? mpApp->getMainSystem() : nullptr)
    if (!main->isQuit()) main->requestQuit();
  return true;
}

void iOSAppProcedure::deleteGame() {
  if (!mpApp) return;
  mpApp->~sApp();
  std::free(mpApp);
  // Null makes a second call return early, as when the destructor runs after the shell has called
  // deleteGame().
  mpApp = nullptr;
}

void iOSAppProcedure::didEnterBackground() {
  if (sSound* sound = sSound::get()) sound->pauseHook();
  if (StorageWait wait = sStorageWait.load(std::memory_order_acquire)) wait();
  if (sRender* render = sRender::get()) render->finish();
}

// Resources unloaded while in the background come back before the next frame needs them.
void iOSAppProcedure::willEnterForeground() {
  if (sResource* resources = sResource::get()) resources->restoreUnloaded();
}

void iOSAppProcedure::willResignActive() {
  if (sSound* sound = sSound::get()) sound->pauseHook();
}

void iOSAppProcedure::didBecomeActive() {
  sSound* sound = sSound::get();
  if (!sound) return;
  sound->activate();
  if (!sound->isOutputRunning()) mSoundRetry.store(true, std::memory_order_release);
}

void iOSAppProcedure::didReceiveMemoryWarning() {}

void iOSAppProcedure::willResizeDrawable() {
  if (sRender* render = sRender::get()) render->willResize();
}

void iOSAppProcedure::didResizeDrawable() {
  if (sMain* main = mpApp ? mpApp->getMainSystem() : nullptr) main->updateScreenSize();
  if (sRender* render = sRender::get()) render->didResize();
}
