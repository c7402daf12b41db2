// The emotion scope's opening demo: its tables, the save block's check and
// the consoles' texts as tables; then the real main system, headless, on
// the bundle as shipped: the script's opening, count, result and closing
// with their waits, the digits read back from the screen, the skip rule,
// and the oracle demo's command ending on its timeline's event.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uSkipGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uOracleDemo.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using D = uKokoroDemoGUI;
using Console = uKokoroDemoGUI::cConsole;

// ------------------------------------------------------------------ tables

TEST(KokoroDemoTables, KindsTakeTheirSequencesAndSoundsAndNoneLiesPastThem) {
  const s32 sequences[8] = {1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000037, 1000038};
  const s32 sounds[8] = {224, 225, 226, 228, 227, 229, 232, 233};
  for (u32 k = 0; k < 8; ++k) {
    EXPECT_EQ(D::getCountSequence(k), sequences[k]) << k;
    EXPECT_EQ(D::getCountSe(k), sounds[k]) << k;
  }
  EXPECT_EQ(D::getCountSequence(8), -1);
  EXPECT_EQ(D::getCountSe(8), -1);
  EXPECT_EQ(D::getResultSequence(0), 1000035);
  EXPECT_EQ(D::getResultSequence(1), 1000036);
  EXPECT_EQ(D::getResultSequence(2), -1);
  const KxFloat4 r = D::getDigitRect(7);
  EXPECT_EQ((std::vector<f32>(r.v, r.v + 4)), (std::vector<f32>{224, 192, 256, 240}));
}

TEST(KokoroDemoSave, TheBlockCarriesItsValuesAndRefusesAnUnknownState) {
  for (u32 state = 0; state < 256; ++state) {
    u8 bytes[D::SAVE_SIZE] = {};
    bytes[0] = u8(state);
    const bool known = state == 0 || state == 1 || state == 2 || state == 5 || state == 6 || state == 7;
    EXPECT_EQ(D::checkState(cSaveBlockView(bytes, D::SAVE_SIZE)), known) << state;
  }
  u8 bytes[D::SAVE_SIZE] = {};
  EXPECT_FALSE(D::checkState(cSaveBlockView(bytes, D::SAVE_SIZE - 1))) << "short";

  D out;
  out.count(3, 20, 80);
  out.result(1);
  out.mKind4 = 9;
  cSaveBlock block(bytes, D::SAVE_SIZE);
  out.saveState(block);
  D in;
  ASSERT_TRUE(in.loadState(cSaveBlockView(bytes, D::SAVE_SIZE)));
  EXPECT_EQ(in.getState(), u32(D::STATE_RESULT));
  EXPECT_EQ(in.mResultKind, 1u);
  EXPECT_EQ(in.mKind4, 9u);
  EXPECT_EQ(in.mFrom, 20u);
  EXPECT_EQ(in.mTo, 80u);
  bytes[0] = 3;
  EXPECT_FALSE(in.loadState(cSaveBlockView(bytes, D::SAVE_SIZE)));
  EXPECT_EQ(in.getState(), u32(D::STATE_RESULT)) << "a refused block changes nothing";
}

// A counting kind past the tables, or none at all, leaves the demo idle.
TEST(KokoroDemoCount, AKindPastTheTablesEndsAtOnce) {
  D d;
  d.count(8, 0, 100);
  EXPECT_EQ(d.getState(), u32(D::STATE_IDLE));
  d.count(u32(-1), 0, 100);
  EXPECT_EQ(d.getState(), u32(D::STATE_IDLE));
  d.count(7, 0, 100);
  EXPECT_EQ(d.getState(), u32(D::STATE_COUNTING));
}

// ------------------------------------------------------------------ the road

