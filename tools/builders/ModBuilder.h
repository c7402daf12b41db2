#pragma once
// Writes model files ("mod", version 7) in the reader's section order:
// header, joint section (records, local and inverse bind matrices, the
// joint-number map, skin groups), parts records, material names, primitive
// records with their box count and boxes, vertex data, index data. A test can
// leave a gap before a section, write a different offset or count into the
// header, or break any field of the built file through the offsets it reports.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct ModJoint {
  u8 number = 0;
  u8 parent = 255;
  u8 symmetry = 255;
  f32 radius = 1.0f, length = 0.0f;
  std::array<f32, 3> offset{};
  std::array<f32, 16> local{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<f32, 16> inverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct ModSkinGroup {
  std::vector<u8> joints;
  s64 countField = -1;  // the count written, when not the joints' count
};

struct ModBox {
  u32 joint = 0;
  std::array<f32, 3> centre{};
  f32 radius = 1.0f;
};

struct ModPrimitive {
  u32 passMask = 1;     // bits 0-15 of the first word
  u32 partsNo = 0;      // 12 bits
  u32 material = 0;     // 12 bits
  u32 lodMask = 7;      // 8 bits
  bool drawn = true;
  bool depthSorted = false;
  u32 weights = 0;      // skin weights per vertex
  bool vertexColor = false;
  u32 priority = 0;     // draw-priority bias byte
  u32 topology = 0;     // 6 bits
  u32 vertexOffset = 0;
  u32 vertexFormat = 0;  // a layout handle: name CRC << 12
  u32 firstIndex = 0, indexCount = 0, baseVertex = 0;
  u8 skinGroup = 0;
  std::vector<ModBox> boxes;
  s32 boxCountField = -1;  // the box-count byte written, when not the boxes' count
};

class ModBuilder {
 public:
  enum Section : u32 { JOINTS, PARTS, NAMES, PRIMITIVES, VERTICES, INDICES, SECTION_COUNT };

  std::vector<ModJoint> joints;
  std::vector<ModSkinGroup> skinGroups;
  std::vector<u32> partsNumbers;  // the first word of each parts record
  std::vector<std::string> materials;
  std::vector<ModPrimitive> primitives;
  std::vector<u8> vertexData;
  std::vector<u16> indices;
  std::array<f32, 4> sphere{0, 0, 0, 1};
  std::array<f32, 3> boxMin{-1, -1, -1}, boxMax{1, 1, 1};
  s32 lodDistance[2] = {100, 200};
  u32 magic = 0x00444F4D;
  u16 version = 7;
  u32 vertexCount = 0, polygonCount = 0;
  // The joint-number map; by default built from the joints' numbers.
  std::optional<std::array<u8, 256>> jointMap;

  // Header overrides: written instead of the real value.
  std::optional<u32> jointCountField, primitiveCountField, materialCountField, indexCountField, vertexBytesField,
      partsCountField, skinGroupCountField, boxCountField;
  // Zero bytes left before a section (placing it further on).
  void setGap(Section s, u32 bytes) { mGap[s] = bytes; }
  // The offset written for a section, whatever its real place.
  void setOffsetField(Section s, u64 offset) { mOffsetField[s] = offset; }

  // The handle a file stores for an input layout.
  static u32 layoutHandle(const std::string& layoutName);  // CRC-32 << 12
  // A square of side 2 x half in the model's xy plane, one strip of the
  // "IAMaterialNonSkin" layout (`stride` bytes a vertex) with its normal
  // towards -Z, in one material.
  static ModBuilder square(const std::string& material, f32 half, u32 stride);
  // One zeroed triangle strip of the "IAPos" layout (12 bytes a vertex), in
  // the first of these materials; the others are listed unused.
  static ModBuilder triangle(const std::vector<std::string>& materials);

  std::vector<u8> build();

  // Where build() put things.
  u64 sectionOffset(Section s) const { return mOffset[s]; }
  u64 primitiveOffset(u32 i) const { return mOffset[PRIMITIVES] + u64(i) * 56; }
  u64 boxCountOffset() const { return mBoxCount; }
  u64 boxOffset(u32 i) const { return mBoxCount + 4 + u64(i) * 144; }
  u64 skinGroupOffset(u32 i) const { return mSkinGroups + u64(i) * 36; }
  u64 jointMapOffset() const { return mJointMap; }

 private:
  u32 mGap[SECTION_COUNT] = {};
  std::optional<u64> mOffsetField[SECTION_COUNT];
  u64 mOffset[SECTION_COUNT] = {};
  u64 mBoxCount = 0, mSkinGroups = 0, mJointMap = 0;
};

// Writes little-endian values into a built file, for breaking a field.
void put8(std::vector<u8>& file, u64 at, u8 v);
void put16(std::vector<u8>& file, u64 at, u16 v);
void put32(std::vector<u8>& file, u64 at, u32 v);
void put64(std::vector<u8>& file, u64 at, u64 v);
void putF32(std::vector<u8>& file, u64 at, f32 v);

}  // namespace kxtest
