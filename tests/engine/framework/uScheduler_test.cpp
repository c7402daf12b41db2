// The timeline player: play position, looping and ends, key kinds by track
// type, triggers under floor frames, markers, unit tracks that recreate a
// dead unit, and entries a timeline must not drive.
#include "engine/framework/uScheduler.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

using kxtest::SdlBuilder;
using R = rScheduler;

// A unit whose fields the timelines drive.
class uTimelineTarget : public cUnit {
  KX_DECLARE_DTI(uTimelineTarget)
 public:
  // A track finds its target by the name registered here, so these strings must match the ones the
  // tests pass to addTrack. The base entries are registered first.
  void registerProperties(KxPropertyList* list) override {
    cUnit::registerProperties(list);
    list->addField<KX_PROP_S32>("mInt", this, &mInt);
    list->addField<KX_PROP_S64>("mLong", this, &mLong);
    list->addField<KX_PROP_F32>("mFloat", this, &mFloat);
    list->addField<KX_PROP_VECTOR4>("mVec", this, &mVec);
    list->addField<KX_PROP_BOOL>("mFlag", this, &mFlag);
    list->addField<KX_PROP_STRING>("mText", this, &mText);
    list->addField<KX_PROP_CLASSREF>("mpOther", this, &mpOther);
    list->addArray<KX_PROP_S32>("mArray", this, mArray, 3);
    list->addEvent("Fire", this, &uTimelineTarget::fire);
    // The extra attribute on this entry and the next is what
    // ToolAndConfigurationEntriesAreNeverSet relies on; otherwise both are plain S32 fields like
    // mInt.
    list->addField<KX_PROP_S32>("mTool", this, &mTool, KX_PROP_TOOL_0008);
    list->addField<KX_PROP_S32>("mConfig", this, &mConfig, KX_PROP_CONFIG);
  }
  // Counting calls, rather than setting a flag, lets the trigger tests tell one firing from two.
  void fire() { ++mFired; }

  s32 mInt = 0;
  s64 mLong = 0;
  f32 mFloat = 0;
  KxVector4 mVec;
  bool mFlag = false;
  KxString mText;
  KxObject* mpOther = nullptr;
  s32 mArray[3] = {};
  s32 mTool = 0;
  s32 mConfig = 0;
  int mFired = 0;
};
// The id of this class record goes into the unit tracks that the builder writes, and the player
// makes its units from it.
KX_DEFINE_DTI(uTimelineTarget, cUnit, 0);

class uSchedulerTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    mpUnits = new sUnit;
  }
  // The order matters: the player goes before the timeline reference and before the unit system
  // its units live in, and the base fixture comes down last. The null checks let a test that never
  // calls play() pass through.
  void TearDown() override {
    delete mpPlayer;
    mpPlayer = nullptr;
    if (mpTimeline) mpTimeline->release();
    mpTimeline = nullptr;
    delete mpUnits;
    MainSystemTest::TearDown();
  }

  // A builder with one unit track of the target class in line 3 (track 0).
  SdlBuilder builder(u32 frames = 10) {
    // Value tracks added later pass 0 as their parent to mean this track. For a unit track the
    // same argument is the move line instead.
    SdlBuilder b;
    b.setFrameCount(frames);
    b.addTrack(R::TRACK_UNIT, "target", 3, uTimelineTarget::DTI.getId());
    return b;
  }
  // Loads the timeline and gives it to a new, unpaused player.
  uScheduler* play(const SdlBuilder& b, bool pause = false) {
    // The stream reads straight from this string, so the string has to live until load returns.
    // Call play() once per test, since it overwrites both pointers and TearDown frees just the
    // last pair.
    std::string bytes = b.build();
    mpTimeline = new rScheduler;
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(mpTimeline->load(&stream));
    mpPlayer = new uScheduler;
    mpPlayer->setScheduler(mpTimeline);
    // A new player starts paused, so the flag is set explicitly either way. Tests that pass true
    // place the position themselves with setFrame or setFrameF, and move() then evaluates without
    // advancing.
    mpPlayer->setPause(pause);
    return mpPlayer;
  }
  // The cast is unchecked and relies on track 0 being the builder's target class. The unit exists
  // once a move has created it, so move before using the result.
  uTimelineTarget* target() { return static_cast<uTimelineTarget*>(mpPlayer->getUnit(0)); }

  sUnit* mpUnits = nullptr;
  rScheduler* mpTimeline = nullptr;
  uScheduler* mpPlayer = nullptr;
};

