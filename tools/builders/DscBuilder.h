#pragma once
// Writes skinned collision mesh files ("dsc") as the reader expects them:
// magic, version, the five counts, then the vertex slot words, positions,
// weights, triangles, joint records, 32-byte records, the 256-byte joint map
// and the groups. Any count, the magic and the version can be given wrong for
// the bad-file tables, and the file can be cut short; the indices are
// written as given, so out-of-range ones are the caller's to make.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct DscVertex {
  std::array<u8, 4> joints{};
  std::array<f32, 4> pos{0, 0, 0, 1};
  std::array<f32, 4> weights{1, 0, 0, 0};
};

struct DscTriangle {
  std::array<u16, 3> vertex{};
  u16 extra = 0;
};

struct DscJoint {
  std::array<f32, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<u8, 16> extra{};
};

struct DscGroup {
  u32 word = 0;
  std::vector<u32> triangles;
  std::optional<u32> triangleNumField;
};

class DscBuilder {
 public:
  DscBuilder() { jointMap.fill(255); }

  std::array<u8, 4> magic{'d', 's', 'b', 'c'};
  u32 version = 2010092400;
  std::vector<DscVertex> vertices;
  std::vector<DscTriangle> triangles;
  std::vector<DscJoint> joints;
  std::vector<std::array<u8, 32>> records;
  std::array<u8, 256> jointMap;
  std::vector<DscGroup> groups;
  std::optional<u32> vertexNumField, triangleNumField, jointNumField, recordNumField, groupNumField;
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
  // The fuzz seeds' base: four vertices on two slots, two triangles, two groups.
  static DscBuilder twoSlotQuad();
};

}  // namespace kxtest
