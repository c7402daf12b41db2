// The detective menu's three panels on the running game with the bundle's
// layouts and messages: the detective-part panel lays out the offered parts
// and remembers the chosen one, the move panel lists the scenario's places,
// refuses the current one and wraps its pad cursor, and the talk-topic
// panel lists the place's topics, decides by a held touch's release and
// evolves a topic on its highlight's event. The controller's states that
// drive them come later: the tests set the modes through its panel
// references, on the stepped clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/render/rTexture.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"
#include "game/investigation/uSubPanelDetecGUI.h"
#include "game/investigation/uSubPanelTopicGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"

namespace {

using kxtest::ScenarioHarness;
using D = uSubPanelDetecGUI;
using M = uIOSSubPanelDetecMoveGUI;
using T = uSubPanelTopicGUI;

class DetectivePanelsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // A long timed wait holds the story running: the decide key the panels
    // take ends no page there.
    ScriptFixture script("sce00");
    script.label("start").text("One").command(3, {100000}).command(23).page();
    ASSERT_EQ(h.addScript(script), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {{"UI/1_ig/13_dtc/dtc_index.gui", "UI/1_ig/13_dtc/ios_dtc_move.gui", "UI/0_system/02_common/topic.gui",
          "UI/1_ig/13_dtc/tex/dtc_move_pic00_BM_NOMIP.tex", "UI/1_ig/13_dtc/tex/pic010.tex",
          "UI/1_ig/13_dtc/tex/pic011.tex", "msg/UI_eng.gmd", "msg/bg_eng.gmd", "msg/topic_sce00_eng.gmd",
          "msg/topic_sce01_eng.gmd", "table/APP_PARAM_ID_BG.prp", "system/texture/NullWhite.tex"},
         kxtest::courtFontFiles()})));
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
    ASSERT_TRUE(until([] { return uSubPanelCtrlGUI::isInputEnable(); }));
    h.frames(10);
  }
  static uSubPanelCtrlGUI* ctrl() { return kxtest::courtCtrl(); }
  static D* detec() { return ctrl()->getDetecGUI(); }
  static M* moves() { return ctrl()->getDetecMoveGUI(); }
  static T* topics() { return ctrl()->getTopicGUI(); }
  static sScenario* sce() { return sScenario::get(); }
  static s32 sequenceOf(const cGUIInstAnimation* inst) { return inst ? inst->getSequenceId() : -1; }

  // Frames until `done` holds on the game thread, or false after `limit`.
  bool until(const std::function<bool()>& done, u32 limit = 90) { return h.runUntil(done, limit) < limit; }
  // Counts the frames of the next `n` on which `test` answered true.
  u32 countTrue(const std::function<bool()>& test, u32 n) {
    u32 count = 0;
    h.runUntil(
        [&] {
          count += test();
          return false;
        },
        n);
    return count;
  }
  u32 soundsSince(size_t* seen, s32 number) {
    u32 n = 0;
    const std::vector<ScenarioHarness::Sound>& calls = h.pages().back().sounds;
    for (size_t i = *seen; i < calls.size(); ++i)
      n += calls[i].op == "playSe" && calls[i].args[0] == 0 && calls[i].args[1] == number;
    *seen = calls.size();
    return n;
  }
  void openDetec(std::initializer_list<u8> offered) {
    h.onGame([&] {
      u32 k = 0;
      for (u8 on : offered) sce()->mDetectiveFlag.button[k++] = on;
      detec()->setMode(D::MODE_OPEN);
    });
    ASSERT_TRUE(until([] { return detec()->mState == D::MODE_WAIT; }));
    // Its first waiting steps put the buttons at rest.
    h.frames(2);
  }
  void decideDetec() {
    h.onGame([] { detec()->setMode(D::MODE_DECIDE); });
    ASSERT_TRUE(until([] { return detec()->mState == D::MODE_HIDDEN && !detec()->isBusy(); }));
  }
  ScenarioHarness h;
};

