// Writes the seed files of the rSpiritSenseTiming fuzz target with the
// resource's own writer: a new resource, the bundle's kind of few senses
// and timings, and every info and timing filled with long texts.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "game/special/rSpiritSenseTiming.h"

namespace {

std::string written(const rSpiritSenseTiming& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!const_cast<rSpiritSenseTiming&>(r).save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "sensetiming", [] {
    auto empty = std::make_unique<rSpiritSenseTiming>();
    auto few = std::make_unique<rSpiritSenseTiming>();
    few->mSenseInfo[0].mSenseName[0] = "tone";
    few->mSenseInfo[0].mSenseName[1] = "hum";
    few->mSenseInfo[3].mSenseName[3] = "quiet";
    few->mSenseTiming[0].mTiming = 12;
    few->mSenseTiming[0].mSenseNo = 0;
    few->mSenseTiming[0].mAction = 1;
    few->mSenseTiming[0].mComment = "the tone begins";
    few->mSenseTiming[1].mTiming = 45;
    few->mSenseTiming[1].mSenseNo = 3;
    few->mSenseTiming[1].mAction = 2;
    auto full = std::make_unique<rSpiritSenseTiming>();
    for (u32 i = 0; i < rSpiritSenseTiming::SENSE_INFO_NUM; ++i)
      for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n)
        full->mSenseInfo[i].mSenseName[n] = std::string(i * 4 + n + 1, char('a' + n)).c_str();
    for (u32 i = 0; i < rSpiritSenseTiming::TIMING_NUM; ++i) {
      cSpiritSenseTiming& t = full->mSenseTiming[i];
      t.mTiming = s32(i * 9);
      t.mSenseNo = s32(i % 18) - 1;
      t.mAction = i;
      t.mComment = std::string(i, 'c').c_str();
    }
    return std::vector<std::string>{written(*empty), written(*few), written(*full)};
  });
}
