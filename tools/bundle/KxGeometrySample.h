#pragma once
// The sample figure's world geometry files ("geo2", "geog", "geo3") come
// from a readable list (data/models/figure_geometry.txt): the shapes are made
// as the engine's own objects and written by the resources' own writers.
// The file's head describes every line.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cResource.h"

struct KxGeometrySample {
  struct File {
    std::string path;
    std::unique_ptr<cResource> resource;
  };
  std::vector<File> files;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseGeometrySample(const std::string& text, KxGeometrySample* out, std::string* error);
// Each file in its bytes, as the resource's writer makes them; empty on failure.
std::string kxGeometrySampleBytes(cResource* resource);
