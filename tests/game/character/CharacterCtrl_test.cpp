// The motion and action controllers through the road they really take: a
// character file read from an archive, a test character on its move line,
// action timelines that key the controllers' properties, and the unit
// system's passes frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxDebugReport.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "tools/builders/MrlBuilder.h"
#include "tests/game/character/CharacterTestSupport.h"

namespace {

using namespace kxtest;
using R = rScheduler;

constexpr const char* M = "mMotionCtrl";
constexpr const char* A = "mActionCtrl";

ActorKey f32Key(const char* c, const char* p, u32 frame, f32 v) { return {c, p, R::TRACK_F32, frame, v}; }
ActorKey intKey(const char* c, const char* p, u32 frame, s32 v) { return {c, p, R::TRACK_S32, frame, f32(v)}; }
ActorKey partKey(u32 element, u32 frame, bool on) { return {M, "PartsDisp", R::TRACK_BOOL, frame, on ? 1.0f : 0.0f, element}; }

// A unit a timeline creates as its second entry: a character class.
class uOtherActor : public uCharacter {
  KX_DECLARE_DTI(uOtherActor)
};
KX_DEFINE_DTI(uOtherActor, uCharacter, 0);

// A unit class whose name starts like the character's but that is not one.
class uCharacterLookalike : public cUnit {
  KX_DECLARE_DTI(uCharacterLookalike)
};
KX_DEFINE_DTI_NAMED(uCharacterLookalike, "uCharacterLookalike", cUnit, 0);

class CharacterCtrlTest : public CharacterFixture {
 protected:
  // Loads the data with these timelines and a character naming them in
  // order (loops as given), and puts a test character on its line.
  uTestActor* actorWith(const std::vector<std::string>& timelines, const std::vector<bool>& loops = {}) {
    if (!loadData(timelines)) return nullptr;
    std::vector<std::string> paths;
    for (size_t i = 0; i < timelines.size(); ++i) paths.push_back("sdl\\t" + std::to_string(i));
    std::vector<const char*> names;
    for (const std::string& p : paths) names.push_back(p.c_str());
    rCharacter* resource = loadCharacter(writeCharacter(names, loops));
    return resource ? addActor(resource) : nullptr;
  }
  static uModel::Motion& layer(uTestActor* a, u32 n) { return *a->getMotion(n); }
};

TEST_F(CharacterCtrlTest, KeyedMotionKeepsItsFrameAndEventsAndPartsFollowTheKeys) {
  uTestActor* a = actorWith({actorTimeline(
      40, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 2), partKey(3, 0, false), partKey(127, 2, false),
           partKey(128, 2, false), intKey(M, "Event", 0, 0), intKey(M, "Event", 3, 1), intKey(M, "Event", 6, 0), intKey(M, "Event", 8, 1)})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 2u);
  EXPECT_FALSE(a->isPartsDisp(3));
  f32 lastFrame = -1.0f, firstEvent = -1.0f;
  bool cleared = false;
  for (int i = 0; i < 12; ++i) {
    frame();
    // Keyed again every frame, the motion goes on instead of restarting.
    EXPECT_EQ(layer(a, 0).getMotionNo(), 2u) << i;
    if (i > 0) {
      EXPECT_GT(layer(a, 0).getFrame(), lastFrame) << i;
    }
    lastFrame = layer(a, 0).getFrame();
    const f32 event = a->mMotionCtrl.getEventFrame();
    const f32 at = a->mActionCtrl.getFrame();
    if (at < 3.0f) {
      EXPECT_EQ(event, -1.0f) << i;
    }
    if (at > 4.0f && at < 6.0f) {
      if (firstEvent < 0) firstEvent = event;
      EXPECT_GE(event, 0.0f) << i;
      EXPECT_EQ(event, firstEvent) << "recorded once, at frame " << i;
    }
    if (at > 7.0f && at < 8.0f) {
      EXPECT_EQ(event, -1.0f) << i;
      cleared = true;
    }
    if (at > 9.0f) {
      EXPECT_GT(event, firstEvent) << i;
    }
  }
  EXPECT_TRUE(cleared);
  EXPECT_GE(firstEvent, 0.0f);
  EXPECT_FALSE(a->isPartsDisp(127));
  EXPECT_TRUE(a->isPartsDisp(128));  // past the controller's 128 parts
  EXPECT_TRUE(a->isPartsDisp(2));
}

