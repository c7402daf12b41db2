// The supporting characters over frames in a scene: character 14 walking
// through its actions with the object it holds (character 82), the
// transition motions of characters 50 and 18, the extra motions, talk-end
// entries and the parts that story flags show and hide; character 26's part
// sets and repeating SE, character 59 riding on 23 and following 7,
// character 62's kept SEs and the flag sets of characters 30 and 34.
#include <algorithm>
#include <memory>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "tests/game/character/ActCharacterSceneFixture.h"

namespace {

using namespace kxtest;
using V = std::vector<s32>;

class ActCharacterSupportTest : public ActCharacterSceneTest {
 protected:
  void SetUp() override {
    mpFlags = std::make_unique<sAppFlag>();
    ActCharacterSceneTest::SetUp();
  }
  void TearDown() override {
    ActCharacterSceneTest::TearDown();
    mpFlags.reset();
  }
  bool flag(u32 n) const { return mpFlags->isFlag(0, n); }
  void setFlag(u32 n, bool on) { on ? mpFlags->onFlag(0, n) : mpFlags->offFlag(0, n); }
  // From one action to the next: the entries the layers play on the way.
  Watch change(uActCharacter* c, s32 from, s32 to) {
    c->setAction(from);
    EXPECT_TRUE(settle(c));
    Watch w{c, {}, {}, {}};
    w.sample();
    c->setAction(to);
    EXPECT_TRUE(settle(c, [&] { w.sample(); }));
    return w;
  }

