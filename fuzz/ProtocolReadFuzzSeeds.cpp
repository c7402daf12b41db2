// Writes the protocol reader's seeds with the section builders: for each kind
// a section as a peer sends it, with the kind and route bytes before it.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

std::vector<u8> body(u32 n, u8 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(seed + i);
  return v;
}

std::string seed(u8 kind, u8 route, const std::vector<u8>& data) {
  std::string s{char(kind), char(route)};
  s.append(data.begin(), data.end());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "section", [] {
    using kxtest::StandardSectionBuilder;
    std::vector<std::string> seeds;
    {
      // Acknowledges what was sent and carries the rest of the half message.
      StandardSectionBuilder b;
      b.firstSequence = 2;
      b.acknowledgement = 2;
      b.acknowledgementDelay = 3;
      b.entries = {{0x51, std::nullopt, body(108, 1)}, StandardSectionBuilder::valueEntry(0x31, 254, 300),
                   {0x13, std::nullopt, body(20, 2)}};
      seeds.push_back(seed(0, 1, b.build()));
    }
    {
      StandardSectionBuilder b;
      b.firstSequence = 1;
      b.entries = {StandardSectionBuilder::valueEntry(0x31, 255, 7), {0x31, 200, {}}, {0x02, std::nullopt, body(5, 3)}};
      seeds.push_back(seed(0, 2, b.build()));
    }
    {
      kxtest::BroadcastSectionBuilder b;
      b.entries = {{0x01, std::nullopt, body(10, 4)}, {0x02, std::nullopt, body(0, 5)}};
      seeds.push_back(seed(1, 0, b.build()));
    }
    seeds.push_back(seed(2, 3, kxtest::buildMinimumSection({0x06, std::nullopt, body(40, 6)})));
    return seeds;
  });
}
