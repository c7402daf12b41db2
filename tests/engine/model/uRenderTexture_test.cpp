// The render texture's targets, lists and off-screen pass, recorded on a
// package of the render scene's objects.
#include "engine/model/uRenderTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::ModBuilder;

// A model unit, or a plain unit, that counts its draws.
class CountingModel : public uBaseModel {
 public:
  // Neither draw override calls its base or records anything, so the counter is the sole trace
  // that the pass reached the unit.
  void draw(cDraw*) override { ++draws; }
  int draws = 0;
};
class CountingUnit : public cUnit {
 public:
  void draw(cDraw*) override { ++draws; }
  int draws = 0;
};

// The rows cover all eight combinations of the three flags. The non-linear flag matters just when
// the other two are off, giving 18. Otherwise depth24 picks 9 over 8, and the texture flag alone
// decides between a render target and a render buffer: {true, false, true} gives 8 and a target.
TEST(RenderTextureDepth, TheDepthFormatAndKindFollowTheDepthExtensions) {
  constexpr u32 target = nDraw::TEXMISC_RENDER_TARGET, buffer = nDraw::TEXMISC_RENDER_BUFFER;
  struct Case {
    bool texture, depth24, nonlinear;
    u32 format, misc;
  } cases[] = {
      {false, false, true, 18, buffer},  // only the non-linear depth
      {false, false, false, 8, buffer},  {true, false, false, 8, target}, {false, true, false, 9, buffer},
      {true, true, false, 9, target},    {true, false, true, 8, target},  {false, true, true, 9, buffer},
      {true, true, true, 9, target},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texture << c.depth24 << c.nonlinear);
    const uRenderTexture::DepthChoice d = uRenderTexture::chooseDepth(c.texture, c.depth24, c.nonlinear);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.misc, c.misc);
  }
}

class RenderTextureTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip or a fatal assertion in a called function ends that function alone, so SetUp has to
    // ask for both itself before it goes on to use the scene's objects.
    if (IsSkipped()) return;
    buildWithSceneObjects();
    if (HasFatalFailure()) return;
    resources = new sResource;
    ModBuilder m = ModBuilder::triangle({"quad"});
    std::vector<u8> bytes = m.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(resources->loadFromStream(&stream, &rModel::DTI, "model\\quad", 2));
    ASSERT_NE(model, nullptr);
    eye.mCameraPos = {0, 0, 0};
    eye.mTargetPos = {0, 0, -1};
  }
  // The units go first, while the model they were given and the resource system still exist, and
  // the model is released before the system that loaded it. After a skipped SetUp both resource
  // pointers are still null, which the check and delete allow for.
  void TearDown() override {
    delete units;
    units = nullptr;
    if (model) model->release();
    delete resources;
    SceneFixture::TearDown();
  }
  // With withModel false the unit still enters the list but has no model resource, which is the
  // case the pass has to step over.
  CountingModel* listedModel(uRenderTexture* rt, bool withModel = true) {
    auto* u = add(new CountingModel);
    if (withModel) u->setModel(model);
    rt->addModel(u);
    return u;
  }
  // The "iconRender" branches of one primary pass of the unit, and the
  // clears recorded in them.
  u32 iconBranches(uRenderTexture* rt, u32* clears = nullptr) {
    // The draw keeps the tags of earlier calls, so counting starts from here; otherwise a second
    // call in the same test would count the first one's branches again.
    const u32 before = draw.getTagNum();
    draw.beginBranch(1, "Primary Scene");
    rt->draw(&draw);
    draw.endBranch();
    u32 found = 0, cleared = 0;
    scan(draw.getTags() + before, draw.getTagNum() - before, false, &found, &cleared);
    if (clears) *clears = cleared;
    return found;
  }
  // A branch record holds its own tag array, so the search recurses. Once an "iconRender" branch
  // is entered, inside stays true for everything nested below it, and clears recorded elsewhere in
  // the primary pass are not counted.
  static void scan(const cDraw::Tag* tags, u32 n, bool inside, u32* found, u32* cleared) {
    for (u32 i = 0; i < n; ++i) {
      const void* record = tags[i].record;
      if (cDraw::kindOf(record) == cDraw::KIND_CLEAR && inside) ++*cleared;
      if (cDraw::kindOf(record) != cDraw::KIND_BRANCH) continue;
      const auto* b = static_cast<const cDraw::BranchCommand*>(record);
      // A branch may have no name, and strcmp must not be given a null pointer.
      const bool icon = b->name && std::strcmp(b->name, "iconRender") == 0;
      *found += icon;
      scan(b->tags, b->count, inside || icon, found, cleared);
    }
  }

  sResource* resources = nullptr;
  rModel* model = nullptr;
  uFreeCamera eye;
};

