// The 3D effect unit on the engine's main system: units made by the effect
// system play lists made by the list builder and loaded through the
// resource manager; their chains build by entry type, their steps run by
// the accumulated time, and they end by life, kill number and generators
// that stop moving.
#include "engine/effect/uEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "tests/support/EngineEffectRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/SdlBuilder.h"

// A unit that counts the events the timelines and its life send.
class uCountingEffect : public uEffect {
  KX_DECLARE_DTI(uCountingEffect)
 public:
  void finish() override {
    ++finished;
    finishFrames.push_back(getTimer());
    uEffect::finish();
  }
  int finished = 0;
  std::vector<u32> finishFrames;
};
KX_DEFINE_DTI(uCountingEffect, uEffect, 0);

// A unit that notes the draw slices it was drawn in.
class uSliceProbeEffect : public uEffect {
  KX_DECLARE_DTI(uSliceProbeEffect)
 public:
  void draw(cDraw* draw) override {
    if (draw) slices.fetch_or(1u << (draw->getSliceIndex() & 7));
    uEffect::draw(draw);
  }
  static inline std::atomic<u32> slices{0};
};
KX_DEFINE_DTI(uSliceProbeEffect, uEffect, 0);

// A timeline's effect unit that stays when the screens switch at start-up,
// as the game's static units do.
class uStaticTimelineEffect : public uEffect {
  KX_DECLARE_DTI(uStaticTimelineEffect)
 public:
  u64 getFixedUnitGroup() override { return uEffect::getFixedUnitGroup() | kxtest::EngineEffectTest::kStaticMask; }
};
KX_DEFINE_DTI(uStaticTimelineEffect, uEffect, 0);

