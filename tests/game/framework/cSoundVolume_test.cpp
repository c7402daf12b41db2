// The sound layer's fading volume: milliseconds of a 30-frames-per-second
// clock, advanced by the real delta time, and its 12-byte record.
#include "game/framework/cSoundVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "game/framework/SoundSaveRecord.h"

namespace {

// Frames until the fade is at its target (the float steps may leave a last
// millionth that the next update snaps), and whether it stepped evenly.
struct FadeRun {
  u32 frames;
  bool linear;
};
// Counts the updates until the value is within a millionth of its target and compares each change
// with step times delta. It stops at 1000 updates, so a fade that never arrives shows up as a
// wrong count and not as an endless loop.
FadeRun runToTarget(cSoundVolume& v, f32 delta) {
  FadeRun r{0, true};
  f32 last = v.get();
  const f32 step = v.getStep();
  while (std::fabs(v.get() - v.getTarget()) > 1e-6f && r.frames < 1000) {
    v.update(delta);
    ++r.frames;
    // The update that lands on the target is left out, because it may be cut short to end there
    // exactly.
    if (v.get() != v.getTarget() && std::fabs((v.get() - last) - step * delta) > 1e-5f) r.linear = false;
    last = v.get();
  }
  return r;
}

}  // namespace

TEST(SoundVolume, AFadeTakesItsTimeInThirtiethsOfASecondOfGameTime) {
  struct Case {
    f32 from, to;
    u32 ms;
    f32 delta;
    u32 frames;
  };
  // The count is ms * 30 / 1000 / delta, whatever the distance: 1000 ms is 30 frames, or 15 when
  // each update counts for 2, and 100 ms is 3.
  const Case cases[] = {
      {1.0f, 0.5f, 1000, 1.0f, 30}, {1.0f, 0.5f, 1000, 2.0f, 15}, {0.0f, 1.0f, 100, 1.0f, 3},
      {0.5f, 1.0f, 3000, 1.0f, 90}, {1.0f, 0.0f, 0, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " " << c.ms << "ms delta " << c.delta);
    cSoundVolume v;
    // A time of 0 places the starting value without a fade, so the timed set after it begins from
    // there.
    v.set(c.from, 0);
    v.set(c.to, c.ms);
    if (c.ms == 0) {
      EXPECT_EQ(v.get(), c.to) << "at once";
      EXPECT_EQ(v.getStep(), 0.0f);
      continue;
    }
    const FadeRun r = runToTarget(v, c.delta);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_TRUE(r.linear);
    // One more update removes the rounding left over, which is why the value can now be compared
    // exactly.
    v.update(c.delta);
    EXPECT_EQ(v.get(), c.to);
    EXPECT_EQ(v.getStep(), 0.0f) << "the step ends with the fade";
  }
}

TEST(SoundVolume, ANewFaderIsFullWithNoFadeAndAFinishedFadeStays) {
  cSoundVolume v;
  EXPECT_EQ(v.get(), 1.0f);
  EXPECT_EQ(v.getStep(), 0.0f);
  EXPECT_EQ(v.getTarget(), 0.0f);
  v.update(3.0f);
  EXPECT_EQ(v.get(), 1.0f) << "no step, no change, whatever the target";
}

TEST(SoundVolume, TheRecordCarriesAFadeInProgressAndRefusesNonNumbers) {
  cSoundVolume a;
  a.set(0.0f, 1000);
  for (int i = 0; i < 10; ++i) a.update(1.0f);
  u8 rec[cSoundVolume::RECORD_SIZE];
  a.save(rec);
  EXPECT_EQ(kxReadF32(rec), a.get());
  EXPECT_EQ(kxReadF32(rec + 4), a.getStep());
  EXPECT_EQ(kxReadF32(rec + 8), 0.0f);

  cSoundVolume b;
  ASSERT_TRUE(b.load(rec));
  // The fade was 30 frames long and 10 had passed before the save, so 20 remain.
  EXPECT_EQ(runToTarget(b, 1.0f).frames, 20u) << "the fade goes on where it was";

  // Spoils each of the three words in turn. A refused load must leave the fader as new, with no
  // part of the record taken over.
  for (u32 at : {0u, 4u, 8u}) {
    SCOPED_TRACE(at);
    u8 bad[cSoundVolume::RECORD_SIZE];
    std::memcpy(bad, rec, sizeof bad);
    kxWrite32(bad + at, 0x7fc00000u);  // NaN
    cSoundVolume c;
    EXPECT_FALSE(c.load(bad));
    EXPECT_EQ(c.get(), 1.0f);
    EXPECT_EQ(c.getStep(), 0.0f);
  }
}

TEST(SoundSaveRecordInit, TheEmptyRecordLeavesTheFadersAndStreamPositionsAlone) {
  u8 r[SoundSaveRecord::SIZE];
  // The fill pattern makes any byte that init does not write recognisable afterwards.
  std::memset(r, 0xAB, sizeof r);
  SoundSaveRecord::init(r);
  // Pairs of byte offset and expected word. 0x3f800000 is the float 1.0, and ~0u reads as -1 when
  // taken as signed.
  const std::pair<u32, u32> words[] = {
      {0, 2},    {4, ~0u},   {8, 0x3f800000u},  {16, 2},  {20, ~0u}, {24, 0x3f800000u},
      {32, 159}, {36, ~0u},  {40, 0x3f800000u}, {44, 159}, {48, ~0u}, {52, 0x3f800000u},
      {128, 0},  {132, 0},   {136, 0},          {140, 0},  {144, 0},  {148, ~0u},
      {152, 159}, {156, ~0u},
  };
  for (const auto& [at, v] : words) EXPECT_EQ(kxRead32(r + at), v) << at;
  for (u32 at : {12u, 28u}) EXPECT_EQ(kxRead32(r + at), 0xABABABABu) << "stream position " << at;
  for (u32 at = SoundSaveRecord::VOLUME_OFFSET; at < SoundSaveRecord::KINDS; ++at) EXPECT_EQ(r[at], 0xAB) << at;
}
