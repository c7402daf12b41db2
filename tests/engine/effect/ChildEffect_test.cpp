// Child effect units on the game's main system: a unit whose list names a
// unit generator spawns children in the next move line that ride carriers,
// the linked list's child at Finish, at KeepHoldOff and after a countdown,
// the nesting limit, orphans, and children the unit system refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cEffectUnitGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflEmitterBlock;
using kxtest::EflMotionBlock;
using kxtest::particleList;
using M = cMotionBlock;

// One billboard entry that emits once and lives for ever.
EflBuilder plainList() {
  return particleList({billboard(EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0), 0, 0)});
}

// The same list with a unit generator: `n` children in its first step, at
// most `capacity` alive, riding carriers that fly along +X at 1 a step.
EflBuilder spawnerList(u16 n, u16 capacity = 8) {
  EflBuilder b = plainList();
  b.unitGeneratorType = 2;
  b.unitMoveType = 1;
  b.unitEmitter = EflEmitterBlock().capacity(capacity).countRange(n, 0).burstLength(1, 0).bursts(1, 0);
  EflMotionBlock m;
  m.direction(0, 0).f32at(M::SPEED, 1);
  b.unitMotion = m;
  b.unitJoint = EflBlock::plainJoint();
  return b;
}

// A linked-list record naming `path` with child timing, countdown, axis,
// world bit and masks.
EflBlock linkedTo(const std::string& path, u32 timing, u16 countdown = 0, u32 group = 0, bool world = false,
                  u32 axis = 4) {
  EflBlock r = EflBlock::linked(path);
  const u32 child = u32(r.bytes[nEffectList::LINKED_CHILD_OFFSET] | r.bytes[nEffectList::LINKED_CHILD_OFFSET + 1] << 8);
  r.u32at(child + nEffectList::CHILD_GROUP, group);
  r.u32at(child + nEffectList::CHILD_WORD, axis | timing << 8 | (world ? 1u << 12 : 0u) | u32(countdown) << 16);
  r.u32at(child + nEffectList::CHILD_ENTRY, ~0u);
  return r;
}

class ChildEffectTest : public kxtest::ParticleRoadTest {
 protected:
  void TearDown() override {
    if (mpMain) {
      for (cUnitRef<>& r : mMade)
        if (cUnit* u = r.get(); u && u->isAlive()) u->kill();
      mMade.clear();
      frame();
      frame();
      if (mpLinked) mpLinked->release();
    }
    kxtest::ParticleRoadTest::TearDown();
  }
  // The list the linked records name, loaded under "test\child\linked".
  void loadLinked() {
    std::vector<u8> file = plainList().build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    mpLinked = static_cast<rEffectList*>(
        sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\child\\linked", 2));
    ASSERT_NE(mpLinked, nullptr);
  }
  uEffect* start(const EflBuilder& b, const std::function<void(uEffect*)>& before = nullptr) {
    uEffect* u = play(b, before);
    mMade.emplace_back(u);
    return u;
  }
  // The live effect units of a move line.
  static std::vector<uEffect*> unitsIn(u32 line) {
    std::vector<uEffect*> out;
    for (cUnit* u = sUnit::get()->getMoveLine(line)->getHead(); u; u = u->getNext())
      if (auto* e = kxCast<uEffect>(u); e && e->isAlive()) out.push_back(e);
    return out;
  }
  static u32 line() { return sEffect::get()->getEmitterMoveLine(); }
  std::vector<cUnitRef<>> mMade;
  rEffectList* mpLinked = nullptr;
};

TEST_F(ChildEffectTest, AUnitGeneratorSpawnsChildrenThatPlayTheListOnCarriers) {
  uEffect* u = start(spawnerList(4));
  EXPECT_TRUE(u->isUnitGeneratorMode());
  EXPECT_EQ(u->getGeneratorNum(), 1u);
  EXPECT_TRUE(u->getGenerators()->getDTI()->isKindOf(&cEffectUnitGenerator::DTI));
  frame();
  const std::vector<uEffect*> children = unitsIn(line() + 1);
  ASSERT_EQ(children.size(), 4u);
  std::vector<u32> phases;
  for (uEffect* c : children) {
    EXPECT_EQ(c->getParentEffect(), u);
    EXPECT_FALSE(c->isUnitGeneratorMode());
    EXPECT_EQ(c->getGeneratorNum(), 1u);  // the list's billboard
    EXPECT_EQ(c->getUnitLevel(), 1u);
    EXPECT_EQ(c->getStamp(), u->getStamp());
    EXPECT_NE(c->getCarrier(), nullptr);
    phases.push_back(c->getChildPhase());
  }
  // Four children of one step are born a quarter of a step apart.
  EXPECT_EQ(phases, (std::vector<u32>{0, 64, 128, 192}));
  // Each rides its carrier along +X at 1 a step.
  frame();
  std::vector<f32> x;
  for (uEffect* c : children) x.push_back(c->mPos.x);
  frame();
  for (size_t i = 0; i < children.size(); ++i) EXPECT_NEAR(children[i]->mPos.x - x[i], 1.0f, 1e-2f) << i;
  for (uEffect* c : children) EXPECT_NEAR(c->getJoint(0)->getTranslation().x, c->mPos.x, 1e-4f);
  // A new build of the spawner (a new stamp) kills every child in its next second pass.
  std::vector<cUnitRef<>> old(children.begin(), children.end());
  rEffectList* list = u->getEffectList();
  list->addRef();
  u->setEffectList(list, ~0u, ~0u);
  list->release();
  EXPECT_NE(children[0]->getStamp(), u->getStamp());
  frame();
  for (cUnitRef<>& r : old) EXPECT_TRUE(!r.get() || !r.get()->isAlive());
  // Its new build spawns again.
  EXPECT_EQ(unitsIn(line() + 1).size(), 4u);
}

TEST_F(ChildEffectTest, ACarrierOfAMoveTypeWithoutAMotionRecordStaysWhereItWasBorn) {
  // Move type 7 gives the carrier no motion record: its step reads none
  // (the address sanitizer saw it read past the child's block before).
  EflBuilder b = spawnerList(2);
  b.unitMoveType = 7;
  uEffect* u = start(b);
  frame();
  const std::vector<uEffect*> children = unitsIn(line() + 1);
  ASSERT_EQ(children.size(), 2u);
  std::vector<f32> x;
  for (uEffect* c : children) x.push_back(c->mPos.x);
  frame();
  frame();
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_NE(children[i]->getCarrier(), nullptr);
    EXPECT_FLOAT_EQ(children[i]->mPos.x, x[i]) << i;
  }
  EXPECT_TRUE(u->isUnitGeneratorMode());
}

