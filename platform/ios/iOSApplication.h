#pragma once
// The application loop of the platform shell on Linux: creates the named
// delegate, launches it, runs the display tick on the calling (main) thread
// at 60 Hz divided by the frame interval, and ends on SIGINT, SIGTERM, the
// option "--frames N" or the game thread's own end.
#include "engine/core/KxTypes.h"

class iOSAppDelegate;

struct iOSApplicationOptions {
  s64 frames = -1;  // ticks to run before terminating; -1 runs until a signal
  const char* captureFolder = nullptr;  // "--capture DIR": capture every frame into DIR
};

// Parses the program's options; false (with a message) on an unknown or bad one.
bool iOSParseOptions(int argc, char** argv, iOSApplicationOptions* out);

// Creates a delegate by class name ("SkeletonAppDelegate", "iOSAppDelegate"), or null.
iOSAppDelegate* iOSCreateDelegate(const char* className);

// Runs a launched delegate's tick loop until termination; returns the exit status.
int iOSRunLoop(iOSAppDelegate* delegate, const iOSApplicationOptions& options);

int iOSApplicationMain(int argc, char** argv, const char* delegateClassName);

// Asks the running loop to terminate as a signal would.
void iOSRequestTermination();
