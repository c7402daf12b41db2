// The extras' costume screen as the player reaches it: the start-up check,
// the logo and the title over the bundle's layouts, the title's extras
// button and the index's costume entry, then the chooser over the bundle's
// costume layouts, table, camera list and sample figure, driven by touches
// through the headless view and the pad; back to the index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnExCostumeIOS.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraCostumeGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/game/menu/ExtrasRoadSupport.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uIOSExtraCostumeGUI;
using X = uIOSExtraIndexGUI;

constexpr f32 kPanelX = 480, kExtrasY = 440;
constexpr f32 kEntryX = 480, kEntryY = 320;
// The bundle layout: tab i's top left at (20, 60 + 180 i), 300 by 150; its
// icons' middles 95 below it at the x the chooser gives them.
constexpr f32 kTabY[3] = {60, 240, 420};
constexpr f32 kIconDown = 95;
f32 iconX(f32 x) { return 20 + x; }
// On a tab, away from its icons.
constexpr f32 kTabFreeX = 260, kTabFreeDown = 20;
// The system message window's two buttons.
constexpr f32 kFirstButtonX = 330, kSecondButtonX = 630, kButtonY = 410;
// The sample figure's coat and the wallpaper's colour.
constexpr int kCoat[3] = {40, 90, 200};
constexpr int kWallpaper[3] = {50, 40, 70};
// The chooser layout's top instance, over its tabs and the frame.
constexpr s32 kTopInstance = 30;

class CostumeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    X::setFrontEntry(X::ENTRY_COSTUME);
    extrastest::Start start;
    start.files = {"UI/4_menu/40_title/data.gui",
                   "system/texture/NullWhite.tex",
                   "UI/4_menu/43_extra/ios_ex_index.gui",
                   "UI/4_menu/43_extra/ios_ex_wallpaper.gui",
                   "UI/4_menu/43_extra/ios_ex_costume.gui",
                   "UI/4_menu/43_extra/ios_ex_costume_check.gui",
                   "msg/UI_eng.gmd",
                   "table/APP_PARAM_ID_CHARACTER.prp",
                   "BG/COMMON/COMMON_cam_OBJ.lcm",
                   "chara/sample/actor.chr",
                   "chara/sample/actor.mod",
                   "chara/sample/actor.mrl",
                   "chara/sample/actor.lmt",
                   "chara/sample/actor_000.sdl",
                   "chara/sample/actor_001.sdl"};
    start.shaders = true;
    start.prepareSave = [this](u8* block) {
      for (u32 i = 0; i < 3; ++i) block[nSaveData::SYS_COSTUME + i] = savedCostume(i);
    };
    ASSERT_NO_FATAL_FAILURE(extrastest::startAtTitle(h, start));
    main = h.getMain();
    h.onGame([&] { kxtest::soundCalls(main->getSound()); });
  }
  void TearDown() override {
    NativeAppCloudStorage::getInstance()->clearAnswers();
    X::setFrontEntry(X::ENTRY_FIRST_OPENING);
  }
  // The saved costume byte of each character, as the file holds it.
  virtual u8 savedCostume(u32 character) const { return character == 1 ? 1 : 0; }

  bool run(const std::function<bool()>& done, u32 limit = 600) { return h.waitUntil(done, limit); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  static const aScrnTitleIOS* title() { return kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea()); }
  bool titleAt(u32 state, u32 sub) {
    return run([&] {
      const aScrnTitleIOS* t = title();
      return t && t->getState() == state && t->getSubState() == sub;
    });
  }
  static aScrnExCostumeIOS* area() { return kxCast<aScrnExCostumeIOS>(sAppArea::get()->getCurrentArea()); }
  static C* gui() { return area() ? area()->getGUI() : nullptr; }
  bool guiAt(u32 state) {
    return run([state] { return gui() && gui()->getState() == state; });
  }
  bool backIdle() {
    return run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; });
  }
  // From the title's prompt through the index to the chooser taking input.
  void enter() {
    ASSERT_TRUE(titleAt(0, 3));
    h.tap(h.viewPointOf(480, 200));
    ASSERT_TRUE(titleAt(0, 7));
    h.tap(h.viewPointOf(kPanelX, kExtrasY));
    ASSERT_TRUE(run([] {
      const aScrnExtraIOS* x = kxCast<aScrnExtraIOS>(sAppArea::get()->getCurrentArea());
      return x && x->getStep() == aScrnExtraIOS::STEP_WAIT;
    }));
    ASSERT_TRUE(backIdle());
    h.tap(h.viewPointOf(kEntryX, kEntryY));
    ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExCostumeIOS::DTI); }));
    ASSERT_TRUE(guiAt(C::STATE_INPUT));
    ASSERT_TRUE(backIdle());
    ASSERT_TRUE(run([] { return !sAppFade::get()->isBusy(); }));
  }
  struct Shown {
    s32 id;
    u32 cursor;
    std::string name;  // the selected tab's name text
  };
  Shown shown() {
    return read([] {
      const C* g = gui();
      const uCharacter* c = g->getCharacter();
      return Shown{c ? c->mResId : -1, g->mChrCursor, titletest::textOf(g->getNameText(g->mChrCursor))};
    });
  }
  void tapIcon(u32 character, u32 costume) {
    const f32 x = read([&] { return gui()->getIcon(character, costume)->getPositionX(); });
    h.tap(h.viewPointOf(iconX(x), kTabY[character] + kIconDown));
  }
  // A tap, then until the chooser takes input again.
  void choose(const std::function<void()>& tap) {
    tap();
    ASSERT_TRUE(guiAt(C::STATE_SWITCHING));
    ASSERT_TRUE(guiAt(C::STATE_INPUT));
  }
  // The window waits in its choice on `message` with its buttons open.
  bool sysMsgOpenWith(s32 message) {
    return run([&] { return kxtest::waitsInChoice(main->getUnit()->getSysMsgGUI().get(), message); });
  }
  std::array<u8, 3> savedBytes() {
    return read([] {
      const sAppSaveData* s = sAppSaveData::get();
      return std::array<u8, 3>{s->getCostumeNo(0), s->getCostumeNo(1), s->getCostumeNo(2)};
    });
  }
  u32 count(const int c[3]) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      n += std::abs(px[i] - c[0]) <= 4 && std::abs(px[i + 1] - c[1]) <= 4 && std::abs(px[i + 2] - c[2]) <= 4;
    return n;
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(CostumeRoad, TheFigureStandsInFrontOfTheWallpaperAndTheIconsChangeItsCostume) {
  ASSERT_NO_FATAL_FAILURE(enter());
  EXPECT_TRUE(read([] { return sAppFlag::get()->mExtraNewFlag.is(aScrnExtraIOS::EXTRA_NEW_COSTUME); }));
  EXPECT_EQ(shown().id, 3);
  EXPECT_EQ(shown().name, "Detective coat");
  // Costumes 0 and 1 of every character can be chosen, never 2.
  EXPECT_TRUE(read([] { return gui()->getIcon(0, 0)->isVisible() && gui()->getIcon(0, 1)->isVisible(); }));
  EXPECT_FALSE(read([] { return gui()->getIcon(0, 2)->isVisible(); }));
  EXPECT_EQ(read([] { return gui()->mCosNum[0]; }), 2u);
  // The camera's view of the figure in front of the wallpaper drawn in view
  // 0. The harness's small screen lays the tabs over the stage's middle, so
  // they are hidden for the picture.
  h.onGame([] { gui()->getInstance(kTopInstance)->setVisible(false); });
  h.frames(3);
  EXPECT_GT(count(kCoat), 200u) << "the figure's coat";
  EXPECT_GT(count(kWallpaper), 1000u) << "the wallpaper around it";
  h.onGame([] { gui()->getInstance(kTopInstance)->setVisible(true); });
  EXPECT_TRUE(read([] {
    const uCharacter* c = gui()->getCharacter();
    return sAppCamera::get()->getCurrentCamera() == gui()->getCamera() && c && c->isAlive();
  }));

  // Character 0's second icon: the frame closes and opens on costume 1.
  ASSERT_NO_FATAL_FAILURE(choose([&] { tapIcon(0, 1); }));
  EXPECT_EQ(shown().id, 129);
  EXPECT_EQ(shown().name, "Winter coat");
  EXPECT_EQ(read([] { return gui()->getFrame()->getSequenceId(); }), C::FRAME_SHOWN);

  // Another character's tab takes that character with its own costume
  // (character 1 wears its saved costume 1).
  ASSERT_NO_FATAL_FAILURE(choose([&] { h.tap(h.viewPointOf(kTabFreeX, kTabY[1] + kTabFreeDown)); }));
  EXPECT_EQ(shown().id, 130);
  EXPECT_EQ(shown().cursor, 1u);
  EXPECT_EQ(read([] { return gui()->getTab(0)->getSequenceId(); }), C::TAB_UNSELECTED);
  EXPECT_EQ(read([] { return gui()->getTab(1)->getSequenceId(); }), C::TAB_SELECTED);
  // Character 0's tab now shows only its chosen icon, where it collapses.
  EXPECT_TRUE(read([] { return gui()->getIcon(0, 1)->isVisible(); }));
  EXPECT_FALSE(read([] { return gui()->getIcon(0, 0)->isVisible(); }));
  EXPECT_EQ(read([] { return gui()->getIcon(0, 1)->getPositionX(); }), C::COLLAPSED_ICON_X);
  // Its visible icon takes character 0 back in the costume it wears now.
  ASSERT_NO_FATAL_FAILURE(choose([&] { tapIcon(0, 1); }));
  EXPECT_EQ(shown().id, 129);
  // The selected tab itself does nothing.
  h.tap(h.viewPointOf(kTabFreeX, kTabY[0] + kTabFreeDown));
  h.frames(3);
  EXPECT_EQ(read([] { return gui()->getState(); }), u32(C::STATE_INPUT));
  EXPECT_EQ(shown().id, 129);
}

