/*
 * Sizes a zero-filled buffer once, then stores the header fields and vertex floats at fixed
 * offsets, so the unset words stay zero.
 */
#include "tools/builders/VtsBuilder.h"

#include "engine/effect/rVertices.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::vector<u8> VtsBuilder::build() const {
  using namespace nVertices;
  std::vector<u8> file(HEADER_SIZE + vertices.size() * VERTEX_SIZE + tailBytes, 0);
  // Covers the tail too: 3 vertices and 8 tail bytes give 56.
  const u32 payload = u32(file.size() - HEADER_SIZE);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(payload));
  put32(file, H_VERTEX_NUM, vertexNumField.value_or(u32(vertices.size())));
  for (size_t i = 0; i < vertices.size(); ++i) {
    const u64 at = HEADER_SIZE + i * VERTEX_SIZE;
    putF32(file, at, vertices[i].x);
    putF32(file, at + 4, vertices[i].y);
    putF32(file, at + 8, vertices[i].z);
  }
  return file;
}

}  // namespace kxtest
