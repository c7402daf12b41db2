#pragma once
// Start and end of the native layer: native memory, the clock, the thread
// table and the file system with its settings (KX_RESOURCE_ROOT, the bundle's
// resource folder; KX_USER_ROOT, where the player's folders go). The
// application procedure starts it and the platform shell ends it.
#include "engine/core/KxTypes.h"

bool nativeInit();
void nativeTerm();
bool nativeIsInitialized();

void nativeSetProductCode(const char* code);
const char* nativeGetProductCode();
