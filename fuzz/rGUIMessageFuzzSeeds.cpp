// Writes seed inputs for rGUIMessageFuzz into a folder: message files made by
// the builder, with and without labels, sharing buckets and with empty texts.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/KxGmdBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    KxGmdBuilder many;
    for (int i = 0; i < 300; ++i) many.add("LABEL_" + std::to_string(i), "text " + std::to_string(i));
    return std::vector<std::string>{
        KxGmdBuilder().build(),
        KxGmdBuilder().setName("plain").add("A").add("B").add("").add("C").build(),
        KxGmdBuilder().setName("labels").add("first", "one").add("two").add("third", "<PAGE>three").build(),
        many.build(),
    };
  });
}
