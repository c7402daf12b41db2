// The extras' event-cut and movie-cut screens as the player reaches them:
// the start-up check, the logo and the title over the bundle's layouts, the
// title's extras button, the index's entry, then the screen over the
// bundle's gallery, viewer, event-cut and demo layouts and tables, driven by
// touches through the headless view and the pad; back to the index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uTopViewGUI.h"
#include "game/menu/aScrnExEventcutIOS.h"
#include "game/menu/aScrnExMoviecutIOS.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraEvtcutGUI.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/movie/uMovieAnime.h"
#include "game/script/uEventcutGUI.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/game/menu/ExtrasRoadSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::pixelFromTop;
using kxtest::pixelNear;
using kxtest::ScenarioHarness;
using E = aScrnExEventcutIOS;
using M = aScrnExMoviecutIOS;
using G = uIOSExtraGalleryGUI;
using V = uIOSExtraEvtcutGUI;
using X = uIOSExtraIndexGUI;

// The title's extras button, the index's front entry and next arrow.
constexpr f32 kPanelX = 480, kExtrasY = 440;
constexpr f32 kEntryX = 480, kEntryY = 320;
constexpr f32 kIndexNextX = 850, kIndexArrowY = 320;
// The gallery's first column (the icons' middles) and the viewer's arrows.
constexpr f32 kIconX = 190;
constexpr f32 kIconY[3] = {185, 365, 545};
constexpr f32 kNextX = 890, kPrevX = 70, kArrowY = 320;
// Away from every icon and arrow.
constexpr f32 kFreeX = 600, kFreeY = 500;

class ExtrasCutsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    X::setFrontEntry(X::ENTRY_FIRST_OPENING);
    extrastest::Start start;
    start.files = {"UI/4_menu/40_title/data.gui",
                   "system/texture/NullWhite.tex",
                   "UI/4_menu/43_extra/ios_ex_index.gui",
                   "UI/4_menu/43_extra/ios_ex_gallery.gui",
                   "UI/4_menu/43_extra/ios_ex_wallpaper.gui",
                   "UI/4_menu/43_extra/ios_ex_evtcut.gui",
                   "UI/4_menu/43_extra/tex/ios_ex_mov_BM_NOMIP.tex",
                   "UI/4_menu/43_extra/tex/ios_ex_eve01_eng_BM_NOMIP.tex",
                   "UI/2_doc/22_evtcut/evtcut.gui",
                   "UI/2_doc/22_evtcut/tex/dummy_BM_NOMIP.tex",
                   "UI/2_doc/22_evtcut/tex/evt00_NOMIP.tex",
                   "UI/2_doc/22_evtcut/tex/evt01_NOMIP.tex",
                   "UI/2_doc/21_demo/demo00.gui",
                   "table/APP_PARAM_ID_ANIME.prp",
                   "table/APP_PARAM_MOVIE_TEST.prp",
                   "table/APP_PARAM_EVENTCUT.prp",
                   "table/APP_PARAM_EVENTCUT_TEST.prp",
                   "table/APP_PARAM_DEMO.prp"};
    start.shaders = true;
    start.prepareFiles = [this] {
      prepareFiles();
      // The first gallery movie (row 0's "sample") lasts playFrames() game frames.
      kxtest::Mp4Builder movie;
      movie.width = 64;
      movie.height = 48;
      movie.sound = false;
      movie.frames = s32(playFrames() * 24.0f / 30.0f);
      const std::vector<u8> bytes = movie.build();
      ASSERT_FALSE(bytes.empty());
      ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/sample.mp4", std::string(bytes.begin(), bytes.end())));
    };
    start.prepareSave = [this](u8* block) { kxWrite32(block + nSaveData::SYS_EPISODES_DONE, progress()); };
    ASSERT_NO_FATAL_FAILURE(extrastest::startAtTitle(h, start));
    main = h.getMain();
    h.onGame([&] { kxtest::soundCalls(main->getSound()); });
  }
  void TearDown() override {
    NativeAppCloudStorage::getInstance()->clearAnswers();
    X::setFrontEntry(X::ENTRY_FIRST_OPENING);
  }
  // Before the start: tables over the bundle's.
  virtual void prepareFiles() {}
  // The episodes-completed word: its bits unlock the movies and cuts of the same number.
  virtual u32 progress() const { return 0x7; }
  // How long the first gallery movie plays, in game frames.
  virtual f32 playFrames() const { return 300.0f; }
  bool writeTable(const char* name, const std::vector<AppParamTables::Row>& rows) {
    return AppParamTables::writeFile(h.nativeFolder(), name, rows);
  }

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
  bool backIdle() {
    return run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; });
  }
  // From the title's prompt through the index to the screen of the front
  // entry after `turns` turns of the index's next arrow, browsing.
  void enter(int turns, const KxDTI* area) {
    ASSERT_TRUE(titleAt(0, 3));
    h.tap(h.viewPointOf(480, 200));
    ASSERT_TRUE(titleAt(0, 7));
    h.tap(h.viewPointOf(kPanelX, kExtrasY));
    ASSERT_TRUE(run([] {
      const aScrnExtraIOS* x = kxCast<aScrnExtraIOS>(sAppArea::get()->getCurrentArea());
      return x && x->getStep() == aScrnExtraIOS::STEP_WAIT;
    }));
    ASSERT_TRUE(backIdle());
    for (int i = 0; i < turns; ++i) {
      h.tap(h.viewPointOf(kIndexNextX, kIndexArrowY));
      ASSERT_TRUE(run([] {
        const aScrnExtraIOS* x = kxCast<aScrnExtraIOS>(sAppArea::get()->getCurrentArea());
        return x && x->getStep() == aScrnExtraIOS::STEP_WAIT;
      }));
    }
    h.tap(h.viewPointOf(kEntryX, kEntryY));
    ASSERT_TRUE(run([area] { return sAppArea::isCurrentArea(area); }));
    ASSERT_TRUE(run([&] { return browsing(); }));
    ASSERT_TRUE(backIdle());
    ASSERT_TRUE(run([] { return !sAppFade::get()->isBusy(); }));
    bgmAsked = called("playStream", {0, aScrnExEventcutIOS::BGM_NO, -1});
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
  }
  virtual bool browsing() = 0;

  G* gallery() const { return main->getUnit()->getIOSExtraGalleryGUI().get(); }
  bool shown(const cUnit* unit) { return read([&] { return unit && unit->isShown(); }); }
  bool galleryShown() {
    return read([&] { return gallery()->isShown() && main->getUnit()->getIOSExtraWallpaperGUI()->isShown(); });
  }
  f32 scroll() {
    return read([&] { return gallery()->getScroll(); });
  }
  f32 limit() {
    return read([&] { return gallery()->getScrollLimit(); });
  }
  bool called(const char* op, std::array<s32, 3> args) {
    return read([&] {
      for (const kxtest::SoundCall& c : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(c.op) == op && c.args[0] == args[0] && c.args[1] == args[1] && c.args[2] == args[2])
          return true;
      return false;
    });
  }
  bool playedSe(s32 no) { return called("playSe", {0, no, 0}); }
  // A stream call of the screen's own (the area change's fade of every
  // stream is the area system's).
  bool anyStreamCall() {
    return read([&] {
      for (const kxtest::SoundCall& c : kxtest::soundCalls(main->getSound()).calls()) {
        const std::string op = c.op;
        if (op.find("Stream") != std::string::npos && op != "stopAllStreamFade") return true;
      }
      return false;
    });
  }
  // Down, moved by dx in `steps` frames, and held there.
  void drag(f32 x, f32 y, f32 dx, int steps) {
    h.touchBegan(h.viewPointOf(x, y));
    h.frames(2);
    for (int i = 1; i <= steps; ++i) {
      h.touchMoved(h.viewPointOf(x + dx * f32(i) / f32(steps), y));
      h.frame();
    }
  }
  // The strip follows a slow drag to the left, stops 100 past the end and
  // springs back at 10 a frame once the finger lifts.
  void checkRubberBand() {
    const f32 l = limit();
    ASSERT_GT(l, 30.0f);
    h.touchBegan(h.viewPointOf(kFreeX, kFreeY));
    h.frames(2);
    h.touchMoved(h.viewPointOf(kFreeX - 30, kFreeY));
    h.frames(2);
    EXPECT_FLOAT_EQ(scroll(), -30.0f) << "the strip follows the finger";
    // On past the end and 100 more, whatever the end is on this screen.
    f32 x = kFreeX - 30;
    while (x > kFreeX - l - 130) {
      x -= 30;
      h.touchMoved(h.viewPointOf(x, kFreeY));
      h.frame();
    }
    h.frames(25);
    EXPECT_FLOAT_EQ(scroll(), -100.0f - l) << "no further than 100 past the end";
    h.touchEnded(h.viewPointOf(x, kFreeY));
    h.frames(2);
    const f32 a = scroll();
    h.frame();
    const f32 b = scroll();
    EXPECT_GT(b, a);
    EXPECT_LE(b - a, 10.0f + 1e-3f) << "back at 10 a frame";
    ASSERT_TRUE(run([&] { return gallery()->getScroll() == -l; }, 60));
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  bool bgmAsked = false;  // on the way into the screen
};

