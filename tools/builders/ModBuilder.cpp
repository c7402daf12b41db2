/*
 * Writes the body behind a zeroed header while noting where each section starts, then fills in the
 * header once offsets and counts are known. Out appends little-endian values to the file, whereas
 * put8() to putF32() overwrite bytes already there. The positions are kept in members, so the
 * offset getters are meaningful after build() and describe its latest run. square() and triangle()
 * return filled builders that a caller can still change before building.
 */
#include "tools/builders/ModBuilder.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxObject.h"

namespace kxtest {

namespace {

class Out {
 public:
  explicit Out(std::vector<u8>& bytes) : b(bytes) {}
  void u8v(u8 v) { b.push_back(v); }
  void u16v(u16 v) {
    u8v(u8(v));
    u8v(u8(v >> 8));
  }
  void u32v(u32 v) {
    u16v(u16(v));
    u16v(u16(v >> 16));
  }
  void u64v(u64 v) {
    u32v(u32(v));
    u32v(u32(v >> 32));
  }
  void f32v(f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    u32v(bits);
  }
  void zeros(u64 n) { b.insert(b.end(), n, 0); }
  u64 size() const { return b.size(); }

 private:
  std::vector<u8>& b;
};

}  // namespace

// Writes past the end are dropped and the file never grows. Wider puts come down to this check for
// each byte, so a put32() two bytes before the end changes just those two.
void put8(std::vector<u8>& file, u64 at, u8 v) {
  if (at < file.size()) file[at] = v;
}
void put16(std::vector<u8>& file, u64 at, u16 v) {
  put8(file, at, u8(v));
  put8(file, at + 1, u8(v >> 8));
}
void put32(std::vector<u8>& file, u64 at, u32 v) {
  put16(file, at, u16(v));
  put16(file, at + 2, u16(v >> 16));
}
void put64(std::vector<u8>& file, u64 at, u64 v) {
  put32(file, at, u32(v));
  put32(file, at + 4, u32(v >> 32));
}

void putF32(std::vector<u8>& file, u64 at, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  put32(file, at, bits);
}

u32 ModBuilder::layoutHandle(const std::string& layoutName) {
  // The shift drops the CRC's top 12 bits and leaves the handle's low 12 bits zero.
  return calcCrc32(layoutName.c_str(), 0xFFFFFFFFu) << 12;
}

ModBuilder ModBuilder::square(const std::string& material, f32 half, u32 stride) {
  ModBuilder mod;
  mod.materials = {material};
  mod.partsNumbers = {0};
  ModPrimitive p;
  p.vertexFormat = layoutHandle("IAMaterialNonSkin");
  p.indexCount = 4;
  p.topology = 4;  // a strip
  ModBox box;
  // Twice the half side covers the corners, which lie about 1.41 x half from the centre.
  box.radius = half * 2.0f;
  p.boxes = {box};
  mod.primitives = {p};
  // Strip order: top left, top right, bottom left, bottom right, so the two triangles share the
  // edge 1-2.
  const f32 corners[4][2] = {{-half, half}, {half, half}, {-half, -half}, {half, -half}};
  mod.vertexData.assign(size_t(stride) * 4, 0);
  for (u32 i = 0; i < 4; ++i) {
    const f32 v[8] = {corners[i][0], corners[i][1], 0, 0, 0, -1, 0, 0};
    // Position, normal and two zero floats take 32 bytes. A larger stride leaves zeros after them,
    // a smaller one cuts the tail.
    std::memcpy(&mod.vertexData[size_t(i) * stride], v, std::min<size_t>(sizeof v, stride));
  }
  mod.indices = {0, 1, 2, 3};
  mod.sphere = {0, 0, 0, half * 2.0f};
  mod.boxMin = {-half, -half, -1};
  mod.boxMax = {half, half, 1};
  return mod;
}

ModBuilder ModBuilder::triangle(const std::vector<std::string>& materials) {
  ModBuilder mod;
  mod.materials = materials;
  ModPrimitive p;
  p.vertexFormat = layoutHandle("IAPos");
  p.indexCount = 3;
  p.topology = 4;  // a strip
  mod.primitives = {p};
  // Three vertices of 12 bytes. With no parts numbers set, build() leaves the parts section out.
  mod.vertexData.assign(36, 0);
  mod.indices = {0, 1, 2};
  return mod;
}

std::vector<u8> ModBuilder::build() {
  std::vector<u8> file;
  Out o(file);
  // Reserving the header first makes each noted position a real file offset. Header bytes not
  // filled in later stay zero.
  o.zeros(160);
  auto begin = [&](Section s) {
    // The gap comes before the position is noted, so the offset points past it. No other padding
    // is added between sections.
    o.zeros(mGap[s]);
    mOffset[s] = o.size();
  };

  if (!joints.empty()) {
    begin(JOINTS);
    for (const ModJoint& j : joints) {
      o.u8v(j.number);
      o.u8v(j.parent);
      o.u8v(j.symmetry);
      o.u8v(0);
      o.f32v(j.radius);
      o.f32v(j.length);
      for (f32 v : j.offset) o.f32v(v);
    }
    // The matrices are grouped by kind, not by joint: two joints give 48 bytes of records, 128 of
    // local and 128 of inverse matrices.
    for (const ModJoint& j : joints)
      for (f32 v : j.local) o.f32v(v);
    for (const ModJoint& j : joints)
      for (f32 v : j.inverse) o.f32v(v);
    std::array<u8, 256> map;
    if (jointMap) {
      map = *jointMap;
    } else {
      // 255 marks a number no joint has. Joints numbered 5 and 9 give map[5] = 0 and map[9] = 1;
      // for a repeated number the later joint wins.
      map.fill(255);
      for (size_t i = 0; i < joints.size(); ++i) map[joints[i].number] = u8(i);
    }
    mJointMap = o.size();
    for (u8 v : map) o.u8v(v);
    mSkinGroups = o.size();
    for (const ModSkinGroup& g : skinGroups) {
      o.u32v(g.countField >= 0 ? u32(g.countField) : u32(g.joints.size()));
      // The 32 slots are written whatever the count says, which keeps the 36-byte step
      // skinGroupOffset() relies on.
      for (u32 i = 0; i < 32; ++i) o.u8v(i < g.joints.size() ? g.joints[i] : 0);
    }
  } else {
    // Clears the position an earlier build() may have left.
    mOffset[JOINTS] = 0;
  }

  if (!partsNumbers.empty()) {
    begin(PARTS);
    for (u32 n : partsNumbers) {
      o.u32v(n);
      o.zeros(28);
    }
  } else {
    mOffset[PARTS] = 0;
  }

  begin(NAMES);
  for (const std::string& name : materials) {
    std::vector<u8> field(128, 0);
    // Copying at most 127 bytes keeps a terminating zero in the field.
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 127));
    for (u8 c : field) o.u8v(c);
  }

  begin(PRIMITIVES);
  u32 boxTotal = 0;
  for (const ModPrimitive& p : primitives) {
    // With the default masks, parts 1 and material 2 give 0x0700200100000001. Masking stops a
    // large value from spilling into its neighbour.
    const u64 word0 = u64(p.passMask & 0xffff) | u64(p.partsNo & 0xfff) << 32 | u64(p.material & 0xfff) << 44 |
                      u64(p.lodMask & 0xff) << 56;
    const u32 word1 = (p.drawn ? 1u : 0u) | (p.depthSorted ? 4u : 0u) | (p.weights & 0xf) << 3 |
                      (p.vertexColor ? 0x80u : 0u) | (p.priority & 0xff) << 8 | (p.topology & 0x3f) << 24;
    o.u64v(word0);
    o.u32v(word1);
    o.u32v(0);
    o.u32v(p.vertexOffset);
    o.u32v(p.vertexFormat);
    o.u32v(p.firstIndex);
    o.u32v(p.indexCount);
    o.u32v(p.baseVertex);
    o.u8v(p.skinGroup);
    o.u8v(p.boxCountField >= 0 ? u8(p.boxCountField) : u8(p.boxes.size()));
    o.u16v(0);
    o.zeros(8);
    // Ends the 56-byte record that primitiveOffset() steps by.
    o.u64v(0);
    boxTotal += u32(p.boxes.size());
  }
  // The count word sits directly before the 144-byte boxes, hence the + 4 in boxOffset().
  mBoxCount = o.size();
  o.u32v(boxCountField ? *boxCountField : boxTotal);
  for (const ModPrimitive& p : primitives)
    for (const ModBox& b : p.boxes) {
      o.u32v(b.joint);
      o.zeros(12);
      for (f32 v : b.centre) o.f32v(v);
      o.f32v(b.radius);
      o.zeros(112);
    }

  if (!vertexData.empty()) {
    begin(VERTICES);
    file.insert(file.end(), vertexData.begin(), vertexData.end());
  } else {
    mOffset[VERTICES] = 0;
  }
  begin(INDICES);
  for (u16 i : indices) o.u16v(i);

  // The header, now that the places are known.
  auto offsetOf = [&](Section s) { return mOffsetField[s] ? *mOffsetField[s] : mOffset[s]; };
  put32(file, 0, magic);
  put16(file, 4, version);
  // These counts narrow to 16 bits: an override of 0x10001 is written as 1.
  put16(file, 6, u16(jointCountField ? *jointCountField : joints.size()));
  put16(file, 8, u16(primitiveCountField ? *primitiveCountField : primitives.size()));
  put16(file, 10, u16(materialCountField ? *materialCountField : materials.size()));
  // Vertex and polygon counts are written as set, not derived from the data.
  put32(file, 12, vertexCount);
  put32(file, 16, indexCountField ? *indexCountField : u32(indices.size()));
  put32(file, 20, polygonCount);
  put32(file, 24, vertexBytesField ? *vertexBytesField : u32(vertexData.size()));
  put32(file, 32, partsCountField ? *partsCountField : u32(partsNumbers.size()));
  put32(file, 36, skinGroupCountField ? *skinGroupCountField : u32(skinGroups.size()));
  for (u32 s = 0; s < SECTION_COUNT; ++s) put64(file, 40 + 8 * s, offsetOf(Section(s)));
  auto putF = [&](u64 at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(file, at, bits);
  };
  for (u32 i = 0; i < 4; ++i) putF(96 + 4 * i, sphere[i]);
  for (u32 i = 0; i < 3; ++i) putF(112 + 4 * i, boxMin[i]);
  for (u32 i = 0; i < 3; ++i) putF(128 + 4 * i, boxMax[i]);
  put32(file, 144, u32(lodDistance[0]));
  put32(file, 148, u32(lodDistance[1]));
  return file;
}

}  // namespace kxtest
