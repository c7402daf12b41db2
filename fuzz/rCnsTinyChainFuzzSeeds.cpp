// Writes the seed files of the rCnsTinyChain fuzz target with the
// spring-chain builder: no groups, chains on mapped and unmapped joints, many
// nodes on one joint, and one of each refused kind.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/CtcBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "ctc", [] {
    using kxtest::CtcBuilder;
    using kxtest::CtcGroup;
    using kxtest::CtcNode;
    std::vector<std::string> seeds;
    auto add = [&](const CtcBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    auto chainOf = [](std::vector<std::vector<u8>> groups) {
      CtcBuilder b;
      for (const auto& joints : groups) {
        CtcGroup g;
        for (u8 j : joints) {
          CtcNode n;
          n.jointNo = j;
          n.r = 0.2f;
          g.nodes.push_back(n);
        }
        b.groups.push_back(g);
      }
      return b;
    };
    add(CtcBuilder{});
    add(chainOf({{0, 1, 2}}));
    add(chainOf({{0, 1, 2}, {3, 4}, {5, 9, 6}, {}}));
    add(chainOf({std::vector<u8>(40, 3)}));
    CtcBuilder more = chainOf({{1, 2}, {3}});
    more.groups[0].nodeNumField = 3;
    add(more);
    CtcBuilder cut = chainOf({{1, 2}, {3}});
    cut.cutAt = 60 + 2 * 80 + 96 + 10;
    add(cut);
    CtcBuilder version = chainOf({{1}});
    version.version = 23;
    add(version);
    return seeds;
  });
}