namespace {

namespace L = nEffectList;
namespace R = nEffectJointRecord;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

constexpr const char* kTexture = "fx\\unit\\t0";
constexpr const char* kAnim = "fx\\unit\\anim";
constexpr const char* kModel = "fx\\unit\\model";

cResource* loadBytes(const KxDTI* type, const char* path, const std::string& bytes) {
  std::vector<u8> copy(bytes.begin(), bytes.end());
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  return sResource::get()->loadFromStream(&in, type, path, 2);
}

EflBlock plainJoint() { return EflBlock::plainJoint(); }

// The draw block an entry of the type loads: its texture, animation or model.
EflDrawBlock drawFor(u8 type) {
  EflDrawBlock d;
  d.passMask(1);
  switch (type) {
    // Through model units: the direct draw takes only effect materials, which this model lacks.
    case 5: d.path(L::DRAW_MODEL_PATH, kModel).u16at(cDrawBlock::OWNERSHIP, 1); break;
    case 7: d.path(L::DRAW_T7_ANIM_PATH, kAnim).path(L::DRAW_T7_TEXTURE_PATH, kTexture).u8at(64, 1); break;
    case 9: break;
    default: d.path(L::DRAW_ANIM_PATH, kAnim).path(L::DRAW_TEXTURE_PATH[0], kTexture); break;
  }
  // Ribbons and lines of no points (textured lines and trails of fewer than two) are refused: give them two.
  if (type == 1) d.u32at(nPolylineParam::RIBBON, 2u << 8);
  if (type == 4) d.u32at(nLineTypeParam::LINE, 2u << 8);
  if (type == 3) d.u32at(nTexlineParam::LINE, 2u << 8);
  if (type == 26) d.u16at(nTrailParam::CAPACITY, 2);
  return static_cast<EflDrawBlock&>(d);
}

// Endless bursts of no particles: the generator moves until it is told to end.
EflEntry gen(u8 type, u8 lite = 0, EflEmitterBlock emitter = EflEmitterBlock().capacity(4)) {
  EflEntry e;
  e.type = type;
  e.emission = 0;
  e.lite = lite;
  e.emitter = emitter;
  e.draw = drawFor(type);
  return e;
}

EflBuilder listOf(std::vector<EflEntry> entries, u32 joints = 1) {
  EflBuilder b;
  b.entries = std::move(entries);
  for (u32 j = 0; j < joints; ++j) b.joints.push_back(plainJoint());
  return b;
}

class EffectUnitTest : public kxtest::EngineEffectTest {
 protected:
  void SetUp() override {
    EngineEffectTest::SetUp();
    KxTexBuilder t;
    t.width = t.height = 4;
    t.data.assign(4 * 4 * 4, 0x80);
    held.push_back(loadBytes(&rTexture::DTI, kTexture, t.build()));
    kxtest::EanBuilder anim;
    anim.animations = {kxtest::EanBuilder::sheet(2, 2, 2, 2)};
    const std::vector<u8> a = anim.build();
    held.push_back(loadBytes(&rEffectAnim::DTI, kAnim, std::string(a.begin(), a.end())));
    const std::vector<u8> m = kxtest::ModBuilder::triangle({"m"}).build();
    held.push_back(loadBytes(&rModel::DTI, kModel, std::string(m.begin(), m.end())));
    for (cResource* r : held) ASSERT_NE(r, nullptr);
  }
  void TearDown() override {
    for (cResource* r : held)
      if (r) r->release();
    EngineEffectTest::TearDown();
  }
  // Every list gets a path of its own: a list of an ended unit may still be held.
  rEffectList* load(const EflBuilder& source, const char* path) {
    EflBuilder b = source;
    const std::vector<u8> file = b.build();
    const std::string unique = std::string(path) + std::to_string(++mLists);
    return static_cast<rEffectList*>(loadBytes(&rEffectList::DTI, unique.c_str(), std::string(file.begin(), file.end())));
  }
  u32 mLists = 0;
  // A unit of the effect system in the emitter's move line playing the list.
  template <class T = uEffect>
  T* play(const EflBuilder& b, const char* path, u32 group = ~0u, u32 material = ~0u,
          const std::function<void(T*)>& before = nullptr) {
    rEffectList* list = load(b, path);
    EXPECT_NE(list, nullptr);
    T* u = nullptr;
    if constexpr (std::is_same_v<T, uEffect>)
      u = sEffect::get()->createEffect();
    else
      u = new T;
    if (before) before(u);
    u->setEffectList(list, group, material);
    if (list) list->release();
    EXPECT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), u, kxtest::EngineEffectTest::kStaticMask));
    return u;
  }
  void endUnit(cUnit* u) {
    u->kill();
    frame();
    frame();
  }
  std::vector<cResource*> held;
};

std::vector<const cParticleManager*> chainOf(const uEffect* u) {
  std::vector<const cParticleManager*> out;
  for (const cParticleManager* g = u->getGenerators(); g; g = g->getNext()) out.push_back(g);
  return out;
}

TEST_F(EffectUnitTest, EveryGeneratorTypeBuildsItsClass) {
  struct Row {
    u8 type, lite;
    const KxDTI* cls;
  } rows[] = {
      {0, 0, &cParticleGeneratorBillboard::DTI},    {0, 1, &cParticleGeneratorLiteBillboard::DTI},
      {1, 0, &cParticleGeneratorPolyline::DTI},     {1, 2, &cParticleGeneratorLitePolyline::DTI},
      {2, 0, &cParticleGeneratorPolygon::DTI},      {2, 3, &cParticleGeneratorLitePolygon::DTI},
      {3, 1, &cParticleGeneratorTexline::DTI},      {4, 0, &cParticleGeneratorLine::DTI},
      {5, 0, &cParticleGeneratorModel::DTI},        {6, 0, &cParticleGeneratorPrimModel::DTI},
      {7, 0, &cParticleGeneratorLensFlare::DTI},    {9, 0, &cParticleGeneratorFilter::DTI},
      {15, 0, &cParticleGeneratorPolygonStrip::DTI}, {16, 0, &cParticleGeneratorCustom::DTI},
      {20, 0, &cParticleGeneratorSizeBillboard::DTI}, {23, 0, &cParticleGeneratorAxisPolygon::DTI},
      {26, 0, &cParticleGeneratorTrail::DTI},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls->getName());
    uEffect* u = play(listOf({gen(r.type, r.lite)}), "test\\unit\\types");
    ASSERT_TRUE(u->isBuilt()) << std::hex << u->getModeWord();
    ASSERT_EQ(u->getGeneratorNum(), 1u);
    EXPECT_EQ(u->getGenerators()->getDTI(), r.cls);
    EXPECT_EQ(u->getGenerators()->getDTI()->getSize(), cParticleGenerator::DTI.getSize());
    endUnit(u);
  }
}

