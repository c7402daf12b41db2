// The draw set-up of the generators in the unit's own draw on Mesa: the
// entry's textures bound on the real recorder of the draw context, the
// distance level of detail measured from the viewer of a turned camera,
// the shift of point-like particles with the unit's origin, the per-frame
// direction copy and the culling shapes handed to particles' model units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

// A unit that notes, after its draw in viewport 0, what its first generator
// left on the recorder of the draw context.
class uDrawProbeEffect : public uEffect {
  KX_DECLARE_DTI(uDrawProbeEffect)
 public:
  // The defaults stand for a unit that has not drawn yet: drawn is false, and a level of ~0u
  // matches no row of the tables below. The record and the parameter are copies, so a test can
  // read them after the recorder has gone on to other draws.
  struct Seen {
    bool drawn = false;
    u32 textureIndex = 0;
    cPrimTexRecord record{};
    bool params = false;
    cPrim::ParamEntry param{};
    u32 lod = ~0u;
  };
  // The base draw must come first, since the probe reads the state that draw leaves set on the
  // recorder of the same slice. With one entry in the list that state belongs to the generator
  // read here; a second one drawn after it could replace it.
  void draw(cDraw* draw) override {
    uEffect::draw(draw);
    auto* g = static_cast<cParticleGenerator*>(getGenerators());
    sPrimitive* prims = sPrimitive::get();
    cPrim* prim = prims && draw ? prims->getRecorder(draw->getSliceIndex()) : nullptr;
    // The game camera's view only.
    if (!g || !prim || !g->isAlive(draw) || (draw->getViewportIndex() & 3) != 0) return;
    // Reached only past the early return, so true means that a live generator, a recorder and the
    // right view were there. The tests assert it before they look at the other fields.
    seen.drawn = true;
    seen.textureIndex = prim->mTextureIndex;
    if (const cPrimTexRecord* r = prims->getTexHandleManager()->getRecord(prim->mTextureIndex)) seen.record = *r;
    seen.params = prim->mParamPresent && prim->mpTexture2Param;
    // Followed only when the recorder marks the parameter as present and the pointer is not null;
    // otherwise param stays as it was, and seen.params says not to read it.
    if (seen.params) seen.param = *static_cast<const cPrim::ParamEntry*>(prim->mpTexture2Param);
    seen.lod = g->getLodMask(draw);
  }
  Seen seen;
};
KX_DEFINE_DTI(uDrawProbeEffect, uEffect, 0);

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr const char* kSpark = "effect\\sample\\spark";

// Capacity 16 leaves room for the n particles of the one burst. Kind 6 gives level 0 at both
// distances tried below, so by default distance does not thin the particles out.
EflEntry sparks(const EflDrawBlock& d, u16 n = 4, u32 lodKind = 6) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0).childWord(0, lodKind),
      0, 0);
  e.draw = d;
  return e;
}

// Each number picks a slot of DRAW_TEXTURE_PATH, and the slots given all take the same path. A
// slot left out gets no path, which is how a row decides what there is to bind.
EflDrawBlock textured(std::vector<u32> slots) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_ANIM_PATH, kSpark);
  for (u32 s : slots) d.path(nEffectList::DRAW_TEXTURE_PATH[s], kSpark);
  return d;
}

u64 word(const void* p) { return u64(reinterpret_cast<uintptr_t>(p)); }

