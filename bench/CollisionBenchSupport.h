#pragma once
// The collision benchmarks' two scenes: the bundle's room built from its
// source (the program defines KX_DATA_FOLDER) and a 50,000-triangle random
// scene. A scene that cannot be made ends the program.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace kxbench {

inline rCollision* loadCollisionMesh(std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* mesh = new rCollision;
  if (!mesh->load(&in)) std::abort();
  return mesh;
}

// Scene 0 the room, 1 the random scene.
inline rCollision* makeCollisionScene(u32 which) {
  if (which != 0) return loadCollisionMesh(kxtest::SbcBuilder::randomScene(2009, 50000, 64, 300).build());
  std::string text;
  if (FILE* f = std::fopen(KX_DATA_FOLDER "/collision/room.txt", "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  kxtest::SbcBuilder room;
  std::string error;
  if (text.empty() || !room.readSource(text, &error)) std::abort();
  return loadCollisionMesh(room.build());
}

}  // namespace kxbench
