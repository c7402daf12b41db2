// The extras screen as the game reaches it: the start-up check, the logo and
// the title over the bundle's layouts, the title's extras button, then the
// index over the bundle's extras layout, driven by touches through the
// headless view and the pad; back through the start-up check to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnExCostumeIOS.h"
#include "game/menu/aScrnExMoviecutIOS.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraCostumeGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/game/menu/ExtrasRoadSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using X = uIOSExtraIndexGUI;
using E = aScrnExtraIOS;

// The bundle layout: the front page's entry, the arrows, the title's buttons.
constexpr f32 kEntryX = 480, kEntryY = 320;
constexpr f32 kNextX = 850, kPrevX = 110, kArrowY = 320;
constexpr f32 kPanelX = 480, kExtrasY = 440;
constexpr f32 kPage = 1600;

class ExtrasRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    X::setFrontEntry(X::ENTRY_FIRST_OPENING);
    extrastest::Start start;
    start.files = {"UI/4_menu/40_title/data.gui", "system/texture/NullWhite.tex", "UI/4_menu/43_extra/ios_ex_index.gui"};
    start.prepareSave = [this](u8* block) { prepareSave(block); };
    ASSERT_NO_FATAL_FAILURE(extrastest::startAtTitle(h, start));
    main = h.getMain();
  }
  void TearDown() override {
    NativeAppCloudStorage::getInstance()->clearAnswers();
    X::setFrontEntry(X::ENTRY_FIRST_OPENING);
  }
  // While the logo shows: the system block the title and the extras find.
  virtual void prepareSave(u8* block) { (void)block; }

  bool run(const std::function<bool()>& done, u32 limit = 600) { return h.waitUntil(done, limit); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  static E* extras() { return kxCast<E>(sAppArea::get()->getCurrentArea()); }
  X* index() const { return main->getUnit()->getIOSExtraIndexGUI().get(); }
  static const aScrnTitleIOS* title() { return kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea()); }
  bool titleAt(u32 state, u32 sub) {
    return run([&] {
      const aScrnTitleIOS* t = title();
      return t && t->getState() == state && t->getSubState() == sub;
    });
  }
  bool extrasAt(u32 step, u32 limit = 600) {
    return run(
        [&] {
          const E* e = extras();
          return e && e->getStep() == step;
        },
        limit);
  }
  // From the title's tap prompt to the index waiting for input. `keepLocks`
  // puts back the byte the title's extras button sets, so that the index
  // sees a save that has never shown the extras.
  void toExtras(bool keepLocks) {
    ASSERT_TRUE(titleAt(0, 3));
    h.tap(h.viewPointOf(480, 200));
    ASSERT_TRUE(titleAt(0, 7));
    ASSERT_EQ(read([&] { return main->getUnit()->getIOSTitleGUI()->getNowMode(); }), 1);
    h.tap(h.viewPointOf(kPanelX, kExtrasY));
    ASSERT_TRUE(titleAt(0, 10));
    if (keepLocks) h.onGame([] { sAppSaveData::get()->setNotice(sAppSaveData::NOTICE_TITLE, 0); });
    ASSERT_TRUE(extrasAt(E::STEP_WAIT));
    ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
  }
  bool played(s32 number) {
    return read([&] {
      for (const kxtest::SoundCall& c : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == number) return true;
      return false;
    });
  }
  s32 front() {
    return read([] { return X::getFrontEntry(); });
  }
  f32 entryX(s32 entry) {
    return read([&] { return index()->getEntryInstance(entry)->getPositionX(); });
  }
  // The colour an entry's face (object 101) shows, as "r g b a".
  std::string faceOf(s32 entry) {
    return read([&] {
      const auto* face = uAppGUI::getObject<cGUIObjPolygon>(index()->getEntryInstance(entry), 101);
      if (!face) return std::string("none");
      const KxColor c = face->getVertexColor();
      return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
    });
  }
  // An entry's tap, then until its screen change is asked.
  struct Change {
    const KxDTI* area;
    s32 param;
    f32 fadeOut, fadeIn;
  };
  Change openFront() {
    h.tap(h.viewPointOf(kEntryX, kEntryY));
    EXPECT_TRUE(extrasAt(E::STEP_CHANGING));
    return read([] {
      const sAppArea* a = sAppArea::get();
      return Change{a->getNextArea(), a->getParam(), a->getFadeOutTime(), a->getFadeInTime()};
    });
  }
  f32 pageWidth() {
    return read([&] { return index()->getPageWidth(); });
  }
  // A drag from x by dx in four steps, then held still past the flick window.
  void drag(f32 x, f32 dx, f32 y) {
    h.touchBegan(h.viewPointOf(x, y));
    h.frames(2);
    for (int i = 1; i <= 4; ++i) {
      h.touchMoved(h.viewPointOf(x + dx * f32(i) / 4, y));
      h.frame();
    }
    h.frames(20);
  }
  void turnPrevious() {
    h.tap(h.viewPointOf(kPrevX, kArrowY));
    ASSERT_TRUE(extrasAt(E::STEP_WAIT, 200));
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(ExtrasRoad, ANewSaveLocksTheCutsAndOffersTheCostumesWithTheirMark) {
  ASSERT_NO_FATAL_FAILURE(toExtras(true));
  EXPECT_EQ(front(), X::ENTRY_MOVIE);
  EXPECT_TRUE(read([&] { return index()->isLocked(X::ENTRY_MOVIE); }));
  EXPECT_TRUE(read([&] { return index()->isLocked(X::ENTRY_EVENT); }));
  EXPECT_FALSE(read([&] { return index()->isLocked(X::ENTRY_COSTUME); }));
  EXPECT_TRUE(read([&] { return index()->isNewMarkShown(X::ENTRY_COSTUME); }));
  // The look each entry's sequence sets shows on its face once selected.
  const struct {
    s32 entry;
    const char* face;
  } looks[] = {{X::ENTRY_MOVIE, "90 90 90 255"}, {X::ENTRY_EVENT, "90 90 90 255"}, {X::ENTRY_COSTUME, "60 90 160 255"}};
  for (const auto& l : looks) EXPECT_EQ(faceOf(l.entry), l.face) << l.entry;
  // The first opening keeps the layout's place for entry 1 and puts the
  // others a page to either side.
  EXPECT_EQ(entryX(X::ENTRY_MOVIE), 0.0f);
  EXPECT_EQ(entryX(X::ENTRY_EVENT), kPage);
  EXPECT_EQ(entryX(X::ENTRY_COSTUME), -kPage);

  h.tap(h.viewPointOf(kEntryX, kEntryY));
  ASSERT_TRUE(extrasAt(E::STEP_WAIT));
  EXPECT_TRUE(played(E::SE_LOCKED));
  EXPECT_FALSE(played(E::SE_DECIDE));
  EXPECT_TRUE(read([&] { return index()->isLocked(X::ENTRY_MOVIE); })) << "the press keeps the locked look";
  EXPECT_EQ(faceOf(X::ENTRY_MOVIE), "90 90 90 255");

  // The previous arrow turns to the costumes, which open their screen.
  turnPrevious();
  EXPECT_TRUE(played(E::SE_CURSOR));
  EXPECT_EQ(front(), X::ENTRY_COSTUME);
  EXPECT_EQ(read([] { return extras()->getOffset(); }), 0.0f);
  const Change c = openFront();
  EXPECT_TRUE(played(E::SE_DECIDE));
  EXPECT_EQ(c.area, &aScrnExCostumeIOS::DTI);
  EXPECT_EQ(c.param, 3);
  EXPECT_EQ(c.fadeOut, 8.0f);
  // The costume screen (without its layouts here) leaves on the back
  // button; coming back shows the costumes in front.
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExCostumeIOS::DTI); }));
  ASSERT_TRUE(run([] {
    const auto* a = kxCast<aScrnExCostumeIOS>(sAppArea::get()->getCurrentArea());
    return a && a->getGUI() && a->getGUI()->getState() == uIOSExtraCostumeGUI::STATE_INPUT;
  }));
  ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExtraIOS::DTI); }));
  ASSERT_TRUE(extrasAt(E::STEP_WAIT));
  EXPECT_EQ(front(), X::ENTRY_COSTUME);
  EXPECT_EQ(entryX(X::ENTRY_COSTUME), 0.0f);
  EXPECT_EQ(entryX(X::ENTRY_MOVIE), kPage);
}

