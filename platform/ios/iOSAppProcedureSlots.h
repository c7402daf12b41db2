#pragma once
// The procedures through which the shell drives the engine, by slot: the
// engine fills them at start (the application procedure before the launch,
// the sound and capture systems when they are made) and the delegate calls
// them, so that the shell names no engine class.
#include "engine/core/KxTypes.h"

// The application procedure: launch, game thread, display tick, life cycle.
// The engine's iOSAppProcedure derives from it, slot for slot.
class iOSAppProcedureSlots {
 public:
  virtual void init() = 0;                     // slot 0: launch
  virtual void run() = 0;                      // slot 1: the game thread's loop
  virtual void tick(bool terminating) = 0;     // slot 2: every display tick
  virtual bool willTerminate() = 0;            // slot 3
  virtual void deleteGame() = 0;               // slot 4
  virtual void didEnterBackground() = 0;       // slot 5
  virtual void willEnterForeground() = 0;      // slot 6
  virtual void willResignActive() = 0;         // slot 7
  virtual void didBecomeActive() = 0;          // slot 8
  virtual void didReceiveMemoryWarning() = 0;  // slot 9
  virtual void willResizeDrawable() = 0;       // slot 10
  virtual void didResizeDrawable() = 0;        // slot 11
  virtual ~iOSAppProcedureSlots() = default;   // slots 12, 13
};

// The sound system's procedure: what the delegate tells it, by slot.
class iOSSoundProcedure {
 public:
  virtual void audioRouteChanged() {}                  // slot 0
  virtual void didEnterBackground() {}                 // slot 1
  virtual void headphonesChanged(bool /*connected*/) {}  // slot 2
  virtual void screenshotTaken(bool /*taken*/) {}      // slot 3
  virtual ~iOSSoundProcedure() = default;
};

// The capture system's procedure: on the main thread, once a frame's list
// has executed, whether it wants the frame, and the frame (RGBA, rows from
// the top, turned to the screen's orientation).
class iOSCaptureProcedure {
 public:
  virtual bool wantsFrame() const = 0;
  virtual void submitFrame(const u8* rgba, s32 width, s32 height) = 0;
  virtual ~iOSCaptureProcedure() = default;
};
