// The model type on the game's main system: in unit mode every particle
// owns a synchronised model unit in the synchronised-model line that
// follows it, and the generator records nothing; the units die with their
// particles and hide or cull with their owner. The part animation steps the
// shown part of a model of four parts by speed or by a part track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGeneratorModel.h"
#include "engine/effect/uSynchroModel.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sShader.h"
#include "engine/effect/nEffectHelper.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tools/builders/KeyTrackWriter.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

// A unit that counts the packets its draws in viewport 0 added.
class uModelProbeEffect : public uEffect {
  KX_DECLARE_DTI(uModelProbeEffect)
 public:
  void draw(cDraw* draw) override {
    sPrimitive* prims = sPrimitive::get();
    cPrim* prim = prims && draw ? prims->getRecorder(draw->getSliceIndex()) : nullptr;
    const bool mine = prim && (draw->getViewportIndex() & 3) == 0;
    const u32 before = mine ? prim->getList().getTopCount() : 0;
    // The priority the draw leaves shows what its last part sorted by.
    if (mine) draw->setPriority(0x7ffffff);
    uEffect::draw(draw);
    if (mine) priority = u32(draw->getSortWord() >> 5) & 0x7ffffff;
    if (!mine) return;
    ++draws;
    packets += prim->getList().getTopCount() - before;
    // The world rows of the last model part the draw wrote (transposed: column 3 the place).
    const sShader* shader = sShader::get();
    const cDraw::Slot world = shader ? draw->getSlot(shader->mCBWorld) : cDraw::Slot{};
    if (world.value) {
      const auto* rows = static_cast<const f32*>(world.value);
      worldAt = KxVector3(rows[3], rows[7], rows[11]);
    }
    eye = nEffectHelper::getDrawCameraPos(draw);
  }
  u32 draws = 0, packets = 0;
  u32 priority = 0;
  KxVector3 worldAt, eye;
};
KX_DEFINE_DTI(uModelProbeEffect, uEffect, 0);

namespace {

namespace M = nModelParam;
namespace P = nDrawParam;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::KeyTrackWriter;

constexpr const char* kShard = "effect\\sample\\shard";
constexpr const char* kParts = "test\\model\\parts";
constexpr const char* kRanked[2] = {"test\\model\\ranked2", "test\\model\\ranked4"};

// `n` particles born at once, kept for ever.
EflEntry models(const EflDrawBlock& d, u16 n = 3) {
  EflEntry e = kxtest::billboard(EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0),
                                 0, 0);
  e.type = 5;
  e.draw = d;
  return e;
}

EflDrawBlock modelBlock(const char* model, bool units) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_MODEL_PATH, model);
  d.u32at(P::COLOR_A, 0x80204080u).f32at(P::SIZE, 1.0f).f32at(P::SHADER_PARAM, 0.5f);
  for (u32 axis = 0; axis < 3; ++axis) d.f32at(M::SCALE + 8 * axis, 2.0f);
  if (units) d.u16at(cDrawBlock::OWNERSHIP, 1);
  return d;
}

cModelParticle* firstParticle(cParticleGenerator* g) {
  return g ? static_cast<cModelParticle*>(g->getLiveHead()) : nullptr;
}

std::vector<cUnitRef<uSynchroModel>> unitsOf(cParticleGeneratorModel* g) {
  std::vector<cUnitRef<uSynchroModel>> out;
  for (cParticle* p = g ? g->getLiveHead() : nullptr; p; p = p->mpNext) out.emplace_back(g->getParticleModel(p));
  return out;
}

