// The title menu in the real main system, headless: made through the hub as
// the title screen makes it, over the bundle's layout, message files and
// chapter tables, and driven through the operations the screen calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIObjText.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppSound.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/KxSoundCalls.h"

namespace {

using namespace titletest;
using T = uIOSTitleGUI;

// The bundle's chapter tables: rows of each episode and the row's number.
constexpr u32 kRows[T::EPISODE_NUM] = {4, 3, 5, 2, 4, 3};
// Episode 2, row 4 has the number 240. Episode 0, row 0 comes out as 0, which is also the value
// the lookups give for a row that is not in use.
u32 chapnum(u32 episode, u32 row) { return 100 * episode + 10 * row; }

class TitleMenuRoad : public TitleRoad {
 protected:
  // A fatal assertion in the base's SetUp only leaves that function, so failure and skip are
  // tested here again before the hub is used.
  void SetUp() override {
    TitleRoad::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    h.onGame([&] { hub()->createIOSTitleGUI(); });
    // The hub's reference is tested before the menu is asked, as it may still be empty. A result
    // equal to the limit of 10 means the set-up never finished.
    ASSERT_LT(h.runUntil([&] { return menu() && menu()->isSetupDone(); }, 10), 10u);
  }
  // Fetched from the hub on each call, so a test that deletes the menu and makes it again goes on
  // with the new one instead of a stale pointer.
  T* menu() const { return hub()->getIOSTitleGUI().get(); }
  // With no current flow this gives -1, so a comparison with a flow id fails in the test instead
  // of going through a null pointer.
  s32 flow() {
    return read([&] { return menu()->getFlow() ? s32(menu()->getFlow()->mId) : -1; });
  }
  // A null instance, such as a failed cast, gives -1 and shows up as a mismatch rather than a
  // crash.
  static s32 look(const cGUIInstAnimation* i) { return i ? i->getSequenceId() : -1; }
};

TEST_F(TitleMenuRoad, SetUpMakesTheChapterItemsAndWaitsUndrawn) {
  EXPECT_EQ(read([&] { return menu()->getChapterItemsMade(); }), T::CHAPTER_ITEM_NUM);
  EXPECT_FALSE(read([&] { return menu()->isShown(); })) << "no draw gate until a mode or the title opens";
  EXPECT_FALSE(read([&] { return menu()->isPlay(); }));
  EXPECT_EQ(read([&] { return menu()->getPriority(); }), 5u);
  EXPECT_EQ(read([&] { return menu()->getNowMode(); }), 2);
  EXPECT_EQ(read([&] { return menu()->getRememberedKind(); }), T::KIND_CONTINUE);
  // Every copy is its own instance under the list, with its own texts.
  EXPECT_TRUE(read([&] {
    // The loop starts at 1 because item 0 is what the others are compared with: a copy sharing its
    // title text would write its own title over the first row's.
    bool ok = true;
    for (u32 i = 1; i < T::CHAPTER_ITEM_NUM; ++i) {
      const T::ChapterItem& c = menu()->getChapterItem(i);
      ok = ok && c.inst && c.inst != menu()->getChapterItem(0).inst && c.inst->getParent() == menu()->getChapterList() &&
           c.inst->isEnable() && c.titleText && c.kindText && c.titleText != menu()->getChapterItem(0).titleText;
    }
    return ok;
  }));
  // The rows each episode offers: the table's, as it is shorter than the count.
  for (u32 e = 0; e < T::EPISODE_NUM; ++e) EXPECT_EQ(read([&] { return menu()->getUsedRows(e); }), kRows[e]) << e;
}

// Only the tail of the list is compared, by order, name and type. The base may register more or
// fewer properties without touching this test, but a property added to the menu itself has to be
// added to the table in its place.
TEST_F(TitleMenuRoad, RegistersItsCursorsAndFlagsAfterTheBase) {
  struct Row {
    const char* name;
    u16 type;
  };
  const Row rows[] = {{"mNowPanel", KX_PROP_S32},       {"mNowScenPanel", KX_PROP_S32},  {"mNowMode", KX_PROP_S32},
                      {"mNowTopNum", KX_PROP_U32},      {"mNowSceNum", KX_PROP_U32},     {"mNowChapNum", KX_PROP_U32},
                      {"mIsSceLeftMove", KX_PROP_BOOL}, {"mIsSceRightMove", KX_PROP_BOOL}, {"mIsChapters", KX_PROP_BOOL},
                      {"mIsShortCutFade", KX_PROP_BOOL}, {"mIsEventKey", KX_PROP_BOOL}};
  const auto got = read([&] {
    KxPropertyList list;
    menu()->registerProperties(&list);
    // The names are copied into strings because the property list is local to this lambda and is
    // gone when it returns.
    std::vector<std::pair<std::string, u16>> out;
    for (const KxProperty* p = list.getFirst(); p; p = p->getNewer())
      if (p->getName()) out.emplace_back(p->getName(), p->getType());
    return out;
  });
  // Fatal on purpose: with fewer properties than rows the unsigned subtraction below would wrap
  // round and the loop would index far outside the vector.
  ASSERT_GE(got.size(), std::size(rows));
  const size_t first = got.size() - std::size(rows);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(got[first + i].first, rows[i].name);
    EXPECT_EQ(got[first + i].second, rows[i].type) << rows[i].name;
  }
}