// All four parts: layout 3 with move beside the other three, the cursor on
// talk; a touch on examine takes the cursor and decides it; the next opening
// starts on examine. With move alone, layout 0 shows one button.
TEST_F(DetectivePanelsRoad, TheDetectivePanelRemembersTheChosenPart) {
  openDetec({1, 1, 1, 1});
  h.onGame([] {
    const D* d = detec();
    EXPECT_EQ(d->mLayout, 3);
    EXPECT_EQ(d->mCursor, D::PART_TALK);
    EXPECT_EQ(d->mCursorInst, 2);
    const s32 shown[4][2] = {{1, D::PART_MOVE}, {2, D::PART_TALK}, {3, D::PART_EXAMINE}, {4, D::PART_PRESENT}};
    for (const auto& [slot, part] : shown) {
      EXPECT_EQ(d->shownPart(u32(slot)), part) << slot;
      EXPECT_EQ(sequenceOf(d->mButton[slot].mpInstAnime), D::SEQ_IDLE) << slot;
    }
    EXPECT_EQ(sequenceOf(d->mButton[0].mpInstAnime), D::SEQ_HIDDEN);
    ASSERT_NE(d->mButton[1].mpInstAnime, nullptr);
    EXPECT_EQ(d->mButton[1].mpInstAnime->getPositionX(), 270.0f) << "move placed beside three parts";
    ASSERT_NE(d->mpMsgRes, nullptr);
    EXPECT_STREQ(d->mpMsgRes->getMessage(D::LABEL_MESSAGE[D::PART_TALK]), "Talk");
  });
  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {detec(), detec()->mButton[3].mpInstAnime}; });
  ASSERT_GE(at[0], 0.0f) << "the examine button is on the screen";
  h.touchBegan(at);
  ASSERT_TRUE(until([] { return detec()->mCursorValid; }, 10));
  h.onGame([] {
    EXPECT_EQ(detec()->mCursor, D::PART_EXAMINE);
    EXPECT_EQ(detec()->mCursorInst, 3);
  });
  h.frame();
  h.onGame([] { EXPECT_EQ(sequenceOf(detec()->mButton[3].mpInstAnime), D::SEQ_HELD); });
  h.touchEnded(at);
  EXPECT_TRUE(until([] { return detec()->isDecided(); }, 5)) << "the release on the cursor button";
  decideDetec();
  h.onGame([] { EXPECT_EQ(detec()->getRememberedButton(), D::PART_EXAMINE); });

  openDetec({1, 1, 1, 1});
  h.onGame([] {
    EXPECT_EQ(detec()->mCursor, D::PART_EXAMINE);
    EXPECT_EQ(detec()->mCursorInst, 3);
  });
  h.onGame([] { detec()->setMode(D::MODE_CLOSE); });
  ASSERT_TRUE(until([] { return detec()->mState == D::MODE_HIDDEN; }));

  openDetec({0, 0, 0, 1});
  h.onGame([] {
    const D* d = detec();
    EXPECT_EQ(d->mLayout, 0);
    u32 visible = 0;
    for (u32 slot = 0; slot < D::BUTTON_NUM; ++slot) visible += d->shownPart(slot) >= 0;
    EXPECT_EQ(visible, 1u);
    EXPECT_EQ(d->shownPart(0), D::PART_MOVE);
  });
}

// The part remembered is not offered any more: the cursor is on no button
// and the decide key decides nothing until a button is touched.
TEST_F(DetectivePanelsRoad, WithTheCursorOnNoButtonThePadDecidesNothing) {
  h.onGame([] { detec()->setRememberedButton(D::PART_PRESENT); });
  openDetec({1, 0, 0, 1});
  h.onGame([] { EXPECT_EQ(detec()->mCursor, D::PART_NONE); });
  h.pressPad(0);
  EXPECT_EQ(countTrue([] { return detec()->isDecided(); }, 4), 0u);
}

