// The court record and courtroom commands as the player runs them from a
// script: the table of cases, then the commands whose steps wait on the
// panels, the shout, the demos and the game-over menu, answered frame by
// frame as the panels would answer.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "engine/model/uMotionCamera.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uCourtFileGUI.h"
#include "game/character/uSceneCtrl.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uDemoGUI.h"
#include "game/court/uExamStart.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uGuiltyDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uNotGuiltyDemoGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uRetryDemoGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/uFader.h"
#include "game/menu/uGameOverGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tests/support/KxSoundCalls.h"

#include "tools/builders/CourtDemoFiles.h"
#include "tools/builders/SdlBuilder.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
// A run's outcome is the number of the label it jumped to, or this value when the text ran on past
// the command: 226 with {1, 4, 5} gives 5 if it matches and GOES_ON if not.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

// These shorthands look the singletons up again at each call, so the case lambdas need no captures
// for them and keep no pointer from one row to the next.
sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uMentalGaugeGUI* gauge() { return hub()->getMentalGaugeGUI().get(); }
uThumbnailGUI* thumbnail() { return hub()->getThumbnailGUI().get(); }
uObjectionGUI* objection() { return hub()->getObjectionGUI().get(); }
uSubPanelCtrlGUI* panel() { return hub()->getSubPanelCtrlGUI().get(); }
cSubPanelButton* button(s32 kind) { return panel()->getButtonGUI()->getButton(kind); }

