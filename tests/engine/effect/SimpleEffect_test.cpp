// The simple effect on the engine's main system: one entry of a list shown at
// the points of a vertex list, both loaded through the resource manager and
// set through the unit's setters; the particles run their pattern each frame.
#include "engine/effect/uSimpleEffect.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/sUnit.h"
#include "tests/support/EngineEffectRoad.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/VtsBuilder.h"

namespace {

namespace L = nEffectList;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

// Entries name their animation by this path, so the fixture loads it under the same one before a
// test builds a list.
constexpr const char* kAnim = "test\\simple\\anim";
// Byte offsets in an entry's draw block: the flags are written as a u16, the speed as an f32.
constexpr u32 D_PATTERN_FLAGS = 80, D_PATTERN_SPEED = 88;

// The stream reads from a local copy that ends with this call. The caller owns the returned
// reference and has to release it.
cResource* loadBytes(const KxDTI* type, const std::string& path, const std::vector<u8>& bytes) {
  std::vector<u8> copy = bytes;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  return sResource::get()->loadFromStream(&in, type, path.c_str(), 2);
}

// Builds an entry that differs between tests in its type and pattern only. With the defaults the
// pattern flags are 0, so the animated bit is clear.
EflEntry entry(u8 type, u16 patternFlags = 0, f32 speed = 0.0f) {
  EflEntry e;
  e.type = type;
  e.emitter = EflEmitterBlock().capacity(1);
  EflDrawBlock d;
  d.passMask(1);
  d.path(L::DRAW_ANIM_PATH, kAnim);
  d.u16at(D_PATTERN_FLAGS, patternFlags);
  d.f32at(D_PATTERN_SPEED, speed);
  // The assignment copies the block, so every draw field has to be set before it.
  e.draw = static_cast<EflBlock&>(d);
  return e;
}

// Keeps what a test makes until TearDown: resources by a counted reference, units by a weak one,
// since the unit system deletes units itself.
class SimpleEffectTest : public kxtest::EngineEffectTest {
 protected:
  void SetUp() override {
    EngineEffectTest::SetUp();
    kxtest::EanBuilder anim;
    anim.animations = {kxtest::EanBuilder::sheet(2, 2, 8, 8)};  // 4 frames
    mAnim = loadBytes(&rEffectAnim::DTI, kAnim, anim.build());
    ASSERT_NE(mAnim, nullptr);
  }
  // The order matters. Units are killed first, two frames let the unit system mark them dead and
  // then delete them, and the resources they used are released after that, while the main system
  // still stands.
  void TearDown() override {
    // A unit that has already ended gives a null reference here and is skipped.
    for (cUnitRef<>& r : mUnits)
      if (cUnit* u = r.get()) u->kill();
    frame();
    frame();
    for (cResource* r : mHeld) r->release();
    if (mAnim) mAnim->release();
    EngineEffectTest::TearDown();
  }
  rEffectList* list(std::vector<EflEntry> entries, u32 joints = 1) {
    EflBuilder b;
    b.entries = std::move(entries);
    for (u32 j = 0; j < joints; ++j) b.joints.push_back(EflBlock::plainJoint());
    // The counter is shared with vertices() and goes up on each call, so no two resources of a
    // test get the same path.
    auto* l = static_cast<rEffectList*>(
        loadBytes(&rEffectList::DTI, "test\\simple\\list" + std::to_string(++mCount), b.build()));
    // The check does not stop the test, so a failed load is returned as null and is not put among
    // the held resources.
    EXPECT_NE(l, nullptr);
    if (l) mHeld.push_back(l);
    return l;
  }
  rVertices* vertices(std::vector<KxVector3> points) {
    kxtest::VtsBuilder b;
    b.vertices = std::move(points);
    auto* v = static_cast<rVertices*>(
        loadBytes(&rVertices::DTI, "test\\simple\\points" + std::to_string(++mCount), b.build()));
    EXPECT_NE(v, nullptr);
    if (v) mHeld.push_back(v);
    return v;
  }
  // The unit goes into the system without a list or points; each test sets these in the order it
  // wants to try.
  uSimpleEffect* unit() {
    uSimpleEffect* u = sEffect::get()->createSimpleEffect();
    EXPECT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), u, kxtest::EngineEffectTest::kStaticMask));
    mUnits.emplace_back(u);
    return u;
  }
  // Follows the links from the head, so the result shows the order of the list as well as its
  // members.
  static std::vector<u32> serials(const uSimpleEffect* u) {
    std::vector<u32> out;
    for (const uSimpleEffect::cParticle* p = u->getParticles(); p; p = p->mpNext) out.push_back(p->mSerial);
    return out;
  }
  cResource* mAnim = nullptr;
  std::vector<cResource*> mHeld;
  std::vector<cUnitRef<>> mUnits;
  u32 mCount = 0;
};

