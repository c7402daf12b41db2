#pragma once
// The flat platform functions the engine is written against. Each is a thin
// call into the application delegate, the main view or a host service, so
// that the engine never names a platform class; callable from any engine
// thread unless a comment says otherwise. Positions and sizes cross as two
// 32-bit integers, truncated toward zero.
#include "engine/core/KxTypes.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeClipboard.h"
#include "platform/ios/iOSPadMode.h"

class iOSAppProcedureSlots;
class iOSCaptureProcedure;
class iOSSoundProcedure;

namespace native {

// Start and end of the native layer: the engine's half (clock, memory,
// threads, files and their settings) and the platform's (clipboard, text
// console). Start-up runs once; false when the engine's half cannot start.
bool init();
void term();

// The application procedure the shell drives (the engine's iOSAppProcedure
// is one); null until set.
void setAppProcedure(iOSAppProcedureSlots* procedure);
iOSAppProcedureSlots* getAppProcedure();
// The sound system's procedure, which the delegate calls on audio route
// changes, in the background and on a screenshot; null until registered.
void setSoundProcedure(iOSSoundProcedure* procedure);
iOSSoundProcedure* getSoundProcedure();
// The capture system's procedure, which takes each executed frame on the
// main thread; null while no capture system exists.
void setCaptureProcedure(iOSCaptureProcedure* procedure);
iOSCaptureProcedure* getCaptureProcedure();

// The program's choices, made before the launch and read by the engine's
// systems when they start: where the sound goes ("--audio"; without a
// choice, as in tests, the manual pump) and the folder that captures every
// frame ("--capture"; empty: none). The texts are copied.
enum AudioOutput : u32 { AUDIO_OUTPUT_MANUAL, AUDIO_OUTPUT_DEVICE, AUDIO_OUTPUT_WAV, AUDIO_OUTPUT_NONE };
void setAudioOutput(AudioOutput output, const char* path);
AudioOutput getAudioOutput();
const char* getAudioOutputPath();
void setCaptureFolder(const char* folder);
const char* getCaptureFolder();

// 1 phone, 2 high-density phone, 3 tablet, 4 high-density tablet, 5-7 simulators.
s32 getDeviceType();
// The delegate's version text: the bundle's short version (the project's
// version) from its launch on; empty without a delegate.
const char* getVersion();

// The main view: its size in pixels (portrait-shaped) and its content scale.
// Without a view the answers are the default size (320 x 480 until set) at
// scale 1.
void getViewSize(s32* width, s32* height);
// The size answered while no view exists: a headless run or test whose GL
// view has another size gives it here.
void setDefaultViewSize(s32 width, s32 height);
f32 getContentScale();
void setContentScale(f32 scale);

// The view's drawable: allocates the storage of the bound render buffer, and
// presents the bound render buffer. False when there is no view.
bool initBackbuffer();
void flushBuffer();
// Main thread: a frame's list has executed and the back buffer is bound for
// reading; a running capture reads it back now, before the game thread goes on.
void frameExecuted();
// OpenGL ES extension and 3.x entry points, which the library does not export.
void* getGLProcAddress(const char* name);

// The display tick's frame interval (1: 60, 2: 30 frames a second), taken at
// its next tick.
void setFrameInterval(u32 interval);

// The interface orientation (1-4) the delegate reports, and the game's
// orientation told to it (0 portrait, 1 landscape, 2 any).
s32 getDeviceOrientation();
void setGameOrientation(s32 orientation);
// Whether the delegate follows device rotation; the text console turns it off
// while it is shown. Main thread.
void setOrientationNotification(bool on);
bool isOrientationNotification();

// 1 default gestures, 2 pad mode, 3 user gestures; any other set disables
// every recogniser and delivers no touches.
void setGestureSet(u32 set);
u32 getGestureSet();

// The view's single-touch state of gesture set 1: the last touch position in
// game-orientation pixels; the tap state (0 a finger is down, 1 a long press,
// 2 a long press after a tap, 3 a pinch, 4 nothing); the last pinch step.
void getTouchPosition(s32* x, s32* y);
s32 getTapState();
// How many single touches went down in gesture set 1 so far (0 without a view).
u32 getTapDownCount();
f32 getPinchScaleDiff();

// Gesture set 2: copies the view's pad state and answers true; false in any
// other set. The layout is copied into the view for the next pad touches.
bool getVirtualPad(iOSVirtualPad* out);
void setVirtualPadAttribute(const iOSVPadAttrib* layout);

// The view's alert buttons hand their result code here; an installed hook
// may answer another code. No hook: the code itself.
using AlertResultHook = s32 (*)(s32 code);
void setAlertResultHook(AlertResultHook hook);
s32 dispatchAlertResult(s32 code);

// Main thread later: the main window opens the web address (headless it is
// only recorded). Only an "https://" address is opened; false for any other.
bool openURL(const char* url);

// Processor facts.
s32 getPhysicalCpuCount();
s32 getLogicalCpuCount();
// Not measured: 0.
s32 getCpuClock();
const char* getCpuName();

// The machine's name and model, UTF-8; each text stays valid until the
// calling thread asks again.
const char* getDeviceName();
const char* getDeviceModel();

// Whether the screen may dim and lock while the game runs: the delegate's
// idle timer, which the window host applies (as its screen saver) at its
// next tick. Without a delegate it stays enabled.
bool isIdleTimerEnabled();
void setIdleTimerEnabled(bool on);

// Whether other audio plays and the game's secondary audio should be quiet.
// Nothing reports it here: false unless a test sets it.
bool isSecondaryAudioSilenced();
void setSecondaryAudioSilenced(bool silenced);

// The user's first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG as
// gettext reads them): 0 English, 1 Japanese, 2 French, 3 Italian, 4 German,
// 5 Spanish, 6 any other or none.
s32 getPreferredLanguage();
// The key's text in the localised string table of the preferred language
// ("iOSLocalizedString-<code>.plist" in the resource root; English for the
// languages without a table), or the key itself. The table is loaded at the
// first call and kept; a missing or unreadable table is tried again at the
// next call.
const char* getLocalizedString(const char* key);

// A coordinate crossing the bridge: truncated toward zero; beyond the range
// of s32 it saturates, and NaN is 0.
inline s32 truncateToS32(f64 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7fffffff;
  if (v <= -2147483648.0) return s32(0x80000000u);
  return s32(v);
}

}  // namespace native
