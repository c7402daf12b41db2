#pragma once
// Start and end of the native layer: native memory, the clock and the thread
// table. The application procedure starts it and the platform shell ends it.
#include "engine/core/KxTypes.h"

bool nativeInit();
void nativeTerm();
bool nativeIsInitialized();

void nativeSetProductCode(const char* code);
const char* nativeGetProductCode();
