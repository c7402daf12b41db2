#pragma once
// Writes collision object files ("obc") as the reader expects them: the
// header, the 32-byte records, then each part's head, its per-geometry words
// and its geometries (type code and the shape's f32 values). Any count, the
// version, a geometry's type code or its value count can be given wrong for
// the bad-file tables, and the file can be cut short.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct ObcGeometry {
  u32 type = 5;  // sphere
  u32 word = 0;
  // The shape's binary form; empty writes the code's own count of zeros.
  std::vector<f32> values;
};

struct ObcPart {
  u32 partWord = 0;
  std::array<f32, 8> box{};  // min x, y, z, w, max x, y, z, w
  std::vector<ObcGeometry> geometries;
  std::optional<u32> geometryNumField;
};

class ObcBuilder {
 public:
  u32 magic = 0x0063626f;  // "obc" and a zero byte; the reader keeps it unchecked
  u32 version = 2008112600;
  std::vector<std::array<u8, 32>> records;
  std::vector<ObcPart> parts;
  std::optional<u32> recordNumField, partsNumField;
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
};

}  // namespace kxtest