TEST_F(uSchedulerTest, StartsPausedLoopingAtFrameZero) {
  uScheduler s;
  EXPECT_TRUE(s.isPause());
  EXPECT_TRUE(s.mLoop);
  EXPECT_FLOAT_EQ(s.getFrameF(), 0);
  // A previous frame of -1 lies before frame 0, so a trigger at 0 counts as passed on the first
  // move.
  EXPECT_FLOAT_EQ(s.getPrevFrame(), -1);
  s.setFrame(5);  // no timeline: ignored
  EXPECT_EQ(s.getFrame(), 0u);
  EXPECT_EQ(s.getMarkerNo(), 0u);
  EXPECT_FLOAT_EQ(s.getMarkerFrame(), 0);
  s.move();
  EXPECT_TRUE(uSchedulerEdit::DTI.isHidden());
}

TEST_F(uSchedulerTest, ALoopingTimelineAppliesFrameZeroAgainAfterTheWrap) {
  SdlBuilder b = builder(10);
  const u32 ev = b.addTrack(R::TRACK_EVENT, "Fire", 0);
  b.addValueKey<u32>(ev, 0, R::KEY_TRIGGER, 0);
  play(b);
  // Each move applies the current frame and then advances. The ten moves apply 0 to 9, firing once
  // at 0, and the last step from 9 to 10 wraps to 0 with the previous frame back at -1. The
  // eleventh move therefore fires again.
  for (int i = 0; i < 10; ++i) mpPlayer->move();
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 0);  // 10 wrapped
  EXPECT_FLOAT_EQ(mpPlayer->getPrevFrame(), -1);
  EXPECT_EQ(target()->mFired, 1);
  mpPlayer->move();
  EXPECT_EQ(target()->mFired, 2);
}

TEST_F(uSchedulerTest, EndsWithoutLoopForwardAndBackward) {
  SdlBuilder b = builder(4);
  const u32 v = b.addTrack(R::TRACK_S32, "mInt", 0);
  // A ramp adds the frames since its key to the key's value, so frame 4 gives 100 + 4 = 104.
  b.addValueKey<s32>(v, 0, R::KEY_RAMP, 100);
  play(b)->mLoop = false;
  // Without looping the end is the frame count itself, not the frame before it. Five moves apply 0
  // to 4, and the sixth finds nothing left to apply.
  for (int i = 0; i < 6; ++i) mpPlayer->move();
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 4);
  EXPECT_EQ(target()->mInt, 104);  // frame 4 applied once
  // Clearing the field makes a second application of frame 4 visible, as it would write 104 again.
  target()->mInt = 0;
  mpPlayer->move();
  EXPECT_EQ(target()->mInt, 0);  // later moves only bind

  mpPlayer->mSpeed = -1;
  // Setting the position takes the player off its end so that it applies frames again. Four
  // backward moves apply 3, 2, 1 and 0, and the position then stays at 0.
  mpPlayer->setFrame(3);
  const s32 expected[] = {103, 102, 101, 100};
  for (s32 e : expected) {
    mpPlayer->move();
    EXPECT_EQ(target()->mInt, e);
  }
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 0);
  mpPlayer->mLoop = true;
  mpPlayer->move();
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 4);  // looping backwards jumps to the end
}

TEST_F(uSchedulerTest, PausingAndUnpausingAppliesTheFrameAgain) {
  SdlBuilder b = builder();
  const u32 v = b.addTrack(R::TRACK_S32, "mInt", 0);
  // With a base of 0 the ramp writes the frame number itself, so mInt shows which frame was
  // applied last.
  b.addValueKey<s32>(v, 0, R::KEY_RAMP, 0);
  play(b);
  // Six moves apply 0 to 5 and leave the position at 6, which has not been applied yet when the
  // pause begins.
  for (int i = 0; i < 6; ++i) mpPlayer->move();
  mpPlayer->setPause(true);
  mpPlayer->move();  // applies 6 once more
  // The value -1 cannot come from this ramp at frame 6, so it survives just when a move writes
  // nothing.
  target()->mInt = -1;
  mpPlayer->move();
  EXPECT_EQ(target()->mInt, -1);
  mpPlayer->setPause(false);
  mpPlayer->move();
  EXPECT_EQ(target()->mInt, 6);
}

