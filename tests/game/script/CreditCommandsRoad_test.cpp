// The credit commands through a compiled script on the real main system
// headless: 272 loads the credit archive on the loader thread and holds the
// text until the credit-text GUI stands ready, 270 fills and shows a page of
// the bundle's credit table, 252 and 253 time it, 271 hides it and 273 takes
// the GUI and the archive away again.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uCreditTextGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"

namespace {

using kxtest::ScenarioHarness;

constexpr const char* kArchive = "archive\\credit_jpn";
constexpr s32 kEndMarker = 99;
constexpr s32 kDuration = 60;  // sixtieths of a second: 30 frames at 30 a second

std::string textOf(const cGUIObjMessage* text) {
  if (!text) return "<no object>";
  std::string out;
  for (const nGUI::MessageElement* e = text->getChain(); e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) out += char(e->payload.glyph.glyph->mCode);
  return out;
}

class CreditCommandsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/4_menu/45_credit/credit_text.gui", "table/APP_PARAM_CREDIT_TEXT.prp"}));
    for (const char* m : {"msg/iOS_CreditJob", "msg/iOS_CreditName"}) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + m + "_eng.gmd");
      ASSERT_FALSE(bytes.empty()) << m;
      ASSERT_TRUE(h.writeUserFile(std::string("nativeIOS/") + m + "_eng.gmd", bytes));
    }
    KxArchiveBuilder archive = AppParamTables::encipheredArchive();
    ASSERT_TRUE(AppParamTables::addTo(archive, "APP_PARAM_ID_NAMETAG", {{{"seType", "2"}}}));
    ASSERT_TRUE(h.writeUserFile("nativeIOS/archive/credit_eng.arc", archive.build()));
    ScriptFixture s("sce01");
    s.label("start").text("S");
    s.label("credits").text("A").command(272).command(270, {0}).command(252, {kDuration}).command(253);
    s.command(271).command(273).command(20, {3, kEndMarker}).text("B");
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    main = h.getMain();
  }
  uCreditTextGUI* gui() const {
    sAppUnit* units = main->getUnit();
    return units->isExistSlot(sAppUnit::SLOT_CreditTextGUI) ? units->getCreditTextGUI().get() : nullptr;
  }
  static uScriptPlayer* player() { return sScenario::get()->getScriptPlayer(1); }
  static bool ended() { return sScenario::get()->mReg[3] == u32(kEndMarker); }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  u32 row = 0;
};

TEST_F(CreditCommandsRoad, TheScriptLoadsShowsTimesHidesAndReleasesTheCredits) {
  ASSERT_TRUE(h.play(row, 1));
  // What the game thread saw, frame by frame, while the script ran.
  u32 timedFrames = 0, shownFrames = 0;
  bool archiveSeen = false, shownBeforeArchive = false;
  s32 pageSequence = -1;
  std::string job, name;
  const bool done = h.waitUntil(
      [&] {
        const uScriptPlayer* p = player();
        sAppResource* resources = sAppResource::get();
        archiveSeen |= resources->getArchiveCount(sAppResource::LIST_MODE) > 0;
        if (uCreditTextGUI* g = gui()) {
          shownBeforeArchive |= g->isShown() && !resources->isLoadedArchive(kArchive);
          if (p->mExtendRoutine == 253) ++timedFrames;
          if (g->isShown()) {
            ++shownFrames;
            pageSequence = g->mpInstPage ? g->mpInstPage->getSequenceId() : -1;
            job = textOf(g->mGroup[0].job);
            name = textOf(g->mGroup[0].name);
          }
        }
        return ended();
      },
      400);
  ASSERT_TRUE(done) << "held in " << h.onGameValue([&] { return player()->mExtendRoutine; });
  EXPECT_TRUE(archiveSeen) << "272 put the credit archive on the mode list";
  // 272 waits for the archive, for no frame at all when it loads at once.
  EXPECT_FALSE(shownBeforeArchive) << "the text waited for the archive and the GUI";
  EXPECT_EQ(pageSequence, 1000000) << "row 0's page";
  EXPECT_EQ(job, "Director");
  EXPECT_EQ(name, "Dana Reed");
  // 60 sixtieths at 30 frames a second, give or take the frames of the
  // command hand-over.
  EXPECT_GE(timedFrames, 29u);
  EXPECT_LE(timedFrames, 33u);
  EXPECT_GE(shownFrames, timedFrames) << "shown while it was timed";
  // 271 hid it and 273 took it and its archive away.
  EXPECT_FALSE(h.onGameValue([&] { return gui() != nullptr; }));
  EXPECT_EQ(h.onGameValue([&] { return sAppResource::get()->getArchiveCount(sAppResource::LIST_MODE); }), 0u);
  EXPECT_FALSE(h.onGameValue([&] { return sAppResource::get()->isLoadedArchive(kArchive); }));
}

}  // namespace
