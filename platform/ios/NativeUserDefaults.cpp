/*
 * Parses a small text file into key and value pairs and writes it back whole. Both public calls
 * hold one mutex across their file work, so two writers in this process cannot lose each other's
 * change.
 */
#include "platform/ios/NativeUserDefaults.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NativeFileSystem.h"

namespace {

using Pairs = std::vector<std::pair<std::string, bool>>;

// Read-modify-write of the one file, one caller at a time.
std::mutex& defaultsMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

Pairs readPairs() {
  Pairs pairs;
  char path[NATIVE_PATH_MAX];
  if (!nativeResolvePath(path, NativeUserDefaults::FILE_PATH)) return pairs;
  FILE* f = std::fopen(path, "rb");
  if (!f) return pairs;
  // One byte of room beyond the limit tells a file of exactly 65,536 bytes, which is read, from a
  // larger one, which yields no pairs.
  std::string text(NativeUserDefaults::MAX_FILE_SIZE + 1, '\0');
  const size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  if (n > NativeUserDefaults::MAX_FILE_SIZE) return pairs;
  text.resize(n);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.rfind('=');
    // Needs a key of at least one byte and exactly one byte after the last equals sign: "on=1" has
    // eq 2 and size 4 and passes, "on=10" does not.
    if (eq == std::string::npos || eq == 0 || eq + 2 != line.size()) continue;
    const char v = line[eq + 1];
    if (v != '0' && v != '1') continue;
    pairs.emplace_back(line.substr(0, eq), v == '1');
  }
  return pairs;
}

}  // namespace

bool NativeUserDefaults::boolForKey(const char* key) {
  if (!key) return false;
  std::lock_guard<std::mutex> lock(defaultsMutex());
  bool value = false;
  for (const auto& p : readPairs())
    if (p.first == key) value = p.second;  // the last line of a key counts
  return value;
}

bool NativeUserDefaults::setBoolForKey(bool value, const char* key) {
  if (!key || !*key || std::strchr(key, '\n') || std::strchr(key, '=')) return false;
  std::lock_guard<std::mutex> lock(defaultsMutex());
  Pairs pairs = readPairs();
  std::string text;
  bool found = false;
  for (auto& p : pairs) {
    if (p.first == key) {
      // Drops repeated lines of the key: with a=0, b=1, a=1 in the file, setting a to true writes
      // a=1, b=1.
      if (found) continue;
      p.second = value;
      found = true;
    }
    text += p.first + (p.second ? "=1\n" : "=0\n");
  }
  if (!found) text += std::string(key) + (value ? "=1\n" : "=0\n");
  return native::filesystem::writeReplacing(FILE_PATH, text.data(), text.size());
}