TEST_F(EffectUnitTest, TheChainSkipsTypesWithoutAGenerator) {
  EflEntry none = gen(8);
  none.draw = EflDrawBlock().passMask(1);
  uEffect* u = play(listOf({gen(0), none, gen(0)}), "test\\unit\\chain");
  ASSERT_TRUE(u->isBuilt());
  const auto chain = chainOf(u);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0]->getSerial(), 0u);
  EXPECT_EQ(chain[0]->getEntryIndex(), 0u);
  EXPECT_EQ(chain[1]->getSerial(), 1u);
  EXPECT_EQ(chain[1]->getEntryIndex(), 2u);
  // Both hang on the list's one joint, and the joint number reaches the generator's joint matrix.
  EXPECT_EQ(u->getJointNum(), 1u);
  EXPECT_EQ(chain[0]->getJoint(), u->getJoint(0));
  EXPECT_EQ(&u->getJointMatrix(1), &u->getJoint(0)->mMatrix);
  EXPECT_EQ(&u->getJointMatrix(2), &u->getWorldMatrix());
  EXPECT_EQ(u->getDrawMode() & 1, 1u);  // the pass masks
  endUnit(u);
}

TEST_F(EffectUnitTest, BuildsThatFailLeaveTheirErrorBitAndEnd) {
  EflEntry traitFour = gen(0);
  traitFour.draw->u8at(L::DRAW_FLAGS, 4);  // trait 4
  EflEntry pastTheJoints = gen(0);
  pastTheJoints.joint = 1;
  struct Row {
    const char* name;
    EflBuilder list;
    u32 group, exclusion;
    u32 error;
  } rows[] = {
      {"masks that disable everything", listOf({gen(0), gen(2)}), 0, 0, uBaseEffect::MODE_ERROR_NOTHING_BUILT},
      {"an excluded trait", listOf({traitFour}), ~0u, 4, uBaseEffect::MODE_ERROR_NOTHING_BUILT},
      {"a joint number past the list's joints", listOf({pastTheJoints}), ~0u, 0,
       uBaseEffect::MODE_ERROR_NOTHING_BUILT},
      {"a list without joints", listOf({gen(0)}, 0), ~0u, 0, uBaseEffect::MODE_ERROR_LIST},
      {"a list without entries", listOf({}), ~0u, 0, uBaseEffect::MODE_ERROR_LIST},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uEffect* u = play<uEffect>(r.list, "test\\unit\\failing", r.group, ~0u,
                               [&](uEffect* e) { e->setExclusionTrait(r.exclusion); });
    EXPECT_FALSE(u->isBuilt());
    EXPECT_EQ(u->getModeWord() & uBaseEffect::MODE_ERROR_MASK, r.error);
    EXPECT_EQ(u->getGeneratorNum(), 0u);
    cUnitRef<> ref(u);
    frame();
    EXPECT_FALSE(nEffectHelper::isUnitAlive(ref));  // ended on its first pass
    frame();
  }
}