// A gapped move list of three places: slots 0-2 in list order, the current
// place refused with sound 0/9, the place not visited with its mark and the
// placeholder picture, the pad cursor wrapping at both ends; a release on
// another place decides it.
TEST_F(DetectivePanelsRoad, TheMovePanelListsTheUsedPlacesAndRefusesTheCurrentOne) {
  h.onGame([] {
    sScenario* s = sce();
    for (auto& v : s->mDetectiveValue) v = {};
    s->mDetectiveValue[1] = {1, 0, 10};
    s->mDetectiveValue[4] = {1, 1, 11};
    s->mDetectiveValue[6] = {1, 2, 12};
    s->mMoveBit[0] = 1u << 0 | 1u << 2;  // places 0 and 2 visited
    s->getScene()->mLayoutNo = 0;
    moves()->setMode(M::MODE_OPEN);
  });
  ASSERT_TRUE(until([] { return moves()->mState == M::MODE_WAIT; }));
  h.frame();
  h.onGame([] {
    const M* m = moves();
    const s32 bg[3] = {0, 1, 2}, value[3] = {10, 11, 12};
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(m->mPlace[i].mUsed, 1) << i;
      EXPECT_EQ(m->mPlace[i].mBgNo, bg[i]) << i;
      EXPECT_EQ(m->mPlace[i].mValue, value[i]) << i;
    }
    EXPECT_EQ(m->mPlace[3].mUsed, 0);
    EXPECT_EQ(m->mPlace[0].mIsCurrent, 1);
    EXPECT_EQ(sequenceOf(m->mpSlotInst[0]), M::SEQ_CURRENT);
    EXPECT_EQ(sequenceOf(m->mpSlotInst[1]), M::SEQ_IDLE);
    EXPECT_EQ(sequenceOf(m->mpSlotInst[3]), M::SEQ_HIDDEN);
    // The marks as the last draw left them.
    cGUIObjRoot* root1 = m->mpSlotInst[1]->getAnimationRoot();
    cGUIObjRoot* root0 = m->mpSlotInst[0]->getAnimationRoot();
    ASSERT_TRUE(root0 && root1);
    EXPECT_TRUE(root1->getObject(M::OBJ_NOT_VISITED)->isVisible());
    EXPECT_FALSE(root1->getObject(M::OBJ_CURRENT)->isVisible());
    EXPECT_FALSE(root0->getObject(M::OBJ_NOT_VISITED)->isVisible());
    EXPECT_TRUE(root0->getObject(M::OBJ_CURRENT)->isVisible());
    // The pictures: place 0's own, place 1 the placeholder, place 2 visited
    // but without a picture in its row.
    const rGUI* layout = m->getResource();
    ASSERT_NE(layout, nullptr);
    auto picture = [&](u32 entry) {
      const nGUI::TextureInfo* info = layout->getTexture(entry);
      return std::string(info && info->mpTexture ? info->mpTexture->getPath() : "");
    };
    EXPECT_NE(picture(9).find("pic010"), std::string::npos) << picture(9);
    EXPECT_NE(picture(10).find(M::PICTURE_NOT_VISITED), std::string::npos) << picture(10);
    EXPECT_NE(picture(11).find(M::PICTURE_NOT_VISITED), std::string::npos) << picture(11);
  });

  size_t seen = h.pages().back().sounds.size();
  h.pressPad(0);
  EXPECT_EQ(countTrue([] { return moves()->isDecided(); }, 3), 0u) << "the player is there already";
  EXPECT_EQ(soundsSince(&seen, 9), 1u);

  // Back from the first place to the last used one and on past it to 0.
  const struct {
    u32 pad;
    s32 cursor;
  } steps[] = {{10, 2}, {10, 1}, {12, 2}, {12, 0}};
  for (const auto& s : steps) {
    h.pressPad(s.pad);
    h.frames(2);
    EXPECT_EQ(h.onGameValue([] { return moves()->mCursor; }), s.cursor) << s.pad;
  }
  EXPECT_EQ(soundsSince(&seen, 0), 4u);

  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {moves(), moves()->mpSlotInst[1]}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  ASSERT_TRUE(until([] { return moves()->mHeld; }, 10));
  h.onGame([] {
    EXPECT_EQ(moves()->mCursor, 1);
    EXPECT_EQ(sequenceOf(moves()->mpSlotInst[1]), M::SEQ_HELD);
  });
  h.touchEnded(at);
  EXPECT_TRUE(until([] { return moves()->isDecided(); }, 5));
  h.onGame([] { moves()->setMode(M::MODE_DECIDE); });
  ASSERT_TRUE(until([] { return moves()->mState == M::MODE_DECIDED; }, 10));
  h.onGame([] {
    ASSERT_NE(moves()->getChosenPlace(), nullptr);
    EXPECT_EQ(moves()->getChosenPlace()->mBgNo, 1);
    EXPECT_EQ(moves()->getChosenPlace()->mValue, 11);
  });
}

