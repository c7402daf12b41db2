// The objection-combo commands as the player runs them: a combo loaded,
// started, given three items and rested; the item slots, the steps and
// the waits on the controller and its main GUI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/court/cCourtItemTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "tests/game/script/InsightCommandsRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;
// Short name for the fixture's constant, so that the label column of the case table stays narrow.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

// These three accessors look the object up on each call. freshStory() drops the controller between
// cases, so a pointer kept from one case would be stale in the next.
sScenario* sce() { return sScenario::get(); }
Combo* combo() { return sce()->getObjectionComboController(); }
// Null until the combo has been started, so code that goes through it, slots() included, needs
// started() first.
MainGUI* mainGUI() { return combo()->getMainGUI(); }
// Kind and index of every filled slot.
std::vector<s32> slots() {
  // Two numbers go in per filled slot, kind first: evidence row 4 gives 0, 4 and person file 2
  // gives 1, 2. Empty slots add nothing, so the result keeps the order of the slots but not their
  // positions.
  std::vector<s32> v;
  for (u32 w : mainGUI()->mSlotWord)
    if (w & MainGUI::WORD_FILLED) v.insert(v.end(), {(w & MainGUI::WORD_PERSON) ? 1 : 0, s32(w & MainGUI::WORD_INDEX)});
  return v;
}
void started() { combo()->start(false); }
// Evidence rows 0, 1 and 2 go into the next free slot each time, which leaves no room for a fourth
// item.
void fillSlots() {
  started();
  for (s32 i = 0; i < 3; ++i) mainGUI()->setSlotPicture(0, i, MainGUI::SLOT_NEXT);
}
// The combo's pictures: the first evidence rows and person files, and four event cuts.
constexpr s32 kPictureRows = 10, kEventRows = 5;

