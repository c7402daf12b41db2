// The particle generator base on the engine's main system: lists made by the
// list builder and loaded through the resource manager, their entries bound
// to a test generator type inside a 3D effect unit as the unit's build will
// bind them (set-up, joint, particle buffer, seed, reset, restart, work
// buffer), then moved, culled and sorted through the engine's own roads.
#include "engine/effect/generator/cParticleGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sApp.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/support/EngineEffectRoad.h"
#include "tests/support/KxAppScope.h"
#include "tools/builders/EflBuilder.h"

// A generator type whose particles carry `typeSize` bytes and which draws nothing.
class cTestGenerator : public cParticleGenerator {
  KX_DECLARE_DTI(cTestGenerator)
 public:
  // The layout is fixed here from typeSize and extraSize, so a test must set both before the call.
  // A failure of the base set-up skips the layout.
  bool setup(uEffect* unit, u32 entry, u32 serial) override {
    return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(typeSize, extraSize);
  }
  void draw(cDraw*, u32, void*) override {}
  u32 typeSize = sizeof(cParticle) + 16;
  u32 extraSize = 0;
};
KX_DEFINE_DTI(cTestGenerator, cParticleGenerator, 0);

// A 3D effect unit whose generators the tests bind themselves: its own
// build does nothing.
class uChainTestEffect : public uEffect {
  KX_DECLARE_DTI(uChainTestEffect)
 public:
  bool build() override { return true; }
};
KX_DEFINE_DTI(uChainTestEffect, uEffect, 0);

// A 3D effect unit whose draw records, per generator, the sort key of the
// recorder its layer gives and the light record it attached.
class uKeyProbeEffect : public uChainTestEffect {
  KX_DECLARE_DTI(uKeyProbeEffect)
 public:
  void draw(cDraw* draw) override {
    // The draw may come for several contexts; those with either of the low two bits of the
    // viewport index set are not recorded.
    if (!draw || (draw->getViewportIndex() & 3) != 0) return;
    for (size_t i = 0; i < generators.size(); ++i) {
      cPrim* prim = sPrimitive::get()->getPrim(draw, generators[i]->getLayer(), u32(reinterpret_cast<uintptr_t>(this)));
      if (!prim) continue;
      // The recorder's light is cleared first, so that the light read below was attached by this
      // very call and is not left from an earlier user.
      prim->mpLight = nullptr;
      prim->mLightPresent = 0;
      keys[i] = generators[i]->calcDrawPriority(draw, prim);
      light[i] = prim->mLightPresent && prim->mpLight ? prim->mpLight->value : 0;
      // The keys start at 0, which is also a valid result, so this count is what tells a test that
      // a key was really written.
      ++drawn;
    }
  }
  // The pointers are borrowed. They must be cleared before the generators go, and there may be at
  // most eight, the size of the arrays below.
  std::vector<cParticleGenerator*> generators;
  s32 keys[8] = {};
  u32 light[8] = {};
  u32 drawn = 0;
};
KX_DEFINE_DTI(uKeyProbeEffect, uChainTestEffect, 0);

// A unit that a particle may own.
class uOwnedProbe : public cUnit {
  KX_DECLARE_DTI(uOwnedProbe)
};
KX_DEFINE_DTI(uOwnedProbe, cUnit, 0);

namespace {

using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflLifeBlock;
using kxtest::EflMotionBlock;

// Works on a copy of the builder, so the caller's stays unchanged. The caller owns the reference
// it gets back and must release it; a failed load shows as null.
rEffectList* loadList(const EflBuilder& source, const char* path) {
  EflBuilder b = source;
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  return static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path, 2));
}

// Type 14 loads nothing for its draw block and has extra records.
EflEntry entry(EflEmitterBlock emitter, std::optional<EflBlock> draw = std::nullopt, u8 updateMode = 0, u8 life = 1) {
  EflEntry e;
  e.type = 14;
  e.emitter = emitter;
  e.draw = draw;
  e.updateMode = updateMode;
  e.life = life;
  return e;
}

// The generators of a unit's list, one per entry, bound as the unit's build
// binds them; every generator has a joint of its own.
struct Chain {
  uEffect* unit = nullptr;
  std::vector<std::unique_ptr<cTestGenerator>> generators;
  std::vector<cEffectJoint> joints;
  void* buffer = nullptr;
  bool setUp = true, worked = true;

  // Set-up comes first for the whole list because it yields the buffer sizes. One block is then
  // shared out, and the later steps run for one generator after another.
  explicit Chain(uEffect* u, u32 typeSize = sizeof(cParticle) + 16) : unit(u) {
    rEffectList* list = u->getEffectList();
    const u32 n = list ? list->getListNum() : 0;
    // Sized once, before the loop: the generators keep pointers to these joints, and a later
    // resize could move them.
    joints.resize(n);
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) {
      auto g = std::make_unique<cTestGenerator>();
      g->typeSize = typeSize;
      // The call stands left of the &&, so the remaining generators are still set up after one has
      // failed. The line for the work buffers below does the same.
      setUp = g->setup(u, i, i) && setUp;
      g->bindJoint(&joints[i], i);
      total += g->getBufferSize();
      generators.push_back(std::move(g));
    }
    // One block serves the whole chain. With a total of 0 there is no block, and the loop below
    // hands no address to a generator of size 0.
    buffer = total ? kxClassBlockAlloc(uEffect::DTI, total, true) : nullptr;
    u8* at = static_cast<u8*>(buffer);
    for (auto& g : generators) {
      if (g->getBufferSize()) g->setParticleBuffer(at);
      at += g->getBufferSize();
      // The seed must be chosen before the restart, which sets the random indexes back to it.
      g->chooseSeed();
      g->reset();
      g->restart();
      worked = g->createWorkBuffer() && worked;
    }
  }
  ~Chain() {
    generators.clear();  // the generators go before their buffer
    kxClassBlockFree(uEffect::DTI, buffer);
  }
  // at() throws on an index past the list instead of reading beyond it.
  cTestGenerator& operator[](u32 i) { return *generators.at(i); }
};

