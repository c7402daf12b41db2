// Writes the seed sections of the cBVHCollision fuzz target with the BVH
// builder, each behind the four bytes the target reads first: every kind over
// a few boxes and over many, a chain at the greatest depth, placed and not,
// and one of each refused field.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/BvhcBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "bvhc", [] {
    using kxtest::BvhcBuilder;
    std::vector<std::string> seeds;
    auto add = [&](const BvhcBuilder& b, u8 room, u8 seed) {
      const u32 leaves = u32(b.boxes.size());
      std::string s{char(leaves & 0xff), char(leaves >> 8), char(room), char(seed)};
      const std::vector<u8> v = b.build();
      s.append(v.begin(), v.end());
      seeds.push_back(s);
    };
    auto grid = [](u32 n) {
      std::vector<KxAABB> boxes;
      for (u32 i = 0; i < n; ++i) {
        const f32 x = f32(i % 20) * 10 - 100, z = f32(i / 20) * 10 - 100;
        boxes.push_back({{x, -5, z}, {x + 6, 5, z + 6}});
      }
      return boxes;
    };
    for (u32 kind : {0u, 1u, 2u}) {
      for (u32 n : {0u, 1u, 5u, 200u}) {
        BvhcBuilder b;
        b.kind = kind;
        b.boxes = grid(n);
        add(b, 0, u8(n));
        add(b, 255, u8(n + 1));
      }
      BvhcBuilder deep;
      deep.kind = kind;
      deep.chain = true;
      deep.boxes = grid(256);
      add(deep, 0, 7);
      for (auto field : {BvhcBuilder::Break::BackPointer, BvhcBuilder::Break::IndexPastCount,
                         BvhcBuilder::Break::SharedChild, BvhcBuilder::Break::LeafPastCount,
                         BvhcBuilder::Break::Flags, BvhcBuilder::Break::Magic}) {
        BvhcBuilder b;
        b.kind = kind;
        b.boxes = grid(9);
        b.breakField = field;
        add(b, 0, 3);
      }
    }
    return seeds;
  });
}