class ComboCommandsTest : public kxtest::ModeCommandFixture {
 protected:
  // Passed to labelAfterCases() to find the labels that moreLabels() writes, so the order here
  // must match the order there.
  enum : u32 { COMBO, CARDS, AFTER_END };
  // The effect system carries the screen quake.
  Systems systems() const override { return {.fade = true, .effect = true}; }
  void writeFiles() override {
    // The path is taken by value because its backslashes are turned into slashes in place. The
    // ASSERT inside leaves only this lambda: a failed write fails the test, but writeFiles()
    // carries on with the next file.
    auto write = [&](std::string path, const std::string& bytes) {
      for (char& c : path)
        if (c == '\\') c = '/';
      ASSERT_TRUE(mRoot.write("nativeIOS/" + path, bytes)) << path;
    };
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    // Of all the layouts in the source, only the combo's English main screen is built and written.
    for (const KxSampleLayout& l : layouts)
      if (l.path == "UI\\3_mg\\33_combo\\combo_main_eng") write(l.path + ".gui", l.layout.build());
    // One 4 by 4 red texture stands for every picture, since the tests check which row is shown
    // and not what it looks like.
    KxTexBuilder t;
    t.width = t.height = 4;
    const u8 rgba[4] = {255, 0, 0, 255};
    t.data = KxTexBuilder::solid(4, 4, 1, rgba);
    for (s32 kind = 0; kind < 2; ++kind)
      for (s32 row = 0; row < kPictureRows; ++row) {
        // Rows 0 to 9 of both kinds get a file. Row 10 gets none, and the case of a picture that
        // does not load relies on that.
        std::string path = nCourtItem::getPicturePath(kind, row);
        // The table may name the Japanese picture, so the file is written under the English name
        // instead. A path without the suffix is kept as it is.
        if (const size_t at = path.find("_jpn"); at != std::string::npos) path.replace(at, 4, "_eng");
        write(path + ".tex", t.build());
      }
    write("evt\\combo.tex", t.build());
    // All five cuts share one texture. Row 4 is the last valid picture and row 5 the first past
    // the table, as the 470 cases expect.
    AppParamTables::Rows cuts(kEventRows, {{"type", "0"}, {"iospath", "evt\\combo"}, {"topview", "-1"}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_EVENTCUT", cuts));
    ModeCommandFixture::writeFiles();
  }
  void moreLabels(ScriptFixture& s) override {
    s.label("combo").text("A");
    // The third argument of 460 is the slot: 0 to 2 name one, 3 takes the next free one. The last
    // 460 comes when three items are already in, so its row 4 must not show up in the slots.
    for (const auto& [id, args] : std::vector<std::pair<u32, std::vector<s32>>>{
             {463, {}}, {465, {}}, {460, {0, 1, 3}}, {487, {1, 2}}, {460, {0, 3, 3}}, {460, {0, 4, 3}},
             {484, {2}}, {466, {}}, {481, {}}, {475, {}}})
      s.command(id, args);
    endCase(s);
    s.label("cards").text("A").command(465).command(474).command(476);
    endCase(s);
    s.label("after the end").text("A").command(485).command(511);
    endCase(s);
  }

  // Each row holds a description, the command and its arguments, the setup, the expected result
  // and the check. A null setup leaves the combo unstarted, and a null check tests the result
  // alone.
  std::vector<Case> makeCases() override {
    return {
        {"a kind other than 0 and 1", 460, {2, 1, 3}, started, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"a fourth item", 460, {1, 9, 3}, fillSlots, GOES_ON,
         [] { EXPECT_EQ(slots(), (std::vector<s32>{0, 0, 0, 1, 0, 2})); }},
        {"a given slot", 460, {1, 9, 1}, started, GOES_ON, [] {
           // The whole word is compared, so a stray bit fails the case as well as a wrong row or
           // kind.
           EXPECT_EQ(mainGUI()->mSlotWord[1], 9u | MainGUI::WORD_PERSON | MainGUI::WORD_FILLED | (1u << 30));
           EXPECT_EQ(mainGUI()->mSlot[1].appended, 0);
           EXPECT_EQ(mainGUI()->getSlotInstance(1)->getSequenceId(), MainGUI::SEQ_IN);
         }},
        {"a slot past 3", 460, {1, 9, 4}, started, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"a negative slot", 460, {1, 9, -1}, started, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"an evidence row past its table", 460, {0, s32(nCourtItem::EVIDENCE_NUM), 0}, started, GOES_ON,
         [] { EXPECT_TRUE(slots().empty()); }},
        {"a person-file row past its table", 460, {1, s32(nCourtItem::PROFILE_NUM), 0}, started, GOES_ON,
         [] { EXPECT_TRUE(slots().empty()); }},
        {"a negative row", 487, {0, -1}, started, GOES_ON, [] { EXPECT_TRUE(slots().empty()); }},
        {"a picture that does not load", 487, {0, kPictureRows}, started, GOES_ON,
         [] { EXPECT_TRUE(slots().empty()); }},
        {"no slot before the combo starts", 460, {0, 1, 0}, nullptr, GOES_ON,
         [] { EXPECT_EQ(mainGUI(), nullptr); }},
        {"the slots and picture reset", 482, {}, [] { fillSlots(), mainGUI()->showEventPicture(4); }, GOES_ON, [] {
           EXPECT_TRUE(slots().empty());
           EXPECT_EQ(mainGUI()->countSlots(), 0u);
         }},
        {"no slot filled: 461 keeps the picture", 461, {}, [] { started(), mainGUI()->showEventPicture(4); },
         GOES_ON, [] {
           EXPECT_FALSE(mainGUI()->isClearing());
           EXPECT_EQ(mainGUI()->mIsPicture, 1);
         }},
        {"no slot filled: 472 takes the picture", 472, {}, [] { started(), mainGUI()->showEventPicture(4); },
         GOES_ON, [] {
           // The flag drops at once, while the picture's instance still plays its way out.
           EXPECT_EQ(mainGUI()->mIsPicture, 0);
           EXPECT_EQ(mainGUI()->getPictureInstance()->getSequenceId(), MainGUI::SEQ_OUT);
         }},
        {"the slots cleared, the picture 10 frames later", 461, {},
         [] { fillSlots(), mainGUI()->showEventPicture(4); }, GOES_ON, [] {
           // The check runs as soon as the command's label has ended, before the picture's delay
           // is over: the slots are already empty, yet the clear still counts as running.
           EXPECT_TRUE(slots().empty());
           EXPECT_TRUE(mainGUI()->isClearing()) << "the picture still to go";
           EXPECT_EQ(mainGUI()->mIsPicture, 1);
         }},
        {"the value", 462, {6}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mShowValue, 6); }},
        {"a picture", 470, {4}, started, GOES_ON, [] {
           EXPECT_EQ(mainGUI()->mPictureRow, 4);
           EXPECT_EQ(mainGUI()->mIsPicture, 1);
         }},
        {"a picture past the event-cut table", 470, {kEventRows}, started, GOES_ON, [] {
           // Five rows make 4 the highest index, so 5 is refused and the row stays at -1.
           EXPECT_EQ(mainGUI()->mPictureRow, -1);
           EXPECT_EQ(mainGUI()->mIsPicture, 0);
         }},
        {"a negative picture", 470, {-2}, started, GOES_ON, [] { EXPECT_EQ(mainGUI()->mIsPicture, 0); }},
        {"the picture hidden", 471, {}, [] { started(), mainGUI()->showEventPicture(4); }, GOES_ON, [] {
           EXPECT_EQ(mainGUI()->mIsPicture, 0);
           EXPECT_EQ(mainGUI()->getPictureInstance()->getSequenceId(), MainGUI::SEQ_OUT);
         }},
        {"a raise without the stage timeline ends at once", 464, {}, started, GOES_ON,
         [] { EXPECT_FALSE(combo()->isRoutine()); }},
        {"the objection", 467, {}, [] { started(), sce()->mScenarioNo = 2; }, GOES_ON, [] {
           // An ASSERT, because the lines below go through the banner pointer.
           ASSERT_NE(mainGUI()->getBanner(), nullptr) << "episode 2's banner";
           EXPECT_EQ(mainGUI()->getBanner()->getId(), 13);
           EXPECT_FALSE(mainGUI()->isObjectionAtRest()) << "the banner comes in first";
           const sAppEffect* effects = sAppEffect::get();
           EXPECT_TRUE(effects && effects->mpQuakeEffect[0] && effects->mpQuakeEffect[0]->isRunning());
         }},
        {"the level", 484, {4}, nullptr, GOES_ON, [] {
           EXPECT_EQ(combo()->mLevel, 4);
           EXPECT_EQ(combo()->mLevelNow, 4);
         }},
        {"a level above 5", 484, {9}, nullptr, GOES_ON, [] { EXPECT_EQ(combo()->mLevel, Combo::LEVEL_MAX); }},
        {"a negative level", 484, {-3}, nullptr, GOES_ON, [] {
           // Levels are clamped at both ends: -3 becomes 0 here, and 9 becomes LEVEL_MAX in the
           // case above.
           EXPECT_EQ(combo()->mLevel, 0);
           EXPECT_EQ(combo()->mLevelNow, 0);
         }},
        {"the answer", 469, {7}, started, GOES_ON, [] {
           EXPECT_EQ(combo()->mAnswer, 7);
           EXPECT_FALSE(combo()->isCardWait()) << "469 waits until the cards are in";
         }},
        {"a rotation without a timeline", 473, {}, [] { sce()->addChoice(1, 1); }, GOES_ON,
         [] { EXPECT_EQ(combo()->mRotateRequest, 0.0f); }},
        {"a wait with nothing running", 468, {}, nullptr, GOES_ON, nullptr},
    };
  }