// Follows mpNext to its end, so the result gives the order of a queue as well as its members. A
// null head gives an empty list.
std::vector<u32> indexes(const cParticle* p) {
  std::vector<u32> out;
  for (; p; p = p->mpNext) out.push_back(p->getIndex());
  return out;
}

class ParticleGeneratorTest : public kxtest::EngineEffectTest {
 protected:
  // A unit in move line 8 playing the list.
  template <class T = uChainTestEffect>
  T* addUnit(const EflBuilder& b, const char* path) {
    rEffectList* list = loadList(b, path);
    EXPECT_NE(list, nullptr);
    auto* u = new T;
    u->setEffectList(list);
    // The test's reference is given up once the unit has the list; the chain later reads the list
    // through the unit.
    if (list) list->release();
    EXPECT_TRUE(sUnit::get()->addUnit(8, u, kxtest::EngineEffectTest::kStaticMask));
    return u;
  }
  // The unit system deletes a killed unit two passes later, which the two frames cover. The
  // pointer must not be used after this call.
  void endUnit(cUnit* u) {
    u->kill();
    frame();
    frame();
  }
};

TEST(GeneratorBlock, RangesAndPairsDrawFromTheCounter) {
  struct Row {
    const char* name;
    u32 range;
    u32 low, high;
  } rows[] = {
      {"base 5, range 3", 5u | 3u << 16, 5, 8},
      {"base 5, range 0", 5u, 5, 5},
      {"the largest range", 0xffffu << 16, 0, 0xffff},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    u32 counter = 0;
    for (u32 k = 0; k < 64; ++k) {
      // The low half of the word is the base and the high half the range, with the upper end
      // included: 5 with a range of 3 gives 5 to 8.
      const u32 v = nGeneratorRandom::drawRange(r.range, &counter);
      EXPECT_GE(v, r.low);
      EXPECT_LE(v, r.high);
    }
    // A draw moves the counter by one even where the range leaves no choice. The draws after it
    // thus use the same counter values whatever the ranges are.
    EXPECT_EQ(counter, 64u);  // also for range 0
  }
  u32 counter = 7;
  // A second value of 0 leaves no spread, so the result is exactly the first value, but the
  // counter still moves on.
  const f32 v = nGeneratorRandom::drawPair(2.0f, 0.0f, &counter);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(counter, 8u);
}

TEST_F(ParticleGeneratorTest, ABlockAtThePayloadsEndReadsZerosPastIt) {
  EflBuilder b;
  // The emitter block is the payload's last: only its first 16 bytes exist.
  EflEntry e;
  e.emitter = EflBlock(16);
  // The flags lie at byte 8 and the capacity at byte 12, both inside the 16 bytes. The fields
  // checked for zero below lie past them, where a plain read would leave the payload.
  e.emitter->u32at(0, ~0u).u32at(4, ~0u).u32at(8, 0x12345678).u16at(12, 7);
  b.entries = {e};
  rEffectList* list = loadList(b, "test\\generator\\short");
  ASSERT_NE(list, nullptr);
  const cEmitterBlock emitter(list->getEmitterBlock(0));
  EXPECT_EQ(emitter.flags(), 0x12345678u);
  EXPECT_EQ(emitter.capacity(), 7u);
  EXPECT_EQ(emitter.cullingOffset(), 0u);
  EXPECT_EQ(emitter.countTrackOffset(), 0u);
  EXPECT_EQ(emitter.seed(0), 0);
  EXPECT_TRUE(emitter.culling().empty());
  // The entry has no motion block. The view of it can still be asked for its collision part, which
  // then reports that it does not exist either.
  const cMotionBlock motion(list->getMotionBlock(0));
  EXPECT_FALSE(motion.exists());
  EXPECT_FALSE(motion.collision().exists());
  list->release();
}

TEST_F(ParticleGeneratorTest, AFreshGeneratorHoldsItsDefaults) {
  cTestGenerator g;
  EXPECT_EQ(g.getType(), cParticleManager::TYPE_NONE);
  EXPECT_EQ(g.getLayer(), 5u);
  EXPECT_EQ(g.getDrawVariant(), 55u);
  EXPECT_EQ(g.getStatus(), 7u);
  // All bits set stands for no entry and no joint, since 0 is a valid index for both.
  EXPECT_EQ(g.getEntryNo(), ~0u);
  EXPECT_EQ(g.getJointIndex(), ~0u);
  EXPECT_EQ(g.getTimeInterpolationRate(), 1.0f);
  EXPECT_EQ(g.getInterpolationWeight(), 256u);
  EXPECT_EQ(g.getParticleVolume(), 2u);
  EXPECT_EQ(g.getOrientWord(), 1ull << 41);
  // The two base classes are registered but cannot be created through their DTI, which gives null
  // for them.
  EXPECT_EQ(cParticleManager::DTI.newInstance(), nullptr);
  EXPECT_EQ(cParticleGenerator::DTI.newInstance(), nullptr);
}

