// The manual end to end in the real main system, headless and held
// sideways: the bundle's manual layout, page textures and interface texts,
// touches through the headless view, the back button decided by a touch or
// the pad's cancel button, and the frames read back to see which half of
// which texture the viewer shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/uIOSManualGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "platform/ios/iOSAppDelegate.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

std::vector<std::string> bundleFiles() {
  std::vector<std::string> files = {
      "UI/6_i/63_manual/ios_manual.gui", "msg/iOS_UI_eng.gmd",
      "system/texture/NullWhite.tex",    "gui/font/kw2font.gfd",
      "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
      "UI/0_system/03_panel/ios_sys_panel00.gui", "msg/UI_eng.gmd",  // the common back button
  };
  for (int n = 1; n <= 9; ++n)
    files.push_back("UI/6_i/63_manual/tex/ios_manual0" + std::to_string(n) + "_eng_NOMIP.tex");
  return files;
}

// The halves' colours of the bundle's page textures 01-09 (data/textures.txt).
struct Halves {
  int left[3], right[3];
};
const Halves kTexture[10] = {
    {},
    {{200, 40, 40}, {40, 200, 40}},   {{40, 40, 200}, {200, 200, 40}}, {{200, 40, 200}, {40, 200, 200}},
    {{240, 140, 20}, {20, 140, 240}}, {{140, 20, 240}, {20, 240, 140}}, {{240, 20, 140}, {140, 240, 20}},
    {{120, 60, 20}, {20, 60, 120}},   {{60, 120, 20}, {20, 120, 60}},   {{120, 20, 60}, {60, 20, 120}},
};

// On the 480 x 320 view a layout unit is a point. The topics are drawn at
// half size about (240, 150); the page and the arrows stand at y 170.
constexpr f32 kPanelX = 240;
f32 panelY(u32 topic) { return 150.0f + 0.5f * uIOSManualGUI::TOPICS[topic].panelY; }
constexpr f32 kArrowY = 170, kPrevX = 24, kNextX = 456;
constexpr f32 kPageY = 170;
constexpr f32 kLong = 320;
// Where the frames are read: on the page, right of its centre, clear of the arrows.
constexpr f32 kLookX = 300;

class ManualRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(bundleFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    // Held sideways, as the game is played.
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    delegate.setDeviceOrientation(3);
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      main->getUnit()->createBackBtnGUI();
      main->getUnit()->createIOSManualGUI();
    });
    h.frames(2);
    ASSERT_NE(read([&] { return manual(); }), nullptr);
  }
  void TearDown() override { iOSAppDelegate::setFrameworkAppDelegate(nullptr); }

  uIOSManualGUI* manual() const { return main->getUnit()->getIOSManualGUI().get(); }
  uIOSWallpaperGUI* wallpaper() const {
    sAppUnit* units = main->getUnit();
    return units->isExistIOSWallpaperGUI() ? units->getIOSWallpaperGUI().get() : nullptr;
  }
  uBackBtnGUI* back() const { return main->getUnit()->getBackBtnGUI().get(); }

  void open(bool keepWallpaper = false) {
    h.onGame([&] { manual()->open(keepWallpaper, false); });
    h.frames(6);  // the back button has opened
  }
  // Held sideways, the view's points turn a quarter: a point of the game's
  // screen (x, y) is the view's (320 - y, x).
  void touchBegan(f32 x, f32 y) { h.touchBegan(kLong - y, x); }
  void touchMoved(f32 x, f32 y) { h.touchMoved(kLong - y, x); }
  void touchEnded(f32 x, f32 y) { h.touchEnded(kLong - y, x); }
  void tap(f32 x, f32 y) {
    touchBegan(x, y);
    h.frames(2);
    touchEnded(x, y);
    h.frames(2);
  }
  // From the topic list into the viewer of `topic`; false when it did not open.
  bool chooseTopic(u32 topic) {
    tap(kPanelX, panelY(topic));
    return read([&] { return manual()->isPageViewer() && manual()->getTopic() == topic && manual()->getPage() == 0; });
  }
  bool settled(u32 limit = 30) {
    return h.runUntil([&] { return manual()->isPageViewer() && !manual()->isDragging(); }, limit) < limit;
  }
  // The back button decided with the pad's cancel button.
  void pressBack() {
    h.pressPad(1);
    h.frames(2);
  }
  f32 rate() { return read([&] { return manual()->getRate(); }); }
  u32 page() { return read([&] { return manual()->getPage(); }); }

  // A drag from x0 to x1 at the page's height in `steps` moves a frame apart;
  // the finger stays down.
  void drag(f32 x0, f32 x1, u32 steps) {
    touchBegan(x0, kPageY);
    h.frames(1);
    for (u32 i = 1; i <= steps; ++i) {
      touchMoved(x0 + (x1 - x0) * f32(i) / f32(steps), kPageY);
      h.frames(1);
    }
  }

  // What the page shows, a few frames on (the screen shows
  // the frames recorded before it).
  ::testing::AssertionResult shows(const int want[3]) {
    h.frames(3);
    s32 w = 0, hgt = 0;
    const std::vector<u8> px = h.readScreen(&w, &hgt);
    if (px.empty()) return ::testing::AssertionFailure() << "no screen";
    // The buffer stays upright: the game's (x, y) is its pixel (320 - y, x).
    const s32 x = s32(kLong - kPageY), y = s32(kLookX);
    return kxtest::pixelNear(kxtest::pixelFromTop(px, w, hgt, x, y), x, y, want, 6);
  }

  iOSAppDelegate delegate;
  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(ManualRoad, OpensOverTheTitleWallpaperAndTurnsPagesByDragAndFlick) {
  open();
  EXPECT_TRUE(read([&] { return manual()->isTopicList() && manual()->isShown(); }));
  EXPECT_EQ(read([&] { return manual()->getPriority(); }), 260u);
  EXPECT_EQ(read([&] { return wallpaper() ? wallpaper()->getWallpaper() : -1; }), 0);
  EXPECT_EQ(read([&] { return wallpaper() ? wallpaper()->getPriority() : 0u; }), 259u);
  EXPECT_TRUE(read([&] { return wallpaper() && wallpaper()->isShown(); }));

  ASSERT_TRUE(chooseTopic(1));
  EXPECT_TRUE(shows(kTexture[2].left));

  // More than half a page to the left: the page turns with the finger down.
  drag(400, 100, 6);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);
  EXPECT_TRUE(read([] { return sAppTouch::getCurrentBuffer()->mOn != 0; })) << "the finger is still down";
  EXPECT_TRUE(shows(kTexture[2].right));
  touchEnded(100, kPageY);
  h.frames(2);
  EXPECT_EQ(page(), 1u);

  // A short slow drag springs back from either side.
  for (const f32 to : {200.0f, 280.0f}) {
    SCOPED_TRACE(to);
    drag(240, to, 20);
    const f32 held = rate();
    EXPECT_NEAR(held, (to - 240.0f) / 480.0f, 0.005f) << "the page follows the finger";
    // Each frame keeps a fifth of the way left to the centre.
    touchEnded(to, kPageY);
    h.frames(1);
    const f32 first = rate();
    h.frames(1);
    EXPECT_NEAR(rate(), 0.2f * first, 1e-5f);
    EXPECT_NE(first, 0.0f);
    EXPECT_TRUE(settled());
    EXPECT_EQ(page(), 1u);
    EXPECT_EQ(rate(), 0.0f);
  }
  EXPECT_TRUE(shows(kTexture[2].right));

  // A quick short drag is a flick: it turns either way.
  drag(300, 250, 2);
  touchEnded(250, kPageY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 2u);
  EXPECT_TRUE(shows(kTexture[3].left));
  drag(200, 250, 2);
  touchEnded(250, kPageY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);
}

