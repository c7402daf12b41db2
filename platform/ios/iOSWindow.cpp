/*
 * Holds what the hosts have in common: the stored screen size, the choice of host, and the roads
 * an alert's answer and a recorded web address take. Launch enters through
 * `initMainWindowWithTitle`; an alert answered by the hook passes from `answerAlert` to
 * `iOSAlert::deliver`. The hook and the recorded address belong to the process, not to one window.
 */
#include "platform/ios/iOSWindow.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSHeadlessHost.h"
#include "platform/ios/iOSWindowHost.h"

iOSWindow::iOSWindow(f64 screenWidth, f64 screenHeight, f32 screenScale)
    : mScreenWidth(screenWidth), mScreenHeight(screenHeight), mScreenScale(screenScale) {}

iOSWindow::~iOSWindow() = default;

void iOSWindow::setScreen(f64 width, f64 height, f32 scale) {
  mScreenWidth.store(width, std::memory_order_release);
  mScreenHeight.store(height, std::memory_order_release);
  mScreenScale.store(scale, std::memory_order_release);
}

bool iOSWindow::hasDisplay() {
  // A variable that is set but empty counts as no display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return true;
  }
  return false;
}

bool iOSWindow::pumpEvents(iOSView*, iOSAppDelegate*) { return true; }

namespace {
std::atomic<iOSWindow::AlertAnswer> sAlertAnswer{nullptr};
}  // namespace

void iOSWindow::setAlertAnswer(AlertAnswer answer) { sAlertAnswer.store(answer, std::memory_order_release); }

void iOSWindow::answerAlert(const iOSAlert& alert) {
  const AlertAnswer answer = sAlertAnswer.load(std::memory_order_acquire);
  if (!answer) return;
  const s32 pressed = answer(alert);
  // The sign is tested before the cast, since -1 as u32 would be 4294967295. An index past the
  // last button is dropped the same way.
  if (pressed >= 0 && u32(pressed) < alert.buttonCount) alert.deliver(alert.buttons[pressed].code);
}

namespace {
std::mutex sOpenedLock;
std::string sOpened;
}  // namespace

void iOSWindow::recordOpenedURL(const char* url) {
  std::lock_guard<std::mutex> hold(sOpenedLock);
  sOpened = url ? url : "";
}

std::string iOSWindow::takeOpenedURL() {
  std::lock_guard<std::mutex> hold(sOpenedLock);
  std::string url;
  // The swap empties the record under the lock, so an address is handed out once.
  url.swap(sOpened);
  return url;
}

void iOSAlert::deliver(s32 code) const {
  if (answer)
    answer(answerOwner, code);
  else
    native::dispatchAlertResult(code);
}

iOSWindow* iOSWindow::initMainWindowWithTitle(const char*, Host host) {
  if (host == HOST_AUTO) host = hasDisplay() ? HOST_WINDOW : HOST_HEADLESS;
  if (host == HOST_WINDOW) {
    char why[256] = {};
    if (iOSWindow* window = iOSWindowHost::open(why, sizeof why)) return window;
    std::fprintf(stderr, "kw2: cannot open a window (%s): running headless\n", why[0] ? why : "no reason given");
  }
  return iOSHeadlessHost::open();
}