// The settings table exists before the main system, as the application's does.
class ParticleVolumeTest : public ParticleGeneratorTest {
 protected:
  void SetUp() override {
    app = new kxtest::AppScope;
    ParticleGeneratorTest::SetUp();
  }
  void TearDown() override {
    // The reverse of SetUp: the main system goes down while the application's settings still
    // exist.
    ParticleGeneratorTest::TearDown();
    delete app;
  }
  kxtest::AppScope* app = nullptr;
};

// The count is base plus range. Medium reduces from a count of 2 and low from a count of 4: 16
// becomes 16 / 2 + 1 = 9 and 16 / 4 + 1 = 5. Smaller counts keep the full 16.
TEST_F(ParticleVolumeTest, TheEffectVolumeSettingReducesTheCapacity) {
  sApp::Item* volume = sApp::get() ? sApp::get()->findItem("EffectVolume") : nullptr;
  ASSERT_NE(volume, nullptr);
  struct Row {
    const char* name;
    s32 volume;
    u16 base, range;
    u32 flags;
    u32 capacity;
  } rows[] = {
      {"medium, a count of 2", 1, 1, 1, 0, 9},
      {"medium, a count of 1", 1, 1, 0, 0, 16},
      {"low, a count of 4", 0, 2, 2, 0, 5},
      {"low, a count of 3", 0, 2, 1, 0, 16},
      {"low, no reduction asked", 0, 4, 4, cEmitterBlock::FLAG_NO_VOLUME_REDUCTION, 16},
      {"high", 2, 4, 4, 0, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Set before the chain is made, because the capacity is worked out while the generator is set
    // up.
    volume->setInt(r.volume);
    EflBuilder b;
    b.entries = {entry(EflEmitterBlock().capacity(16).countRange(r.base, r.range).flags(r.flags))};
    uEffect* u = addUnit(b, "test\\generator\\volume");
    Chain chain(u);
    EXPECT_EQ(chain[0].getParticleVolume(), u32(r.volume));
    EXPECT_EQ(chain[0].getParticleCapacity(), r.capacity);
    endUnit(u);
  }
  // The setting outlives a row, so it goes back to high, the value that reduces nothing.
  volume->setInt(2);
}

TEST_F(ParticleGeneratorTest, ParticlesComeFromTheFreeQueueInOrder) {
  EflBuilder b;
  b.entries = {entry(EflEmitterBlock().capacity(3)), entry(EflEmitterBlock().capacity(4))};
  uEffect* u = addUnit(b, "test\\generator\\pool");
  Chain chain(u);
  ASSERT_TRUE(chain.setUp);
  cTestGenerator& three = chain[0];
  EXPECT_EQ(indexes(three.getFreeHead()), (std::vector<u32>{0, 1, 2}));
  cParticle* first = three.allocParticle(77);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getIndex(), 0u);
  EXPECT_EQ(first->getSerial(), 77u);
  EXPECT_TRUE(first->inUse());
  // A particle keeps two states, and a new one begins with slot 0 as the current and slot 1 as the
  // previous.
  EXPECT_EQ(first->current(), 0u);
  EXPECT_EQ(first->previous(), 1u);
  ASSERT_NE(three.allocParticle(1), nullptr);
  ASSERT_NE(three.allocParticle(2), nullptr);
  EXPECT_EQ(three.allocParticle(3), nullptr);  // the pool is exhausted

  cTestGenerator& four = chain[1];
  cParticle* p[3];
  for (u32 i = 0; i < 3; ++i) p[i] = four.allocParticle(i);
  // Freeing gives back the next live particle, so that a loop over the live list can go on from
  // there.
  EXPECT_EQ(four.freeParticle(p[1]), p[2]);
  EXPECT_FALSE(p[1]->inUse());
  // A freed particle goes to the end of the queue: index 3, never used so far, comes before index
  // 1 is used again.
  EXPECT_EQ(four.allocParticle(3)->getIndex(), 3u);
  EXPECT_EQ(four.allocParticle(4)->getIndex(), 1u);
  EXPECT_EQ(indexes(four.getLiveHead()), (std::vector<u32>{0, 2, 3, 1}));
  EXPECT_EQ(four.getLiveTail()->getIndex(), 1u);
  // Clear frees every live particle and starts the cycle again.
  four.clear();
  EXPECT_EQ(four.getLiveHead(), nullptr);
  EXPECT_EQ(four.getLiveNum(), 0u);
  // Only the number is checked after a clear, not the order in which the particles returned.
  EXPECT_EQ(indexes(four.getFreeHead()).size(), 4u);
  endUnit(u);
}

