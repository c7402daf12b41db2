// Writes the seed timelines of the emotion scope's background fuzz target
// with the timeline builder: an empty one, one effect unit on a list the
// root lacks, and one with a second unit and a value track on it.
#include <string>
#include <vector>

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/rScheduler.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SdlBuilder.h"

namespace {

std::string timeline(u32 units, u32 frames) {
  using S = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(frames);
  for (u32 i = 0; i < units; ++i) {
    const u32 u = b.addTrack(S::TRACK_UNIT, "fx" + std::to_string(i), 13, uEffect::DTI.getId());
    b.addValueKey<u8>(b.addTrack(S::TRACK_BOOL, "SchedulerMode", u), 0, S::KEY_CONSTANT, 1);
    b.addResourceKey(b.addTrack(S::TRACK_RESOURCE, "mpEffectList", u), 0, rEffectList::DTI.getId(), "effect\\none");
    if (i == 1) b.addValueKey<f32>(b.addTrack(S::TRACK_F32, "mSpeed", u), 5, S::KEY_LINEAR, 2.0f);
  }
  return b.build();
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "timeline", [] {
    return std::vector<std::string>{timeline(0, 10), timeline(1, 120), timeline(2, 30)};
  });
}
