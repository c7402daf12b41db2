#pragma once
// The sample bundle's style file comes from a readable list (data/styles.txt):
// a "file <path>" line, then one style a line:
//   <id>  <name>  <red>  <green>  <blue>  <alpha>
// ids are 1 to 16,777,214, the channels 0-255. '#' starts a comment line.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxStyleSample {
  struct Style {
    u32 id = 0;
    std::string name;
    u8 colour[4] = {0, 0, 0, 0};
  };
  std::string path;  // the resource path the game requests
  std::vector<Style> styles;

  // The style file's bytes.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseStyleList(const std::string& text, KxStyleSample* out, std::string* error);