// ---------------------------------------------------------------- event cuts

class EventcutRoad : public ExtrasCutsRoad {
 protected:
  // Cut 2 a still picture too (the bundle's opens a top-view picture).
  void prepareFiles() override {
    ASSERT_TRUE(writeTable("APP_PARAM_EVENTCUT",
                           {{{"iospath", "UI\\2_doc\\22_evtcut\\tex\\evt00_NOMIP"}, {"scenario", "0"}},
                            {{"iospath", "UI\\2_doc\\22_evtcut\\tex\\evt01_NOMIP"}, {"scenario", "1"}},
                            {{"iospath", "UI\\2_doc\\22_evtcut\\tex\\evt00_NOMIP"}, {"scenario", "2"}}}));
  }
  bool browsing() override {
    const E* e = screen();
    return e && e->getState() == E::STATE_BROWSE;
  }
  static E* screen() { return kxCast<E>(sAppArea::get()->getCurrentArea()); }
  void enterEvents() { enter(1, &E::DTI); }
  u32 state() {
    return read([] { return screen() ? screen()->getState() : 99u; });
  }
  bool stateIs(u32 s, u32 limit = 120) {
    return run([s] { return screen() && screen()->getState() == s; }, limit);
  }
  V* viewer() const { return main->getUnit()->getIOSExtraEvtcutGUI().get(); }
  // What the viewer shows: the icon, the still cut's picture (-1 none), the
  // demo row of top-view part 0 (-1 none), the page counter or "".
  struct Shown {
    s32 icon, cut, demo;
    std::string page;
    bool panel;
  };
  Shown shownCut() {
    return read([&] {
      const uEventcutGUI* ev = main->getUnit()->getEventcutGUI().get();
      const uEventcutGUIImpl* layer = ev ? ev->getLayerUnit(1) : nullptr;
      const uTopViewGUIImpl* top = main->getUnit()->getTopViewGUI()->getPart(0);
      const V* v = viewer();
      Shown s{screen()->getCurrentIcon(), layer && layer->isShownLayer() ? pictureOf(layer) : -1,
              top && top->isOpen() && !top->isClosing() ? top->getRow() : -1, "", v->getPanel()->isVisible()};
      if (v->getPageFrame()->isVisible()) s.page = v->getPageString();
      return s;
    });
  }
  // The picture the layer shows: 0 for evt00, 1 for evt01.
  static s32 pictureOf(const uEventcutGUIImpl* layer) {
    const rTexture* t = layer->getPictureTexture(0);
    const std::string path = t ? t->getPath() : "";
    if (path.find("evt00") != std::string::npos) return 0;
    if (path.find("evt01") != std::string::npos) return 1;
    return -2;
  }
  void openIcon(u32 n) {
    h.tap(h.viewPointOf(kIconX, kIconY[n]));
    ASSERT_TRUE(stateIs(E::STATE_VIEW));
  }
  // An arrow's tap, then until the new cut has slid in.
  void page(bool next) {
    h.tap(h.viewPointOf(next ? kNextX : kPrevX, kArrowY));
    ASSERT_TRUE(stateIs(E::STATE_VIEW, 200));
    ASSERT_EQ(read([] { return screen()->getCutOffset(); }), 0.0f);
  }
};