  // Gives each case a controller of its own. The old one is killed while the scenario still points
  // to it, then the pointer is cleared, and two steps let the kill take effect before the next
  // combo is made.
  void freshStory() {
    resetStory();
    if (Combo* c = sce()->mObjectionComboCtrl.get()) c->kill();
    sce()->mObjectionComboCtrl = nullptr;
    steps(2);
  }
};

TEST_F(ComboCommandsTest, TheStepAndSlotCommands) {
  // The index picks both the case and its script label, so the labels must be written in the order
  // of mCases.
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    freshStory();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// A combo started and given three items (a fourth is left out); the
// rests end at once without the stage timeline.
TEST_F(ComboCommandsTest, AComboTakesThreeItemsAndKeepsItsLevel) {
  freshStory();
  EXPECT_EQ(runLabel(labelAfterCases(COMBO), 300), GOES_ON);
  // Evidence 1, person file 2 and evidence 3, in the order the script gave them; evidence 4 is
  // absent.
  EXPECT_EQ(slots(), (std::vector<s32>{0, 1, 1, 2, 0, 3}));
  EXPECT_EQ(mainGUI()->mSlot[0].appended, 1) << "placed into the next free slot";
  EXPECT_EQ(combo()->mLevel, 2);
  EXPECT_EQ(countSound("loadSe", Combo::SE_KIND), 1u);
  EXPECT_EQ(countSound("playSe", Combo::SE_KIND, 0), 1u);
}

// Pictures put into the next free slot show on the cards, not in a slot:
// a clear does not wait for them to leave, and 468 after it ends.
TEST_F(ComboCommandsTest, AClearOfPicturesOnTheCardsEnds) {
  struct Row {
    const char* what;
    bool keepPicture;
  };
  // The flag is the argument of clearSlots(): true keeps the event picture, as 461 does, and false
  // takes it away, as 472 does.
  for (const Row r : {Row{"461", true}, Row{"472", false}}) {
    SCOPED_TRACE(r.what);
    freshStory();
    fillSlots();
    mainGUI()->clearSlots(r.keepPicture);
    steps(3);
    EXPECT_FALSE(mainGUI()->isClearing());
    EXPECT_EQ(mainGUI()->countSlots(), 0u);
    EXPECT_TRUE(slots().empty());
  }
}

TEST_F(ComboCommandsTest, TheValueWaitAndTheEndsOneFrameWait) {
  freshStory();
  u32 valueWaits = 0;
  // The callback adds one each time it finds the script waiting on 476. A count above zero shows
  // that the command really held the script and did not just fall through.
  EXPECT_EQ(runLabel(labelAfterCases(CARDS), 120, [&] { valueWaits += isWaiting(476); }), GOES_ON);
  EXPECT_GT(valueWaits, 0u);
  EXPECT_FALSE(combo()->isShowingValue());

  // 511 right after the end: one frame, then nothing is busy.
  freshStory();
  u32 endWaits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(AFTER_END), 120, [&] { endWaits += isWaiting(511); }), GOES_ON);
  EXPECT_EQ(endWaits, 1u);
}

