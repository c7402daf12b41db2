#pragma once
// The effect file tests: a resource manager over a root of their own with
// the render system (textures are device objects), files written where the
// manager reads them for a class and path, and a file read from bytes or
// saved back to bytes as the manager's loader does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "tests/engine/gui/GUIResourceFixture.h"

namespace kxtest {

class EffectFileFixture : public GUIResourceFixture {
 protected:
  // Writes the file the manager reads for this class and path.
  bool put(const KxDTI* type, const char* path, const std::vector<u8>& bytes) {
    cResource* r = mpManager->createPlaceholder(type, path, 0, 2);
    if (!r) return false;
    char file[NATIVE_PATH_MAX];
    const bool named = mpManager->makePath(file, sizeof file, r);
    r->release();
    if (!named) return false;
    KxFile out;
    return out.open(file, KxFile::WRITE) && out.write(bytes.data(), u32(bytes.size())) == bytes.size();
  }
  bool put(const KxDTI* type, const char* path, const std::string& bytes) {
    return put(type, path, std::vector<u8>(bytes.begin(), bytes.end()));
  }
  template <class T>
  static bool loadVector(T& resource, const std::vector<u8>& bytes) {
    return loadBytes(resource, std::string(bytes.begin(), bytes.end()));
  }
  template <class T>
  static std::vector<u8> saveVector(T& resource, bool* ok = nullptr) {
    const std::string s = saveBytes(resource, ok);
    return std::vector<u8>(s.begin(), s.end());
  }
};

}  // namespace kxtest
