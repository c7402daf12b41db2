// The 2D effect unit on its own: which entries become emitters, the one
// buffer they live in and its faults, the header it applies, the frame steps
// of its third pass, the ways it ends, and what its draw computes (alpha,
// origin, scale). The unit is stepped here with a delta time of its own; the
// road through the game's main system is Effect2DRoad_test.cpp.
#include "engine/effect/uEffect2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/sEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/effect/Effect2DTestSupport.h"
#include "tools/builders/E2dBuilder.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using namespace nEffect2D;
using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;
using U = uEffect2D;

using Effect2DUnitTest = kxtest::Effect2DFixture;
using kxtest::lineEntry;

// Entry 0 changes from row to row while entry 1 stays a playable three-particle line, so a
// left-out entry shows both in the emitter count and in which entry the last emitter plays. With
// "group mask 0" there is one emitter and it plays entry 1; with "a line" there are two, and the
// second plays entry 1.
TEST_F(Effect2DUnitTest, OnlyEnabledEntriesBecomeEmitters) {
  E2dEntry kind4 = lineEntry();
  kind4.kind = KIND_MODEL;
  kind4.particle = E2dBuilder::model("");
  E2dEntry kind8 = lineEntry();
  kind8.kind = 8;
  E2dEntry noEmitter = lineEntry();
  noEmitter.emitter.reset();
  struct Row {
    const char* name;
    E2dEntry entry;
    bool enabled;
  } rows[] = {
      {"a line", lineEntry(), true},
      {"group mask 0", lineEntry(2, 0), false},
      {"group mask sharing no bit", lineEntry(2, 0x100), false},
      {"material mask sharing no bit", lineEntry(2, ~0u, 0x100), false},
      {"particle kind 4", kind4, false},
      {"particle kind 8", kind8, false},
      {"no emitter block", noEmitter, false},
      // A pool of no particle cannot be played; the entry is left out.
      {"particle count 0", lineEntry(0), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dBuilder b;
    b.entries = {r.entry, lineEntry(3)};
    U* u = new U;
    units.push_back(u);
    // The unit offers group and material bits 0 to 7. An entry mask of 0x100 shares none of them
    // (0x100 & 0xff is 0), which is enough to leave the entry out.
    u->setEffect2D(load(b), 0xff, 0xff);
    EXPECT_EQ(u->isEntryEnabled(0), r.enabled);
    EXPECT_TRUE(u->isEntryEnabled(1));
    // An index past the last entry answers false, so callers may probe beyond the end.
    EXPECT_FALSE(u->isEntryEnabled(2));
    EXPECT_TRUE(u->isBuilt());
    ASSERT_EQ(u->getGeneratorNum(), r.enabled ? 2u : 1u);
    // The k-th emitter plays the k-th enabled entry.
    EXPECT_EQ(u->getEmitter(u->getGeneratorNum() - 1)->mEntryIndex, 1u);
    EXPECT_EQ(u->getEmitter(u->getGeneratorNum() - 1)->mCapacity, 3u);

    // With the row's entry as the only one, leaving it out leaves nothing to play. The unit then
    // stays unbuilt and carries STATE_ERROR_NO_CONTENT, whereas above the second entry kept it
    // alive.
    E2dBuilder alone;
    alone.entries = {r.entry};
    U* v = new U;
    units.push_back(v);
    v->setEffect2D(load(alone), 0xff, 0xff);
    EXPECT_EQ(v->isBuilt(), r.enabled);
    EXPECT_EQ((v->getStateWord() & U::STATE_ERROR_NO_CONTENT) != 0, !r.enabled);
  }
}

// The buffer starts with the three emitter states, followed by each emitter's slots in emitter
// order. The three entries differ in kind, areas and particle count, so a wrong offset in one
// emitter shifts the storage of those after it.
TEST_F(Effect2DUnitTest, EmittersAndTheirSlotsShareOneBuffer) {
  E2dBuilder b;
  E2dEntry sprite;
  sprite.kind = KIND_SPRITE;
  sprite.lifeMode = 1;
  sprite.motionMode = 1;
  sprite.emitter = E2dBuilder::emitter(3);
  sprite.particle = E2dBuilder::particle("fx\\t0", "fx\\anim");
  E2dEntry line = lineEntry(2);
  line.particle = E2dBuilder::points(KIND_LINE, SHAPE_TRAIL, 5);
  E2dEntry ribbon = lineEntry(1);
  ribbon.kind = KIND_RIBBON;
  // Four points span three segments, and two subdivisions cut each into three pieces: 3 x 3 + 1 =
  // 10 points. The ribbon's draw work is then 32 + 640 + 80 = 752 bytes against the line's 320 +
  // 48 = 368. The unit keeps the larger of the two, not their sum.
  ribbon.particle = E2dBuilder::points(KIND_RIBBON, SHAPE_RAY, 4, 2, 1);
  ribbon.particle->path(P_TEXTURE_PATH[0], "fx\\t0").path(P_ANIM_PATH, "fx\\anim");
  b.entries = {sprite, line, ribbon};
  U* u = play(b);
  ASSERT_TRUE(u->isBuilt());
  ASSERT_EQ(u->getGeneratorNum(), 3u);
  u32 count = 0, size = 0;
  u->getEntryBufferSize(0, &count, &size);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(size, 200u + 16 + 64);  // kind base, life area, motion area
  u->getEntryBufferSize(1, &count, &size);
  EXPECT_EQ(size, 136u + 128 + 16);  // 5 trail points of 24 bytes, rounded up
  u->getEntryBufferSize(2, &count, &size);
  EXPECT_EQ(size, 200u + 80 + 16);  // 4 ray points
  // Slot size times particle count, rounded up to 16 bytes per emitter: 280 x 3 = 840 becomes 848,
  // 280 x 2 = 560 already fits, and 296 x 1 becomes 304.
  const u32 slots[3] = {848, 560, 304};
  EXPECT_EQ(u->getGeneratorBuffSize(), 3 * U::EMITTER_STATE_SIZE + slots[0] + slots[1] + slots[2]);
  const u8* first = reinterpret_cast<const u8*>(u->getEmitter(0));
  // Offset of the next emitter's storage from the first emitter state. It begins behind all three
  // states and grows by the rounded sizes, so any gap or overlap between emitters fails here.
  u64 at = 3 * U::EMITTER_STATE_SIZE;
  for (u32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const cEffect2DEmitter* e = u->getEmitter(k);
    EXPECT_EQ(reinterpret_cast<const u8*>(e), first + k * U::EMITTER_STATE_SIZE);
    EXPECT_EQ(e->mpStorage, first + at);
    EXPECT_EQ(e->mEmitterIndex, k);
    EXPECT_TRUE(e->isActive() && e->isVisible());
    at += slots[k];
    // Every slot is free, in storage order.
    u32 n = 0;
    // The free list has to link the slots in address order at the emitter's own slot size. The
    // walk also has to end after exactly mCapacity slots, or a particle is lost or shared.
    for (const cEffect2DParticle* p = e->mpFreeHead; p; p = p->mpNext, ++n) {
      EXPECT_EQ(p->mSlotIndex, n);
      EXPECT_EQ(reinterpret_cast<const u8*>(p), e->mpStorage + u64(n) * e->getSlotSize());
    }
    EXPECT_EQ(n, e->mCapacity);
    EXPECT_EQ(e->mpLiveHead, nullptr);
  }
  // The draw's work: the line's 5 points, the ribbon's 4 with 2 subdivisions (10 points).
  EXPECT_EQ(u->getWorkSize(), std::max(5u * 64 + 48, 32u + 10 * 64 + 80));
  // An offset of 0 means the slot has no such area, as for the sprite's points. The areas follow
  // the kind's base: the sprite's life area starts at 200 and, being 16 bytes long, puts the
  // motion area at 216.
  EXPECT_EQ(u->getEmitter(1)->mPointAreaOffset, 136u);
  EXPECT_EQ(u->getEmitter(0)->mPointAreaOffset, 0u);
  EXPECT_EQ(u->getEmitter(0)->mLifeAreaOffset, 200u);
  EXPECT_EQ(u->getEmitter(0)->mMotionAreaOffset, 216u);
}

// A count that cannot be held must be refused before any emitter exists, so the unit reports
// STATE_ERROR_ALLOC with no generators and a buffer size of 0. The limit is inclusive: 0xffff
// particles still build, 70000 do not.
TEST_F(Effect2DUnitTest, AParticleCountTheBufferCannotHoldIsAnAllocationError) {
  struct Row {
    const char* name;
    u32 count;
  } rows[] = {
      // 21,474,837 x 136+16 bytes wraps to a few hundred in 32 bits.
      {"a product that wraps 32 bits", 28256364},
      {"a count beyond the 16-bit slot numbers", 70000},
      {"a buffer above the limit", u32(U::EMITTER_BUFFER_MAX / 152) + 1},
      {"the largest count", 0xffffffffu},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dBuilder b = oneLine(r.count);
    U* u = play(b);
    EXPECT_FALSE(u->isBuilt());
    EXPECT_NE(u->getStateWord() & U::STATE_ERROR_ALLOC, 0u);
    EXPECT_EQ(u->getGeneratorNum(), 0u);
    EXPECT_EQ(u->getGeneratorBuffSize(), 0u);
    // The first pass ends it.
    u->move();
    EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL));
  }
  // The largest count that fits builds.
  E2dBuilder b = oneLine(0xffff);
  EXPECT_TRUE(play(b)->isBuilt());
}

