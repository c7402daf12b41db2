#include "platform/ios/iOSApplication.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSDisplayTicker.h"

namespace {

// Set by the first SIGINT or SIGTERM, or by the loop once it terminates.
std::atomic<bool> sTerminate{false};
const char* spProgram = "kw2";

void writeError(const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

void onSignal(int number) {
  if (!sTerminate.exchange(true)) return;
  // Termination waits for the game thread, which may never end its frame:
  // a second signal is the way out.
  writeError(spProgram);
  writeError(": a second signal while terminating: ending at once\n");
  _exit(128 + number);
}

void installSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void printUsage(FILE* out, const char* program) {
  std::fprintf(out,
               "usage: %s [--frames N] [--capture DIR] [--headless | --window] [--audio=OUT] [--help]\n"
               "  --frames N     end the run after N display ticks\n"
               "  --capture DIR  capture every frame into DIR as numbered images\n"
               "  --headless     run without a window, even when a display exists\n"
               "  --window       open a window (the default when a display exists)\n"
               "  --audio=OUT    sdl: the sound device (the default), wav:FILE: a WAV file, none: no sound\n"
               "  --help         print this and end\n",
               program);
}

// The folder exists and files can be made in it; otherwise errno says why.
bool isWritableFolder(const char* folder) {
  struct stat info;
  if (stat(folder, &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return access(folder, W_OK | X_OK) == 0;
}

bool isFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The program's data is data, not part of the program: without it the run
// goes on as it would with an empty folder, and says so once.
void reportMissingData(const char* program) {
  char root[NATIVE_PATH_MAX];
  if (nativeGetResourceRoot(root, sizeof root)) {
    if (!isFolder(root))
      std::fprintf(stderr, "%s: no resource folder: %s (KX_RESOURCE_ROOT) is missing; running without data\n",
                   program, root);
    return;
  }
  char bundle[NATIVE_PATH_MAX];
  if (!nativeGetBundleFolder(bundle, sizeof bundle)) std::snprintf(bundle, sizeof bundle, "the bundle beside the program");
  std::fprintf(stderr,
               "%s: no resource folder: %s is missing (building kw2 writes it, KX_RESOURCE_ROOT names "
               "another); running without data\n",
               program, bundle);
}

}  // namespace

bool iOSParseOptions(int argc, char** argv, iOSApplicationOptions* out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      out->help = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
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
    } else if ((std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--window") == 0) &&
               out->host == iOSWindow::HOST_AUTO) {
      out->host = argv[i][2] == 'h' ? iOSWindow::HOST_HEADLESS : iOSWindow::HOST_WINDOW;
    } else if (std::strcmp(argv[i], "--audio=sdl") == 0) {
      out->audio = native::AUDIO_OUTPUT_DEVICE;
      out->audioPath = nullptr;
    } else if (std::strcmp(argv[i], "--audio=none") == 0) {
      out->audio = native::AUDIO_OUTPUT_NONE;
      out->audioPath = nullptr;
    } else if (std::strncmp(argv[i], "--audio=wav:", 12) == 0 && argv[i][12]) {
      out->audio = native::AUDIO_OUTPUT_WAV;
      out->audioPath = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--audio=", 8) == 0) {
      std::fprintf(stderr, "%s: --audio takes sdl, wav:FILE or none, not \"%s\"\n", argv[0], argv[i] + 8);
      printUsage(stderr, argv[0]);
      return false;
    } else {
      printUsage(stderr, argv[0]);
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

int iOSRunLoop(iOSAppDelegate* delegate, const iOSApplicationOptions& options, iOSDisplayTicker* ticker) {
  iOSDisplayTicker monotonic;
  if (!ticker) ticker = &monotonic;
  iOSWindow* window = delegate->getMainWindow();
  if (window) ticker->setLead(window->getTickLeadNs());
  delegate->applicationDidBecomeActive();
  s64 ticks = 0;
  ticker->start();
  for (;;) {
    // The window's closing ends the run as a termination signal does.
    if (window && !window->pumpEvents(delegate->getView(), delegate)) sTerminate.store(true);
    if (delegate->isQuitRequested()) {
      sTerminate.store(true);  // terminating: a signal now ends the process at once
      delegate->quitApp();
      break;
    }
    if (options.frames >= 0 && ticks >= options.frames) sTerminate.store(true);
    if (sTerminate.load()) {
      delegate->applicationWillTerminate();
      break;
    }
    delegate->updateFrame();
    ++ticks;
    ticker->advance(delegate->getFrameInterval());
    while (!ticker->sleep() && !sTerminate.load()) {
    }
  }
  return 0;
}

int iOSApplicationMain(int argc, char** argv, const char* delegateClassName) {
  iOSApplicationOptions options;
  if (!iOSParseOptions(argc, argv, &options)) return 2;
  if (options.help) {
    printUsage(stdout, argv[0]);
    return 0;
  }
  if (options.captureFolder) {
    if (!isWritableFolder(options.captureFolder)) {
      const int error = errno;
      std::fprintf(stderr, "%s: cannot write captures to %s: %s\n", argv[0], options.captureFolder,
                   std::strerror(error));
      return 1;
    }
    native::setCaptureFolder(options.captureFolder);
  }
  if (options.audio == native::AUDIO_OUTPUT_WAV) {
    // Said now, not by a run that is silently without sound.
    FILE* probe = std::fopen(options.audioPath, "wb");
    if (!probe) {
      const int error = errno;
      std::fprintf(stderr, "%s: cannot write sound to %s: %s\n", argv[0], options.audioPath, std::strerror(error));
      return 1;
    }
    std::fclose(probe);
  }
  iOSAppDelegate* delegate = iOSCreateDelegate(delegateClassName);
  if (!delegate) {
    std::fprintf(stderr, "%s: no application delegate named %s\n", argv[0],
                 delegateClassName ? delegateClassName : "(null)");
    return 1;
  }
  delegate->setWindowHost(options.host);
  // Headless, the program draws the picture a window shows.
  native::setDefaultViewSize(iOSWindow::FIRST_SCREEN_WIDTH, iOSWindow::FIRST_SCREEN_HEIGHT);
  native::setAudioOutput(options.audio, options.audioPath);
  sTerminate.store(false);
  if (argv[0] && argv[0][0]) spProgram = argv[0];
  reportMissingData(spProgram);
  installSignals();
  int status = 1;
  if (delegate->didFinishLaunching()) status = iOSRunLoop(delegate, options);
  delete delegate;
  return status;
}
