// Writes the seed files of the rFinger fuzz target with the fingerprint
// builder: the smallest file, tables that need padding and tables that need
// none, entries past the records, records without an offered position, paths
// that fill their fields, and one of each refused kind.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/FngBuilder.h"

namespace {

using kxtest::FngBuilder;
using kxtest::FngPrint;
using kxtest::FngProfile;

std::string bytes(const FngBuilder& b) {
  const std::vector<u8> v = b.build();
  return std::string(v.begin(), v.end());
}

FngBuilder prints(u32 printNum, u32 profileNum) {
  FngBuilder b;
  for (u32 i = 0; i < printNum; ++i)
    b.prints.push_back(FngPrint{"ev\\tex\\print" + std::to_string(i), s32(i), 10.0f * f32(i), 4.0f, i % 2 == 1,
                                i == 0, i + 1, i % 2 ? i : 0, 100 + i});
  for (u32 j = 0; j < profileNum; ++j)
    b.profiles.push_back(FngProfile{j % 3 != 2, j + 1, "ev\\tex\\prof" + std::to_string(j)});
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "finger", [] {
    std::vector<std::string> seeds;
    seeds.push_back(bytes(prints(1, 1)));
    seeds.push_back(bytes(prints(3, 2)));
    seeds.push_back(bytes(prints(2, 2)));
    seeds.push_back(bytes(prints(9, 6)));
    FngBuilder past = prints(2, 3);
    past.printIndex = {1, 5, 0, 1};
    past.profileIndex = {2, 3};
    seeds.push_back(bytes(past));
    FngBuilder unoffered = prints(4, 2);
    unoffered.printIndex = {3};
    unoffered.profileIndex = {0};
    seeds.push_back(bytes(unoffered));
    FngBuilder empty;
    empty.printIndex = {0};
    empty.profileIndex = {0};
    seeds.push_back(bytes(empty));
    // Paths as long as their fields allow.
    FngBuilder longest = prints(2, 2);
    longest.prints[1].path = std::string(263, 'p');
    longest.profiles[0].path = std::string(263, 'q');
    seeds.push_back(bytes(longest));
    FngBuilder badPath = prints(2, 2);
    badPath.unterminatedPrint = 1;
    seeds.push_back(bytes(badPath));
    FngBuilder more = prints(2, 2);
    more.profileNumField = 3;
    seeds.push_back(bytes(more));
    return seeds;
  });
}
