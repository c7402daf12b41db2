#pragma once
// The user defaults: a few named booleans in one small file under "lib://",
// one "key=0" or "key=1" a line. Every write goes through a temporary file
// and a rename, so a failed write leaves the previous file whole; a line of
// another form, or a file larger than MAX_FILE_SIZE, reads as no value.
// Any thread; the file is read again at every call, so a second program (or
// a test's new root) sees what was last written.
#include "engine/core/KxTypes.h"

class NativeUserDefaults {
 public:
  static constexpr const char* FILE_PATH = "lib://Preferences/UserDefaults";
  static constexpr u64 MAX_FILE_SIZE = 64 * 1024;

  // False for a key that was never set.
  static bool boolForKey(const char* key);
  // False when the file could not be written; the old one then stays.
  static bool setBoolForKey(bool value, const char* key);
};
