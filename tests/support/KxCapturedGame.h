#pragma once
// The game itself, captured on the whole frame road: the game's delegate
// launches the game with a capture into a fresh folder from its first update
// on, the display ticks execute its frames on Mesa and read each one back for
// the capture, and the game ends as termination ends it. For test programs
// that link the platform shell; run it in a child process (the shell's
// teardown ends the native layer).
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sMain.h"
#include "engine/render/sRender.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "platform/ios/iOSView.h"
#include "platform/ios/iOSWindow.h"

namespace kxtest {

// A captured image read back from its file: 24-bit rows from the bottom.
struct CapturedBmp {
  std::vector<u8> bytes;
  s32 w = 0, h = 0;
  size_t row = 0;
  bool read(const std::string& path) {
    bytes.clear();
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      u8 chunk[65536];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
      std::fclose(f);
    }
    if (bytes.size() < 54) return false;
    std::memcpy(&w, &bytes[18], 4);
    std::memcpy(&h, &bytes[22], 4);
    row = (size_t(w) * 3 + 3) / 4 * 4;
    return w > 0 && h > 0 && bytes.size() >= 54 + row * size_t(h);
  }
  // Red, green, blue of (x, y) from the top.
  std::array<u8, 3> at(s32 x, s32 y) const {
    const u8* p = &bytes[54 + size_t(h - 1 - y) * row + size_t(x) * 3];
    return {p[2], p[1], p[0]};
  }
};

// The path of the capture's image of frame `n` in `folder`.
inline std::string captureImagePath(const char* folder, u32 n) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/capture0000-%05u.bmp", folder, n);
  return name;
}

// The game over a resource root as the shell launches it, on a stepped clock
// (one second in; kTicksPerSecond ticks a second), with a fresh user root and
// a capture into a fresh folder from its first update on, on the screen the
// program gives it. The procedure lives as long as this record; both folders
// go with it unless `keepFolders` is set. Null when a step fails.
struct BundleLaunch {
  static constexpr u64 kTicksPerSecond = 1000000000u;
  cGameAppProcedure procedure{&sMobileSkeletonMain::DTI, "KW2"};
  char user[32] = "/tmp/kw2userXXXXXX";
  char folder[32] = "/tmp/kw2captureXXXXXX";
  bool keepFolders = false;
  bool made = false;
  // The user root of an earlier run to start on again (its owner removes
  // it); null for a fresh one.
  const char* userRoot = nullptr;
  ~BundleLaunch() {
    if (keepFolders || !made) return;
    std::error_code ignored;
    if (!userRoot) std::filesystem::remove_all(user, ignored);
    std::filesystem::remove_all(folder, ignored);
  }

  std::string image(u32 n) const { return captureImagePath(folder, n); }

  iOSAppDelegate* launch(const char* resourceRoot) {
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    if (userRoot && std::snprintf(user, sizeof user, "%s", userRoot) >= int(sizeof user)) return nullptr;
    if ((!userRoot && !mkdtemp(user)) || !mkdtemp(folder)) return nullptr;
    made = true;
    // The last run's end stopped the native layer: it starts again here, not
    // in the launch below, so the folders set next stay (and nothing writes
    // the environment while other threads may read it).
    if (!nativeIsInitialized() && !nativeInit()) return nullptr;
    nativeSetUserRoot(user);
    sCapture::setStartupFolder(folder);
    nativeSetResourceRoot(resourceRoot);
    native::setDefaultViewSize(iOSWindow::FIRST_SCREEN_WIDTH, iOSWindow::FIRST_SCREEN_HEIGHT);
    native::setAppProcedure(&procedure);
    initMemory();
    iOSAppDelegate* d = iOSCreateDelegate("SkeletonAppDelegate");
    return d && d->didFinishLaunching() ? d : nullptr;
  }
  // The view point (portrait-shaped, in points at scale 1) that a touch
  // takes to land on (x, y) of the picture as the game turns it.
  static std::array<f32, 2> touchPointFor(f32 x, f32 y) {
    s32 w = 0, h = 0;
    native::getViewSize(&w, &h);
    switch (native::getDeviceOrientation()) {
      case 2: return {f32(w) - x, f32(h) - y};
      case 3: return {f32(w) - y, x};
      case 4: return {y, f32(h) - x};
      default: return {x, y};
    }
  }
};