// With four entries, 4 wraps to 0 and ~0u, one below 0, wraps to 3. Wrapping is not a remainder: 9
// gives 0, where 9 % 4 would give 1.
TEST_F(SimpleEffectTest, TheListNumberWrapsAtBothEndsAndTheSameNumberDoesNothing) {
  rEffectList* four = list({entry(0), entry(0), entry(2), entry(20)});
  uSimpleEffect* u = unit();
  u->setEffectList(four);
  struct Row {
    u32 from, to, stored;
  } rows[] = {{3, 4, 0}, {0, ~0u, 3}, {1, 2, 2}, {2, 9, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.to);
    // Sets the starting number, so that a row does not depend on where the row before it ended.
    u->setListNo(r.from);
    u->setListNo(r.to);
    EXPECT_EQ(u->getListNo(), r.stored);
  }
  // The same number does nothing, even after the list changed under it.
  u->setListNo(2);
  // Changing the list keeps the number 2, which the new list of one entry does not have.
  u->setEffectList(list({entry(0)}));
  // Entry 2 of a list of one: the unit stays silent.
  EXPECT_FALSE(u->isBuilt());
  EXPECT_TRUE(u->getModeWord() & uBaseEffect::MODE_ERROR_LIST);
  // Had the second call been taken as a change, the number would wrap to 0 and the unit could
  // build from entry 0. The unchanged word and the unbuilt unit show that it returns early.
  const u64 word = u->getSimpleModeWord();
  u->setListNo(2);
  EXPECT_EQ(u->getSimpleModeWord(), word);
  EXPECT_FALSE(u->isBuilt());
}

TEST_F(SimpleEffectTest, OnlyBillboardPolygonAndSizeBillboardEntriesPlay) {
  struct Row {
    u8 type;
    bool built;
    u32 variant;
  } rows[] = {{0, true, 0}, {2, true, 2}, {20, true, 4}, {4, false, 0}, {5, false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.type));
    uSimpleEffect* u = unit();
    u->setEffectList(list({entry(r.type)}));
    EXPECT_EQ(u->isBuilt(), r.built);
    // The error bit has to be the exact opposite of built: a refused type sets it, and a played
    // type leaves it clear.
    EXPECT_EQ((u->getModeWord() & uBaseEffect::MODE_ERROR_LIST) != 0, !r.built);
    if (r.built) {
      EXPECT_EQ(u->getEntryType(), r.type);
      EXPECT_EQ(u->getDrawVariant(), r.variant);
      EXPECT_EQ(u->getLayer(), 5u);
    } else {
      EXPECT_EQ(u->getEntryType(), uSimpleEffect::TYPE_NONE);
    }
  }
}

