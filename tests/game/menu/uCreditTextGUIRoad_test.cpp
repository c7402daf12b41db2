// The credit captions as the script drives them (a driver makes the
// script's calls): the credit archive loaded, the GUI made through the unit
// hub, pages filled by label from the bundle's credit table and message
// files, shown, timed in sixtieths of a second, hidden and deleted, on the
// real main system headless.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uCreditTextGUI.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"

namespace {

using kxtest::ScenarioHarness;
using G = uCreditTextGUI;

constexpr const char* kArchive = "archive\\credit_jpn";

std::string textOf(const cGUIObjMessage* text) {
  if (!text) return "<no object>";
  std::string out;
  for (const nGUI::MessageElement* e = text->getChain(); e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) out += char(e->payload.glyph.glyph->mCode);
  return out;
}

class CreditTextRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  }
  static std::string bundleFile(const std::string& relative) {
    return KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + relative);
  }
  void writeNative(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(h.writeUserFile("nativeIOS/" + relative, bytes)) << relative;
  }
  // The bundle's layout, table and message files under the language's names,
  // and a credit archive to load.
  void startWith(const std::string& lang, u32 fps = 30) {
    ASSERT_TRUE(h.addBundleFiles({"UI/4_menu/45_credit/credit_text.gui", "table/APP_PARAM_CREDIT_TEXT.prp"}));
    for (const char* m : {"msg/iOS_CreditJob", "msg/iOS_CreditName"}) {
      const std::string bytes = bundleFile(std::string(m) + "_eng.gmd");
      ASSERT_FALSE(bytes.empty()) << m;
      writeNative(std::string(m) + "_" + lang + ".gmd", bytes);
    }
    if (lang == "jpn") {
      writeNative("UI/0_system/00_font/font_credit00_jpn.gfd", bundleFile("gui/font/kw2font.gfd"));
      for (const char* page : {"gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"})
        writeNative(page, bundleFile(page));
    }
    KxArchiveBuilder archive = AppParamTables::encipheredArchive();
    ASSERT_TRUE(AppParamTables::addTo(archive, "APP_PARAM_ID_NAMETAG", {{{"seType", "2"}}}));
    writeNative("archive/credit_" + lang + ".arc", archive.build());
    ScenarioHarness::Options options;
    options.lang = lang;
    options.scenario = false;
    h.setFrameRate(fps);
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] { main->setFps(f32(fps)); });
  }
  G* gui() const { return main->getUnit()->getCreditTextGUI().get(); }
  sAppResource* resource() const { return sAppResource::get(); }

  // 272: the archive requested, no sub-panel, then the GUI once it is loaded.
  void command272() {
    h.onGame([&] {
      resource()->addArchive(1, kArchive, true);
      main->getUnit()->setStateSubPanelCtrlGUI(0);
    });
    ASSERT_TRUE(h.waitUntil([&] { return resource()->isLoadedAllArchive() && resource()->isLoadedArchive(kArchive); },
                            10));
    h.onGame([&] { main->getUnit()->createCreditTextGUI(); });
    ASSERT_LT(h.runUntil([&] { return gui() && gui()->isReady(); }, 4), 4u);
  }
  // 270: the page, then shown.
  void command270(u32 row) {
    h.onGame([&] {
      gui()->setCredit(row);
      gui()->show();
    });
  }
  // 252 then 253: the frames until the time is up.
  u32 timedFrames(u32 duration, u32 limit = 200) {
    h.onGame([&] { gui()->startTimer(f32(duration)); });
    return h.runUntil([&] { return gui()->isTimeUp(); }, limit);
  }
  // 273: deleted through the hub and the archive removed.
  void command273() {
    h.onGame([&] {
      main->getUnit()->deleteCreditTextGUI();
      resource()->removeArchive(kArchive);
    });
    h.frames(2);
  }
  std::string groupText(u32 group, int which) {
    return h.onGameValue([&] {
      const G::Group& g = gui()->mGroup[group];
      return textOf(which == 0 ? g.job : which == 1 ? g.name : g.extra);
    });
  }
  s32 pageSequence() {
    return h.onGameValue([&] { return gui()->mpInstPage ? gui()->mpInstPage->getSequenceId() : -1; });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(CreditTextRoad, PagesShowTheirLabelledTextsAndLayoutAndTheGUIGoesAgain) {
  ASSERT_NO_FATAL_FAILURE(startWith("eng"));
  ASSERT_NO_FATAL_FAILURE(command272());
  EXPECT_EQ(h.onGameValue([&] { return resource()->getArchiveCount(1); }), 1u);
  EXPECT_FALSE(h.onGameValue([&] { return gui()->isShown(); })) << "hidden until a page is shown";
  EXPECT_TRUE(h.onGameValue([&] { return gui()->isTimeUp(); }));
  EXPECT_EQ(h.onGameValue([&] { return gui()->getRowCount(); }), 4u);
  EXPECT_EQ(h.onGameValue([&] { return main->getUnit()->getStateSubPanelCtrlGUI(); }), 0);

  // Job and name of groups 16, 22, 24, 26 and 25, then group 26's extra line.
  struct Case {
    u32 row;
    s32 sequence;
    const char* texts[11];
  };
  const Case cases[] = {
      {0, 1000000, {"Director", "Dana Reed", "Music", "Milo Hart", "Art", "Ari Stone", "", "", "", "", ""}},
      // The small names fill both lines of groups 26 and 25; the earlier page's texts go.
      {1, 1000001, {"", "", "", "", "", "", "Sol Park", "Kim Lowe", "Sol Park", "Kim Lowe", "Special thanks"}},
      // Labels the files lack, and no labels at all: empty texts.
      {2, 1000002, {"", "", "", "", "", "", "", "", "", "", ""}},
      {3, 1000000, {"", "", "", "", "", "", "", "", "", "", ""}},
      // The same page again.
      {0, 1000000, {"Director", "Dana Reed", "Music", "Milo Hart", "Art", "Ari Stone", "", "", "", "", ""}},
  };
  auto expectPage = [&](const Case& c) {
    EXPECT_EQ(pageSequence(), c.sequence);
    for (u32 g = 0; g < G::GROUP_NUM; ++g) {
      SCOPED_TRACE("group " + std::to_string(G::GROUP_ID[g]));
      EXPECT_EQ(groupText(g, 0), c.texts[2 * g]);
      EXPECT_EQ(groupText(g, 1), c.texts[2 * g + 1]);
    }
    EXPECT_EQ(groupText(G::EXTRA_GROUP, 2), c.texts[10]);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    command270(c.row);
    h.frames(1);
    EXPECT_TRUE(h.onGameValue([&] { return gui()->isShown(); }));
    expectPage(c);
  }
  // A row the table lacks leaves the page as it is.
  for (u32 row : {4u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(h.onGameValue([&] { return gui()->setCredit(row); }));
    expectPage(cases[0]);
  }

  // 271 hides it on its page.
  h.onGame([&] { gui()->hide(); });
  h.frames(1);
  EXPECT_FALSE(h.onGameValue([&] { return gui()->isShown(); }));
  expectPage(cases[0]);

  command273();
  EXPECT_FALSE(h.onGameValue([&] { return main->getUnit()->isExistSlot(sAppUnit::SLOT_CreditTextGUI); }));
  EXPECT_EQ(h.onGameValue([&] { return resource()->getArchiveCount(1); }), 0u);
  EXPECT_FALSE(h.onGameValue([&] { return resource()->isLoadedArchive(kArchive); }));
}

// The display time in sixtieths of a second: d frames at 60 a second, d / 2 at 30.
class CreditTextTimerRoad : public CreditTextRoad, public ::testing::WithParamInterface<u32> {};

TEST_P(CreditTextTimerRoad, TheTimeCountsInSixtiethsOfASecond) {
  const u32 fps = GetParam();
  ASSERT_NO_FATAL_FAILURE(startWith("eng", fps));
  ASSERT_NO_FATAL_FAILURE(command272());
  command270(0);
  const u32 frames = 60 * fps / 60;
  EXPECT_EQ(timedFrames(60), frames + 1) << "ends in the first frame the count is past the duration";
  EXPECT_EQ(timedFrames(0), 1u) << "a zero duration ends in the first frame";
  // Restarted while it runs, it counts from 0 again.
  h.onGame([&] { gui()->startTimer(10.0f); });
  h.frames(3);
  EXPECT_FALSE(h.onGameValue([&] { return gui()->isTimeUp(); }));
  EXPECT_EQ(timedFrames(10), 10 * fps / 60 + 1);
  command273();
}

INSTANTIATE_TEST_SUITE_P(FrameRates, CreditTextTimerRoad, ::testing::Values(60u, 30u));

TEST_F(CreditTextRoad, JapaneseTakesItsOwnTextsAndTheCreditFontUntilDeleted) {
  ASSERT_NO_FATAL_FAILURE(startWith("jpn"));
  ASSERT_NO_FATAL_FAILURE(command272());
  EXPECT_TRUE(h.onGameValue([&] { return main->getGUI()->getFontSlot(G::FONT_SLOT) != nullptr; }));
  command270(1);
  h.frames(1);
  EXPECT_EQ(h.onGameValue([&] { return gui()->mGroup[G::EXTRA_GROUP].extra; }),
            h.onGameValue([&] {
              cGUIObject* c = uAppGUI::getObject<cGUIObject>(gui()->mpInstPage, 26);
              return uAppGUI::getChildObj<cGUIObjMessage>(c, G::extraTextId(0));
            }));
  EXPECT_EQ(groupText(G::EXTRA_GROUP, 2), "Special thanks");
  EXPECT_EQ(groupText(4, 1), "Kim Lowe");
  command273();
  EXPECT_FALSE(h.onGameValue([&] { return main->getGUI()->getFontSlot(G::FONT_SLOT) != nullptr; }));
}

TEST_F(CreditTextRoad, OtherLanguagesLeaveTheCreditFontSlotEmpty) {
  ASSERT_NO_FATAL_FAILURE(startWith("eng"));
  ASSERT_NO_FATAL_FAILURE(command272());
  EXPECT_FALSE(h.onGameValue([&] { return main->getGUI()->getFontSlot(G::FONT_SLOT) != nullptr; }));
  EXPECT_EQ(h.onGameValue([&] { return gui()->mGroup[0].job; }),
            h.onGameValue([&] {
              cGUIObject* c = uAppGUI::getObject<cGUIObject>(gui()->mpInstPage, 16);
              return uAppGUI::getChildObj<cGUIObjMessage>(c, G::jobTextId(1));
            }));
  command273();
}

}  // namespace
