// Writes the directional-set reader's seed files with the set builder: ids
// with a shape of points, a shape without points and no shape.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ScsrBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "directional", [] {
    using namespace kxtest;
    ScsrBuilder b;
    SdsrShape cone, flat;
    cone.valueOpposite = 0.2f;
    cone.points = {{0.3f, 0.8f}, {0.6f, 0.4f}};
    b.shapes = {cone, flat};
    SdsrEntry a, c, d;
    a.id = 0;
    a.shape = 0;
    c.id = 3;
    c.shape = 1;
    d.id = 40000;
    b.directionalEntries = {a, c, d};
    std::vector<u8> one = b.buildDirectional();
    return std::vector<std::string>{{one.begin(), one.end()}};
  });
}
