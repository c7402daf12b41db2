// Writes the bank and request table readers' seed files with their builders:
// a bank of weighted, layered and key-ranged regions with group records, and
// a request table naming two banks with a duplicate request number.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "bank", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](const std::vector<u8>& bytes) { seeds.emplace_back(bytes.begin(), bytes.end()); };
    SbkrBuilder bank;
    SbkrEntry steps, layered;
    steps.id = 1;
    steps.noRepeat = true;
    for (u8 w : {1, 2, 3}) {
      SbkrRegion r;
      r.path = "se\\step";
      r.classId = 1;
      r.weight = w;
      r.keyLow = u8(20 * w);
      steps.regions.push_back(r);
    }
    layered.id = 2;
    layered.groupKey = 4;
    SbkrRegion main, layer;
    main.tone = 1;
    main.linkGroup = 5;
    layer.tone = 2;
    layer.flags2 = 0x01;
    layer.linkGroup = 5;
    layered.regions = {layer, main};
    bank.entries = {steps, layered};
    bank.groups = {{0.5f, 4, -200}};
    add(bank.build());
    SrqrBuilder table;
    table.bankPaths = {"se\\bank_a", "se\\bank_b"};
    SrqrEntry a, b, c;
    a.requestNumber = 3;
    a.bankIndex = 0;
    b.requestNumber = 7;
    b.bankIndex = 1;
    b.bankEntryId = 2;
    c.requestNumber = 3;
    c.next = 7;
    table.entries = {a, b, c};
    add(table.build());
    return seeds;
  });
}
