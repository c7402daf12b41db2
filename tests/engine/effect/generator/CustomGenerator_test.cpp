// The custom generator on the game's main system: an effect list of one
// custom entry played by a plain unit (the defaults: its particles go in
// their first update and nothing draws) and by a unit of the test's own
// that keeps data of its own per particle, moves it and draws a sprite per
// particle into the recorder of the game camera's draw context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorCustom.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/PacketProbe.h"

namespace {

using C = cParticleGeneratorCustom;

// The unit's own data of one particle: 20 bytes.
struct Own {
  f32 x, y, z;
  u32 steps;
  u32 magic;
};
static_assert(sizeof(Own) == 20);
constexpr u32 kMagic = 0x5eed1234;

// What one frame's draw in viewport 0 recorded: the first corner of each packet.
struct Recorded {
  explicit Recorded(const cPrimPacket& p) : vertices(p.value1) {
    f32 xyz[3];
    std::memcpy(xyz, p.data, sizeof xyz);
    corner = KxVector3(xyz[0], xyz[1], xyz[2]);
  }
  u32 vertices = 0;
  KxVector3 corner;
};

}  // namespace

// Counts the packets its draw into viewport 0 adds; the custom operations
// are the defaults unless `custom` is set.
class uCustomProbeEffect : public kxtest::PacketProbe<Recorded> {
  KX_DECLARE_DTI(uCustomProbeEffect)
};
KX_DEFINE_DTI(uCustomProbeEffect, uEffect, 0);

class uSpriteCustomEffect : public uCustomProbeEffect {
  KX_DECLARE_DTI(uSpriteCustomEffect)
 public:
  u32 getCustomParticleSize(const cEffectPayload&) override { return ownSize; }
  u32 getCustomWorkSize(const cEffectPayload&) override { return workSize; }
  void initCustomParticle(cParticleManager*, cParticle* p, f32 life) override {
    Own* own = ownOf(p);
    *own = Own{p->mPos[p->current()].x, p->mPos[p->current()].y, p->mPos[p->current()].z, 0, kMagic};
    births += life > 0.0f ? 1 : 0;
  }
  bool updateCustomParticle(cParticleManager*, cParticle* p) override {
    Own* own = ownOf(p);
    if (own->magic != kMagic) return false;
    ++own->steps;
    own->x += 10.0f;
    return true;
  }
  void customGeneratorHook(cParticleManager*) override { ++hooks; }
  void drawCustomGenerator(cParticleManager* g, cDraw* draw, u32 alpha, void* work) override {
    sawWork = work != nullptr;
    sPrimitive* prims = sPrimitive::get();
    cPrim* prim = prims ? prims->getPrim(draw, 5, 0) : nullptr;
    if (!prim) return;
    for (cParticle* p = static_cast<cParticleGenerator*>(g)->getLiveHead(); p; p = p->mpNext) {
      const Own* own = ownOf(p);
      cPrimSpriteVertex v[4] = {};
      for (u32 i = 0; i < 4; ++i) {
        v[i].x = own->x + f32(i & 1) * 4.0f;
        v[i].y = own->y + f32(i >> 1) * 4.0f;
        v[i].z = own->z;
        v[i].value = 0xff000000u | 0xffffff;
      }
      prim->addSprite(v, 4, 0, 0, s32(cPrim::SORT_KEY_COMPUTE), alpha, false);
    }
  }
  static Own* ownOf(cParticle* p) { return reinterpret_cast<Own*>(C::getTypeData(p)); }
  u32 workSize = 64;
  u32 ownSize = sizeof(Own);
  u32 births = 0;
  u32 hooks = 0;
  bool sawWork = false;
};
KX_DEFINE_DTI(uSpriteCustomEffect, uCustomProbeEffect, 0);

