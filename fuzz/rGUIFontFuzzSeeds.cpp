// Writes seed inputs for rGUIFontFuzz into a folder: fonts made with the
// font builder.
#include <cstdio>
#include <string>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "fuzz/rGUIFontFuzzSeeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  nativeInit();
  createMemoryRoot();
  initMemory();
  int n = 0;
  for (const std::string& font : kxFontFuzzSeeds()) {
    const std::string path = std::string(argv[1]) + "/font" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(font.data(), 1, font.size(), f);
    std::fclose(f);
  }
  return 0;
}
