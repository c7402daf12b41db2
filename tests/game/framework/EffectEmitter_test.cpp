// The effect emitter on the game's main system: made and fed by a timeline,
// it fires 3D effects for its list, forgets them or holds one and steers it,
// and ends the held one by its end type.
#include "engine/effect/uEffectEmitter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tests/support/GameMainFixture.h"
#include "tools/builders/SdlBuilder.h"

// An emitter that stays when the screens switch at start-up, as the game's static units do.
class uStaticEffectEmitter : public uEffectEmitter {
  KX_DECLARE_DTI(uStaticEffectEmitter)
 public:
  // The timeline test creates this class through its DTI id and never calls addUnit for it, so the
  // static group has to come from the class itself.
  u64 getFixedUnitGroup() override { return sAppUnit::MASK_STATIC; }
};
KX_DEFINE_DTI(uStaticEffectEmitter, uEffectEmitter, 0);

namespace {

using kxtest::billboard;
using kxtest::EflBuilder;
using kxtest::EflEmitterBlock;
using kxtest::particleList;
using S = rScheduler;

constexpr f32 kTol = 1e-4f;

// Units and lists made by the helpers are recorded in mine and lists, so TearDown can clean up
// even when an ASSERT ends a test early.
class EffectEmitterTest : public kxtest::ParticleRoadOn<kxtest::GameMainTest> {
 protected:
  void TearDown() override {
    for (cUnitRef<>& r : mine)
      if (cUnit* u = r.get()) u->kill();
    // The frames let the killed units go before the references to their lists are released.
    frame();
    frame();
    // Tests may have put their own camera, or none, on viewport 0; a saved camera that has since
    // gone reads as null here.
    if (sCamera* c = sCamera::get()) c->setViewportCamera(0, mSavedCamera.get());
    for (rEffectList* l : lists) l->release();
    lists.clear();
    ParticleRoadOn::TearDown();
  }
  // A list whose one generator moves until it is told to end.
  rEffectList* list(const char* name) {
    EflBuilder b = particleList({billboard(EflEmitterBlock().capacity(4), 0, 0)});
    const std::vector<u8> file = b.build();
    // The path is the resource's name: the timeline test's resource key finds its list by this
    // same path, and separate names keep the lists of one test distinct objects.
    const std::string path = std::string("test\\emitter\\") + name;
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    auto* l = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    EXPECT_NE(l, nullptr);
    if (l) lists.push_back(l);
    return l;
  }
  uStaticEffectEmitter* emitter(u32 line = 2) {
    auto* e = new uStaticEffectEmitter;
    EXPECT_TRUE(sUnit::get()->addUnit(line, e, sAppUnit::MASK_STATIC));
    mine.emplace_back(e);
    return e;
  }
  // Frames until the condition holds, a few at most: the game may need two updates.
  template <class F>
  bool frameUntil(F done, u32 limit = 6) {
    for (u32 k = 0; k < limit; ++k) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  // The live effects in the emitter's effect line.
  static std::vector<uEffect*> fired(const uEffectEmitter* e) {
    std::vector<uEffect*> out;
    sUnit::MoveLine* line = sUnit::get()->getMoveLine(e->getEffectMoveLine());
    // A missing line gives an empty result; killed effects may still be linked, so isAlive filters
    // them out.
    for (cUnit* u = line ? line->getHead() : nullptr; u; u = u->getNext())
      if (auto* x = kxCast<uEffect>(u); x && x->isAlive()) out.push_back(x);
    return out;
  }
  void SetUp() override {
    ParticleRoadOn::SetUp();
    mSavedCamera = sCamera::get()->getViewport(0)->getCamera();
    // Past the screen switch of the start-up check, which ends the units of
    // no static group. The check waits for the storage threads, so after
    // ten frames the clock (20 s) bounds the wait, as a loaded machine needs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // At least ten frames run even if the check is already over; from then on both conditions must
    // hold, with the short sleep leaving the storage threads time to work.
    for (u32 k = 0; k < 10 || (checkRuns() && std::chrono::steady_clock::now() < deadline); ++k) {
      if (k >= 10) nativeSleep(1);
      frame();
    }
    ASSERT_FALSE(checkRuns()) << "the start-up check has not handed over";
    frame();
    frame();
  }
  bool checkRuns() {
    bool runs = false;
    mpGame->run([&] { runs = sAppArea::isCurrentArea(&aScrnCheck::DTI); });
    return runs;
  }
  // Weak: a unit may be gone before the test ends.
  std::vector<cUnitRef<>> mine;
  std::vector<rEffectList*> lists;
  cUnitRef<uCamera> mSavedCamera;
};

// Follows the flag through the timeline: the keys at 0 and 10 each raise it, the emitter fires and
// lowers it again, so two effects must exist by frame 20.
TEST_F(EffectEmitterTest, ATimelineMakesAnEmitterThatFiresOneEffectPerRaising) {
  rEffectList* l = list("timeline");
  kxtest::SdlBuilder b;
  b.setFrameCount(600);
  b.addTrack(S::TRACK_UNIT, "em", 3, uStaticEffectEmitter::DTI.getId());
  const u32 resource = b.addTrack(S::TRACK_RESOURCE, "mpEffectList", 0);
  b.addResourceKey(resource, 0, rEffectList::DTI.getId(), "test\\emitter\\timeline");
  // Two raisings, each written once as the timeline passes its key.
  const u32 emit = b.addTrack(S::TRACK_BOOL, "mEmitFlag", 0);
  const u8 on = 1;
  b.addValueKey(emit, 0, S::KEY_TRIGGER, on);
  b.addValueKey(emit, 10, S::KEY_TRIGGER, on);
  // Class references that are neither a transform unit nor a camera are refused.
  const u32 parent = b.addTrack(S::TRACK_OBJECT, "mpParent", 0);
  b.addValueKey<u32>(parent, 0, 0, 0);
  const u32 camera = b.addTrack(S::TRACK_OBJECT, "mpCamera", 0);
  b.addValueKey<u32>(camera, 0, 0, 0);
  const std::string bytes = b.build();
  std::vector<u8> copy(bytes.begin(), bytes.end());
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  auto* timeline = static_cast<rScheduler*>(sResource::get()->loadFromStream(&in, &rScheduler::DTI, "test\\emitter\\sdl", 2));
  ASSERT_NE(timeline, nullptr);
  auto* player = new uScheduler;
  player->setScheduler(timeline);
  player->setPause(false);
  timeline->release();
  ASSERT_TRUE(sUnit::get()->addUnit(2, player, sAppUnit::MASK_STATIC));
  mine.emplace_back(player);
  frame();
  cUnitRef<uEffectEmitter> em(kxCast<uEffectEmitter>(player->getUnit(0)));
  ASSERT_NE(em.get(), nullptr);
  EXPECT_EQ(em->getEffectList(), l);
  EXPECT_EQ(em->getParent(), nullptr);
  EXPECT_EQ(em->getCamera(), nullptr);
  // Fired effects move after the emitter: the game's emitter line.
  EXPECT_EQ(em->getEffectMoveLine(), sEffect::get()->getEmitterMoveLine());
  // Frame 20 is well past the second key; the limit of 40 stops the loop if the timeline does not
  // advance.
  for (u32 k = 0; k < 40 && player->getFrame() < 20; ++k) frame();
  frame();
  const std::vector<uEffect*> effects = fired(em.get());
  ASSERT_EQ(effects.size(), 2u);
  for (uEffect* e : effects) {
    EXPECT_EQ(e->getOwner(), em.get()) << "fire and forget: the emitter is only the owner";
    EXPECT_EQ(e->getEffectList(), l);
  }
  EXPECT_EQ(em->getEffect(), nullptr);
  EXPECT_FALSE(em->mEmitFlag);
  // The owner gone, its effects end themselves.
  cUnitRef<uEffect> first(effects[0]), second(effects[1]);
  em->kill();
  for (u32 k = 0; k < 4; ++k) frame();
  EXPECT_FALSE(first.get() && first->isAlive());
  EXPECT_FALSE(second.get() && second->isAlive());
}

TEST_F(EffectEmitterTest, AHeldEffectFollowsThePositionAndDropsTheFlagWhenItEnds) {
  uStaticEffectEmitter* em = emitter();
  em->setEffectList(list("held"));
  em->mControlFlag = uEffectEmitter::CONTROL_PLACE;
  em->mEmitFlag = true;
  frame();
  ASSERT_NE(em->getEffect(), nullptr);
  cUnitRef<uEffect> held(em->getEffect());
  // Ownership differs from fire and forget: a held effect has no owner, since the emitter itself
  // steers and ends it.
  EXPECT_EQ(held->getOwner(), nullptr);
  for (u32 k = 0; k < 3; ++k) {
    // The moves add up, so the effect must reach x = 10, 20 and 30 in turn; frameUntil allows for
    // the update arriving a frame late.
    em->translate(KxVector3(10, 0, 0));
    const f32 x = 10.0f * f32(k + 1);
    ASSERT_TRUE(frameUntil([&] { return held.get() && std::fabs(held->mPos.x - x) < kTol; })) << "at " << x;
  }
  EXPECT_EQ(fired(em).size(), 1u) << "a held effect is fired once";
  held->kill();
  frame();
  frame();
  EXPECT_FALSE(em->mEmitFlag);
  EXPECT_EQ(em->getEffect(), nullptr);
  // One more frame shows that the lowered flag keeps the emitter from firing a replacement.
  frame();
  EXPECT_TRUE(fired(em).empty());
}

TEST_F(EffectEmitterTest, LoweringTheFlagEndsTheHeldEffectByTheEndType) {
  // End type 1 ends the effect with the flag, end type 3 lets go of it and leaves it running; in
  // both cases the emitter forgets it.
  struct Row {
    u32 endType;
    bool alive;
  } rows[] = {{1, false}, {3, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.endType);
    uStaticEffectEmitter* em = emitter();
    em->setEffectList(list(r.endType == 1 ? "end1" : "end3"));
    em->mControlFlag = uEffectEmitter::CONTROL_END_ON_LOWER;
    em->mEndType = u8(r.endType);
    em->mEmitFlag = true;
    frame();
    cUnitRef<uEffect> held(em->getEffect());
    ASSERT_NE(held.get(), nullptr);
    em->mEmitFlag = false;
    frame();
    EXPECT_EQ(em->getEffect(), nullptr);
    EXPECT_EQ(held.get() && held->isAlive(), r.alive);
    em->kill();
    // With end type 3 the effect is still alive after the emitter has let go of it, so the test
    // ends it before the next row.
    if (held.get()) held->kill();
    frame();
    frame();
  }
}

TEST_F(EffectEmitterTest, ANewListEndsTheHeldEffectAndTheSameListDoesNot) {
  uStaticEffectEmitter* em = emitter();
  rEffectList* a = list("a");
  em->setEffectList(a);
  em->mControlFlag = 0x10;
  em->mEndType = 1;
  em->mEmitFlag = true;
  frame();
  cUnitRef<uEffect> held(em->getEffect());
  ASSERT_NE(held.get(), nullptr);
  em->setEffectList(a);
  EXPECT_EQ(em->getEffect(), held.get());
  EXPECT_EQ(em->getEffectList(), a);
  // A different list ends the held effect inside this call: no frame runs before the checks, so
  // the unit is dead but held still points to it and may be read.
  em->setEffectList(list("b"));
  EXPECT_EQ(em->getEffect(), nullptr);
  EXPECT_FALSE(held->isAlive());
}

TEST_F(EffectEmitterTest, OnlyLoopFramesFromOneTo600ArePassed) {
  uEffect* plain = sEffect::get()->createEffect();
  const u32 own = plain->getLoopFrame();
  ASSERT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), plain, 0));
  plain->kill();
  // Both values just outside the range, 0 and 601, must leave the effect's own value; 600 is the
  // last one accepted and 7 an ordinary one.
  struct Row {
    u16 loop;
    u32 expected;
  } rows[] = {{0, own}, {601, own}, {600, 600}, {7, 7}};
  rEffectList* l = list("loop");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.loop);
    uStaticEffectEmitter* em = emitter();
    em->setEffectList(l);
    em->mControlFlag = 0x10;
    em->mLoopFrame = r.loop;
    em->mEmitFlag = true;
    frame();
    ASSERT_NE(em->getEffect(), nullptr);
    EXPECT_EQ(em->getEffect()->getLoopFrame(), r.expected);
    em->kill();
    frame();
    frame();
  }
}

