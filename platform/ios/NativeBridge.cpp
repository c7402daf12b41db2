#include "platform/ios/NativeBridge.h"

#include <atomic>

#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"

namespace native {
namespace {
// Headless there is no view; the set is still kept for the engine to read.
std::atomic<u32> sGestureSet{1};
}  // namespace

void setAppProcedure(iOSAppProcedure* procedure) { iOSAppDelegate::setAppProcedure(procedure); }
iOSAppProcedure* getAppProcedure() { return iOSAppDelegate::getAppProcedure(); }

void setFrameInterval(u32 interval) {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setFrameInterval(interval);
}

void setGestureSet(u32 set) {
  if (set >= 1 && set <= 3) sGestureSet.store(set, std::memory_order_release);
}
u32 getGestureSet() { return sGestureSet.load(std::memory_order_acquire); }

s32 getDeviceType() {
  iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
  return d ? d->getDeviceType() : 1;
}

void getViewSize(s32* width, s32* height) {
  iOSGLView* view = iOSGLView::get();
  if (width) *width = view ? view->getWidth() : 0;
  if (height) *height = view ? view->getHeight() : 0;
}

bool initBackbufferStorage() {
  iOSGLView* view = iOSGLView::get();
  return view && view->initBackbufferStorage();
}

void flushBuffer() {
  if (iOSGLView* view = iOSGLView::get()) view->flushBuffer();
}

void* getGLProcAddress(const char* name) { return name ? iOSGLView::getProcAddress(name) : nullptr; }

}  // namespace native