namespace {

const KxVector3 kAt(0, 200, 0);  // in front of the game camera

// One burst of n particles; `endless`: one particle every other frame for as
// long as the unit plays (the unit then never runs out of moving generators).
kxtest::EflEntry customEntry(u16 n = 3, bool endless = false) {
  kxtest::EflEmitterBlock emitter;
  emitter.capacity(8).baseScale(1, 0).countRange(n, 0).burstLength(1, 0);
  if (endless)
    emitter.interval(1, 0);
  else
    emitter.bursts(1, 0);
  kxtest::EflEntry e = kxtest::billboard(emitter, 0, 0);
  e.type = 16;
  kxtest::EflDrawBlock d;
  d.passMask(1);
  e.draw = d;
  return e;
}

class CustomGeneratorTest : public kxtest::ParticleRoadTest {
 protected:
  void TearDown() override {
    endUnit(mpUnit);
    kxtest::ParticleRoadTest::TearDown();
  }
  template <class T>
  T* start(T* unit, u16 n = 3, bool endless = false) {
    mpUnit = play(kxtest::particleList({customEntry(n, endless)}), [](uEffect* u) { u->mPos = kAt; }, unit);
    return unit;
  }
  uEffect* mpUnit = nullptr;
};

TEST_F(CustomGeneratorTest, DefaultsRemoveEveryParticleAndDrawNothing) {
  auto* u = start(new uCustomProbeEffect, 1, true);
  cUnitRef<> alive(u);
  frame();
  auto* g = kxCast<C>(generatorOf(u));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getDrawVariant(), C::VARIANT);
  // No data of its own: the record is the head, the draw part and the colours.
  EXPECT_EQ(g->getStride(), C::RECORD_SIZE);
  EXPECT_EQ(u->getTempWorkSize(), 0u);
  // Every particle born is visited once, by the update that removes it.
  u32 visited = g->getVisitedNum();
  EXPECT_EQ(g->getLiveNum(), 0u);
  for (u32 i = 0; i < 4; ++i) {
    frame();
    ASSERT_TRUE(alive.get()) << "an emitting generator keeps its unit";
    visited += g->getVisitedNum();
    EXPECT_EQ(g->getLiveNum(), 0u);
  }
  EXPECT_GE(g->getCreateNum(), 2u);
  EXPECT_EQ(visited, g->getCreateNum());
  EXPECT_TRUE(u->drawn);
  EXPECT_TRUE(u->packets.empty());
}

TEST_F(CustomGeneratorTest, UnitKeepsMovesAndDrawsItsOwnParticles) {
  auto* u = start(new uSpriteCustomEffect);
  frame();
  auto* g = kxCast<C>(generatorOf(u));
  ASSERT_NE(g, nullptr);
  // 20 bytes of the unit's own take 32 in the record.
  EXPECT_EQ(g->getStride(), C::RECORD_SIZE + 32);
  EXPECT_GE(u->getTempWorkSize(), 64u);
  frame();
  frame();
  ASSERT_EQ(g->getLiveNum(), 3u);
  EXPECT_EQ(u->births, 3u);
  EXPECT_GT(u->hooks, 0u);
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
    const Own* own = uSpriteCustomEffect::ownOf(p);
    EXPECT_EQ(own->magic, kMagic);
    EXPECT_GT(own->steps, 0u);
    EXPECT_NEAR(own->x, p->mPos[p->current()].x + 10.0f * f32(own->steps), 1e-3f);
  }
  ASSERT_TRUE(u->drawn);
  EXPECT_TRUE(u->sawWork);
  ASSERT_EQ(u->packets.size(), 3u);
  std::vector<Own> owns;
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) owns.push_back(*uSpriteCustomEffect::ownOf(p));
  for (const Recorded& r : u->packets) {
    EXPECT_EQ(r.vertices, 4u);
    bool matched = false;
    for (const Own& o : owns)
      matched |= std::abs(r.corner.x - o.x) < 1e-3f && std::abs(r.corner.y - o.y) < 1e-3f;
    EXPECT_TRUE(matched) << r.corner.x;
  }
}

// The unit's sizes that cannot be had fail the build: a work size above the
// effect system's slice (error bit 28), and own data whose record would not
// fit the layout's 16-bit stride even in 64-bit arithmetic.
TEST_F(CustomGeneratorTest, SizesThatCannotBeHadFailTheBuild) {
  struct Case {
    u32 work, own;
    bool workError;
  };
  const Case cases[] = {
      {sEffect::get()->getTempBuffSize() + 16, sizeof(Own), true},
      {64, 0xfff0u, false},
      {64, 0xffffffffu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    auto* u = new uSpriteCustomEffect;
    u->workSize = c.work;
    u->ownSize = c.own;
    kxtest::EflBuilder b = kxtest::particleList({customEntry()});
    const std::vector<u8> file = b.build();
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    const std::string path = "test\\particle\\customsize" + std::to_string(c.own) + "_" + std::to_string(c.work);
    auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    ASSERT_NE(list, nullptr);
    u->setEffectList(list, ~0u, ~0u);
    list->release();
    EXPECT_FALSE(u->isBuilt());
    EXPECT_EQ(bool(u->getModeWord() & (1u << 28)), c.workError) << std::hex << u->getModeWord();
    delete u;
  }
}

}  // namespace