class GeneratorDrawTest : public kxtest::ParticleRoadTest {
 protected:
  // The old root is saved before it is replaced, and the bundle folder is set before the base
  // set-up runs, so that whatever the base loads is looked up there.
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::ParticleRoadTest::SetUp();
  }
  // Undoes SetUp in reverse: the unit ends while the engine of the base fixture still stands, and
  // the root goes back last. Tests that keep their unit in a local variable leave mpUnit null and
  // end that unit themselves.
  void TearDown() override {
    endUnit(mpUnit);
    kxtest::ParticleRoadTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  // Ends the unit of the row before, so that a table loop has one probe playing at a time. The new
  // unit is kept in mpUnit for the next call or TearDown to end; callers must not end it.
  uDrawProbeEffect* probe(const EflBuilder& b, const std::function<void(uEffect*)>& before = nullptr) {
    endUnit(mpUnit);
    auto* u = new uDrawProbeEffect;
    mpUnit = play(b, before, u);
    return u;
  }
  // Null when there is no camera system or when the camera of viewport 0 is not a uFreeCamera, so
  // callers check it before they move it.
  uFreeCamera* camera() {
    sCamera* cameras = sCamera::get();
    return cameras ? kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr;
  }
  uEffect* mpUnit = nullptr;
  char mRoot[512] = {};
  bool mHadRoot = false;
};

// The first word of the record adds up from the bound textures: 1 for texture 0, 4 more for
// texture 1 and 8 more for texture 2, so all three give 13. The parameter comes with texture 2
// alone, and the omit mode brings everything back to 1.
TEST_F(GeneratorDrawTest, TheEntrysTexturesAreBoundOnTheDrawContextsRecorder) {
  struct Row {
    const char* name;
    std::vector<u32> slots;
    bool omit;
    u64 kind;
    bool params;
  } rows[] = {
      {"texture 0", {0}, false, 1, false},
      {"textures 0 and 1", {0, 1}, false, 5, false},
      {"textures 0 and 2", {0, 2}, false, 9, true},
      {"all three", {0, 1, 2}, false, 13, true},
      {"all three omitted", {0, 1, 2}, true, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uDrawProbeEffect* u = probe(particleList({sparks(textured(r.slots))}),
                                [&](uEffect* e) { e->setTextureOmitMode(r.omit); });
    ASSERT_NE(u, nullptr);
    frame();
    frame();
    const uDrawProbeEffect::Seen seen = u->seen;
    ASSERT_TRUE(seen.drawn);
    EXPECT_NE(seen.textureIndex, 0u);
    const rEffectList::cEntryResource* record = generatorOf(u)->getEntryRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(seen.record.word[0], r.kind);
    EXPECT_EQ(seen.record.word[1], word(record->mpTexture[0]));
    // Words 2 and 3 hold textures 1 and 2. An unbound one must read 0, also when the entry names
    // it but the omit mode is on.
    for (u32 i = 1; i < 3; ++i) {
      const bool bound = !r.omit && std::find(r.slots.begin(), r.slots.end(), i) != r.slots.end();
      EXPECT_EQ(seen.record.word[1 + i], bound ? word(record->mpTexture[i]) : 0) << i;
    }
    EXPECT_EQ(seen.record.word[4], 0u);
    EXPECT_EQ(seen.params, r.params);
    if (r.params) {
      EXPECT_EQ(seen.param.a, record->mValue1);
      EXPECT_EQ(seen.param.b, record->mValue2);
      EXPECT_EQ(seen.param.value, record->mValue3);
    }
  }
}

TEST_F(GeneratorDrawTest, TheLevelOfDetailFollowsTheViewerOfATurnedCamera) {
  uFreeCamera* cam = nullptr;
  frame();
  cam = camera();
  ASSERT_NE(cam, nullptr);
  // The unit stands away from the world origin, so a distance measured from the origin instead of
  // from the camera would not fit the rows.
  const KxVector3 at(600, 200, 900);
  // Default bands: 2,000 and 5,000; kind 0 gives levels 0, 1, 3 and kind 6 none.
  struct Row {
    u32 kind;
    f32 distance;
    u32 lod;
  } rows[] = {{0, 1000, 0}, {0, 3000, 1}, {0, 6000, 3}, {3, 1000, 3}, {6, 1000, 0}, {6, 6000, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.kind << " at " << r.distance);
    uDrawProbeEffect* u = probe(particleList({sparks(textured({0}), 4, r.kind)}), [&](uEffect* e) { e->mPos = at; });
    ASSERT_NE(u, nullptr);
    // Looking along -X at the unit: a quarter turn about Y.
    cam->mCameraPos = at + KxVector3(r.distance, 0, 0);
    // Camera and unit differ in X alone. A depth taken along the world's Z would be 0 in each row
    // and give the nearest level, so the rows at 3,000 and 6,000 need the turned view.
    cam->mTargetPos = at;
    frame();
    frame();
    ASSERT_TRUE(u->seen.drawn);
    EXPECT_EQ(u->seen.lod, r.lod);
  }
  cam->mCameraPos = KxVector3(0, 200, -700);
  cam->mTargetPos = KxVector3(0, 200, 0);
}

// A particle is hidden when its index shares a bit with the mask. Levels 0, 1 and 3 thus keep all,
// every second and every fourth record; mask 4 hides none of these, as indices 0-3 lack that bit.
TEST(GeneratorDrawLod, ParticlesAreHiddenByTheirRecordIndex) {
  struct Row {
    u32 mask;
    std::vector<bool> hidden;  // records 0-3
  } rows[] = {{0, {false, false, false, false}},
              {1, {false, true, false, true}},
              {3, {false, true, true, true}},
              {4, {false, false, false, false}}};
  for (const Row& r : rows) {
    for (u32 i = 0; i < 4; ++i) {
      cParticle p{};
      p.mState = i;
      EXPECT_EQ(cParticleGenerator::isHiddenByLod(&p, r.mask), r.hidden[i]) << r.mask << " " << i;
    }
  }
}

TEST_F(GeneratorDrawTest, ShiftingTheOriginMovesBothStatesOfEveryParticle) {
  uEffect* u = play(particleList({sparks(textured({0}), 3)}));
  frame();
  cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  std::vector<KxVector3> was;
  // Two positions are noted per particle, so three particles give six. The second walk relies on
  // the same list order, which holds because no frame runs in between.
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) was.insert(was.end(), {p->mPos[0], p->mPos[1]});
  ASSERT_EQ(was.size(), 6u);
  u->shiftOrigin(KxVector3(10, -20, 30), KxVector3());
  u32 k = 0;
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
    for (const KxVector3& v : p->mPos) {
      EXPECT_FLOAT_EQ(v.x, was[k].x + 10);
      EXPECT_FLOAT_EQ(v.y, was[k].y - 20);
      EXPECT_FLOAT_EQ(v.z, was[k].z + 30);
      ++k;
    }
  }
  endUnit(u);
}

