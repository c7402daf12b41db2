/*
 * Turns a text list of default textures into texture files with one level of RGBA8 texels. The
 * parser checks each line and appends a description, `pixels` paints the texels from it, and
 * `build` hands them to the file builder with the size and kind. The whole list is parsed before
 * the first texture is written, so a bad line writes none. The painter relies on the parser's
 * checks: cell sizes above zero, and no pattern on a cube.
 */
#include "tools/bundle/KxDefaultTextures.h"

#include <cstring>
#include <sstream>

#include "engine/core/KxRandom.h"
#include "engine/render/rTexture.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u8 kFormatRGBA8 = 1;  // the pixel-format row the engine's own RGBA8 textures use
constexpr u32 kMaxEdge = 0x1fff;  // the header's 13-bit width and height

}  // namespace

std::string KxDefaultTexture::build() const {
  KxTexBuilder b;
  b.format = kFormatRGBA8;
  b.kind = cube ? 2 : 1;
  b.width = width;
  b.height = height;
  b.levels = 1;
  b.data = pixels();
  return b.build();
}

std::vector<u8> KxDefaultTexture::pixels() const {
  // Only the solid fill makes six faces; the patterns below size their buffer for one, which is
  // why the parser refuses them on a cube.
  if (pattern == SOLID) return KxTexBuilder::solid(width, height, cube ? 6 : 1, colour);
  std::vector<u8> out(size_t(width) * height * 4);
  if (pattern == HALVES) {
    // The split rounds down: a width of 5 gives 2 columns on the left and 3 on the right.
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x)
        std::memcpy(&out[(size_t(y) * width + x) * 4], x < width / 2 ? colour : right, 4);
    return out;
  }
  if (pattern == CELLS) {
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x) {
        u8 c[4];
        // Whole-number division numbers the cells: with cells 16 wide, x 40 falls in column 2. A
        // cell at the far edge is cut off where the size does not divide evenly.
        cellColour(colour, x / cellWidth, y / cellHeight, c);
        std::memcpy(&out[(size_t(y) * width + x) * 4], c, 4);
      }
    return out;
  }
  // The fixed seed and the fixed order of draws, row by row and channel by channel, give the same
  // noise in each build. A random byte of 128 on a channel of 200 gives 25600 / 255, so 100.
  KxRandom random(1);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8* p = &out[(size_t(y) * width + x) * 4];
      for (u32 c = 0; c < 3; ++c)
        p[c] = pattern == NOISE ? u8((random.getU32() >> 24) * colour[c] / 255) : (y % 2 ? 0 : colour[c]);
      p[3] = colour[3];
    }
  return out;
}

bool kxParseTextureList(const std::string& text, std::vector<KxDefaultTexture>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::istringstream& in = src.in();
    KxDefaultTexture t;
    t.path = src.word();
    std::string kind, format;
    if (!(in >> kind) || (kind != "2d" && kind != "cube")) return src.fail("the kind is \"2d\" or \"cube\"");
    t.cube = kind == "cube";
    if (!kxReadSourceNumber(in, 1, kMaxEdge, &t.width) || !kxReadSourceNumber(in, 1, kMaxEdge, &t.height))
      return src.fail("width and height are 1-8191");
    if (t.cube && t.width != t.height) return src.fail("a cube's faces are square");
    if (!(in >> format) || format != "RGBA8") return src.fail("the format is \"RGBA8\"");
    for (u8& c : t.colour) {
      u32 v = 0;
      if (!kxReadSourceNumber(in, 0, 255, &v)) return src.fail("the colour is four channels of 0-255");
      c = u8(v);
    }
    std::string extra;
    // The pattern word and its fields are optional; without them the texture stays solid.
    if (in >> extra) {
      if (extra == "noise")
        t.pattern = KxDefaultTexture::NOISE;
      else if (extra == "rows")
        t.pattern = KxDefaultTexture::ROWS;
      else if (extra == "halves")
        t.pattern = KxDefaultTexture::HALVES;
      else if (extra == "cells")
        t.pattern = KxDefaultTexture::CELLS;
      else
        return src.fail("more fields than a texture has");
      if (t.cube) return src.fail("a pattern fills a 2d texture");
      if (t.pattern == KxDefaultTexture::HALVES)
        for (u8& c : t.right) {
          u32 v = 0;
          if (!kxReadSourceNumber(in, 0, 255, &v))
            return src.fail("halves take a second colour of four channels of 0-255");
          c = u8(v);
        }
      // The lower bound of 1 also keeps `pixels` from dividing by zero.
      if (t.pattern == KxDefaultTexture::CELLS &&
          (!kxReadSourceNumber(in, 1, t.width, &t.cellWidth) || !kxReadSourceNumber(in, 1, t.height, &t.cellHeight)))
        return src.fail("cells take a cell width and height of 1 to the texture's");
      if (in >> extra) return src.fail("more fields than a texture has");
    }
    out->push_back(std::move(t));
  }
  return true;
}

bool writeDefaultTextures(KxBundle& bundle) {
  std::vector<KxDefaultTexture> textures;
  if (!bundle.parseSource("textures.txt", [&](const std::string& text, std::string* error) {
        return kxParseTextureList(text, &textures, error);
      }))
    return false;
  for (const KxDefaultTexture& t : textures)
    if (!bundle.writeResource(&rTexture::DTI, t.path.c_str(), t.build())) return false;
  return true;
}
