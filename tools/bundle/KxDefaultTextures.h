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
// (the left half the colour, the right half the second one) or "cells" with
// a cell width and height (an atlas: the cell in column c and row r is the
// colour's red and alpha with green 16 + 32c and blue 16 + 32r, both
// wrapping past 255, so that a picture of one cell names it). '#' starts a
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
  enum Pattern { SOLID, NOISE, ROWS, HALVES, CELLS } pattern = SOLID;
  u8 right[4] = {0, 0, 0, 0};  // the right half's colour of HALVES
  u32 cellWidth = 1, cellHeight = 1;  // of CELLS

  // The colour of the cell in column c and row r of CELLS.
  static void cellColour(const u8 (&colour)[4], u32 c, u32 r, u8 (&out)[4]) {
    out[0] = colour[0], out[1] = u8(16 + 32 * c), out[2] = u8(16 + 32 * r), out[3] = colour[3];
  }

  // Level 0's texels, RGBA, rows from the first.
  std::vector<u8> pixels() const;

  // The texture file's bytes.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseTextureList(const std::string& text, std::vector<KxDefaultTexture>* out, std::string* error);