TEST_F(RenderTextureTest, ItMakesItsSquareTargetsAndKeepsOutOfTheViewports) {
  auto* rt = add(new uRenderTexture);
  ASSERT_NE(rt->getColorTexture(), nullptr);
  ASSERT_NE(rt->getDepthTexture(), nullptr);
  ASSERT_NE(rt->getFrameBuffer(), nullptr);
  EXPECT_EQ(rt->getSize(), 512u);
  for (const nDraw::Texture* t : {rt->getColorTexture(), rt->getDepthTexture()}) {
    EXPECT_EQ(t->getWidth(), 512u);
    EXPECT_EQ(t->getHeight(), 512u);
    EXPECT_EQ(t->getLevels(), 1u);
  }
  EXPECT_EQ(rt->getColorTexture()->getFormat(), 1u);
  EXPECT_EQ(rt->getColorTexture()->getMisc(), u32(nDraw::TEXMISC_RENDER_TARGET));
  EXPECT_EQ(rt->getDrawView(), 8u);
  // This machine's device picks by its own extensions.
  const cGLDevice* device = cGLDevice::get();
  ASSERT_NE(device, nullptr);
  // The expected format is worked out from the current device's capabilities, since a fixed number
  // would hold on some machines and not on others.
  const uRenderTexture::DepthChoice d = uRenderTexture::chooseDepth(
      device->hasCap(GLCAP_DEPTH_TEXTURE), device->hasCap(GLCAP_DEPTH24), device->hasCap(GLCAP_DEPTH_NONLINEAR));
  EXPECT_EQ(rt->getDepthTexture()->getFormat(), d.format);
}

TEST_F(RenderTextureTest, TheDeviceItIsMadeOnChoosesTheDepthTarget) {
  cGLDevice* real = cGLDevice::get();
  struct Case {
    const char* extensions;
    u32 format, misc;
  } cases[] = {{"GL_NV_depth_nonlinear", 18, nDraw::TEXMISC_RENDER_BUFFER},
               {"GL_OES_depth_texture GL_OES_depth24", 9, nDraw::TEXMISC_RENDER_TARGET},
               {"", 8, nDraw::TEXMISC_RENDER_BUFFER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions);
    cGLDevice injected;
    cGLDevice::ProbeInput in;
    in.extensions = c.extensions;
    in.maxTextureSize = 4096;
    ASSERT_TRUE(injected.probe(in));
    // The injected device is current just while the constructor runs, which is when the depth
    // format is chosen. It is a local of this loop, so the real device has to be back before the
    // iteration ends, and the assertion that can leave the test early stands before the switch.
    cGLDevice::setCurrent(&injected);
    auto* rt = new uRenderTexture;
    cGLDevice::setCurrent(real);
    EXPECT_EQ(rt->getDepthTexture()->getFormat(), c.format);
    EXPECT_EQ(rt->getDepthTexture()->getMisc(), c.misc);
    // The unit was never added to the unit system, so the test deletes it itself.
    delete rt;
  }
}

