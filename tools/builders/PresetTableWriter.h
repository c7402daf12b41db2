#pragma once
// Writes the table both sound preset files share: the 12-byte header (magic,
// a u16 version word, the u16 record count, a kept u32) and then the records'
// fields, little-endian.
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

class PresetTableWriter {
 public:
  PresetTableWriter(u32 magic, u16 versionWord, u16 count, u32 keptWord);

  void add32(u32 v);
  void addF32(f32 v);
  std::vector<u8> take() { return std::move(mOut); }

 private:
  void add16(u16 v);

  std::vector<u8> mOut;
};

}  // namespace kxtest
