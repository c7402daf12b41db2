// The text-cut layers of the scenario's text-cut unit in the real main
// system, with the bundle's text-cut layout: the texts go into the
// language's message objects, the page sequence follows the title, and a
// small start zooms in by 60 % of the distance left each frame (no more on
// a long frame), the frame's tint following the zoom.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gui/cGUIObjMessage.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/script/uTextcutGUI.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

class TextcutLayerRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/2_doc/23_txtcut/txtcut.gui", "system/texture/NullWhite.tex",
                                  "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
                                  "gui/font/kw2font_01_BM_NOMIP.tex"}));
    // The game lays texts out in its own font slots: the bundle's font in the English one.
    ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    ScriptFixture s("sce01");
    s.label("start").text("A").command(23).page();
    const u32 row = h.addScript(s);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
    ASSERT_TRUE(h.waitAtPageEnd(0));
  }
  static uTextcutGUIImpl* layer(s32 n) {
    const uTextcutGUI* t = sAppUnit::findSlot<uTextcutGUI>(sAppUnit::SLOT_TextcutGUI);
    return t ? t->getLayerUnit(n) : nullptr;
  }
  std::string text(const cGUIObjMessage* o) {
    return h.onGameValue([&] { return titletest::textOf(o); });
  }

  ScenarioHarness h;
};

TEST_F(TextcutLayerRoad, TextsGoIntoTheLanguagesObjects) {
  ASSERT_TRUE(h.onGameValue([] { return layer(0) && layer(1) && layer(1)->getPage(); }));
  EXPECT_EQ(h.onGameValue([] { return layer(0)->getPriority(); }), 0u);
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getPriority(); }), uTextcutGUIImpl::UPPER_PRIORITY);
  EXPECT_FALSE(h.onGameValue([] { return layer(1)->isShown(); }));
  cGUIObjMessage* title = h.onGameValue([] { return layer(1)->getTitleObject(); });
  cGUIObjMessage* body = h.onGameValue([] { return layer(1)->getBodyObject(); });
  ASSERT_NE(title, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(h.onGameValue([&] { return title->getId(); }), uTextcutGUIImpl::TITLE_OBJECT_OTHER);
  EXPECT_EQ(h.onGameValue([&] { return body->getId(); }), uTextcutGUIImpl::BODY_OBJECT_OTHER);

  h.onGame([] { layer(1)->setText("Letter", "Note"); });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getPage()->getSequenceId(); }), s32(uTextcutGUIImpl::SEQ_TITLED));
  EXPECT_EQ(text(title), "Note");
  EXPECT_EQ(text(body), "Letter");
  // Without a title the plain page plays and the title keeps its text;
  // without a body the body is cleared.
  h.onGame([] { layer(1)->setText(nullptr, nullptr); });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getPage()->getSequenceId(); }), s32(uTextcutGUIImpl::SEQ_UNTITLED));
  EXPECT_EQ(text(title), "Note");
  EXPECT_EQ(text(body), "");

  h.onGame([] { layer(1)->setPositionX(1200); });
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getPage()->getPositionX(); }), 1200.0f);
  h.onGame([] { layer(1)->hide(); });
  EXPECT_FALSE(h.onGameValue([] { return layer(1)->isShown(); }));
}

TEST_F(TextcutLayerRoad, ASmallStartZoomsInAndALongFrameMovesNoFurther) {
  // A plain show is at full size at once.
  h.onGame([] { layer(1)->show(false); });
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getZoom(); }), 1.0f);
  h.frame();
  EXPECT_EQ(h.onGameValue([] { return layer(1)->getZoom(); }), 1.0f);

  for (u32 rate : {30u, 10u}) {
    SCOPED_TRACE(rate);
    h.setFrameRate(rate);
    h.frame();
    h.onGame([] { layer(1)->show(true); });
    EXPECT_FLOAT_EQ(h.onGameValue([] { return layer(1)->getZoom(); }), uTextcutGUIImpl::SMALL_ZOOM);
    f32 zoom = uTextcutGUIImpl::SMALL_ZOOM;
    int frames = 0;
    while (zoom < 1.0f && frames < 20) {
      h.frame();
      ++frames;
      const f32 delta = h.onGameValue([] { return layer(1)->getDeltaTime(); });
      f32 want = zoom + (1.0f - zoom) * std::min(delta, 1.0f) * 0.6f;
      if (want > 0.99f) want = 1.0f;
      const f32 got = h.onGameValue([] { return layer(1)->getZoom(); });
      EXPECT_NEAR(got, want, 1e-5f) << "frame " << frames << " delta " << delta;
      zoom = got;
      // The frame's tint and the page's scale follow.
      EXPECT_EQ(h.onGameValue([] { return layer(1)->getFrame()->getColorScaleForProperty().x; }), zoom);
      EXPECT_EQ(h.onGameValue([] { return layer(1)->getPage()->getScaleX(); }), zoom);
    }
    EXPECT_EQ(frames, 5) << "a small start reaches full size on the fifth frame";
  }
  h.setFrameRate(30);
}

}  // namespace
