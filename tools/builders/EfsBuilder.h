#pragma once
// Writes effect strip files ("efs"): the 32-byte header, the part table and
// each part (vertex count, triangle count, 32-byte vertices, 8-byte
// triangles). Counts, part offsets and the payload size can be given wrong
// for the bad-file tables.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxMath.h"

namespace kxtest {

struct EfsVertex {
  KxVector3 position;
  KxVector3 normal = KxVector3::UNIT_Y;
  std::array<u8, 4> joints = {0, 0, 0, 0};
  // Weights of joints 1-3 in 1/255; joint 0 takes what they leave.
  std::array<u8, 3> weights = {0, 0, 0};
};

struct EfsPart {
  std::vector<EfsVertex> vertices;
  std::vector<std::array<u16, 3>> triangles;
  std::optional<u32> vertexNumField, triangleNumField;
};

class EfsBuilder {
 public:
  u32 magic = 0x00534645;
  u32 version = 0x20080912;
  u32 jointNum = 0;
  std::vector<EfsPart> parts;
  std::optional<u32> partsNumField, payloadSizeField;
  // Part offsets to write instead of the real ones.
  std::vector<std::optional<u32>> partOffsetFields;
  u32 tailBytes = 0;

  std::vector<u8> build() const;
  // Payload offset of part i as build() lays it out.
  u32 partOffset(u32 i) const;

  // A part of points along a line from `from` by `step`, normals +Y.
  static EfsPart line(const KxVector3& from, const KxVector3& step, u32 n);
};

}  // namespace kxtest