TEST_F(ChildEffectTest, TheSpawnerEndsOnceItsEmissionEndedAndNoChildReported) {
  cUnitRef<> u(start(spawnerList(2)));
  frame();
  std::vector<uEffect*> children = unitsIn(line() + 1);
  ASSERT_EQ(children.size(), 2u);
  frame();
  frame();
  ASSERT_NE(u.get(), nullptr);
  EXPECT_TRUE(u.get()->isAlive());  // its children still report
  for (uEffect* c : children) c->kill();
  frame();
  frame();
  frame();
  EXPECT_TRUE(!u.get() || !u.get()->isAlive());
}

TEST_F(ChildEffectTest, NoMoreChildrenLiveAtOnceThanTheCapacity) {
  // An endless burst of 1,000 a step into a capacity of 3.
  EflBuilder b = spawnerList(1000, 3);
  b.unitEmitter->u32at(cEmitterBlock::BURSTS, 0);
  start(b);
  for (u32 k = 0; k < 4; ++k) {
    frame();
    EXPECT_EQ(unitsIn(line() + 1).size(), 3u) << k;
  }
}

TEST_F(ChildEffectTest, ChildrenShareTheWorkBoundOfOneUpdateByTheSpawnersCapacity) {
  // 64 children at once share the bound: 4,096 particle steps each.
  struct Row {
    u16 childPool;
    bool built;
  } rows[] = {{4, true}, {4096, true}, {4097, false}};
  for (const Row& r : rows) {
    EflBuilder b = spawnerList(2, 64);
    b.entries[0] =
        billboard(EflEmitterBlock().capacity(r.childPool).countRange(1, 0).burstLength(1, 0).bursts(1, 0), 0, 0);
    uEffect* u = start(b);
    frame();
    u32 n = 0;
    for (uEffect* c : unitsIn(line() + 1)) {
      if (c->getParentEffect() != u) continue;
      ++n;
      EXPECT_EQ(c->isBuilt(), r.built) << r.childPool;
      EXPECT_EQ((c->getModeWord() & uEffect::MODE_ERROR_STEP_WORK) != 0, !r.built) << r.childPool;
      if (r.built) {
        EXPECT_EQ(c->getStepLimit(), std::min<u32>(4096 / r.childPool, uEffect::STEP_MAX)) << r.childPool;
      }
    }
    if (r.built) {
      EXPECT_EQ(n, 2u) << r.childPool;
    }
  }
}

