// Writes the distance-curve reader's seed files with the curve builder: a
// set whose entries share, lack and name curves with and without points.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ScsrBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "curves", [] {
    using namespace kxtest;
    ScsrBuilder b;
    ScsrCurve fall, bend;
    fall.range = 50.0f;
    bend.range = 10.0f;
    bend.points = {{0.25f, 0.9f}, {0.5f, 0.3f}, {0.75f, 0.1f}};
    b.curves = {fall, bend};
    ScsrEntry both, none, send;
    both.volumeCurve = 0;
    both.sendCurve = 1;
    send.sendCurve = 1;
    b.entries = {both, none, send, both};
    std::vector<u8> one = b.buildCurves();
    ScsrBuilder empty;
    std::vector<u8> two = empty.buildCurves();
    return std::vector<std::string>{{one.begin(), one.end()}, {two.begin(), two.end()}};
  });
}
