// The objection combo's cards on the bundle's screen layout, dealt by the
// controller once the answer is given: the texts from the choices' message
// files (a row naming file -1 gives an empty card), the rows wrapping at the
// card count as the cards turn, the turn sequences by the number of choices,
// and sound 4 after the cards come in but never after a turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/court/cChoiceTable.h"
#include "game/court/uObjectionComboController.h"
#include "tests/game/script/InsightCommandsRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGmdBuilder.h"

namespace {

using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;

// Choice ids 0-4: the common file's first answer, scenario 0's second, the
// common file's third, then file -1 and file 12 (no file for the cards).
const std::vector<nChoiceTable::Row> kRows = {
    {0, 0, 0, 0, 11}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 11}, {0, 0, 0, 0, -1}, {0, 0, 0, 0, 12}};
const std::string kYes = "Yes.", kClock = "The clock.", kThink = "Let me think about it.";

sScenario* sce() { return sScenario::get(); }
Combo* combo() { return sce()->getObjectionComboController(); }
MainGUI* screen() { return combo()->getMainGUI(); }

class ObjectionComboCardsTest : public kxtest::ModeCommandFixture {
 protected:
  Systems systems() const override { return {.fade = true, .effect = true}; }
  std::vector<Case> makeCases() override { return {}; }
  void writeFiles() override {
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    for (const KxSampleLayout& l : layouts)
      if (l.path == "UI\\3_mg\\33_combo\\combo_main_eng") {
        ASSERT_TRUE(ScriptFixture::writeLayout(native, l.path, l.layout));
      }
    ASSERT_TRUE(writeNative("msg/choice_common_eng.gmd",
                            KxGmdBuilder().setName("choice_common").add(kYes).add("No.").add(kThink).build()));
    ASSERT_TRUE(writeNative("msg/choice_sce00_eng.gmd",
                            KxGmdBuilder().setName("choice_sce00").add("The guard.").add(kClock).build()));
    ModeCommandFixture::writeFiles();
  }
  void SetUp() override {
    ModeCommandFixture::SetUp();
    nChoiceTable::setRows(kRows);
  }
  void TearDown() override {
    nChoiceTable::setRows({});
    ModeCommandFixture::TearDown();
  }

  // A fresh combo given the choices `ids`, then frames until its cards stand.
  ::testing::AssertionResult deal(const std::vector<s32>& ids) {
    resetStory();
    if (Combo* c = sce()->mObjectionComboCtrl.get()) c->kill();
    sce()->mObjectionComboCtrl = nullptr;
    steps(2);
    combo()->start(false);
    sce()->clearChoice();
    for (s32 id : ids) sce()->addChoice(id, 0);
    combo()->setAnswer(ids[0]);
    return waitStanding();
  }
  ::testing::AssertionResult waitStanding(u32 limit = 120) {
    for (u32 i = 0; i < limit; ++i) {
      step();
      if (screen() && screen()->isCardInput()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the cards never stood";
  }
  std::vector<std::string> texts(u32 n) const {
    std::vector<std::string> v;
    for (u32 i = 0; i < n; ++i) v.push_back(screen()->getCardText(i));
    return v;
  }
  u32 cardSounds() { return countSound("playSe", MainGUI::SE_KIND, 4); }
};

TEST_F(ObjectionComboCardsTest, AChoiceRowWithoutAFileGivesAnEmptyCard) {
  struct Row {
    const char* what;
    std::vector<s32> ids;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {"file -1 among three", {0, 3, 2}, {kYes, "", kThink}},
      {"file -1 first of two", {3, 1}, {"", kClock}},
      {"file 12", {4, 1}, {"", kClock}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(deal(r.ids));
    EXPECT_EQ(texts(u32(r.ids.size())), r.want);
  }
}

// Each turn from card 0's row to another: the sequence it plays, what it
// answers and the rows the cards show once they stand again.
TEST_F(ObjectionComboCardsTest, TurnsWrapTheRowsAndOnlyTheCardsComingInSoundFour) {
  struct Turn {
    s32 to, flow, answer;
    std::vector<std::string> after;
  };
  struct Row {
    const char* what;
    std::vector<s32> ids;
    s32 stand;
    std::vector<Turn> turns;
  };
  const Row rows[] = {
      {"two choices",
       {0, 1},
       MainGUI::FLOW_CARDS_STAND_2,
       {{1, MainGUI::FLOW_TURN_2, 0, {kClock, kYes}}, {0, MainGUI::FLOW_TURN_2, 0, {kYes, kClock}}}},
      {"three choices",
       {0, 1, 2},
       MainGUI::FLOW_CARDS_STAND,
       {{2, MainGUI::FLOW_TURN_BACK, 1, {kThink, kYes, kClock}},
        {0, MainGUI::FLOW_TURN_FORWARD, 0, {kYes, kClock, kThink}},
        {1, MainGUI::FLOW_TURN_FORWARD, 0, {kClock, kThink, kYes}},
        {2, MainGUI::FLOW_TURN_FORWARD, 0, {kThink, kYes, kClock}},
        {1, MainGUI::FLOW_TURN_BACK, 1, {kClock, kThink, kYes}},
        {0, MainGUI::FLOW_TURN_BACK, 1, {kYes, kClock, kThink}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const u32 n = u32(r.ids.size());
    const u32 sounds = cardSounds();
    ASSERT_TRUE(deal(r.ids));
    EXPECT_EQ(cardSounds(), sounds + 1) << "the cards came in";
    EXPECT_EQ(screen()->getFlowEntry(), r.stand);
    for (const Turn& t : r.turns) {
      SCOPED_TRACE(t.to);
      EXPECT_EQ(screen()->turnTo(t.to), t.answer);
      EXPECT_EQ(screen()->getFlowEntry(), t.flow);
      EXPECT_FALSE(screen()->isCardInput()) << "no taps while turning";
      ASSERT_TRUE(waitStanding());
      EXPECT_EQ(screen()->getFlowEntry(), r.stand);
      EXPECT_EQ(texts(n), t.after);
    }
    EXPECT_EQ(screen()->turnTo(r.turns.back().to), -1) << "the row shown already";
    EXPECT_EQ(screen()->getFlowEntry(), r.stand);
    steps(10);
    EXPECT_EQ(cardSounds(), sounds + 1) << "no turn sounds 4";
  }
}

}  // namespace
