// The particles' floor on the game's main system: falling billboard
// particles meet a plane below their emitter and bounce, stay, fly on or
// die by the collision sub-record; a growing radius, a delay before the
// first test, and the child effect a bounce starts at the contact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/sUnit.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::particleList;
using C = cCollisionRecord;
using F = cParticleFlight;
using M = cMotionBlock;

struct Floor {
  f32 height = -2.5f;  // below the emitter
  u32 word = 0;        // response, flags, delay
  f32 radius = 0.0f, growth = 0.0f, growthRange = 0.0f;
  f32 restitution = 0.0f;
  u16 bounces = 0;
  std::string bounceChild, stopChild;  // child lists the contacts start
  u32 childGroup = 0;
};

// A particle falling straight down at 1 a step onto the floor.
EflBuilder faller(const Floor& f) {
  EflMotionBlock m;
  m.direction(3, 0).f32at(M::SPEED, 1);
  m.collision(f.height);
  const u32 at = u32(m.bytes[M::WORD + 2] | m.bytes[M::WORD + 3] << 8);
  m.u32at(at + C::WORD, f.word).f32at(at + C::GROWTH, f.growth).f32at(at + C::RADIUS, f.radius);
  m.f32at(at + C::GROWTH_RANGE, f.growthRange).f32at(at + C::RESTITUTION, f.restitution);
  m.u32at(at + C::BOUNCES, f.bounces);
  // The spawn records name their lists by path; the list finds them there too.
  u32 spawns = 0;
  const std::string* child[2] = {&f.bounceChild, &f.stopChild};
  for (u32 k = 0; k < 2; ++k) {
    if (child[k]->empty()) continue;
    const u32 record = m.append(std::vector<u8>(nEffectList::CHILD_RECORD_SIZE, 0));
    m.EflBlock::path(record, *child[k]).u32at(record + nEffectList::CHILD_GROUP, f.childGroup);
    spawns |= (record - at) << (16 * k);
  }
  m.u32at(at + C::SPAWNS, spawns);
  EflEntry e = billboard(EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0),
                         0, 0);
  e.updateMode = 1;
  e.motion = m;
  return particleList({e});
}

class FloorCollisionTest : public kxtest::ParticleRoadTest {
 protected:
  cParticleGenerator* start(const EflBuilder& b) {
    mpUnit = play(b);
    frame();
    cParticleGenerator* g = generatorOf(mpUnit);
    EXPECT_NE(g, nullptr);
    EXPECT_NE(g ? g->getLiveHead() : nullptr, nullptr);
    return g;
  }
  f32 height(const cParticle* p) const { return p->mPos[p->current()].y - mpUnit->getJoint(0)->getTranslation().y; }
  static F* flightOf(cParticleGenerator* g, const cParticle* p) { return reinterpret_cast<F*>(g->getMotionRecord(p)); }
  // The effect units in the line after the spawner's.
  std::vector<uEffect*> children() const {
    std::vector<uEffect*> out;
    const sUnit::MoveLine* line = sUnit::get()->getMoveLine(sEffect::get()->getEmitterMoveLine() + 1);
    for (cUnit* u = line->getHead(); u; u = u->getNext())
      if (auto* e = kxCast<uEffect>(u); e && e->isAlive()) out.push_back(e);
    return out;
  }
  uEffect* mpUnit = nullptr;
};

TEST_F(FloorCollisionTest, ABounceWithoutRestitutionStopsTheParticleAboveTheFloor) {
  Floor f;
  f.bounces = 1;
  cParticleGenerator* g = start(faller(f));
  cParticle* p = g->getLiveHead();
  frame();  // -1... born at 0, now at -2
  EXPECT_NEAR(height(p), -2.0f, 1e-4f);
  frame();  // would reach -3: bounces at -2.5, lifted by 0.1
  EXPECT_EQ(p->getFlags() & 0x30u, 0x30u);
  EXPECT_NEAR(height(p), -2.4f, 1e-4f);
  const F* m = flightOf(g, p);
  EXPECT_EQ(m->mVelocity, KxVector3());
  EXPECT_EQ(m->mFallSpeed, 0.0f);
  EXPECT_EQ((m->mState >> 8) & 0xff, 0u);  // no bounce left
  frame();
  EXPECT_NEAR(height(p), -2.4f, 1e-4f);
  endUnit(mpUnit);
}

TEST_F(FloorCollisionTest, WithNoBounceLeftTheResponseDecides) {
  struct Row {
    const char* name;
    u32 response;
    u32 flagBits;  // collision word bits 8-10
    f32 at;        // after the contact
    u32 state;
    u32 flags;
  } rows[] = {
      // Stays at the floor (-2.6), lifted by its radius of 0.5.
      {"stay", 1, 0, -2.1f, cParticleMotion::STATE_WAITING, 0x10},
      {"fly on", 2, 1u << 8, -3.0f, cParticleMotion::STATE_MOVING, 0x14},
      {"die", 0, 3u << 9, -2.1f, cParticleMotion::STATE_DEAD, 0x1a},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Floor f;
    f.word = r.response | r.flagBits;
    f.radius = 0.5f;
    f.height = -2.6f;
    cParticleGenerator* g = start(faller(f));
    cParticle* p = g->getLiveHead();
    frame();
    frame();
    EXPECT_NEAR(height(p), r.at, 1e-4f);
    EXPECT_EQ(flightOf(g, p)->getState(), r.state);
    EXPECT_EQ(p->getFlags() & 0x3fu, r.flags);
    frame();
    if (r.state == cParticleMotion::STATE_DEAD) {
      EXPECT_EQ(g->getLiveHead(), nullptr);
    } else {
      EXPECT_NEAR(height(p), r.state == cParticleMotion::STATE_WAITING ? r.at : r.at - 1.0f, 1e-4f);
      EXPECT_FALSE(p->getFlags() & 0x10u);  // no more tests
    }
    endUnit(mpUnit);
  }
}