// A screen end may kill the controller's units first: the controller then
// asks nothing of them, and its own kill takes the rest down.
TEST_F(ComboCommandsTest, UnitsKilledFromOutsideAreLeftAlone) {
  freshStory();
  started();
  ASSERT_NE(combo()->getRouteScheduler(), nullptr);
  ASSERT_NE(combo()->getRotateScheduler(), nullptr);
  // The rotation timeline and the main GUI go first, while the route timeline lives on, so the
  // refused rotation request is tested apart from the missing route.
  combo()->getRotateScheduler()->kill();
  mainGUI()->kill();
  steps(2);
  combo()->requestRotate(210);
  EXPECT_EQ(combo()->mRotateRequest, 0.0f) << "no request without the rotation timeline";
  combo()->getRouteScheduler()->kill();
  steps(2);
  EXPECT_EQ(combo()->getRouteScheduler(), nullptr);
  combo()->setAnswer(3);
  steps(2);
  EXPECT_FALSE(combo()->isBusy()) << "without the route timeline no wait is left hanging";
  EXPECT_EQ(combo()->mCardTimer, combo()->mCardWait) << "and nothing counts down";
  combo()->kill();
  steps(2);
  // Read from the field and not through combo(), whose getter supplies a new controller when there
  // is none.
  EXPECT_EQ(sce()->mObjectionComboCtrl.get(), nullptr);
  EXPECT_FALSE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
}

}  // namespace