// (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The zero vector has no length to divide by and
// must come out as zeros, not as NaN.
TEST_F(GeneratorDrawTest, DirectionsAreCopiedNormalisedAndAZeroOneStaysZero) {
  uEffect* u = play(particleList({sparks(textured({0}), 2)}));
  frame();
  cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  cParticle* a = g->getLiveHead();
  ASSERT_TRUE(a && a->mpNext);
  reinterpret_cast<cParticleMotion*>(g->getMotionRecord(a))->mDir = KxVector3(0, 3, 4);
  reinterpret_cast<cParticleMotion*>(g->getMotionRecord(a->mpNext))->mDir = KxVector3();
  // The two slots: the billboard's shape states.
  auto* b = static_cast<cBillboardParticle*>(a);
  // cacheDirections takes a byte offset from the start of the particle and writes two slots of 16
  // bytes there, three components and a zero.
  const u32 at = u32(reinterpret_cast<u8*>(&b->shape) - reinterpret_cast<u8*>(b));
  g->cacheDirections(at);
  auto slot = [&](cParticle* p, u32 s) {
    f32 v[4];
    std::memcpy(v, reinterpret_cast<u8*>(p) + at + 16 * s, sizeof v);
    return std::vector<f32>(v, v + 4);
  };
  for (u32 s = 0; s < 2; ++s) {
    const std::vector<f32> one = slot(a, s), zero = slot(a->mpNext, s);
    EXPECT_FLOAT_EQ(one[1], 0.6f);
    EXPECT_FLOAT_EQ(one[2], 0.8f);
    EXPECT_EQ(one[3], 0.0f);
    EXPECT_EQ(zero, std::vector<f32>(4, 0.0f));
  }
  endUnit(u);
}