// A missing emitter block only leaves an entry out, but an enabled entry without a particle block,
// or a sprite without its texture path, fails the whole unit. The good line comes first, so its
// emitter must be given up too: the count returns to 0 and getEmitter(0) is null.
TEST_F(Effect2DUnitTest, AnEntryThatFailsItsSetupFreesTheEmitters) {
  E2dEntry noParticle = lineEntry();
  noParticle.particle.reset();
  E2dEntry noTexture;
  noTexture.kind = KIND_SPRITE;
  noTexture.emitter = E2dBuilder::emitter(2);
  noTexture.particle = E2dBuilder::particle("", "fx\\anim");
  for (const E2dEntry& bad : {noParticle, noTexture}) {
    E2dBuilder b;
    b.entries = {lineEntry(), bad};
    U* u = play(b);
    EXPECT_FALSE(u->isBuilt());
    EXPECT_NE(u->getStateWord() & U::STATE_ERROR_SETUP, 0u);
    EXPECT_EQ(u->getGeneratorNum(), 0u);
    EXPECT_EQ(u->getEmitter(0), nullptr);
  }
}

// Layer codes 1, 2 and 3 map to layers 10, 7 and 4. The rows with 0 and 9 stand for codes outside
// that table, which fall back to layer 5.
TEST_F(Effect2DUnitTest, TheHeaderSetsTheDrawAndTheRenderTargetColours) {
  struct Row {
    u8 layerCode;
    u32 layer;
  } rows[] = {{1, 10}, {2, 7}, {3, 4}, {0, 5}, {9, 5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(u32(r.layerCode));
    E2dBuilder b = oneLine();
    // The colours are packed with the first component in the lowest byte, so 0x04030201 reads as
    // (1, 2, 3, 4). The flags at offset 2 have bit 1 set, which lets the header's draw view
    // through.
    b.settings.u8at(0, 6).u8at(1, r.layerCode).u16at(2, 2).u32at(4, 40).u32at(8, 0x04030201).u32at(12, 0x08070605);
    // The draw view is cut to its low ten bits, so 0x405 arrives as 0x005.
    b.settings.u8at(29, 77).u16at(30, 0x405);
    U* u = play(b);
    ASSERT_TRUE(u->isBuilt());
    EXPECT_EQ(u->getDrawLayer(), r.layer);
    EXPECT_EQ(u->getDrawMode(), 6u);
    EXPECT_EQ(u->getTargetCount(), 1u);
    EXPECT_EQ(u->mDrawPriority, 40u);
    EXPECT_EQ(u->getEmitterDrawPriority(0), 40u);
    EXPECT_EQ(u->getDrawView(), 0x5u);  // bits 0-9 only
    EXPECT_EQ(u->mRTBaseMapColor, KxColor(1, 2, 3, 4));
    EXPECT_EQ(u->mRTNormalMapColor, KxColor(5, 6, 7, 8));
    EXPECT_EQ(u->getRTMaskMapAlpha(), 77u);
    EXPECT_FALSE(u->isRenderTargetMode());
  }
  // Without header flag bit 1 the draw view stays.
  E2dBuilder keep = oneLine();
  keep.settings.u16at(30, 0x3);
  // The callback runs before the effect is handed to the unit, so the header has its chance to
  // overwrite 0x10 and must not take it.
  U* u = play(keep, [](U* v) { v->setDrawView(0x10); });
  EXPECT_EQ(u->getDrawView(), 0x10u);
}

// A render-target effect: three targets, draw mode 1, layer 0, and its draw
// goes to slot 32 alone.
class RenderTargetUnit : public uEffect2D {
 public:
  // Counting replaces the real drawing, so the test sees whether draw() is routed here without
  // needing a target to draw into.
  void drawRenderTarget(cDraw*) override { ++calls; }
  u32 calls = 0;
};

TEST_F(Effect2DUnitTest, ARenderTargetEffectDrawsOnlyThroughItsTargetSlot) {
  E2dBuilder b = oneLine();
  b.renderTargets[1] = "fx\\target";
  // The header asks for draw mode 6 and layer code 1, which a screen effect would turn into layer
  // 10. The render target has to win over both, hence the mode 1 and layer 0 expected below.
  b.settings.u8at(0, 6).u8at(1, 1);
  rEffect2D* file = load(b);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->getRenderTargetNum(), 1u);
  RenderTargetUnit unit;
  unit.setBeFlag(cUnit::STATE_ACTIVE);
  unit.setEffect2D(file, ~0u, ~0u);
  ASSERT_TRUE(unit.isBuilt());
  EXPECT_TRUE(unit.isRenderTargetMode());
  EXPECT_EQ(unit.getTargetCount(), 3u);
  EXPECT_EQ(unit.getDrawMode(), 1u);
  EXPECT_EQ(unit.getDrawLayer(), 0u);
  std::vector<cDraw::Tag> tags(64);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  unit.draw(&draw);
  EXPECT_EQ(unit.calls, 1u);
  // Its scale ignores the viewport.
  draw.setViewport(KxRect(0, 0, 640, 480));
  EXPECT_EQ(unit.getDrawScale(&draw).x, 1.0f);

  // The same class without a render target in its file: draw() must not reach drawRenderTarget, so
  // its counter stays 0.
  RenderTargetUnit screen;
  E2dBuilder plain = oneLine();
  screen.setEffect2D(load(plain), ~0u, ~0u);
  screen.draw(&draw);
  EXPECT_EQ(screen.calls, 0u);
  // Both units live on the stack and were not pushed on the fixture's units list, so they are
  // cleared by hand here.
  unit.clear();
  screen.clear();
}