TEST_F(EventcutRoad, ATapOpensTheCutAndTheArrowsAndFlicksPageThroughEveryIcon) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  EXPECT_TRUE(bgmAsked) << "BGM 13 from the start";
  // Cut 1 alone, cut 2 as three pages (two of them hidden records), the
  // animated cut: five records, three on the wall.
  ASSERT_EQ(read([&] { return gallery()->getIconCount(); }), 5u);
  EXPECT_FALSE(read([&] { return viewer()->getPanel()->isVisible(); }));
  EXPECT_FALSE(read([&] { return viewer()->getSub()->isVisible(); }));
  EXPECT_TRUE(galleryShown());

  openIcon(0);
  EXPECT_TRUE(playedSe(E::SE_DECIDE));
  Shown s = shownCut();
  EXPECT_EQ(s.icon, 0);
  EXPECT_EQ(s.cut, 1);
  EXPECT_EQ(s.demo, -1);
  EXPECT_EQ(s.page, "") << "a cut of one page has no counter";
  EXPECT_TRUE(s.panel);
  EXPECT_FALSE(galleryShown());

  page(true);
  s = shownCut();
  EXPECT_EQ(s.icon, 1);
  EXPECT_EQ(s.cut, 0) << "cut 2's picture";
  EXPECT_EQ(s.page, "1/3");
  EXPECT_TRUE(playedSe(E::SE_CURSOR));
  page(true);
  EXPECT_EQ(shownCut().page, "2/3");
  // A quick stroke to the left is a flick: the next page.
  h.touchBegan(h.viewPointOf(700, 300));
  h.frame();
  h.touchMoved(h.viewPointOf(500, 300));
  h.frame();
  h.touchEnded(h.viewPointOf(450, 300));
  ASSERT_TRUE(run([] { return screen()->getState() == E::STATE_SLIDE_NEXT; }, 10));
  ASSERT_TRUE(stateIs(E::STATE_VIEW, 200));
  s = shownCut();
  EXPECT_EQ(s.icon, 3);
  EXPECT_EQ(s.page, "3/3");
  // The animated cut is demo row 9 on the top view, whatever its cut.
  page(true);
  s = shownCut();
  EXPECT_EQ(s.icon, 4);
  EXPECT_EQ(s.demo, E::DEMO_ROW);
  EXPECT_EQ(s.cut, -1);
  EXPECT_EQ(s.page, "");
  page(true);
  EXPECT_EQ(shownCut().icon, 0) << "on from the last wraps to the first";
  page(false);
  EXPECT_EQ(shownCut().icon, 4) << "back from the first wraps to the last";
}