TEST_F(EffectEmitterTest, TheEffectLineIsAlwaysAfterTheEmittersAndNeverPastTheLast) {
  const u32 last = sUnit::get()->getLineCount() - 1;
  struct Row {
    u32 own, asked, stored;
  } rows[] = {{5, 20, 20}, {5, 5, 6}, {5, 2, 6}, {last, 3, last}, {5, 200, last}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.asked);
    uEffectEmitter e;
    e.setMoveLine(r.own);
    e.setEffectMoveLine(r.asked);
    EXPECT_EQ(e.getEffectMoveLine(), r.stored);
  }
}

TEST_F(EffectEmitterTest, ThePropertiesComeInTheirOrderAndNarrowFieldsTruncate) {
  uEffectEmitter e;
  // The unit's own properties are counted separately, so the emitter's are checked from that
  // offset and a change in cUnit does not upset the indices.
  KxPropertyList base;
  e.cUnit::registerProperties(&base);
  KxPropertyList all;
  e.registerProperties(&all);
  const char* names[] = {"mEmitFlag", "mControlFlag", "Group", "Material", "mpEffectList", "mEffectMoveLine",
                         "mKillNo", "mEventMode", "mSyncUpdateMode", "mTimerControlMode", "mUGInvalidMode",
                         "mpParent", "mpCamera", "mParentConstType", "mCameraConstType", "mOrder", "mAxisType",
                         "mRelationType", "mEndType", "mLoopFrame", "mLifeFrame", "mWaitFrame", "mChainResetFlag",
                         "mEffectTrans", "mEffectDrawMode", "mParentNo", "mPlaySpeed", "mChildLoopFrame",
                         "mChildLifeFrame", "mChildWaitFrame", "mTimer", "mParticleScale", "mParticle3DScale",
                         "mGeneratorScale", "mPos", "mOfs", "mQuat", "mAngle", "mDir", "mShowMatrix", "mShowSize"};
  ASSERT_EQ(all.getCount(), base.getCount() + std::size(names));
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(all.getProperty(base.getCount() + i)->getName(), names[i]);
  // 0x105 is 261; the one-byte field keeps the low byte, 5.
  all.findProperty("mOrder")->setInteger(0x105);
  EXPECT_EQ(e.mOrder, 5u);
  // A transform unit is taken as the parent, anything else is refused.
  uCoord parent;
  all.findProperty("mpParent")->setClass(&parent);
  EXPECT_EQ(e.getParent(), &parent);
  // An emitter is not a transform unit; refusing it also clears the parent set just before rather
  // than keeping it.
  uEffectEmitter other;
  all.findProperty("mpParent")->setClass(&other);
  EXPECT_EQ(e.getParent(), nullptr);
  // mAngle: the Euler angles of mQuat in mOrder, zero for an order past 5.
  e.mOrder = 4;
  // Writing the angle goes into mQuat and reading it converts back, so a round trip in order 4
  // must return 1.0 for y; of the two quaternions for one rotation, the one with w not negative is
  // stored.
  all.findProperty("mAngle")->setVector4(KxVector4(0, 1.0f, 0, 0));
  EXPECT_NEAR(e.getAngle().y, 1.0f, kTol);
  EXPECT_GE(e.mQuat.w, 0.0f);
  e.mOrder = 6;
  EXPECT_EQ(e.getAngle(), KxVector3());
}