TEST_F(CostumeRoad, LeavingWithAChangeAsksAndTheFirstButtonWritesTheChoice) {
  ASSERT_NO_FATAL_FAILURE(enter());
  ASSERT_NO_FATAL_FAILURE(choose([&] { tapIcon(0, 1); }));
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(sysMsgOpenWith(C::SYS_MESSAGE));
  EXPECT_TRUE(read([] { return gui()->getCheckGUI()->isShown(); }));
  const std::vector<std::string> names = {"Winter coat", "Summer suit", "Street clothes"};
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(read([i] { return titletest::textOf(gui()->getCheckGUI()->getNameText(i)); }), names[i]) << i;
  EXPECT_EQ(read([] { return titletest::textOf(gui()->getCheckGUI()->getQuestionText()); }), "Dress them like this?");

  // The second button: back to the chooser, the choice kept, nothing written.
  h.tap(h.viewPointOf(kSecondButtonX, kButtonY));
  ASSERT_TRUE(guiAt(C::STATE_INPUT));
  EXPECT_FALSE(read([] { return gui()->getCheckGUI()->isShown(); }));
  EXPECT_EQ(shown().id, 129);
  EXPECT_EQ(savedBytes(), (std::array<u8, 3>{0, 1, 0}));

  // The first button: the three bytes go into the system block and the
  // screen leaves for the index.
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(sysMsgOpenWith(C::SYS_MESSAGE));
  h.tap(h.viewPointOf(kFirstButtonX, kButtonY));
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExtraIOS::DTI); }));
  EXPECT_EQ(savedBytes(), (std::array<u8, 3>{1, 1, 0}));
  EXPECT_FALSE(read([&] { return main->getUnit()->getIOSExtraWallpaperGUI().get() != nullptr; }));
}

TEST_F(CostumeRoad, LeavingWithoutAChangeOrAfterChangingBackAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(enter());
  ASSERT_NO_FATAL_FAILURE(choose([&] { tapIcon(0, 1); }));
  ASSERT_NO_FATAL_FAILURE(choose([&] { tapIcon(0, 0); }));
  EXPECT_EQ(shown().id, 3);
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExtraIOS::DTI); }));
  EXPECT_NE(read([&] { return main->getUnit()->getSysMsgGUI().get() ? main->getUnit()->getSysMsgGUI()->getMessageNo()
                                                                     : -1; }),
            C::SYS_MESSAGE);
  EXPECT_EQ(savedBytes(), (std::array<u8, 3>{0, 1, 0}));
}