TEST_F(CharacterCtrlTest, ALoopingMotionReportsItsEndOnTheFramesItWraps) {
  uTestActor* a = actorWith({actorTimeline(100, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 0)}),
                             actorTimeline(100, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 1)})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  EXPECT_TRUE(a->mMotionCtrl.isLoopMotion());
  std::vector<f32> frames;
  std::vector<bool> ends;
  for (int i = 0; i < 25; ++i) {
    // The update sees the frame the model reached in the frame before.
    frames.push_back(layer(a, 0).getFrame());
    frame();
    ends.push_back(a->mMotionCtrl.isMotionEnd());
  }
  int reports = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const bool wrapped = (i > 0 && frames[i] < frames[i - 1]) || frames[i] >= layer(a, 0).mFrameMax;
    EXPECT_EQ(ends[i], wrapped) << "frame " << i << " at " << frames[i];
    reports += ends[i];
  }
  EXPECT_GE(reports, 2);
  a->mActionCtrl.play(1);
  frame();
  EXPECT_FALSE(a->mMotionCtrl.isLoopMotion());  // motion 1 has no loop frame
}

TEST_F(CharacterCtrlTest, ANumberOutsideTheListOrAnEmptyEntryKeepsThePreviousAction) {
  uTestActor* a = actorWith({actorTimeline(30, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 0)})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  for (int i = 0; i < 4; ++i) frame();
  const f32 at = a->mActionCtrl.getFrame();
  const rScheduler* timeline = a->mActionCtrl.getMainPlayer().getData();
  // Entry 1 of a second file is empty; 2 and -1 are outside.
  for (s32 n : {1, 2, 5, -1}) {
    a->mActionCtrl.play(n);
    EXPECT_EQ(a->mActionCtrl.getActionNo(), 0) << n;
    EXPECT_EQ(a->mActionCtrl.getMainPlayer().getData(), timeline) << n;
    EXPECT_EQ(a->mActionCtrl.getFrame(), at) << n;
  }
  frame();
  EXPECT_GT(a->mActionCtrl.getFrame(), at);  // still playing
}

TEST_F(CharacterCtrlTest, WithoutASpeedKeyTheActionShowsOnlyItsFrameZero) {
  uTestActor* a = actorWith({actorTimeline(30, {intKey(M, "MotionNo", 0, 0), intKey(M, "MotionNo", 3, 1)})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  for (int i = 0; i < 8; ++i) frame();
  EXPECT_EQ(a->mActionCtrl.getFrame(), 0.0f);
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 0u);
  // "Speed" sets all three players going.
  KxPropertyList list;
  a->mActionCtrl.registerProperties(&list);
  list.findProperty("Speed")->setFloat(1.0f);
  for (int i = 0; i < 8; ++i) frame();
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 1u);
  EXPECT_EQ(a->mActionCtrl.getBlendPlayer1().mSpeed, 1.0f);
}

TEST_F(CharacterCtrlTest, PausedPlayersNeitherAdvanceNorEvaluate) {
  uTestActor* a = actorWith({actorTimeline(30, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 0)}),
                             actorTimeline(30, {intKey(M, "BlendNo1", 0, 1)})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  a->mActionCtrl.setBlendNo1(1);
  frame();
  a->mActionCtrl.setPause(true);
  const f32 main = a->mActionCtrl.getFrame(), blend = a->mActionCtrl.getBlendPlayer1().getFrameF();
  a->mMotionCtrl.setMotionNo(2);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(a->mActionCtrl.getFrame(), main);
  EXPECT_EQ(a->mActionCtrl.getBlendPlayer1().getFrameF(), blend);
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 2u);  // the key of motion 0 did not run
  a->mActionCtrl.setPause(false);
  frame();
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 0u);
}