TEST_F(FloorCollisionTest, ADelaySkipsExactlyThatManyTests) {
  // A swept sphere far larger than the fall touches the floor at every test.
  for (const u32 delay : {0u, 3u}) {
    SCOPED_TRACE(delay);
    Floor f;
    f.word = 2 | 1u << 12 | delay << 16;
    f.radius = 100.0f;
    cParticleGenerator* g = start(faller(f));
    cParticle* p = g->getLiveHead();
    // The birth step was the first call.
    u32 first = p->getFlags() & 0x10 ? 0 : ~0u;
    for (u32 k = 1; k <= 5 && first == ~0u; ++k) {
      frame();
      if (p->getFlags() & 0x10) first = k;
    }
    EXPECT_EQ(first, delay);
    endUnit(mpUnit);
  }
}

TEST_F(FloorCollisionTest, ARadiusShrinkingBelowZeroRemovesTheParticle) {
  Floor f;
  f.height = -100.0f;
  f.radius = 0.5f;
  f.growth = -0.2f;
  cParticleGenerator* g = start(faller(f));  // 0.3 after the birth step
  frame();                                   // 0.1
  ASSERT_NE(g->getLiveHead(), nullptr);
  EXPECT_NEAR(flightOf(g, g->getLiveHead())->mCollisionRadius, 0.1f, 1e-5f);
  frame();  // -0.1
  EXPECT_EQ(g->getLiveHead(), nullptr);
  endUnit(mpUnit);
}

TEST_F(FloorCollisionTest, AGrowingRadiusStopsAtItsLimit) {
  Floor f;
  f.height = -100.0f;
  f.radius = 0.5f;
  f.growth = 0.4f;
  f.growthRange = 1.0f;
  cParticleGenerator* g = start(faller(f));
  for (u32 k = 0; k < 4; ++k) frame();
  const F* m = flightOf(g, g->getLiveHead());
  EXPECT_FLOAT_EQ(m->mCollisionRadius, 1.5f);
  EXPECT_FALSE(m->mState & cParticleMotion::RADIUS_GROWS);
  endUnit(mpUnit);
}

TEST_F(FloorCollisionTest, ABounceStartsTheChildListAtTheContactOneLevelDeeper) {
  // The child list, loaded before the list that names it.
  EflBuilder child = particleList({billboard(EflEmitterBlock().capacity(1), 0, 0)});
  std::vector<u8> file = child.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(
      sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\floor\\child", 2));
  ASSERT_NE(list, nullptr);
  sEffect* effects = sEffect::get();
  const u32 limit = effects->getChildUnitLevel();
  for (const u32 level : {2u, 0u}) {
    SCOPED_TRACE(level);
    effects->setChildUnitLevel(level);
    Floor f;
    f.bounces = 2;
    f.restitution = 1.0f;
    f.bounceChild = "test\\floor\\child";
    f.childGroup = 5;
    start(faller(f));
    ASSERT_EQ(mpUnit->getEffectList()->getEntryResource(0)->mpChildList[0], list);
    EXPECT_TRUE(children().empty());
    frame();
    frame();  // the bounce
    const std::vector<uEffect*> spawned = children();
    if (level == 0) {
      EXPECT_TRUE(spawned.empty());
    } else {
      ASSERT_EQ(spawned.size(), 1u);
      uEffect* c = spawned[0];
      EXPECT_EQ(c->getUnitLevel(), mpUnit->getUnitLevel() + 1);
      EXPECT_EQ(c->getEffectList(), list);
      EXPECT_EQ(c->getGroupFlag(), 5u);
      EXPECT_EQ(c->getMaterialFlag(), mpUnit->getMaterialFlag());
      const KxVector3 contact = mpUnit->getJoint(0)->getTranslation() + KxVector3(0, -2.5f, 0);
      EXPECT_NEAR(c->mPos.x, contact.x, 1e-4f);
      EXPECT_NEAR(c->mPos.y, contact.y, 1e-4f);
      EXPECT_NEAR(c->mPos.z, contact.z, 1e-4f);
      c->kill();
    }
    endUnit(mpUnit);
  }
  effects->setChildUnitLevel(limit);
  list->release();
}

TEST_F(FloorCollisionTest, AStopStartsTheSecondChildListAndABounceTheFirst) {
  EflBuilder child = particleList({billboard(EflEmitterBlock().capacity(1), 0, 0)});
  std::vector<u8> file = child.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(
      sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\floor\\stopchild", 2));
  ASSERT_NE(list, nullptr);
  struct Row {
    const char* name;
    u16 bounces;
    bool named;  // the contact's list is the one named
  } rows[] = {{"a stop uses list 1", 0, true}, {"a bounce does not use list 1", 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Floor f;
    f.word = 1;  // stay
    f.bounces = r.bounces;
    f.stopChild = "test\\floor\\stopchild";
    start(faller(f));
    ASSERT_EQ(mpUnit->getEffectList()->getEntryResource(0)->mpChildList[1], list);
    frame();
    frame();  // the contact
    const std::vector<uEffect*> spawned = children();
    EXPECT_EQ(spawned.size(), r.named ? 1u : 0u);
    for (uEffect* c : spawned) {
      EXPECT_EQ(c->getEffectList(), list);
      c->kill();
    }
    endUnit(mpUnit);
  }
  list->release();
}

}  // namespace