// A caller may open the manual in the frame it creates it: its first update
// shows the topic list, not a closed manual.
TEST_F(ManualRoad, OpenedInTheFrameItIsCreated) {
  h.onGame([&] { main->getUnit()->deleteIOSManualGUI(); });
  h.frames(2);
  h.onGame([&] {
    main->getUnit()->createIOSManualGUI();
    manual()->open(false, false);
  });
  h.frames(6);
  EXPECT_TRUE(read([&] { return manual()->isTopicList() && manual()->isShown(); }));
  EXPECT_TRUE(read([&] { return manual()->mpObjHeading && manual()->mpObjHeading->getChain() != nullptr; }));
  EXPECT_EQ(read([&] { return wallpaper()->getPriority(); }), 259u);
  ASSERT_TRUE(chooseTopic(3));
  EXPECT_TRUE(shows(kTexture[6].left));
}

TEST_F(ManualRoad, TheEndsOfATopicBlockTheDragAndOnePageHasNoArrows) {
  open();
  ASSERT_TRUE(chooseTopic(0));
  auto arrows = [&] {
    return read([&] {
      return std::pair{manual()->mArrow[0].mpInst->getSequenceId(), manual()->mArrow[1].mpInst->getSequenceId()};
    });
  };
  EXPECT_EQ(arrows(), (std::pair{s32(uIOSManualGUI::SEQ_HIDDEN), s32(uIOSManualGUI::SEQ_NORMAL)}));
  // Page 0 does not move to the right; the last page not to the left.
  drag(100, 400, 6);
  EXPECT_EQ(rate(), 0.0f);
  touchEnded(400, kPageY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 0u);
  tap(kNextX, kArrowY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);
  EXPECT_EQ(arrows(), (std::pair{s32(uIOSManualGUI::SEQ_NORMAL), s32(uIOSManualGUI::SEQ_HIDDEN)}));
  drag(400, 100, 6);
  EXPECT_EQ(rate(), 0.0f);
  touchEnded(100, kPageY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);

  pressBack();
  ASSERT_TRUE(read([&] { return manual()->isTopicList(); }));
  h.frames(4);
  ASSERT_TRUE(chooseTopic(4));
  EXPECT_EQ(arrows(), (std::pair{s32(uIOSManualGUI::SEQ_HIDDEN), s32(uIOSManualGUI::SEQ_HIDDEN)}));
  for (const f32 to : {100.0f, 400.0f}) {
    drag(240, to, 6);
    EXPECT_EQ(rate(), 0.0f);
    touchEnded(to, kPageY);
    EXPECT_TRUE(settled());
  }
  EXPECT_EQ(page(), 0u);
  EXPECT_TRUE(shows(kTexture[9].right));
}

TEST_F(ManualRoad, PagesComeFromTheirTexturesHalves) {
  struct Case {
    u32 topic, page, texture;
    bool right;
  };
  // Global pages 6 and 7 (texture 08), 12 and 17 (texture 09).
  const Case cases[] = {{1, 4, 8, false}, {1, 5, 8, true}, {2, 4, 9, false}, {4, 0, 9, true}, {0, 1, 1, true}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "topic " << c.topic << " page " << c.page);
    ASSERT_TRUE(chooseTopic(c.topic));
    for (u32 p = 0; p < c.page; ++p) {
      tap(kNextX, kArrowY);
      ASSERT_TRUE(settled());
    }
    ASSERT_EQ(page(), c.page);
    EXPECT_TRUE(shows(c.right ? kTexture[c.texture].right : kTexture[c.texture].left));
    pressBack();
    ASSERT_TRUE(read([&] { return manual()->isTopicList(); }));
    h.frames(4);
  }
}

