// Writes the seed files of the rEffectStrip fuzz target with the strip
// builder: a line with a triangle beside a skinned square, and one empty part.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/EfsBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "strip", [] {
    using namespace kxtest;
    const auto text = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
    EfsBuilder two;
    two.jointNum = 3;
    two.parts.push_back(EfsBuilder::line({0, 0, 0}, {1, 0, 0}, 5));
    two.parts[0].triangles = {{0, 1, 2}};
    EfsPart square;
    square.vertices = {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0, 0}, {100, 0, 0}},
                       {{1, 0, 0}, {0, 0, 1}, {1, 2, 0, 0}, {50, 50, 0}},
                       {{1, 1, 0}, {0, 0, 1}, {2, 0, 0, 0}, {0, 0, 0}},
                       {{0, 1, 0}, {0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0}}};
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    two.parts.push_back(square);
    EfsBuilder empty;
    empty.parts.push_back(EfsPart{});
    return std::vector<std::string>{text(two.build()), text(empty.build())};
  });
}
