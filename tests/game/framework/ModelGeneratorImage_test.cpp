// The bundle's sample shards in the debug viewer on the program's own road:
// the game launched on the bundle, an effect playing a list of four model
// particles in front of the viewer's camera, drawn through their model
// units in the model pass or by the generator itself through the recorder's
// model part draw, and the display ticks executing the frames on Mesa for
// the capture. The shard's own material is near white: only the particles'
// colours, handed to the model units' materials or written by the part draw,
// make it orange.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/cParticleGeneratorModel.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/aViewer.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

// What the viewer's own view saw as it drew the effect: where the world
// goes on the screen, where the particles stood and their colours.
struct ShardsSeen {
  std::mutex lock;
  bool drawn = false;
  KxMatrix screen;
  std::vector<KxVector3> particles;
  std::vector<u32> colours;
};
ShardsSeen gShards;

}  // namespace

// The list in front of the viewer's camera: on its first pass the unit goes
// to the camera's target.
class uViewerShards : public uEffect {
  KX_DECLARE_DTI(uViewerShards)
 public:
  void move() override {
    if (!mPlaced) {
      const sCamera* cameras = sCamera::get();
      if (const auto* camera = cameras ? kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr) {
        mPos = camera->mTargetPos;
        mPlaced = true;
      }
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    const u32 v = draw->getViewportIndex();
    const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(v) : nullptr;
    if (port && v == 0) {
      std::lock_guard<std::mutex> hold(gShards.lock);
      gShards.drawn = true;
      gShards.screen = port->mScreenMatrix;
      gShards.particles.clear();
      gShards.colours.clear();
      const auto* g = static_cast<const cParticleGenerator*>(getGenerator(0));
      for (const cParticle* p = g ? g->getLiveHead() : nullptr; p; p = p->mpNext) {
        gShards.particles.push_back(p->mPos[p->current()]);
        gShards.colours.push_back(static_cast<const cModelParticle*>(p)->colour[p->current()]);
      }
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerShards, uEffect, 0);

namespace {

bool toScreen(const KxMatrix& m, const KxVector3& p, f32* x, f32* y) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  *x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  *y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

void shardsInViewerImage(const char* listPath) {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [listPath] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, listPath, sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerShards;
        ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list, ~0u, ~0u);
        u->setDrawView(1u << 0);
        list->release();
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  ASSERT_GE(bmp.bytes.size(), 54u);
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));
  ASSERT_TRUE(gShards.drawn) << "the viewer's own view drew the unit";
  ASSERT_EQ(gShards.particles.size(), 4u);
  ASSERT_EQ(gShards.colours.size(), 4u);

  auto clear = [&](s32 x, s32 y) {
    const std::array<u8, 3> p = bmp.at(x, y);
    return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
  };
  // The model covers a few pixels around each particle's place, in the
  // particle's colour (opaque, at full intensity).
  for (size_t i = 0; i < gShards.particles.size(); ++i) {
    f32 x = 0, y = 0;
    ASSERT_TRUE(toScreen(gShards.screen, gShards.particles[i], &x, &y));
    const s32 cx = s32(x), cy = s32(y);
    ASSERT_TRUE(cx >= 1 && cy >= 1 && cx + 1 < bmp.w && cy + 1 < bmp.h) << cx << "," << cy;
    const u32 c = gShards.colours[i];
    const s32 want[3] = {s32(c & 0xff), s32(c >> 8 & 0xff), s32(c >> 16 & 0xff)};
    ASSERT_FALSE(want[0] == want[1] && want[1] == want[2]) << "the sample's particles are tinted";
    u32 tinted = 0;
    for (s32 dy = -1; dy <= 1; ++dy)
      for (s32 dx = -1; dx <= 1; ++dx) {
        const std::array<u8, 3> p = bmp.at(cx + dx, cy + dy);
        tinted += std::abs(p[0] - want[0]) <= 2 && std::abs(p[1] - want[1]) <= 2 && std::abs(p[2] - want[2]) <= 2;
      }
    EXPECT_EQ(tinted, 9u) << "the shard at " << cx << "," << cy << " in " << std::hex << c;
  }
  // And the clear colour half way between two neighbouring particles' places and the centre.
  f32 x0 = 0, y0 = 0;
  KxVector3 centre;
  for (const KxVector3& at : gShards.particles) centre = centre + at * 0.25f;
  ASSERT_TRUE(toScreen(gShards.screen, centre, &x0, &y0));
  EXPECT_TRUE(clear(s32(x0), s32(y0))) << "no shard at the ring's centre";
}

TEST(ModelGeneratorImage, TheSampleShardsShowThroughTheirModelUnits) {
  KX_EXPECT_IN_CHILD(shardsInViewerImage("effect\\sample\\shards"));
}

TEST(ModelGeneratorImage, TheSampleShardsShowThroughTheDirectDraw) {
  KX_EXPECT_IN_CHILD(shardsInViewerImage("effect\\sample\\shardsdirect"));
}

}  // namespace