TEST_F(EffectUnitTest, StepsFollowTheAccumulatedTime) {
  // The first update steps the loop frame at once.
  uEffect* u = play(listOf({gen(0)}), "test\\unit\\loop", ~0u, ~0u);
  u->setLoopFrame(30);
  u->restart();
  frame();
  EXPECT_EQ(u->getStepCount(), 30u);
  EXPECT_EQ(u->getTimer(), 30u);
  // Half a step an update: one step every second update, weights 128 and 0.
  frame();
  const f32 perUpdate = u->getDeltaTimeRate();
  ASSERT_GT(perUpdate, 0.0f);
  u->setDeltaTimeCoef(0.5f / perUpdate);
  std::vector<u32> weights, steps;
  for (u32 k = 0; k < 4; ++k) {
    frame();
    weights.push_back(u->getInterpolationWeight());
    steps.push_back(u->getStepCount());
  }
  EXPECT_NEAR(u->getDeltaTimeRate(), 0.5f, 1e-4f);
  EXPECT_TRUE((weights == std::vector<u32>{128, 0, 128, 0}) || (weights == std::vector<u32>{0, 128, 0, 128}));
  EXPECT_EQ(steps[0] + steps[1], 1u);
  // A huge rate steps at most the largest loop frame, keeping the fraction.
  u->setDeltaTimeCoef(1e6f + 0.25f / perUpdate);
  const u32 before = u->getTimer();
  frame();
  EXPECT_EQ(u->getStepCount(), uEffect::STEP_MAX);
  EXPECT_EQ(u->getTimer(), before + uEffect::STEP_MAX);
  EXPECT_LT(u->getTimeInterpolationRate(), 1.0f);
  endUnit(u);
}

TEST_F(EffectUnitTest, PoolsTooLargeForTheStepsOfAnUpdateRunFewerStepsAndSayIt) {
  // 8,000 everlasting particles a step: 32 steps make the bound of one update.
  EflEntry big = gen(0, 0, EflEmitterBlock().capacity(8000).countRange(8000, 0).burstLength(1, 0).bursts(1, 0));
  big.life = 0;
  uEffect* u = play(listOf({big}), "test\\unit\\bound", ~0u, ~0u);
  ASSERT_FALSE(u->getModeWord() & uBaseEffect::MODE_ERROR_MASK);
  const u32 limit = u32(uEffect::FRAME_WORK_MAX / 8000);
  EXPECT_EQ(u->getStepLimit(), limit);
  frame();
  frame();
  ASSERT_FALSE(u->getModeWord() & uEffect::MODE_ERROR_STEP_WORK);
  const f32 perUpdate = u->getDeltaTimeRate();
  ASSERT_GT(perUpdate, 0.0f);
  u->setDeltaTimeCoef(f32(uEffect::STEP_MAX) / perUpdate);
  const u32 before = u->getTimer();
  frame();
  EXPECT_EQ(u->getStepCount(), limit);
  EXPECT_EQ(u->getTimer(), before + limit);
  EXPECT_TRUE(u->getModeWord() & uEffect::MODE_ERROR_STEP_WORK);
  // A list within the bound keeps every step.
  uEffect* small = play(listOf({gen(0)}), "test\\unit\\unbound", ~0u, ~0u);
  EXPECT_EQ(small->getStepLimit(), uEffect::STEP_MAX);
  endUnit(u);
  endUnit(small);
}

TEST_F(EffectUnitTest, AListWhoseOneStepIsBeyondTheBoundIsNotBuilt) {
  // Each row's pools; one step of them against the bound of one update.
  struct Row {
    u8 type;
    u16 capacity;
    u32 entries;
    bool built;
  } rows[] = {
      {0, 0x8000, 9, false},  // 294,912 billboards
      {5, 8192, 1, true},     // models: each particle a unit of its own
      {5, 8193, 1, false},
      {5, 4096, 2, true},
      {5, 4096, 3, false},
  };
  for (const Row& r : rows) {
    std::vector<EflEntry> entries;
    for (u32 i = 0; i < r.entries; ++i)
      entries.push_back(
          gen(r.type, 0, EflEmitterBlock().capacity(r.capacity).countRange(1, 0).burstLength(1, 0).bursts(1, 0)));
    uEffect* u = play(listOf(entries), "test\\unit\\huge", ~0u, ~0u);
    const std::string row =
        std::to_string(r.type) + " x" + std::to_string(r.capacity) + " x" + std::to_string(r.entries);
    EXPECT_EQ(u->isBuilt(), r.built) << row;
    EXPECT_EQ((u->getModeWord() & uEffect::MODE_ERROR_STEP_WORK) != 0, !r.built) << row;
    if (r.built) {
      EXPECT_EQ(u->getStepLimit(), 1u) << row;
    }
    // Played on, an unbuilt unit ends without stepping anything.
    frame();
    endUnit(u);
  }
}