TEST_F(ChildEffectTest, ALinkedChildPlaysWithinTheShareOfItsSpawner) {
  // A linked list of 4,097 particles: beyond the share of a child of a
  // spawner of 64, within the whole bound.
  EflBuilder big = particleList(
      {billboard(EflEmitterBlock().capacity(4097).countRange(1, 0).burstLength(1, 0).bursts(1, 0), 0, 0)});
  const std::vector<u8> file = big.build();
  KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  auto* linked =
      static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\child\\big", 2));
  ASSERT_NE(linked, nullptr);
  for (const bool spawner : {false, true}) {
    SCOPED_TRACE(spawner ? "a spawner's child" : "a unit of its own");
    EflBuilder b = spawner ? spawnerList(1, 64) : plainList();
    b.linkedRecord = linkedTo("test\\child\\big", 1);
    uEffect* u = start(b);
    frame();
    uEffect* owner = u;
    if (spawner) {
      const std::vector<uEffect*> children = unitsIn(line() + 1);
      ASSERT_EQ(children.size(), 1u);
      owner = children[0];
    }
    const u32 childLine = owner->getMoveLine() + 1;
    const size_t before = unitsIn(childLine).size();
    owner->finish();
    const std::vector<uEffect*> after = unitsIn(childLine);
    ASSERT_EQ(after.size(), before + 1);
    uEffect* c = after.back();
    EXPECT_EQ(c->getEffectList(), linked);
    EXPECT_EQ(c->isBuilt(), !spawner);
    EXPECT_EQ((c->getModeWord() & uEffect::MODE_ERROR_STEP_WORK) != 0, spawner);
    c->kill();
  }
  frame();
  frame();
  linked->release();
}

TEST_F(ChildEffectTest, APreRollInsideItsRangeBecomesTheChildsLoopFrame) {
  struct Row {
    u32 childLoopFrame, want;
  } rows[] = {{5, 5}, {600, 600}, {601, 1}, {0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.childLoopFrame);
    uEffect* u = start(spawnerList(1), [&](uEffect* e) { e->setChildLoopFrame(r.childLoopFrame); });
    frame();
    const std::vector<uEffect*> children = unitsIn(line() + 1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getLoopFrame(), r.want);
    endUnit(u);
  }
}

TEST_F(ChildEffectTest, UGInvalidModePlaysTheListAsAnOrdinaryChain) {
  uEffect* u = start(spawnerList(4), [](uEffect* e) { e->setUGInvalidMode(true); });
  EXPECT_FALSE(u->isUnitGeneratorMode());
  EXPECT_EQ(u->getGeneratorNum(), 1u);
  frame();
  EXPECT_TRUE(unitsIn(line() + 1).empty());
}

TEST_F(ChildEffectTest, AnOwnerOnTheLastLineSpawnsOnThatLine) {
  const u32 last = sUnit::get()->getLineCount() - 1;
  EflBuilder b = spawnerList(2);
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\child\\last", 2));
  ASSERT_NE(list, nullptr);
  uEffect* u = sEffect::get()->createEffect();
  u->setEffectList(list, ~0u, ~0u);
  list->release();
  mMade.emplace_back(u);
  ASSERT_TRUE(sUnit::get()->addUnit(last, u, kxtest::EngineEffectTest::kStaticMask));
  frame();
  frame();
  EXPECT_EQ(unitsIn(last).size(), 3u);  // the owner and its two children
}

// A spawner whose children the unit system refuses: they are in a line already.
class uRefusedChildEffect : public uEffect {
 public:
  uEffect* createChildEffect() override {
    auto* e = new uEffect;
    e->setMoveLine(2);
    ++made;
    return e;
  }
  static inline u32 made = 0;
};

TEST_F(ChildEffectTest, ChildrenTheUnitSystemRefusesAreDeletedAtOnce) {
  EflBuilder b = spawnerList(3);
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\child\\refused", 2));
  ASSERT_NE(list, nullptr);
  auto* u = new uRefusedChildEffect;
  u->setEffectList(list, ~0u, ~0u);
  list->release();
  mMade.emplace_back(u);
  ASSERT_TRUE(sUnit::get()->addUnit(line(), u, kxtest::EngineEffectTest::kStaticMask));
  uRefusedChildEffect::made = 0;
  frame();
  frame();
  // The step stops at the first refused child, which is deleted (the leak check sees it).
  EXPECT_EQ(uRefusedChildEffect::made, 1u);
  EXPECT_TRUE(unitsIn(line() + 1).empty());
}

