#include "fuzz/KxFuzzSeedWriter.h"

#include <cstdio>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"

int kxWriteFuzzSeeds(int argc, char** argv, const char* stem,
                     const std::function<std::vector<std::string>()>& makeSeeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  nativeInit();
  createMemoryRoot();
  initMemory();
  int status = 0, n = 0;
  for (const std::string& seed : makeSeeds()) {
    const std::string path = std::string(argv[1]) + "/" + stem + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A short write is a failure too, not a smaller seed.
    const bool written = f && std::fwrite(seed.data(), 1, seed.size(), f) == seed.size();
    if ((f && std::fclose(f) != 0) || !written) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      status = 1;
      break;
    }
  }
  nativeTerm();
  return status;
}
