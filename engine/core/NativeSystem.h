#pragma once
// Start and end of the native layer: native memory, the clock, the thread
// table and the file system with its settings (KX_RESOURCE_ROOT, the bundle's
// resource folder; KX_USER_ROOT, where the player's folders go). The
// application procedure starts it and the platform shell ends it.
#include "engine/core/KxTypes.h"

// The resource root is KX_RESOURCE_ROOT when it is set, otherwise the bundle
// folder beside the executable when that folder exists, otherwise none.
bool nativeInit();
void nativeTerm();
bool nativeIsInitialized();

void nativeSetProductCode(const char* code);
const char* nativeGetProductCode();

// The folder "bundle" beside the executable: the phone kept its resources in
// the application bundle beside the program. False when the executable's
// path cannot be read or the result does not fit.
bool nativeGetBundleFolder(char* out, u32 size);