TEST_F(TitleMenuRoad, TheConstructorValuesHoldBeforeTheSetUp) {
  // Deleted and made again in one call with no frame run afterwards, so the checks see what the
  // constructor left and not what the set-up writes.
  h.onGame([&] {
    hub()->deleteIOSTitleGUI();
    hub()->createIOSTitleGUI();
  });
  EXPECT_FALSE(read([&] { return menu()->isSetupDone(); }));
  EXPECT_FALSE(read([&] { return menu()->isShown(); }));
  EXPECT_EQ(read([&] { return menu()->getRangeLast(); }), 3u);
  EXPECT_TRUE(read([&] { return menu()->isSceLeftMove() && menu()->isSceRightMove(); }));
  EXPECT_FALSE(read([&] { return menu()->isChapters() || menu()->isEventKey() || menu()->isEpisodePanelEnabled(); }));
}

// The cases run in order on one menu, and the remembered kind carries over from case to case. The
// first two rely on nothing having been decided yet, so they have to stay ahead of those that
// decide a slot.
TEST_F(TitleMenuRoad, BuildModeFillsTheSlotsAndPutsTheCursorOnTheLastDecidedKind) {
  struct Case {
    s32 mode;
    // The value goes to setNowPanel, so it counts slots of mode 2: 2 is the third button, whose
    // kind is 3.
    s32 decideFirst;  // a kind decided in mode 2 before, or -1
    std::vector<u32> instances;
    std::vector<s32> kinds;
    std::vector<std::string> texts;
    // The slot whose kind is the remembered one, or 0 if the mode has no such kind. After kind 3
    // is decided, mode 1 with kinds 2 and 3 puts the cursor on slot 1, and mode 0 with kind 0
    // alone puts it on slot 0.
    s32 cursor;
  };
  const Case cases[] = {
      {2, -1, {78, 11, 80}, {1, 2, 3}, {"Continue", "Episodes", "Extras"}, 0},  // continue remembered at first
      {1, -1, {11, 84}, {2, 3}, {"Episodes", "Extras"}, 0},                     // no continue: the first button
      {0, -1, {11}, {0}, {"New Game"}, 0},
      {1, 2, {11, 84}, {2, 3}, {"Episodes", "Extras"}, 1},                      // extras decided last
      {2, 2, {78, 11, 80}, {1, 2, 3}, {"Continue", "Episodes", "Extras"}, 2},
      {0, 2, {11}, {0}, {"New Game"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " after deciding slot " + std::to_string(c.decideFirst));
    h.onGame([&] {
      // The decision is made in mode 2 because it offers kinds 1, 2 and 3 together. The mode under
      // test is built afterwards and has to find the remembered kind among its own slots.
      if (c.decideFirst >= 0) {
        menu()->buildMode(2);
        menu()->setNowPanel(c.decideFirst);
        menu()->decidePanel();
      }
      menu()->buildMode(c.mode);
    });
    h.frame();
    EXPECT_EQ(read([&] { return menu()->getNowMode(); }), c.mode);
    EXPECT_EQ(read([&] { return menu()->getNowPanel(); }), c.cursor);
    // The last slot's index, not the number of slots: 2 for the three buttons of mode 2, 0 for the
    // single one of mode 0.
    EXPECT_EQ(read([&] { return menu()->getRangeLast(); }), u32(c.instances.size() - 1));
    // Runs over all slots and not just the filled ones, so that a slot left over from a larger
    // mode built before is caught: it must be back to no kind.
    for (u32 s = 0; s < T::PANEL_NUM; ++s) {
      const T::Panel p = read([&] { return menu()->getPanel(s); });
      if (s < c.instances.size()) {
        ASSERT_NE(p.inst, nullptr);
        EXPECT_EQ(u32(p.inst->getId()), c.instances[s]);
        EXPECT_EQ(p.kind, c.kinds[s]);
        EXPECT_EQ(read([&] { return textOf(p.text); }), c.texts[s]) << "English: object 7";
        // Slot 0 is expected in the selected look in each case, also in the two where the cursor
        // stands on slot 1 or 2.
        EXPECT_EQ(read([&] { return look(p.inst); }), s == 0 ? T::SEQ_SELECTED : T::SEQ_NORMAL);
      } else {
        EXPECT_EQ(p.kind, T::KIND_NONE);
      }
    }
    // A button of another mode is hidden.
    if (c.mode != 2) {
      // Instance 78 is used by mode 2 alone, whereas instance 11 serves all three modes with a
      // different kind or text, so only 78 can be checked as hidden here.
      EXPECT_EQ(read([&] { return look(kxCast<cGUIInstAnimation>(menu()->getInstance(78))); }), T::SEQ_HIDDEN);
    }
  }
}

TEST_F(TitleMenuRoad, BuildingAModeRestartsNoEnterAnimationThatPlays) {
  h.onGame([&] { menu()->enterMode(true); });
  h.frames(3);
  EXPECT_TRUE(read([&] { return menu()->isShown(); }));
  EXPECT_EQ(flow(), 39) << "mode 2 with the flag";
  EXPECT_TRUE(read([&] { return menu()->isTransitionPlaying(); }));
  // The frame must already be above 0 here. Otherwise a restart, which would put it back to the
  // beginning, could pass the comparison after the build.
  const f32 frame = read([&] { return menu()->getSequenceFrame(); });
  EXPECT_GT(frame, 0.0f);
  // The build changes the mode at once but leaves the running flow alone. That is why the later
  // leave plays mode 1's flow 33 although flow 39 of mode 2 was the one on screen.
  h.onGame([&] { menu()->buildMode(1); });
  EXPECT_EQ(flow(), 39);
  EXPECT_GE(read([&] { return menu()->getSequenceFrame(); }), frame) << "not started again";

  // Once it has ended into the mode's look, another build plays the new mode's entry.
  ASSERT_LT(h.runUntil([&] { return !menu()->isTransitionPlaying(); }, 30), 30u);
  EXPECT_EQ(flow(), 38);
  h.onGame([&] { menu()->playModeLeave(false); });
  EXPECT_EQ(flow(), 33) << "the mode built last leaves";
  ASSERT_LT(h.runUntil([&] { return !menu()->isTransitionPlaying(); }, 30), 30u);
  // Nothing plays any more, so the same call that left the flow alone above now starts mode 1's
  // entry, flow 35.
  h.onGame([&] { menu()->buildMode(1); });
  EXPECT_EQ(flow(), 35);
}

TEST_F(TitleMenuRoad, LeavingSetsTheLayoutsVariableByTheCursorsKind) {
  struct Case {
    bool side;
    s32 slot;
    // A plain leave and a side leave write different variables of the layout, so each case names
    // the one it expects to change.
    u32 variable;
    s32 value;
  };
  // Mode 2: slot 0 continue, 1 episodes, 2 extras.
  const Case cases[] = {{false, 0, T::VAR_LEAVE, 99}, {false, 1, T::VAR_LEAVE, 1}, {false, 2, T::VAR_LEAVE, 1},
                        {true, 0, T::VAR_SIDE_LEAVE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Build, preset, leave and reading back happen in one call, so no frame of the layout's
    // animation can change the variable in between.
    const s32 value = read([&] {
      menu()->buildMode(2);
      // 50 is none of the expected values 99, 1 and 0, so a leave that writes nothing cannot pass
      // by finding an old value.
      if (auto* v = kxCast<cGUIVarInt>(menu()->getVariable(c.variable))) v->setValue(50);
      menu()->setNowPanel(c.slot);
      menu()->playModeLeave(c.side);
      auto* v = kxCast<cGUIVarInt>(menu()->getVariable(c.variable));
      return v ? v->get() : -1;
    });
    EXPECT_EQ(value, c.value);
  }
  // The title shown at once (the return to the episodes): its look, the variable and the gate.
  h.onGame([&] {
    // The cases above have left the menu in a leaving flow with its variables changed. A new one
    // shows that showTitle does all of this from the state after set-up.
    hub()->deleteIOSTitleGUI();
    hub()->createIOSTitleGUI();
  });
  ASSERT_LT(h.runUntil([&] { return menu() && menu()->isSetupDone(); }, 10), 10u);
  h.onGame([&] { menu()->showTitle(); });
  EXPECT_EQ(flow(), s32(T::FLOW_TITLE));
  EXPECT_TRUE(read([&] { return menu()->isShown() && menu()->isPlay(); }));
  // The same value a leave from the episodes or extras button writes, not the 99 of continue.
  EXPECT_EQ(read([&] { return kxCast<cGUIVarInt>(menu()->getVariable(T::VAR_LEAVE))->get(); }), 1);
}

TEST_F(TitleMenuRoad, EpisodesTurnAndWrapWithTheirPictures) {
  // The centre shows the episode, the sides its neighbours.
  for (u32 e = 0; e < T::EPISODE_NUM; ++e) {
    SCOPED_TRACE(e);
    h.onGame([&] { menu()->setNowSceNum(e); });
    const auto seq = [&](u32 i) { return read([&] { return look(menu()->getPicture(i)); }); };
    // Adding 5 is stepping back by one modulo 6 without going below zero in an unsigned value:
    // episode 0 has 5 on its left, episode 3 has 2.
    EXPECT_EQ(seq(0), T::SEQ_PICTURE_FIRST + s32((e + 5) % 6));
    EXPECT_EQ(seq(1), T::SEQ_PICTURE_FIRST + s32(e));
    EXPECT_EQ(seq(2), T::SEQ_PICTURE_FIRST + s32((e + 1) % 6));
  }
  h.onGame([&] { menu()->setNowSceNum(2); });
  EXPECT_EQ(read([&] { return std::string(menu()->getTitleBarText()); }), "Episode 3  Rain on the Bridge");
  EXPECT_EQ(read([&] { return textOf(uAppGUI::getObject<cGUIObjMessage>(menu()->getInstance(T::INST_TITLE_BAR), 12)); }),
            "Episode 3  Rain on the Bridge");

  // Left from 0 is 5, right from 5 is 0, each with the cursor sound.
  h.onGame([&] {
    // The record is cleared before setNowSceNum, so the count of exactly two below also shows that
    // setting the episode directly plays no cursor sound.
    kxtest::soundCalls(main->getSound()).clear();
    menu()->setNowSceNum(0);
  });
  EXPECT_TRUE(read([&] { return menu()->moveEpisodeLeft(); }));
  EXPECT_EQ(read([&] { return menu()->getNowSceNum(); }), 5u);
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(0).inst); }), T::SEQ_HIDDEN);
  EXPECT_TRUE(read([&] { return menu()->moveEpisodeRight(); }));
  EXPECT_EQ(read([&] { return menu()->getNowSceNum(); }), 0u);
  EXPECT_EQ(read([&] {
              u32 n = 0;
              // The operation's name is turned into a string so that its characters are compared
              // and not the pointers. Only the sound with both arguments 0 counts, one for each of
              // the two turns.
              for (const auto& c : kxtest::soundCalls(main->getSound()).calls())
                if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == 0) ++n;
              return n;
            }),
            2u);
  h.onGame([&] { menu()->setNowSceNum(5); });
  EXPECT_TRUE(read([&] { return menu()->moveEpisodeRight(); }));
  EXPECT_EQ(read([&] { return menu()->getNowSceNum(); }), 0u);
  // Puts episode 5's picture in the centre first, so that the check after the jump to 9 can tell a
  // picture left alone from one that was changed.
  h.onGame([&] { menu()->setNowSceNum(5); });
  // An episode past the last has no picture and the first title twice.
  h.onGame([&] { menu()->setNowSceNum(9); });
  EXPECT_EQ(read([&] { return std::string(menu()->getTitleBarText()); }), "New Game  New Game");
  EXPECT_EQ(read([&] { return look(menu()->getPicture(1)); }), T::SEQ_PICTURE_FIRST + 5) << "episode 5's kept";
}