// A new vertex list replaces the particles but not the serial count: three points take serials 0
// to 2, and the next two take 3 and 4.
TEST_F(SimpleEffectTest, ParticlesCountOnAcrossVertexListsNewestFirst) {
  uSimpleEffect* u = unit();
  u->setEffectList(list({entry(0)}));
  u->setVertices(vertices({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(serials(u), (std::vector<u32>{2, 1, 0}));
  EXPECT_EQ(u->getParticleNum(), 3u);
  // The buffer size counts 128 bytes for each particle.
  EXPECT_EQ(u->getParticleBuffSize(), 3u * 128u);
  // The head is the newest particle, so it stands on the last point of the list.
  EXPECT_EQ(u->getParticles()->mPos, KxVector3(3, 0, 0));
  u->setVertices(vertices({{5, 0, 0}, {6, 0, 0}}));
  EXPECT_EQ(serials(u), (std::vector<u32>{4, 3}));
  // The create number is a running total, 3 + 2, while the particle number counts those of the
  // current list.
  EXPECT_EQ(u->getParticleCreateNum(), 5u);
  // Set before the list, the particles wait for the first frame after it.
  uSimpleEffect* late = unit();
  // The particle exists as soon as the points are set, but without a list there is no entry to
  // initialise it from.
  late->setVertices(vertices({{1, 1, 1}}));
  EXPECT_FALSE(late->getParticles()->initialised());
  late->setEffectList(list({entry(0)}));
  frame();
  EXPECT_TRUE(late->getParticles()->initialised());
}

TEST_F(SimpleEffectTest, ANonLoopingPatternStopsAtItsEnds) {
  // Animated (bit 0); backwards is bit 2; 4 frames, 1.5 frames a step.
  struct Row {
    // The forward end lies just under the count of 4, so its whole part still names the last
    // frame, 3.
    u16 flags;
    f32 end;
  } rows[] = {{1, 3.99999f}, {1 | 4, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    uSimpleEffect* u = unit();
    u->setEffectList(list({entry(0, r.flags, 1.5f)}));
    u->setVertices(vertices({{0, 0, 0}}));
    // Three steps of 1.5 already make 4.5, more than the four frames, so twelve leave ample time
    // to reach the end and to show that the pattern stays there.
    for (u32 k = 0; k < 12; ++k) frame();
    const uSimpleEffect::cParticle* p = u->getParticles();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->patternCount(), 4u);
    EXPECT_NEAR(p->mShownFrame, r.end, 1e-5f);
  }
  // Looping runs on and stays within the count.
  uSimpleEffect* u = unit();
  // Bit 1 makes the pattern loop.
  u->setEffectList(list({entry(0, 1 | 2, 1.5f)}));
  u->setVertices(vertices({{0, 0, 0}}));
  for (u32 k = 0; k < 12; ++k) {
    frame();
    // Checked after every frame, as a value out of range for one frame could be back inside by the
    // last.
    EXPECT_LT(u->getParticles()->mShownFrame, 4.0f);
    EXPECT_GE(u->getParticles()->mShownFrame, 0.0f);
  }
}

TEST_F(SimpleEffectTest, TranslateMovesTheUnitAndLeavesTheParticlesRelative) {
  uSimpleEffect* u = unit();
  u->setEffectList(list({entry(0)}));
  u->setVertices(vertices({{1, 2, 3}}));
  u->translate(KxVector3(10, 0, 0));
  EXPECT_EQ(u->mPos, KxVector3(10, 0, 0));
  // The particle keeps the point as the vertex list gave it; the offset of 10 is held by the unit
  // alone.
  EXPECT_EQ(u->getParticles()->mPos, KxVector3(1, 2, 3));
}

TEST_F(SimpleEffectTest, AJointNumberPastTheJointsGivesNoJointPosition) {
  EflEntry e = entry(0);
  e.joint = 3;
  uSimpleEffect* u = unit();
  // The list has joint 0 only, so the entry's joint 3 does not exist. The unit still builds, and
  // its joint position is the zero vector.
  u->setEffectList(list({e}, 1));
  EXPECT_TRUE(u->isBuilt());
  EXPECT_EQ(u->getJointPosition(), KxVector3());
}

TEST_F(SimpleEffectTest, TheKillNumberRangeEndsTheUnit) {
  uSimpleEffect* u = unit();
  u->setEffectList(list({entry(0)}));
  cUnitRef<> ref(u);
  // The lowest number of the effect system's kill range, which tests the lower bound as inclusive.
  u->setKillNo(sEffect::get()->getKillNoMin());
  frame();
  frame();
  // Passes if the weak reference has let go or the unit is no longer alive; the null test comes
  // first so that a deleted unit is not asked.
  EXPECT_FALSE(ref.get() && ref->isAlive());
}

TEST_F(SimpleEffectTest, ThePropertiesComeInTheirOrder) {
  uSimpleEffect u;
  KxPropertyList base;
  // The qualified call bypasses the override and registers the base unit's properties alone. Their
  // count is where the simple effect's own names begin in the full list.
  u.cUnit::registerProperties(&base);
  KxPropertyList all;
  u.registerProperties(&all);
  const char* names[] = {"mPos", "SleepMode", "SchedulerMode", "EventMode", "TimerControlMode", "TextureOmitMode",
                         "VBInvalidMode", "NoFogMode", "OfsInvalidMode", "mDeltaTimeCoef", "mDeltaTimeRate",
                         "mTimeInterpolationRate", "mBaseFps", "mTimer", "mLoopFrame", "mKillNo", "mCullingGroup",
                         "mpEffectList", "mListNo", "mpVertices", "mParticleNum", "mParticleCreateNum",
                         "mParticleBuffSize"};
  // Stops the test on a wrong count, so the loop below does not index past the registered
  // properties.
  ASSERT_EQ(all.getCount(), base.getCount() + std::size(names));
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(all.getProperty(base.getCount() + i)->getName(), names[i]);
}

}  // namespace