class CourtCommandsTest : public CourtScriptFixture {
 protected:
  // Each comparison adds 0 or 1 to the count. The operation name is tested first, so the two
  // arguments are read as kind and number just for playSe calls.
  u32 countSe(s32 kind, s32 no) const {
    u32 n = 0;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      n += std::strcmp(c.op, "playSe") == 0 && c.args[0] == kind && c.args[1] == no;
    return n;
  }
  u32 countOp(const char* op) const {
    u32 n = 0;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) n += std::strcmp(c.op, op) == 0;
    return n;
  }
  // The record adds up over a whole test, so it has to be emptied right before the action whose
  // sounds are counted.
  void clearSounds() { kxtest::soundCalls(sound).clear(); }

  // Labels after the cases: the present and resolve pairs, the decision,
  // the demos and the game over.
  enum : u32 {
    // The values are offsets past the table's labels and must follow the order in which moreLabels
    // writes them. A label added in one place needs its entry at the same position in the other.
    PRESENT_RESOLVE,
    PRESENT_QUIET,
    DECISION,
    TESTIMONY_DEMO,
    EXAMINE_DEMO,
    GAME_OVER,
    PLAIN_GAME_OVER,
  };
  // Each label types A, runs its command and then sets register 3 to 99 before B. A jump leaves
  // the label before that write, so the register tells a run that went on from one that left.
  void moreLabels(ScriptFixture& s) override {
    // 224 takes the choice and 225 compares it with kind 0, id 5: choosing 5 ends at label 3,
    // choosing 6 runs on.
    s.label("present, resolve").text("A").command(224, {0, 1}).command(225, {0, 5, 3}).command(20, {3, 99}).text("B");
    s.label("present, quiet").text("A").command(224, {0, 1}).command(255, {0, 5, 3}).command(20, {3, 99}).text("B");
    // 220 has no operand for a target. The label it goes back to comes from the pair the test sets
    // beforehand.
    s.label("decision").text("A").command(220).command(20, {3, 99}).text("B");
    s.label("testimony demo").text("A").command(195).command(20, {3, 99}).text("B");
    // The operands 4 and 6 turn up again as the two values of the examination-start unit.
    s.label("examine demo").text("A").command(205, {4, 6}).command(20, {3, 99}).text("B");
    s.label("game over").text("A").command(285).command(20, {3, 99}).text("B");
    s.label("plain game over").text("A").command(288).command(20, {3, 99}).text("B");
  }

  // A row gives its name, command id, operands, setup, expected outcome and final check. Rows
  // without a setup count on a fresh story: "evidence past its table" expects an empty list
  // although the rows above it add items. The names matter too, since other tests find their label
  // through them.
  std::vector<Case> makeCases() override {
    // Puts button 3 straight into the shown, ready condition instead of waiting out its
    // appearance. It also sets the bit that goes with a hidden button, so a row that checks that
    // bit has to clear it afterwards.
    auto withButton3 = [] {
      panel()->getButtonGUI()->setButtonKind(3);
      button(3)->setState(cSubPanelButton::STATE_NORMAL, false);
      button(3)->mProc = cSubPanelButton::PROC_READY;
      sce()->mSceFlag = 0x2000000;
    };
    // The state is captured by copy because the returned check runs long after this call has
    // ended.
    auto thumbnailShown = [](s32 state) {
      return [=] { EXPECT_EQ(thumbnail()->getState(), state); };
    };
    // Evidence 3 is added twice on purpose. The list must keep one copy, which leaves 3 at index 0
    // and 4 at index 1, the places the rows below rely on.
    auto holding = [] {
      sce()->addEvidence(3);
      sce()->addEvidence(4);
      sce()->addEvidence(3);
      sce()->addProfile(2);
    };
    // Sets the life before a row. 284 jumps at 0 and goes on at 1, so these two values mark its
    // boundary.
    auto life = [](s32 n) { return [=] { sce()->setLife(n); }; };
    return {
        {"button 3 shown at once", 56, {1, 1}, [] { sce()->mSceFlag = 0x2000000; }, GOES_ON,
         [] {
           // Fatal, because the checks after it go through the pointer.
           ASSERT_NE(button(3), nullptr);
           EXPECT_EQ(button(3)->getType(), 3);
           EXPECT_EQ(button(3)->mState, cSubPanelButton::STATE_NORMAL);
           EXPECT_EQ(button(3)->mProc, cSubPanelButton::PROC_READY);
           // The setup had set this bit, so finding it clear shows that showing the button removes
           // it.
           EXPECT_FALSE(sce()->mSceFlag & 0x2000000);
         }},
        {"button 3 hidden at once", 56, {0, 1}, [=] { withButton3(); sce()->mSceFlag = 0; }, GOES_ON,
         [] {
           EXPECT_EQ(button(3)->mState, cSubPanelButton::STATE_HIDDEN);
           EXPECT_EQ(button(3)->mProc, cSubPanelButton::PROC_IDLE);
           // The setup cleared the bit after withButton3 had set it, so it was hiding the button
           // that set it again.
           EXPECT_TRUE(sce()->mSceFlag & 0x2000000);
         }},
        {"button 3 shown, animated", 56, {1, 0}, nullptr, GOES_ON,
         [] {
           // Appeared through its life cycle before the wait ended.
           EXPECT_EQ(button(3)->mProc, cSubPanelButton::PROC_READY);
           EXPECT_EQ(button(3)->mState, cSubPanelButton::STATE_NORMAL);
           EXPECT_FALSE(button(3)->isBusy());
         }},
        {"button 3 hidden, animated", 56, {0, 0}, withButton3, GOES_ON,
         [] {
           EXPECT_EQ(button(3)->mProc, cSubPanelButton::PROC_IDLE);
           EXPECT_EQ(button(3)->mState, cSubPanelButton::STATE_HIDDEN);
         }},

        {"thumbnail in", 60, {0, 5, 0, 0}, nullptr, GOES_ON, thumbnailShown(uThumbnailGUI::STATE_SHOWN)},
        {"thumbnail in by 62", 62, {0, 5, 0, 0}, nullptr, GOES_ON, thumbnailShown(uThumbnailGUI::STATE_SHOWN)},
        {"thumbnail at once", 60, {1, 5, 1, 1}, nullptr, GOES_ON, thumbnailShown(uThumbnailGUI::STATE_SHOWN)},
        {"thumbnail out", 61, {0}, [] { thumbnail()->open(0, 5, 0, true); }, GOES_ON,
         thumbnailShown(uThumbnailGUI::STATE_HIDDEN)},

        {"evidence added", 100, {0, 7}, nullptr, GOES_ON, [] { EXPECT_TRUE(sce()->hasEvidence(7)); }},
        {"person file added", 100, {2, 7}, nullptr, GOES_ON,
         [] {
           // Kind 2 goes to the profiles and must leave the evidence alone, even for an id that is
           // valid in both lists.
           EXPECT_TRUE(sce()->hasProfile(7));
           EXPECT_FALSE(sce()->hasEvidence(7));
         }},
        {"evidence past its table", 100, {0, 248}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->getEvidenceNum(), 0u); }},
        {"evidence removed", 101, {0, 3}, holding, GOES_ON,
         [] {
           // Removing 3 from 3, 4 closes the gap: 4 moves from index 1 to index 0. One entry left
           // also proves that the repeated 3 was not stored twice.
           ASSERT_EQ(sce()->getEvidenceNum(), 1u);
           EXPECT_EQ(sce()->getEvidence(0), 4u);
         }},
        {"both lists emptied", 102, {}, holding, GOES_ON,
         [] {
           EXPECT_EQ(sce()->getEvidenceNum(), 0u);
           EXPECT_EQ(sce()->getProfileNum(), 0u);
         }},
        {"evidence replaced", 106, {0, 4, 9}, holding, GOES_ON,
         [] {
           // The new item takes the place of the old one: 3, 4 becomes 3, 9. Were it removed and
           // added instead, the order could change.
           EXPECT_EQ(sce()->getEvidence(1), 9u);
           EXPECT_EQ(sce()->getEvidence(0), 3u);
         }},
        {"person file replaced", 106, {1, 2, 8}, holding, GOES_ON, [] { EXPECT_EQ(sce()->getProfile(0), 8u); }},
        {"replacement past its table", 106, {0, 4, 300}, holding, GOES_ON,
         [] { EXPECT_EQ(sce()->getEvidence(1), 4u); }},

        {"item received", 103, {12}, nullptr, GOES_ON,
         [this] {
           EXPECT_EQ(panel()->mEvidenceID, 12);
           // This is the panel state asked for next, not the one already reached. Receiving asks
           // for 17 and sets flag bit 18, while replacing asks for 18 and sets bit 19.
           EXPECT_EQ(panel()->mStateNext, 17);
           EXPECT_TRUE(player->loadFlag() & (1u << 18));
           EXPECT_EQ(player->mTalkTextSE, 2);
           EXPECT_EQ(player->mTalkChrID, 0);
           EXPECT_EQ(hub()->getMsgWndGUI()->mNameTagID, 10u);
         }},
        {"item replaced", 105, {12, 13}, nullptr, GOES_ON,
         [this] {
           // The operands keep their order: 12 is the item that goes and 13 the one that takes its
           // place.
           EXPECT_EQ(panel()->mEvidenceID, 12);
           EXPECT_EQ(panel()->mNewEvidenceID, 13);
           EXPECT_EQ(panel()->mStateNext, 18);
           EXPECT_TRUE(player->loadFlag() & (1u << 19));
         }},

        {"shout", 190, {2, 5},
         [] {
           // Thumbnail and gauge are brought up first. Otherwise the checks that the shout hides
           // them would pass without the command doing anything.
           thumbnail()->open(0, 5, 0, true);
           gauge()->appear();
         },
         GOES_ON,
         [] {
           EXPECT_EQ(objection()->mKind, 2);
           EXPECT_EQ(objection()->mSpeaker, 5);
           EXPECT_FALSE(gauge()->isVisibleEx());
           EXPECT_FALSE(hub()->getMsgWndGUI()->isOpen());
           EXPECT_FALSE(thumbnail()->getTrans());
         }},
        {"the shout's end", 191, {},
         [] {
           // Builds by hand what 190 leaves behind: a thumbnail that is open but not drawn, a
           // gauge that is in but invisible, and a shout still playing. 191 has to wait for the
           // shout and then bring both back.
           thumbnail()->open(0, 5, 0, true);
           thumbnail()->setDraw(false);
           objection()->request(0, 1, 1);
           gauge()->appear();
           gauge()->setVisibleEx(false);
         },
         GOES_ON,
         [] {
           EXPECT_FALSE(objection()->isPlaying());
           EXPECT_TRUE(gauge()->isVisibleEx());
           EXPECT_TRUE(thumbnail()->getTrans());
         }},
        {"banner 0", 193, {0, 1}, nullptr, GOES_ON,
         [] { EXPECT_EQ(hub()->getTestimonyGUI()->mSequence, 1000000); }},
        {"banner 1", 193, {1, 1}, nullptr, GOES_ON,
         [] { EXPECT_EQ(hub()->getTestimonyGUI()->mSequence, 1000007); }},
        {"banner 2", 193, {2, 1}, nullptr, GOES_ON,
         [] { EXPECT_EQ(hub()->getTestimonyGUI()->mSequence, 1000008); }},
        {"banner 3 is ignored", 193, {3, 1}, [] { hub()->getTestimonyGUI()->show(true, 1); }, GOES_ON,
         [] {
           // Banner 1 was showing before the command and must be untouched: still shown, still
           // sequence 1000007. An unknown number neither hides nor replaces it.
           EXPECT_TRUE(hub()->getTestimonyGUI()->isShown());
           EXPECT_EQ(hub()->getTestimonyGUI()->mSequence, 1000007);
           EXPECT_EQ(hub()->getTestimonyGUI()->mBanner, 1);
         }},
        {"banner -1 is ignored", 193, {-1, 1}, [] { hub()->getTestimonyGUI()->show(true, 2); }, GOES_ON,
         [] { EXPECT_EQ(hub()->getTestimonyGUI()->mBanner, 2); }},
        {"banner hidden", 193, {1, 0}, [] { hub()->getTestimonyGUI()->show(true, 1); }, GOES_ON,
         [] { EXPECT_FALSE(hub()->getTestimonyGUI()->isShown()); }},

        {"court entrance", 197, {1},
         [] {
           // The slot is emptied first, so a demo found afterwards was made by this row's command
           // and is not left over from another row.
           hub()->deleteSlot(sAppUnit::SLOT_CourtInDemoGUI);
           sce()->getScene()->mLayoutNo = 0;
         },
         GOES_ON,
         [] {
           // Must hold before the cast below, which takes the unit in the slot for this class
           // without checking.
           ASSERT_TRUE(hub()->isExistCourtInDemoGUI());
           uCourtInDemoGUI* d = static_cast<uCourtInDemoGUI*>(hub()->getSlot(sAppUnit::SLOT_CourtInDemoGUI));
           EXPECT_STREQ(d->getTimelinePath(), "scene\\demo\\demo003");
           EXPECT_EQ(d->mKind, 1);
           EXPECT_EQ(sce()->mCourtInFlag, 1);
         }},
        {"court entrance, layout 3", 197, {0},
         [] {
           hub()->deleteSlot(sAppUnit::SLOT_CourtInDemoGUI);
           // The layout number chooses the timeline: 0 plays demo003 and 3 plays demo013. The
           // operand goes to the demo's kind instead.
           sce()->getScene()->mLayoutNo = 3;
         },
         GOES_ON,
         [] {
           uCourtInDemoGUI* d = static_cast<uCourtInDemoGUI*>(hub()->getSlot(sAppUnit::SLOT_CourtInDemoGUI));
           EXPECT_STREQ(d->getTimelinePath(), "scene\\demo\\demo013");
           EXPECT_EQ(d->mKind, 0);
         }},
        {"court entrance, mode 2", 197, {2}, [] { hub()->deleteSlot(sAppUnit::SLOT_CourtInDemoGUI); }, GOES_ON,
         [] {
           // Mode 2 makes no demo, yet the entrance flag still reads 1, as it does when a demo
           // plays.
           EXPECT_FALSE(hub()->isExistCourtInDemoGUI());
           EXPECT_EQ(sce()->mCourtInFlag, 1);
         }},
        {"court entrance's end", 198, {},
         [] {
           // Stands in for 197, which this row does not run: the demo is created and started and
           // the flag raised, so that 198 has something to wait for and to clear.
           hub()->createCourtInDemoGUI();
           static_cast<uCourtInDemoGUI*>(hub()->getSlot(sAppUnit::SLOT_CourtInDemoGUI))->request(0);
           sce()->mCourtInFlag = 1;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(sce()->mCourtInFlag, 0);
           EXPECT_FALSE(hub()->isExistCourtInDemoGUI()) << "the demo kills itself at its end";
         }},

        {"not guilty", 201, {}, [this] { player->addReactChara(3, 1, 2); }, GOES_ON,
         [this] {
           // The setup put one character on the list, so 0 shows that starting the demo drops the
           // entries of an earlier one.
           EXPECT_EQ(player->mReactCharaNum, 0u);
           uNotGuiltyDemoGUI* d = hub()->getNotGuiltyDemoGUI().get();
           ASSERT_NE(d, nullptr);
           EXPECT_EQ(d->mVariant, 0);
         }},
        {"not guilty, alternate", 263, {}, nullptr, GOES_ON,
         [] {
           uNotGuiltyDemoGUI* d = hub()->getNotGuiltyDemoGUI().get();
           ASSERT_NE(d, nullptr);
           EXPECT_EQ(d->mVariant, 1);
         }},
        {"not guilty's end", 202, {},
         [] {
           hub()->createNotGuiltyDemoGUI();
           hub()->getNotGuiltyDemoGUI()->request(0);
         },
         GOES_ON, [] { EXPECT_EQ(hub()->getNotGuiltyDemoGUI().get(), nullptr); }},
        {"retry demo", 203, {}, nullptr, GOES_ON,
         [] { EXPECT_STREQ(hub()->getRetryDemoGUI()->getTimelinePath(), "scene\\demo\\demo006"); }},
        {"retry demo's end", 204, {},
         [] {
           // Unlike the not-guilty demo, whose unit is gone after its wait, this one is still
           // there and merely no longer busy. The check can therefore go through its pointer.
           hub()->createRetryDemoGUI();
           hub()->getRetryDemoGUI()->request();
         },
         GOES_ON, [] { EXPECT_FALSE(hub()->getRetryDemoGUI()->isBusy()); }},

        {"if presented", 226, {1, 4, 5},
         [] {
           // Kind and id must both match the operands 1 and 4 for the jump to label 5.
           sce()->mShowKind = 1;
           sce()->mShowId = 4;
         },
         5, nullptr},
        {"if presented, another item", 226, {1, 4, 5},
         [] {
           // The id is the same but the kind is 0, so the text goes on: evidence 4 is not person
           // file 4.
           sce()->mShowKind = 0;
           sce()->mShowId = 4;
         },
         GOES_ON, nullptr},
        {"hold the presented item", 250, {1, 6}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(sce()->mShowHold[0], 1);
           EXPECT_EQ(sce()->mShowHold[1], 6);
         }},

        {"damage pending", 279, {30}, nullptr, GOES_ON, [] { EXPECT_EQ(gauge()->mDamage, 30u); }},
        {"negative damage", 279, {-30}, nullptr, GOES_ON, [] { EXPECT_EQ(gauge()->mDamage, 0u); }},
        {"gauge in at once", 280, {1}, nullptr, GOES_ON,
         [] {
           EXPECT_TRUE(gauge()->isAppear());
           EXPECT_FALSE(gauge()->isMoving());
         }},
        {"gauge in, animated", 280, {0}, nullptr, GOES_ON, [] { EXPECT_TRUE(gauge()->isAppear()); }},
        {"gauge out", 281, {},
         [] {
           // Leaves 20 points pending, to show that taking the gauge out also discards damage that
           // was not yet applied.
           gauge()->appear();
           gauge()->setDamage(20);
         },
         GOES_ON,
         [] {
           EXPECT_FALSE(gauge()->isAppear());
           EXPECT_EQ(gauge()->mDamage, 0u);
         }},
        {"gauge idle", 282, {},
         [] {
           // Applying the damage sets the gauge going, so 282 has something to wait for. It may
           // end only once both the movement and the damage animation are over.
           gauge()->appear();
           gauge()->applyDamage();
         },
         GOES_ON,
         [] {
           EXPECT_FALSE(gauge()->isMoving());
           EXPECT_FALSE(gauge()->isDamageAnim());
         }},
        {"damage", 283, {},
         [this] {
           clearSounds();
           gauge()->setDamage(30);
         },
         GOES_ON,
         [this] {
           // 100 less the pending 30. The setup never brings the gauge in, so the command must do
           // that as well, and play its sound once.
           EXPECT_EQ(sce()->getLife(), 70);
           EXPECT_TRUE(gauge()->isAppear());
           EXPECT_EQ(countSe(0, 16), 1u);
         }},
        {"damage past the life", 283, {},
         [] {
           // 20 less 50 would be -30. The life has to stop at 0, the value on which 284 jumps.
           sce()->setLife(20);
           gauge()->setDamage(50);
         },
         GOES_ON, [] { EXPECT_EQ(sce()->getLife(), 0); }},
        {"no life left", 284, {4}, life(0), 4, nullptr},
        {"one life point", 284, {4}, life(1), GOES_ON, nullptr},
        {"full life", 286, {}, life(10), GOES_ON, [] { EXPECT_EQ(sce()->getLife(), 100); }},
        {"nothing", 287, {1}, life(10), GOES_ON, [] { EXPECT_EQ(sce()->getLife(), 10); }},
    };
  }

  // A bare character of the id at a court position in the scene's first free slot.
  uCharacter* addCharacter(s32 id, s32 position) {
    auto* c = new uCharacter(id, id);
    EXPECT_TRUE(units->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    c->mStagePos = position;
    // Stops at the first empty slot, so characters take slots in the order they are added.
    // clearCharacters finds them again through these slots.
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot)
      if (!sce()->getScene()->getCharacterBySlot(s32(slot))) {
        EXPECT_TRUE(sce()->getScene()->setCharacterSlot(slot, c));
        break;
      }
    return c;
  }
  // Kills whatever stands in the slots and empties them, then runs three frames so that the killed
  // units are gone before the next row adds its own. Pointers returned by addCharacter must not be
  // used after this.
  void clearCharacters() {
    uScene* scene = sce()->getScene();
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      if (uCharacter* c = scene->getCharacterBySlot(s32(slot))) c->kill();
      scene->setCharacterSlot(slot, nullptr);
    }
    steps(3);
  }

  // Runs a label of moreLabels until it jumps, runs on or `limit` frames pass.
  s32 runMore(u32 n, u32 limit, const std::function<void()>& each = {}) { return runLabel(labelAfterCases(n), limit, each); }
};