TEST_F(Effect2DUnitTest, ItsPropertiesAreListedInOrder) {
  U u;
  KxPropertyList list;
  u.registerProperties(&list);
  const char* names[] = {"mPos", "mParentNo", "mpParent", "mScreenPos", "SleepMode", "SchedulerMode", "EventMode",
                         "TimerControlMode", "WorldPosMode", "RestartFlag", "mDeltaTimeCoef", "mBaseFps",
                         "mTimeInterpolationRate", "mEndType", "mTimer", "mLoopFrame", "mLifeFrame", "mWaitFrame",
                         "mKillNo", "mSizeAdjustType", "mEffectScale", "mDrawPriority", "mAlphaRate", "Group",
                         "Material", "mGroupFlag", "mMaterialFlag", "mpEffect2D", "Finish", "Restart", "Clear",
                         "KeepHoldOff", "mGeneratorNum", "mGeneratorMoveNum", "mGeneratorBuffSize",
                         "mRTBaseMapColor", "mRTNormalMapColor", "mRTMaskMapAlpha"};
  // The base unit's properties come first in the list. Counting them separately gives the index
  // where this unit's own begin, so a property added to cUnit does not break the order check.
  KxPropertyList units;
  u.cUnit::registerProperties(&units);
  const u32 own = units.getCount();
  ASSERT_EQ(list.getCount(), own + std::size(names));
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(list.getProperty(own + i)->getName(), names[i]) << i;
  // No orientation, scale or order of the transform unit.
  for (const char* absent : {"mAngle", "mScale", "mQuat", "mOrder", "mParentFlags"})
    EXPECT_EQ(list.findProperty(absent), nullptr) << absent;
  // The bool arrays are views of the flag words.
  KxProperty* group = list.findProperty("Group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getArrayCount(), 32u);
  group->setIndex(3);
  group->setBool(false);
  // The index selects the bit: writing false at index 3 clears 1 << 3 = 8 in mGroupFlag and leaves
  // the other 31 bits set.
  EXPECT_EQ(u.mGroupFlag, ~0u & ~8u);
  // This unit has no effect and so no emitters; the event has to cope with that.
  list.findProperty("Finish")->callEvent();
  EXPECT_EQ(list.findProperty("mGeneratorNum")->getFlags() & 0x81, 0x81u);
}

// The first update ignores the elapsed time and steps the loop frame count instead, so an effect
// can start in mid-play. The step count is held in 8 bits, so 300 becomes 44, and a loop count of
// 0 means the first update steps nothing.
TEST_F(Effect2DUnitTest, TheFirstUpdateStepsTheLoopFrames) {
  struct Row {
    u32 loop;
    u32 first, second;
  } rows[] = {{0, 0, 1}, {1, 1, 1}, {30, 30, 1}, {300, 300 & 0xff, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.loop);
    E2dBuilder b = oneLine();
    U* u = play(b, [&](U* v) { v->setLoopFrame(r.loop); });
    u->moveThird();
    EXPECT_EQ(u->getFrameSteps(), r.first);
    EXPECT_EQ(u->getTimer(), r.first);
    EXPECT_EQ(u->getInterpolationWeight(), 0);
    u->moveThird();
    EXPECT_EQ(u->getFrameSteps(), r.second);
    // The pre-roll counts as played time: with 30 loop frames the timer reads 30 after the first
    // update and 31 after the second.
    EXPECT_EQ(u->getTimer(), r.first + r.second);
    // A restart pre-rolls again.
    u->setRestartFlag(true);
    u->moveThird();
    EXPECT_FALSE(u->getRestartFlag());
    // A restart zeroes the timer before the new pre-roll, so the timer equals the pre-roll alone
    // and not the sum with the frames played before.
    EXPECT_EQ(u->getFrameSteps(), r.first);
    EXPECT_EQ(u->getTimer(), r.first);
  }
}

// At a coefficient of 1 a delta time of 0.5 is one frame, so frames are delta x 2: 0.625 gives
// 1.25, which is one step, a fraction of 0.25 and a weight of 64. Converting a negative, infinite
// or NaN value to an unsigned integer is undefined in C++ or meaningless here, so those rates step
// nothing and the effect lives on.
TEST_F(Effect2DUnitTest, TheStepCountFollowsTheRateAndIgnoresBrokenOnes) {
  struct Row {
    const char* name;
    f32 coef, delta;
    u32 steps;
    f32 fraction;
  } rows[] = {
      {"one frame", 1.0f, 0.5f, 1, 0.0f},
      {"a frame and a quarter", 1.0f, 0.625f, 1, 0.25f},
      {"300 frames wrap in 8 bits", 1.0f, 150.0f, 300 & 0xff, 0.0f},
      {"negative", -1.0f, 0.5f, 0, 0.0f},
      {"not a number", std::numeric_limits<f32>::quiet_NaN(), 0.5f, 0, 0.0f},
      {"infinite", 1.0f, std::numeric_limits<f32>::infinity(), 0, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dBuilder b = oneLine();
    U* u = play(b);
    u->moveThird();  // the pre-roll
    // The rate is set only after the first update, because the pre-roll does not look at it.
    u->setDeltaTimeCoef(r.coef);
    u->setDeltaTime(r.delta);
    u->moveThird();
    EXPECT_EQ(u->getFrameSteps(), r.steps);
    // Exact comparison is fine: the fractions 0 and 0.25 and the products that lead to them are
    // representable in binary floating point.
    EXPECT_EQ(u->getTimeInterpolationRate(), r.fraction);
    EXPECT_EQ(u->getInterpolationWeight(), s32(r.fraction * 256));
    EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE));
  }
}