TEST_F(EffectEmitterTest, TheCameraMatrixFacesTheCamera) {
  auto* cam = new uFreeCamera;
  mine.emplace_back(cam);
  ASSERT_TRUE(sUnit::get()->addUnit(1, cam, sAppUnit::MASK_STATIC));
  uEffectEmitter e;
  // With only a Z offset, the matrix tells two things: row 2 is its Z axis and row 3 the position,
  // which must lie 5 along that axis.
  e.mOfs = KxVector3(0, 0, 5);
  sCamera::get()->setViewportCamera(0, nullptr);
  // No camera: K is the local matrix.
  KxMatrix k = e.getCameraMatrix();
  EXPECT_NEAR(k.m[3][2], 5.0f, kTol);
  EXPECT_NEAR(k.m[2][2], 1.0f, kTol);
  sCamera::get()->setViewportCamera(0, cam);
  // z is the expected Z axis, and the expected position is eye + 5 * z: for the +X row (5, 0, 0),
  // for the one looking straight down (0, 100, 5). There the view direction has no horizontal
  // part, so the axis keeps +Z.
  struct Row {
    const char* name;
    KxVector3 eye, target, up;
    u8 constType;
    KxVector3 z;
  } rows[] = {
      {"straight down, horizontal: d is zero and stays so", {0, 100, 0}, {0, 0, 0}, {0, 0, 1}, 1, {0, 0, 1}},
      {"along -Z: the half turn about +Y", {0, 0, 0}, {0, 0, -50}, {0, 1, 0}, 2, {0, 0, -1}},
      {"along +X", {0, 0, 0}, {50, 0, 0}, {0, 1, 0}, 2, {1, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cam->mCameraPos = r.eye;
    cam->mTargetPos = r.target;
    cam->mCameraUp = r.up;
    // The camera needs a frame to take over the new eye, target and up before the matrix is asked
    // for.
    frame();
    e.mCameraConstType = r.constType;
    k = e.getCameraMatrix();
    EXPECT_NEAR(k.m[2][0], r.z.x, kTol);
    EXPECT_NEAR(k.m[2][1], r.z.y, kTol);
    EXPECT_NEAR(k.m[2][2], r.z.z, kTol);
    const KxVector3 at = r.eye + r.z * 5.0f;
    EXPECT_NEAR(k.m[3][0], at.x, kTol);
    EXPECT_NEAR(k.m[3][1], at.y, kTol);
    EXPECT_NEAR(k.m[3][2], at.z, kTol);
  }
}

TEST_F(EffectEmitterTest, ADeletedParentLeavesNoDanglingPointer) {
  uStaticEffectEmitter* em = emitter();
  auto* parent = new uCoord;
  ASSERT_TRUE(sUnit::get()->addUnit(1, parent, sAppUnit::MASK_STATIC));
  em->setParent(parent);
  em->setEffectList(list("parent"));
  // The test never clears the parent itself; after the frames the emitter's reference must read
  // null, and firing must still work without a parent.
  parent->kill();
  for (u32 k = 0; k < 3; ++k) frame();
  EXPECT_EQ(em->getParent(), nullptr);
  em->mEmitFlag = true;
  frame();
  EXPECT_EQ(fired(em).size(), 1u) << "fired at mPos";
}

}  // namespace

namespace {

TEST_F(EffectEmitterTest, TheFiredEffectIsPlacedByTheFirstMatchingRow) {
  auto* parent = new uCoord;
  ASSERT_TRUE(sUnit::get()->addUnit(1, parent, sAppUnit::MASK_STATIC));
  mine.emplace_back(parent);
  parent->mPos = KxVector3(100, 0, 0);
  // Brings the parent's matrices up to x = 100 at once, without waiting for its own move.
  parent->updateLocalMatrix();
  parent->updateWorldMatrix();
  rEffectList* l = list("placed");
  // With a parent mPos plays no part: the parent's x of 100 and the offset's z of 5 give (100, 0,
  // 5). Without one mPos is used alone and the offset is not added, and for the point W the offset
  // counts twice, 5 + 5 = 10.
  struct Row {
    const char* name;
    bool withParent;
    u8 parentConst;
    KxVector3 at;
    bool bound;
  } rows[] = {
      {"no parent: at mPos", false, 0, {7, 8, 9}, false},
      {"bound to the parent with the offset", true, 0, {100, 0, 5}, true},
      {"at the parent matrix P", true, 1, {100, 0, 5}, false},
      // The offset enters twice: rotated inside L and as L's translation.
      {"at the point W", true, 2, {100, 0, 10}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uStaticEffectEmitter* em = emitter();
    em->setEffectList(l);
    em->mPos = KxVector3(7, 8, 9);
    em->mOfs = KxVector3(0, 0, 5);
    em->mParentNo = -1;
    if (r.withParent) em->setParent(parent);
    em->mParentConstType = r.parentConst;
    em->mControlFlag = 0x10;
    em->mEmitFlag = true;
    ASSERT_TRUE(frameUntil([&] { return em->getEffect() != nullptr; }));
    uEffect* e = em->getEffect();
    EXPECT_NEAR(e->mPos.x, r.at.x, kTol);
    EXPECT_NEAR(e->mPos.y, r.at.y, kTol);
    EXPECT_NEAR(e->mPos.z, r.at.z, kTol);
    EXPECT_EQ(e->getParent() == parent, r.bound);
    em->kill();
    frame();
    frame();
  }
}

}  // namespace