TEST_F(CourtCommandsTest, TheCommandTable) {
  if (!render) GTEST_SKIP();
  runTable();
}

// Vibration is a switch of the player's: with it on, the damage vibrates.
TEST_F(CourtCommandsTest, DamageVibratesWhenTheSwitchIsOn) {
  if (!render) GTEST_SKIP();
  // The same label runs with the switch off and then on. The row's own setup is not used here, so
  // the damage is set by hand, and the record is cleared so that each pass counts its own calls.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    resetStory();
    sound->setVibration(on);
    clearSounds();
    gauge()->setDamage(10);
    EXPECT_EQ(runLabel(caseLabel("damage")), GOES_ON);
    EXPECT_EQ(countOp("vibrate"), on ? 1u : 0u);
  }
}

// 224 waits for the court record's choice; 225 then shouts for any item and
// jumps only for the right one; 255 answers the right one with a plain sound.
TEST_F(CourtCommandsTest, PresentingThenResolvingShoutsAndJumpsOnlyForTheRightItem) {
  if (!render) GTEST_SKIP();
  // Outcome 3 is the label named in the script's operands. The last two columns are how many
  // shouts and plain sounds the answer should bring.
  struct Row {
    const char* what;
    u32 label;
    s32 id;
    s32 outcome;
    u32 shouts;
    u32 plainSe;
  } rows[] = {
      {"225, the right item", PRESENT_RESOLVE, 5, 3, 1, 0},
      {"225, a wrong item", PRESENT_RESOLVE, 6, GOES_ON, 1, 0},
      {"255, the right item", PRESENT_QUIET, 5, 3, 0, 1},
      {"255, a wrong item", PRESENT_QUIET, 6, GOES_ON, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    panel()->getButtonGUI()->setButtonKind(1);
    uCourtFileGUI* file = hub()->getCourtFileGUI().get();
    ASSERT_NE(file, nullptr);
    // The request count keeps rising from row to row, so each row compares the difference with its
    // own start.
    const u32 shouts = objection()->mRequestCount;
    clearSounds();
    bool answered = false;
    const s32 outcome = runMore(r.label, 200, [&] {
      // Runs each frame but answers once, when 224 is at its choosing step and the panel has
      // settled. Earlier the panel could still be on its way to state 8 and the checks below would
      // fail.
      if (answered || !isWaiting(224) || panel()->isStateChanging() || player->mRoutineNo != 2) return;
      EXPECT_EQ(panel()->mState, 8);
      EXPECT_EQ(panel()->mCourtOpenTab, 2);
      EXPECT_EQ(panel()->mCourtOpenList, 1);
      EXPECT_TRUE(sce()->mSceFlag & 0x8);
      // The choice is filled in during the same frame that raises the event, so the command finds
      // the item when it takes the event up.
      file->mSelectKind = 0;
      file->mSelectId = r.id;
      panel()->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_COURT_PRESENT;
      answered = true;
    });
    // Without this, a row could reach its final checks although the panel never got to the point
    // of being answered.
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome, r.outcome);
    // The chosen item is remembered whether it was right or wrong.
    EXPECT_EQ(sce()->mShowId, r.id);
    EXPECT_EQ(objection()->mRequestCount - shouts, r.shouts);
    // The kind is checked only after a shout, since a quiet answer leaves whatever an earlier
    // request stored.
    if (r.shouts) {
      EXPECT_EQ(objection()->mKind, 3);
    }
    EXPECT_EQ(countSe(32, 0), r.shouts);
    EXPECT_EQ(countSe(0, 1), r.plainSe);
    // Pressed, then leaving: the plain state does not list the present button.
    const s32 proc = button(1)->mProc;
    // The label can end while the button is still on its way out, so any of these steps is
    // accepted.
    EXPECT_TRUE(proc == cSubPanelButton::PROC_DISAPPEAR || proc == 11 || proc == cSubPanelButton::PROC_IDLE) << proc;
    EXPECT_EQ(panel()->mState, 1);
    // This bit is set while the choice is open. It must be cleared again on both the right and the
    // wrong answer.
    EXPECT_FALSE(sce()->mSceFlag & 0x8);
    EXPECT_FALSE(player->loadFlag() & (1u << 25));
  }
}