class ModelGeneratorTest : public kxtest::ParticleRoadTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::ParticleRoadTest::SetUp();
  }
  void TearDown() override {
    endUnit(mpUnit);
    if (mpParts) mpParts->release();
    for (rModel* m : mpRanked)
      if (m) m->release();
    for (cResource* m : mpRankedMaterials)
      if (m) m->release();
    kxtest::ParticleRoadTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  cParticleGeneratorModel* start(const EflEntry& e, bool eventMode = false) {
    endUnit(mpUnit);
    auto* u = new uModelProbeEffect;
    mpUnit = u;
    play(kxtest::particleList({e}), [&](uEffect* unit) { unit->setEventMode(eventMode); }, u);
    frame();
    frame();
    return kxCast<cParticleGeneratorModel>(generatorOf(u));
  }
  // A model of four parts 0-3, one primitive each, loaded once under its own path.
  void loadParts() {
    if (mpParts) return;
    kxtest::ModBuilder b = kxtest::ModBuilder::square("shard", 1.0f, 32);
    b.partsNumbers = {0, 1, 2, 3};
    for (u32 i = 1; i < 4; ++i) {
      kxtest::ModPrimitive p = b.primitives[0];
      p.partsNo = i;
      b.primitives.push_back(p);
    }
    std::vector<u8> file = b.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    mpParts = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, kParts, 2));
    ASSERT_NE(mpParts, nullptr);
    ASSERT_EQ(mpParts->mPrimitiveNum, 4u);
  }
  // Shards with a priority byte on their one part and an effect material on
  // layer 2 or 4, each under its own path.
  void loadRanked(u32 priority) {
    for (u32 i = 0; i < 2; ++i) {
      if (mpRanked[i]) continue;
      const u8 white[3] = {255, 255, 255};
      kxtest::MrlMaterial material = kxtest::MrlBuilder::flatColour("shard", 20, white);
      material.className = "nDraw::MaterialNonSkinDecal";
      material.layer = i ? 4 : 2;
      kxtest::MrlBuilder materials;
      materials.addMaterial(material);
      std::vector<u8> bytes = materials.build();
      KxMemoryStream mrl(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      mpRankedMaterials[i] = sResource::get()->loadFromStream(&mrl, &rMaterial::DTI, kRanked[i], 2);
      ASSERT_NE(mpRankedMaterials[i], nullptr);
      kxtest::ModBuilder b = kxtest::ModBuilder::square("shard", 1.0f, 32);
      b.primitives[0].priority = priority;
      std::vector<u8> file = b.build();
      KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
      mpRanked[i] = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, kRanked[i], 2));
      ASSERT_NE(mpRanked[i], nullptr);
    }
  }
  uModelProbeEffect* unit() const { return static_cast<uModelProbeEffect*>(mpUnit); }

  cUnit* mpUnit = nullptr;
  rModel* mpParts = nullptr;
  rModel* mpRanked[2] = {};
  cResource* mpRankedMaterials[2] = {};
  char mRoot[1024] = {};
  bool mHadRoot = false;
};

// ------------------------------------------------------------------ unit mode

TEST_F(ModelGeneratorTest, UnitModeGivesEveryParticleAModelInItsLineAndDrawsNothing) {
  for (const bool event : {false, true}) {
    SCOPED_TRACE(event);
    cParticleGeneratorModel* g = start(models(modelBlock(kShard, true)), event);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isUnitMode());
    EXPECT_EQ(g->getDrawVariant(), u32(cParticleGeneratorModel::VARIANT_UNITS));
    const auto units = unitsOf(g);
    ASSERT_EQ(units.size(), 3u);
    for (const auto& m : units) {
      ASSERT_NE(m.get(), nullptr);
      EXPECT_EQ(m->getMoveLine(), event ? 31u : 30u);
      EXPECT_EQ(m->getOwner(), mpUnit);
      EXPECT_EQ(m->getModel(), g->getEntryRecord()->mpModel);
      EXPECT_EQ(m->getLightNum(), 8u);
    }
    // It stands at its particle, scaled by the 3D scale, faded by the particle's alpha.
    cModelParticle* p = firstParticle(g);
    const uSynchroModel* m = units[0].get();
    EXPECT_NEAR(m->mPos.x, p->mPos[p->current()].x, 1e-3f);
    EXPECT_NEAR(m->mPos.y, p->mPos[p->current()].y, 1e-3f);
    EXPECT_NEAR(m->mScale.x, 2.0f, 1e-4f);
    EXPECT_NEAR(m->mScale.z, 2.0f, 1e-4f);
    EXPECT_NEAR(m->getTransparencyValue(0), 128.0f / 255.0f, 1e-3f);
    // Its material takes the particle's colour times the shader value, and that value.
    if (nDraw::Material* material = m->getMaterial(0)) {
      const KxVector4 c = material->getDiffuseColor();
      EXPECT_NEAR(c.x, 0x80 / 255.0f * 0.5f, 1e-3f);
      EXPECT_NEAR(c.y, 0x40 / 255.0f * 0.5f, 1e-3f);
      EXPECT_NEAR(c.z, 0x20 / 255.0f * 0.5f, 1e-3f);
      EXPECT_NEAR(c.w, 0.5f, 1e-3f);
    } else {
      ADD_FAILURE() << "the shard's unit has no material";
    }
    EXPECT_GT(unit()->draws, 0u);
    EXPECT_EQ(unit()->packets, 0u);
  }
}