// Life is counted down by the frames of each update: eight updates of 7 frames take 56 of 60 and
// leave 4. The ninth needs 7, more than is left, so the effect ends with the counter at 0 and the
// timer still at 56.
TEST_F(Effect2DUnitTest, LifeEndsTheEffectWithoutAdvancingTheTimer) {
  E2dBuilder b = oneLine();
  U* u = play(b, [](U* v) {
    v->setLifeFrame(60);
    v->setDeltaTime(3.5f);  // 7 frames an update
  });
  EXPECT_EQ(u->getLifeCounter(), 60u);
  u->moveThird();  // the pre-roll steps nothing
  for (u32 i = 1; i <= 8; ++i) {
    u->moveThird();
    ASSERT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE)) << i;
  }
  EXPECT_EQ(u->getTimer(), 56u);
  EXPECT_EQ(u->getLifeCounter(), 4u);
  u->moveThird();
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(u->getLifeCounter(), 0u);
  EXPECT_EQ(u->getTimer(), 56u);

  // Life 0 never ends it.
  E2dBuilder c = oneLine();
  U* v = play(c, [](U* w) { w->setDeltaTime(100.0f); });
  for (u32 i = 0; i < 20; ++i) v->moveThird();
  EXPECT_EQ(v->getBeFlag(), u32(cUnit::STATE_ACTIVE));
}