enum : u32 { L_OPEN, L_COUNT, L_RESULT0, L_RESULT, L_CLOSE, L_ORACLE, L_SCENE, L_STAGE };
constexpr u32 kMarker = 3;  // the register the script's command 20 marks
constexpr s32 kPlayer = 4, kActor = 6, kPartner = 87;  // the actor is the bundle's witness

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("open").text("O").command(516, {1}).command(20, {kMarker, 1}).command(402, {0}).command(20, {kMarker, 2});
  s.text("o");
  s.label("count").text("C").command(423, {0, 0, 100}).command(20, {kMarker, 3}).text("c");
  s.label("result0").text("R").command(406).command(20, {kMarker, 4}).text("r");
  s.label("result").text("R").command(407).command(20, {kMarker, 5}).text("r");
  s.label("close").text("X").command(437).command(20, {kMarker, 6}).text("x");
  s.label("oracle").text("Q").command(539).command(20, {kMarker, 7}).text("q");
  s.label("scene").text("S").command(402, {2}).command(20, {kMarker, 8}).text("s");
  // The plain room with the player character at position 0, the witness at
  // 1 and the partner, with the gadget, at 2.
  s.label("stage").text("T").command(120, {0}).command(140, {kPlayer, 0, 0, 0, 0}).command(140, {kActor, 0, 1, 0, 0});
  s.command(140, {kPartner, 0, 2, 0, 0}).command(20, {kMarker, 9}).text("t");
  return s;
}

sScenario* sce() { return sScenario::get(); }
D* demo() { return sAppUnit::findSlot<D>(sAppUnit::SLOT_KokoroDemoGUI); }
uSkipGUI* skipGUI() { return sAppUnit::findSlot<uSkipGUI>(sAppUnit::SLOT_SkipGUI); }
u32 marker() { return sce()->mReg[kMarker]; }

// Pixels of the digit texture on the screen (its texels all have red 230).
// The digit texture's cells are red 230 with green 16 + 32 x the digit: the
// pixels of one digit (or of any, -1) on the screen.
u32 digitPixels(ScenarioHarness& h, s32 digit = -1) {
  h.frames(3);
  s32 w = 0, ht = 0;
  const std::vector<u8> px = h.readScreen(&w, &ht);
  u32 n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    if (std::abs(px[i] - 230) <= 6 && (digit < 0 || std::abs(px[i + 1] - (16 + 32 * digit)) <= 6)) ++n;
  return n;
}

class uKokoroDemoGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"archive/kokoro_cmn_eng.arc", "archive/snd_se_kokoro_eng.arc",
                                  "archive/kokoro_0100_eng.arc", "archive/event9200_eng.arc",
                                  "UI/3_mg/32_kokoro/tex/kokoro_number_BM_NOMIP.tex",
                                  "UI/0_system/03_panel/sys_panel00.gui", "UI/0_system/03_panel/sys_panel01.gui",
                                  "UI/0_system/03_panel/sys_panel03.gui", "UI/3_mg/32_kokoro/kokoro_panel.gui",
                                  "msg/UI_eng.gmd", "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
                                  "gui/font/kw2font_01_BM_NOMIP.tex"}));
    // The character scene's room and figures, whose materials need the shaders.
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_CHARACTER.prp", "table/APP_PARAM_ID_BG.prp",
                                  "table/APP_PARAM_CHARACTER_POS.prp", "archive/bg010_eng.arc",
                                  "archive/chr_kokoro_004.arc", "archive/chr_kokoro_087.arc",
                                  "archive/chr_court_006.arc"}));
    ASSERT_TRUE(h.start());
  }
  // Plays a label and waits for its marker.
  bool playTo(u32 label, u32 mark, u32 limit = 300) {
    return h.play(row, label) && h.waitUntil([mark] { return marker() == mark; }, limit);
  }
  bool isIdle() {
    return h.onGameValue([] { return demo() && demo()->getState() == D::STATE_IDLE; });
  }
  // The mode and its demo, the opening played through.
  void open() {
    ASSERT_TRUE(playTo(L_OPEN, 2));
    ASSERT_TRUE(h.waitUntil([] { return demo() && demo()->getState() == D::STATE_IDLE; }, 200));
  }
  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(uKokoroDemoGUIRoad, TheOpeningPlaysThroughAndIsRememberedAsSeen) {
  ASSERT_TRUE(playTo(L_OPEN, 1));
  h.onGame([] {
    ASSERT_NE(demo(), nullptr);
    EXPECT_EQ(demo()->getConsole(0).mType, Console::TYPE_TEXT_LATE);
    EXPECT_EQ(demo()->getConsole(1).mType, Console::TYPE_TEXT);
    EXPECT_EQ(demo()->getConsole(2).mType, Console::TYPE_HEX);
    for (u32 i = 0; i < 3; ++i) EXPECT_NE(demo()->getConsole(i).mpMessage, nullptr) << i;
    for (u32 i = 0; i < 3; ++i) EXPECT_NE(demo()->getDigit(i), nullptr) << i;
    EXPECT_FALSE(sAppSaveData::get()->isKokoroOpeningSeen());
    EXPECT_FALSE(demo()->isSkipOffered()) << "not yet seen, skip mode 0";
  });
  ASSERT_TRUE(h.waitUntil([] { return marker() == 2; }, 200)) << "ready once the opening says so";
  EXPECT_EQ(h.onGameValue([] { return demo()->getState(); }), u32(D::STATE_OPENING)) << "the opening goes on";
  // The consoles scroll while it plays.
  h.frames(8);
  const std::string hex = h.onGameValue([] { return std::string(demo()->getConsole(2).getText()); });
  EXPECT_EQ(hex.size(), 5u * 23u) << hex;
  ASSERT_TRUE(h.waitUntil([] { return demo()->getState() == D::STATE_IDLE; }, 200));
  h.onGame([] {
    EXPECT_TRUE(sAppSaveData::get()->isKokoroOpeningSeen());
    EXPECT_FALSE(demo()->isSkipped());
  });
}