TEST_F(EffectUnitTest, LifeSendsFinishFromItsTenthFrameUntilTheGeneratorsStop) {
  auto* u = play<uCountingEffect>(listOf({gen(0)}), "test\\unit\\life");
  frame();
  frame();
  ASSERT_GT(u->getDeltaTimeRate(), 0.0f);
  u->setDeltaTimeCoef(1.0f / u->getDeltaTimeRate());  // one step an update
  u->setLifeFrame(10);
  u->setEndType(uBaseEffect::END_FINISH);
  u->restart();
  // A live particle keeps its generator moving after Finish.
  auto* g = static_cast<cParticleGenerator*>(u->getGenerators());
  cParticle* p = g->allocParticle(0);
  ASSERT_NE(p, nullptr);
  cUnitRef<> ref(u);
  for (u32 k = 0; k < 9; ++k) frame();
  EXPECT_EQ(u->finished, 0);
  frame();  // the tenth frame
  ASSERT_EQ(u->finished, 1);
  EXPECT_EQ(u->finishFrames[0], 9u);  // sent before the tenth step ran
  frame();
  frame();
  EXPECT_EQ(u->finished, 3);  // and at every later update
  EXPECT_TRUE(nEffectHelper::isUnitAlive(ref));
  // Without particles the generator stops moving and the unit ends.
  g->freeParticle(p);
  frame();
  frame();
  EXPECT_FALSE(nEffectHelper::isUnitAlive(ref));
}

TEST_F(EffectUnitTest, KillNumbersInTheEffectSystemsRangeEndTheUnit) {
  sEffect* effects = sEffect::get();
  effects->setKillNoMin(5);
  effects->setKillNoMax(7);
  struct Row {
    u32 killNo;
    bool alive;
  } rows[] = {{0, true}, {4, true}, {5, false}, {7, false}, {8, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.killNo);
    uEffect* u = play(listOf({gen(0)}), "test\\unit\\kill");
    u->setKillNo(r.killNo);
    cUnitRef<> ref(u);
    frame();
    frame();
    EXPECT_EQ(nEffectHelper::isUnitAlive(ref), r.alive);
    if (r.alive) endUnit(u);
  }
  effects->setKillNoMin(1);
  effects->setKillNoMax(1);
}

TEST_F(EffectUnitTest, ClearDropsTheListAndOpensEveryMask) {
  uEffect* u = play(listOf({gen(0)}), "test\\unit\\clear", 3, 5);
  EXPECT_EQ(u->getGroupFlag(), 3u);
  u->clear();
  EXPECT_EQ(u->getEffectList(), nullptr);
  EXPECT_EQ(u->getGroupFlag(), ~0u);
  EXPECT_EQ(u->getMaterialFlag(), ~0u);
  EXPECT_EQ(u->getGeneratorNum(), 0u);
  EXPECT_FALSE(u->isBuilt());
  endUnit(u);
}

TEST_F(EffectUnitTest, AChildWhoseParentEffectDiedEnds) {
  uEffect* parent = play(listOf({gen(0)}), "test\\unit\\parent");
  uEffect* child = play<uEffect>(listOf({gen(0)}), "test\\unit\\child", ~0u, ~0u);
  child->setParentEffect(parent);
  cUnitRef<> ref(child);
  frame();
  frame();
  EXPECT_TRUE(nEffectHelper::isUnitAlive(ref));
  // The parent's reference reads null once it is gone, and the child ends.
  parent->kill();
  for (u32 k = 0; k < 4; ++k) frame();
  EXPECT_FALSE(nEffectHelper::isUnitAlive(ref));
}