TEST_F(EventcutRoad, HalfTheSceneHeightDoesNotPageAndOneUnitMoreDoes) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  openIcon(1);
  h.frames(3);
  const f32 half = read([] { return f32(sRender::get()->getPrimaryScene()->getHeight()) / 2.0f; });
  ASSERT_GT(half, 0.0f);
  drag(kFreeX - half, kFreeY, half, 8);
  h.frames(20);
  EXPECT_EQ(state(), u32(E::STATE_VIEW));
  EXPECT_TRUE(read([] { return screen()->isDragging(); }));
  EXPECT_EQ(read([] { return screen()->getCutOffset(); }), half);
  h.touchMoved(h.viewPointOf(kFreeX + 1, kFreeY));
  h.frames(2);
  EXPECT_EQ(state(), u32(E::STATE_SLIDE_PREVIOUS));
  h.touchEnded(h.viewPointOf(kFreeX + 1, kFreeY));
  ASSERT_TRUE(stateIs(E::STATE_VIEW, 200));
  EXPECT_EQ(shownCut().icon, 0);
}

TEST_F(EventcutRoad, AViewerOfNoSizeSlidesByTheLayoutsOwnDistance) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  openIcon(0);
  // A fit scale of 0 would make the slide target and the offsets infinite.
  h.onGame([&] { viewer()->setResolutionAdjustScale(5, KxVector2(0.0f, 0.0f)); });
  EXPECT_EQ(read([&] { return viewer()->getFitScale(); }), 1.0f);
  h.touchBegan(h.viewPointOf(700, 300));
  h.frame();
  h.touchMoved(h.viewPointOf(500, 300));
  h.frame();
  h.touchEnded(h.viewPointOf(450, 300));
  ASSERT_TRUE(run([] { return screen()->getState() == E::STATE_SLIDE_NEXT; }, 10));
  EXPECT_EQ(read([] { return screen()->getSlideTarget(); }), -1500);
  ASSERT_TRUE(run([] { return screen()->getState() == E::STATE_SLIDE_IN; }, 200));
  EXPECT_TRUE(std::isfinite(read([] { return screen()->getCutOffset(); })));
  ASSERT_TRUE(stateIs(E::STATE_VIEW, 200));
  EXPECT_EQ(shownCut().icon, 1);
}

TEST_F(EventcutRoad, AReleasedDragRelaxesHomeWithoutOvershootAtThreeFramesADelta) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  openIcon(0);
  h.frames(3);
  drag(kFreeX, kFreeY, 200, 4);
  h.frames(20);
  ASSERT_EQ(read([] { return screen()->getCutOffset(); }), 200.0f);
  h.setFrameRate(10);
  h.touchEnded(h.viewPointOf(kFreeX + 200, kFreeY));
  for (int i = 0; i < 20; ++i) {
    h.frame();
    const f32 o = read([] { return screen()->getCutOffset(); });
    ASSERT_GE(o, 0.0f) << "frame " << i;
    ASSERT_LE(o, 200.0f) << "frame " << i;
  }
  EXPECT_EQ(read([] { return screen()->getCutOffset(); }), 0.0f);
  EXPECT_EQ(state(), u32(E::STATE_VIEW));
  EXPECT_EQ(shownCut().icon, 0);
}

TEST_F(EventcutRoad, APressThatMovesScrollsAndAFlickAfterAPressNeverOpens) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  struct Case {
    const char* what;
    f32 dx;
    bool opens;
  };
  const Case cases[] = {{"a unit is still a tap", 1, true}, {"more than a unit scrolls", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.touchBegan(h.viewPointOf(kIconX, kIconY[0]));
    h.frames(2);
    ASSERT_EQ(state(), u32(E::STATE_PRESS));
    EXPECT_EQ(read([&] { return gallery()->getIcon(0).inst->getSequenceId(); }), G::SEQ_PRESS);
    h.touchMoved(h.viewPointOf(kIconX + c.dx, kIconY[0]));
    h.frames(2);
    h.touchEnded(h.viewPointOf(kIconX + c.dx, kIconY[0]));
    h.frames(3);
    EXPECT_EQ(state(), c.opens ? u32(E::STATE_VIEW) : u32(E::STATE_BROWSE));
    if (c.opens) {
      h.pressPad(uBackBtnGUI::PAD_BACK);
      ASSERT_TRUE(stateIs(E::STATE_BROWSE, 200));
    } else {
      EXPECT_EQ(read([&] { return gallery()->getIcon(0).inst->getSequenceId(); }), G::SEQ_NORMAL);
    }
    ASSERT_TRUE(backIdle());
  }
  // A flick that starts on an icon: the finger is lifted fast, far from
  // where it came down.
  h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
  h.touchBegan(h.viewPointOf(kIconX, kIconY[1]));
  h.frame();
  h.touchMoved(h.viewPointOf(kIconX + 150, kIconY[1]));
  h.frame();
  h.touchEnded(h.viewPointOf(kIconX + 200, kIconY[1]));
  h.frames(20);
  EXPECT_NE(state(), u32(E::STATE_VIEW));
  EXPECT_TRUE(galleryShown()) << state() << " " << read([&] { return gallery()->isShown(); });
  EXPECT_FALSE(playedSe(E::SE_DECIDE));
}