TEST_F(ExtrasRoad, TheBackButtonWritesTheSystemFileAndReturnsToTheTitleMenu) {
  ASSERT_NO_FATAL_FAILURE(toExtras(false));
  turnPrevious();
  ASSERT_EQ(front(), X::ENTRY_COSTUME);
  const std::string before = h.readUserFile("Documents/kw2/Savedata/kw2_sys.dat");
  ASSERT_FALSE(before.empty());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  h.frame();
  ASSERT_TRUE(extrasAt(E::STEP_CHANGING));
  EXPECT_EQ(front(), X::ENTRY_FIRST_OPENING);
  EXPECT_EQ(read([] { return sAppArea::get()->getNextArea(); }), &aScrnCheck::DTI);
  EXPECT_EQ(read([] { return sAppArea::get()->getParam(); }), 3);
  // The title opens at its menu, past the prompt.
  ASSERT_TRUE(titleAt(0, 7));
  // The extras byte the title set is now in the file.
  EXPECT_NE(h.readUserFile("Documents/kw2/Savedata/kw2_sys.dat"), before);
  EXPECT_EQ(read([] { return sAppSaveData::get()->mCheckMode; }), 0);
  // The next opening shows the movie cuts in front again.
  h.tap(h.viewPointOf(kPanelX, kExtrasY));
  ASSERT_TRUE(extrasAt(E::STEP_WAIT));
  EXPECT_EQ(front(), X::ENTRY_MOVIE);
  EXPECT_EQ(entryX(X::ENTRY_MOVIE), 0.0f);
}

