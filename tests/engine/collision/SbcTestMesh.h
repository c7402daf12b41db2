#pragma once
// A small collision mesh for tests: one box per part, side by side along x,
// each part with the given user id.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace kxtest {

inline SbcBuilder boxRow(const std::vector<s32>& userIds) {
  SbcBuilder b;
  std::string source = "attr 1\n";
  for (size_t i = 0; i < userIds.size(); ++i) {
    const f32 x = f32(i) * 20;
    source += "part " + std::to_string(userIds[i]) + " 0\n";
    source += "box " + std::to_string(x) + " 0 0 " + std::to_string(x + 10) + " 10 10\n";
  }
  std::string error;
  if (!b.readSource(source, &error)) fprintf(stderr, "%s\n", error.c_str());
  return b;
}

// A loaded mesh holding one reference, or null.
inline rCollision* makeTestMesh(const std::vector<s32>& userIds) {
  std::vector<u8> bytes = boxRow(userIds).build();
  auto* mesh = new rCollision;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!mesh || !mesh->load(&stream)) {
    if (mesh) mesh->release();
    return nullptr;
  }
  return mesh;
}

// A loaded mesh of the builder's source text holding one reference, or
// null (the error on stderr).
inline rCollision* makeSourceMesh(const std::string& source) {
  SbcBuilder b;
  std::string error;
  if (!b.readSource(source, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  std::vector<u8> bytes = b.build();
  auto* mesh = new rCollision;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!mesh->load(&stream)) {
    mesh->release();
    return nullptr;
  }
  return mesh;
}

}  // namespace kxtest