  std::unique_ptr<sAppFlag> mpFlags;
};

TEST_F(ActCharacterSupportTest, CharacterFourteenWalksItsActionsAndTakesTheObjectWithItInThirteen) {
  uActCharacter* fourteen = add(14, 0);
  uActCharacter* object = add(82, 0);
  ASSERT_TRUE(fourteen && object);
  EXPECT_EQ(fourteen->getDTI(), &uActCharacter119::DTI);
  EXPECT_EQ(object->getDTI(), &uActCharacter111::DTI);
  ASSERT_TRUE(settle(fourteen));
  ASSERT_TRUE(settle(object));
  EXPECT_EQ(object->getParent(), fourteen) << "it rides on character 14";
  EXPECT_EQ(object->getParentNo(), 9);
  EXPECT_TRUE(object->isShown());

  struct Step {
    s32 action;
    V main;
    s32 objectAction;  // character 82's action once the loop stands
  };
  // Each from the one before it.
  const Step steps[] = {
      {1, V{0, 18, 23, 20}, 0},      // the extra entry after the in motion
      {2, V{20, 25}, 0},             // from 1 neither 1's out motion nor 2's in motion
      {3, V{25, 24, 20}, 0},         // no out motion, and entry 24 for the in motion
      {4, V{20, 18, 26}, 0},         // no out motion after 3
      {5, V{26, 30}, 0},
      {6, V{30, 29, 31}, 0},
      {7, V{31, 32, 35, 36}, 0},
      {8, V{36, 39, 40}, 0},
      {9, V{40, 44, 43, 40}, 0},
      {10, V{40, 43, 40}, 0},
      {11, V{40, 46, 48, 49, 52}, 0},
      {12, V{52, 53, 55}, 0},
      {13, V{55, 56, 57}, 2},
      {0, V{57, 58, 0}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    Watch w{fourteen, {}, {}, {}};
    w.sample();
    // Part 24 shows exactly while flag 21 is clear, frame by frame.
    bool partFollowsFlag = true;
    fourteen->setAction(s.action);
    ASSERT_TRUE(settle(fourteen, [&] {
      w.sample();
      partFollowsFlag = partFollowsFlag && fourteen->isPartsDisp(24) == !flag(21);
    }));
    EXPECT_EQ(w.main, s.main);
    EXPECT_TRUE(partFollowsFlag);
    EXPECT_EQ(object->mAction, s.objectAction);
  }
  EXPECT_TRUE(flag(21)) << "set from action 9's extra entry on";
  EXPECT_FALSE(fourteen->isPartsDisp(24));

  // Entering 9 again clears the flag until its extra entry starts.
  Watch w{fourteen, {}, {}, {}};
  w.sample();
  V shownWith;
  fourteen->setAction(9);
  ASSERT_TRUE(settle(fourteen, [&] {
    w.sample();
    if (fourteen->isPartsDisp(24)) fold(shownWith, fourteen->mActionCtrl.getActionNo());
  }));
  EXPECT_EQ(w.main, (V{0, 44, 43, 40}));
  EXPECT_EQ(shownWith, V{44});

  // From 40, entry 83 stands for 39's in motion.
  EXPECT_EQ(change(fourteen, 40, 39).main, (V{81, 83, 78}));
  EXPECT_EQ(change(fourteen, 0, 39).main, (V{0, 77, 78}));
}

TEST_F(ActCharacterSupportTest, LeavingThirteenPutsTheObjectBackOnlyWhileItIsStillHeld) {
  uActCharacter* fourteen = add(14, 12);
  uActCharacter* object = add(82, 0);
  ASSERT_TRUE(fourteen && object);
  ASSERT_TRUE(settle(fourteen));
  fourteen->setAction(13);
  ASSERT_TRUE(settle(fourteen));
  ASSERT_EQ(object->mAction, 2);
  // In the frame character 14 leaves 13 the script has moved the object on.
  object->setAction(1);
  fourteen->setAction(0);
  ASSERT_TRUE(settle(fourteen));
  EXPECT_EQ(object->mAction, 1);
  EXPECT_EQ(object->mActionCtrl.getActionNo(), 1);
}

TEST_F(ActCharacterSupportTest, TheObjectWithoutCharacterFourteenKeepsItsOwnPlaceAndDeletingFourteenDetachesIt) {
  uActCharacter* object = add(82, 0);
  ASSERT_NE(object, nullptr);
  object->mPos = {3.0f, 1.0f, -2.0f};
  frames(3);
  EXPECT_EQ(object->getParent(), nullptr);
  EXPECT_EQ(object->getParentNo(), -1);
  EXPECT_EQ(object->mPos, KxVector3(3.0f, 1.0f, -2.0f));

  uActCharacter* fourteen = add(14, 0);
  ASSERT_NE(fourteen, nullptr);
  frames(3);
  ASSERT_EQ(object->getParent(), fourteen);
  ASSERT_TRUE(scene()->deleteCharacter(14, 0, true, 0.0f));
  frames(4);
  EXPECT_EQ(scene()->getCharacter(14, 0), nullptr);
  EXPECT_EQ(object->getParent(), nullptr);
  EXPECT_EQ(object->getParentNo(), -1);
  // Its draw pass reads no parent either.
  frames(2);
  EXPECT_TRUE(object->isAlive());
}

TEST_F(ActCharacterSupportTest, TheObjectHidesByFlagFiveAndRidesOnCharacterSixInItsLastActions) {
  uActCharacter* fourteen = add(14, 0);
  uActCharacter* six = add(6, 0);
  uActCharacter* object = add(82, 0);
  ASSERT_TRUE(fourteen && six && object);
  ASSERT_TRUE(settle(object));
  // Action 4: the extra entry 63 leaves character 14, the loop hides it.
  Watch w{object, {}, {}, {}};
  w.sample();
  object->setAction(4);
  ASSERT_TRUE(settle(object, [&] { w.sample(); }));
  EXPECT_EQ(w.main, (V{0, 62, 63, 0}));
  EXPECT_EQ(object->getParent(), nullptr);
  EXPECT_TRUE(flag(5));
  frames(1);
  EXPECT_FALSE(object->isShown());
  // Action 6 rides on joint 4 of character 6; 5 from 6 goes straight to its loop.
  setFlag(5, false);
  object->setAction(6);
  ASSERT_TRUE(settle(object));
  EXPECT_EQ(object->getParent(), six);
  EXPECT_EQ(object->getParentNo(), 4);
  EXPECT_TRUE(object->isShown());
  Watch five{object, {}, {}, {}};
  five.sample();
  object->setAction(5);
  ASSERT_TRUE(settle(object, [&] { five.sample(); }));
  EXPECT_EQ(five.main, (V{73, 72}));
  EXPECT_EQ(object->getParent(), six);
  // Action 3: entry 61 rides on character 14 again.
  object->setAction(3);
  ASSERT_TRUE(settle(object));
  EXPECT_EQ(object->getParent(), fourteen);
  EXPECT_EQ(object->getParentNo(), 9);
}

TEST_F(ActCharacterSupportTest, TransitionMotionsReplaceTheInMotionsOfCharactersFiftyAndEighteen) {
  struct Case {
    s32 id, from, to;
    V main, blend2;
  };
  // Character 50's loop entry of action n (0-19) is n; 18's poses 64-71 are 7-14.
  const Case cases[] = {
      {50, 1, 3, V{1, 70, 3}, V{180}},   // blend 180 kept through the transition
      {50, 0, 2, V{0, 66, 2}, V{180}},
      {50, 3, 0, V{3, 62, 0}, V{180}},
      {50, 4, 3, V{4, 3}, V{-1, 180}},   // from outside the four poses straight to the loop
      {18, 64, 66, V{7, 162, 9}, V{-1}},
      {18, 65, 71, V{8, 169, 14}, V{101}},  // the odd pose keeps its blend entry
      {18, 97, 68, V{40, 167, 11}, V{-1}},
      {18, 64, 65, V{7, 8}, V{-1, 101}},    // within a pair no in motion
      {18, 40, 70, V{0, 13}, V{-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << ": " << c.from << " to " << c.to);
    uActCharacter* ch = kxCast<uActCharacter>(scene()->getCharacter(c.id, 0));
    if (!ch) ch = add(c.id, c.from);
    ASSERT_NE(ch, nullptr);
    const Watch w = change(ch, c.from, c.to);
    EXPECT_EQ(w.main, c.main);
    EXPECT_EQ(w.blend2, c.blend2);
  }
}

TEST_F(ActCharacterSupportTest, CharacterEighteenStandsHigherAtPositionTwelveInActionsFortyToFortyFive) {
  uActCharacter* ch = kxCast<uActCharacter>(scene()->addCharacter(18, 12, 42, 0, 0.0f));
  ASSERT_NE(ch, nullptr);
  struct Case {
    s32 position, action;
    f32 y;
  };
  const Case cases[] = {{12, 42, 7.0f}, {12, 45, 7.0f}, {12, 64, -0.1f}, {3, 42, -0.1f}, {12, 46, -0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ", " << c.action);
    ch->mStagePos = c.position;
    ch->setAction(c.action);
    ASSERT_TRUE(settle(ch));
    ASSERT_EQ(ch->mStagePos, c.position);
    EXPECT_FLOAT_EQ(ch->mActionOffset.y, c.y);
  }
}

TEST_F(ActCharacterSupportTest, ExtraMotionsAndOwnSequencesPlayBetweenTheInMotionAndTheLoop) {
  struct Case {
    s32 id, from, to;
    V main, blend2;
  };
  // Loop entries are the record's place in the table; in motions 240 and 241.
  const Case cases[] = {
      {7, 0, 4, V{0, 240, 11, 4}, V{-1}},
      {7, 1, 5, V{1, 250, 11, 5}, V{-1}},  // 5: the previous out motion, then entry 11
      {7, 3, 5, V{3, 15, 11, 5}, V{-1}},   // from 3's loop entry 15 first, no out motion
      {7, 4, 5, V{4, 11, 5}, V{-1}},
      {8, 0, 67, V{0, 240, 107, 8}, V{-1}},
      {8, 67, 68, V{8, 111, 107, 9}, V{-1, 108, -1}},  // the transition, then the extra entry
      {8, 68, 67, V{9, 111, 107, 8}, V{-1, 112, -1}},
      {10, 64, 74, V{0, 240, 119, 10}, V{-1}},
      {10, 64, 75, V{0, 241, 119, 11}, V{-1}},
      {11, 64, 68, V{0, 240, 111, 4}, V{-1}},
      {11, 64, 70, V{0, 241, 111, 6}, V{-1}},
      {16, 64, 71, V{0, 240, 212, 7}, V{-1}},
      {16, 71, 71, V{7, 240, 212, 7}, V{-1}},  // a restart plays it again
      {56, 64, 70, V{0, 240, 6}, V{-1, 241, -1}},
      {56, 66, 70, V{2, 240, 6}, V{-1}},  // from elsewhere without its blend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << ": " << c.from << " to " << c.to);
    uActCharacter* ch = kxCast<uActCharacter>(scene()->getCharacter(c.id, 0));
    if (!ch) ch = add(c.id, c.from);
    ASSERT_NE(ch, nullptr);
    Watch w{ch, {}, {}, {}};
    if (c.from == c.to) {
      ch->setAction(c.from);
      ASSERT_TRUE(settle(ch));
      w.sample();
      ch->restartAction();
      ASSERT_TRUE(settle(ch, [&] { w.sample(); }));
    } else {
      w = change(ch, c.from, c.to);
    }
    EXPECT_EQ(w.main, c.main);
    EXPECT_EQ(w.blend2, c.blend2);
  }
}

TEST_F(ActCharacterSupportTest, TalkEndEntriesPlayOnceWhenTalkingStops) {
  struct Case {
    s32 id, action, endNo;
  };
  const Case cases[] = {{53, 73, 131}, {54, 72, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uActCharacter* ch = add(c.id, c.action);
    ASSERT_NE(ch, nullptr);
    ASSERT_TRUE(settle(ch));
    Watch w{ch, {}, {}, {}};
    w.sample();
    auto each = [&] { w.sample(); };
    talk(ch, true);
    frames(3, each);
    talk(ch, false);
    frames(12, each);
    EXPECT_EQ(w.blend1, (V{-1, 240, c.endNo, -1}));
  }
}

TEST_F(ActCharacterSupportTest, StoryFlagsShowAndHidePartsAndChooseThePattern) {
  struct Case {
    s32 id, action;
    u32 flag;
    bool on;
    std::vector<u32> shown, hidden;
    s32 pattern;  // -1: not looked at
  };
  const s32 none = uCharacter::NO_PATTERN;
  const Case cases[] = {
      {55, 64, 108, false, {3}, {}, -1},
      {55, 64, 108, true, {}, {3}, -1},
      {56, 70, 114, true, {}, {15, 21}, -1},
      {56, 73, 114, true, {15, 21}, {}, -1},  // 73 leaves them to its motion
      {50, 0, 105, false, {11, 21}, {22}, 0},
      {50, 0, 105, true, {22}, {11, 21}, 1},
      {50, 50, 105, true, {11, 21, 22}, {}, none},  // 50 to 52 leave them
      {18, 64, 90, true, {19, 20, 21}, {12, 13, 16, 17, 22, 25, 26}, -1},
      {18, 64, 90, false, {12, 13, 16, 17, 22, 25, 26}, {19, 20, 21}, -1},
      {53, 64, 91, true, {}, {4, 5, 25}, 2},
      {53, 73, 91, false, {4, 5, 25}, {}, 3},
      {53, 65, 91, false, {}, {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " in " << c.action << " flag " << c.flag << " " << c.on);
    uActCharacter* ch = kxCast<uActCharacter>(scene()->getCharacter(c.id, 0));
    if (!ch) ch = add(c.id, c.action);
    ASSERT_NE(ch, nullptr);
    // A fresh set of parts, then the class's rule over it.
    ch->setPartsDispAll(1);
    setFlag(c.flag, c.on);
    ch->setAction(c.action);
    ASSERT_TRUE(settle(ch));
    for (u32 p : c.shown) EXPECT_TRUE(ch->isPartsDisp(p)) << p;
    for (u32 p : c.hidden) EXPECT_FALSE(ch->isPartsDisp(p)) << p;
    if (c.pattern >= 0) {
      EXPECT_EQ(ch->mPatternNo, c.pattern);
    }
    setFlag(c.flag, false);
  }
}

TEST_F(ActCharacterSupportTest, CharacterFiftyInThirteenSetsFlag106AndThePartFollowsItElsewhere) {
  uActCharacter* ch = add(50, 0);
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  EXPECT_TRUE(ch->isPartsDisp(70));
  ch->setAction(12);
  ASSERT_TRUE(settle(ch));
  EXPECT_FALSE(flag(106)) << "only action 13 sets it";
  ch->setAction(13);
  ASSERT_TRUE(settle(ch));
  EXPECT_TRUE(flag(106));
  ch->setAction(0);
  ASSERT_TRUE(settle(ch));
  EXPECT_FALSE(ch->isPartsDisp(70));
}

// ---- the characters 23 to 112 ----

TEST_F(ActCharacterSupportTest, CharacterTwentySixPicksAPartSetOfAnotherCountInEightyTwo) {
  auto* ch = kxCast<uActCharacter203>(add(26, 64));
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  EXPECT_GE(ch->mRandomSet, 0);
  EXPECT_LT(ch->mRandomSet, 4);
  // Set 0 shows two of its four parts, as set 2 does: never set 2.
  const u8 sets[4][4] = {{1, 0, 1, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 0}};
  bool seen[4] = {};
  for (u32 i = 0; i < 16; ++i) {
    ch->mRandomSet = 0;
    ch->setAction(82);
    ASSERT_TRUE(settle(ch));
    ASSERT_TRUE(ch->mRandomSet == 1 || ch->mRandomSet == 3) << ch->mRandomSet;
    seen[ch->mRandomSet] = true;
    for (u32 p = 0; p < 4; ++p) EXPECT_EQ(ch->isPartsDisp(102 + p), sets[ch->mRandomSet][p] != 0) << p;
    ch->setAction(64);
    ASSERT_TRUE(settle(ch));
  }
  EXPECT_TRUE(seen[1] && seen[3]);
  // Its variants: 68 to 70 show exactly one of parts 84 to 86.
  for (s32 action = 68; action <= 70; ++action) {
    ch->setAction(action);
    ASSERT_TRUE(settle(ch));
    for (u32 p = 84; p <= 86; ++p) EXPECT_EQ(ch->isPartsDisp(p), s32(p) == 84 + action - 68) << action << " " << p;
  }
}

TEST_F(ActCharacterSupportTest, CharacterTwentySixRepeatsItsSeInEightyFourUnlessTheSubPanelIsInState24) {
  hub()->createSlot(sAppUnit::SLOT_SubPanelCtrlGUI);
  uSubPanelCtrlGUI* panel = hub()->getSubPanelCtrlGUI().get();
  ASSERT_NE(panel, nullptr);
  auto* ch = kxCast<uActCharacter203>(add(26, 64));
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  auto plays = [&] {
    u32 n = 0;
    for (const SoundCall& c : callsOf("playSe"))
      n += c.args[0] == uActCharacter203::SE_KIND && c.args[1] == uActCharacter203::SE_NO &&
           c.owner == sAppSound::ownerOf(ch);
    return n;
  };
  panel->mState = 24;
  ch->setAction(84);
  frames(1);
  panel->mState = 24;
  ASSERT_TRUE(settle(ch, [&] { panel->mState = 24; }));
  frames(20, [&] { panel->mState = 24; });
  EXPECT_EQ(plays(), 0u);
  EXPECT_FLOAT_EQ(ch->mSeTimer, 0.0f);
  // In another state it plays, and its timer runs from 140.
  panel->mState = 3;
  frames(1, [&] { panel->mState = 3; });
  EXPECT_GE(plays(), 1u);
  EXPECT_GT(ch->mSeTimer, 100.0f);
}

TEST_F(ActCharacterSupportTest, CharacterFiftyNineRidesOnTwentyThreeOrFollowsSevenAndLeavesADeadRideCleanly) {
  uActCharacter* seven = add(7, 0);
  uActCharacter* rider = nullptr;
  uActCharacter* ridden = add(23, 64);
  ASSERT_TRUE(seven && ridden);
  seven->mPos = {2.0f, 1.0f, -3.0f};
  seven->setAngleY(0.5f);
  rider = add(59, 64);
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->getDTI(), &uActCharacter221::DTI);
  ASSERT_TRUE(settle(rider));
  EXPECT_EQ(rider->getParent(), ridden);
  EXPECT_EQ(rider->getParentNo(), 4);
  EXPECT_FALSE(ridden->isPartsDisp(8));
  ridden->setPartsDisp(true, 8);
  frames(1);
  EXPECT_FALSE(ridden->isPartsDisp(8)) << "every frame";

  // 97: by position after joint 106 of character 7, its angle taken once.
  const f32 yaw = seven->getAngle().y;
  rider->setAction(97);
  ASSERT_TRUE(settle(rider));
  EXPECT_EQ(rider->getParent(), nullptr);
  EXPECT_NEAR(rider->mActionAngle, -yaw * 57.295776f, 1e-3f);
  seven->setAngleY(yaw + 0.5f);
  seven->mPos = {4.0f, 1.0f, -3.0f};
  frames(2);
  EXPECT_NEAR(rider->mActionAngle, -yaw * 57.295776f, 1e-3f) << "taken once, on the change";
  EXPECT_NEAR(rider->mPos.x, seven->getWorldMatrix().m[3][0], 1e-3f);

  // Back on 23; in 71 its loop keeps to the frame of 23's motion.
  rider->setAction(71);
  ASSERT_TRUE(settle(rider));
  ASSERT_EQ(rider->getParent(), ridden);
  // It takes 23's frame and then moves one step, up to its timeline's end.
  frames(12, [&] {
    const f32 expected = std::min(ridden->getMotionCtrl()->getFrame() + 1.0f, rider->mActionCtrl.getFrameNum());
    EXPECT_NEAR(rider->mActionCtrl.getFrame(), expected, 1e-3f);
  });
  // Then 23 dies under it.
  ASSERT_TRUE(scene()->deleteCharacter(23, 0, true, 0.0f));
  frames(4);
  EXPECT_EQ(rider->getParent(), nullptr);
  rider->setAction(72);
  ASSERT_TRUE(settle(rider)) << "a ride whose character is missing changes nothing";
  EXPECT_EQ(rider->getParent(), nullptr);
}

TEST_F(ActCharacterSupportTest, CharacterSixtyTwoKeepsItsSesZeroOneAndFourOverActionChanges) {
  auto* ch = kxCast<uActCharacter225>(add(62, 64));
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  const u32 before = countCalls("stopSeExcept");
  ch->setAction(65);
  ASSERT_TRUE(settle(ch));
  const std::vector<SoundCall> kept = callsOf("stopSeExcept");
  ASSERT_EQ(kept.size(), before + 1);
  EXPECT_EQ(kept.back().args[0], uActCharacter225::SE_KIND);
  EXPECT_EQ(kept.back().owner, sAppSound::ownerOf(ch));
  EXPECT_EQ(countCalls("stopObjectSe"), 0u) << "not every SE of its own";

  // Its timelines run motion 0: state 1 plays SE 0, stops 1 and 4, and plays
  // it again each time its 37 frames run out.
  auto count = [&](const char* op, s32 no) {
    u32 n = 0;
    for (const SoundCall& c : callsOf(op))
      n += c.args[0] == uActCharacter225::SE_KIND && c.args[1] == no && c.owner == sAppSound::ownerOf(ch);
    return n;
  };
  EXPECT_EQ(ch->mSoundState, 1);
  const u32 plays = count("playSe", 0);
  EXPECT_GE(plays, 1u);
  EXPECT_GE(count("stopSe", 1), 1u);
  EXPECT_GE(count("stopSe", 4), 1u);
  EXPECT_EQ(count("playSe", 1) + count("playSe", 4), 0u);
  // Frames from one play to the next.
  auto untilPlay = [&] {
    const u32 before = count("playSe", 0);
    u32 n = 0;
    while (n < 60 && count("playSe", 0) == before) {
      frames(1);
      ++n;
    }
    return n;
  };
  untilPlay();
  EXPECT_NEAR(f32(untilPlay()), 37.0f, 1.0f);
}

TEST_F(ActCharacterSupportTest, CharacterThirtyExchangesItsFlagSetsOncePerLoopOfSeventyTwo) {
  uActCharacter* ch = add(30, 64);
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  uActCharacter207::selectPartsFlag(0, 1);
  uActCharacter207::selectPartsFlag(1, 2);
  ch->setAction(72);
  ASSERT_TRUE(settle(ch));
  frames(12);
  auto set = [&](u32 first) {
    V on;
    for (u32 i = 0; i < 4; ++i)
      if (flag(first + i)) on.push_back(s32(i));
    return on;
  };
  EXPECT_EQ(set(94), V{2});
  EXPECT_EQ(set(98), V{1});
  EXPECT_TRUE(ch->isPartsDisp(4)) << "flag 96 wears part 4";
  ch->restartAction();
  ASSERT_TRUE(settle(ch));
  EXPECT_EQ(set(94), V{1});
  EXPECT_EQ(set(98), V{2});
}

TEST_F(ActCharacterSupportTest, SelectPartsFlagSetsOneFlagOfItsSetAndClearsTheSetOutsideZeroToThree) {
  struct Case {
    s32 set, n;
    V first, second;  // flags 94-97 and 98-101 that are set afterwards
  };
  const Case cases[] = {
      {0, 2, V{2}, V{0}}, {1, 3, V{2}, V{3}}, {-1, 1, V{2}, V{1}}, {0, 4, V{}, V{1}}, {7, -1, V{}, V{}},
  };
  setFlag(98, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << ", " << c.n);
    uActCharacter207::selectPartsFlag(c.set, c.n);
    V first, second;
    for (u32 i = 0; i < 4; ++i) {
      if (flag(94 + i)) first.push_back(s32(i));
      if (flag(98 + i)) second.push_back(s32(i));
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_FALSE(flag(93) || flag(102)) << "no other flag";
  }
}

TEST_F(ActCharacterSupportTest, CharacterThirtyFourSetsItsFlagAtTheFirstLoopEndOncePerEntry) {
  uActCharacter* ch = add(34, 64);
  ASSERT_NE(ch, nullptr);
  ASSERT_TRUE(settle(ch));
  ch->setAction(71);
  ASSERT_TRUE(settle(ch));
  frames(8);
  EXPECT_TRUE(flag(110));
  setFlag(110, false);
  frames(20);
  EXPECT_FALSE(flag(110)) << "once per entry";
  ch->setAction(64);
  ASSERT_TRUE(settle(ch));
  EXPECT_FALSE(ch->isPartsDisp(92));
  ch->setAction(71);
  ASSERT_TRUE(settle(ch));
  frames(8);
  EXPECT_TRUE(flag(110));
  ch->setAction(64);
  ASSERT_TRUE(settle(ch));
  EXPECT_TRUE(ch->isPartsDisp(92));
}

TEST_F(ActCharacterSupportTest, TheSmallerClassesShowPartsAndTakeTheirTalkingRules) {
  // 25 and 96: part 3 by flags 93 and 108; 37: the level of flags 102-104.
  struct Case {
    s32 id, action;
    u32 flag;
    std::vector<u32> shown, hidden;
  };
  const Case cases[] = {
      {25, 64, 93, {}, {3}},
      {96, 66, 108, {}, {3}},
      {37, 64, 103, {92}, {86, 87, 91, 93}},
      {31, 69, 92, {49, 39, 66, 8, 3}, {48, 38, 60, 7, 12, 4, 95, 73}},
      {31, 76, 92, {49, 39, 91, 8, 6, 78}, {48, 38, 22, 63, 12, 5, 95, 70}},
      {26, 64, 107, {15, 16, 18, 19}, {8, 9, 10, 12, 13, 14, 74, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uActCharacter* ch = kxCast<uActCharacter>(scene()->getCharacter(c.id, 0));
    if (!ch) ch = add(c.id, c.action);
    ASSERT_NE(ch, nullptr);
    ch->setPartsDispAll(1);
    setFlag(c.flag, true);
    ch->setAction(c.action);
    ASSERT_TRUE(settle(ch));
    for (u32 p : c.shown) EXPECT_TRUE(ch->isPartsDisp(p)) << p;
    for (u32 p : c.hidden) EXPECT_FALSE(ch->isPartsDisp(p)) << p;
    setFlag(c.flag, false);
  }
  // 37's actions 73 to 75 set the flags.
  uActCharacter* level = kxCast<uActCharacter>(scene()->getCharacter(37, 0));
  level->setAction(74);
  ASSERT_TRUE(settle(level));
  EXPECT_TRUE(flag(102) && flag(103) && !flag(104));

  // 23 in 72: the talking entry takes the main layer in the loop.
  uActCharacter* talker = add(23, 72);
  ASSERT_NE(talker, nullptr);
  ASSERT_TRUE(settle(talker));
  talk(talker, true);
  frames(2);
  EXPECT_EQ(talker->mActionCtrl.getActionNo(), 240);
  EXPECT_EQ(talker->mActionCtrl.getBlendEntry1(), -1);
  talk(talker, false);
  // 28 follows the main frame with layer 1 only in 69; 112 adds entry 108 in 67.
  uActCharacter* sync = add(28, 69);
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(settle(sync));
  EXPECT_TRUE(sync->mTalkSync);
  sync->setAction(70);
  frames(1);
  EXPECT_FALSE(sync->mTalkSync);
  uActCharacter* extra = add(112, 64);
  ASSERT_NE(extra, nullptr);
  Watch w = change(extra, 64, 67);
  EXPECT_EQ(w.main, (V{0, 240, 108, 3}));
}

}  // namespace