// Episode 0 completed: every entry is open.
class ExtrasOpenRoad : public ExtrasRoad {
 protected:
  void prepareSave(u8* block) override { kxWrite32(block + nSaveData::SYS_EPISODES_DONE, 1); }
};

TEST_F(ExtrasOpenRoad, ACompletedEpisodeOpensTheMovieCuts) {
  ASSERT_NO_FATAL_FAILURE(toExtras(true));
  EXPECT_FALSE(read([&] { return index()->isLocked(X::ENTRY_MOVIE); }));
  EXPECT_FALSE(read([&] { return index()->isLocked(X::ENTRY_EVENT); }));
  const Change c = openFront();
  EXPECT_EQ(c.area, &aScrnExMoviecutIOS::DTI);
  EXPECT_EQ(c.param, 3);
  EXPECT_EQ(c.fadeOut, 8.0f);
}

TEST_F(ExtrasOpenRoad, APressThatMovesElevenUnitsDragsAndOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(toExtras(true));
  h.touchBegan(h.viewPointOf(kEntryX, kEntryY));
  h.frames(2);
  ASSERT_EQ(read([] { return extras()->getStep(); }), u32(E::STEP_PRESS));
  h.touchMoved(h.viewPointOf(kEntryX + 11, kEntryY));
  h.frames(2);
  EXPECT_TRUE(read([] { return extras()->isDragging(); }));
  EXPECT_EQ(read([] { return extras()->getOffset(); }), 11.0f);
  EXPECT_NE(read([&] { return index()->getEntryInstance(X::ENTRY_MOVIE)->getSequenceId(); }), X::SEQ_PRESSED);
  h.touchEnded(h.viewPointOf(kEntryX + 11, kEntryY));
  ASSERT_TRUE(run([] { return extras()->getOffset() == 0.0f && !extras()->isDragging(); }, 200));
  EXPECT_EQ(read([] { return extras()->getStep(); }), u32(E::STEP_WAIT));
  EXPECT_FALSE(played(E::SE_DECIDE));
  EXPECT_EQ(front(), X::ENTRY_MOVIE);
  // The next press is an entry's again.
  h.tap(h.viewPointOf(kEntryX, kEntryY));
  EXPECT_TRUE(extrasAt(E::STEP_CHANGING));
}

TEST_F(ExtrasOpenRoad, HalfAPageDoesNotTurnAndMoreTurnsToThePrevious) {
  ASSERT_NO_FATAL_FAILURE(toExtras(true));
  // Away from the entries, so that the touch is a drag from its start.
  const f32 y = 560, half = pageWidth() / 2;
  drag(60, half, y);
  EXPECT_EQ(read([] { return extras()->getOffset(); }), half);
  EXPECT_EQ(front(), X::ENTRY_MOVIE);
  h.touchMoved(h.viewPointOf(60 + half + 1, y));
  h.frames(2);
  EXPECT_EQ(front(), X::ENTRY_COSTUME);
  h.touchEnded(h.viewPointOf(60 + half + 1, y));
  ASSERT_TRUE(extrasAt(E::STEP_WAIT, 200));
  EXPECT_EQ(read([] { return extras()->getOffset(); }), 0.0f);
}

TEST_F(ExtrasOpenRoad, TheSpringSettlesAtThreeFramesADelta) {
  ASSERT_NO_FATAL_FAILURE(toExtras(true));
  h.setFrameRate(10);
  const f32 y = 560, dx = pageWidth() / 2 - 20;
  drag(60, dx, y);
  h.touchEnded(h.viewPointOf(60 + dx, y));
  f32 most = 0;
  for (int i = 0; i < 30; ++i) {
    h.frame();
    most = std::max(most, std::fabs(read([] { return extras()->getOffset(); })));
  }
  EXPECT_LE(most, dx);
  EXPECT_EQ(read([] { return extras()->getOffset(); }), 0.0f);
  EXPECT_EQ(front(), X::ENTRY_MOVIE);
}

}  // namespace