TEST_F(uSchedulerTest, TriggerKeysFireOncePerPassage) {
  SdlBuilder b = builder(20);
  const u32 ev = b.addTrack(R::TRACK_EVENT, "Fire", 0);
  b.addValueKey<u32>(ev, 4, R::KEY_TRIGGER, 0);
  // Paused, the position changes through setFrameF alone, so each step's previous frame is the one
  // evaluated by the move before.
  play(b, true);
  mpPlayer->move();  // creates and binds
  struct Step { f32 frame; int fired; };
  // 3.5 -> 4.5 passes 4; 4.5 -> 5.5 does not.
  const Step passing[] = {{3.5f, 0}, {4.5f, 1}, {5.5f, 1}};
  for (const Step& s : passing) {
    mpPlayer->setFrameF(s.frame);
    mpPlayer->move();
    EXPECT_EQ(target()->mFired, s.fired) << s.frame;
  }
  target()->mFired = 0;
  // The start of a step is excluded and its end included: 3 to 4 fires because 3 < 4 <= 4, while 4
  // to 5 does not because 4 is not below 4. The jump back from 5.5 to 3 fires nothing either.
  const Step exact[] = {{3.0f, 0}, {4.0f, 1}, {5.0f, 1}};
  for (const Step& s : exact) {
    mpPlayer->setFrameF(s.frame);
    mpPlayer->move();
    EXPECT_EQ(target()->mFired, s.fired) << s.frame;
  }
}

TEST_F(uSchedulerTest, FloorFramesFireATriggerOnBothHalfFrames) {
  SdlBuilder b = builder(20);
  b.setFloorFrame(true);
  const u32 ev = b.addTrack(R::TRACK_EVENT, "Fire", 0);
  b.addValueKey<u32>(ev, 2, R::KEY_TRIGGER, 0);
  play(b)->mSpeed = 0.5f;
  // At speed 0.5 the four moves evaluate 1.5, 2.0, 2.5 and 3.0, which floor to 1, 2, 2 and 3. The
  // key at 2 fires on both middle moves and is over by 3.
  mpPlayer->setFrameF(1.5f);
  mpPlayer->move();  // 1.5: floored 1
  EXPECT_EQ(target()->mFired, 0);
  mpPlayer->move();  // 2.0
  mpPlayer->move();  // 2.5: floored 2, previous floored 2
  EXPECT_EQ(target()->mFired, 2);
  mpPlayer->move();  // 3.0
  EXPECT_EQ(target()->mFired, 2);
  // The setting was made on the timeline and reaches the player through setScheduler.
  EXPECT_TRUE(mpPlayer->mFloorFrame);
}

TEST_F(uSchedulerTest, IntegerKeysByKind) {
  SdlBuilder b = builder(20);
  const u32 lin = b.addTrack(R::TRACK_S32, "mInt", 0);
  b.addValueKey<s32>(lin, 0, R::KEY_LINEAR, 0);
  b.addValueKey<s32>(lin, 4, R::KEY_CONSTANT, 10);
  b.addValueKey<s32>(lin, 8, 6, 99);  // kinds above 5: ignored
  const u32 wide = b.addTrack(R::TRACK_S64, "mLong", 0);
  // The base 2^40 does not fit in 32 bits, and 2^40 - 1 cannot be held exactly in an f32, so a
  // narrower path for this value would show.
  b.addValueKey<s64>(wide, 2, R::KEY_RAMP2, s64(1) << 40);
  play(b, true);
  // Between the linear keys the value is 10 * frame / 4: frame 1 gives 2.5, stored as 2. For the
  // ramp with its key at 2, frame 1.5 still counts as -1, where cutting -0.5 towards zero would
  // give 0. The rows must stay in order, because the one at frame 9 expects the 10 left by frame
  // 4.
  const struct { f32 frame; s32 value; s64 wide; } cases[] = {
      {1.0f, 2, (s64(1) << 40) - 1},  // before the first key a ramp counts negative frames
      {1.5f, 3, (s64(1) << 40) - 1},  // 3.75 truncated
      {4.0f, 10, (s64(1) << 40) + 2},
      {9.0f, 10, (s64(1) << 40) + 7},  // the ignored key leaves the value
  };
  for (const auto& c : cases) {
    mpPlayer->setFrameF(c.frame);
    mpPlayer->move();
    EXPECT_EQ(target()->mInt, c.value) << c.frame;
    EXPECT_EQ(target()->mLong, c.wide) << c.frame;
  }
}