TEST_F(uKokoroDemoGUIRoad, TheSkipIsOfferedOnlyOnceSeenOrWithSkipModeTwo) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    bool seen;
    s32 skipMode, kind;
    bool offered;
  };
  const Case cases[] = {{false, 0, 0, false}, {false, 2, 0, true}, {true, 0, 0, true},
                        {true, 0, 2, false}, {false, 2, 2, false}, {true, 1, 1, true}};
  for (const Case& c : cases) {
    h.onGame([&] {
      sAppSaveData::get()->setKokoroOpeningSeen(c.seen);
      sce()->mSkipMode = c.skipMode;
      demo()->mSceneKind = c.kind;
      EXPECT_EQ(demo()->isSkipOffered(), c.offered) << c.seen << " " << c.skipMode << " " << c.kind;
    });
  }
  // Not offered: a decided skip is not taken.
  h.onGame([] {
    sAppSaveData::get()->setKokoroOpeningSeen(false);
    sce()->mSkipMode = 0;
    demo()->start(0);
  });
  h.frames(3);
  EXPECT_FALSE(h.onGameValue([] { return skipGUI()->isActive(); }));
  h.onGame([] { skipGUI()->mDecided = true; });
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([] { return demo()->isSkipped(); }));
  ASSERT_TRUE(h.waitUntil([] { return demo()->getState() == D::STATE_IDLE; }, 200));
  h.onGame([] { skipGUI()->mDecided = false; });
  // Seen: the skip button shows, and a decided skip ends the opening early.
  h.onGame([] { demo()->start(0); });
  h.frames(3);
  EXPECT_TRUE(h.onGameValue([] { return skipGUI()->isActive(); }));
  h.onGame([] { skipGUI()->mDecided = true; });
  const u32 left = h.runUntil([] { return demo()->getState() == D::STATE_IDLE; }, 200);
  EXPECT_LT(left, 20u) << "the rest of the opening is skipped";
  h.onGame([] {
    EXPECT_TRUE(demo()->isSkipped());
    EXPECT_TRUE(demo()->isReady());
    EXPECT_FALSE(skipGUI()->isActive()) << "hidden once skipped";
  });
}

