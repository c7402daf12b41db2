// Writes the save data fuzz target's seeds with the save file tools: a flag
// byte (bit 0 reseal, bit 1 cipher) and a plain file, good or damaged.
#include "fuzz/KxFuzzSeedWriter.h"
#include "game/menu/sSavedata.h"
#include "tools/builders/SaveFileTools.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "save", [] {
    namespace tools = SaveFileTools;
    using namespace nSaveFile;
    std::vector<std::string> seeds;
    auto add = [&](u8 flags, const tools::Bytes& plain) {
      std::string seed(1, char(flags));
      seed.append(plain.begin(), plain.end());
      seeds.push_back(seed);
    };
    // Entries for the items the target registers, then two that do not fit: an unregistered name
    // and a second small of 3 bytes where the item holds 5.
    const tools::Bytes good = tools::build(
        100, {tools::valueEntry("v8", 1, 0x12), tools::valueEntry("v16", 3, 0x3456), tools::valueEntry("v32", 4, 7),
              tools::valueEntry("v64", 5, 0x1122334455667788ull), tools::blockEntry("small", {1, 2, 3, 4, 5}),
              tools::blockEntry("large", tools::Bytes(64, 0x6C)), tools::valueEntry("other", 13, 0),
              tools::valueEntry("nobody", 4, 9), tools::blockEntry("small", {1, 2, 3})});
    // The seeds stay plain even for flags 2 and 3, because the target enciphers them itself.
    for (u8 flags : {0, 1, 2, 3}) add(flags, good);
    add(1, tools::build(100, {}));
    tools::Bytes damaged = good;
    // Flag 1 makes the target recompute the digest, so the load meets the bad index size itself.
    tools::put32(damaged, HEADER_INDEX_SIZE, 0x400);
    add(1, damaged);
    damaged = good;
    // Counting from zero, entry 4 is the first small, a block entry.
    tools::put32(damaged, tools::entryOffset(good, 4) + ENTRY_VALUE, 0x7FFFFFF0u);
    add(1, damaged);
    damaged = good;
    // The target sets data version 100.
    tools::put32(damaged, HEADER_VERSION, 99);
    add(3, damaged);
    damaged = good;
    damaged[100] ^= 1;
    // Without bit 0 the target leaves the digest as built, despite the flipped bit.
    add(0, damaged);
    return seeds;
  });
}