TEST_F(ModelGeneratorTest, UnitsDieWithTheirParticlesAndTheirOwnerAndAreReplacedWhenKilledElsewhere) {
  cParticleGeneratorModel* g = start(models(modelBlock(kShard, true)));
  ASSERT_NE(g, nullptr);
  auto units = unitsOf(g);
  ASSERT_EQ(units.size(), 3u);
  // Killed by other code: a new one follows the particle from the next frame.
  units[0]->kill();
  frame();
  const auto again = unitsOf(g);
  ASSERT_NE(again[0].get(), nullptr);
  EXPECT_NE(again[0].get(), units[0].get());
  EXPECT_TRUE(again[0]->isAlive());
  // Freeing a particle kills its unit.
  g->freeParticle(g->getLiveHead());
  EXPECT_FALSE(again[0]->isAlive());
  // Killing the owner kills the rest on their next update.
  units = unitsOf(g);
  cUnitRef<> owner(mpUnit);
  mpUnit->kill();
  mpUnit = nullptr;
  frame();
  frame();
  for (const auto& m : units) EXPECT_TRUE(m.get() == nullptr || !m->isAlive());
}

TEST_F(ModelGeneratorTest, AnOwnerThatDoesNotDrawHidesItsUnitsAliveAndDistanceCullingDropsAViewWithoutCamera) {
  cParticleGeneratorModel* g = start(models(modelBlock(kShard, true)));
  ASSERT_NE(g, nullptr);
  const auto units = unitsOf(g);
  ASSERT_FALSE(units.empty());
  EXPECT_TRUE(units[0]->getTrans());
  mpUnit->setDraw(false);
  frame();
  EXPECT_TRUE(units[0]->isAlive());
  EXPECT_FALSE(units[0]->getTrans());
  mpUnit->setDraw(true);
  // Views 0 and 1 asked for; viewport 1 has no camera.
  mpUnit->setDrawView(3);
  static_cast<uEffect*>(mpUnit)->setCullingGroup(0);
  sEffect::get()->setCullingDist(1.0e6f, 0);
  frame();
  frame();
  EXPECT_TRUE(units[0]->getTrans());
  EXPECT_EQ(units[0]->mDistanceCulling, 1u);
  EXPECT_EQ(units[0]->getDrawView() & 2, 0u);
  EXPECT_EQ(units[0]->getDrawView() & 1, 1u);
}

// ------------------------------------------------------------------ part tables

struct PartCase {
  const char* name;
  u32 mode;     // the part mode word
  f32 start;    // part number base
  f32 speed;
  // The first primitive once the particle made its first step (its birth
  // step keeps the start part), then after each further frame.
  std::vector<u32> shown;
  bool ends = false;  // the frame after those ends the particle
};

TEST_F(ModelGeneratorTest, ThePartStepsBySpeedWrapsStopsOrEndsTheParticle) {
  loadParts();
  const u32 A = M::PART_ANIMATE, L = M::PART_LOOP, B = M::PART_BACKWARDS, E = M::PART_END_REMOVES;
  const PartCase cases[] = {
      {"forwards stops at the last part", A, 1, 1, {2, 3, 3}},
      {"forwards loops", A | L, 2, 1, {3, 0, 1}},
      {"backwards stops at 0", A | B, 2, 1, {1, 0, 0}},
      {"backwards loops", A | B | L, 1, 1, {0, 3, 2}},
      {"backwards ends below 0", A | B | E, 1, 1, {0}, true},
      {"a fraction of 0.15 shows the part above", A | B, 3, 0.85f, {3}},
      {"a fraction of 0.05 shows the truncated part", A | B, 3, 0.95f, {2}},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    EflDrawBlock d = modelBlock(kParts, true);
    d.u32at(M::ORIENT, u32(c.start) << 12).u32at(M::PART_MODE, c.mode).f32at(M::PART_SPEED, c.speed);
    cParticleGeneratorModel* g = start(models(d, 1));
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      if (i) frame();
      ASSERT_EQ(g->getLiveHead(), p);
      EXPECT_EQ(u32(p->packedWord >> 32) & 0xff, c.shown[i]) << "frame " << i;
    }
    frame();
    EXPECT_EQ(g->getLiveHead() == nullptr, c.ends);
  }
}

