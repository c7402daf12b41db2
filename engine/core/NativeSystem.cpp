#include "engine/core/NativeSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/NativeFileSystem.h"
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
  if (!native::filesystem::init()) return false;
  // Where the program's data and the player's folders live: settings, never
  // a guess such as an absolute "/resource".
  if (const char* root = std::getenv("KX_RESOURCE_ROOT"); root && root[0]) nativeSetResourceRoot(root);
  if (const char* root = std::getenv("KX_USER_ROOT"); root && root[0]) nativeSetUserRoot(root);
  sInitialized.store(true);
  return true;
}

void nativeTerm() {
  if (!sInitialized.exchange(false)) return;
  native::filesystem::term();
  nativeThreadTableTerm();
  native::memory::term();
}

bool nativeIsInitialized() { return sInitialized.load(); }

void nativeSetProductCode(const char* code) { std::snprintf(sProductCode, sizeof sProductCode, "%s", code ? code : ""); }
const char* nativeGetProductCode() { return sProductCode; }