TEST_F(CharacterCtrlTest, BlendsStartOnceAndTheirEndAppliesTheMainTimelineAgain) {
  // Action 0 ends (no loop) at frame 10 with motion 1 keyed at frame 9.
  uTestActor* a = actorWith({actorTimeline(10, {f32Key(A, "Speed", 0, 1.0f), intKey(M, "MotionNo", 0, 0),
                                                intKey(M, "MotionNo", 9, 1)}),
                             actorTimeline(40, {intKey(M, "BlendNo1", 0, 2), f32Key(M, "BlendSpeed1", 0, 0.5f)})},
                            {false, true});
  ASSERT_NE(a, nullptr);
  uCharacter::cActionCtrl& act = a->mActionCtrl;
  act.setBlendNo1(-1);  // nothing held: the number only
  EXPECT_EQ(act.getBlendPlayer1().getData(), nullptr);
  EXPECT_EQ(layer(a, 2).getMotionNo(), uModel::NO_MOTION);
  act.play(0);
  act.setBlendNo1(1);
  EXPECT_EQ(act.getBlendNo1(), 2);  // the motion controller's, as keyed
  EXPECT_EQ(layer(a, 2).getMotionNo(), 2u);
  for (int i = 0; i < 14; ++i) frame();
  EXPECT_EQ(act.getFrame(), 10.0f);  // stopped at its end
  const f32 blendAt = act.getBlendPlayer1().getFrameF();
  EXPECT_GT(blendAt, 0.0f);
  act.setBlendNo1(1);  // already held: not restarted
  EXPECT_EQ(act.getBlendPlayer1().getFrameF(), blendAt);

  a->mMotionCtrl.setMotionNo(2);
  act.setBlendNo1(-1);
  EXPECT_EQ(act.getBlendPlayer1().getData(), nullptr);
  EXPECT_EQ(layer(a, 2).getMotionNo(), uModel::NO_MOTION);
  // The main timeline's keys at 10 - 0.01 ran again (motion 1 from frame
  // 9), and the move went on by its speed times 0.001.
  EXPECT_NEAR(act.getFrame(), 10.0f - 0.01f + 0.001f, 1e-5f);
  EXPECT_EQ(a->mMotionCtrl.getMotionNo(), 1u);
}

TEST_F(CharacterCtrlTest, EveryActionStartsWithTheResourcesParts) {
  ASSERT_TRUE(loadData({actorTimeline(30, {partKey(5, 0, false), partKey(6, 0, true)}), actorTimeline(30, {})}));
  rCharacter c;
  c.setModel(get<rModel>("model\\actor"));
  c.setMotionList(get<rMotionList>("motion\\actor"));
  for (const char* t : {"sdl\\t0", "sdl\\t1"}) {
    auto* m = new rCharacter::Motion;
    m->setScheduler(get<rScheduler>(t));
    c.addMotion(m);
  }
  c.setPartsDispAll(0);
  c.setPartsDisp(true, 5);
  KxMemoryStream out;
  ASSERT_TRUE(c.save(&out));
  uTestActor* a = addActor(loadCharacter(std::string(static_cast<const char*>(out.getBuffer()), out.getPosition())));
  ASSERT_NE(a, nullptr);
  auto shown = [&] {
    std::vector<u32> s;
    for (u32 n = 0; n < 128; ++n)
      if (a->isPartsDisp(n)) s.push_back(n);
    return s;
  };
  EXPECT_EQ(shown(), std::vector<u32>{5});
  a->mActionCtrl.play(0);
  EXPECT_EQ(shown(), std::vector<u32>{6});
  a->mActionCtrl.play(1);
  EXPECT_EQ(shown(), std::vector<u32>{5});
}

