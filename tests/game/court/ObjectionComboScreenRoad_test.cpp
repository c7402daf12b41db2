// The objection combo's screen in the headless game, on the bundle's combo
// archive, screen layout, pictures and effect: two evidence pictures come
// into their slots and the event picture over them, a clear takes the slots
// away ten frames apart and the picture ten frames after; the cards carry
// the three answers' texts and wrap as they turn; a tap that ends on the
// card it began on turns the choice and one that ends off it does nothing;
// the right answer plays the effect and the objection's quake shakes the
// screen by the offset the quake publishes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/character/uQuakeEffect.h"
#include "game/court/cChoiceTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;

// Choices 0-2: the common file's first answer, scenario 0's second, the
// common file's third. The right one is choice 1.
constexpr s32 kAnswer = 1;
const std::vector<std::string> kTexts = {"Yes.", "The clock.", "Let me think about it."};

Combo* combo() { return sScenario::get()->mObjectionComboCtrl.get(); }
MainGUI* screen() {
  const Combo* c = combo();
  return c ? c->getMainGUI() : nullptr;
}
s32 choiceNo() { return sScenario::get()->mChoiceNo; }
std::vector<std::string> cardTexts() {
  std::vector<std::string> v;
  for (u32 i = 0; i < MainGUI::CARD_NUM; ++i) v.push_back(screen()->getCardText(i));
  return v;
}
bool cardsStand() { return screen() && screen()->isCardInput(); }

class ObjectionComboScreenRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    nChoiceTable::setRows({{0, 0, 0, 0, 11}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 11}});
    ASSERT_TRUE(h.addBundleFiles({"archive/kangaeroot.arc", "UI/3_mg/33_combo/combo_main_eng.gui",
                                  "UI/8_evi/tex/item0_01_0_p_NOMIP.tex", "UI/8_evi/tex/item0_02_0_p_NOMIP.tex",
                                  "UI/2_doc/22_evtcut/tex/evt00_NOMIP.tex", "table/APP_PARAM_EVENTCUT.prp",
                                  "msg/choice_common_eng.gmd", "msg/choice_sce00_eng.gmd",
                                  "kangaeroot/effect/ef_kangae_020.efl", "effect/sample/spark.tex",
                                  "effect/sample/spark.ean"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScriptFixture s("sce01");
    s.label("start").command(463).command(465).command(468).text("Intro").command(23).page();
    s.command(466).command(468).command(481).text("Open").command(23).page();
    // Evidence 1 and 2 into slots 0 and 1, event cut 0 over them.
    s.command(460, {0, 1, 0}).command(460, {0, 2, 1}).command(470, {0}).command(468).text("Pictures");
    s.command(23).page();
    s.command(472).text("Clear").command(23).page();
    s.command(221);
    for (s32 id = 0; id < 3; ++id) s.command(222, {id, 0});
    s.command(469, {kAnswer}).command(220).text("Ask").command(23).page();
    s.command(467).command(468).text("Objection").command(23).page();
    s.command(485).command(511).text("End").command(23).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
  }
  void TearDown() override { nChoiceTable::setRows({}); }

  // The view point at the middle of card i's touch area.
  std::array<f32, 2> onCard(u32 i) {
    return h.pointWhere([i](KxPoint p) {
      MainGUI* g = screen();
      return g && g->isHitInstanceObject(g->getCard(i), MainGUI::OBJ_TOUCH, p);
    });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ObjectionComboScreenRoad, PicturesCardsTapsEffectAndQuake) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  ASSERT_TRUE(h.advancePage());

  // 468 waits until the pictures are in.
  ASSERT_TRUE(h.waitAtPageEnd(2));
  h.onGame([] {
    const MainGUI* g = screen();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->countSlots(), 2u);
    EXPECT_EQ(g->getSlotInstance(0)->getSequenceId(), MainGUI::SEQ_SHOWN);
    EXPECT_EQ(g->getSlotInstance(1)->getSequenceId(), MainGUI::SEQ_SHOWN);
    EXPECT_EQ(g->getSlotInstance(2)->getSequenceId(), MainGUI::SEQ_OFF) << "the empty slot stays off";
    EXPECT_EQ(g->getPictureInstance()->getSequenceId(), MainGUI::SEQ_SHOWN);
    EXPECT_EQ(g->mSlotWord[1] & MainGUI::WORD_INDEX, 2u);
  });

  // 472: slot 0 goes at once, slot 1 ten frames later, the picture ten after that.
  ASSERT_TRUE(h.advancePage());
  auto goingOut = [](const cGUIInstAnimation* i) { return i->getSequenceId() == MainGUI::SEQ_OUT; };
  ASSERT_TRUE(h.waitUntil([&] { return screen()->isClearing() && goingOut(screen()->getSlotInstance(0)); }, 10));
  const u32 second = h.runUntil([&] { return goingOut(screen()->getSlotInstance(1)); }, 30);
  const u32 picture = h.runUntil([&] { return goingOut(screen()->getPictureInstance()); }, 30);
  EXPECT_EQ(second, 10u);
  EXPECT_EQ(picture, 10u);
  ASSERT_TRUE(h.waitUntil([] { return !screen()->isClearing(); }, 5));
  EXPECT_EQ(h.onGameValue([] { return screen()->countSlots(); }), 0u);
  ASSERT_TRUE(h.waitAtPageEnd(3));

  // 469: the cards stand with the three answers, card 0 on the cursor's.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitUntil(cardsStand, 150));
  EXPECT_EQ(h.onGameValue(cardTexts), kTexts);
  EXPECT_EQ(h.onGameValue(choiceNo), 0);

  // A touch that begins on card 1 and ends below it selects nothing.
  const auto card1 = onCard(1);
  ASSERT_GE(card1[0], 0.0f);
  const auto below = h.viewPointOf(733.0f, 520.0f);
  h.touchBegan(card1);
  h.frames(2);
  h.touchEnded(below);
  h.frames(6);
  EXPECT_EQ(h.onGameValue(choiceNo), 0) << "ended off the card it began on";
  EXPECT_TRUE(h.onGameValue(cardsStand));

  // A tap on card 1 takes the next answer; the cards turn and wrap.
  h.tap(card1);
  ASSERT_TRUE(h.waitUntil([] { return choiceNo() == 1; }, 30));
  ASSERT_TRUE(h.waitUntil(cardsStand, 60));
  EXPECT_EQ(h.onGameValue(cardTexts), (std::vector<std::string>{kTexts[1], kTexts[2], kTexts[0]}));

  // The right answer decided on the panel plays the effect.
  h.pressPad(0);
  bool effect = false;
  h.runUntil(
      [&] {
        effect |= screen() && screen()->getEffect() != nullptr;
        return effect;
      },
      150);
  EXPECT_TRUE(effect) << "the right answer's effect";
  ASSERT_TRUE(h.waitAtPageEnd(4));

  // 467: the screen follows the published quake offset while it shakes.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitUntil(
      [] {
        const sAppEffect* e = sAppEffect::get();
        return e && e->mpQuakeEffect[0] && e->mpQuakeEffect[0]->isRunning();
      },
      600))
      << "the run-up ends in the quake";
  u32 shaken = 0, apart = 0;
  h.runUntil(
      [&] {
        const MainGUI* g = screen();
        const sAppEffect* e = sAppEffect::get();
        if (!g || !e) return false;
        const KxVector3 q = e->mRawQuakeOffset[0];
        if (q.x != 0.0f || q.y != 0.0f) ++shaken;
        if (g->mPos.x != q.x || g->mPos.y != q.y) ++apart;
        return false;
      },
      8);
  EXPECT_GT(shaken, 0u) << "the objection shakes the screen";
  EXPECT_EQ(apart, 0u) << "the screen stands on the quake's offset";
  ASSERT_TRUE(h.waitAtPageEnd(5));
}

}  // namespace
