#pragma once
// The application loop of the platform shell on Linux: creates the named
// delegate, launches it in a window (a desktop window when a display exists,
// else headless; "--window" and "--headless" force one), sends the sound to
// the device, a WAV file or nowhere ("--audio=sdl|wav:FILE|none"), runs the display
// tick on the calling (main) thread at 60 Hz divided by the frame interval,
// pumping the window's events before each tick, and ends on SIGINT, SIGTERM,
// the window's closing, the option "--frames N" or the game thread's own
// end. A second signal while it terminates ends the process at once.
#include "engine/core/KxTypes.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSWindow.h"

class iOSAppDelegate;
class iOSDisplayTicker;

struct iOSApplicationOptions {
  s64 frames = -1;  // ticks to run before terminating; -1 runs until a signal
  const char* captureFolder = nullptr;  // "--capture DIR": capture every frame into DIR
  bool help = false;                     // "--help": print the usage and end
  iOSWindow::Host host = iOSWindow::HOST_AUTO;  // "--headless" or "--window"
  // "--audio=sdl" (the sound device, or silence without one), "--audio=wav:FILE", "--audio=none"
  native::AudioOutput audio = native::AUDIO_OUTPUT_DEVICE;
  const char* audioPath = nullptr;
};

// Parses the program's options; false (with a message on standard error) on
// an unknown or bad one.
bool iOSParseOptions(int argc, char** argv, iOSApplicationOptions* out);

// Creates a delegate by class name ("SkeletonAppDelegate", "iOSAppDelegate"), or null.
iOSAppDelegate* iOSCreateDelegate(const char* className);

// Runs a launched delegate's tick loop until termination; returns the exit
// status. The ticker paces the ticks (null: the monotonic clock).
int iOSRunLoop(iOSAppDelegate* delegate, const iOSApplicationOptions& options, iOSDisplayTicker* ticker = nullptr);

int iOSApplicationMain(int argc, char** argv, const char* delegateClassName);

// Asks the running loop to terminate as a signal would.
void iOSRequestTermination();