TEST_F(Effect2DUnitTest, TheTimerIsSetFromOutsideOnlyUnderTimerControl) {
  E2dBuilder b = oneLine();
  U* u = play(b);
  u->setTimer(40);
  EXPECT_EQ(u->getTimer(), 0u);
  u->setTimerControlMode(true);
  u->setTimer(40);
  // Two updates are needed: the first is the pre-roll, which steps nothing at a loop count of 0,
  // so only the second shows that the timer no longer advances by itself.
  u->moveThird();
  u->moveThird();
  EXPECT_EQ(u->getTimer(), 40u);
}

// Both ends of the range belong to it, so 5 and 9 end the effect while 4 and 10 do not. The number
// is stored in 16 bits, which is why 0x10005 acts as 5.
TEST_F(Effect2DUnitTest, KillNumbersInTheRangeEndTheEffect) {
  effects->setKillNoMax(9);
  effects->setKillNoMin(5);
  struct Row {
    u32 killNo;
    bool ends;
  } rows[] = {{0, false}, {4, false}, {5, true}, {7, true}, {9, true}, {10, false}, {0x10005, true}};
  for (bool scheduler : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "kill number " << r.killNo << (scheduler ? " scheduler" : ""));
      E2dBuilder b = oneLine();
      U* u = play(b, [&](U* v) { v->setSchedulerMode(scheduler); });
      u->move();  // builds in scheduler mode
      ASSERT_TRUE(u->isBuilt());
      // The number is set after the first pass, so the building pass cannot end the effect and
      // only the second pass judges it.
      u->setKillNo(r.killNo);
      u->move();
      if (scheduler) {
        // Under a scheduler the unit must survive for reuse, so an ending puts it to sleep and
        // leaves its unit state active.
        EXPECT_EQ(u->getSleepMode(), r.ends);
        EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE));
      } else {
        EXPECT_EQ(u->getBeFlag(), u32(r.ends ? cUnit::STATE_KILL : cUnit::STATE_ACTIVE));
      }
    }
  }
}

TEST_F(Effect2DUnitTest, FinishingEmittersEndTheEffectOnceNothingMoves) {
  E2dBuilder b;
  b.entries = {lineEntry(), lineEntry()};
  U* u = play(b);
  u->moveThird();
  EXPECT_EQ(u->getGeneratorMoveNum(), 2u);
  u->moveThird();
  EXPECT_EQ(u->getGeneratorMoveNum(), 2u);
  // The request only marks the emitters: each is finishing, has stopped emitting and has dropped
  // its hold. The unit itself ends in the next third pass, once that pass counts no moving
  // emitter.
  u->requestEnd();
  for (u32 k = 0; k < 2; ++k) {
    EXPECT_TRUE(u->getEmitter(k)->isFinishing());
    EXPECT_EQ(u->getEmitter(k)->mEmissionState, cEffect2DEmitter::EMIT_FINISHED);
    EXPECT_FALSE(u->getEmitter(k)->isHolding());
  }
  u->moveThird();
  EXPECT_EQ(u->getGeneratorMoveNum(), 0u);
  EXPECT_FALSE(u->getEmitter(0)->isActive());
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL));
}

