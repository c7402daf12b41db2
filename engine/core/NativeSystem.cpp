#include "engine/core/NativeSystem.h"

#include <atomic>
#include <cstdio>

#include "engine/core/NativeMemory.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"

namespace {
std::atomic<bool> sInitialized{false};
char sProductCode[16];
}  // namespace

bool nativeInit() {
  if (sInitialized.load()) return true;
  if (!native::memory::init()) return false;
  nativeClockInit();
  nativeThreadTableInit();
  sInitialized.store(true);
  return true;
}

void nativeTerm() {
  if (!sInitialized.exchange(false)) return;
  nativeThreadTableTerm();
  native::memory::term();
}

bool nativeIsInitialized() { return sInitialized.load(); }

void nativeSetProductCode(const char* code) { std::snprintf(sProductCode, sizeof sProductCode, "%s", code ? code : ""); }
const char* nativeGetProductCode() { return sProductCode; }