TEST_F(ManualRoad, TheBackButtonReturnsToTheTopicsThenClosesOnceItHasClosed) {
  open();
  ASSERT_TRUE(chooseTopic(2));
  // Touched and let go where the button's own hit test takes touches.
  const auto at = h.pointOn([&] { return ScenarioHarness::HitTarget{back(), back()->mpInstBtn}; });
  ASSERT_GE(at[0], 0.0f) << "no point of the view lands on the back button";
  h.touchBegan(at);
  h.frames(3);
  EXPECT_EQ(read([&] { return back()->mRno; }), u32(uBackBtnGUI::STEP_PRESSED));
  EXPECT_TRUE(read([&] { return manual()->isPageViewer(); })) << "held, not yet decided";
  h.touchEnded(at);
  h.frames(3);
  EXPECT_TRUE(read([&] { return manual()->isTopicList() && manual()->isShown(); }));
  h.frames(4);
  pressBack();
  EXPECT_TRUE(read([&] { return manual()->isClosingWait(); }));
  EXPECT_FALSE(read([&] { return manual()->isShown() || wallpaper()->isShown(); }));
  EXPECT_LT(h.runUntil([&] { return !manual()->isOpen(); }, 20), 20u);
  EXPECT_EQ(read([&] { return back()->mRno; }), u32(uBackBtnGUI::STEP_IDLE));
}

TEST_F(ManualRoad, KeepingTheWallpaperLeavesItsChoiceAndClosesAtOnce) {
  h.onGame([&] {
    main->getUnit()->createIOSWallpaperGUI();
    wallpaper()->setWallpaper(4);
  });
  open(true);
  EXPECT_EQ(read([&] { return wallpaper()->getWallpaper(); }), 4);
  EXPECT_EQ(read([&] { return wallpaper()->getPriority(); }), 259u);
  pressBack();
  EXPECT_FALSE(read([&] { return manual()->isOpen(); }));
  EXPECT_NE(read([&] { return back()->mRno; }), u32(uBackBtnGUI::STEP_IDLE)) << "not waited for";
  EXPECT_FALSE(read([&] { return wallpaper()->isShown(); }));
}

// An arrow under the finger holds its pressed look; the page turns, with the
// cursor sound, once the finger lifts. Choosing a topic plays the decide sound.
TEST_F(ManualRoad, AHeldArrowTurnsThePageWhenTheFingerLifts) {
  auto played = [&](s32 number) {
    return read([&] {
      for (const kxtest::SoundCall& c : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == number) return true;
      return false;
    });
  };
  open();
  h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
  ASSERT_TRUE(chooseTopic(1));
  EXPECT_TRUE(played(1));
  h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
  touchBegan(kNextX, kArrowY);
  h.frames(4);
  EXPECT_EQ(read([&] { return manual()->mArrow[uIOSManualGUI::ARROW_NEXT].mpInst->getSequenceId(); }),
            s32(uIOSManualGUI::SEQ_DECIDED));
  EXPECT_TRUE(read([&] { return manual()->isPageViewer() && manual()->getPage() == 0; }));
  EXPECT_FALSE(played(0));
  touchEnded(kNextX, kArrowY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);
  EXPECT_TRUE(played(0));
  EXPECT_EQ(read([&] { return manual()->mArrow[uIOSManualGUI::ARROW_NEXT].mpInst->getSequenceId(); }),
            s32(uIOSManualGUI::SEQ_NORMAL));
  EXPECT_TRUE(shows(kTexture[2].right));
}

// Image objects without a texture rectangle have no page width: the page
// does not follow the finger, and the arrows still turn the pages.
TEST_F(ManualRoad, PagesWithoutAWidthTurnByTheArrowsOnly) {
  open();
  h.onGame([&] {
    for (uIOSManualGUI::cImage& i : manual()->mImage) i.mpObj->setTextureRect(KxFloat4{{0, 0, 0, 0}});
  });
  ASSERT_TRUE(chooseTopic(1));
  drag(400, 100, 6);
  EXPECT_EQ(read([&] { return manual()->mImage[manual()->getCurrentImage()].getPositionX(); }), 0.0f);
  touchEnded(100, kPageY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 0u);
  for (u32 want : {1u, 2u}) {
    tap(kNextX, kArrowY);
    EXPECT_TRUE(settled());
    EXPECT_EQ(page(), want);
    EXPECT_EQ(rate(), 0.0f);
  }
  tap(kPrevX, kArrowY);
  EXPECT_TRUE(settled());
  EXPECT_EQ(page(), 1u);
}

