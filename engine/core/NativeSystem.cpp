/*
 * Brings memory, the clock, the thread table and the file system up in that order, then picks the
 * resource and user roots. The thread table's block comes from native memory, so memory starts
 * before it and ends after it. sInitialized guards both ends, so a repeated start or a repeated
 * end does nothing.
 */
#include "engine/core/NativeSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  // Where the program's data and the player's folders live: settings, or the
  // bundle the program was built with, never a guess such as "/resource".
  if (const char* root = std::getenv("KX_RESOURCE_ROOT"); root && root[0]) {
    nativeSetResourceRoot(root);
  } else {
    char bundle[NATIVE_PATH_MAX];
    struct stat info;
    if (nativeGetBundleFolder(bundle, sizeof bundle) && stat(bundle, &info) == 0 && S_ISDIR(info.st_mode))
      nativeSetResourceRoot(bundle);
  }
  if (const char* root = std::getenv("KX_USER_ROOT"); root && root[0]) nativeSetUserRoot(root);
  // Set last, so nativeIsInitialized reports true only once the steps above are done.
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

// Keeps at most 15 characters; null is stored as an empty code.
void nativeSetProductCode(const char* code) { std::snprintf(sProductCode, sizeof sProductCode, "%s", code ? code : ""); }
const char* nativeGetProductCode() { return sProductCode; }

bool nativeGetBundleFolder(char* out, u32 size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  char exe[NATIVE_PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
  // counts as failure.
  if (n <= 0 || size_t(n) >= sizeof exe - 1) return false;
  exe[n] = '\0';
  char* slash = std::strrchr(exe, '/');
  if (!slash) return false;
  *slash = '\0';
  const int written = std::snprintf(out, size, "%s/bundle", exe);
  // snprintf returns the length it needed. For /opt/game/run that is the 16 characters of
  // /opt/game/bundle, so size 16 fails and 17 fits.
  if (written < 0 || u32(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}
