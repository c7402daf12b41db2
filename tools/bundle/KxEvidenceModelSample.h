#pragma once
// The sample bundle's evidence models come from a readable list
// (data/investigation/evidence.txt): one "evidence <model path> <half size>
// <albedo texture path> <powder texture path> <red> <green> <blue>" line a
// model, '#' starting a comment, optionally followed by "map3 <texture path>"
// (the decal's third albedo; the powder otherwise) and "facing +z" (the
// square turned to face +Z). Each is a square of white vertex colours in one
// decal material over the albedo, with the powder where its mask is painted.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxEvidenceModelSample {
  static constexpr u32 VERTEX_STRIDE = 36;     // position, normal, texture coordinate, colour
  static constexpr u32 TEX_COORD_OFFSET = 24;  // the float2 after position and normal
  static constexpr u32 COLOUR_OFFSET = 32;     // four bytes
  static constexpr u32 MATERIAL_FLOATS = 20;

  std::string path;
  f32 half = 0;
  std::string albedo;
  std::string powder;
  std::string third;  // empty: the powder
  bool facesPlusZ = false;
  u8 colour[3] = {};

  std::vector<u8> buildModel() const;
  std::vector<u8> buildMaterials() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseEvidenceModels(const std::string& text, std::vector<KxEvidenceModelSample>* out, std::string* error);