TEST_F(ModelGeneratorTest, APartTrackSetsThePartEveryFrameOnceAtBirthOrDrivesThePattern) {
  loadParts();
  // The part follows the particle's age, up to the largest part 2.
  auto trackBlock = [&](bool active, bool drivesPattern) {
    EflDrawBlock d = modelBlock(kParts, true);
    KeyTrackWriter t(KeyTrackWriter::FLOAT);
    t.floatKey(0, 0.0f).floatKey(10, 10.0f).generatorBit(!active);
    d.u16at(M::PART_TRACK, u16(d.append(t.build())));
    d.f32at(M::PART_LARGEST, 2.0f).u32at(M::ORIENT, 3u << 12);
    if (drivesPattern) d.u32at(M::TEXTURE_WORD, u32(M::TRACK_DRIVES_PATTERN));
    return d;
  };
  {
    SCOPED_TRACE("active");
    cParticleGeneratorModel* g = start(models(trackBlock(true, false), 1));
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->mParam & cParticleGeneratorModel::PARAM_PART_TRACK);
    for (u32 i = 0; i < 4; ++i) frame();
    EXPECT_FLOAT_EQ(p->part, 2.0f);
    EXPECT_EQ(u32(p->packedWord >> 32) & 0xff, 2u);
  }
  {
    SCOPED_TRACE("inactive");
    cParticleGeneratorModel* g = start(models(trackBlock(false, false), 1));
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    const f32 born = p->part;
    EXPECT_FALSE(p->mParam & cParticleGeneratorModel::PARAM_PART_TRACK);
    for (u32 i = 0; i < 4; ++i) frame();
    EXPECT_FLOAT_EQ(p->part, born);
  }
  {
    SCOPED_TRACE("the track drives the pattern");
    cParticleGeneratorModel* g = start(models(trackBlock(true, true), 1));
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->mParam & cParticleGeneratorModel::PARAM_PART_TRACK);
    EXPECT_FLOAT_EQ(p->part, 3.0f);  // the random range's base
  }
}

TEST_F(ModelGeneratorTest, DirectModeRefusesAModelWithAMaterialThatIsNotAnEffectMaterial) {
  // The parts model has no material file: its materials are the null material.
  loadParts();
  std::vector<u8> file = kxtest::particleList({models(modelBlock(kParts, false), 1)}).build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(
      sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\model\\refused", 2));
  ASSERT_NE(list, nullptr);
  uEffect* refused = sEffect::get()->createEffect();
  refused->setEffectList(list, ~0u, ~0u);
  list->release();
  EXPECT_FALSE(refused->isBuilt());
  delete refused;
  // The shard's one material is of an effect material class.
  cParticleGeneratorModel* g = start(models(modelBlock(kShard, false)));
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->isUnitMode());
  EXPECT_NE(g->getLiveHead(), nullptr);
  EXPECT_EQ(g->getDrawVariant(), u32(cParticleGeneratorModel::VARIANT_PLAIN));
  EXPECT_EQ(g->getParticleModel(g->getLiveHead()), nullptr);
}

TEST_F(ModelGeneratorTest, AFurtherScrollLayerDriftingPastTwoIsBroughtBackInBothStates) {
  EflDrawBlock d = modelBlock(kShard, true);
  // Layer 0 stands still; the one further layer moves U by 0.7 a frame.
  const u32 layer0 = d.append(std::vector<u8>(P::UV_PARAMS_SIZE, 0));
  std::vector<u8> further(M::LAYER_SIZE, 0);
  const f32 rate = 0.7f, factor = 1.0f;
  std::memcpy(&further[M::LAYER_U_RATE], &rate, 4);
  std::memcpy(&further[M::LAYER_FACTOR], &factor, 4);
  const u32 layers = d.append(further);
  d.u16at(M::UV_SCROLL, u16(layer0)).u16at(M::UV_LAYERS, u16(layers)).u32at(M::TEXTURE_WORD, 1u << 24);
  cParticleGeneratorModel* g = start(models(d, 1));
  ASSERT_NE(g, nullptr);
  cModelParticle* p = firstParticle(g);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(u32(p->packedWord & 0xffff), cParticleGeneratorModel::RECORD_SIZE);
  ASSERT_EQ(u32(p->packedWord >> 16) & 0xffff, cParticleGeneratorModel::RECORD_SIZE + 32);
  ASSERT_EQ(u32(p->packedWord >> 40) & 3, 1u);
  const auto* r = reinterpret_cast<const cUvScrollRecord*>(reinterpret_cast<const u8*>(p) +
                                                           cParticleGeneratorModel::RECORD_SIZE + 32);
  u32 mode = 0;
  std::memcpy(&mode, &r->pad, 4);
  EXPECT_EQ(mode, u32(cParticleGeneratorModel::SCROLL_U));
  for (u32 i = 0; i < 12; ++i) {
    frame();
    ASSERT_EQ(g->getLiveHead(), p);
    const f32 cur = r->uv[p->current()][0], prev = r->uv[p->previous()][0];
    EXPECT_NEAR(cur - prev, rate, 1e-4f) << "frame " << i;
    EXPECT_LE(std::max(cur, prev), 2.0f + rate + 1e-4f) << "frame " << i;
    EXPECT_GE(std::min(cur, prev), 0.0f) << "frame " << i;
    EXPECT_EQ(r->uv[0][1], 0.0f);
  }
}