TEST_F(Effect2DUnitTest, RestartReturnsEveryParticleAndStartsAgain) {
  E2dBuilder b = oneLine(4);
  U* u = play(b, [](U* v) {
    v->setLifeFrame(50);
    v->setLoopFrame(1);
  });
  cEffect2DEmitter* e = u->getEmitter(0);
  // Slots are taken by hand to give the emitter live particles. The one-frame pre-roll and the
  // following update then age them to 2.
  ASSERT_NE(e->takeSlot(0), nullptr);
  ASSERT_NE(e->takeSlot(1), nullptr);
  u->moveThird();
  u->moveThird();
  EXPECT_EQ(e->getLiveCount(), 2u);
  EXPECT_EQ(e->mpLiveHead->mAge, 2u);  // a step ages its live particles
  // Ending first makes the restart prove more: it must undo the finishing mark as well as empty
  // the live list.
  u->requestEnd();
  u->restart();
  EXPECT_EQ(e->getLiveCount(), 0u);
  EXPECT_FALSE(e->isFinishing());
  EXPECT_TRUE(e->isActive());
  EXPECT_EQ(e->mEmissionState, cEffect2DEmitter::EMIT_START);
  EXPECT_EQ(u->getTimer(), 0u);
  EXPECT_EQ(u->getLifeCounter(), 50u);
  // The restart itself steps nothing. It leaves the pre-roll pending for the next third pass, so
  // the timer still reads 0 here.
  EXPECT_NE(u->getStateWord() & U::STATE_RESTART_PENDING, 0u);
  u32 n = 0;
  for (const cEffect2DParticle* p = e->mpFreeHead; p; p = p->mpNext) ++n;
  // The two slots that were live have joined the two that were free, so the whole capacity of 4 is
  // available again.
  EXPECT_EQ(n, 4u);
}

// The end type decides what the loss of the parent does to a built effect; before the build there
// is nothing to finish, so the effect ends even with end type 2.
TEST_F(Effect2DUnitTest, ADeadParentEndsTheEffectByItsEndType) {
  struct Row {
    const char* name;
    bool built;
    u32 endType;
    bool ended, finishing;
  } rows[] = {
      {"before the build", false, 2, true, false},
      // With no live particle the finishing emitter stops in the same update.
      {"end type 0 finishes", true, 0, true, true},
      {"end type 1 ends at once", true, 1, true, false},
      {"end type 2 releases the held particles and plays on", true, 2, false, false},
      {"end type 7 does nothing", true, 7, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* parent = new uCoord;
    parent->setBeFlag(cUnit::STATE_ACTIVE);
    E2dBuilder b = oneLine();
    U* u = play(b, [&](U* v) {
      // Scheduler mode postpones the build to the first pass, which lets that row lose its parent
      // while still unbuilt.
      v->setSchedulerMode(!r.built);
      v->setWorldParent(parent);
      v->setEndType(r.endType);
    });
    EXPECT_TRUE(u->getWorldPosMode());
    if (r.built) {
      u->moveThird();
      EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE));
      // The hold is switched on by hand so that its release by end types 0 and 2, and its survival
      // under end type 7, can be seen.
      u->getEmitter(0)->setHold(true);
    }
    parent->kill();
    delete parent;  // the weak reference lets go
    u->move();
    u->moveThird();
    // Ending shows in two ways: the unbuilt row runs in scheduler mode and falls asleep, the
    // others leave the active state.
    EXPECT_EQ(u->getBeFlag() != cUnit::STATE_ACTIVE || u->getSleepMode(), r.ended);
    EXPECT_EQ(u->getParent(), nullptr);
    // The unbuilt row has no emitter to ask, so the emitter checks must be skipped for it.
    if (r.built) {
      EXPECT_EQ(u->getEmitter(0)->isFinishing(), r.finishing);
      if (r.endType == 0 || r.endType == 2) {
        EXPECT_FALSE(u->getEmitter(0)->isHolding());
      }
      if (r.endType == 7) {
        EXPECT_TRUE(u->getEmitter(0)->isHolding());
      }
    }
  }
}

