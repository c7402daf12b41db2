// Writes the seed files of the rSubtitles fuzz target with the resource's own
// writer: an empty list, a short one with entries hidden by time and not, and
// all 128 entries.
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

std::string written(const std::vector<std::pair<s32, s32>>& entries) {
  rSubtitles s;
  for (size_t i = 0; i < entries.size() && i < rSubtitles::SUBTITLE_NUM; ++i) {
    s.mSubtitles[i].mOnFrame = entries[i].first;
    s.mSubtitles[i].mOffFrame = entries[i].second;
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!s.save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "subtitles", [] {
    std::vector<std::pair<s32, s32>> all;
    for (s32 i = 0; i < s32(rSubtitles::SUBTITLE_NUM); ++i) all.emplace_back(10 * i + 1, i % 2 ? 0 : 10 * i + 6);
    return std::vector<std::string>{written({}), written({{4, 16}, {22, 34}, {40, 0}}), written(all)};
  });
}