TEST_F(ModelGeneratorTest, TheDirectDrawPlacesTheModelAtTheParticleOrPushesItAlongTheLineOfSight) {
  for (const bool push : {false, true}) {
    SCOPED_TRACE(push);
    EflDrawBlock d = modelBlock(kShard, false);
    if (push) d.u32at(M::PART_MODE, M::PUSH_ALONG_VIEW).f32at(M::PUSH_DISTANCE, 2.0f);
    cParticleGeneratorModel* g = start(models(d, 1));
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    unit()->worldAt = KxVector3(1e9f, 0, 0);
    frame();
    frame();
    // The particles stand still: both states are the same place.
    const KxVector3 at = p->mPos[p->current()];
    ASSERT_EQ(at, p->mPos[p->previous()]);
    KxVector3 want = at;
    if (push) want = at + (at - unit()->eye).normalized() * (2.0f * g->getScale());
    EXPECT_NEAR(unit()->worldAt.x, want.x, 1e-3f);
    EXPECT_NEAR(unit()->worldAt.y, want.y, 1e-3f);
    EXPECT_NEAR(unit()->worldAt.z, want.z, 1e-3f);
    if (push) {
      EXPECT_GT((want - at).length(), 1.0f);
    }
  }
}

TEST_F(ModelGeneratorTest, AnOpaquePartSortsByThePriorityBaseOrOnLayerFourByItsOwnPriorityByte) {
  loadRanked(0x35);
  struct Case {
    u32 layer;  // the material's
    u32 alpha;
    bool ownByte;  // else the recorder's priority base
  } cases[] = {{2, 0xff, false}, {4, 0xff, true}, {4, 0x80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    SCOPED_TRACE(c.alpha);
    EflDrawBlock d = modelBlock(kRanked[c.layer == 4], false);
    d.u32at(P::COLOR_A, c.alpha << 24 | 0x204080u);
    cParticleGeneratorModel* g = start(models(d, 1));
    ASSERT_NE(g, nullptr);
    frame();
    frame();
    ASSERT_GT(unit()->draws, 0u);
    const u32 base = (u32(reinterpret_cast<uintptr_t>(unit())) >> 8) & 0xfff;
    if (c.ownByte) {
      EXPECT_EQ(unit()->priority, 0x35u << 9);
    } else if (c.alpha == 0xff) {
      EXPECT_EQ(unit()->priority, base);
    } else {
      // See-through parts sort by depth, whatever the layer.
      EXPECT_NE(unit()->priority, 0x35u << 9);
      EXPECT_EQ(unit()->priority & 0xfff, base);
      EXPECT_GT(unit()->priority, 0xfffu);
    }
  }
}

TEST_F(ModelGeneratorTest, AColourRandomWithALowByteOfZeroAndBitEightGivesTheTrackPhase256) {
  // A table word the colour may draw: low byte 0, bit 8 set.
  u32 at = 0;
  for (u32 i = 32; i < EFFECT_RANDOM_TABLE_SIZE && !at; ++i)
    if ((gEffectRandomTable[i] & 0x1ff) == 0x100) at = i;
  ASSERT_NE(at, 0u);
  // Red runs from 0 to 255 by the phase: only the phase 256 gives 255. The
  // track is active, so the kept phase is used again every frame.
  KeyTrackWriter t(KeyTrackWriter::COLOR);
  t.colorKey(0, 0xff000000u, 0xff0000ffu);
  // The particle's first randoms come from its seed on: one of the seeds
  // just before the word hands it to the colour.
  bool full = false;
  for (u32 back = 1; back <= 16 && !full; ++back) {
    EflDrawBlock d = modelBlock(kShard, false);
    d.u16at(M::COLOR_TRACK, u16(d.append(t.build())));
    EflEntry e = kxtest::billboard(
        EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0).seeds(
            1, {s32(at - back)}),
        0, 0);
    e.type = 5;
    e.draw = d;
    cParticleGeneratorModel* g = start(e);
    ASSERT_NE(g, nullptr);
    cModelParticle* p = firstParticle(g);
    ASSERT_NE(p, nullptr);
    frame();
    frame();
    full = (p->colour[p->current()] & 0xff) == 0xff;
  }
  EXPECT_TRUE(full) << "no particle took the phase 256 from word " << at;
}

}  // namespace
