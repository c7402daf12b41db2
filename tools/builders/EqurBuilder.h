#pragma once
// Writes equaliser preset files ("equr", version 1): the 12-byte header and
// 28-byte preset records, little-endian. A test can write another magic,
// version or count than the real ones.
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct EqurPreset {
  s32 id = -1;
  u32 category = 0;
  u32 enable = 0;  // the low byte is the flag
  u32 type = 1;
  u32 freq = 2000;
  f32 gain = 0.0f;
  f32 q = 0.7f;
};

class EqurBuilder {
 public:
  std::vector<EqurPreset> presets;
  u32 magic = 0x52555145;  // "EQUR"
  u8 version = 1;
  u8 reserved = 0;
  u32 keptWord = 0;  // the u32 at offset 8
  std::optional<u16> countField;

  std::vector<u8> build() const;
};

}  // namespace kxtest