TEST_F(EventcutRoad, BackClosesTheCutThenLeavesAfterTheMusicAndTheFade) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  openIcon(0);
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(stateIs(E::STATE_CLOSED, 30));
  EXPECT_TRUE(galleryShown());
  EXPECT_FALSE(read([&] { return viewer()->getPanel()->isVisible(); }));
  EXPECT_EQ(shownCut().cut, -1);
  ASSERT_TRUE(stateIs(E::STATE_BROWSE, 200));
  ASSERT_TRUE(backIdle());
  EXPECT_FALSE(called("stopStreamFade", {0, E::BGM_NO, 400}));

  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(stateIs(E::STATE_LEAVE, 30));
  EXPECT_TRUE(called("stopStreamFade", {0, E::BGM_NO, 400}));
  // The change waits for the 8-frame fade to black.
  const u32 frames = h.runUntil([] { return !screen() || screen()->getState() == E::STATE_CHANGING; }, 60);
  EXPECT_GE(frames, 7u);
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExtraIOS::DTI); }));
  EXPECT_EQ(read([] { return X::getFrontEntry(); }), X::ENTRY_EVENT);
  EXPECT_FALSE(read([&] { return main->getUnit()->isExistEventcutGUI(); }));
  EXPECT_FALSE(read([&] { return main->getUnit()->isExistTopViewGUI(); }));
}

TEST_F(EventcutRoad, AFrameIsReadBackWhileAStillCutIsShown) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  auto count = [&](int r, int g, int b) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - r) <= 6 && std::abs(px[i + 1] - g) <= 6 && std::abs(px[i + 2] - b) <= 6) ++n;
    return n;
  };
  h.frames(3);
  EXPECT_GT(count(50, 40, 70), 0u) << "the wallpaper behind the strip";
  EXPECT_EQ(count(40, 160, 80), 0u);
  openIcon(0);
  h.frames(4);
  EXPECT_GT(count(40, 160, 80), 0u) << "cut 1's picture";
  EXPECT_EQ(count(50, 40, 70), 0u) << "the wallpaper is hidden";
}