TEST_F(TitleMenuRoad, AReachedChapterOffersTheChapterListWithOneItemARow) {
  struct Case {
    u32 episode;
    u32 chapter;
    bool chapters;
    // The reached row plus one: number 240 is row 4 of episode 2 and gives 5 items, 210 is row 1
    // and gives 2. A number the episode does not have counts like the first row and gives 1.
    u32 items;
  };
  const Case cases[] = {
      {2, chapnum(2, 4), true, 5},   // the last row of a table shorter than its count
      {2, chapnum(2, 1), true, 2},
      {2, chapnum(2, 0), false, 1},  // the first row: only the start
      {0, 999, false, 1},            // no row has it
      {3, chapnum(3, 1), true, 2},
      {1, chapnum(2, 4), false, 1},  // another episode's number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.episode) + ":" + std::to_string(c.chapter));
    h.onGame([&] {
      menu()->setNowSceNum(c.episode);
      menu()->openEpisodeItems(c.chapter);
    });
    EXPECT_EQ(read([&] { return menu()->isChapters(); }), c.chapters);
    // With a chapter list on offer, the start is item 0 and the list item 1. With the start alone,
    // item 2 stands in for both, and the cursor has to begin there.
    EXPECT_EQ(read([&] { return menu()->getNowScenPanel(); }), c.chapters ? 0 : 2);
    const T::Panel start = read([&] { return menu()->getEpisodeItem(c.chapters ? 0 : 2); });
    EXPECT_EQ(start.kind, T::ITEM_START);
    EXPECT_EQ(read([&] { return textOf(start.text); }), "Play from the start");
    EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(2).inst); }), c.chapters ? T::SEQ_HIDDEN : T::SEQ_NORMAL);
    if (c.chapters) {
      EXPECT_EQ(read([&] { return menu()->getEpisodeItem(1).kind; }), T::ITEM_CHAPTERS);
      EXPECT_EQ(read([&] { return textOf(menu()->getEpisodeItem(1).text); }), "Choose a chapter");
    }

    h.onGame([&] { menu()->buildChapterList(c.chapter); });
    h.frame();
    EXPECT_EQ(read([&] { return menu()->getChapterItemNum(); }), c.items);
    // All items are visited, not only those in use. The first case shows five and the second two,
    // so items 2 to 4 must be hidden again by the second build.
    for (u32 i = 0; i < T::CHAPTER_ITEM_NUM; ++i) {
      const T::ChapterItem item = read([&] { return menu()->getChapterItem(i); });
      ASSERT_NE(item.inst, nullptr);
      EXPECT_EQ(read([&] { return item.inst->isVisible(); }), i < c.items) << i;
      if (i >= c.items) continue;
      // Rows lie 120 apart from the first one at 152, so item 3 stands at 512.
      EXPECT_EQ(read([&] { return item.inst->getPositionY(); }), 152.0f + 120.0f * f32(i));
      EXPECT_TRUE(read([&] { return item.inst->isMouseReaction(); }));
      EXPECT_EQ(read([&] { return textOf(item.titleText); }),
                read([&] { return std::string(menu()->getChapterMessages(c.episode)->getMessage(s32(i))); }));
      // The expected kinds repeat after four rows: row 4 of episode 2, the fifth, is "Day one"
      // again.
      const char* kinds[] = {"Day one", "Day two", "Day three", "The trial"};
      EXPECT_EQ(read([&] { return textOf(item.kindText); }), kinds[i % 4]);
    }
    // The height has room for one row more than there are items: 720 for five items, 240 for one.
    EXPECT_EQ(read([&] { return menu()->getListHeight(); }), f32(c.items + 1) * 120.0f);
  }
}

