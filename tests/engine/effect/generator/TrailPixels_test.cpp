// A trail on the real road: a 3D effect unit plays a list made by the list
// builder with one type-26 entry pinned to a joint that a position track
// carries along +X, the main system records it on the stepped clock and Mesa
// executes the frame; the back buffer read back shows the ribbon behind the
// particle on the bundle's grey plate, its alpha falling toward the tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGeneratorTrail.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/sRender.h"
#include "tests/engine/effect/generator/PacketProbe.h"
#include "tests/engine/render/FramePixelsTestSupport.h"

class uTrailPixelsProbe : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uTrailPixelsProbe)
};
KX_DEFINE_DTI(uTrailPixelsProbe, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace T = nTrailParam;
using G = cParticleGeneratorTrail;
using kxtest::EflBlock;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

// White on the plate, alpha blended; no hold and a fade-out of 40 frames, so
// that the alpha falls from the head to the tail.
EflEntry trailEntry() {
  EflDrawBlock d;
  d.passMask(1);
  d.u8at(3, 1);  // alpha blending
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, 0xffffffffu).u32at(P::COLOR_B, 0xffffffffu);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\plate");
  d.u16at(T::CAPACITY, 16).u16at(T::TRAIL, u16(T::TIMING << 8)).u16at(T::INTERVAL, 2);
  d.f32at(T::LENGTH_SCALE, 1.0f).f32at(T::WIDTH, 12.0f);
  d.u32at(T::RECORD_TIME, 0).u32at(T::HOLD, 0).u32at(T::FADE_OUT, 40);
  EflEntry e;
  e.type = 26;
  e.emission = 0;
  e.life = 0;
  e.updateMode = 0;  // pinned to its joint
  // Endless bursts into a pool of one: it keeps recording.
  e.emitter = EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(0, 0);
  e.draw = d;
  return e;
}

// A joint that a position track carries from x = -150 to +150 over 60 frames.
EflBlock movingJoint() {
  EflBlock rec = kxtest::particleJoint();
  const u32 at = rec.append(kxtest::KeyTrackWriter(kxtest::KeyTrackWriter::VECTOR3)
                                .vectorKey(0, KxVector3(-150, 0, 0))
                                .vectorKey(60, KxVector3(150, 0, 0))
                                .build());
  rec.u16at(nEffectJointRecord::TRACKS + 2, u16(at));
  return rec;
}

KxVector2 onScreen(const KxVector3& at, s32 w, s32 h) {
  const uCamera* camera = sCamera::get()->getViewport(0)->getCamera();
  const KxMatrix m = camera->getViewMatrix() * camera->getProjectionMatrix();
  f32 c[4];
  for (u32 j = 0; j < 4; ++j) c[j] = at.x * m.m[0][j] + at.y * m.m[1][j] + at.z * m.m[2][j] + m.m[3][j];
  return KxVector2((c[0] / c[3] + 1) * 0.5f * f32(w), (1 - c[1] / c[3]) * 0.5f * f32(h));
}

// The brightest red within three rows of the point: the ribbon is a few pixels wide.
int brightness(const std::vector<u8>& px, s32 w, s32 h, const KxVector2& at) {
  int best = 0;
  for (s32 y = std::max(s32(at.y) - 3, 0); y <= std::min(s32(at.y) + 3, h - 1); ++y)
    best = std::max(best, int(kxtest::pixelFromTop(px, w, h, s32(at.x), y)[0]));
  return best;
}

using TrailPixelsTest = kxtest::BundleParticleTest;

TEST_F(TrailPixelsTest, TheRibbonLiesBehindTheParticleItsAlphaFallingTowardTheTail) {
  kxtest::EflBuilder b;
  b.entries = {trailEntry()};
  b.joints = {movingJoint()};
  auto* u = new uTrailPixelsProbe;
  mpUnit = play(b, [&](uEffect* unit) { unit->mPos = kxtest::kProbeAt; }, u);
  for (u32 i = 0; i < 40; ++i) frame();
  ASSERT_EQ(u->packets.size(), 1u);
  EXPECT_EQ(u->packets[0].kind, 2u);
  const auto* g = static_cast<const cParticleGeneratorTrail*>(generatorOf(u));
  ASSERT_NE(g, nullptr);
  const auto* p = static_cast<const cTrailParticle*>(g->getLiveHead());
  ASSERT_NE(p, nullptr);
  const KxVector3 head = p->mPos[p->current()], tail = G::worldPoints(p)[0];
  ASSERT_GT(head.x - tail.x, 100.0f) << "the trail reaches back behind its particle";
  s32 w = 0, h = 0;
  const std::vector<u8> px = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
  ASSERT_GT(w, 0);
  auto along = [&](f32 t) {
    const KxVector3 at(head.x + (tail.x - head.x) * t, head.y, head.z);
    return onScreen(at, w, h);
  };
  int last = 256;
  for (const f32 t : {0.15f, 0.45f, 0.75f}) {
    SCOPED_TRACE(t);
    const KxVector2 at = along(t);
    ASSERT_TRUE(at.x >= 0 && at.x < f32(w) && at.y >= 3 && at.y < f32(h - 3)) << at.x << "," << at.y;
    const int v = brightness(px, w, h, at);
    EXPECT_GT(v, 4) << "the ribbon shows there";
    EXPECT_LT(v, last) << "dimmer than nearer the head";
    last = v;
  }
  // Ahead of the particle there is nothing.
  EXPECT_LE(brightness(px, w, h, onScreen(KxVector3(head.x + 40, head.y, head.z), w, h)), 2);
}

}  // namespace
