// The effect system's settings, setters and queries.
#include "engine/effect/sEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/effect/uSimpleEffect.h"
#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/nDrawMaterialSkin.h"
#include "game/framework/sAppEffect.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/support/KxAppScope.h"
#include "tests/support/KxChildProcess.h"

namespace {

// A missing name is recorded as a failure with the name in the message, but the null pointer is
// still returned. EXPECT is needed because gtest's ASSERT macros cannot be used in a function that
// returns a value.
KxProperty* listed(KxPropertyList& list, const char* name) {
  KxProperty* p = list.findProperty(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

// The table is the complete list in registration order, so a property added to the system needs a
// row at the same position here.
TEST(sEffect, ListsItsPropertiesInOrderWithTheirTypes) {
  sEffect effect;
  KxPropertyList list;
  effect.registerProperties(&list);
  struct Row {
    const char* name;
    u16 type;
  };
  const Row expected[] = {
      {"mKillNoMin", KX_PROP_U32},       {"mKillNoMax", KX_PROP_U32},
      {"mExclusionTrait", KX_PROP_U32},  {"mLifeRateCurveFlag", KX_PROP_BOOL},
      {"mChildUnitLevel", KX_PROP_U32},  {"mHMLDist", KX_PROP_RANGEF},
      {"mHMMDist", KX_PROP_RANGEF},      {"mHHMDist", KX_PROP_RANGEF},
      {"mLMHDist", KX_PROP_RANGEF},      {"mMMHDist", KX_PROP_RANGEF},
      {"mMHHDist", KX_PROP_RANGEF},      {"mDefaultLODType", KX_PROP_U32},
      {"mCullDist", KX_PROP_F32},        {"mLensFlareScale", KX_PROP_F32},
      {"mFogEnable", KX_PROP_BOOL},      {"mEffectFps", KX_PROP_F32},
      {"mEffectFpsEnable", KX_PROP_BOOL}, {"EventRandomSeed", KX_PROP_U32},
      {"mTempBuffSize", KX_PROP_U32},    {"mDefaultSizeAdjustType", KX_PROP_U32},
      {"mDefaultScreenSize", KX_PROP_SIZE}, {"mOcclusionParticleDraw", KX_PROP_BOOL},
      {"mForceVec", KX_PROP_VECTOR3},    {"mForceDir", KX_PROP_VECTOR3},
      {"mForcePower", KX_PROP_F32},      {"mWindMove", KX_PROP_BOOL},
      {"mWindDeltaTimeActive", KX_PROP_BOOL}, {"mWindDeltaTime", KX_PROP_F32},
      {"mWind", KX_PROP_CLASS},
  };
  // The count is asserted first so that the loop cannot ask the list for an entry past its end.
  ASSERT_EQ(list.getCount(), std::size(expected));
  for (u32 i = 0; i < std::size(expected); ++i) {
    const KxProperty* p = list.getProperty(i);
    EXPECT_STREQ(p->getName(), expected[i].name);
    EXPECT_EQ(p->getType(), expected[i].type) << expected[i].name;
  }
  // The mask keeps the two lowest flag bits and both have to be set; the other flags of these two
  // properties are not checked.
  EXPECT_EQ(listed(list, "mTempBuffSize")->getFlags() & 3, 3);
  EXPECT_EQ(listed(list, "mDefaultScreenSize")->getFlags() & 3, 3);

  // The defaults as the list shows them.
  EXPECT_EQ(listed(list, "mKillNoMin")->getU32(), 1u);
  EXPECT_EQ(listed(list, "mChildUnitLevel")->getU32(), 2u);
  EXPECT_EQ(listed(list, "mDefaultLODType")->getU32(), 6u);
  EXPECT_EQ(listed(list, "EventRandomSeed")->getU32(), 0x19700709u);
  EXPECT_EQ(listed(list, "mTempBuffSize")->getU32(), 0x8000u);
  EXPECT_EQ(listed(list, "mDefaultSizeAdjustType")->getU32(), 3u);
  EXPECT_EQ(listed(list, "mDefaultScreenSize")->getSize(), (KxSize{320, 480}));
  EXPECT_EQ(listed(list, "mForceDir")->getVector3(), KxVector3::UNIT_Z);
  EXPECT_EQ(listed(list, "mWindDeltaTime")->getF32(), 1.0f);
  EXPECT_EQ(listed(list, "mEffectFps")->getF32(), 60.0f);  // no main system
  EXPECT_TRUE(listed(list, "mFogEnable")->getBool());
  EXPECT_TRUE(listed(list, "mOcclusionParticleDraw")->getBool());
  EXPECT_EQ(effect.getEffectVolume(), u32(sEffect::VOLUME_HIGH));  // no settings system: not registered
  // A band reads as start and length, so {2000, 3000} runs from 2000 to a far edge at 5000. The
  // LOD level test relies on these two edges.
  for (const char* band : {"mHMLDist", "mHMMDist", "mHHMDist", "mLMHDist", "mMMHDist", "mMHHDist"})
    EXPECT_EQ(listed(list, band)->getRangeF(), (KxRangeF{2000, 3000})) << band;
}

TEST(sEffect, BandsShowStartAndLengthAndTheCullingTableKeepsSquares) {
  sEffect effect;
  KxPropertyList list;
  effect.registerProperties(&list);
  KxProperty* band = listed(list, "mLMHDist");
  // Start 100 and length 50 put the edges at 100 and 150. Distance 99 is still near (level 3), 149
  // is the last whole step in the middle (level 1), and 150 already counts as far (level 0).
  band->setRangeF({100, 50});
  EXPECT_EQ(band->getRangeF(), (KxRangeF{100, 50}));
  EXPECT_EQ(effect.getLODLevel(sEffect::LOD_LMH, 99), 3u);
  EXPECT_EQ(effect.getLODLevel(sEffect::LOD_LMH, 149), 1u);
  EXPECT_EQ(effect.getLODLevel(sEffect::LOD_LMH, 150), 0u);
  // A negative length stores a far end before the near one; it reads back ordered.
  band->setRangeF({100, -40});
  // 100 with length -40 stores the ends 100 and 60. Reading sorts them, so the start is 60 and the
  // length 40.
  EXPECT_EQ(band->getRangeF(), (KxRangeF{60, 40}));

  KxProperty* cull = listed(list, "mCullDist");
  ASSERT_TRUE(cull->isArray());
  EXPECT_EQ(cull->getArrayCount(), 8u);
  const f32 defaults[8] = {20000, 15000, 10000, 5000, 4000, 3000, 2000, 1000};
  for (u32 i = 0; i < 8; ++i) {
    // The index selects which element the next getF32() or setF32() works on, so it has to be set
    // before each access.
    cull->setIndex(i);
    EXPECT_EQ(cull->getF32(), defaults[i]);
    // The squares can be compared without a tolerance: each product, such as 15000 * 15000 =
    // 225000000, is exactly representable as a float.
    EXPECT_EQ(effect.getCullingDistSq(i), defaults[i] * defaults[i]);
  }
  cull->setIndex(3);
  // A write through the property has to refresh the stored square as well, or culling by squared
  // distance would go on with the old limit: 300 gives 90000.
  cull->setF32(300.0f);
  EXPECT_EQ(effect.getCullingDist(3), 300.0f);
  EXPECT_EQ(effect.getCullingDistSq(3), 90000.0f);
  cull->setArrayCount(2);  // the table's length is fixed
  EXPECT_EQ(cull->getArrayCount(), 8u);
  // An index past the table reads nothing and writes nothing.
  effect.setCullingDist(1.0f, 8);
  // Index 8 is the first one past the eight entries. It reads as 0, and the last entry still
  // holding 1000 shows that the write did not land on its neighbour.
  EXPECT_EQ(effect.getCullingDist(8), 0.0f);
  EXPECT_EQ(effect.getCullingDist(7), 1000.0f);
}

// Values from 1 to 65535 are accepted and anything outside leaves the range as it was. A minimum
// above the maximum pulls the maximum up with it, and a maximum below the minimum pulls the
// minimum down: from 1..10, a minimum of 500 gives 500..500, then a maximum of 20 gives 20..20.
TEST(sEffect, KillRangeSettersKeepTheRangeInOrder) {
  struct Row {
    bool isMin;
    u32 value;
    u32 min, max;  // after the call
  };
  // Each row continues from the one before.
  const Row rows[] = {
      {true, 0, 1, 1},          {true, 65536, 1, 1},      {false, 0, 1, 1},     {false, 0x10001, 1, 1},
      {false, 10, 1, 10},       {true, 500, 500, 500},    {false, 20, 20, 20},  {true, 5, 5, 20},
      {false, 65535, 5, 65535}, {true, 65535, 65535, 65535}, {false, 1, 1, 1},
  };
  sEffect effect;
  for (const Row& r : rows) {
    if (r.isMin)
      effect.setKillNoMin(r.value);
    else
      effect.setKillNoMax(r.value);
    // Both ends are checked after either setter, because each setter can move the other end too.
    EXPECT_EQ(effect.getKillNoMin(), r.min) << (r.isMin ? "min " : "max ") << r.value;
    EXPECT_EQ(effect.getKillNoMax(), r.max) << (r.isMin ? "min " : "max ") << r.value;
  }
}

// Each value that reset() restores is first moved off its default; otherwise the checks afterwards
// would hold even if reset() did nothing.
TEST(sEffect, ResetReturnsForceCounterKillRangeAndFlareScale) {
  sEffect effect;
  KxPropertyList list;
  effect.registerProperties(&list);
  effect.setKillNoMax(40);
  effect.setKillNoMin(30);
  // This vector has length 5, so the direction becomes (0, 0.6, 0.8) and the power 5. All three
  // force values then differ from what reset() has to bring back.
  effect.setForceVec({0, 3, 4});
  effect.setOcclusionParticleDraw(false);
  KxProperty* flare = listed(list, "mLensFlareScale");
  flare->setIndex(2);
  flare->setF32(0.5f);
  listed(list, "mExclusionTrait")->setU32(6);
  effect.update();
  effect.update();
  EXPECT_EQ(effect.getFrameCount(), 2u);

  effect.reset();
  EXPECT_EQ(effect.getKillNoMin(), 1u);
  EXPECT_EQ(effect.getKillNoMax(), 1u);
  EXPECT_EQ(effect.getForceVec(), KxVector3::ZERO);
  // After a reset the direction is the unit Z axis although the vector and power are zero. Setting
  // a zero vector is different: it leaves a zero direction.
  EXPECT_EQ(effect.getForceDir(), KxVector3::UNIT_Z);
  EXPECT_EQ(effect.getForcePower(), 0.0f);
  EXPECT_EQ(effect.getFrameCount(), 0u);
  EXPECT_TRUE(effect.isOcclusionParticleDraw());
  // The flare scale is an array, so the check reads the same element 2 that was set to 0.5 above.
  EXPECT_EQ(effect.getLensFlareScale(2), 1.0f);
  EXPECT_EQ(effect.getExclusionTrait(), 6u);  // other settings stay
}

// The type picks a row of levels and the distance picks the near, middle or far column. Type 3
// steps through 3, 1, 0 while type 0 steps through 0, 1, 3. A distance equal to an edge belongs to
// the farther band: 1999 is near, 2000 is middle. An unknown type such as 100 gives level 0.
TEST(sEffect, LODLevelFollowsTheBandTable) {
  struct Row {
    u32 type;
    f32 distance;
    u32 level;
  };
  // Default bands: near below 2000, middle from 2000, far from 5000.
  const Row rows[] = {
      {3, 1000, 3}, {3, 2000, 1}, {3, 6000, 0}, {0, 1999, 0}, {0, 2000, 1}, {0, 5000, 3},
      {1, 5000, 1}, {2, 4999, 0}, {2, 5000, 1}, {4, 100, 1},  {4, 9000, 0}, {5, 100, 1},
      {5, 3000, 0}, {6, 100, 0},  {6, 9000, 0}, {100, 9000, 0},
  };
  // A fresh system is used so that the bands still hold their defaults; the rows depend on the
  // edges 2000 and 5000.
  sEffect effect;
  for (const Row& r : rows)
    EXPECT_EQ(effect.getLODLevel(r.type, r.distance), r.level) << "type " << r.type << " at " << r.distance;
}

// A slice starts at its index times the slice size and has to end within a block of 0x10000 bytes.
// With size 0x4000, slice 3 starts at 0xc000 and ends exactly at the block's end, while slice 4
// would start there and gives null. A request of zero bytes, one larger than the slice, or a slice
// size of 0 or above the block also gives null.
TEST(sEffect, TempBufferSlicesStayInsideTheBlock) {
  struct Row {
    u32 sliceSize;
    u32 slice, size;
    s64 offset;  // -1: null
  };
  const Row rows[] = {
      {0x8000, 0, 0x8000, 0},      {0x8000, 1, 0x8000, 0x8000}, {0x8000, 0, 0x8001, -1},
      {0x8000, 1, 0, -1},          {0x8000, 2, 1, -1},          {0x8000, 0xffffffffu, 1, -1},
      {0x10000, 0, 0x10000, 0},    {0x10000, 1, 1, -1},         {0x4000, 3, 0x4000, 0xc000},
      {0x4000, 4, 1, -1},          {0x20000, 0, 0x100, -1},     {0, 0, 1, -1},
  };
  sEffect effect;
  KxPropertyList list;
  effect.registerProperties(&list);
  // The block's start is taken once, and every later row is compared with it. This also requires
  // that changing the slice size neither moves nor reallocates the block.
  const u8* base = static_cast<const u8*>(effect.getTempBuffer(0, 1));
  ASSERT_NE(base, nullptr);
  // The block starts on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
  for (const Row& r : rows) {
    listed(list, "mTempBuffSize")->setU32(r.sliceSize);
    const u8* p = static_cast<const u8*>(effect.getTempBuffer(r.slice, r.size));
    if (r.offset < 0)
      EXPECT_EQ(p, nullptr) << "slice " << r.slice << " size " << r.size << " of " << r.sliceSize;
    else
      EXPECT_EQ(p, base + r.offset) << "slice " << r.slice << " size " << r.size << " of " << r.sliceSize;
  }
}

TEST(sEffect, ForceSettersKeepVectorDirectionAndPower) {
  sEffect effect;
  // Checks all three force values together, since each setter may change more than one. The
  // components get a small tolerance for the rounding of the normalisation, but the padding has to
  // be exactly zero.
  auto expectForce = [&](KxVector3 vec, KxVector3 dir, f32 power) {
    const KxVector3 v = effect.getForceVec(), d = effect.getForceDir();
    EXPECT_NEAR(v.x, vec.x, 1e-6f);
    EXPECT_NEAR(v.y, vec.y, 1e-6f);
    EXPECT_NEAR(v.z, vec.z, 1e-6f);
    EXPECT_NEAR(d.x, dir.x, 1e-6f);
    EXPECT_NEAR(d.y, dir.y, 1e-6f);
    EXPECT_NEAR(d.z, dir.z, 1e-6f);
    EXPECT_EQ(v.pad, 0.0f);
    EXPECT_EQ(d.pad, 0.0f);
    EXPECT_NEAR(effect.getForcePower(), power, 1e-6f);
  };
  KxVector3 withW(3, 4, 0);
  // A non-zero padding value is passed in to show that the setter clears it instead of copying it
  // into the stored vector or direction.
  withW.pad = 7;
  effect.setForceVec(withW);
  expectForce({3, 4, 0}, {0.6f, 0.8f, 0}, 5);
  // The direction is stored as given and the vector becomes direction times power: (0, 2, 0) * 5 =
  // (0, 10, 0). The power stays 5, so it is no longer the vector's length.
  effect.setForceDir({0, 2, 0});  // not normalised
  expectForce({0, 10, 0}, {0, 2, 0}, 5);
  // The stored direction of length 2 is used again: (0, 2, 0) * 0.5 = (0, 1, 0).
  effect.setForcePower(0.5f);
  expectForce({0, 1, 0}, {0, 2, 0}, 0.5f);
  // A zero vector has no direction to normalise; the result has to be zeros, not the NaN that
  // dividing by its length would give.
  effect.setForceVec(KxVector3::ZERO);
  expectForce(KxVector3::ZERO, KxVector3::ZERO, 0);
  // Too short to normalise: the direction is the vector itself.
  effect.setForceVec({1e-8f, 0, 0});
  // A normalised direction would have x = 1 here, far outside the tolerance, so the check tells
  // the two cases apart.
  expectForce({1e-8f, 0, 0}, {1e-8f, 0, 0}, 1e-8f);
}

TEST(sEffect, EqualSeedsGiveEqualEventSequences) {
  sEffect effect;
  effect.setEventRandomSeed(1234);
  std::vector<u32> first;
  for (int i = 0; i < 16; ++i) first.push_back(effect.getRandom(true));
  gKxRandom.getU32();  // the global generator is another source
  effect.setEventRandomSeed(1234);
  // Comparing with a separate generator shows that the event sequence is exactly that of a
  // KxRandom with the same seed, not merely repeatable.
  KxRandom reference(1234);
  for (int i = 0; i < 16; ++i) {
    const u32 v = effect.getRandom(true);
    EXPECT_EQ(v, first[i]);
    EXPECT_EQ(v, reference.getU32());
  }
  EXPECT_EQ(effect.getEventRandomSeed(), 1234u);
  effect.setEventRandomSeed(1235);
  EXPECT_NE(effect.getRandom(true), first[0]);

  // The copy carries the global generator's current state, so it can predict the next value
  // without using it up. The argument false draws from the global generator, true from the event
  // generator.
  KxRandom global = gKxRandom;
  EXPECT_EQ(effect.getRandom(false), global.getU32());
}

// A seed set on one thread while effects on another draw from the generator.
TEST(sEffect, ReseedingWhileAnotherThreadDrawsIsLocked) {
  sEffect effect;
  // The drawn values are thrown away because the interleaving with the reseeding loop differs from
  // run to run. The lambda holds the system by reference, so the thread has to end before the
  // system does.
  std::thread other([&] {
    for (u32 i = 0; i < 2000; ++i) effect.getRandom(true);
  });
  for (u32 i = 0; i < 2000; ++i) effect.setEventRandomSeed(i);
  // The join has to come before the last seed; otherwise a draw from the other thread could slip
  // in between seeding with 9 and the checked draw.
  other.join();
  effect.setEventRandomSeed(9);
  EXPECT_EQ(effect.getRandom(true), KxRandom(9).getU32());
}

TEST(sEffect, RandomTablesAreFixedAndInRange) {
  EXPECT_EQ(gEffectRandomFloatTable[0], 0.120002f);
  EXPECT_EQ(gEffectRandomFloatTable[1], 0.98657f);
  EXPECT_EQ(gEffectRandomFloatTable[2], 0.722385f);
  EXPECT_EQ(gEffectRandomFloatTable[3], 0.167307f);
  // The sums are kept as doubles so that rounding over the whole table does not blur the averages.
  double floats = 0, highBits = 0;
  for (u32 i = 0; i < EFFECT_RANDOM_TABLE_SIZE; ++i) {
    ASSERT_GE(gEffectRandomFloatTable[i], 0.0f);
    ASSERT_LT(gEffectRandomFloatTable[i], 1.0f);
    floats += gEffectRandomFloatTable[i];
    // The shift leaves only the top bit, 0 or 1, so the average is the share of entries that have
    // it set.
    highBits += gEffectRandomTable[i] >> 31;
  }
  // Evenly spread values in [0, 1) average 0.5, and so does a fair top bit. The tolerances allow
  // for the chance deviation of a finite table.
  EXPECT_NEAR(floats / EFFECT_RANDOM_TABLE_SIZE, 0.5, 0.02);
  EXPECT_NEAR(highBits / EFFECT_RANDOM_TABLE_SIZE, 0.5, 0.03);
}

// An object that answers another class's record, as a material would.
class Posing : public KxObject {
 public:
  explicit Posing(const KxDTI* record) : mpRecord(record) {}
  // The system sees whichever class record this returns, so a test can pose as a material class
  // without constructing a real material. The record is only pointed to, not owned.
  const KxDTI* getDTI() const override { return mpRecord; }
  const KxDTI* mpRecord;
};

// Three variants are accepted, each in a skin and a non-skin form: plain, decal and decal VC. The
// other four records have to be refused, among them nDraw::Material itself.
TEST(sEffect, EffectMaterialsAreTheSixModelMaterialClasses) {
  sEffect effect;
  struct Row {
    const KxDTI* record;
    bool effectMaterial;
  };
  const Row rows[] = {
      {&nDraw::MaterialSkin::DTI, true},           {&nDraw::MaterialNonSkin::DTI, true},
      {&nDraw::MaterialSkinDecal::DTI, true},      {&nDraw::MaterialNonSkinDecal::DTI, true},
      {&nDraw::MaterialSkinDecalVC::DTI, true},    {&nDraw::MaterialNonSkinDecalVC::DTI, true},
      {&nDraw::MaterialSkinEnvMap::DTI, false},    {&nDraw::MaterialNonSkinDecalFog::DTI, false},
      {&nDraw::Material::DTI, false},              {&KxObject::DTI, false},
  };
  for (const Row& r : rows) {
    const Posing material(r.record);
    EXPECT_EQ(effect.isEffectMaterial(&material), r.effectMaterial) << r.record->getName();
  }
  // Null is a permitted argument and answers false.
  EXPECT_FALSE(effect.isEffectMaterial(nullptr));
}

TEST(sEffect, SlotsAnswerTheirLinesAndCreateTheThreeUnitKinds) {
  sEffect engine;
  struct Row {
    const char* query;
    u64 engineValue, gameValue;
  };
  // The game's system changes the first four lines, for example slot 11 from 8 to 24. Slots 15 to
  // 21 answer the same in both classes.
  const Row rows[] = {{"11", 8, 24},  {"12", 16, 26}, {"13", 7, 23},  {"14", 15, 25},
                      {"15", 30, 30}, {"16", 31, 31}, {"17", 30, 30}, {"18", 31, 31},
                      {"19", 16, 16}, {"20", 30, 30}, {"21", 31, 31}};
  // The last return serves slot 21 and also any name not listed above it, so a new row needs a
  // branch of its own.
  auto query = [](sEffect* e, const std::string& slot) -> u64 {
    if (slot == "11") return e->getEmitterMoveLine();
    if (slot == "12") return e->getEventEmitterMoveLine();
    if (slot == "13") return e->getTimelineEffectMoveLine();
    if (slot == "14") return e->getEventTimelineEffectMoveLine();
    if (slot == "15") return e->getSynchroModelMoveLine();
    if (slot == "16") return e->getEventSynchroModelMoveLine();
    if (slot == "17") return e->getFilterMoveLine();
    if (slot == "18") return e->getEventFilterMoveLine();
    if (slot == "19") return e->getFilterUnitGroup();
    if (slot == "20") return e->getChildUnitMoveLine();
    return e->getEventChildUnitMoveLine();
  };
  for (const Row& r : rows) EXPECT_EQ(query(&engine, r.query), r.engineValue) << "slot " << r.query;
  EXPECT_EQ(engine.getEffectSystem(), &engine);
  {
    sAppEffect game;
    // The queries go through a base class pointer, so the game's values can only appear if the
    // getters are virtual and overridden.
    sEffect* asEngine = &game;
    for (const Row& r : rows) EXPECT_EQ(query(asEngine, r.query), r.gameValue) << "game slot " << r.query;
    EXPECT_EQ(asEngine->getEffectSystem(), asEngine);
  }

  // The units are created but not added to a unit system, so they are still in STATE_NEW and the
  // test owns and deletes them.
  cUnit* units[] = {engine.createEffect(), engine.createEffect2D(), engine.createSimpleEffect()};
  const char* names[] = {"uEffect", "uEffect2D", "uSimpleEffect"};
  for (u32 i = 0; i < 3; ++i) {
    ASSERT_NE(units[i], nullptr);
    EXPECT_STREQ(units[i]->getDTI()->getName(), names[i]);
    // Finding the same record by name shows that the class is registered under that name.
    EXPECT_EQ(KxDTI::findByName(names[i]), units[i]->getDTI());
    EXPECT_EQ(units[i]->getBeFlag(), u32(cUnit::STATE_NEW));
    delete units[i];
  }
  EXPECT_TRUE(uEffect::DTI.isKindOf(&uBaseEffect::DTI));
  EXPECT_TRUE(uSimpleEffect::DTI.isKindOf(&uBaseEffect::DTI));
  EXPECT_TRUE(uEffect2D::DTI.isKindOf(&uCoord::DTI));
  // The 2D effect derives from uCoord and not from uBaseEffect, so code that selects units by
  // uBaseEffect does not reach it.
  EXPECT_FALSE(uEffect2D::DTI.isKindOf(&uBaseEffect::DTI));
}

void effectVolumeSetting() {
  kxtest::AppScope app;
  // Counts by comparing names over all items, because a lookup by name returns a single item and
  // would hide a second registration.
  auto count = [&] {
    u32 n = 0;
    for (u32 i = 0; i < app->getItemCount(); ++i)
      if (std::string(app->getItem(i)->getName()) == "EffectVolume") ++n;
    return n;
  };
  {
    // The inner scope sets the system's lifetime: the constructor adds the setting, and the
    // destructor at the closing brace has to remove it.
    sAppEffect game;
    EXPECT_EQ(count(), 1u);
    sApp::Item* item = app->findItem("EffectVolume");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mSections, sApp::SECTION_GRAPHICS);
    const char* names[] = {"LOW", "MEDIUM", "HIGH"};
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_STREQ(item->mpNames[i].name, names[i]);
      EXPECT_EQ(item->mpNames[i].value, s32(i));
    }
    // The list of names ends with an entry whose name is null, after the three whose values equal
    // their positions.
    EXPECT_EQ(item->mpNames[3].name, nullptr);
    KxPropertyList settings;
    app->registerProperties(&settings);
    // The value is written through the settings system's property and read back from the effect
    // system, so both have to refer to the same setting; 1 is MEDIUM.
    listed(settings, "EffectVolume")->setInteger(1);
    EXPECT_EQ(game.getEffectVolume(), 1u);
  }
  EXPECT_EQ(count(), 0u);
}

// The settings system owns the memory root: a process of its own.
TEST(sEffect, TheEffectVolumeSettingIsRegisteredOnceAndGoesWithTheSystem) { KX_EXPECT_IN_CHILD(effectVolumeSetting()); }

using sEffectMainTest = MainSystemTest;

TEST_F(sEffectMainTest, EffectFpsFollowsTheMainSystemUnlessFixed) {
  // The rate is set before the effect system is built, because the constructor copies it into
  // mEffectFps.
  mpMain->setFps(30.0f);
  sEffect effect;
  KxPropertyList list;
  effect.registerProperties(&list);
  EXPECT_EQ(listed(list, "mEffectFps")->getF32(), 30.0f);  // taken at construction
  mpMain->setFps(60.0f);
  // While the fixed rate is off, the getter follows the main system's current 60 and not the
  // stored 30.
  EXPECT_EQ(effect.getEffectFps(), 60.0f);
  // Switching the fixed rate on brings out the stored value, which is still the 30 copied at
  // construction.
  listed(list, "mEffectFpsEnable")->setBool(true);
  EXPECT_EQ(effect.getEffectFps(), 30.0f);
  listed(list, "mEffectFps")->setF32(24.0f);
  EXPECT_EQ(effect.getEffectFps(), 24.0f);
}

}  // namespace
