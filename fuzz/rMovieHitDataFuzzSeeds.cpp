// Writes the seed files of the rMovieHitData fuzz target with the resource's
// own writer: no regions, the bundle's kind of three (rectangles and an
// ellipse, overlapping), flat ellipses with a region after an empty record,
// and all 128 records.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "game/special/rMovieHitData.h"

namespace {

struct Region {
  u32 id;
  s32 shape;
  u16 start, length;
  KxRect rect;
};

std::string written(const std::vector<Region>& regions) {
  auto h = std::make_unique<rMovieHitData>();
  h->mPictureSize = {400, 240};
  for (size_t i = 0; i < regions.size() && i < rMovieHitData::HIT_DATA_NUM; ++i) {
    cMovieHitData& d = h->mHitData[i];
    d.mID = regions[i].id;
    d.mShape = regions[i].shape;
    d.mFrameRange = {regions[i].start, regions[i].length};
    d.mRect = regions[i].rect;
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!h->save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "hitdata", [] {
    constexpr s32 E = cMovieHitData::SHAPE_ELLIPSE;
    std::vector<Region> all;
    for (u32 i = 0; i < rMovieHitData::HIT_DATA_NUM; ++i)
      all.push_back({i, s32(i % 2), u16(i + 1), u16(i % 9), {s32(i * 3), s32(i), s32(i * 3 + 40), s32(i + 30)}});
    return std::vector<std::string>{
        written({}),
        written({{1, 0, 1, 46, {20, 20, 140, 120}}, {2, E, 1, 46, {200, 40, 360, 200}}, {3, 0, 24, 23, {100, 100, 260, 220}}}),
        written({{4, E, 100, 0, {50, 80, 50, 120}}, {5, E, 100, 20, {200, 30, 260, 30}}, {0, 0, 0, 0, {}},
                 {6, 0, 1, 10, {0, 0, 400, 240}}}),
        written(all)};
  });
}