// ---------------------------------------------------------------- the linked list

TEST_F(ChildEffectTest, TheLinkedChildComesAtItsTiming) {
  loadLinked();
  struct Row {
    const char* name;
    u32 timing;
    std::function<void(uEffect*)> poke;
    u32 framesBefore;  // frames that pass before the poke
  } rows[] = {
      {"at Finish", 1, [](uEffect* u) { u->finish(); }, 1},
      {"at KeepHoldOff", 2, [](uEffect* u) { u->keepHoldOff(); }, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b = plainList();
    b.linkedRecord = linkedTo("test\\child\\linked", r.timing, 0, 5);
    uEffect* u = start(b);
    for (u32 k = 0; k < r.framesBefore; ++k) frame();
    EXPECT_TRUE(unitsIn(line() + 1).empty());
    r.poke(u);
    std::vector<uEffect*> children = unitsIn(line() + 1);
    ASSERT_EQ(children.size(), 1u);
    uEffect* c = children[0];
    EXPECT_EQ(c->getEffectList(), mpLinked);
    EXPECT_EQ(c->getParentEffect(), nullptr);
    EXPECT_EQ(c->getUnitLevel(), 0u);
    EXPECT_EQ(c->getGroupFlag(), 5u);
    EXPECT_EQ(c->getMaterialFlag(), u->getMaterialFlag());  // 0 takes the spawner's
    EXPECT_EQ(c->getLoopFrame(), 1u);
    // Only the first one.
    r.poke(u);
    EXPECT_EQ(unitsIn(line() + 1).size(), 1u);
    c->kill();
    endUnit(u);
  }
}

TEST_F(ChildEffectTest, AfterItsCountdownTheLinkedChildPlaysTheFramesLeftOver) {
  loadLinked();
  EflBuilder b = plainList();
  b.linkedRecord = linkedTo("test\\child\\linked", 3, 3);
  // Four steps an update after the first.
  uEffect* u = start(b);
  u->setDeltaTimeCoef(u->getDeltaTimeCoef() * 4.0f);
  frame();  // one step: 2 left
  EXPECT_TRUE(unitsIn(line() + 1).empty());
  frame();  // four steps: the countdown runs out two steps in, two and one more left over
  const std::vector<uEffect*> children = unitsIn(line() + 1);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->getLoopFrame(), 3u);
  frame();
  EXPECT_EQ(unitsIn(line() + 1).size(), 1u);
  children[0]->kill();
}

TEST_F(ChildEffectTest, TheLinkedChildHangsOnTheSpawnersParentUnlessPlacedInTheWorld) {
  loadLinked();
  for (const bool world : {false, true}) {
    SCOPED_TRACE(world);
    auto* holder = sEffect::get()->createEffect();
    mMade.emplace_back(holder);
    holder->mPos = KxVector3(5, 0, 0);
    ASSERT_TRUE(sUnit::get()->addUnit(1, holder, kxtest::EngineEffectTest::kStaticMask));
    EflBuilder b = plainList();
    b.linkedRecord = linkedTo("test\\child\\linked", 1, 0, 0, world);
    uEffect* u = start(b, [&](uEffect* e) { e->bindToJoint(KxQuaternion::IDENTITY, holder, -1, KxVector3(0, 2, 0), 0); });
    frame();
    u->finish();
    const std::vector<uEffect*> children = unitsIn(line() + 1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getParent(), world ? nullptr : holder);
    if (world) {
      EXPECT_NEAR(children[0]->mPos.x, u->mPos.x, 1e-5f);
      EXPECT_NEAR(children[0]->mPos.y, u->mPos.y, 1e-5f);
    }
    children[0]->kill();
    endUnit(u);
  }
}

TEST_F(ChildEffectTest, TheNestingLimitStopsLinkedChildrenOfUnitGeneratorChildren) {
  loadLinked();
  sEffect* effects = sEffect::get();
  const u32 limit = effects->getChildUnitLevel();
  effects->setChildUnitLevel(1);
  EflBuilder b = spawnerList(1);
  b.linkedRecord = linkedTo("test\\child\\linked", 1);
  start(b);
  frame();
  const std::vector<uEffect*> children = unitsIn(line() + 1);
  ASSERT_EQ(children.size(), 1u);  // level 0 spawns level 1
  EXPECT_EQ(children[0]->getUnitLevel(), 1u);
  children[0]->finish();
  EXPECT_TRUE(unitsIn(line() + 2).empty());  // 1 is not below 1
  effects->setChildUnitLevel(limit);
}

}  // namespace
