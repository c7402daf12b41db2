/*
 * Serialises a mesh description into one byte vector: a zeroed header is filled in place, then the
 * sections are appended in file order, so where a section starts follows from the sizes before it.
 * Count fields default to the container sizes, and an override changes the stated number but not
 * the data written. twoSlotQuad fills a small mesh that build can write as it stands.
 */
#include "tools/builders/DscBuilder.h"

#include "engine/collision/rDynamicSbc.h"
#include "tools/builders/ModBuilder.h"

using namespace nDynamicSbc;

namespace kxtest {

std::vector<u8> DscBuilder::build() const {
  std::vector<u8> file(HEADER_SIZE, 0);
  for (u32 i = 0; i < 4; ++i) put8(file, H_MAGIC + i, magic[i]);
  put32(file, H_VERSION, version);
  put32(file, H_VERTEX_NUM, vertexNumField.value_or(u32(vertices.size())));
  put32(file, H_TRIANGLE_NUM, triangleNumField.value_or(u32(triangles.size())));
  put32(file, H_JOINT_NUM, jointNumField.value_or(u32(joints.size())));
  put32(file, H_RECORD_NUM, recordNumField.value_or(u32(records.size())));
  put32(file, H_GROUP_NUM, groupNumField.value_or(u32(groups.size())));
  auto add8 = [&](u8 v) { file.push_back(v); };
  auto add16 = [&](u16 v) {
    file.resize(file.size() + 2);
    put16(file, file.size() - 2, v);
  };
  auto add32 = [&](u32 v) {
    file.resize(file.size() + 4);
    put32(file, file.size() - 4, v);
  };
  auto addF32 = [&](f32 v) {
    file.resize(file.size() + 4);
    putF32(file, file.size() - 4, v);
  };
  for (const DscVertex& v : vertices)
    for (u8 j : v.joints) add8(j);
  for (const DscVertex& v : vertices)
    for (f32 x : v.pos) addF32(x);
  for (const DscVertex& v : vertices)
    for (f32 x : v.weights) addF32(x);
  for (const DscTriangle& t : triangles) {
    for (u16 n : t.vertex) add16(n);
    add16(t.extra);
  }
  for (const DscJoint& j : joints) {
    for (f32 x : j.matrix) addF32(x);
    for (u8 b : j.extra) add8(b);
  }
  for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
  file.insert(file.end(), jointMap.begin(), jointMap.end());
  for (const DscGroup& g : groups) {
    add32(g.word);
    add32(g.triangleNumField.value_or(u32(g.triangles.size())));
    for (u32 t : g.triangles) add32(t);
  }
  // A cut at or past the end is ignored, since resize would pad the file with zeros; the header
  // keeps the full counts.
  if (cutAt && *cutAt < file.size()) file.resize(*cutAt);
  return file;
}

DscBuilder DscBuilder::twoSlotQuad() {
  DscBuilder b;
  for (u32 i = 0; i < 4; ++i) {
    DscVertex v;
    // Even vertices name slots 0 and 1, odd ones 1 and 0, so i = 3 gives {1, 0, 0, 0}.
    v.joints = {u8(i & 1), u8(1 - (i & 1)), 0, 0};
    v.pos = {f32(i), 1, 0, 1};
    v.weights = {0.5f, 0.5f, 0, 0};
    b.vertices.push_back(v);
  }
  b.triangles = {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}};
  b.joints.resize(2);
  b.jointMap[0] = 0;
  b.jointMap[3] = 1;
  // Triangle 1 belongs to both groups, and nullopt states the real list sizes, 2 and 1.
  b.groups = {{1, {0, 1}, std::nullopt}, {2, {1}, std::nullopt}};
  return b;
}

}  // namespace kxtest