// The viewer's polygons on the read-back frame. Its layout is laid out on
// a 960 x 640 screen and drawn 1:1, while the harness's game picture is
// far smaller, so the unit's own scale fits the layout into the picture
// first; a point of the layout then lies at rect + point x scale. (Its band,
// black at 160/255, lies over the black below the picture and is not told
// apart.)
TEST_F(EventcutRoad, TheViewersArrowsAndCounterAreReadBackWhereItsLayoutPutsThem) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  openIcon(1);  // cut 2, the first of three pages: the counter shows
  ASSERT_EQ(shownCut().page, "1/3");
  KxRect rect;
  KxVector2 scale;
  h.onGame([&] {
    rect = main->getCamera()->getGameRect();
    const rGUI* layout = viewer()->getResource();
    scale = {f32(rect.right - rect.left) / f32(layout->getScreenWidth()),
             f32(rect.bottom - rect.top) / f32(layout->getScreenHeight())};
    viewer()->mScale = KxVector3(scale.x, scale.y, 1.0f);
  });
  h.frames(3);
  s32 w = 0, ht = 0;
  std::vector<u8> px = h.readScreen(&w, &ht);
  ASSERT_GT(w, 0);
  auto at = [&](f32 x, f32 y) {
    return pixelFromTop(px, w, ht, s32(f32(rect.left) + x * scale.x), s32(f32(rect.top) + y * scale.y));
  };
  struct Point {
    const char* what;
    f32 x, y;
    int colour[3];
  };
  const Point points[] = {
      {"next arrow", 890, 320, {200, 200, 200}},
      {"previous arrow", 70, 320, {200, 200, 200}},
      {"counter's frame, left of its text", 825, 40, {30, 30, 60}},
      {"counter's mark", 930, 26, {230, 200, 60}},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(pixelNear(at(p.x, p.y), p.x, p.y, p.colour, 6));
  }
  // Closed, the viewer's panel draws nothing.
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(stateIs(E::STATE_CLOSED, 30));
  h.frames(3);
  px = h.readScreen(&w, &ht);
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_FALSE(pixelNear(at(p.x, p.y), p.x, p.y, p.colour, 6));
  }
}

// More heads than one screen holds: the strip scrolls.
class EventcutScrollRoad : public EventcutRoad {
 protected:
  void prepareFiles() override {
    EventcutRoad::prepareFiles();
    std::vector<AppParamTables::Row> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({{"num", "1"}, {"isAnime", "0"}, {"ID", i % 2 ? "1" : "2"}});
    ASSERT_TRUE(writeTable("APP_PARAM_EVENTCUT_TEST", rows));
  }
};

TEST_F(EventcutScrollRoad, TheStripStopsAHundredPastTheEndAndSpringsBack) {
  ASSERT_NO_FATAL_FAILURE(enterEvents());
  ASSERT_NO_FATAL_FAILURE(checkRubberBand());
  EXPECT_EQ(state(), u32(E::STATE_BROWSE));
}

// ---------------------------------------------------------------- movie cuts

class MoviecutRoad : public ExtrasCutsRoad {
 protected:
  bool browsing() override {
    const M* m = screen();
    return m && m->getState() == M::STATE_BROWSE;
  }
  static M* screen() { return kxCast<M>(sAppArea::get()->getCurrentArea()); }
  void enterMovies() { enter(0, &M::DTI); }
  u32 state() {
    return read([] { return screen() ? screen()->getState() : 99u; });
  }
  bool stateIs(u32 s, u32 limit = 120) {
    return run([s] { return screen() && screen()->getState() == s; }, limit);
  }
  bool playing() {
    return read([] { return screen()->getMovie() && screen()->getMovie()->isPlaying(); });
  }
  // A tap on the first icon, then until its movie plays.
  void playFirst() {
    h.tap(h.viewPointOf(kIconX, kIconY[0]));
    ASSERT_TRUE(stateIs(M::STATE_FADE_TO_MOVIE, 10));
    EXPECT_TRUE(playedSe(M::SE_DECIDE));
    EXPECT_TRUE(galleryShown()) << "shown until the fade is done";
    ASSERT_TRUE(stateIs(M::STATE_PLAYING, 30));
    EXPECT_FALSE(galleryShown());
  }
};

