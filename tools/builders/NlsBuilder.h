#pragma once
// Writes null-point files ("nls"): the 12-byte header and 240-byte records
// kept as they are. The stated count can be given wrong for the bad-file
// tables.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

class NlsBuilder {
 public:
  u32 magic = 0x00534C4E;
  u16 version = 5;
  u32 type = 1;
  std::vector<std::array<u8, 240>> records;
  std::optional<u16> countField;

  // A record whose bytes count up from `seed`.
  static std::array<u8, 240> pattern(u8 seed);
  std::vector<u8> build() const;
};

}  // namespace kxtest