// One finger through the view, put down at a point of the picture and
// lifted a few frames later.
struct HeldTouch {
  static constexpr u64 HASH = 0x5CE;
  iOSView* view = nullptr;
  u32 releaseAt = 0;
  f32 x = 0, y = 0;
  void press(f32 pictureX, f32 pictureY, u32 frame, u32 frames = 3) {
    const std::array<f32, 2> at = BundleLaunch::touchPointFor(pictureX, pictureY);
    x = at[0], y = at[1];
    const iOSTouch t{HASH, x, y, 0};
    view->touchesBegan(&t, 1);
    releaseAt = frame + frames;
  }
  // Lifts the finger once its frames have passed; true while it was down.
  bool update(u32 frame) {
    if (!releaseAt) return false;
    if (frame >= releaseAt) {
      const iOSTouch t{HASH, x, y, 3};
      view->touchesEnded(&t, 1);
      releaseAt = 0;
    }
    return true;
  }
};

// One display tick on the stepped clock: once the game thread waits for its
// next frame (at most ten seconds), the clock steps a thirtieth of a second
// and the tick releases the frame. Every frame then reads the clock one step
// after the last, however slow the game thread or the machine.
inline void steppedTick(iOSAppDelegate* d, u64 ticksPerSecond) {
  const sMain* main = sMain::get();
  for (int i = 0; i < 10000 && main && !main->isWaitingForFrame(); ++i) usleep(1000);
  nativeStepClock(ticksPerSecond / 30);
  d->updateFrame();
}

// Ticks at least `minTicks` times and until image `image` of the folder's
// first capture exists, then answers its bytes (empty when there is none).
// `prepare` runs after the launch, before the first tick: the game thread
// then waits and the capture has not started. With a resource root (the
// sample bundle) the game reads its data there and draws as it is set up;
// without one there is no shader package, and the last layers draw into the
// view itself, without a stencil buffer.
inline std::string captureGameImage(u32 image, u32 minTicks, const std::function<void()>& prepare,
                                    const char* resourceRoot = nullptr) {
  char folder[] = "/tmp/kw2captureXXXXXX";
  if (!mkdtemp(folder)) return {};
  // The capture goes on past the image asked for: the folder goes whole, on every way out.
  struct Remove {
    const char* folder;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } remove{folder};
  sCapture::setStartupFolder(folder);
  if (resourceRoot) nativeSetResourceRoot(resourceRoot);
  cGameAppProcedure procedure(&sMobileSkeletonMain::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  // The stepped clock: the same frames on any machine.
  constexpr u64 kTicksPerSecond = BundleLaunch::kTicksPerSecond;
  nativeSetManualClock(true, kTicksPerSecond);
  nativeStepClock(kTicksPerSecond);
  struct ClockBack {
    ~ClockBack() { nativeSetManualClock(false); }
  } clockBack;
  iOSAppDelegate* d = iOSCreateDelegate("SkeletonAppDelegate");
  if (!d || !d->didFinishLaunching()) return {};
  if (!resourceRoot) sRender::get()->setStencilBuffer(false);
  if (prepare) prepare();
  const std::string name = captureImagePath(folder, image);
  // A tick that found its frame not yet started executes nothing: ticks go
  // on until the image is there.
  for (u32 i = 0; i < minTicks || (i < 600 && access(name.c_str(), F_OK) != 0); ++i) steppedTick(d, kTicksPerSecond);
  d->applicationWillTerminate();  // the game thread ends its frame, and with it the image
  delete d;
  // The native layer has ended with the game: read with the C library.
  std::string bmp;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bmp.append(chunk, n);
    std::fclose(f);
  }
  return bmp;
}

}  // namespace kxtest
