// The objection-combo commands as the player runs them: a combo loaded,
// started, given three items and levelled up; the item slots, the steps'
// timeline frames and the waits on the controller and its main GUI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/court/uObjectionComboController.h"
#include "tests/game/script/InsightCommandsRoad.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
Combo* combo() { return sce()->getObjectionComboController(); }
MainGUI* mainGUI() { return combo()->getMainGUI(); }
std::vector<s32> slots() {
  std::vector<s32> v;
  for (const MainGUI::Slot& s : mainGUI()->mSlot)
    if (s.used) v.insert(v.end(), {s.kind, s.index});
  return v;
}
void fillSlots() {
  for (s32 i = 0; i < 3; ++i) combo()->setItem(0, i, MainGUI::SLOT_NEXT);
}

class ComboCommandsTest : public kxtest::ModeCommandFixture {
 protected:
  enum : u32 { COMBO, ASK, CARDS, AFTER_END };
  void moreLabels(ScriptFixture& s) override {
    s.label("combo").text("A");
    for (const auto& [id, args] : std::vector<std::pair<u32, std::vector<s32>>>{
             {463, {}}, {465, {}}, {460, {0, 1, 3}}, {487, {1, 2}}, {460, {0, 3, 3}}, {460, {0, 4, 3}},
             {484, {2}}, {466, {}}, {481, {}}, {475, {}}})
      s.command(id, args);
    endCase(s);
    addCase(s, "ask", 469, {7});
    s.label("cards").text("A").command(465).command(474).command(476);
    endCase(s);
    s.label("after the end").text("A").command(485).command(511);
    endCase(s);
  }

  std::vector<Case> makeCases() override {
    return {
        {"a kind other than 0 and 1", 460, {2, 1, 3}, nullptr, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"a fourth item", 460, {1, 9, 3}, fillSlots, GOES_ON,
         [] { EXPECT_EQ(slots(), (std::vector<s32>{0, 0, 0, 1, 0, 2})); }},
        {"a given slot", 460, {1, 9, 1}, nullptr, GOES_ON, [] {
           EXPECT_TRUE(mainGUI()->mSlot[1].used);
           EXPECT_EQ(mainGUI()->mSlot[1].index, 9);
         }},
        {"a slot past 3", 460, {1, 9, 4}, nullptr, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"the slots emptied", 482, {}, fillSlots, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"the guide on", 461, {}, nullptr, GOES_ON, [] { EXPECT_TRUE(mainGUI()->mShowGuide); }},
        {"the guide off", 472, {}, [] { combo()->showGuide(true); }, GOES_ON, [] { EXPECT_FALSE(mainGUI()->mShowGuide); }},
        {"the value", 462, {6}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mValue, 6); }},
        {"a picture", 470, {4}, nullptr, GOES_ON, [] { EXPECT_EQ(mainGUI()->mPicture, 4); }},
        {"the picture hidden", 471, {}, [] { combo()->showPicture(4); }, GOES_ON, [] { EXPECT_EQ(mainGUI()->mPicture, -1); }},
        {"a charge", 464, {}, [] { combo()->mStage = 2; }, GOES_ON, [] { EXPECT_EQ(combo()->mChargeFrame, 220); }},
        {"no charge at its end frame", 464, {},
         [] {
           combo()->mStage = 2;
           combo()->mChargeFrame = 240;
         },
         GOES_ON, [] { EXPECT_EQ(combo()->mChargeFrame, 240); }},
        {"no level-up on its hold frame", 481, {}, [] { combo()->mChargeFrame = Combo::FRAME_LEVEL_HOLD; }, GOES_ON,
         [] { EXPECT_EQ(combo()->mLevel, 0); }},
        {"the finish", 467, {}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mComboFrame, Combo::FRAME_FINISH); }},
        {"the end", 485, {}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mComboFrame, Combo::FRAME_END); }},
        {"the level", 484, {4}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mStartLevel, 4); }},
        {"a resume keeps the level below 6", 466, {}, [] { combo()->mStartLevel = 9; }, GOES_ON,
         [] { EXPECT_EQ(combo()->mLevel, Combo::LEVEL_MAX); }},
        {"no choice slot", 473, {}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mEffectFrame, 0); }},
        {"two choice slots", 473, {},
         [] {
           sce()->addChoice(1, 1);
           sce()->addChoice(2, 2);
         },
         GOES_ON, [] { EXPECT_EQ(combo()->mEffectFrame, 1020); }},
        {"one choice slot", 473, {}, [] { sce()->addChoice(1, 1); }, GOES_ON,
         [] { EXPECT_EQ(combo()->mEffectFrame, 1); }},
        {"three choice slots", 473, {},
         [] {
           for (s32 i = 1; i <= 3; ++i) sce()->addChoice(i, i);
         },
         GOES_ON, [] { EXPECT_EQ(combo()->mEffectFrame, 20); }},
        {"a wait with nothing running", 468, {}, nullptr, GOES_ON, nullptr},
    };
  }

  void freshStory() {
    resetStory();
    if (Combo* c = sce()->mObjectionComboCtrl.get()) c->kill();
    sce()->mObjectionComboCtrl = nullptr;
    steps(2);
  }
};

TEST_F(ComboCommandsTest, TheStepAndSlotCommands) {
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    freshStory();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// A combo started, given three items (a fourth is left
// out) and levelled up twice from its starting level.
TEST_F(ComboCommandsTest, AComboTakesThreeItemsAndLevelsUp) {
  freshStory();
  combo()->mStage = 2;
  u32 levelWaits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(COMBO), 300, [&] { levelWaits += isWaiting(481) || isWaiting(475); }), GOES_ON);
  EXPECT_EQ(slots(), (std::vector<s32>{0, 1, 1, 2, 0, 3}));
  EXPECT_EQ(combo()->mLevel, 4);
  EXPECT_EQ(combo()->mStageEffect, 12);
  EXPECT_GE(levelWaits, 2u);
  EXPECT_EQ(combo()->mEffectFrame, 1);
  EXPECT_EQ(countSound("loadSe", Combo::SE_KIND), 1u);
  EXPECT_EQ(countSound("playSe", Combo::SE_KIND, 0), 1u);
}

TEST_F(ComboCommandsTest, TheQuestionWaitsUntilThePanelDecides) {
  freshStory();
  sce()->mChoiceNo = 2;
  u32 waited = 0;
  EXPECT_EQ(runLabel(labelAfterCases(ASK), 120,
                     [&] {
                       if (isWaiting(469) && ++waited == 4) ctrl->mEventFlag[0] |= Combo::EVENT_COMBO_DECIDED;
                     }),
            GOES_ON);
  EXPECT_GE(waited, 4u);
  EXPECT_EQ(combo()->mQuestion, 7);
  EXPECT_EQ(sce()->mChoiceNo, 0);
  EXPECT_FALSE(combo()->isBusy());
}

TEST_F(ComboCommandsTest, TheCardsWaitAndTheEndsOneFrameWait) {
  freshStory();
  u32 cardWaits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(CARDS), 120, [&] { cardWaits += isWaiting(476); }), GOES_ON);
  EXPECT_GT(cardWaits, 0u);
  EXPECT_FALSE(mainGUI()->isPlaying());

  // 511 right after the end: one frame, then nothing is busy.
  freshStory();
  u32 endWaits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(AFTER_END), 120, [&] { endWaits += isWaiting(511); }), GOES_ON);
  EXPECT_EQ(endWaits, 1u);
}

}  // namespace
