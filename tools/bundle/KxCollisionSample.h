#pragma once
// The sample bundle's collision files come from a readable list
// (data/models/figure_collision.txt): skinned collision meshes ("dsc") written
// with the dsc builder and collision objects ("obc") written with the obc
// builder. The file's head describes every line.
#include <string>
#include <vector>

#include "tools/builders/DscBuilder.h"
#include "tools/builders/ObcBuilder.h"

struct KxCollisionSample {
  struct Mesh {
    std::string path;
    kxtest::DscBuilder file;
  };
  struct Object {
    std::string path;
    kxtest::ObcBuilder file;
  };
  std::vector<Mesh> meshes;
  std::vector<Object> objects;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseCollisionSample(const std::string& text, KxCollisionSample* out, std::string* error);