TEST_F(uKokoroDemoGUIRoad, TheCountResultAndClosingWaitAndTheDigitsShowTheNumber) {
  ASSERT_NO_FATAL_FAILURE(open());
  // 423 counts from 0 to 100 and the text waits until it has.
  ASSERT_TRUE(h.play(row, L_COUNT));
  bool counted = false, between = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const s32 n = demo()->getNumber();
        counted = counted || (demo()->mDemoFlags & D::DEMO_COUNTING);
        between = between || (n > 0 && n < 100);
        return marker() == 3;
      },
      200));
  EXPECT_TRUE(counted);
  EXPECT_TRUE(between) << "the number runs up";
  EXPECT_TRUE(isIdle());
  EXPECT_EQ(h.onGameValue([] { return demo()->getNumber(); }), 100);
  h.onGame([] {
    EXPECT_TRUE(demo()->getDigit(0)->isVisible() && demo()->getDigit(1)->isVisible() &&
                demo()->getDigit(2)->isVisible());
  });

  // 406 does not wait; its result stays.
  ASSERT_TRUE(playTo(L_RESULT0, 4));
  h.frames(60);
  EXPECT_EQ(h.onGameValue([] { return demo()->getState(); }), u32(D::STATE_RESULT));
  // 407 waits for its own result.
  ASSERT_TRUE(playTo(L_RESULT, 5));
  EXPECT_TRUE(isIdle());
  EXPECT_EQ(h.onGameValue([] { return demo()->mResultKind; }), 1u);
  EXPECT_EQ(h.onGameValue([] { return demo()->getNumber(); }), 100);

  // The script's values are kept to three digits.
  for (auto [in, out] : {std::pair{1234, 999}, {-5, 0}, {999, 999}}) {
    h.onGame([in = in] { demo()->setNumber(in); });
    EXPECT_EQ(h.onGameValue([] { return demo()->getNumber(); }), out) << in;
  }

  // 437 closes.
  ASSERT_TRUE(playTo(L_CLOSE, 6));
  EXPECT_TRUE(isIdle());
  EXPECT_FALSE(h.onGameValue([] { return demo()->mpInstNull->isVisible(); }));
}

// Kind 2 without the scene's two characters ends at once, ready.
TEST_F(uKokoroDemoGUIRoad, TheCharacterSceneWithoutItsCharactersEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(playTo(L_SCENE, 8, 60));
  EXPECT_TRUE(isIdle());
  EXPECT_TRUE(h.onGameValue([] { return demo()->isReady(); }));
}

// Kind 2 on the bundle's scene: the player character at position 0 moves
// with the partner to position 1, whose witness is hidden meanwhile; the gadget
// plays its entry 8 and fades in; at the end both go back to position 0, the
// witness shows again, the player character rests and the demo is ready.
TEST_F(uKokoroDemoGUIRoad, TheCharacterSceneMovesThePairAndShowsTheGadget) {
  auto* const character = +[](s32 id) {
    uScene* sc = sce()->getScene();
    return sc ? sc->getCharacter(id, 0) : nullptr;
  };
  ASSERT_TRUE(playTo(L_STAGE, 9, 600));
  ASSERT_TRUE(h.waitUntil([&] { return character(kPlayer) && character(kPartner) && character(kActor); }, 300));
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([&] {
    ASSERT_NE(sAppUnit::findSlot<uGadgetGUI>(sAppUnit::SLOT_GadgetGUI), nullptr) << "the partner brings it";
    EXPECT_EQ(sce()->getScene()->getCharacterPosition(kPlayer, 0), 0);
  });

  bool moved = false, actorHidden = false, gadgetAsked = false;
  ASSERT_TRUE(h.play(row, L_SCENE));
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uScene* sc = sce()->getScene();
        if (sc->getCharacterPosition(kPlayer, 0) == 1 && sc->getCharacterPosition(kPartner, 0) == 1) moved = true;
        if (!character(kActor)->getTrans()) actorHidden = true;
        const uGadgetGUI* g = sAppUnit::findSlot<uGadgetGUI>(sAppUnit::SLOT_GadgetGUI);
        if (g && g->mSequenceIndex == 8 && g->mAlphaTarget == 1.0f) gadgetAsked = true;
        return marker() == 8;
      },
      300));
  EXPECT_TRUE(moved);
  EXPECT_TRUE(actorHidden);
  EXPECT_TRUE(gadgetAsked);
  h.onGame([&] {
    const uScene* sc = sce()->getScene();
    EXPECT_EQ(sc->getCharacterPosition(kPlayer, 0), 0);
    EXPECT_EQ(sc->getCharacterPosition(kPartner, 0), 0);
    EXPECT_TRUE(character(kActor)->getTrans()) << "shown again";
    EXPECT_EQ(character(kPlayer)->mAction, 0);
    EXPECT_EQ(demo()->getState(), u32(D::STATE_IDLE));
    EXPECT_TRUE(demo()->isReady());
  });
}