// A page path longer than the copy holds is refused whole (a copy without
// its bound overruns the buffer: the address sanitiser's build sees it), and
// the image keeps the texture it shows.
TEST_F(ManualRoad, APagePathThatDoesNotFitIsRefused) {
  const std::string path = "UI\\6_i\\63_manual\\tex\\" + std::string(uIOSManualGUI::PAGE_PATH_SIZE, 'x') + "_jpn_NOMIP";
  open();
  ASSERT_TRUE(chooseTopic(1));
  struct Result {
    bool ok;
    const void* before;
    const void* after;
    KxFloat4 rectBefore, rectAfter;
  };
  const Result r = read([&] {
    uIOSManualGUI* m = manual();
    uIOSManualGUI::cImage& image = m->mImage[m->getCurrentImage()];
    const u32 slot = image.mpObj->getTextureId();
    Result out{};
    out.before = m->getResource()->getTexture(slot)->mpTexture;
    out.rectBefore = image.mpObj->getTextureRect();
    out.ok = image.setPage(m, path.c_str(), true, false);
    out.after = m->getResource()->getTexture(slot)->mpTexture;
    out.rectAfter = image.mpObj->getTextureRect();
    return out;
  });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.after, r.before);
  EXPECT_TRUE(r.rectAfter == r.rectBefore);
  EXPECT_TRUE(shows(kTexture[2].left));
}

// A page whose heading the file lacks shows the topic's fallback below an
// empty heading; without the fallback too both stay empty.
TEST_F(ManualRoad, AMissingHeadingFallsBackToTheTopicsSubHeading) {
  struct Case {
    const char* name;
    u32 messages;  // 0: the bundle's file
    u32 page;      // of topic 1: page 0 has heading 38, page 2 heading 83
    bool heading, sub;
  };
  const Case cases[] = {
      {"the bundle's", 0, 0, true, false}, {"the bundle's", 0, 2, true, false}, {"54 messages", 54, 2, false, true},
      {"54 messages", 54, 0, true, false}, {"50 messages", 50, 2, false, false},
  };
  for (u32 n : {50u, 54u})
    ASSERT_TRUE(h.writeUserFile("nativeIOS/msg/ui_" + std::to_string(n) + ".gmd",
                                commongui::messages("iOS_UI", "m", n)));
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " page " << c.page);
    h.onGame([&] {
      uIOSManualGUI* m = manual();
      sResource* manager = sResource::get();
      manager->releaseResource(m->mpMsg);
      const std::string path = c.messages ? "msg\\ui_" + std::to_string(c.messages) : "msg\\iOS_UI_eng";
      m->mpMsg = static_cast<rGUIMessage*>(
          manager->requestResource(&rGUIMessage::DTI, path.c_str(), sResource::REQUEST_NOW));
    });
    ASSERT_NE(read([&] { return manual()->mpMsg; }), nullptr);
    ASSERT_TRUE(chooseTopic(1));
    for (u32 p = 0; p < c.page; ++p) {
      tap(kNextX, kArrowY);
      ASSERT_TRUE(settled());
    }
    h.frames(2);
    // A message object keeps a text's elements; a cleared one has none.
    EXPECT_EQ(read([&] { return manual()->mpObjHeading->getChain() != nullptr; }), c.heading);
    EXPECT_EQ(read([&] { return manual()->mpObjSubHeading->getChain() != nullptr; }), c.sub);
    pressBack();
    ASSERT_TRUE(read([&] { return manual()->isTopicList(); }));
    h.frames(4);
  }
}

}  // namespace