TEST_F(TitleMenuRoad, ChapterNumbersAndScenesComeFromTheUsedRowsOnly) {
  struct Case {
    u32 episode, row;
    u32 chap, scene;
  };
  // Episode 2 has rows 0 to 4, so row 5 is the first one out of use. Row 33 and episode 9 lie far
  // outside. In the last case the 0 is the table's own number and not a failed lookup.
  const Case cases[] = {{2, 4, chapnum(2, 4), 4}, {2, 5, 0, 0}, {4, 33, 0, 0}, {9, 0, 0, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.episode) + ":" + std::to_string(c.row));
    h.onGame([&] { menu()->setNowSceNum(c.episode); });
    EXPECT_EQ(read([&] { return menu()->getChapNum(c.row); }), c.chap);
    EXPECT_EQ(read([&] { return menu()->getSceneNum(c.row); }), c.scene);
  }
  // Number 430 is row 3, the last of episode 4. With episode 6, past the last, the answer is 0,
  // which a caller cannot tell from a match in the first row.
  EXPECT_EQ(read([&] { return menu()->findChapterRow(chapnum(4, 3), 4); }), 3u);
  EXPECT_EQ(read([&] { return menu()->findChapterRow(chapnum(4, 3), 6); }), 0u);
}

TEST_F(TitleMenuRoad, TheChapterListSlidesIntoPlace) {
  h.onGame([&] {
    menu()->setNowSceNum(2);
    menu()->buildChapterList(chapnum(2, 4));
    menu()->setListScroll(300.0f);
  });
  EXPECT_EQ(read([&] { return menu()->getListScroll(); }), 300.0f);
  std::vector<f32> ys;
  bool done = false;
  // The slide moves one step per call and tells when it is in place, so the caller has to repeat
  // it each frame. The limit of 120 ends the test if that never happens.
  for (int i = 0; i < 120 && !done; ++i) {
    done = read([&] { return menu()->slideChapterList(); });
    ys.push_back(read([&] { return menu()->getListScroll(); }));
    h.frame();
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(ys.back(), 0.0f);
  // As each value is strictly below the one before and the last is exactly 0, no frame in between
  // can have gone past the resting place.
  for (size_t i = 1; i < ys.size(); ++i) EXPECT_LT(ys[i], ys[i - 1]) << "it moves every frame";
}

TEST_F(TitleMenuRoad, ThePicturesDimByTheDraggedShare) {
  struct Case {
    f32 x;
    // Kept in the order of pictures 0, 1 and 2, because the loop picks the expected value by the
    // picture's index. Brightness runs from 0.25 to 1 with the share: at x = -231 the share is 231
    // / 924 = 0.25, so the centre has 1 - 0.75 * 0.25 = 0.8125 and the right 0.25 + 0.1875 =
    // 0.4375.
    f32 left, centre, right;
  };
  // The bundle's step is 924.
  const Case cases[] = {{0, 0.25f, 1.0f, 0.25f},
                        {462, 0.625f, 0.625f, 0.25f},
                        {-231, 0.25f, 0.8125f, 0.4375f},
                        {924, 1.0f, 0.25f, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    h.onGame([&] { menu()->setScrollPos(c.x); });
    h.frame();
    for (u32 i = 0; i < 3; ++i) {
      const KxVector4 colour = read([&] { return menu()->getPicture(i)->getColorScaleForProperty(); });
      EXPECT_FLOAT_EQ(colour.x, (&c.left)[i]) << i;
      // Only the colour is scaled: the pictures get darker but stay opaque.
      EXPECT_FLOAT_EQ(colour.w, 1.0f);
    }
  }
  EXPECT_EQ(read([&] { return menu()->getScrollPos(); }), 924.0f);

  // A layout that puts the right picture at the origin: no step, no share.
  h.onGame([&] {
    // The step follows the right picture's position. At 0, dividing the drag of 300 by it would
    // give no finite share, so the pictures must look as they do undragged.
    menu()->getPicture(2)->setPositionX(0.0f);
    menu()->setScrollPos(300.0f);
  });
  h.frame();
  for (u32 i = 0; i < 3; ++i) {
    const KxVector4 colour = read([&] { return menu()->getPicture(i)->getColorScaleForProperty(); });
    EXPECT_TRUE(std::isfinite(colour.x)) << i;
    EXPECT_FLOAT_EQ(colour.x, i == 1 ? 1.0f : 0.25f) << i;
  }
}

TEST_F(TitleMenuRoad, TheArrowsDimAndTheItemsHideWhileTheCarouselIsDragged) {
  h.onGame([&] { menu()->setArrowEnable(true); });
  auto alpha = [&] { return read([&] { return kxCast<cGUIInstNull>(menu()->getInstance(T::INST_ARROW_LEFT))->getColorScaleForProperty().w; }); };
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_TRUE(read([&] { return menu()->getEpisodeItem(1).inst->isVisible(); }));
  h.onGame([&] { menu()->setArrowEnable(false); });
  EXPECT_EQ(alpha(), 0.25f);
  // The items go through their visibility here, not through the hidden sequence that items not on
  // offer are given.
  EXPECT_FALSE(read([&] { return menu()->getEpisodeItem(1).inst->isVisible(); }));
}

TEST_F(TitleMenuRoad, OnlyTheOfferedEpisodeItemsTakeTheFocus) {
  h.onGame([&] {
    menu()->setNowSceNum(2);
    menu()->setEpisodeItems(chapnum(2, 0));  // the start alone
    // Focus is given to all three items on purpose: those not on offer must ignore it and keep
    // their hidden look.
    for (u32 i = 0; i < 3; ++i) menu()->setEpisodeItemFocus(i, true);
  });
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(0).inst); }), T::SEQ_HIDDEN);
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(2).inst); }), T::SEQ_FOCUSED);
  h.onGame([&] {
    // Number 220 is row 2, so items 0 and 1 are now offered and item 2 is not. Deciding with the
    // cursor on 1 changes that item alone, and item 0 keeps the focused look.
    menu()->setEpisodeItems(chapnum(2, 2));
    for (u32 i = 0; i < 3; ++i) menu()->setEpisodeItemFocus(i, true);
    menu()->setNowScenPanel(1);
    menu()->decideEpisodeItem();
  });
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(0).inst); }), T::SEQ_FOCUSED);
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(1).inst); }), T::SEQ_ITEM_DECIDED);
  EXPECT_EQ(read([&] { return look(menu()->getEpisodeItem(2).inst); }), T::SEQ_HIDDEN);
}

