// The playable characters and the gadget over frames in a scene: character
// 1 (and 2) standing, idling and changing actions, character 4 driving the
// gadget (character 87) and its GUI, and a walk through every action of
// characters 1 and 4 from action 0 and back.
#include "game/court/uGadgetGUI.h"
#include "tests/game/character/ActCharacterSceneFixture.h"

namespace {

using namespace kxtest;
using V = std::vector<s32>;

using ActCharacterMainTest = ActCharacterSceneTest;

TEST_F(ActCharacterMainTest, CharacterOneIdlesInActionNineAndComesOutOfTenThroughTheTransition) {
  uActCharacter* one = add(1, 9);
  ASSERT_NE(one, nullptr);
  Watch w{one, {}, {}, {}};
  ASSERT_TRUE(settle(one, [&] { w.sample(); }));
  // Standing idle: after three loops the variation plays once, then the loop.
  u32 variations = 0;
  frames(80, [&] {
    const s32 before = w.main.back();
    w.sample();
    variations += before != 42 && w.main.back() == 42;
  });
  ASSERT_GE(w.main.size(), 4u);
  EXPECT_EQ(V(w.main.begin(), w.main.begin() + 4), (V{28, 29, 42, 29}));
  EXPECT_GE(variations, 1u);
  // Talking during the variation brings the loop back at once.
  for (u32 i = 0; i < 80 && one->mActionCtrl.getActionNo() != 42; ++i) frames(1);
  ASSERT_EQ(one->mActionCtrl.getActionNo(), 42);
  talk(one, true);
  frames(1);
  EXPECT_EQ(one->mActionCtrl.getActionNo(), 29);
  EXPECT_EQ(one->mActionCtrl.getBlendEntry1(), 31) << "its talking entry";
  talk(one, false);

  // From 10, entry 35 stands for 10's out motion and 9's in motion.
  one->setAction(10);
  ASSERT_TRUE(settle(one));
  Watch t{one, {}, {}, {}};
  t.sample();
  one->setAction(9);
  ASSERT_TRUE(settle(one, [&] { t.sample(); }));
  EXPECT_EQ(t.main, (V{32, 35, 29}));
}

TEST_F(ActCharacterMainTest, TransitionMotionsStandForTheOutAndInMotionsBetweenSomeActions) {
  struct Case {
    s32 id, from, to;
    V main;
  };
  const Case cases[] = {
      {13, 11, 9, V{33, 35, 29}},  // character 13 like character 1
      {13, 10, 9, V{32, 35, 29}},
      {13, 1, 9, V{3, 4, 28, 29}},  // from elsewhere: the out and in motions
      {4, 12, 23, V{46, 49, 40}},   // neither 12's out 48 nor 23's in 38
      {4, 13, 23, V{47, 49, 40}},
      {4, 0, 23, V{0, 38, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << ": " << c.from << " to " << c.to);
    uActCharacter* ch = kxCast<uActCharacter>(scene()->getCharacter(c.id, 0));
    if (!ch) ch = add(c.id, c.from);
    ASSERT_NE(ch, nullptr);
    ch->setAction(c.from);
    ASSERT_TRUE(settle(ch));
    Watch w{ch, {}, {}, {}};
    w.sample();
    ch->setAction(c.to);
    ASSERT_TRUE(settle(ch, [&] { w.sample(); }));
    EXPECT_EQ(w.main, c.main);
  }
  // Character 4 standing idle in 23 has a variation of its own.
  uActCharacter* four = kxCast<uActCharacter>(scene()->getCharacter(4, 0));
  ASSERT_NE(four, nullptr);
  Watch idle{four, {}, {}, {}};
  frames(60, [&] { idle.sample(); });
  ASSERT_GE(idle.main.size(), 3u);
  EXPECT_EQ(V(idle.main.begin(), idle.main.begin() + 3), (V{40, 39, 40}));
}

TEST_F(ActCharacterMainTest, CharacterTwoSkipsTheInMotionBetweenSixAndSevenAndAddsAnExtraMotionToFifteen) {
  uActCharacter* two = add(2, 0);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getDTI(), &uActCharacter001::DTI);
  struct Case {
    s32 from, to;
    V main;
    s32 extra;
  };
  const Case cases[] = {
      {6, 7, V{7, 8}, 0},  // neither 6's out motion nor 7's in motion
      {0, 15, V{0, 39, 40, 49}, 1},
      {14, 15, V{48, 40, 49}, 1},  // straight from 14 the extra entry stands for the in motion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    two->setAction(c.from);
    ASSERT_TRUE(settle(two));
    Watch w{two, {}, {}, {}};
    w.sample();
    two->setAction(c.to);
    ASSERT_TRUE(settle(two, [&] { w.sample(); }));
    EXPECT_EQ(w.main, c.main);
    EXPECT_EQ(two->mExtraStep, c.extra);
  }
}

// Character 4 and the gadget it carries.
class GadgetTest : public ActCharacterMainTest {
 protected:
  void SetUp() override {
    ActCharacterMainTest::SetUp();
    if (HasFatalFailure()) return;
    four = add(4, 0);
    gadget = add(87, 0);
    ASSERT_TRUE(four && gadget);
    EXPECT_EQ(four->getDTI(), &uActCharacter003::DTI);
    EXPECT_EQ(gadget->getDTI(), &uActCharacter155::DTI);
    frames(1);
    ASSERT_TRUE(settle(four));
    ASSERT_TRUE(settle(gadget));
  }
  // The gadget's actions, one sample a frame, and whether it drew while
  // its in motion played and only then.
  struct GadgetWatch {
    uActCharacter* g;
    V actions;
    bool shownOutsideIn = false, shownInIn = false;
    void sample() {
      fold(actions, g->mAction);
      const bool in = g->mAction == 1 && g->mActionPhase == uActCharacter::PHASE_IN;
      if (g->isShown()) (in ? shownInIn : shownOutsideIn) = true;
    }
  };
  uActCharacter* four = nullptr;
  uActCharacter* gadget = nullptr;
};

TEST_F(GadgetTest, ActionFourteenGivesTheGadgetItsInMotionOnlyFromOutsideTheGadgetActions) {
  EXPECT_EQ(gadget->mpController.get(), four) << "it follows character 4";
  EXPECT_FALSE(gadget->isShown()) << "hidden in action 0";
  GadgetWatch g{gadget, {}};
  g.sample();
  Watch w{four, {}, {}, {}};
  four->setAction(14);
  ASSERT_TRUE(settle(four, [&] {
    g.sample();
    w.sample();
  }));
  frames(12, [&] { g.sample(); });
  EXPECT_EQ(w.main, (V{51, 54}));
  EXPECT_EQ(g.actions, (V{0, 1, 2}));
  EXPECT_TRUE(g.shownInIn);
  EXPECT_FALSE(g.shownOutsideIn);
  EXPECT_EQ(four->mPatternNo, 0);

  // From 15 (one of the gadget's own actions) 14 skips its in motion.
  four->setAction(15);
  ASSERT_TRUE(settle(four));
  frames(12);
  GadgetWatch again{gadget, {}};
  again.sample();
  Watch w2{four, {}, {}, {}};
  w2.sample();
  four->setAction(14);
  ASSERT_TRUE(settle(four, [&] {
    again.sample();
    w2.sample();
  }));
  EXPECT_EQ(w2.main, (V{53, 54}));
  EXPECT_EQ(again.actions, V{2}) << "no action 1";
  EXPECT_FALSE(again.shownOutsideIn || again.shownInIn);
}

TEST_F(GadgetTest, TheGadgetTableSetsPatternActionAngleAndOffsetWhenTheInMotionBegins) {
  struct Case {
    s32 action;
    s32 pattern;  // mPatternNo after the change
    s32 gadgetAction;
    f32 angle;
    KxVector3 offset;
  };
  const Case cases[] = {
      {1, 1, 2, 0.0f, {0, 0, 0}},
      {48, 0, 3, -86.0f, {7.0f, 2.5f, 0.0f}},
      {14, 0, 2, 0.0f, {0, 0, 0}},     // no row: the angle and offset go back
      {24, 0, 2, 0.0f, {0, 0, 0}},     // its row keeps the pattern
      {49, 1, 3, -39.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    four->setAction(c.action);
    ASSERT_TRUE(settle(four));
    frames(12);
    EXPECT_EQ(four->mPatternNo, c.pattern);
    EXPECT_EQ(gadget->mAction, c.gadgetAction);
    EXPECT_FLOAT_EQ(four->mActionAngle, c.angle);
    EXPECT_EQ(four->mActionOffset, c.offset);
  }
  // Standing offset in 48: the offset reaches the world matrix, not mOffsetPos.
  four->setAction(48);
  ASSERT_TRUE(settle(four));
  const KxVector3 kept = four->mOffsetPos;
  frames(1);
  EXPECT_EQ(four->mOffsetPos, kept);
  EXPECT_NEAR(four->getWorldMatrix().m[3][0], four->mPos.x + kept.x + 7.0f, 1e-3f);
  EXPECT_NEAR(four->getWorldMatrix().m[3][1], four->mPos.y + kept.y + 2.5f, 1e-3f);
}

TEST_F(GadgetTest, AGadgetWhoseOwnActionChangedThisFrameIgnoresCharacterFour) {
  // Character 4 moves first; its action 1 begins its in motion at once and
  // would give the gadget action 2, but the script's action for the gadget
  // in the same frame stands.
  gadget->setAction(3);
  four->setAction(1);
  frames(1);
  EXPECT_EQ(four->mActionPhase, uActCharacter::PHASE_IN);
  EXPECT_EQ(gadget->mAction, 3);
  ASSERT_TRUE(settle(four));
  EXPECT_EQ(gadget->mAction, 3);
  EXPECT_EQ(gadget->mActionCtrl.getActionNo(), 62);
  // Without a change of its own it takes character 4's.
  four->setAction(2);
  ASSERT_TRUE(settle(four));
  EXPECT_EQ(gadget->mAction, 2);
}

TEST_F(GadgetTest, ActionSixteenSetsTheGadgetGuisSequenceAndTalkingTakesTheMainLayerInTwo) {
  cUnitRef<uGadgetGUI> gui = hub()->getGadgetGUI();
  ASSERT_TRUE(gui);
  four->setAction(16);
  ASSERT_TRUE(settle(four));
  EXPECT_EQ(gui->mSequenceIndex, 14);
  four->setAction(2);
  ASSERT_TRUE(settle(four));
  talk(four, true);
  frames(2);
  EXPECT_EQ(four->mActionCtrl.getActionNo(), 9) << "the talking entry as the main one";
  EXPECT_EQ(four->mActionCtrl.getBlendEntry1(), -1);
  talk(four, false);
  frames(2);
  EXPECT_EQ(four->mActionCtrl.getActionNo(), 7);
}

TEST_F(GadgetTest, TheOtherFormTakesItsPatternGivesTheGadgetActionFourAndIdlesInSixtySix) {
  // The other form stands in character 4's place.
  ASSERT_TRUE(scene()->deleteCharacter(4, 0, true, 0.0f));
  frames(2);
  uActCharacter* form = add(48, 69);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->getDTI(), &uActCharacter013::DTI);
  EXPECT_EQ(form->mId, 4);
  ASSERT_TRUE(settle(form));
  frames(12);
  EXPECT_EQ(form->mPatternNo, 4);
  EXPECT_EQ(gadget->mAction, 4);
  EXPECT_EQ(gadget->mActionCtrl.getActionNo(), 100);
  form->setAction(66);
  Watch w{form, {}, {}, {}};
  ASSERT_TRUE(settle(form, [&] { w.sample(); }));
  frames(80, [&] { w.sample(); });
  ASSERT_GE(w.main.size(), 4u);
  EXPECT_EQ(V(w.main.begin(), w.main.begin() + 4), (V{113, 115, 114, 115}));
}

// Every action of characters 1 and 4 from action 0 and back, with a few
// frames of talking in its loop: the entries each layer plays.
TEST_F(ActCharacterMainTest, EveryActionOfCharactersOneAndFourPlaysItsPhasesFromActionZeroAndBack) {
  struct Row {
    s32 action;
    V main, blend1;
  };
  // Character 1: in, loop (its talking entry on layer 1), out, then 0.
  const Row one[] = {
      {0, V{0}, V{-1, 1, -1}},
      {1, V{0, 2, 3, 4, 0}, V{-1, 5, -1}},
      {2, V{0, 6, 7, 8, 0}, V{-1, 9, -1}},
      {3, V{0, 10, 11, 12, 0}, V{-1, 13, -1}},
      {4, V{0, 14, 0}, V{-1, 1, -1}},
      {5, V{0, 15, 16, 17, 0}, V{-1, 18, -1}},
      {6, V{0, 19, 20, 21, 0}, V{-1, 22, -1}},
      {7, V{0, 23, 20, 21, 0}, V{-1, 22, -1}},
      {8, V{0, 24, 25, 26, 0}, V{-1, 27, -1}},
      {9, V{0, 28, 29, 30, 0}, V{-1, 31, -1}},
      {10, V{0, 32, 34, 0}, V{-1}},
      {11, V{0, 33, 34, 0}, V{-1}},
      {12, V{0, 36, 0}, V{-1, 1, -1}},
      {13, V{0, 37, 0}, V{-1}},
      {15, V{0, 220, 221, 0}, V{-1}},
      {16, V{0, 200, 0}, V{-1}},
      {17, V{0, 203, 0}, V{-1}},
      {18, V{0, 204, 0}, V{-1}},
      {19, V{0, 205, 0}, V{-1}},
      {20, V{0, 240, 0}, V{-1}},
      {21, V{0, 241, 0}, V{-1}},
      {22, V{0, 242, 0}, V{-1}},
      {25, V{0, 50, 0}, V{-1}},
      {26, V{0, 43, 0}, V{-1, 45, -1}},
      {27, V{0, 44, 0}, V{-1}},
      {32, V{0, 60, 0}, V{-1, 61, -1}},
      {33, V{0, 62, 63, 0}, V{-1, 64, -1}},
      {34, V{0, 65, 0}, V{-1, 66, -1}},
      {35, V{0, 67, 68, 0}, V{-1, 69, -1}},
      {36, V{0, 70, 71, 0}, V{-1, 72, -1}},
  };
  // Character 4: in 2, 6, 7, 11 and 48 the talking entry takes the main layer.
  const Row four[] = {
      {0, V{0}, V{-1, 1, -1}},
      {1, V{0, 2, 3, 4, 0}, V{-1, 5, -1}},
      {2, V{0, 6, 7, 9, 7, 8, 0}, V{-1}},
      {5, V{0, 15, 17, 18, 0}, V{-1, 19, -1}},
      {6, V{0, 20, 21, 23, 21, 22, 0}, V{-1}},
      {7, V{0, 25, 26, 28, 26, 27, 0}, V{-1}},
      {8, V{0, 29, 30, 31, 0}, V{-1, 33, -1}},
      {9, V{0, 14, 0}, V{-1, 1, -1}},
      {10, V{0, 16, 17, 18, 0}, V{-1, 19, -1}},
      {11, V{0, 34, 35, 37, 35, 36, 0}, V{-1}},
      {12, V{0, 46, 48, 0}, V{-1}},
      {13, V{0, 47, 48, 0}, V{-1}},
      {14, V{0, 51, 54, 0}, V{-1, 1, -1}},
      {15, V{0, 51, 53, 0}, V{-1, 1, -1}},
      {16, V{0, 52, 53, 0}, V{-1, 1, -1}},
      {17, V{0, 205, 0}, V{-1}},
      {18, V{0, 201, 0}, V{-1}},
      {19, V{0, 202, 0}, V{-1}},
      {20, V{0, 206, 0}, V{-1}},
      {21, V{0, 200, 0}, V{-1}},
      {22, V{0, 209, 0}, V{-1}},
      {23, V{0, 38, 40, 41, 0}, V{-1, 78, -1}},
      {24, V{0, 59, 0}, V{-1, 1, -1}},
      {25, V{0, 42, 43, 44, 0}, V{-1, 45, -1}},
      {26, V{0, 203, 0}, V{-1, 204, -1}},
      {27, V{0, 220, 221, 0}, V{-1}},
      {28, V{0, 57, 0}, V{-1, 58, -1}},
      {33, V{0, 86, 0}, V{-1, 88, -1}},
      {34, V{0, 87, 0}, V{-1}},
      {36, V{0, 60, 0}, V{-1, 61, -1}},
      {37, V{0, 62, 0}, V{-1, 63, -1}},
      {38, V{0, 64, 0}, V{-1, 65, -1}},
      {39, V{0, 66, 67, 0}, V{-1, 5, -1}},
      {40, V{0, 70, 0}, V{-1, 71, -1}},
      {41, V{0, 72, 0}, V{-1, 90, -1}},
      {42, V{0, 75, 0}, V{-1, 76, -1}},
      {43, V{0, 77, 0}, V{-1, 78, -1}},
      {44, V{0, 79, 80, 0}, V{-1, 81, -1}},
      {45, V{0, 82, 0}, V{-1}},
      {48, V{0, 128, 129, 128, 0}, V{-1}},
      {49, V{0, 25, 26, 0}, V{-1, 28, -1}},
      {50, V{0, 98, 0}, V{-1, 1, -1}},
      {51, V{0, 91, 0}, V{-1, 74, -1}},
      {52, V{0, 73, 91, 0}, V{-1, 74, -1}},
  };
  struct Character {
    s32 id;
    const Row* rows;
    size_t count;
  };
  const Character characters[] = {{1, one, std::size(one)}, {4, four, std::size(four)}};
  for (const Character& ch : characters) {
    uActCharacter* c = add(ch.id, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settle(c));
    for (size_t i = 0; i < ch.count; ++i) {
      const Row& r = ch.rows[i];
      SCOPED_TRACE(testing::Message() << "character " << ch.id << " action " << r.action);
      Watch w{c, {}, {}, {}};
      w.sample();
      auto each = [&] { w.sample(); };
      c->setAction(r.action);
      ASSERT_TRUE(settle(c, each));
      talk(c, true);
      frames(3, each);
      talk(c, false);
      frames(3, each);
      c->setAction(0);
      ASSERT_TRUE(settle(c, each));
      EXPECT_EQ(w.main, r.main);
      EXPECT_EQ(w.blend1, r.blend1);
      EXPECT_EQ(w.blend2, V{-1});
    }
  }
}

}  // namespace