TEST_F(EffectUnitTest, JointFixModeHoldsTheJointsUntilJointUpdateFlagRefreshesThem) {
  // A linked-list record with flag bit 3 turns the mode on with the list.
  EflBuilder fixed = listOf({gen(0)});
  EflBlock linked(16);
  linked.u8at(L::LINKED_FLAGS, 8);
  fixed.linkedRecord = linked;
  struct Row {
    const char* name;
    EflBuilder list;
    bool fix;
  } rows[] = {{"following", listOf({gen(0)}), false}, {"fixed by the list", fixed, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uEffect* u = play(r.list, "test\\unit\\fix");
    EXPECT_EQ(u->getJointFixMode(), r.fix);
    EXPECT_TRUE(u->getJointUpdateFlag());
    frame();
    frame();
    EXPECT_FALSE(u->getJointUpdateFlag());  // cleared by the first steps
    const cEffectJoint* joint = u->getJoint(0);
    ASSERT_NE(joint, nullptr);
    auto jointX = [&] { return joint->getTranslation().x; };
    u->mPos = KxVector3(10, 0, 0);
    frame();
    EXPECT_FLOAT_EQ(jointX(), r.fix ? 0.0f : 10.0f);
    u->setJointUpdateFlag(true);
    frame();
    EXPECT_FLOAT_EQ(jointX(), 10.0f);  // refreshed once
    EXPECT_FALSE(u->getJointUpdateFlag());
    u->mPos = KxVector3(20, 0, 0);
    frame();
    EXPECT_FLOAT_EQ(jointX(), r.fix ? 10.0f : 20.0f);
    endUnit(u);
  }
}

TEST_F(EffectUnitTest, AJointOnTheFiguresArmFollowsItWhileItPlaysItsMotion) {
  auto loadFile = [&](const KxDTI* type, const char* file, const char* path) {
    return loadBytes(type, path, KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER "/nativeIOS/chara/sample/") + file));
  };
  auto* model = static_cast<rModel*>(loadFile(&rModel::DTI, "figure.mod", "test\\unit\\figure"));
  auto* motions = static_cast<rMotionList*>(loadFile(&rMotionList::DTI, "figure.lmt", "test\\unit\\figure_motion"));
  ASSERT_NE(model, nullptr);
  ASSERT_NE(motions, nullptr);
  auto* figure = new uModel;
  figure->setModel(model);
  figure->setMotionList(motions, 0);
  model->release();
  motions->release();
  figure->mPos = KxVector3(100, 0, 0);
  ASSERT_TRUE(sUnit::get()->addUnit(1, figure, kxtest::EngineEffectTest::kStaticMask));
  // Motion 1 moves the figure's root: the whole figure, its arms with it.
  ASSERT_TRUE(figure->setMotion(0, 1, 0, 0.0f, 0.0f, 1.0f));
  // The list's joint hangs on the figure's joint 3 (an arm).
  EflBuilder b = listOf({gen(0)});
  b.joints[0]->u32at(R::PARENT, 3);
  uEffect* u = play(b, "test\\unit\\onarm");
  u->setParent(figure, -1);
  frame();
  frame();
  std::vector<f32> seen;
  for (u32 k = 0; k < 12; ++k) {
    frame();
    const KxMatrix& arm = figure->getJointMatrix(3);
    const KxVector3 at = u->getJoint(0)->getTranslation();
    EXPECT_NEAR(at.x, arm.m[3][0], 1e-3f) << k;
    EXPECT_NEAR(at.y, arm.m[3][1], 1e-3f) << k;
    EXPECT_NEAR(at.z, arm.m[3][2], 1e-3f) << k;
    for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(u->getJoint(0)->mMatrix.m[0][c], arm.m[0][c], 1e-3f) << k;
    seen.push_back(arm.m[3][0] + arm.m[3][1] + arm.m[3][2]);
  }
  bool moved = false;
  for (f32 v : seen) moved = moved || std::fabs(v - seen[0]) > 1e-3f;
  EXPECT_TRUE(moved) << "the arm plays its motion";
  endUnit(u);
  figure->kill();
  frame();
  frame();
}