// The place's set of three topics: placed by their count, the talked-about
// and mark-2 marks while choosing; a touch held from one frame and released
// the next decides the selected topic; the evolve mode turns topic 9 into
// its follow-up at its highlight's event and clears the pending mark 2.
TEST_F(DetectivePanelsRoad, TheTopicPanelChoosesAndEvolvesTheSetsTopics) {
  static constexpr u32 kPlace = 1;
  h.onGame([] {
    sScenario* s = sce();
    s->getScene()->mBgNo = s32(kPlace);
    s->mTopic[kPlace] = {};
    s->setTopic(kPlace, 8, 100);
    s->setTopic(kPlace, 9, 101);
    s->setTopic(kPlace, 10, 102);
    s->setTopicNext(kPlace, 9, 11, 103);
    s->mTopicReadBits[0] |= 1u << 8;
    s->setTopicMark2(true, kPlace, 10);
    s->setTopicMark2Pending(kPlace, 10);
    s->mTopicSel = 0;
    s->mSceFlag |= T::MODE_FLAG_TALK;
    topics()->setMode(T::MODE_OPEN);
  });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  h.frame();
  h.onGame([] {
    const T* t = topics();
    ASSERT_EQ(t->mTopicNum, 3u);
    EXPECT_EQ(t->mTopicSetNo, kPlace);
    const f32 y[3] = {98, 0, -98};
    const s32 message[3] = {0, 1, 2};  // topics 8-10: messages 0-2 of scenario 1's file
    for (u32 i = 0; i < 3; ++i) {
      const cSubPanelChoiceButton& b = t->mTopicButton[i];
      ASSERT_NE(b.mpInst, nullptr) << i;
      EXPECT_EQ(b.mpInst->getPositionY(), y[i]) << i;
      EXPECT_EQ(b.mMessageNo, message[i]) << i;
      EXPECT_EQ(b.mMessageObjId, T::OBJ_LABEL) << "the English label";
    }
    ASSERT_NE(t->mTopicButton[1].mpMessageRes, nullptr);
    EXPECT_STREQ(t->mTopicButton[1].mpMessageRes->getMessage(1), "Scenario 1 topic 1");
    auto shown = [&](u32 i, s32 id) { return t->mTopicButton[i].mpInst->getAnimationRoot()->getObject(id)->isVisible(); };
    EXPECT_TRUE(shown(0, T::OBJ_READ));
    EXPECT_FALSE(shown(1, T::OBJ_READ) || shown(1, T::OBJ_MARK1) || shown(1, T::OBJ_MARK2));
    EXPECT_TRUE(shown(2, T::OBJ_MARK2));
    EXPECT_FALSE(shown(2, T::OBJ_READ)) << "one mark at a time";
  });

  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {topics(), topics()->mTopicButton[1].mpInst}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(topics()->mSelect, 1u);
    EXPECT_EQ(sce()->mTopicSel, 1);
    EXPECT_EQ(topics()->mTopicButton[1].getState(), T::D_HELD);
  });
  h.touchEnded(at);
  EXPECT_TRUE(until([] { return topics()->isDecide(); }, 5));
  h.onGame([] {
    EXPECT_EQ(topics()->getTopicNo(), 9);
    EXPECT_EQ(topics()->getTopicLabel(), 101);
    topics()->setMode(T::MODE_EVOLVE);
  });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_EVOLVE && topics()->mRno == 1; }, 5));
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  h.onGame([] {
    const T* t = topics();
    EXPECT_EQ(t->mTopic[1].id, 11);
    EXPECT_EQ(t->mTopic[1].label, 103);
    EXPECT_EQ(t->mTopic[1].nextId, 0);
    EXPECT_EQ(sce()->mTopic[kPlace].mEntry[1].id, 11) << "the scenario's set evolved too";
    EXPECT_EQ(t->mTopicButton[1].mMessageNo, 3) << "topic 11's message";
    EXPECT_FALSE(sce()->isTopicMark2(kPlace, 10)) << "the pending mark 2 cleared";
    EXPECT_EQ(sce()->mTopicMark2Pending.id, 0);
    EXPECT_EQ(t->mTopic[0].id, 8) << "a topic without a follow-up stays";
  });
}

