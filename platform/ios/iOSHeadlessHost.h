#pragma once
// The headless host: no window and no display, an OpenGL ES context on
// Mesa's surfaceless EGL platform. The view renders into its own render
// buffer, which stands in for the layer; presenting finishes the GL work.
// The screen is the default view size (320 x 480 points unless a run or a
// test set another) at scale 1.
#include "platform/ios/iOSWindow.h"

class iOSHeadlessHost : public iOSWindow {
 public:
  // Null when EGL has no display at all.
  static iOSHeadlessHost* open();
  iOSHeadlessHost(f64 screenWidth, f64 screenHeight) : iOSWindow(screenWidth, screenHeight, 1.0f) {}

  Host getHost() const override { return HOST_HEADLESS; }
  void* createContext(s32* version) override;
  void destroyContext(void* context) override;
  bool makeCurrent(void* context) override;
  void present(void* context, const Frame& frame) override;

  // The process's surfaceless display, initialised once; null without one.
  static void* getDisplay();
};
