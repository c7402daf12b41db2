// Writes the seed files of the rHit2D fuzz target with the resource's own
// writer: the defaults, the bundle's kind of picture, all 16 regions with a
// count past them, inverted and overlapping rectangles, a root of another
// class and cut copies of a good file.
#include <string>
#include <vector>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "game/investigation/rHit2D.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "h2d", [] {
    std::vector<std::string> seeds;
    auto add = [&](KxObject& root, const KxDTI* rootClass) {
      KxMemoryStream out;
      KxSerializer s(rHit2D::OBJECT_TABLE_SIZE);
      if (s.saveXfs(&out, rHit2D::FILE_VERSION, &root, KxSerializer::MODE_NORMAL, rootClass))
        seeds.emplace_back(static_cast<const char*>(out.getBuffer()), out.getPosition());
    };
    rHit2D plain;
    add(plain, &rHit2D::DTI);
    rHit2D two;
    two.mFlagType = 1, two.mRegionNum = 2;
    two.mRegion[0].mRect = KxRect(150, 80, 250, 160), two.mRegion[0].mHitFlag = 10;
    two.mRegion[1].mRect = KxRect(0, 0, 399, 239), two.mRegion[1].mHitFlag = 11;
    add(two, &rHit2D::DTI);
    rHit2D all;
    all.mFlagType = 0xFFFFFFFFu, all.mRegionNum = 99;
    for (u32 i = 0; i < rHit2D::REGION_MAX; ++i) {
      all.mRegion[i].mRect = i % 2 ? KxRect(s32(i) * 20, 0, s32(i) * 10, 240) : KxRect(-5, -5, 405, 245);
      all.mRegion[i].mHitFlag = s32(i) - 8, all.mRegion[i].mCondFlag = s32(i);
    }
    add(all, &rHit2D::DTI);
    rHit2D::cHitRegionInfo other;
    add(other, &rHit2D::cHitRegionInfo::DTI);
    const std::string good = seeds[1];
    seeds.push_back(good.substr(0, good.size() / 2));
    seeds.push_back(good.substr(0, good.size() - 1));
    return seeds;
  });
}