// Backing out of the court record (with the panel variant of bit 23) goes to
// the back label that 229 set.
TEST_F(CourtCommandsTest, BackingOutOfThePresentGoesToTheBackLabel) {
  if (!render) GTEST_SKIP();
  resetStory();
  // Label 6 is the way back. It differs from 225's own target, 3, so the outcome tells which of
  // the two was taken.
  sce()->setPsychoPair(0, 6);
  sce()->mSceFlag = 0x800000;
  bool backed = false;
  const s32 outcome = runMore(PRESENT_RESOLVE, 200, [&] {
    if (backed || !isWaiting(224) || player->mRoutineNo != 2) return;
    EXPECT_EQ(panel()->mState, 56);
    // Backing out is reported in the second event word, while the choices and answers use the
    // first.
    panel()->mEventFlag[1] = uSubPanelCtrlGUI::EVENT1_BACK;
    backed = true;
  });
  EXPECT_EQ(outcome, 6);
  EXPECT_FALSE(sce()->mSceFlag & 0x8);
}

// The decision panel by its variant: continue, continue with the variant
// that keeps the panel, and back.
TEST_F(CourtCommandsTest, TheDecisionPanelContinuesOrGoesBack) {
  if (!render) GTEST_SKIP();
  // panelState is expected during the wait and endState after it. They are equal only for bit 13,
  // where the panel stays in state 50; in the other rows it returns to state 1.
  struct Row {
    const char* what;
    u32 sceFlag;
    s32 panelState;
    bool back;
    s32 outcome;
    s32 endState;
  } rows[] = {
      {"continue", 0, 7, false, GOES_ON, 1},
      {"continue, bit 13", 0x2000, 50, false, GOES_ON, 50},
      {"continue, bit 23", 0x800000, 57, false, GOES_ON, 1},
      {"back, bit 23", 0x800000, 57, true, 7, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    // The back label is set in the rows that continue as well, which shows that it is followed
    // only when back was chosen.
    sce()->setPsychoPair(0, 7);
    sce()->mSceFlag = r.sceFlag;
    bool answered = false;
    f32 dim = 0.0f;
    const s32 outcome = runMore(DECISION, 200, [&] {
      if (answered || !isWaiting(220) || player->mRoutineNo != 2) return;
      EXPECT_EQ(panel()->mState, r.panelState);
      EXPECT_TRUE(sce()->mSceFlag & 0x2);
      // Sampled while the panel waits, since the picture is half dimmed just for that time. It
      // starts at 0, so a run that never reached the wait fails the check for 0.5 below.
      dim = fade->mpScrnFader[0]->mValue.x;
      if (r.back)
        panel()->mEventFlag[1] = uSubPanelCtrlGUI::EVENT1_BACK;
      else
        panel()->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_ANSWER;
      answered = true;
    });
    EXPECT_EQ(outcome, r.outcome);
    EXPECT_FLOAT_EQ(dim, 0.5f);
    EXPECT_FALSE(sce()->mSceFlag & 0x2);
    EXPECT_EQ(panel()->mState, r.endState);
  }
}

// The testimony-start and examination-start demos: the panel state while
// they play, the timeline by layout and story flag, the wait for the demo
// (and the examination-start unit), then the window open again.
TEST_F(CourtCommandsTest, TheStartDemosWaitForTheirDemoThenOpenTheWindow) {
  if (!render) GTEST_SKIP();
  // Layout 3 outranks flag 31: the testimony row with both expects event9210, not event9226. The
  // flag decides only between the two timelines of layout 0.
  struct Row {
    const char* what;
    u32 label;
    u32 id;
    s32 layout;
    bool flag31;
    s32 panelState;
    const char* timeline;
  } rows[] = {
      {"testimony", TESTIMONY_DEMO, 195, 0, false, 19, "scene\\demo\\demo002_eng"},
      {"testimony, flag 31", TESTIMONY_DEMO, 195, 0, true, 19, "scene\\event\\event9226\\event9226_eng"},
      {"testimony, layout 3", TESTIMONY_DEMO, 195, 3, true, 19, "scene\\event\\event9210\\event9210_eng"},
      {"examination", EXAMINE_DEMO, 205, 0, false, 20, "scene\\demo\\demo007_eng"},
      {"examination, flag 31", EXAMINE_DEMO, 205, 0, true, 20, "scene\\event\\event9227\\event9227_eng"},
      {"examination, layout 3", EXAMINE_DEMO, 205, 3, false, 20, "scene\\event\\event9220\\event9220_eng"},
  };
  // Each timeline plays 12 frames and raises event 0 at frame 8.
  for (const Row& r : rows) {
    // The expected path uses backslashes and no extension. The file on disk needs forward slashes
    // and .sdl, as in scene/demo/demo002_eng.sdl.
    std::string file = r.timeline;
    for (char& c : file)
      if (c == '\\') c = '/';
    ASSERT_TRUE(writeNative(file + ".sdl",
                            CourtDemoFiles::demoTimeline(uSceneCtrl::DTI.getId(), 12, {{8, 0}}, sAppUnit::LINE_LAYOUT)));
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    // Rows only switch the flag on. The first examination row follows one that has it set, so it
    // depends on resetStory to turn it off.
    if (r.flag31) flags->onFlag(0, 31);
    sce()->getScene()->mLayoutNo = r.layout;
    // Closed beforehand so that the window check at the end proves the command opened it.
    hub()->getMsgWndGUI()->close(true);
    // 205 must drop this pending damage when its demo starts; the 195 rows do not check it.
    gauge()->setDamage(40);
    // Positions 15 and 4 make the contrast: the demo mutes the character at 15 and leaves the one
    // at 4 alone. The third starts out muted and must not be switched on when the others are
    // restored.
    uCharacter* witness = addCharacter(7, 15);
    uCharacter* silent = addCharacter(25, 16);
    uCharacter* aside = addCharacter(8, 4);
    silent->getSeCtrl()->setPlayFlag(false);
    bool seen = false;
    const s32 outcome = runMore(r.label, 200, [&] {
      // The two demos have different classes, so both pointers are cast to their common base for
      // the conditional to have one type.
      const uDemoGUI* demo = r.id == 195 ? static_cast<const uDemoGUI*>(hub()->getTestimonyDemoGUI().get())
                                         : static_cast<const uDemoGUI*>(hub()->getExamineDemoGUI().get());
      // The checks run once, on the first frame the demo exists, when the panel state it asked for
      // is still the next one.
      if (seen || !demo) return;
      seen = true;
      EXPECT_FALSE(witness->getSeCtrl()->mPlayFlag);
      EXPECT_TRUE(aside->getSeCtrl()->mPlayFlag);
      EXPECT_EQ(panel()->mStateNext, r.panelState);
      EXPECT_STREQ(demo->getTimelinePath(), r.timeline);
      if (r.id == 205) {
        EXPECT_EQ(gauge()->mDamage, 0u);
        const uExamStart* start =
            static_cast<const uExamStart*>(hub()->findUnit(sAppUnit::LINE_GUI, &uExamStart::DTI, 0));
        // A fatal check leaves just this lambda, which is enough to keep the two reads below off a
        // null pointer.
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->mValue[0], 4);
        EXPECT_EQ(start->mValue[1], 6);
      }
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(outcome, GOES_ON);
    // Has to come before clearCharacters, which kills the units these pointers refer to.
    EXPECT_TRUE(witness->getSeCtrl()->mPlayFlag);
    EXPECT_FALSE(silent->getSeCtrl()->mPlayFlag) << "character 25 stays silent";
    clearCharacters();
    EXPECT_EQ(panel()->mState, 1);
    EXPECT_EQ(player->mTalkTextSE, 7);
    EXPECT_EQ(hub()->getMsgWndGUI()->mNameTagID, 10u);
    // The label may end while the window is still opening, so being busy counts as well.
    EXPECT_TRUE(hub()->getMsgWndGUI()->isOpen() || hub()->getMsgWndGUI()->isBusy());
    // A demo left in place would be found on the next row's first frame, and the checks would run
    // before that row's command had started its own.
    if (r.id == 195) hub()->deleteTestimonyDemoGUI();
    if (r.id == 205) hub()->deleteExamineDemoGUI();
  }
}

// While the not-guilty demo plays, the reacting characters take action B
// once the camera leaves the cuts of action A, and action A once it is back
// in them, alternating; when the demo ends its GUI goes.
TEST_F(CourtCommandsTest, TheNotGuiltyWaitAlternatesTheReactingCharactersByCut) {
  if (!render) GTEST_SKIP();
  resetStory();
  uScene* scene = sce()->getScene();
  auto* layout = new uAppLayout;
  ASSERT_TRUE(units->addUnit(layout, sAppUnit::LINE_LAYOUT, 0));
  auto* camera = new uMotionCamera;
  ASSERT_TRUE(units->addUnit(camera, sAppUnit::LINE_CAMERA, 0));
  // Chains camera, layout and scene together, so that the cut set on this camera is the one the
  // wait sees.
  layout->mpCamera = camera;
  scene->setLayout(layout);
  uCharacter* a = addCharacter(3, 5);
  uCharacter* b = addCharacter(4, 6);
  // A timeline long enough to play on while the cuts change.
  kxtest::SdlBuilder timeline;
  // The seven cuts take seven frames, so 30 leave room for them, and the demo still ends inside
  // the 60 frames allowed to the label.
  timeline.setFrameCount(30);
  ASSERT_TRUE(writeNative("scene/demo/demo005_eng.sdl", timeline.build()));
  hub()->createNotGuiltyDemoGUI();
  hub()->getNotGuiltyDemoGUI()->request(0);
  // Fills the list with ids 3 and 5 to 11. Only 3 and 4 exist in the scene, so the wait also has
  // to cope with entries that have no character.
  for (u32 i = 0; i < uScriptPlayer::REACT_CHARA_NUM; ++i)
    EXPECT_TRUE(player->addReactChara(i == 0 ? 3 : 4 + s32(i), 10, 20));
  EXPECT_FALSE(player->addReactChara(9, 1, 2)) << "the list holds 8";
  // Entry 1 becomes the second character, with actions of its own (11 and 21), so a mix-up between
  // entries would show.
  player->mReactChara[1].characterId = 4;
  player->mReactChara[1].actionA = 11;
  player->mReactChara[1].actionB = 21;
  // The cut each frame, and the action character 3 then has.
  const s32 cuts[] = {0, 4, 1, 2, 5, 43, 7};
  const s32 actions[] = {-1, -1, 20, 20, 10, 10, 20};
  camera->mCut = u32(cuts[0]);
  u32 frame = 0;
  std::vector<s32> seen, seenB;
  runLabel(caseLabel("not guilty's end"), 60, [&] {
    if (!isWaiting(202) || frame >= std::size(cuts)) return;
    // The actions are recorded before the next cut is set, so an entry shows the effect of the cut
    // set one frame earlier.
    seen.push_back(a->mAction);
    seenB.push_back(b->mAction);
    camera->mCut = u32(cuts[frame++]);
  });
  // The record lags the cut by the frame the routine took it in.
  ASSERT_GE(seen.size(), std::size(actions) - 1);
  // Entry i + 1 answers cut i: cut 1 stands at index 2, and its action 20 is read from seen[3].
  for (u32 i = 0; i + 1 < std::size(actions); ++i) EXPECT_EQ(seen[i + 1], actions[i]) << "frame " << i;
  EXPECT_EQ(seenB[3], 21);
  EXPECT_EQ(seenB[5], 11);
  EXPECT_EQ(hub()->getNotGuiltyDemoGUI().get(), nullptr);
  // The scene lets go of the layout before it is killed, so that it is not left pointing at a dead
  // unit.
  scene->setLayout(nullptr);
  layout->kill();
  camera->kill();
  clearCharacters();
}

// The game over: the guilty demo, the menu, then the retry demo and the
// retry request with the retry data kept; the plain game over goes to the
// menu at once.
TEST_F(CourtCommandsTest, AGameOverWithContinueKeepsTheRetryDataAndAsksForTheRetry) {
  if (!render) GTEST_SKIP();
  for (u32 label : {u32(GAME_OVER), u32(PLAIN_GAME_OVER)}) {
    SCOPED_TRACE(label);
    resetStory();
    sce()->mMissCount = 1;
    bool chose = false;
    u32 requested = 0;
    runMore(label, 400, [&] {
      // The request may stand for several frames, so the frames are counted and any number above 0
      // will do.
      if (player->loadFlag() & uScriptPlayer::FLAG_REQ_RESTART_4) ++requested;
      uGameOverGUI* menu = hub()->getGameOverGUI().get();
      if (chose || !menu || !menu->isSelecting()) return;
      // The guilty demo belongs to 285 alone. By the time the menu takes a choice it must have
      // finished.
      if (label == GAME_OVER) {
        EXPECT_FALSE(hub()->getGuiltyDemoGUI()->isBusy());
      }
      // Does what a tap on continue would: the choice and the decision are stored before the menu
      // closes, so they are there when the command looks at the closed menu.
      menu->mChoice = uGameOverGUI::BUTTON_CONTINUE;
      menu->mDecided = 1;
      menu->close();
      chose = true;
    });
    EXPECT_TRUE(chose);
    EXPECT_GT(requested, 0u);
    EXPECT_FALSE(hub()->isExistSlot(sAppUnit::SLOT_GameOverGUI));
  }
}

// The retry's master fade returns to the picture: a clear master fader is
// left alone, so the retry follows the demos at once; one that covers the
// picture fades back over a second before the retry.
TEST_F(CourtCommandsTest, TheRetryWaitsForTheMasterFaderOnlyWhenItCoversThePicture) {
  if (!render) GTEST_SKIP();
  // The return's second at the fixture's 30 frames a second.
  constexpr s32 kSecond = 30;
  const struct {
    const char* what;
    f32 level;
    bool waitsASecond;
  } rows[] = {
      {"clear", 0.0f, false},
      {"covering", 1.0f, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    uMasterFader* master = fade->mpMasterFader[APP_DISP_M].get();
    // Frames are counted from 1, so -1 means that the moment has not come yet.
    s32 chosenAt = -1, requestedAt = -1, frame = 0;
    bool flashed = false;
    runMore(GAME_OVER, 400, [&] {
      ++frame;
      // Stands before the early return below, because the request comes after the choice, when the
      // rest of the callback no longer runs.
      if (requestedAt < 0 && (player->loadFlag() & uScriptPlayer::FLAG_REQ_RESTART_4)) requestedAt = frame;
      // Watches the clear row from the choice onward. A single frame above 0 is remembered, since
      // the fader could be clear again by the end.
      if (chosenAt >= 0 && r.level == 0.0f) flashed = flashed || master->mValue.x > 0.0f;
      uGameOverGUI* menu = hub()->getGameOverGUI().get();
      if (chosenAt >= 0 || !menu || !menu->isSelecting()) return;
      // Start and end level are the same and the time is 0, so the fader stands at the row's level
      // at once. It is set at the moment of choosing, so the demo and menu before it are not
      // affected.
      master->request(KxColor(0, 0, 0, 255), r.level, r.level, 0.0f);
      menu->mChoice = uGameOverGUI::BUTTON_CONTINUE;
      menu->mDecided = 1;
      menu->close();
      chosenAt = frame;
    });
    // If either moment was missed, its -1 would make the difference below meaningless.
    ASSERT_GE(chosenAt, 0);
    ASSERT_GE(requestedAt, 0);
    // The menu's close and the retry demo come first either way.
    EXPECT_EQ(requestedAt - chosenAt > kSecond, r.waitsASecond) << requestedAt - chosenAt << " frames";
    EXPECT_FALSE(flashed) << "a clear master fader is not turned black";
    // Both rows end with a clear picture, whether the fader stayed clear or had to fade back from
    // 1.
    EXPECT_EQ(master->mValue.x, 0.0f);
  }
}

}  // namespace
