#include "platform/ios/iOSApplication.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/framework/sCapture.h"

#include "platform/ios/iOSAppDelegate.h"

namespace {

std::atomic<bool> sTerminate{false};

void onSignal(int) { sTerminate.store(true); }

void installSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void addNanoseconds(timespec* t, u64 ns) {
  const u64 total = u64(t->tv_nsec) + ns;
  t->tv_sec += time_t(total / 1000000000u);
  t->tv_nsec = long(total % 1000000000u);
}

}  // namespace

bool iOSParseOptions(int argc, char** argv, iOSApplicationOptions* out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      const char* text = argv[++i];
      char* end = nullptr;
      errno = 0;
      long long n = std::strtoll(text, &end, 10);
      // An empty text converts to 0 with nothing read: not a number either.
      if (errno != 0 || !end || end == text || *end != '\0' || n < 0) {
        std::fprintf(stderr, "%s: --frames takes a whole number of frames\n", argv[0]);
        return false;
      }
      out->frames = n;
    } else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc && argv[i + 1][0]) {
      out->captureFolder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--frames N] [--capture DIR]\n", argv[0]);
      return false;
    }
  }
  return true;
}

iOSAppDelegate* iOSCreateDelegate(const char* className) {
  if (!className) return nullptr;
  if (std::strcmp(className, "SkeletonAppDelegate") == 0) return new SkeletonAppDelegate;
  if (std::strcmp(className, "iOSAppDelegate") == 0) return new iOSAppDelegate;
  return nullptr;
}

void iOSRequestTermination() { sTerminate.store(true); }

int iOSRunLoop(iOSAppDelegate* delegate, const iOSApplicationOptions& options) {
  delegate->applicationDidBecomeActive();
  s64 ticks = 0;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    if (delegate->isQuitRequested()) {
      delegate->quitApp();
      break;
    }
    if (sTerminate.load() || (options.frames >= 0 && ticks >= options.frames)) {
      delegate->applicationWillTerminate();
      break;
    }
    delegate->updateFrame();
    ++ticks;
    // The display refreshes at 60 Hz; the frame interval skips refreshes.
    addNanoseconds(&next, u64(1000000000u / 60) * delegate->getFrameInterval());
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR && !sTerminate.load()) {
    }
  }
  return 0;
}

int iOSApplicationMain(int argc, char** argv, const char* delegateClassName) {
  iOSApplicationOptions options;
  if (!iOSParseOptions(argc, argv, &options)) return 2;
  if (options.captureFolder) sCapture::setStartupFolder(options.captureFolder);
  iOSAppDelegate* delegate = iOSCreateDelegate(delegateClassName);
  if (!delegate) {
    std::fprintf(stderr, "%s: no application delegate named %s\n", argv[0],
                 delegateClassName ? delegateClassName : "(null)");
    return 1;
  }
  sTerminate.store(false);
  installSignals();
  int status = 1;
  if (delegate->didFinishLaunching()) status = iOSRunLoop(delegate, options);
  delete delegate;
  return status;
}