TEST_F(TitleMenuRoad, TheWindowNamesTheChosenEpisodeAndChapter) {
  h.onGame([&] {
    hub()->createSysMsgGUI();
    menu()->setNowSceNum(2);
    menu()->buildChapterList(chapnum(2, 4));
    // Row 3 of episode 2 supplies the kind and the chapter title; the episode title depends on the
    // episode alone.
    menu()->setNowChapNum(3);
  });
  h.frames(2);
  EXPECT_EQ(read([&] { return std::string(menu()->getEpisodeTitleText()); }), "Rain on the Bridge");
  EXPECT_EQ(read([&] { return std::string(menu()->getChapterKindText()); }), "The trial");
  EXPECT_EQ(read([&] { return std::string(menu()->getChapterTitleText()); }), "The wet coat");
  // The chapter question: "Play <SCE>, <DAY>: <CHAP>?", typed out, then the choice.
  h.onGame([&] { hub()->getSysMsgGUI()->open(43, -1, 3, 1, 2, 0); });
  // The choice state comes only after the whole text has been typed out, so the text is compared
  // after this wait. If it runs out, the message shows the state and how much text there was.
  ASSERT_LT(h.runUntil([&] { return hub()->getSysMsgGUI()->getState() == uSysMsgGUI::STATE_CHOICE; }, 300), 300u)
      << "state " << int(read([&] { return hub()->getSysMsgGUI()->getState(); })) << " text \""
      << read([&] { return textOf(hub()->getSysMsgGUI()->getPrintingText()); }) << "\"";
  EXPECT_EQ(read([&] { return textOf(hub()->getSysMsgGUI()->getPrintingText()); }),
            "Play Rain on the Bridge, The trial: The wet coat?");

  // Out of range: no text for an episode past the last, empty for a chapter past the table.
  h.onGame([&] { menu()->setNowChapNum(7); });
  EXPECT_STREQ(read([&] { return menu()->getChapterKindText(); }), "");
  EXPECT_STREQ(read([&] { return menu()->getChapterTitleText(); }), "");
  // Episodes run from 0 to 5. For the title the answer is null and not the empty string the
  // chapter texts give, so a caller has to allow for both.
  h.onGame([&] { menu()->setNowSceNum(6); });
  EXPECT_EQ(read([&] { return menu()->getEpisodeTitleText(); }), nullptr);
}