// Saved costumes the screen cannot offer: a byte past the three costumes
// and the locked third costume both start as the default.
class CostumeRoadOddSave : public CostumeRoad {
 protected:
  u8 savedCostume(u32 character) const override { return character == 0 ? 3 : character == 1 ? 2 : 1; }
};

TEST_F(CostumeRoadOddSave, SavedCostumesThatCannotBeChosenStartAsTheDefault) {
  ASSERT_NO_FATAL_FAILURE(enter());
  EXPECT_EQ(read([] { return gui()->mCostume[0]; }), 0);
  EXPECT_EQ(read([] { return gui()->mCostume[1]; }), 0);
  EXPECT_EQ(read([] { return gui()->mCostumeTemp[1]; }), 0);
  EXPECT_EQ(read([] { return gui()->mCostume[2]; }), 1);
  EXPECT_EQ(shown().id, 3);
}

// The figure's motion over frames, from a fresh start of its cycle: each
// step is looked at in its middle, so that a frame more or less at its ends
// (the sums are in floats) does not count.
TEST_F(CostumeRoad, TheFigurePausesTurnsAndWalksBackAndForth) {
  ASSERT_NO_FATAL_FAILURE(enter());
  const f32 dt = read([] { return gui()->getDeltaTime(); });
  ASSERT_GT(dt, 0.0f);
  struct Motion {
    u32 routine;
    f32 angle;
    KxVector3 pos;
  };
  auto motion = [&] {
    return read([] {
      const C* g = gui();
      const uCharacter* c = g->getCharacter();
      return Motion{g->mChrRoutine, c->getAngle().y, c->mPos};
    });
  };
  auto restart = [&](f32 rotate, f32 moveTime, f32 wait) {
    h.onGame([=] {
      C* g = gui();
      g->mChrRoutine = 0;
      g->mChrTimer = 0.0f;
      g->mChrAngleOffsY = -3.14159265f;
      g->mChrPosOffs = KxVector3(g->mChrBasePosX, 0, 0);
      g->mChrRotateSpeed = rotate;
      g->mChrMoveTime = moveTime;
      g->mChrFrontWaitTime = wait;
    });
  };
  const f32 pause = std::ceil(60.0f / dt), turn = std::ceil(2 * 3.14159265f / (0.02f * dt)),
            walk = std::ceil(80.0f / dt);
  restart(0.02f, 80.0f, 60.0f);
  // Each step's length in frames with the defaults, the step it is, and
  // where the figure stands at its middle (z of the position).
  const struct Row {
    f32 frames;
    u32 routine;
    f32 z;
  } rows[] = {
      {pause, 0, 0},   {turn, 1, 0},    {pause, 2, 0},   {walk, 3, 310.5f},
      {pause, 5, 621}, {turn, 6, 621},  {pause, 7, 621}, {walk, 8, 310.5f},
      {pause, 0, 0},
  };
  f32 at = 0.0f;  // frames into the cycle
  u32 ran = 0;
  for (const Row& r : rows) {
    const u32 middle = u32(at + r.frames / 2);
    h.frames(middle - ran);
    ran = middle;
    const Motion m = motion();
    EXPECT_EQ(m.routine, r.routine) << "after " << ran << " frames";
    EXPECT_NEAR(m.pos.z, r.z, 20.0f) << "after " << ran << " frames";
    if (r.routine == 1 || r.routine == 6) {
      EXPECT_NEAR(m.angle, 0.0f, 0.05f) << "half way round";
    }
    at += r.frames + (r.routine == 3 ? 1.0f : 0.0f);  // step 4 takes a frame of its own
  }

  // A pause, turn or walk of no length, or a negative one, ends its step at
  // once: the cycle runs a step a frame.
  for (const f32 length : {0.0f, -1.0f}) {
    restart(length, length, length);
    h.frames(1);
    EXPECT_EQ(motion().routine, 1u) << length;
    h.frames(1);
    EXPECT_EQ(motion().routine, 2u) << length;
    h.frames(2);
    const Motion m = motion();
    EXPECT_EQ(m.routine, 4u) << length;
    EXPECT_FLOAT_EQ(m.pos.z, 621.0f) << "at the back at once";
    h.frames(5);
    EXPECT_EQ(motion().routine, 9u) << length;
    EXPECT_FLOAT_EQ(motion().pos.z, 0.0f) << "and at the front again";
  }
}

}  // namespace
