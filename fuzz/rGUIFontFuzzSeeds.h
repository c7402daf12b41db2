#pragma once
// The font fuzzer's inputs: seed fonts made with the font builder, and the
// two page textures its static seeds name.
#include <string>
#include <vector>

// Static fonts with and without pages, a dynamic font, vertical forms.
std::vector<std::string> kxFontFuzzSeeds();
// Writes the pages of the static seeds as texture files below `folder`.
bool kxWriteFontFuzzPages(const std::string& folder);
