#pragma once
// Writes vertex files ("vts"): the 16-byte header and 16 bytes a vertex
// (x, y, z and a word nothing reads). The stated vertex count and payload
// size can be given wrong for the bad-file tables.
#include <optional>
#include <vector>

#include "engine/core/KxMath.h"

namespace kxtest {

class VtsBuilder {
 public:
  u32 magic = 0x00535456;
  u32 version = 0x20080811;
  std::vector<KxVector3> vertices;
  std::optional<u32> vertexNumField;
  std::optional<u32> payloadSizeField;
  u32 tailBytes = 0;  // payload bytes after the vertices

  std::vector<u8> build() const;
};

}  // namespace kxtest
