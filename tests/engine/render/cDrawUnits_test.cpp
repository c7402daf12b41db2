// The unit system's parallel draw pass records through the draw context's
// slices on the job threads; the merged list holds every unit's draw once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/framework/cUnit.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/MfxBuilder.h"

namespace {

// Slices that have drawn. The first unit drawn in each slice waits until the
// other slice has drawn too, so that a pass that really runs on both job
// threads always fills both slices (a unit would otherwise be done before the
// other thread woke). A pass that draws into one slice only fails on the
// deadline instead of waiting for ever.
std::atomic<bool> gSliceDrew[2];
std::atomic<bool> gSliceTimedOut{false};

class uDrawProbe : public cUnit {
  KX_DECLARE_DTI(uDrawProbe)
 public:
  void draw(cDraw* d) override {
    d->setPriority(mId);
    d->setInputLayout(sShader::get()->getHandle("IAPos"));
    d->setTechnique(sShader::get()->getHandle("TSet"), 0);
    if (d->beginDraw()) d->draw(mId, 0);
    d->endDraw();
    mSlice = d->getSliceIndex();
    if (mSlice > 1 || gSliceDrew[mSlice].exchange(true)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gSliceDrew[1 - mSlice].load() && !gSliceTimedOut.load())
      if (std::chrono::steady_clock::now() > deadline)
        gSliceTimedOut = true;
      else
        std::this_thread::yield();
  }
  u32 mId = 0;
  u32 mSlice = ~0u;
};
KX_DEFINE_DTI(uDrawProbe, cUnit, 0);

class UnitDrawTest : public MainSystemTest {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    MainSystemTest::SetUp();
    render = new sRender;
    kxtest::MfxBuilder b;
    b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
    const u32 vs = b.addFunction(kxtest::passThroughVertex("VS", "Position"));
    kxtest::MfxTechnique t;
    t.name = "T";
    t.vertexShader = vs;
    t.fragmentShader = b.addFunction(kxtest::whiteFragment("FS"));
    b.addTechniqueSet("TSet", {t});
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    shader->setup(&package);
    units = new sUnit;
  }
  void TearDown() override {
    delete units;
    delete shader;
    delete render;
    MainSystemTest::TearDown();
  }
  std::vector<u8> file;
  rShader package;
  sShader* shader = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
};

TEST_F(UnitDrawTest, TheParallelDrawPassMergesEverySlice) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one job thread: the pass draws serially";
  gSliceDrew[0] = gSliceDrew[1] = false;
  gSliceTimedOut = false;
  constexpr u32 kUnits = 200;
  std::vector<uDrawProbe*> probes;
  for (u32 i = 0; i < kUnits; ++i) {
    auto* u = new uDrawProbe;
    u->mId = kUnits - i;  // recorded in reverse priority
    u->setDrawMode(1);
    ASSERT_TRUE(units->addUnit(i % 4, u, 0));
    probes.push_back(u);
  }
  frame();
  units->update();  // the first pass sets the new units up
  std::vector<cDraw::Tag> tags(4096);
  cDraw draw;
  render->beginFrame();
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewMask(1);
  units->draw(&draw);
  ASSERT_EQ(draw.getTagNum(), kUnits);
  EXPECT_EQ(draw.getDroppedCount(), 0u);
  draw.end();
  for (u32 i = 0; i < kUnits; ++i)
    ASSERT_EQ(static_cast<const cDraw::DrawCommand*>(draw.getTags()[i].record)->count, i + 1);
  EXPECT_FALSE(gSliceTimedOut.load()) << "the units drew into one slice only";
  bool both[2] = {false, false};
  for (const uDrawProbe* u : probes)
    if (u->mSlice < 2) both[u->mSlice] = true;
  EXPECT_TRUE(both[0]);
  EXPECT_TRUE(both[1]);
}

}  // namespace