TEST_F(uSchedulerTest, FloatAndVectorKeysByKind) {
  SdlBuilder b = builder(40);
  const u32 fl = b.addTrack(R::TRACK_F32, "mFloat", 0);
  // The first key has no key before it, so its own value stands in for p0. The ramp key at 20
  // still supplies p3 for the curve between 0 and 10.
  b.addValueKey<f32>(fl, 0, R::KEY_CUBIC, 0.0f);
  b.addValueKey<f32>(fl, 10, R::KEY_CUBIC, 10.0f);
  b.addValueKey<f32>(fl, 20, R::KEY_RAMP, 30.0f);
  const u32 vec = b.addTrack(R::TRACK_VECTOR, "mVec", 0);
  const f32 v0[4] = {0, 0, 0, 0}, v1[4] = {4, 8, 12, 16};
  b.addKey(vec, 0, R::KEY_LINEAR, v0, 16);
  b.addKey(vec, 4, R::KEY_CONSTANT, v1, 16);
  play(b, true);
  // Catmull-Rom at t = 0.5 with p0 = p1 = 0, p2 = 10, p3 = 30:
  // m1 = 5, m2 = 15; 0 + 2.5 + (0 - 20 + 5 + 15) / 8 + (30 - 0 - 10 - 15) / 4 = 3.75.
  const struct { f32 frame, value, vx; } cases[] = {{5.0f, 3.75f, 4}, {1.0f, 0.55f, 1}, {22.5f, 32.5f, 4}};
  for (const auto& c : cases) {
    mpPlayer->setFrameF(c.frame);
    mpPlayer->move();
    EXPECT_FLOAT_EQ(target()->mFloat, c.value) << c.frame;
    EXPECT_FLOAT_EQ(target()->mVec.x, c.vx) << c.frame;
  }
  EXPECT_FLOAT_EQ(target()->mVec.w, 16);
}

TEST_F(uSchedulerTest, BoolStringObjectAndArrayTracks) {
  SdlBuilder b = builder(10);
  const u32 other = b.addTrack(R::TRACK_UNIT, "other", 4, uTimelineTarget::DTI.getId());
  const u32 flag = b.addTrack(R::TRACK_BOOL, "mFlag", 0);
  // Both bytes are nonzero and differ in the lowest bit, 3 being odd and 2 even. The track must
  // follow that bit, since a test against zero would read both as true.
  const u8 on = 3, off = 2;
  b.addValueKey(flag, 0, R::KEY_LINEAR, on);
  b.addValueKey(flag, 5, R::KEY_LINEAR, off);
  const u32 text = b.addTrack(R::TRACK_STRING, "mText", 0);
  b.addStringKey(text, 0, "hello");
  b.addStringKey(text, 5, nullptr);
  const u32 ref = b.addTrack(R::TRACK_OBJECT, "mpOther", 0);
  // An object key holds a track index, not a pointer; the player turns it into the unit that track
  // made.
  b.addValueKey<u32>(ref, 0, 0, other);
  b.addValueKey<u32>(ref, 5, 0, 77);  // past the tracks: null
  // The last argument picks the array element, so 42 has to land in mArray[2] and leave mArray[0]
  // alone.
  const u32 arr = b.addTrack(R::TRACK_S32, "mArray", 0, 2);
  b.addValueKey<s32>(arr, 0, 0, 42);
  play(b, true);
  mpPlayer->move();
  ASSERT_NE(target(), nullptr);
  EXPECT_TRUE(target()->mFlag);
  EXPECT_STREQ(target()->mText.c_str(), "hello");
  EXPECT_EQ(target()->mpOther, mpPlayer->getUnit(1));
  EXPECT_EQ(target()->mArray[2], 42);
  EXPECT_EQ(target()->mArray[0], 0);
  mpPlayer->setFrame(5);
  mpPlayer->move();
  EXPECT_FALSE(target()->mFlag);
  EXPECT_STREQ(target()->mText.c_str(), "");
  EXPECT_EQ(target()->mpOther, nullptr);
}

