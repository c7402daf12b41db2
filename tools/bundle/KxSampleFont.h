#pragma once
// The bundle's font comes from a readable source (data/gui/font.txt): its
// settings, then each glyph as a picture of '#' and '.' rows. The images are
// packed into page textures in the order given; the glyph table is sorted by
// code as the font requires.
#include <string>

#include "tools/builders/KxGfdBuilder.h"

// False, with "line N: why" in error, at the first bad line.
bool kxParseFontSource(const std::string& text, KxGfdBuilder* out, std::string* error);