TEST_F(MoviecutRoad, ATouchInTheFirstNinetyFramesIsIgnoredAndTheNextOneEndsTheMovie) {
  ASSERT_NO_FATAL_FAILURE(enterMovies());
  ASSERT_NO_FATAL_FAILURE(playFirst());
  EXPECT_TRUE(playing());
  EXPECT_EQ(read([] { return screen()->getMovie()->mAnimeNo; }), 0);
  EXPECT_EQ(read([] { return screen()->getMovie()->getMoveLine(); }), sAppUnit::LINE_GUI);
  h.frames(60);
  h.touchBegan(h.viewPointOf(kFreeX, kFreeY));
  h.frames(5);
  h.touchEnded(h.viewPointOf(kFreeX, kFreeY));
  h.frames(2);
  EXPECT_EQ(state(), u32(M::STATE_PLAYING)) << "a touch before frame 90";
  EXPECT_TRUE(playing());
  ASSERT_TRUE(run([] { return screen()->getMovieTime() > M::TOUCH_GUARD_FRAMES; }, 60));
  h.touchBegan(h.viewPointOf(kFreeX, kFreeY));
  h.frames(2);
  EXPECT_EQ(state(), u32(M::STATE_ENDING));
  ASSERT_TRUE(run([&] { return !screen()->getMovie()->isExecute(); }, 60)) << "the movie's end ran";
  ASSERT_TRUE(stateIs(M::STATE_WAIT_RELEASE, 60));
  EXPECT_TRUE(galleryShown());
  // The finger that ended the movie is still down: nothing reacts.
  h.touchMoved(h.viewPointOf(kIconX, kIconY[0]));
  h.frames(10);
  EXPECT_EQ(state(), u32(M::STATE_WAIT_RELEASE));
  h.touchEnded(h.viewPointOf(kIconX, kIconY[0]));
  ASSERT_TRUE(stateIs(M::STATE_BROWSE, 10));
  EXPECT_TRUE(read([] { return sAppFlag::get()->mAnimeFlag.is(0); })) << "seen";
  // Leaving asks nothing of the music.
  ASSERT_TRUE(backIdle());
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(stateIs(M::STATE_CHANGING, 60));
  EXPECT_FALSE(anyStreamCall()) << "the screen stops no music";
  ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnExtraIOS::DTI); }));
}

class MoviecutShortRoad : public MoviecutRoad {
 protected:
  f32 playFrames() const override { return 40.0f; }
};

TEST_F(MoviecutShortRoad, AMovieThatEndsByItselfReturnsTheSameWay) {
  ASSERT_NO_FATAL_FAILURE(enterMovies());
  ASSERT_NO_FATAL_FAILURE(playFirst());
  ASSERT_TRUE(stateIs(M::STATE_FADE_BACK, 80));
  EXPECT_FALSE(galleryShown());
  ASSERT_TRUE(stateIs(M::STATE_WAIT_RELEASE, 30));
  EXPECT_TRUE(galleryShown());
  h.tap(h.viewPointOf(kFreeX, kFreeY));
  ASSERT_TRUE(stateIs(M::STATE_BROWSE, 10));
}

// Movie 0's row names no movie: the movie unit refuses it.
class MoviecutRefusedRoad : public MoviecutRoad {
 protected:
  void prepareFiles() override {
    ASSERT_TRUE(writeTable("APP_PARAM_ID_ANIME", {{{"scenario", "0"}}, {{"path", "mov01"}, {"scenario", "1"}}}));
  }
};

TEST_F(MoviecutRefusedRoad, ARefusedMovieReturnsToTheGalleryAtOnce) {
  ASSERT_NO_FATAL_FAILURE(enterMovies());
  h.tap(h.viewPointOf(kIconX, kIconY[0]));
  ASSERT_TRUE(stateIs(M::STATE_PLAYING, 30));
  EXPECT_FALSE(playing());
  EXPECT_TRUE(read([] { return screen()->getMovie()->isRefused(); }));
  ASSERT_TRUE(stateIs(M::STATE_FADE_BACK, 2));
  ASSERT_TRUE(stateIs(M::STATE_WAIT_RELEASE, 30));
}

class MoviecutScrollRoad : public MoviecutRoad {
 protected:
  u32 progress() const override { return 0x1fff; }
};

TEST_F(MoviecutScrollRoad, TheStripStopsAHundredPastTheEndAndSpringsBack) {
  ASSERT_NO_FATAL_FAILURE(enterMovies());
  ASSERT_NO_FATAL_FAILURE(checkRubberBand());
}

}  // namespace
