/*
 * Lays the file out in two steps: partOffset gives the sizes, then build writes each field at an
 * absolute position in a zero-filled buffer. The buffer size and the place of each part both come
 * from partOffset, so its arithmetic and the write loops must change together. The optional fields
 * change only the numbers stored in the file, while the layout follows the vectors.
 */
#include "tools/builders/EfsBuilder.h"

#include "engine/effect/rEffectStrip.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

using namespace nEffectStrip;

// The part table is rounded up to 16 bytes: 5 parts need 20 bytes, so part 0 starts at 32. With i
// equal to the part count, the result is the end of the last part.
u32 EfsBuilder::partOffset(u32 i) const {
  u32 at = u32((parts.size() * 4 + 15) & ~size_t(15));
  for (u32 k = 0; k < i && k < parts.size(); ++k)
    at += PART_HEAD_SIZE + u32(parts[k].vertices.size()) * VERTEX_SIZE + u32(parts[k].triangles.size()) * TRIANGLE_SIZE;
  return at;
}

std::vector<u8> EfsBuilder::build() const {
  const u32 payload = partOffset(u32(parts.size())) + tailBytes;
  std::vector<u8> file(HEADER_SIZE + payload, 0);
  u32 vertices = 0, indices = 0;
  for (const EfsPart& p : parts) {
    vertices += u32(p.vertices.size());
    indices += 3 * u32(p.triangles.size());
  }
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(payload));
  put32(file, H_PARTS, partsNumField.value_or(u32(parts.size())));
  put32(file, H_JOINTS, jointNum);
  put32(file, H_TOTAL_VERTICES, vertices);
  put32(file, H_TOTAL_INDICES, indices);
  for (u32 i = 0; i < parts.size(); ++i) {
    const EfsPart& p = parts[i];
    const u32 at = partOffset(i);
    // A list shorter than the parts, or an empty slot in it, leaves the real offset in place.
    const u32 given = i < partOffsetFields.size() && partOffsetFields[i] ? *partOffsetFields[i] : at;
    put32(file, HEADER_SIZE + 4 * i, given);
    const u64 base = HEADER_SIZE + u64(at);
    put32(file, base + P_VERTEX_NUM, p.vertexNumField.value_or(u32(p.vertices.size())));
    put32(file, base + P_TRIANGLE_NUM, p.triangleNumField.value_or(u32(p.triangles.size())));
    for (u32 k = 0; k < p.vertices.size(); ++k) {
      const EfsVertex& v = p.vertices[k];
      const u64 o = base + PART_HEAD_SIZE + u64(k) * VERTEX_SIZE;
      putF32(file, o + V_POSITION, v.position.x);
      putF32(file, o + V_POSITION + 4, v.position.y);
      putF32(file, o + V_POSITION + 8, v.position.z);
      for (u32 j = 0; j < 4; ++j) file[o + V_JOINTS + j] = v.joints[j];
      putF32(file, o + V_NORMAL, v.normal.x);
      putF32(file, o + V_NORMAL + 4, v.normal.y);
      putF32(file, o + V_NORMAL + 8, v.normal.z);
      // The given weights must sum to at most 255: 100, 50 and 5 leave 100 for joint 0.
      file[o + V_WEIGHTS] = u8(255 - v.weights[0] - v.weights[1] - v.weights[2]);
      for (u32 j = 0; j < 3; ++j) file[o + V_WEIGHTS + 1 + j] = v.weights[j];
    }
    // Three u16 indices take 6 of the 8 bytes; the rest stay zero.
    const u64 tris = base + PART_HEAD_SIZE + u64(p.vertices.size()) * VERTEX_SIZE;
    for (u32 k = 0; k < p.triangles.size(); ++k)
      for (u32 c = 0; c < 3; ++c) put16(file, tris + u64(k) * TRIANGLE_SIZE + 2 * c, p.triangles[k][c]);
  }
  return file;
}

EfsPart EfsBuilder::line(const KxVector3& from, const KxVector3& step, u32 n) {
  EfsPart p;
  for (u32 i = 0; i < n; ++i) p.vertices.push_back({from + step * f32(i)});
  return p;
}

}  // namespace kxtest
