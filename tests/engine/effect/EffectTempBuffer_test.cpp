// The draws' work buffer on the unit system's parallel draw pass: each job
// slice writes its own slice of the buffer, never the other's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/effect/sEffect.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"
#include "tests/engine/framework/MainSystemFixture.h"

namespace {

// The first unit drawn in each slice waits until the other slice has drawn
// too, so that both slices really work at once; a pass that runs in one
// slice only fails on the deadline instead of waiting for ever.
std::atomic<bool> gSliceDrew[2];
std::atomic<bool> gSliceTimedOut{false};

class uWorkBufferProbe : public cUnit {
  KX_DECLARE_DTI(uWorkBufferProbe)
 public:
  void draw(cDraw* d) override {
    mSlice = d->getSliceIndex();
    sEffect* effect = sEffect::get();
    u8* work = static_cast<u8*>(effect->getTempBuffer(mSlice, effect->getTempBuffSize()));
    if (!work) return;
    // Fill the whole slice with this unit's mark and read it back.
    std::memset(work, mMark, effect->getTempBuffSize());
    if (mSlice <= 1 && !gSliceDrew[mSlice].exchange(true)) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!gSliceDrew[1 - mSlice].load() && !gSliceTimedOut.load())
        if (std::chrono::steady_clock::now() > deadline)
          gSliceTimedOut = true;
        else
          std::this_thread::yield();
    }
    mIntact = true;
    for (u32 i = 0; i < effect->getTempBuffSize(); ++i)
      if (work[i] != mMark) mIntact = false;
  }
  u8 mMark = 0;
  u32 mSlice = ~0u;
  bool mIntact = false;
};
KX_DEFINE_DTI(uWorkBufferProbe, cUnit, 0);

using EffectTempBufferTest = MainSystemTest;

TEST_F(EffectTempBufferTest, TwoJobSlicesDrawIntoTheirOwnSlices) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one job thread: the pass draws serially";
  gSliceDrew[0] = gSliceDrew[1] = false;
  gSliceTimedOut = false;
  auto* effect = new sEffect;
  auto* units = new sUnit;
  std::vector<uWorkBufferProbe*> probes;
  for (u32 i = 0; i < 16; ++i) {
    auto* u = new uWorkBufferProbe;
    u->mMark = u8(i + 1);
    u->setDrawMode(1);
    ASSERT_TRUE(units->addUnit(i % 4, u, 0));
    probes.push_back(u);
  }
  frame();
  units->update();  // the first pass sets the new units up
  std::vector<cDraw::Tag> tags(256);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewMask(1);
  units->draw(&draw);
  draw.end();
  EXPECT_FALSE(gSliceTimedOut.load()) << "the units drew into one slice only";
  bool both[2] = {false, false};
  for (const uWorkBufferProbe* u : probes) {
    ASSERT_LT(u->mSlice, 2u);
    both[u->mSlice] = true;
    EXPECT_TRUE(u->mIntact) << "unit " << u32(u->mMark) << " in slice " << u->mSlice;
  }
  EXPECT_TRUE(both[0]);
  EXPECT_TRUE(both[1]);
  delete units;
  delete effect;
}

}  // namespace