TEST_F(TitleMenuRoad, SideButtonsAndModeSlotsTakeTheTouchReactionTogether) {
  h.onGame([&] {
    menu()->buildMode(2);
    menu()->setMouseReaction(false);
  });
  auto reacting = [&] {
    return read([&] {
      u32 n = 0;
      // Each bool adds 0 or 1, three for the slots and three for the side buttons. Mode 2 is built
      // first because it fills all three slots, whose instances are used here untested.
      for (u32 s = 0; s < 3; ++s) n += menu()->getPanel(s).inst->isMouseReaction();
      for (u32 id : {T::INST_OPTION, T::INST_MANUAL, T::INST_CLOUD}) n += menu()->getInstance(id)->isMouseReaction();
      return n;
    });
  };
  EXPECT_EQ(reacting(), 0u);
  h.onGame([&] { menu()->setMouseReaction(true); });
  EXPECT_EQ(reacting(), 6u);
}

// A touch on a button's centre: the topmost instance under it is the button.
TEST_F(TitleMenuRoad, AButtonIsHitWhereTheLayoutPutsIt) {
  h.onGame([&] {
    menu()->enterMode(true);
    menu()->setMouseReaction(true);
  });
  // The touch comes only after the entry has ended, when the buttons stand where the layout puts
  // them.
  ASSERT_LT(h.runUntil([&] { return !menu()->isTransitionPlaying(); }, 30), 30u);
  // Layout units are the view's points on the harness's upright screen: the
  // options button is 100 x 50 from (40, 570), slot 1 (episodes) 300 x 60 from (330, 330).
  h.touchBegan(90, 595);
  h.frames(2);
  EXPECT_TRUE(read([&] { return menu()->isOptionButtonHit(); }));
  EXPECT_FALSE(read([&] { return menu()->isPanelHit(1); }));
  // The same touch moves on without being lifted, to the centre of slot 1: 330 + 300 / 2 = 480 and
  // 330 + 60 / 2 = 360. The hit must follow it and leave the options button.
  h.touchMoved(480, 360);
  h.frames(2);
  EXPECT_TRUE(read([&] { return menu()->isPanelHit(1); }));
  EXPECT_FALSE(read([&] { return menu()->isOptionButtonHit(); }));
  h.touchEnded(480, 360);
  h.frames(2);
}