TEST_F(CharacterCtrlTest, AnActionRecreatesTheMaterialsButThoseThatPlayADefaultClip) {
  mMaterialNames = {"skin", "cloth", "hair"};
  uTestActor* a = actorWith({actorTimeline(10, {})});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->getMaterialNum(), 3u);
  // Material 0 plays a default clip in slot 0, material 1 a clip that is not
  // one, material 2 has no animation.
  auto animated = [](bool isDefault) {
    kxtest::MrlClip clip;
    clip.name = "clip";
    clip.length = 10;
    clip.isDefault = isDefault;
    const std::vector<u8> block = kxtest::buildAnimationBlock({clip});
    auto* m = new nDraw::MaterialNull;
    auto* animation = new nDraw::Animation(block.data(), block.size());
    m->setAnimation(animation);
    animation->release();
    m->setAnimationSlot(0, 0);
    return m;
  };
  nDraw::Material* set[3] = {animated(true), animated(false), new nDraw::MaterialNull};
  // The test keeps its references, so that no new material takes an old address.
  for (u32 i = 0; i < 3; ++i) a->setMaterial(set[i], i);
  a->mActionCtrl.play(0);
  EXPECT_EQ(a->getMaterial(0), set[0]);
  EXPECT_NE(a->getMaterial(1), set[1]);
  EXPECT_NE(a->getMaterial(2), set[2]);
  for (nDraw::Material* m : set) m->release();
}

TEST_F(CharacterCtrlTest, ASecondCharacterIsKeptWhenBothTimelinesHoldOne) {
  uTestActor* a = actorWith({actorTimeline(30, {}, &uOtherActor::DTI), actorTimeline(30, {}, &uOtherActor::DTI),
                             actorTimeline(30, {})});
  ASSERT_NE(a, nullptr);
  a->mActionCtrl.play(0);
  frame();
  cUnitRef<> other(kxCast<cUnit>(a->mActionCtrl.getMainPlayer().getUnit(1)));
  ASSERT_NE(other.get(), nullptr);
  EXPECT_TRUE(other->getDTI()->isKindOf(&uOtherActor::DTI));
  a->mActionCtrl.play(1);
  frame();
  EXPECT_EQ(a->mActionCtrl.getMainPlayer().getUnit(1), other.get());
  EXPECT_EQ(a->mActionCtrl.getMainPlayer().getUnit(0), a);
  a->mActionCtrl.play(2);  // no second entry: the unit ends with the old list
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(other.get(), nullptr);
}

TEST(CharacterTimelineTest, TheSecondUnitEntryIsACharacterByItsClassRecord) {
  struct Case {
    const KxDTI* second;
    bool character;
  };
  const Case cases[] = {{&uOtherActor::DTI, true},      {&uCharacter::DTI, true}, {&uCharacterLookalike::DTI, false},
                        {&uScheduler::DTI, false},     {nullptr, false}};
  for (const Case& c : cases) {
    const std::string bytes = actorTimeline(10, {}, c.second);
    rScheduler t;
    ASSERT_TRUE(t.loadImage(bytes.data(), u32(bytes.size())));
    EXPECT_EQ(t.isUnitEntryOf(1, &uCharacter::DTI), c.character) << (c.second ? c.second->getName() : "none");
    EXPECT_TRUE(t.isUnitEntryOf(0, &uCharacter::DTI));  // the test character itself
    EXPECT_FALSE(t.isUnitEntryOf(2, &uCharacter::DTI));
  }
}

TEST_F(CharacterCtrlTest, AControllerWithoutOwnerIsAProgramError) {
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel,
                              [](const char* message, void*) {
                                fprintf(stderr, "[%s]", message);
                                exit(3);
                              },
                              nullptr);
        uCharacter::cActionCtrl orphan;
        orphan.move();
      },
      testing::ExitedWithCode(3), "uCharacter::cActionCtrl::move\\(\\) mpParent is nullptr.");
}

}  // namespace
