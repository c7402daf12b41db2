#pragma once
// The platform operations the engine calls, reached through the delegate.
#include "engine/core/KxTypes.h"

class iOSAppProcedure;

namespace native {

void setAppProcedure(iOSAppProcedure* procedure);
iOSAppProcedure* getAppProcedure();

// The display tick's frame interval, taken at its next tick.
void setFrameInterval(u32 interval);

// 1 default gestures, 2 pad mode, 3 user gestures.
void setGestureSet(u32 set);
u32 getGestureSet();

// 1 phone, 2 high-density phone, 3 tablet, 4 high-density tablet, 5-7 simulators.
s32 getDeviceType();

// The main view: its size in pixels and its content scale. Headless the view
// is a phone screen without high density: 320 x 480 at scale 1.
void getViewSize(s32* width, s32* height);
f32 getContentScale();
void setContentScale(f32 scale);

// The interface orientation (1-4) the delegate reports, and the game's
// orientation told to it (0 portrait, 1 landscape, other values any).
s32 getDeviceOrientation();
void setGameOrientation(u32 orientation);

// Whether the platform may dim and lock the screen while the game runs.
bool isAutoSleep();
void setAutoSleep(bool on);

// Processor facts.
u32 getPhysicalCpuCount();
u32 getLogicalCpuCount();
const char* getCpuName();
u32 getCpuFrequency();

// The view's drawable: allocates the storage of the bound render buffer, and
// presents the bound render buffer. False when there is no view.
bool initBackbufferStorage();
void flushBuffer();

// OpenGL ES extension and 3.x entry points, which the library does not export.
void* getGLProcAddress(const char* name);

}  // namespace native