// 539 starts the demo on the bundle's timeline with sub-panel state 19 and
// goes on when the timeline sends its end event.
TEST_F(uKokoroDemoGUIRoad, TheOracleCommandEndsOnTheTimelinesEvent) {
  ASSERT_TRUE(h.play(row, L_ORACLE));
  ASSERT_TRUE(h.waitUntil([] { return sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo) != nullptr; }, 200));
  h.frames(2);
  h.onGame([] {
    const uOracleDemo* o = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->hasTimeline());
    EXPECT_FALSE(o->mEnd);
    EXPECT_NE(marker(), 7u);
  });
  EXPECT_TRUE(h.waitUntil(
      [] { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI)->getState() == 19; }, 40));
  bool ended = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uOracleDemo* o = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
        ended = ended || (o && o->mEnd);
        return marker() == 7;
      },
      300));
  EXPECT_TRUE(ended);
}

// The digits read back from the screen, on the main system without the
// scenario: 100 shows three digits, 7 one and 40 two.
class uKokoroDemoGUIPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
    h.onGame([] { sAppUnit::get()->createKokoroDemoGUI(); });
    h.frames(2);
    ASSERT_TRUE(h.onGameValue([] { return demo() && demo()->getDigit(0) != nullptr; }));
  }
  ScenarioHarness h;
};

TEST_F(uKokoroDemoGUIPicture, TheNumberShowsItsDigitsAndHidesLeadingZeros) {
  h.onGame([] { demo()->count(0, 0, 100); });
  ASSERT_TRUE(h.waitUntil([] { return demo()->getState() == D::STATE_IDLE; }, 120));
  EXPECT_EQ(h.onGameValue([] { return demo()->getNumber(); }), 100);
  const u32 hundred = digitPixels(h);
  const u32 hundredOnes = digitPixels(h, 1), hundredZeros = digitPixels(h, 0);
  h.onGame([] { demo()->setNumber(7); });
  const u32 seven = digitPixels(h);
  const u32 sevenSevens = digitPixels(h, 7);
  h.onGame([] { demo()->setNumber(40); });
  const u32 forty = digitPixels(h);
  const u32 fortyFours = digitPixels(h, 4), fortyZeros = digitPixels(h, 0);
  ASSERT_GT(seven, 0u);
  EXPECT_EQ(hundred, 3 * seven) << "three digits";
  EXPECT_EQ(forty, 2 * seven) << "two digits";
  // Each digit shows its own cell of the texture.
  EXPECT_EQ(sevenSevens, seven);
  EXPECT_EQ(fortyFours, seven);
  EXPECT_EQ(fortyZeros, seven);
  EXPECT_EQ(hundredOnes, seven);
  EXPECT_EQ(hundredZeros, 2 * seven);
  // Each digit object takes its digit's cell.
  h.onGame([] {
    for (u32 i = 0; i < 3; ++i) {
      const KxFloat4 want = D::getDigitRect(i == 0 ? 0 : i == 1 ? 4 : 0);
      const KxFloat4 got = demo()->getDigit(i)->getTextureRect();
      EXPECT_EQ((std::vector<f32>(got.v, got.v + 4)), (std::vector<f32>(want.v, want.v + 4))) << i;
    }
    EXPECT_FALSE(demo()->getDigit(2)->isVisible());
  });
}

}  // namespace

namespace {

std::vector<std::string> linesOf(const std::string& text, char end) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
  return out;
}