TEST_F(uSchedulerTest, ToolAndConfigurationEntriesAreNeverSet) {
  SdlBuilder b = builder();
  const u32 tool = b.addTrack(R::TRACK_S32, "mTool", 0);
  b.addValueKey<s32>(tool, 0, 0, 5);
  const u32 config = b.addTrack(R::TRACK_S32, "mConfig", 0);
  b.addValueKey<s32>(config, 0, 0, 5);
  const u32 missing = b.addTrack(R::TRACK_S32, "mNoSuchField", 0);
  b.addValueKey<s32>(missing, 0, 0, 5);
  // This track comes after the three that cannot bind, so it shows that they do not stop the loop
  // over the tracks.
  const u32 good = b.addTrack(R::TRACK_S32, "mInt", 0);
  b.addValueKey<s32>(good, 0, 0, 5);
  play(b);
  mpPlayer->move();
  EXPECT_EQ(target()->mTool, 0);
  EXPECT_EQ(target()->mConfig, 0);
  EXPECT_EQ(target()->mInt, 5);  // the other tracks go on
  // A null track pointer in the state marks a track that is switched off.
  EXPECT_EQ(mpPlayer->getTrackState(tool)->track, nullptr);
  EXPECT_EQ(mpPlayer->getTrackState(config)->track, nullptr);
  EXPECT_EQ(mpPlayer->getTrackState(missing)->track, nullptr);
}

TEST_F(uSchedulerTest, OutOfRangeParentsAndLinesSwitchTracksOff) {
  SdlBuilder b = builder();
  const u32 badLine = b.addTrack(R::TRACK_UNIT, "far", 64, uTimelineTarget::DTI.getId());
  // The name exists on the target, so mInt staying 0 shows that the bad parent index does not fall
  // back to track 0.
  const u32 badParent = b.addTrack(R::TRACK_S32, "mInt", 1000);
  b.addValueKey<s32>(badParent, 0, 0, 5);
  const u32 badSub = b.addTrack(R::TRACK_SUB_OBJECT, "mpOther", 1000);
  const u32 notUnit = b.addTrack(R::TRACK_UNIT, "res", 2, rScheduler::DTI.getId());
  play(b);
  mpPlayer->move();
  for (u32 t : {badLine, badParent, badSub, notUnit}) EXPECT_EQ(mpPlayer->getTrackState(t)->track, nullptr) << t;
  EXPECT_EQ(target()->mInt, 0);
}

TEST_F(uSchedulerTest, ADeadUnitIsRecreatedInItsLine) {
  SdlBuilder b = builder();
  play(b);
  mpPlayer->move();
  uTimelineTarget* first = target();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getMoveLine(), 3u);
  first->kill();
  // No unit update runs between the kill and this move, so the dead unit still occupies its memory
  // and comparing the two addresses below is meaningful.
  mpPlayer->move();
  uTimelineTarget* second = target();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->getMoveLine(), 3u);
  // A unit given by game code is moved into the track's line.
  auto* mine = new uTimelineTarget;
  ASSERT_TRUE(mpUnits->addUnit(7, mine, 0));
  mpPlayer->setUnit(mine, 0);
  mpPlayer->move();
  EXPECT_EQ(target(), mine);
  EXPECT_EQ(mine->getMoveLine(), 3u);
}

TEST_F(uSchedulerTest, AUnitDeletedWhileThePlayerStandsStillIsRecreated) {
  SdlBuilder b = builder();
  play(b);
  mpPlayer->move();
  uTimelineTarget* first = target();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 2; ++i) {  // new -> active
    frame();
    mpUnits->update();
  }
  first->kill();
  for (int i = 0; i < 3; ++i) {  // dead, then deleted, while the player does not move
    frame();
    mpUnits->update();
  }
  // The player must have let go of the deleted unit, or this would return a dangling pointer. The
  // variable first dangles from here on, and a new unit may reuse its address, so the test checks
  // isAlive rather than comparing pointers.
  EXPECT_EQ(mpPlayer->getUnit(0), nullptr);
  mpPlayer->move();
  ASSERT_NE(target(), nullptr);
  EXPECT_TRUE(target()->isAlive());
}

