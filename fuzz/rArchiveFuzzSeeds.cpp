// Writes seed inputs for rArchiveFuzz into a folder: archives of every kind
// made by the test builder, each behind the byte that picks the reader.
#include <cstdio>
#include <string>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "tests/support/KxTestResource.h"
#include "tools/builders/KxArchiveBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  nativeInit();
  createMemoryRoot();
  initMemory();
  const u32 blob = rTestBlob::DTI.getId();
  const u32 native = rTestNativeBlob::DTI.getId();
  using Kind = KxArchiveBuilder::Kind;
  const std::string seeds[] = {
      KxArchiveBuilder().add("a", blob, "alpha").add("b\\c", blob, "beta beta beta", 3).build(),
      KxArchiveBuilder().add("stored", blob, std::string(3000, 's'), 2, 0).add("n", native, "native").build(),
      KxArchiveBuilder().add("noise", blob, KxArchiveBuilder::noise(150000, 7)).add("t", blob, "tail").build(),
      KxArchiveBuilder().add("g0", blob, "gap").gap(200000).add("g1", blob, "after the gap").build(),
      KxArchiveBuilder(Kind::Enciphered).setKey("fuzz key").add("e", blob, "enciphered").add("f", blob, "x").build(),
      KxArchiveBuilder(Kind::Set).addKey(1).addKey(0x1234567890abcdefull).build(),
  };
  int n = 0;
  for (const std::string& archive : seeds)
    for (char reader : {'\0', '\1'}) {
      const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 1;
      std::fputc(reader, f);
      std::fwrite(archive.data(), 1, archive.size(), f);
      std::fclose(f);
    }
  return 0;
}