// The consoles' texts: type 0's hex lines, the text types' restart and cut,
// and an empty console for a message object without a character width.
TEST_F(uKokoroDemoGUIPicture, TheConsolesTexts) {
  h.onGame([] {
    Console& hex = demo()->getConsole(2);
    hex.mLine = 3;
    hex.build();
    const std::vector<std::string> lines = linesOf(hex.getText(), '\n');
    ASSERT_EQ(lines.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
      unsigned first = 0, a = 0, b = 0;
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "%4X %8X %8X", &first, &a, &b), 3) << lines[i];
      EXPECT_EQ(lines[i].size(), 22u) << lines[i];
      EXPECT_EQ(first, (3 + i) * 16 + 0x8000) << i;
      EXPECT_LE(a, 255u);
      EXPECT_LE(b, 255u);
    }
    EXPECT_EQ(hex.mLine, 4u);

    Console& text = demo()->getConsole(1);
    ASSERT_EQ(text.getLineLength(), 20u) << "width 320 over characters of 16";
    struct Case {
      s32 type;
      u32 line;
      const char* first;  // the first line, "" for a message the file lacks
      u32 after;
    };
    const Case cases[] = {
        {Console::TYPE_TEXT, 0, "SCOPE TRACE 04: CALI", 1},
        {Console::TYPE_TEXT, 5, "SCOPE TRACE 09: CALI", 6},
        {Console::TYPE_TEXT, 230, "", 231},                      // 244 does not pass 244: message 234
        {Console::TYPE_TEXT, 231, "SCOPE TRACE 04: CALI", 1},   // 245 passes it: back to message 4
        {Console::TYPE_TEXT_LATE, 59, "", 60},                   // message 309, not in the file
        {Console::TYPE_TEXT_LATE, 60, "", 1},                    // 74 passes 73: back to message 250
    };
    for (const Case& c : cases) {
      text.mType = c.type;
      text.mLine = c.line;
      text.build();
      const std::vector<std::string> got = linesOf(text.getText(), '\r');
      ASSERT_EQ(got.size(), 13u) << c.line;
      EXPECT_EQ(got[0], c.first) << c.type << " " << c.line;
      EXPECT_EQ(text.mLine, c.after) << c.type << " " << c.line;
    }
    text.mType = Console::TYPE_TEXT;

    // No character width: no line length, an empty console.
    text.mpMessage->setFontSize(KxSize{0, 16});
    EXPECT_EQ(text.getLineLength(), 0u);
    text.mLine = 0;
    text.build();
    EXPECT_STREQ(text.getText(), "");
    text.mpMessage->setFontSize(KxSize{16, 16});

    // Rebuilt once more than three frames have gone by.
    text.mTime = 0.0f;
    text.mLine = 0;
    for (u32 i = 0; i < 3; ++i) text.update();
    EXPECT_EQ(text.mLine, 0u);
    text.update();
    EXPECT_EQ(text.mLine, 1u);
    EXPECT_FLOAT_EQ(text.mTime, 0.0f);
    // Type 3 never changes.
    Console none;
    none.initialize(demo(), nullptr, Console::TYPE_NONE);
    for (u32 i = 0; i < 5; ++i) none.update();
    EXPECT_STREQ(none.getText(), "");
  });
}

}  // namespace

namespace {

// No drawing over a movie animation; its end turns story flag 1 off and
// hides the skip button.
TEST_F(uKokoroDemoGUIPicture, NotDrawnOverAMovieAndItsEndTidiesUp) {
  h.onGame([] { sAppUnit::get()->createMovieAnime(0, true); });
  ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->isMovieAnimePlaying(); }, 200));
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([] { return demo()->getTrans(); }));
  h.onGame([] { sAppUnit::get()->deleteMovieAnime(); });
  ASSERT_TRUE(h.waitUntil([] { return !sScenario::get()->isMovieAnimePlaying(); }, 200));
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return demo()->getTrans(); }));

  h.onGame([] {
    sAppFlag::get()->onFlag(0, 1);
    sAppUnit::get()->setSkipGUIDisp(true);
  });
  h.frames(2);
  h.onGame([] { sAppUnit::get()->deleteKokoroDemoGUI(); });
  h.frames(3);
  h.onGame([] {
    EXPECT_FALSE(sAppFlag::isSystemFlag(1));
    EXPECT_FALSE(skipGUI()->isActive());
  });
}

}  // namespace
