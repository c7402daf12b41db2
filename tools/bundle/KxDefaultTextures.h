#pragma once
// The default textures of the bundle come from a readable list
// (data/textures.txt), one texture a line:
//   path  kind  width  height  format  red  green  blue  alpha
// kind is "2d" or "cube" (square faces, all six in the colour); RGBA8 is the
// only format; the colour channels are 0-255. An optional last word fills a
// 2d texture with a pattern instead of the plain colour: "noise" (each
// channel a random share of the colour's, from a fixed seed; alpha the
// colour's) or "rows" (even rows, from the first, the colour, odd rows black
// at the colour's alpha) or "halves" with a second colour of four channels
// (the left half the colour, the right half the second one). '#' starts a
// comment.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxDefaultTexture {
  std::string path;  // the resource path the engine requests
  bool cube = false;
  u32 width = 0;
  u32 height = 0;
  u8 colour[4] = {0, 0, 0, 0};
  enum Pattern { SOLID, NOISE, ROWS, HALVES } pattern = SOLID;
  u8 right[4] = {0, 0, 0, 0};  // the right half's colour of HALVES

  // Level 0's texels, RGBA, rows from the first.
  std::vector<u8> pixels() const;

  // The texture file's bytes.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseTextureList(const std::string& text, std::vector<KxDefaultTexture>* out, std::string* error);