TEST_F(GeneratorDrawTest, TheVolumeRecordComesFromTheListOrTheGenerator) {
  const KxVector3 lo(-1, -2, -3), hi(4, 5, 6);
  struct Row {
    const char* name;
    // True puts the culling data in the list's linked record and leaves the emitter block without
    // any; false does the opposite. What comes back can therefore have one source only.
    bool list;
    u32 kinds;
    bool written;
    u32 flags;
  } rows[] = {
      {"generator sphere", false, cParticleManager::CULL_SPHERE, true, cVolumeRecord::POINT_VALID},
      {"generator box and distance", false, cParticleManager::CULL_BOX | cParticleManager::CULL_DISTANCE, true,
       cVolumeRecord::SEGMENT_VALID | cVolumeRecord::VALUE_VALID},
      {"generator without culling", false, 0, false, 0},
      {"list sphere and box", true, nEffectHelper::CULL_SPHERE | nEffectHelper::CULL_BOX, true,
       cVolumeRecord::POINT_VALID | cVolumeRecord::SEGMENT_VALID},
      {"list distance", true, nEffectHelper::CULL_DISTANCE, true, cVolumeRecord::VALUE_VALID},
  };
  const KxVector3 at(100, 0, 50);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflEmitterBlock emitter =
        EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0);
    if (!r.list) emitter.culling(r.kinds, lo, hi, 7.0f, 49.0f);
    EflEntry e = billboard(emitter, 0, 0);
    e.draw = textured({0});
    EflBuilder b = particleList({e});
    if (r.list) {
      EflBlock linked(16);
      // Ten floats make the 40 bytes: both corners padded to four floats each, then the radius 7
      // and the distance 49. The linked record finds them by the offset that append returns.
      std::vector<u8> values(40, 0);
      const f32 v[10] = {lo.x, lo.y, lo.z, 0, hi.x, hi.y, hi.z, 0, 7.0f, 49.0f};
      std::memcpy(values.data(), v, sizeof v);
      const u32 offset = linked.append(values);
      // Boundary type 1 (bits 16-19) beside the kinds and the draw view.
      linked.u32at(nEffectList::LINKED_VIEW, r.kinds | 1u << 16 | 1u).u16at(8, u16(offset));
      linked.u8at(nEffectList::LINKED_FLAGS, 2);
      b.linkedRecord = linked;
    }
    uEffect* u = play(b, [&](uEffect* unit) { unit->mPos = at; });
    ASSERT_NE(u, nullptr);
    frame();
    cParticleGenerator* g = generatorOf(u);
    ASSERT_NE(g, nullptr);
    cVolumeRecord out;
    EXPECT_EQ(g->getVolumeRecord(&out), r.written);
    if (!r.written) {
      endUnit(u);
      continue;
    }
    // The flags word is shared: the low 24 bits say which shapes are valid, the top byte carries
    // the unit's boundary type.
    EXPECT_EQ(out.flags & 0xffffff, r.flags);
    EXPECT_EQ(out.flags >> 24, u->getBoundaryType());
    // Shapes from the list are placed at the unit, shapes from the generator at its emitter. For
    // the list at (100, 0, 50) the box runs from x = 99 to z = 56 in the two values checked.
    const KxVector3 origin = r.list ? u->mPos : g->getEmitterPos();
    if (r.flags & cVolumeRecord::POINT_VALID) {
      EXPECT_FLOAT_EQ(out.point.x, origin.x);
      EXPECT_FLOAT_EQ(out.radius, 7.0f);
    }
    if (r.flags & cVolumeRecord::SEGMENT_VALID) {
      EXPECT_FLOAT_EQ(out.segment[0].x, origin.x + lo.x);
      EXPECT_FLOAT_EQ(out.segment[1].z, origin.z + hi.z);
    }
    if (r.flags & cVolumeRecord::VALUE_VALID) {
      EXPECT_FLOAT_EQ(out.value, 49.0f);
    }
    endUnit(u);
  }
}

}  // namespace