// The pad turns the selection round both ends of the shown topics and a
// single topic keeps the kept index; under SYS flag 32 the panel opens
// steady without input and closes at once.
TEST_F(DetectivePanelsRoad, TheTopicPadWrapsAndTheInstantFlagSkipsTheAnimations) {
  auto open = [&](std::initializer_list<s32> ids) {
    h.onGame([&] {
      sScenario* s = sce();
      s->getScene()->mBgNo = 3;
      s->mTopic[3] = {};
      for (s32 id : ids) s->setTopic(3, id, id + 100);
      s->mTopicSel = 0;
      s->mSceFlag |= T::MODE_FLAG_TALK;
      topics()->setMode(T::MODE_OPEN);
    });
  };
  auto selectAfter = [&](u32 pad) {
    h.pressPad(pad);
    h.frames(2);
    return h.onGameValue([] { return topics()->mSelect; });
  };
  open({1, 2, 3});
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  EXPECT_EQ(selectAfter(10), 2u) << "previous from the first";
  EXPECT_EQ(selectAfter(12), 0u) << "next from the last";
  EXPECT_EQ(selectAfter(12), 1u);

  h.onGame([] { topics()->setMode(T::MODE_CLOSE); });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_HIDDEN; }));
  open({4});
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  EXPECT_EQ(selectAfter(12), 0u) << "one topic";
  EXPECT_EQ(selectAfter(10), 0u) << "one topic";

  h.onGame([] {
    topics()->setMode(T::MODE_CLOSE);
    ASSERT_TRUE(sAppFlag::get()->onFlag(0, T::SYS_FLAG_INSTANT));
  });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_HIDDEN; }, 3)) << "no leaving animation";
  open({1, 2});
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_STEADY; }, 3)) << "no appearing animation";
  h.frame();
  h.onGame([] {
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(topics()->mTopicButton[i].getState(), T::D_SHOWN) << i;
    EXPECT_FALSE(topics()->isDecide());
    sAppFlag::get()->offFlag(0, T::SYS_FLAG_INSTANT);
  });
}

// Data the panel cannot show: a place past the 35 sets opens with no topics
// and goes straight on to choosing; a topic id off the table shows an empty
// label and no mark even with its talked-about bit set.
TEST_F(DetectivePanelsRoad, TheTopicPanelShowsNothingForDataOffItsTables) {
  h.onGame([] {
    sce()->getScene()->mBgNo = s32(sScenario::PLACE_NUM);
    sce()->mSceFlag |= T::MODE_FLAG_TALK;
    topics()->setMode(T::MODE_OPEN);
  });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  h.onGame([] { EXPECT_EQ(topics()->mTopicNum, 0u); });

  h.onGame([] {
    sScenario* s = sce();
    s->getScene()->mBgNo = 2;
    s->mTopic[2] = {};
    s->setTopic(2, 500, 7);
    s->mTopicReadBits[500 / 32] |= 1u << (500 % 32);
    topics()->setMode(T::MODE_OPEN);
  });
  ASSERT_TRUE(until([] { return topics()->getMode() == T::MODE_CHOOSE; }));
  h.frame();
  h.onGame([] {
    const T* t = topics();
    ASSERT_EQ(t->mTopicNum, 1u);
    EXPECT_EQ(t->mTopicButton[0].mpMessageRes, nullptr) << "no file for the id";
    cGUIObjRoot* root = t->mTopicButton[0].mpInst->getAnimationRoot();
    for (s32 id : {T::OBJ_READ, T::OBJ_MARK1, T::OBJ_MARK2}) EXPECT_FALSE(root->getObject(id)->isVisible()) << id;
    EXPECT_EQ(t->getTopicNo(), 500);
  });
}

}  // namespace