// Here the build belongs to move(): a third pass that comes earlier finds no emitters and must
// leave the unit unbuilt.
TEST_F(Effect2DUnitTest, InSchedulerModeTheFirstPassBuildsAndEndingsSleep) {
  E2dBuilder b = oneLine();
  U* u = play(b, [](U* v) {
    v->setSchedulerMode(true);
    v->setLifeFrame(3);
  });
  EXPECT_FALSE(u->isBuilt());
  u->moveThird();
  EXPECT_FALSE(u->isBuilt());
  u->move();
  EXPECT_TRUE(u->isBuilt());
  EXPECT_EQ(runUntilEnd(u, 10), 4u);  // pre-roll, then 3 frames of life
  EXPECT_TRUE(u->getSleepMode());
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE));
  // Asleep: no steps.
  const u32 timer = u->getTimer();
  u->moveThird();
  EXPECT_EQ(u->getTimer(), timer);
  // A restart wakes it.
  u->restart();
  EXPECT_FALSE(u->getSleepMode());
  EXPECT_EQ(runUntilEnd(u, 10), 4u);
  // Cleared, the first pass has nothing to build.
  u->clear();
  EXPECT_FALSE(u->isBuilt());
  EXPECT_EQ(u->mGroupFlag, ~0u);
  u->setSleepMode(false);
  u->move();
  // Having nothing to build is not an ending, so a cleared unit that was woken by hand stays
  // awake.
  EXPECT_FALSE(u->getSleepMode());
}

TEST_F(Effect2DUnitTest, KeepHoldOffReleasesEveryEmitter) {
  E2dBuilder b;
  E2dEntry held = lineEntry();
  held.lifeMode = 1;
  // The 16-bit value at offset 12 of the life block is the hold switch: 1 holds the first entry,
  // the zero in the second entry's block does not.
  held.life = EflBlock(16).u16at(12, 1);
  E2dEntry free = lineEntry();
  free.lifeMode = 1;
  free.life = EflBlock(16);
  E2dEntry none = lineEntry();
  b.entries = {held, free, none};
  U* u = play(b);
  // Hold follows the life block for life modes that honour it, else it is on.
  EXPECT_TRUE(u->getEmitter(0)->isHolding());
  EXPECT_FALSE(u->getEmitter(1)->isHolding());
  EXPECT_TRUE(u->getEmitter(2)->isHolding());
  u->keepHoldOff();
  for (u32 k = 0; k < 3; ++k) EXPECT_FALSE(u->getEmitter(k)->isHolding());
  // Releasing the hold is not a request to finish, so the emitter stays active.
  EXPECT_TRUE(u->getEmitter(0)->isActive());
}

// The four distances bound a ramp up from 10 to 20 and a ramp down from 100 to 200. Full alpha is
// 256 x the rate of 0.5 = 128; at 15 half the ramp is left, giving 64, and so does 150 on the far
// side. Flag bit 0 turns the fade on. Adding 0x400 makes the near ramp draw nothing at 15 but
// keeps the far one; 0x800 cuts the far ramp at 150.
TEST_F(Effect2DUnitTest, TheDistanceFadeSetsTheDrawAlpha) {
  E2dBuilder b = oneLine();
  b.settings.f32at(48, 10.0f).f32at(52, 20.0f).f32at(56, 100.0f).f32at(60, 200.0f);
  struct Row {
    f32 distance;
    u32 flags;
    s32 alpha;
  } rows[] = {
      {5, 1, 0},     {10, 1, 0},   {15, 1, 64},  {20, 1, 128}, {60, 1, 128},  {100, 1, 128},
      {150, 1, 64},  {200, 1, 0},  {300, 1, 0},  {15, 0, 128}, {300, 0, 128}, {15, 0x401, 0},
      {150, 0x801, 0}, {150, 0x401, 64},
  };
  std::vector<cDraw::Tag> tags(64);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "d " << r.distance << " flags " << r.flags);
    b.settings.u16at(2, u16(r.flags));
    U* u = play(b);
    u->mAlphaRate = 0.5f;
    // The view below moves this position to (0, 0, -distance), so the distance to the camera is
    // exactly the row's value although the effect is not at the origin.
    u->mPos = KxVector3(3, 4, 0);
    KxMatrix view = KxMatrix::IDENTITY;
    view.m[3][0] = -3;
    view.m[3][1] = -4;
    view.m[3][2] = -r.distance;  // the camera r.distance away along z
    draw.setViewProjection(view, KxMatrix::IDENTITY, KxRect(0, 0, 320, 480), 0.0f);
    EXPECT_EQ(u->getDrawAlpha(&draw), r.alpha);
  }
}

// The ratios are taken against a 320 x 480 screen and multiplied by the effect scale of 2; x and y
// scale positions, z and w sizes. For type 3 on 160 x 960 the ratios are 0.5 and 2, so positions
// get (1, 4) and sizes follow the smaller ratio, 1. Type 0 ignores the viewport.
TEST_F(Effect2DUnitTest, TheSizeAdjustmentFollowsTheViewport) {
  struct Row {
    u32 type;
    KxRect port;
    KxVector4 scale;
  } rows[] = {
      {3, KxRect(0, 0, 640, 480), KxVector4(4, 2, 2, 2)},   // twice as wide: positions (2, 1), sizes 1
      {1, KxRect(0, 0, 640, 480), KxVector4(4, 2, 4, 4)},
      {2, KxRect(0, 0, 640, 480), KxVector4(4, 2, 2, 2)},
      {3, KxRect(0, 0, 160, 960), KxVector4(1, 4, 1, 1)},
      {5, KxRect(0, 0, 640, 480), KxVector4(4, 2, 2, 2)},
      {0, KxRect(0, 0, 640, 480), KxVector4(2, 2, 2, 2)},
      {3, KxRect(10, 20, 330, 500), KxVector4(2, 2, 2, 2)},  // the default screen size
  };
  std::vector<cDraw::Tag> tags(64);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  U u;
  u.mEffectScale = 2.0f;
  // A new unit takes its adjustment type from the effect system, not from a constant of its own.
  EXPECT_EQ(u.getSizeAdjustType(), effects->getDefaultSizeAdjustType());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    u.setSizeAdjustType(r.type);
    draw.setViewport(r.port);
    const KxVector4 s = u.getDrawScale(&draw);
    EXPECT_EQ(s.x, r.scale.x);
    EXPECT_EQ(s.y, r.scale.y);
    EXPECT_EQ(s.z, r.scale.z);
    EXPECT_EQ(s.w, r.scale.w);
  }
}

