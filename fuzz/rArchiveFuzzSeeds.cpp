// Writes seed inputs for rArchiveFuzz into a folder: archives of every kind
// made by the test builder, each behind the byte that picks the reader.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tests/support/KxTestResource.h"
#include "tools/builders/KxArchiveBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    const u32 blob = rTestBlob::DTI.getId();
    const u32 native = rTestNativeBlob::DTI.getId();
    using Kind = KxArchiveBuilder::Kind;
    const std::string archives[] = {
        KxArchiveBuilder().add("a", blob, "alpha").add("b\\c", blob, "beta beta beta", 3).build(),
        KxArchiveBuilder().add("stored", blob, std::string(3000, 's'), 2, 0).add("n", native, "native").build(),
        KxArchiveBuilder().add("noise", blob, KxArchiveBuilder::noise(150000, 7)).add("t", blob, "tail").build(),
        KxArchiveBuilder().add("g0", blob, "gap").gap(200000).add("g1", blob, "after the gap").build(),
        KxArchiveBuilder(Kind::Enciphered).setKey("fuzz key").add("e", blob, "enciphered").add("f", blob, "x").build(),
        KxArchiveBuilder(Kind::Set).addKey(1).addKey(0x1234567890abcdefull).build(),
    };
    std::vector<std::string> seeds;
    for (const std::string& archive : archives)
      for (char reader : {'\0', '\1'}) seeds.push_back(reader + archive);
    return seeds;
  });
}
