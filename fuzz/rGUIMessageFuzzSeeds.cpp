// Writes seed inputs for rGUIMessageFuzz into a folder: message files made by
// the builder, with and without labels, sharing buckets and with empty texts,
// and the sample story's scripts and name tags.
#include "fuzz/KxFuzzSeedWriter.h"
#include "fuzz/KxStoryFuzzSeeds.h"
#include "tools/builders/KxGmdBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    KxGmdBuilder many;
    for (int i = 0; i < 300; ++i) many.add("LABEL_" + std::to_string(i), "text " + std::to_string(i));
    std::vector<std::string> seeds{
        KxGmdBuilder().build(),
        KxGmdBuilder().setName("plain").add("A").add("B").add("").add("C").build(),
        KxGmdBuilder().setName("labels").add("first", "one").add("two").add("third", "<PAGE>three").build(),
        many.build(),
    };
    KxStoryList list;
    for (const KxStoryScript& script : kxSampleStoryScripts(&list)) seeds.push_back(script.build());
    KxGmdBuilder names;
    names.setName("name_eng");
    for (const std::string& n : list.names) names.add(n);
    seeds.push_back(names.build());
    return seeds;
  });
}