TEST_F(Effect2DUnitTest, TheScreenOriginTurnsWithTheDevice) {
  E2dBuilder b = oneLine();
  // These two floats are the emitter's own offset. It is added to the screen position, (30 + 5, 40
  // + 7), and to the projected one, (150 + 5, 25 + 7).
  b.entries[0].emitter->f32at(16, 5.0f).f32at(20, 7.0f);
  // One loop frame makes the single third pass below a real step, since the pre-roll would
  // otherwise step nothing.
  U* u = play(b, [](U* v) { v->setLoopFrame(1); });
  std::vector<cDraw::Tag> tags(64);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewProjection(KxMatrix::IDENTITY, KxMatrix::IDENTITY, KxRect(0, 0, 200, 100), 0.0f);
  const cEffect2DEmitter& e = *u->getEmitter(0);
  // Without world-position mode the emitter's own origin places the particles.
  EXPECT_EQ(u->getScreenOrigin(&draw, e), KxVector2(0, 0));
  u->setScreenPos(30, 40);
  u->setWorldPosMode(true);
  u->mPos = KxVector3(0.5f, 0.5f, 0);  // (150, 25) on the 200 x 100 viewport
  u->moveThird();
  EXPECT_EQ(e.mOrigin, KxVector2(35, 47));
  struct Row {
    u32 orientation;
    // The upright point is (155, 32) on 200 x 100. Orientation 3 mirrors both axes: (200 - 155,
    // 100 - 32) = (45, 68). Orientations 2 and 4 swap the axes and mirror one: (32, 200 - 155) =
    // (32, 45) and (100 - 32, 155) = (68, 155).
    KxVector2 at;
  } rows[] = {{1, {155, 32}}, {2, {32, 45}}, {3, {45, 68}}, {4, {68, 155}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.orientation);
    main->setGameOrientation(2);  // either way up
    main->setDeviceOrientation(r.orientation);
    // Stops the test if the device did not take the orientation; the row would otherwise compare
    // against the wrong turn.
    ASSERT_EQ(main->getDeviceOrientation(), r.orientation);
    const KxVector2 at = u->getScreenOrigin(&draw, e);
    EXPECT_NEAR(at.x, r.at.x, 1e-3f);
    EXPECT_NEAR(at.y, r.at.y, 1e-3f);
  }
}

// Oversized values are cut to their field and not clamped: the kill number and life keep 16 bits,
// and 0x13 as an end type becomes 3. The kill number is read again after the other setters to show
// that they leave its bits alone.
TEST_F(Effect2DUnitTest, AccessorsKeepTheirBits) {
  U u;
  u.setKillNo(0x12345);
  EXPECT_EQ(u.getKillNo(), 0x2345u);
  u.setEndType(0x13);
  EXPECT_EQ(u.getEndType(), 3u);
  u.setSizeAdjustType(0x21);
  EXPECT_EQ(u.getSizeAdjustType(), 1u);
  EXPECT_EQ(u.getKillNo(), 0x2345u);
  u.setLifeFrame(0x10020);
  EXPECT_EQ(u.getLifeFrame(), 0x20u);
  // Setting the life also reloads the running counter, with the same 16-bit cut.
  EXPECT_EQ(u.getLifeCounter(), 0x20u);
  // Bit numbers wrap at 32, so 33 addresses bit 1 and the mask becomes ~2.
  u.setGroupFlagBit(false, 33);
  EXPECT_FALSE(u.getGroupFlagBit(1));
  EXPECT_EQ(u.mGroupFlag, ~2u);
  u.setMaterialFlagBit(false, 0);
  EXPECT_EQ(u.mMaterialFlag, ~1u);
  EXPECT_EQ(u.getFlagBitNum(), 32u);
  KxVector3 centre;
  f32 radius = 0;
  u.mPos = KxVector3(1, 2, 3);
  // The sphere is available even without an effect: a fixed radius of 100 around mPos.
  EXPECT_TRUE(u.getBoundingSphere(&centre, &radius));
  EXPECT_EQ(centre, u.mPos);
  EXPECT_EQ(radius, 100.0f);
  EXPECT_STREQ(u.getName(), "uEffect2D");
}

}  // namespace