TEST_F(RenderTextureTest, ThePassDrawsTheListsThroughItsOwnCameraOrViewportZeros) {
  auto* rt = add(new uRenderTexture);
  CountingModel* listed = listedModel(rt);
  CountingModel* empty = listedModel(rt, false);  // no model resource: skipped
  auto* prim = add(new CountingUnit);
  rt->addPrimitive(prim);
  rt->addModel(nullptr);
  rt->addPrimitive(nullptr);
  // Null entries are refused when added, whereas the unit without a model resource is counted: two
  // models, one primitive.
  EXPECT_EQ(rt->getModelNum(), 2u);
  EXPECT_EQ(rt->getPrimitiveNum(), 1u);

  // Without any camera the pass is left out and the texture keeps its picture.
  EXPECT_EQ(iconBranches(rt), 0u);
  EXPECT_EQ(listed->draws, 0);

  // A camera on viewport 0 is enough for the pass to run when the unit has none of its own.
  camera->setViewportCamera(0, &eye);
  u32 clears = 0;
  EXPECT_EQ(iconBranches(rt, &clears), 1u);
  EXPECT_EQ(clears, 1u);
  EXPECT_EQ(listed->draws, 1);
  EXPECT_EQ(empty->draws, 0);
  EXPECT_EQ(prim->draws, 1);

  uFreeCamera own;
  rt->setCamera(&own);
  rt->setCamera(nullptr);  // ignored
  EXPECT_EQ(rt->getCamera(), &own);
  // With viewport 0 empty again, the branch counted next can come just from the unit's own camera,
  // which also shows that the null passed above did not replace it.
  camera->setViewportCamera(0, nullptr);
  EXPECT_EQ(iconBranches(rt), 1u);
  EXPECT_EQ(listed->draws, 2);
}

TEST_F(RenderTextureTest, DeadUnitsAreNeverDrawnAndLeaveTheListsAtTheNextMove) {
  camera->setViewportCamera(0, &eye);
  auto* rt = add(new uRenderTexture);
  CountingModel* killed = listedModel(rt);
  CountingModel* deleted = listedModel(rt);
  CountingModel* alive = listedModel(rt);
  auto* prim = add(new CountingUnit);
  auto* prim2 = add(new CountingUnit);
  rt->addPrimitive(prim);
  rt->addPrimitive(prim2);

  // Two kinds of death are covered: a killed unit still exists in memory with its state changed,
  // while a deleted one is gone, so the list must not follow a plain pointer to it.
  killed->kill();
  prim->kill();
  units->removeUnit(deleted);
  delete deleted;  // the owner forgot to take it out
  // No move has run since the deaths, so the draw itself has to pass over the dead entries.
  EXPECT_EQ(iconBranches(rt), 1u);
  EXPECT_EQ(killed->draws, 0);
  EXPECT_EQ(alive->draws, 1);
  EXPECT_EQ(prim->draws, 0);
  EXPECT_EQ(prim2->draws, 1);

  // Called directly instead of through a frame of the unit system, so the shrinking lists are the
  // work of this move: three models become one and two primitives become one.
  rt->move();
  EXPECT_EQ(rt->getModelNum(), 1u);
  EXPECT_EQ(rt->getPrimitiveNum(), 1u);
}

TEST_F(RenderTextureTest, AKillReleasesTheTargetsAndEndsThePass) {
  camera->setViewportCamera(0, &eye);
  auto* rt = add(new uRenderTexture);
  listedModel(rt);
  rt->kill();
  EXPECT_EQ(rt->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(rt->getColorTexture(), nullptr);
  EXPECT_EQ(rt->getDepthTexture(), nullptr);
  EXPECT_EQ(rt->getFrameBuffer(), nullptr);
  // Viewport 0 still has its camera here, so a missing camera cannot be the reason for the absent
  // pass.
  EXPECT_EQ(iconBranches(rt), 0u);

  // A fixed unit is not killed, but its targets still go.
  auto* fixed = add(new uRenderTexture);
  fixed->setFix(true);
  fixed->kill();
  EXPECT_EQ(fixed->getBeFlag(), u32(cUnit::STATE_ACTIVE));
  EXPECT_EQ(fixed->getColorTexture(), nullptr);
}

}  // namespace