// Without its chapter tables the menu offers every episode's start alone.
class TitleMenuWithoutTablesRoad : public TitleMenuRoad {
 protected:
  bool withChapterTables() const override { return false; }
};

TEST_F(TitleMenuWithoutTablesRoad, EveryEpisodeOffersOnlyItsStart) {
  for (u32 e = 0; e < T::EPISODE_NUM; ++e) {
    SCOPED_TRACE(e);
    h.onGame([&] {
      menu()->setNowSceNum(e);
      // With the tables, row 1 would bring the chapter list and two items in each episode. Without
      // them no row matches, so it falls back to the start alone.
      menu()->setEpisodeItems(chapnum(e, 1));
      menu()->buildChapterList(chapnum(e, 1));
    });
    EXPECT_EQ(read([&] { return menu()->getUsedRows(e); }), 0u);
    EXPECT_FALSE(read([&] { return menu()->isChapters(); }));
    EXPECT_EQ(read([&] { return menu()->getChapterItemNum(); }), 1u);
    EXPECT_EQ(read([&] { return menu()->getChapNum(1); }), 0u);
    EXPECT_STREQ(read([&] { return menu()->getChapterKindText(); }), "");
  }
}

// A layout whose chapter list has no container: no copy can be placed, and
// the list never counts more items than the template.
class TitleMenuWithoutListRoad : public TitleMenuRoad {
 protected:
  // The variant has to be in place before the menu is made, since the menu finds its list and
  // template while it sets up.
  void prepare() override {
    // The container under another id: the template is found, the list is not.
    ASSERT_TRUE(writeLayoutVariant(h, "UI\\4_menu\\40_title\\ios_title", "UI/4_menu/40_title/ios_title.gui",
                                   {{"instance 42 ", "instance 142 chapters  cGUIInstNull  top"}}));
  }
};

