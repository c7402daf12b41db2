// A textured line on the real road: a 3D effect unit plays a list made by
// the list builder with one type-3 entry on the bundle's grey plate, the
// main system records it on the stepped clock and Mesa executes the frame;
// the back buffer read back shows the line where the camera sees it, its
// colour running from the first colour to the second through the plate's
// grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/sRender.h"
#include "tests/engine/effect/generator/PacketProbe.h"
#include "tests/engine/render/FramePixelsTestSupport.h"

class uTexlinePixelsProbe : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uTexlinePixelsProbe)
};
KX_DEFINE_DTI(uTexlinePixelsProbe, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace T = nTexlineParam;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

constexpr f32 kHalf = 150.0f;  // the line runs from -kHalf to +kHalf along X
constexpr u32 kPoints = 5;

// Red to blue (linear gradient) on the plate, opaque, alpha blended.
EflEntry lineEntry() {
  EflDrawBlock d;
  d.passMask(1);
  d.u8at(3, 1);  // alpha blending
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, 0xff0000ffu).u32at(P::COLOR_B, 0xff0000ffu);
  d.u32at(T::SECOND_COLOR_A, 0xffff0000u).u32at(T::SECOND_COLOR_B, 0xffff0000u);
  d.u32at(T::LINE, LINE_RIGID | kPoints << 8 | 1u << 24);
  for (u32 k = 0; k < 3; ++k) d.f32at(T::SHAPE_PARAMS + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
  d.u32at(T::SHAPE_PARAMS + nLineParam::RIGID_MODE, 6u << 8);
  for (u32 i = 0; i < kPoints; ++i) {
    const u32 q = T::SHAPE_PARAMS + nLineParam::RIGID_POINTS + 16 * i;
    d.f32at(q, -kHalf + 2.0f * kHalf * f32(i) / f32(kPoints - 1)).f32at(q + 4, 0.0f).f32at(q + 8, 0.0f);
  }
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\plate").path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
  EflEntry e = kxtest::billboard(EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0), 0, 0);
  e.type = 3;
  e.updateMode = 7;
  e.draw = d;
  return e;
}

using TexlinePixelsTest = kxtest::ProbeDrawTest<uTexlinePixelsProbe>;

// Where the game camera puts a world point in a w x h back buffer, from the top left.
KxVector2 onScreen(const KxVector3& at, s32 w, s32 h) {
  const uCamera* camera = sCamera::get()->getViewport(0)->getCamera();
  const KxMatrix m = camera->getViewMatrix() * camera->getProjectionMatrix();
  f32 c[4];
  for (u32 j = 0; j < 4; ++j) c[j] = at.x * m.m[0][j] + at.y * m.m[1][j] + at.z * m.m[2][j] + m.m[3][j];
  return KxVector2((c[0] / c[3] + 1) * 0.5f * f32(w), (1 - c[1] / c[3]) * 0.5f * f32(h));
}

// The brightest pixel within two rows of (x, y): the line is one pixel wide.
const u8* lineAt(const std::vector<u8>& px, s32 w, s32 h, const KxVector2& at) {
  const s32 x = s32(at.x), y0 = s32(at.y);
  const u8* best = nullptr;
  for (s32 y = std::max(y0 - 2, 0); y <= std::min(y0 + 2, h - 1); ++y) {
    const u8* p = kxtest::pixelFromTop(px, w, h, x, y);
    if (!best || p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
  }
  return best;
}

TEST_F(TexlinePixelsTest, TheLineRunsFromTheFirstToTheSecondColourThroughThePlatesGrey) {
  uTexlinePixelsProbe* u = drawn(lineEntry());
  ASSERT_EQ(u->packets.size(), 1u);
  ASSERT_EQ(u->packets[0].kind, 1u);
  s32 w = 0, h = 0;
  const std::vector<u8> px = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
  ASSERT_GT(w, 0);
  ASSERT_NE(sCamera::get()->getViewport(0)->getCamera(), nullptr);
  // Along the line, away from its ends: red to blue, each at the plate's half.
  for (const f32 t : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
    SCOPED_TRACE(t);
    const KxVector2 at = onScreen(kxtest::kProbeAt + KxVector3(-kHalf + 2 * kHalf * t, 0, 0), w, h);
    ASSERT_TRUE(at.x >= 0 && at.x < f32(w) && at.y >= 2 && at.y < f32(h - 2)) << at.x << "," << at.y;
    const int want[3] = {int(128 * (1 - t)), 0, int(128 * t)};
    EXPECT_TRUE(kxtest::pixelNear(lineAt(px, w, h, at), at.x, at.y, want, 6));
  }
  // Nothing above or below it.
  const KxVector2 mid = onScreen(kxtest::kProbeAt, w, h);
  const int black[3] = {0, 0, 0};
  for (const s32 dy : {-8, 8})
    EXPECT_TRUE(kxtest::pixelNear(kxtest::pixelFromTop(px, w, h, s32(mid.x), s32(mid.y) + dy), mid.x, mid.y + dy, black, 2));
}

}  // namespace
