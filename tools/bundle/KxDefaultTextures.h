#pragma once
// The default textures of the bundle come from a readable list
// (data/textures.txt), one texture a line:
//   path  kind  width  height  format  red  green  blue  alpha
// kind is "2d" or "cube" (square faces, all six in the colour); RGBA8 is the
// only format; the colour channels are 0-255. '#' starts a comment.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxDefaultTexture {
  std::string path;  // the resource path the engine requests
  bool cube = false;
  u32 width = 0;
  u32 height = 0;
  u8 colour[4] = {0, 0, 0, 0};

  // The texture file's bytes.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseTextureList(const std::string& text, std::vector<KxDefaultTexture>* out, std::string* error);