TEST_F(TitleMenuWithoutListRoad, TheItemCountStaysWithinTheItemsMade) {
  EXPECT_EQ(read([&] { return menu()->getChapterItemsMade(); }), 1u);
  h.onGame([&] {
    menu()->setNowSceNum(2);
    // The table asks for five items here, but only the template exists, so the count has to stop
    // at 1. Focus and decision for chapter 3 then name an item that was never made and must do
    // nothing.
    menu()->buildChapterList(chapnum(2, 4));
    menu()->setChapterItemFocus(3, true);
    menu()->setNowChapNum(3);
    menu()->decideChapterItem();
  });
  EXPECT_EQ(read([&] { return menu()->getChapterItemNum(); }), 1u);
  EXPECT_EQ(read([&] { return menu()->getChapterItem(0).inst->getSequenceId(); }), T::SEQ_NORMAL)
      << "chapter 3 has no item to decide";
  // Reporting the end at once matters to a caller that repeats the slide until it is done: without
  // a list it would otherwise wait for ever.
  EXPECT_TRUE(read([&] { return menu()->slideChapterList(); })) << "no list: in place at once";
}

// formatTitleBar is static and works on plain buffers, so no fixture is needed. The two texts are
// joined by two spaces: 60 + 2 leaves one byte of 63, enough for "b" but not for a character of
// three bytes, which is dropped whole. 58 + 2 + 3 is exactly 63, so there the character stays and
// the "x" goes.
TEST(TitleBarText, KeepsSixtyThreeBytesOfWholeCharacters) {
  struct Case {
    std::string first, second, want;
  };
  const std::string a60(60, 'a');
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const Case cases[] = {
      {"Episode 1", "A Quiet Start", "Episode 1  A Quiet Start"},
      {a60, "bcdef", a60 + "  b"},
      {a60, euro, a60 + "  "},               // 63 bytes would end inside it
      {std::string(58, 'a'), euro + "x", std::string(58, 'a') + "  " + euro},
      {"", "", "  "},
  };
  for (const Case& c : cases) {
    char out[T::TITLE_TEXT_SIZE];
    // Filled with a letter so that a missing terminator shows in the comparison; zeros in the
    // buffer would hide it.
    std::memset(out, 'z', sizeof out);
    T::formatTitleBar(out, sizeof out, c.first.c_str(), c.second.c_str());
    EXPECT_EQ(std::string(out), c.want);
  }
}

}  // namespace
