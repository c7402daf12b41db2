#pragma once
// Writes chain files as the readers expect them: a "chn" file (the 16-byte
// header and a raw payload) or a "ccl" file (the header, then one 64-byte
// model-collision record per shape, bytes the reader does not use zero).
// A header word can be given wrong for the bad-file tables, and the file can
// be cut short.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct CclShape {
  u8 type = 0;  // 0 sphere, 1 capsule, 3 box
  u8 joint = 0;
  u8 joint2 = 0;
  std::array<f32, 3> point{};   // centre or first capsule point
  std::array<f32, 3> point2{};  // second capsule point or box half-extents
  f32 radius = 0.0f;
  std::array<f32, 3> angles{};  // box rotation, radians
};

class ChainBuilder {
 public:
  enum Kind { CHN, CCL };

  static ChainBuilder chn(std::vector<u8> payload);
  static ChainBuilder ccl(std::vector<CclShape> shapes);

  Kind kind = CHN;
  std::vector<u8> payload;       // "chn"
  std::vector<CclShape> shapes;  // "ccl"
  // Written instead of the true values.
  std::optional<u32> magic, version, word3, word4;
  // The file ends after this many bytes.
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
};

}  // namespace kxtest