TEST_F(EffectUnitTest, ATimelineOwnsAUnitThatSleepsWhenItEndsAndPlaysAgainOnRestart) {
  rEffectList* list = load(listOf({gen(0)}), "test\\unit\\timeline");
  ASSERT_NE(list, nullptr);
  const std::string path = list->getPath();
  kxtest::SdlBuilder b;
  b.setFrameCount(60);
  using S = rScheduler;
  b.addTrack(S::TRACK_UNIT, "fx", sEffect::get()->getTimelineEffectMoveLine(), uStaticTimelineEffect::DTI.getId());
  const u32 mode = b.addTrack(S::TRACK_BOOL, "SchedulerMode", 0);
  b.addValueKey<u8>(mode, 0, S::KEY_CONSTANT, 1);
  const u32 resource = b.addTrack(S::TRACK_RESOURCE, "mpEffectList", 0);
  b.addResourceKey(resource, 0, rEffectList::DTI.getId(), path.c_str());
  const u32 finish = b.addTrack(S::TRACK_EVENT, "Finish", 0);
  b.addValueKey<u32>(finish, 10, S::KEY_TRIGGER, 0);
  const u32 restart = b.addTrack(S::TRACK_EVENT, "Restart", 0);
  b.addValueKey<u32>(restart, 20, S::KEY_TRIGGER, 0);
  const std::string bytes = b.build();
  auto* timeline = static_cast<rScheduler*>(loadBytes(&rScheduler::DTI, "test\\unit\\timeline_sdl", bytes));
  ASSERT_NE(timeline, nullptr);
  auto* player = new uScheduler;
  player->setScheduler(timeline);
  player->setPause(false);
  timeline->release();
  ASSERT_TRUE(sUnit::get()->addUnit(2, player, kxtest::EngineEffectTest::kStaticMask));
  frame();
  cUnitRef<uEffect> unit(kxCast<uEffect>(player->getUnit(0)));
  ASSERT_NE(unit.get(), nullptr);
  EXPECT_TRUE(unit->getSchedulerMode());
  EXPECT_EQ(unit->getEffectList(), list);
  frame();
  EXPECT_TRUE(unit->isBuilt()) << "built on its first pass";
  // Finish: the generator ends, nothing moves, and the unit sleeps alive.
  bool slept = false;
  for (u32 k = 0; k < 40 && !slept; ++k) {
    frame();
    slept = unit.get() && unit->getSleepMode();
  }
  ASSERT_TRUE(slept);
  EXPECT_TRUE(unit->isAlive());
  const u32 asleepAt = unit->getTimer();
  // Restart plays it again.
  bool woke = false;
  for (u32 k = 0; k < 40 && !woke; ++k) {
    frame();
    woke = unit.get() && !unit->getSleepMode() && unit->getTimer() != asleepAt;
  }
  EXPECT_TRUE(woke);
  list->release();
  player->kill();
  if (unit.get()) unit->kill();
  frame();
  frame();
}

TEST_F(EffectUnitTest, ManyUnitsDrawOnTheJobSlices) {
  // Units with live particles in view of the default camera, drawn by the
  // split draw pass: the draws only read the units and their generators.
  uSliceProbeEffect::slices = 0;
  std::vector<uSliceProbeEffect*> units;
  for (u32 i = 0; i < 24; ++i) {
    auto* u = play<uSliceProbeEffect>(listOf({gen(0), gen(2)}), "test\\unit\\slices");
    u->setDraw(true);
    u->setDrawView(1);
    for (cParticleManager* g = u->getGenerators(); g; g = g->getNext()) static_cast<cParticleGenerator*>(g)->allocParticle(0);
    units.push_back(u);
  }
  for (u32 k = 0; k < 6; ++k) frame();
  for (uEffect* u : units) EXPECT_TRUE(u->isBuilt());
  // Which slice draws which unit is the job threads' choice; the thread
  // sanitizer run checks that the draws of both share nothing unguarded.
  EXPECT_NE(uSliceProbeEffect::slices.load(), 0u);
  for (uEffect* u : units) u->kill();
  frame();
  frame();
}

}  // namespace