TEST_F(ParticleGeneratorTest, LayoutsLayTheAreasAndRefuseWhatDoesNotFit) {
  struct Row {
    const char* name;
    u16 capacity;
    u8 type, updateMode, lifeMode, blockFlags;
    u32 typeSize, extraSize;
    bool ok;
    // Row one: 100 and 20 bytes round up to 112 and 32, a stride of 144, and 4 * 144 = 576 is
    // where the motion area starts. Its 448 bytes lead to 1024, and 64 bytes for the life area
    // give 1088. An offset of 0 for the extra records means that there are none.
    u32 stride, motionOffset, lifeOffset, extraOffset, size;
  } rows[] = {
      {"four particles of update mode 1", 4, 14, 1, 1, 0, 100, 20, true, 144, 576, 1024, 0, 1088},
      {"extra records", 3, 14, 0, 7, 0x84, 96, 0, true, 96, 288, 480, 624, 768},
      {"a type without extra records", 3, 24, 0, 7, 0x84, 96, 0, true, 96, 288, 480, 0, 624},
      {"life mode 0 rounds its area to 16", 3, 14, 7, 0, 0, 16, 0, true, 16, 48, 48, 0, 64},
      {"a type size of 0", 4, 14, 0, 1, 0, 0, 0, false, 0, 0, 0, 0, 0},
      {"a type size past 16 bits", 4, 14, 0, 1, 0, 0xfff1, 0, false, 0, 0, 0, 0, 0},
      {"a stride past 16 bits", 4, 14, 0, 1, 0, 0xff00, 0x100, false, 0, 0, 0, 0, 0},
      {"the largest capacity of large records", 0xffff, 14, 8, 8, 0x84, 0x1000, 0x1000, false, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    b.entries = {entry(EflEmitterBlock().capacity(r.capacity), EflDrawBlock().blockFlags(r.blockFlags), r.updateMode,
                       r.lifeMode)};
    b.entries[0].type = r.type;
    uEffect* u = addUnit(b, "test\\generator\\layout");
    // The generator is used without a chain, since a refused layout must not go on to a buffer. A
    // type size of 0xfff1 is refused because rounding to 16 makes it 0x10000, and 0xff00 + 0x100
    // reaches the same value.
    cTestGenerator g;
    g.typeSize = r.typeSize;
    g.extraSize = r.extraSize;
    EXPECT_EQ(g.setup(u, 0, 0), r.ok);
    if (r.ok) {
      EXPECT_EQ(g.getStride(), r.stride);
      EXPECT_EQ(g.getMotionAreaOffset(), r.motionOffset);
      EXPECT_EQ(g.getLifeAreaOffset(), r.lifeOffset);
      EXPECT_EQ(g.getExtraAreaOffset(), r.extraOffset);
      EXPECT_EQ(g.getBufferSize(), r.size);
    }
    endUnit(u);
  }
  EXPECT_EQ(cParticleGenerator::calcPointDataSize(0, 1), 0u);
  // Two points of mode 3 take 80 bytes each and 144 more, 304 in all.
  EXPECT_EQ(cParticleGenerator::calcPointDataSize(2, 3), 80u * 2 + 144);
  EXPECT_EQ(cParticleGenerator::calcPointDataSize(2, 9), 96u);
}

TEST_F(ParticleGeneratorTest, WorkBuffersByUpdateMode) {
  // The fade record's +Y under a joint turned a quarter about Z.
  const EflDrawBlock dir = EflDrawBlock().blockFlags(0x40).fadeRecord(2, 0, KxVector3(0, 0, 0));
  struct Row {
    const char* name;
    u8 updateMode;
    std::optional<EflBlock> motion;
    std::optional<EflBlock> draw;
    bool ok;
    u32 workSize;
    bool modeWork;
    // The mode after the set-up has looked at the motion block: without a track, mode 1 becomes 9
    // and mode 8 becomes 11. The other rows keep the mode of their entry.
    u32 effectiveMode;
  } rows[] = {
      {"update mode 0", 0, EflMotionBlock(), std::nullopt, true, 0, false, 0},
      {"update mode 5 without a motion block", 5, std::nullopt, std::nullopt, false, 0, false, 5},
      {"update mode 5 without a position track", 5, EflMotionBlock(), std::nullopt, false, 0, false, 5},
      {"update mode 5", 5, EflMotionBlock().start(64), std::nullopt, true, 32, true, 5},
      {"update mode 6", 6, EflMotionBlock(), std::nullopt, true, 32, true, 6},
      {"a chain of three points", 4, EflMotionBlock().chainPoints(3), std::nullopt, true, 320, true, 4},
      {"track-less mode 1", 1, EflMotionBlock().trackless(true), std::nullopt, true, 0, false, 9},
      {"track-less mode 8", 8, EflMotionBlock().trackless(true), std::nullopt, true, 0, false, 11},
      {"a direction record", 6, EflMotionBlock(), dir, true, 80, true, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    EflEntry e = entry(EflEmitterBlock().capacity(2), r.draw, r.updateMode);
    e.motion = r.motion;
    if (e.motion) static_cast<EflMotionBlock&>(*e.motion).workValue(0, 1, 0).workValue(1, 2, 0).workValue(2, 3, 0).workValue(3, 2, 0);
    b.entries = {e};
    uEffect* u = addUnit(b, "test\\generator\\work");
    cTestGenerator g;
    ASSERT_TRUE(g.setup(u, 0, 0));
    cEffectJoint joint;
    joint.mMatrix = KxMatrix::IDENTITY;
    // The matrix rows are the images of the axes: X turns to +Y and Y to -X. The joint must be
    // turned before the work buffer is made, which takes the world direction from it.
    joint.mMatrix.m[0][0] = 0, joint.mMatrix.m[0][1] = 1;
    joint.mMatrix.m[1][0] = -1, joint.mMatrix.m[1][1] = 0;
    g.bindJoint(&joint, 0);
    g.reset();
    g.restart();
    EXPECT_EQ(g.createWorkBuffer(), r.ok);
    EXPECT_EQ(g.getWorkSize(), r.workSize);
    EXPECT_EQ(g.getEffectiveUpdateMode(), r.effectiveMode);
    // A null buffer means failure, so a mode that needs no work data still gets a buffer that is
    // not null.
    EXPECT_EQ(g.getWorkBuffer() != nullptr, r.ok);  // also for size 0
    ASSERT_EQ(g.getModeWork() != nullptr, r.modeWork);
    if (r.modeWork) {
      // The work values of the entry are 1, 2, 3 and 2. The first three are stored multiplied by
      // the fourth, 2, 4 and 6, and the four plain values follow from index 4.
      const f32 want[8] = {2, 4, 6, 0, 1, 2, 3, 2};
      for (u32 k = 0; k < 8; ++k) EXPECT_EQ(g.getModeWork()[k], want[k]) << k;
    }
    if (r.draw) {
      ASSERT_NE(g.getDirRecord(), nullptr);
      const cParticleDirRecord& d = *g.getDirRecord();
      EXPECT_NEAR(d.local.y, 1.0f, 1e-6f);
      // A new record holds the same direction in all its world slots, so no slot starts out unset.
      for (const KxVector3& w : d.world) {
        EXPECT_NEAR(w.x, -1.0f, 1e-6f);
        EXPECT_NEAR(w.y, 0.0f, 1e-6f);
      }
    }
    endUnit(u);
  }
}

// Layer codes 1, 2 and 3 select layers 10, 7 and 4; code 9 and an entry without a draw block end
// up on layer 5, the one a fresh generator has.
TEST_F(ParticleGeneratorTest, ResetTakesTheBlocksIntoTheModeWord) {
  struct Row {
    const char* name;
    std::optional<EflBlock> draw;
    bool textureOmit;
    u32 pass, layer, nibble;
    bool push;
    u32 light;
  } rows[] = {
      {"layer code 1", EflDrawBlock().passMask(0x21).layerCode(1).drawNibble(3).lightValue(9), false, 0x21, 10, 3, false, 9},
      {"layer code 2", EflDrawBlock().passMask(1).layerCode(2).ownership(2), false, 1, 7, 0, true, 0},
      {"layer code 3", EflDrawBlock().passMask(1).layerCode(3), false, 1, 4, 0, false, 0},
      {"another layer code", EflDrawBlock().passMask(1).layerCode(9).lightValue(9), true, 1, 5, 0, false, 0},
      {"no draw block", std::nullopt, false, 0, 5, 0, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    b.entries = {entry(EflEmitterBlock().capacity(1), r.draw)};
    uEffect* u = addUnit(b, "test\\generator\\reset");
    // Must come before the chain, whose reset reads it. In the row with the mode on, the block's
    // light value of 9 reads back as 0.
    u->setTextureOmitMode(r.textureOmit);
    Chain chain(u);
    cTestGenerator& g = chain[0];
    EXPECT_EQ(g.getPassMask(), r.pass);
    EXPECT_EQ(g.getLayer(), r.layer);
    EXPECT_EQ(g.getDrawNibble(), r.nibble);
    EXPECT_EQ((g.getModeWord() & cParticleManager::MODE_PUSH) != 0, r.push);
    EXPECT_EQ(g.getLightValue(), r.light);
    // The hook bit and the orient bits checked below are set just for an entry that has a draw
    // block.
    EXPECT_EQ((g.getStatus() & cParticleManager::STATUS_RESET_HOOK) != 0, r.draw.has_value());
    EXPECT_EQ((g.getOrientWord() >> 16) & 0xfff, r.draw ? 0x664u : 0u);
    endUnit(u);
  }
}

// Life mode 3 holds although its block says no, while the rows for modes 1 and 5 follow the flag.
// A growth of 1 leaves the burst length constant, hence a burst growth of 0.
TEST_F(ParticleGeneratorTest, RestartSetsTheKeepHoldAndTheGrowth) {
  struct Row {
    const char* name;
    u8 lifeMode;
    bool hold;
    f32 growth;
    bool keepHold;
    f32 burstGrowth;
  } rows[] = {
      {"life mode 1 holding", 1, true, 1.0f, true, 0.0f},
      {"life mode 5 not holding", 5, false, 1.0f, false, 0.0f},
      {"life mode 3 always holds", 3, false, -0.5f, true, 6.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    EflEntry e = entry(EflEmitterBlock().capacity(1).burstLength(10, 6).growth(r.growth, 0), std::nullopt, 0, r.lifeMode);
    e.lifeBlock = EflLifeBlock().holdInKeep(r.hold);
    b.entries = {e};
    uEffect* u = addUnit(b, "test\\generator\\restart");
    Chain chain(u);
    EXPECT_EQ(chain[0].getKeepHold(), r.keepHold);
    EXPECT_EQ(chain[0].getBurstGrowth(), r.burstGrowth);
    chain[0].finish(true);  // an immediate finish lets go of the hold
    EXPECT_FALSE(chain[0].getKeepHold());
    endUnit(u);
  }
}

TEST_F(ParticleGeneratorTest, SeedsComeFromTheSeedTable) {
  // Eight random slots; re-seeding in EventMode gives the same seeds again.
  EflBuilder b;
  // A slot of -1 asks for a random seed instead of a fixed one.
  std::vector<s32> randomSlots(8, -1);
  b.entries = {entry(EflEmitterBlock().capacity(1).seeds(8, randomSlots)),
               entry(EflEmitterBlock().capacity(1).seeds(1, {1234, 99})),
               entry(EflEmitterBlock().capacity(1).seeds(0, {4321})),
               // A count past the table: only its eight slots are used.
               entry(EflEmitterBlock().capacity(1).seeds(255, {100, 101, 102, 103, 104, 105, 106, 107}).childWord(7, 7))};
  uEffect* u = addUnit(b, "test\\generator\\seed");
  u->setEventMode(true);
  sEffect* effects = sEffect::get();
  u16 seeds[2][4];
  for (u32 round = 0; round < 2; ++round) {
    // Set again at the start of each round, before the chain draws its seeds. Without this the
    // second round would go on from where the first stopped and its seeds would differ.
    effects->setEventRandomSeed(0x1234);
    Chain chain(u);
    for (u32 i = 0; i < 4; ++i) seeds[round][i] = chain[i].getSeed();
    // Random seeds stay below 4096, while a fixed seed is taken from the table as it is. With a
    // count of 1 only 1234 can be chosen, never the 99 behind it, and a count of 0 still uses the
    // first slot.
    EXPECT_LT(chain[0].getSeed(), 4096);
    EXPECT_EQ(chain[0].getRandomIndex(), chain[0].getSeed());  // restart goes back to the seed
    EXPECT_EQ(chain[0].getRandomIndex2(), chain[0].getSeed());
    EXPECT_EQ(chain[1].getSeed(), 1234);
    EXPECT_EQ(chain[2].getSeed(), 4321);
  }
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(seeds[0][i], seeds[1][i]) << i;
  Chain chain(u);
  // Sixty-four draws give an index past the eight slots a good chance to appear as a seed outside
  // 100 to 107.
  for (u32 k = 0; k < 64; ++k) {
    chain[3].chooseSeed();
    EXPECT_GE(chain[3].getSeed(), 100);
    EXPECT_LE(chain[3].getSeed(), 107);
  }
  endUnit(u);
}

TEST_F(ParticleGeneratorTest, TrackFramesByTimeSource) {
  EflBuilder b;
  b.entries = {entry(EflEmitterBlock().capacity(2))};
  uEffect* u = addUnit(b, "test\\generator\\tracks");
  u->setTimerControlMode(true);
  u->setTimer(40);
  Chain chain(u);
  cTestGenerator& g = chain[0];
  cParticle* p = g.allocParticle(0);
  ASSERT_NE(p, nullptr);
  p->mAge = 9;
  // No frame runs after this, so the counter still has this value when the rows are checked.
  const u32 frameCount = sEffect::get()->getFrameCount();
  struct Row {
    u32 code;
    // Code 0 uses the particle's age of 9 for both frames, code 5 the age and the one before,
    // codes 2 and 3 the unit's timer of 40 and code 4 the effect system's frame count. An emitter
    // has no particle, so codes 0 and 5 give 0 for it.
    u32 frame, last, emitter;
  } rows[] = {
      {0, 9, 9, 0}, {1, 0, 0, 0}, {2, 40, 39, 40}, {3, 40, 39, 40}, {4, frameCount, frameCount ? frameCount - 1 : 0, frameCount},
      {5, 9, 8, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // The time source sits in the top byte of the track header.
    const u32 header = r.code << 24 | 2;
    EXPECT_EQ(g.getTrackFrame(header, p), r.frame);
    EXPECT_EQ(g.getTrackLastFrame(header, p), r.last);
    EXPECT_EQ(g.getEmitterTrackFrame(header), r.emitter);
  }
  endUnit(u);
}

TEST_F(ParticleGeneratorTest, TheBoundaryOfTheViewsEndsPausesOrFinishes) {
  sCamera* cameras = sCamera::get();
  frame();
  auto* camera = kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get());
  ASSERT_NE(camera, nullptr);
  struct Row {
    u32 boundary;
    u32 seen, unseen;
    bool runningUnseen;
    u32 liveUnseen;
  } rows[] = {
      {1, 0, 1, false, 2},
      {2, 0, 2, true, 2},
      {3, 0, 3, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.boundary);
    EflBuilder b;
    b.entries = {entry(EflEmitterBlock().capacity(2).culling(cParticleManager::CULL_SPHERE, KxVector3(), KxVector3(), 10, 0))};
    uEffect* u = addUnit(b, "test\\generator\\boundary");
    u->setBoundaryType(r.boundary);
    u->setDrawView(1);
    u->setModeWord(u->getModeWord() & ~uBaseEffect::MODE_FIRST_STEP);
    Chain chain(u);
    cTestGenerator& g = chain[0];
    EXPECT_EQ(g.getCullingKind(), u32(cParticleManager::CULL_SPHERE));
    // The sphere is placed by its joint, here 700 units in front of the camera set below.
    chain.joints[0].mMatrix.m[3][0] = 0, chain.joints[0].mMatrix.m[3][1] = 200, chain.joints[0].mMatrix.m[3][2] = 0;
    g.allocParticle(0);
    g.allocParticle(1);
    camera->mCameraPos = KxVector3(0, 200, -700);
    camera->mTargetPos = KxVector3(0, 200, 0);
    frame();
    frame();
    EXPECT_EQ(g.checkBoundary(), r.seen);
    EXPECT_TRUE(g.getStatus() & cParticleManager::STATUS_RUNNING);
    // The camera stays where it is and turns round, so the sphere is now behind it.
    camera->mTargetPos = KxVector3(0, 200, -1400);
    frame();
    frame();
    // checkBoundary only names the outcome, and move acts on it. Type 1 stops the generator but
    // keeps its two particles, type 2 leaves it running with both, and type 3 keeps it running but
    // frees them.
    g.move();
    EXPECT_EQ((g.getStatus() & cParticleManager::STATUS_RUNNING) != 0, r.runningUnseen);
    EXPECT_EQ(g.getLiveNum(), r.liveUnseen);
    EXPECT_EQ((g.getStatus() & cParticleManager::STATUS_END) != 0, r.boundary != 1);
    EXPECT_EQ(g.checkBoundary(), r.unseen);  // still out
    endUnit(u);
  }
}

TEST_F(ParticleGeneratorTest, CullingAgainstADrawContext) {
  cDraw draw;
  KxMatrix view, projection;
  // The camera stands at z = 10 and looks toward the origin. A joint at the origin is thus 10 away
  // and in view, while one at z = 40 is 30 behind it.
  view.lookAt(KxVector3{0, 0, 10}, KxVector3{0, 0, 0}, KxVector3{0, 1, 0});
  projection.perspective(1.0f, 100.0f, 1.0f, 1.0f);
  draw.setViewProjection(view, projection, KxRect(0, 0, 320, 240), 10.0f);
  sEffect* effects = sEffect::get();
  // The limits lie on either side of the distance of 10: group 0 culls the joint at the origin and
  // group 1 keeps it.
  effects->setCullingDist(5.0f, 0);
  effects->setCullingDist(1000.0f, 1);
  struct Row {
    const char* name;
    u32 group, boundary, kind;
    bool record;
    KxVector3 at;
    bool culled;
  } rows[] = {
      {"group 8 tests no distance", 8, 1, 0, true, KxVector3(0, 0, 40), false},
      {"group 12 tests no distance either", 12, 1, 0, true, KxVector3(0, 0, 40), false},
      {"beyond group 0's distance", 0, 1, 0, true, KxVector3(0, 0, 0), true},
      {"within group 1's distance", 1, 1, 0, true, KxVector3(0, 0, 0), false},
      {"a sphere in view", 8, 1, cParticleManager::CULL_SPHERE, true, KxVector3(0, 0, 0), false},
      {"a sphere behind the camera", 8, 1, cParticleManager::CULL_SPHERE, true, KxVector3(0, 0, 40), true},
      {"a box behind the camera", 8, 3, cParticleManager::CULL_BOX, true, KxVector3(0, 0, 40), true},
      {"a box in view", 8, 3, cParticleManager::CULL_BOX, true, KxVector3(0, 0, 0), false},
      {"boundary type 2 tests nothing", 8, 2, cParticleManager::CULL_BOX, true, KxVector3(0, 0, 40), false},
      {"too far for the distance", 8, 1, cParticleManager::CULL_DISTANCE, true, KxVector3(0, 0, 0), true},
      {"kind bits without a sub-record", 8, 1, cParticleManager::CULL_SPHERE, false, KxVector3(0, 0, 40), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    // The last argument decides whether the culling sub-record is written. If it is absent, the
    // kind bits alone cull nothing, even behind the camera.
    b.entries = {entry(EflEmitterBlock().capacity(1).culling(r.kind, KxVector3(-1, -1, -1), KxVector3(1, 1, 1), 1.0f,
                                                                1.0f, r.record))};
    uEffect* u = addUnit(b, "test\\generator\\culling");
    u->setCullingGroup(r.group);
    u->setBoundaryType(r.boundary);
    Chain chain(u);
    // The joint is moved after the set-up, which works because the test takes its position at the
    // time of the call.
    chain.joints[0].mMatrix.m[3][0] = r.at.x, chain.joints[0].mMatrix.m[3][1] = r.at.y;
    chain.joints[0].mMatrix.m[3][2] = r.at.z;
    EXPECT_EQ(chain[0].isCulled(&draw), r.culled);
    endUnit(u);
  }
}

TEST_F(ParticleGeneratorTest, DrawPrioritiesFromTheRecorderOfTheDrawPass) {
  struct Row {
    const char* name;
    EflDrawBlock draw;
    s32 bias;
    // Sorting by depth stays within 0 to 32766, and 32767 is kept for what is drawn last. The bias
    // is taken off the key, so a huge positive one ends at 0 and a huge negative one at 32766.
    s32 low, high;
    u32 light;
  } rows[] = {
      {"drawn last", EflDrawBlock().passMask(0xff).drawFlags(0x41), 0, 32767, 32767, 0},
      {"a fixed priority", EflDrawBlock().passMask(0xff).drawFlags(2).fixedPriority(1234), 0, 1234, 1234, 0},
      {"layer 4", EflDrawBlock().passMask(0xff).layerCode(3), 0, 32766, 32766, 0},
      {"by depth, with a light", EflDrawBlock().passMask(0xff).lightValue(0x55), 0, 0x4000, 32766, 0x55},
      {"biased below 0 with flag 0x40", EflDrawBlock().passMask(0xff).drawFlags(0x40), 0x7fffffff, 0, 0, 0},
      {"biased below 0 without it", EflDrawBlock().passMask(0xff), 0x7fffffff, 0, 0, 0},
      {"biased past the top", EflDrawBlock().passMask(0xff), -0x7fffffff, 32766, 32766, 0},
  };
  EflBuilder b;
  for (const Row& r : rows) b.entries.push_back(entry(EflEmitterBlock().capacity(1), r.draw));
  // The bound is the number of rows and must grow with the table. Every unit plays the full list,
  // but only generator i is handed to its draw.
  for (u32 i = 0; i < 7; ++i) {
    SCOPED_TRACE(rows[i].name);
    auto* u = addUnit<uKeyProbeEffect>(b, "test\\generator\\priority");
    u->setDrawDepthBias(rows[i].bias);
    u->setDraw(true);
    u->setDrawMode(1);
    Chain chain(u);
    u->generators = {&chain[i]};
    frame();
    frame();
    // Two rows expect a key of 0, the value the array starts with, so a draw must have happened
    // before the keys mean anything.
    ASSERT_GT(u->drawn, 0u);
    EXPECT_GE(u->keys[0], rows[i].low);
    EXPECT_LE(u->keys[0], rows[i].high);
    EXPECT_EQ(u->light[0], rows[i].light);
    // The unit still runs frames while it ends, and its draw must no longer reach for the
    // generators.
    u->generators.clear();
    endUnit(u);
  }
}

TEST_F(ParticleGeneratorTest, AParticleNeverTouchesAUnitItOwnedOnceItIsGone) {
  EflBuilder b;
  b.entries = {entry(EflEmitterBlock().capacity(2), EflDrawBlock().ownership(1))};
  uEffect* u = addUnit(b, "test\\generator\\owned");
  Chain chain(u);
  cTestGenerator& g = chain[0];
  // The link between particles and units works through this bit, which the ownership value in the
  // draw block sets.
  ASSERT_TRUE(g.getOrientWord() & cParticleGenerator::ORIENT_OWNS_UNITS);
  cParticle* gone = g.allocParticle(0);
  cParticle* alive = g.allocParticle(1);
  auto* a = new uOwnedProbe;
  auto* c = new uOwnedProbe;
  ASSERT_TRUE(sUnit::get()->addUnit(8, a, kxtest::EngineEffectTest::kStaticMask));
  ASSERT_TRUE(sUnit::get()->addUnit(8, c, kxtest::EngineEffectTest::kStaticMask));
  g.setOwnedUnit(gone, a);
  g.setOwnedUnit(alive, c);
  EXPECT_EQ(g.getOwnedUnit(gone), a);
  // The unit system deletes the first unit two passes after its kill.
  a->kill();
  frame();
  frame();
  frame();
  // The particle still refers to the deleted unit, yet the lookup gives null and not a stale
  // pointer. Freeing the particle afterwards must therefore leave that unit alone.
  EXPECT_EQ(g.getOwnedUnit(gone), nullptr);
  g.freeParticle(gone);
  // Freeing a particle kills the live unit it owns.
  g.freeParticle(alive);
  // The kill shows at once, while the unit itself is deleted in a later pass. The check must stay
  // before the next frames, after which the pointer is no longer valid.
  EXPECT_FALSE(c->isAlive());
  frame();
  frame();
  endUnit(u);
}

TEST_F(ParticleGeneratorTest, TheDirectionRecordFollowsTheJointWhenTheTypesCheckIt) {
  struct Row {
    // All rows write the same fade record, and the block flags decide what is read: 0x01 stands
    // for the fade record and 0x40 for its direction record.
    const char* name;
    u8 blockFlags;
    bool uses, hasRecord;
  } rows[] = {
      {"no fade record", 0x00, false, false},
      {"a fade record without a direction record", 0x01, true, false},
      {"a fade record and a direction record", 0x41, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    b.entries = {entry(EflEmitterBlock().capacity(1),
                       EflDrawBlock().blockFlags(r.blockFlags).fadeRecord(2, 0, KxVector3(0, 0, 0)))};
    uEffect* u = addUnit(b, "test\\generator\\direction");
    Chain chain(u);
    cTestGenerator& g = chain[0];
    ASSERT_EQ(g.getDirRecord() != nullptr, r.hasRecord);
    // The joint turns a quarter about Z after the set-up: +Y becomes -X.
    KxMatrix& m = chain.joints[0].mMatrix;
    // The record was made under the joint's earlier matrix, so the new direction can only come
    // from the check below.
    m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;
    // The result tells whether a fade record is in use, not whether a direction was refreshed: the
    // second row gives true without having a direction record.
    EXPECT_EQ(g.checkDirRecord(), r.uses);
    if (r.hasRecord) {
      EXPECT_NEAR(g.getDirRecord()->world[0].x, -1.0f, 1e-6f);
      // Both world slots take the new direction, so neither keeps the one from before the turn.
      EXPECT_NEAR(g.getDirRecord()->world[1].x, -1.0f, 1e-6f);
    }
    endUnit(u);
  }
}

}  // namespace