TEST_F(uSchedulerTest, FindUnitIndexWalksTheClassChain) {
  SdlBuilder b = builder();
  b.addTrack(R::TRACK_UNIT, "b", 1, uTimelineTarget::DTI.getId());
  b.addTrack(R::TRACK_UNIT, "target", 2, uTimelineTarget::DTI.getId());
  play(b);
  EXPECT_EQ(mpPlayer->getUnitNum(), 3u);
  // No move has run, so the search works from the tracks and needs no live units. cUnit matches
  // because it is a base of the target class, while uScheduler is not on that chain. Of the two
  // tracks named "target", the first wins.
  EXPECT_EQ(mpPlayer->findUnitIndex(&cUnit::DTI, "b"), 1u);
  EXPECT_EQ(mpPlayer->findUnitIndex(&cUnit::DTI, "target"), 0u);
  EXPECT_EQ(mpPlayer->findUnitIndex(&uScheduler::DTI, "b"), uScheduler::NONE);
  EXPECT_EQ(mpPlayer->getUnit(3), nullptr);
}

TEST_F(uSchedulerTest, Markers) {
  SdlBuilder b = builder(30);
  const u32 marks = b.addTrack(R::TRACK_S32, "marks", 0);
  // Markers are numbered by key order, and their positions are the key frames; the key values are
  // all 0 here.
  for (u32 f : {0u, 10u, 20u}) b.addValueKey<s32>(marks, f, 0, 0);
  b.setMarkerTrack(marks);
  play(b, true);
  mpPlayer->setFrame(12);
  EXPECT_EQ(mpPlayer->getMarkerNo(), 1u);
  EXPECT_FLOAT_EQ(mpPlayer->getMarkerFrame(), 2);
  // The offset is held inside the current marker: marker 1 runs from 10 to the frame before marker
  // 2, so 50 becomes 19.
  mpPlayer->setMarkerFrame(50);
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 19);
  // A number past the last marker selects the last one, number 2 at frame 20. The next offset of
  // 50 is then cut to 30 - 1 = 29.
  mpPlayer->setMarkerNo(9);
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 20);
  mpPlayer->setMarkerFrame(50);
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 29);  // the frame count ends the last marker
}

TEST_F(uSchedulerTest, MarkerAdjustEvaluatesTheWholeFrameBeforeAMarker) {
  SdlBuilder b = builder(30);
  const u32 marks = b.addTrack(R::TRACK_S32, "marks", 0);
  for (u32 f : {0u, 10u}) b.addValueKey<s32>(marks, f, 0, 0);
  b.setMarkerTrack(marks);
  const u32 ramp = b.addTrack(R::TRACK_F32, "mFloat", 0);
  b.addValueKey<f32>(ramp, 0, R::KEY_RAMP, 0.0f);
  play(b, true);
  // The ramp starts at 0, so mFloat reads back the frame evaluated. With the adjustment, 9.5 is
  // within one frame of the marker at 10 and drops to 9, while 8.5 is left as it is.
  const struct { bool adjust; f32 frame, value; } cases[] = {
      {true, 9.5f, 9.0f}, {true, 8.5f, 8.5f}, {false, 9.25f, 9.25f}};
  for (const auto& c : cases) {
    mpPlayer->mMarkerAdjust = c.adjust;
    mpPlayer->setFrameF(c.frame);
    mpPlayer->move();
    EXPECT_FLOAT_EQ(target()->mFloat, c.value) << c.frame;
  }
}

TEST_F(uSchedulerTest, KillingThePlayerKillsItsUnitsAndSettingTheTimelineAgainRestarts) {
  SdlBuilder b = builder();
  play(b);
  mpPlayer->move();
  mpPlayer->move();
  uTimelineTarget* first = target();
  // Passing the same timeline must not be taken as no change. After two moves the position was 2,
  // and it has to return to 0.
  mpPlayer->setScheduler(mpTimeline);  // restart: the unit is killed and made again
  // Reading the old unit is valid because kill() sets its state and the deletion waits for unit
  // updates, none of which run in this test.
  EXPECT_EQ(first->getBeFlag(), cUnit::STATE_KILL);
  EXPECT_FLOAT_EQ(mpPlayer->getFrameF(), 0);
  mpPlayer->move();
  uTimelineTarget* second = target();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  mpPlayer->kill();
  EXPECT_EQ(second->getBeFlag(), cUnit::STATE_KILL);
  EXPECT_EQ(mpPlayer->getUnitNum(), 0u);
  EXPECT_EQ(mpPlayer->getData(), mpTimeline);  // kept until destruction
}

}  // namespace
