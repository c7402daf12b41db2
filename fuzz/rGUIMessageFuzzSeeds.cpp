// Writes seed inputs for rGUIMessageFuzz into a folder: message files made by
// the builder, with and without labels, sharing buckets and with empty texts.
#include <cstdio>
#include <string>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "tools/builders/KxGmdBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  nativeInit();
  createMemoryRoot();
  initMemory();
  KxGmdBuilder many;
  for (int i = 0; i < 300; ++i) many.add("LABEL_" + std::to_string(i), "text " + std::to_string(i));
  const std::string seeds[] = {
      KxGmdBuilder().build(),
      KxGmdBuilder().setName("plain").add("A").add("B").add("").add("C").build(),
      KxGmdBuilder().setName("labels").add("first", "one").add("two").add("third", "<PAGE>three").build(),
      many.build(),
  };
  int n = 0;
  for (const std::string& file : seeds) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  nativeTerm();
  return 0;
}
