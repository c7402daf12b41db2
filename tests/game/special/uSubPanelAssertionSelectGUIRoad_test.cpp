// Spirit vision's assertion select panel in the real main system, headless,
// on the bundle's layout: the list of three rows opened at the first, the
// eleventh row ignored, the chapter markers' glows as the current chapter
// moves 1, 3, 0, the redraw rules of setChapter and setChapterForce, the
// scroll by a touch on the down arrow and its limits in the tutorials, the
// hint highlight, the list frame read back on the screen, and a layout that
// lacks the panel's instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/effect/uEffect2D.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObjMessage.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/uSpiritVision.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Panel = uSubPanelAssertionSelectGUI;

class uSubPanelAssertionSelectGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/3_mg/37_sp/ios_sp_assertion.gui", "UI/3_mg/37_sp/sp_assertion_change.gui",
                                  "gui/font/kw2font.gfd", "effect/ef000/ef000_001.e2d",
                                  "effect/sample/spark.tex", "effect/sample/spark.ean", "msg/spirit00_eng.gmd"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options o;
    o.scenario = false;
    ASSERT_TRUE(h.start(o));
  }
  Panel* add(const char* layout = nullptr) {
    Panel* p = h.onGameValue([&] {
      auto* panel = new Panel();
      if (layout) panel->setGUIPath(layout);
      return h.getMain()->getUnit()->addUnit(sAppUnit::LINE_GUI_00, panel, sAppUnit::MASK_PAUSE_GUI) ? panel
                                                                                                      : nullptr;
    });
    h.frames(2);
    return p;
  }
  bool alive(Panel* p) {
    return h.onGameValue([&] { return h.getMain()->getUnit()->countUnit(sAppUnit::LINE_GUI_00, &Panel::DTI) > 0 &&
                                      p->isAlive(); });
  }
  std::vector<s32> glows(Panel* p) {
    return h.onGameValue([&] {
      std::vector<s32> out;
      for (u32 i = 0; i < Panel::CHAPTER_NUM; ++i) out.push_back(p->getChapterMarker(i).getGlow()->getSequenceId());
      return out;
    });
  }
  std::vector<s32> states(Panel* p) {
    return h.onGameValue([&] {
      std::vector<s32> out;
      for (u32 i = 0; i < Panel::CHAPTER_NUM; ++i) out.push_back(p->getChapterMarker(i).mState);
      return out;
    });
  }
  // Group bit of each marker's fire effect, -1 without one.
  std::vector<s32> fires(Panel* p) {
    return h.onGameValue([&] {
      std::vector<s32> out;
      for (u32 i = 0; i < Panel::CHAPTER_NUM; ++i) {
        const uEffect2D* e = p->getChapterMarker(i).getFireEffect();
        out.push_back(!e ? -1 : e->getGroupFlagBit(0) ? 0 : e->getGroupFlagBit(1) ? 1 : -2);
      }
      return out;
    });
  }
  // The list frame's colour on the screen: its box's height over its width.
  f32 frameAspect() {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    s32 x0 = w, x1 = -1, y0 = ht, y1 = -1;
    for (s32 y = 0; y < ht; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* c = &px[size_t(y * w + x) * 4];
        if (std::abs(c[0] - 30) <= 8 && std::abs(c[1] - 90) <= 8 && std::abs(c[2] - 60) <= 8)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    return x1 < 0 ? 0.0f : f32(y1 - y0 + 1) / f32(x1 - x0 + 1);
  }

  ScenarioHarness h;
};

TEST_F(uSubPanelAssertionSelectGUIRoad, ThreeRowsOpenAtTheFirstAndTheMarkersFollowTheChapter) {
  Panel* p = add();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(alive(p));
  // Ten rows at most.
  h.onGame([&] {
    for (u32 i = 0; i < 11; ++i) p->addAssertion(("Row " + std::to_string(i)).c_str());
  });
  EXPECT_EQ(h.onGameValue([&] { return p->mAssertionNum; }), 10u);
  EXPECT_EQ(h.onGameValue([&] { return std::string(p->getAssertion(9)); }), "Row 9") << "the eleventh is ignored";

  h.onGame([&] {
    p->clearAssertion();
    for (const char* t : {"First", "Second", "Third"}) p->addAssertion(t);
    p->open(0, false);
  });
  ASSERT_TRUE(h.runUntil([&] { return p->isSelecting(); }, 40));
  struct Rows {
    std::vector<bool> shown;
    std::vector<u32> child;
    bool up = false, down = false;
    s32 frame = 0, list = 0;
    bool operator==(const Rows&) const = default;
  };
  const Rows rows = h.onGameValue([&] {
    Rows r;
    for (u32 i = 0; i < Panel::ROW_NUM; ++i) r.shown.push_back(p->getRowText(i)->isVisible());
    for (u32 i = 0; i < 3; ++i) r.child.push_back(p->getRowObject(i)->getChildSequenceId());
    r.up = p->getInstanceOf(Panel::INST_UP)->isVisible();
    r.down = p->getInstanceOf(Panel::INST_DOWN)->isVisible();
    r.frame = p->getInstanceOf(Panel::INST_FRAME)->getSequenceId();
    r.list = p->getInstanceOf(Panel::INST_LIST)->getSequenceId();
    return r;
  });
  EXPECT_EQ(rows, (Rows{{false, false, true, true, true}, {1, 7, 7}, false, true, 1000023, 5}));
  EXPECT_TRUE(h.onGameValue([&] { return p->getRowText(2)->getChain() != nullptr; })) << "assertion 0 in row 2";
  EXPECT_NEAR(frameAspect(), 120.0f / 220.0f, 0.05f) << "the frame of three rows";
  EXPECT_EQ(glows(p), (std::vector<s32>{10012, 10012, 10012, 10012, 10012})) << "reset by the opening";

  // 1: marker 0 passes from ahead, marker 1 becomes current.
  h.onGame([&] { p->setChapter(1); });
  h.frame();
  EXPECT_EQ(glows(p), (std::vector<s32>{1000040, 1000039, 10012, 10012, 10012}));
  EXPECT_EQ(states(p), (std::vector<s32>{2, 1, 0, 0, 0}));
  EXPECT_EQ(fires(p), (std::vector<s32>{1, 0, -1, -1, -1}));
  h.frames(12);
  EXPECT_EQ(glows(p), (std::vector<s32>{1000036, 1000038, 10012, 10012, 10012})) << "the looks that follow";

  // 3: marker 1 goes from current to passed, 2 from ahead to passed.
  h.onGame([&] { p->setChapter(3); });
  h.frame();
  EXPECT_EQ(glows(p), (std::vector<s32>{1000036, 1000035, 1000040, 1000039, 10012}));
  EXPECT_EQ(states(p), (std::vector<s32>{2, 2, 2, 1, 0}));
  h.frames(12);

  // 0: marker 0 current again, the passed ones and the current one ahead.
  h.onGame([&] { p->setChapter(0); });
  h.frame();
  EXPECT_EQ(glows(p), (std::vector<s32>{1000039, 1000043, 1000043, 1000042, 10012}));
  EXPECT_EQ(states(p), (std::vector<s32>{1, 0, 0, 0, 0}));
  EXPECT_EQ(fires(p), (std::vector<s32>{0, -1, -1, -1, -1}));
  h.frames(12);

  // The same chapter does not redraw; the forced one does.
  EXPECT_FALSE(h.onGameValue([&] {
    p->setChapter(0);
    return p->mRedraw;
  }));
  EXPECT_TRUE(h.onGameValue([&] {
    p->setChapterForce(0);
    return p->mRedraw;
  }));
  h.frame();
  EXPECT_FALSE(h.onGameValue([&] { return p->mRedraw; }));
  EXPECT_EQ(glows(p)[0], 1000038) << "the current look kept";
}

// A touch held on the down arrow scrolls one row at a time; at the last row
// the down arrow is gone and the up arrow shows.
TEST_F(uSubPanelAssertionSelectGUIRoad, TheDownArrowScrollsToTheLastRow) {
  Panel* p = add();
  ASSERT_NE(p, nullptr);
  h.onGame([&] {
    for (const char* t : {"First", "Second", "Third"}) p->addAssertion(t);
    p->open(0, false);
  });
  ASSERT_TRUE(h.runUntil([&] { return p->isSelecting(); }, 40));
  const auto at = h.pointOn([&] {
    return ScenarioHarness::HitTarget{p, p->getInstanceOf(Panel::INST_DOWN)};
  });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  ASSERT_TRUE(h.runUntil([&] { return p->mScrollPos == 2 && p->isSelecting(); }, 60));
  h.touchEnded(at);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return p->mScrollPos; }), 2u);
  EXPECT_EQ(h.onGameValue([&] { return p->mScrollDir; }), 1);
  EXPECT_TRUE(h.onGameValue([&] { return p->getInstanceOf(Panel::INST_UP)->isVisible(); }));
  EXPECT_FALSE(h.onGameValue([&] { return p->getInstanceOf(Panel::INST_DOWN)->isVisible(); }));
  EXPECT_EQ(h.onGameValue([&] { return p->getRowObject(2)->getChildSequenceId(); }), 1u);
}

// The arrows in the tutorials: none scrolls up, tutorial 2 scrolls down
// only until row 2, any other tutorial not at all.
TEST_F(uSubPanelAssertionSelectGUIRoad, TutorialsLimitTheArrows) {
  Panel* p = add();
  ASSERT_NE(p, nullptr);
  h.onGame([] { sAppUnit::get()->createSpiritVision(); });
  h.frames(2);
  struct Case {
    const char* name;
    s32 tutorial;
    u32 down, up;  // the row after holding the down arrow, then the up arrow
  };
  const Case cases[] = {{"no tutorial", -1, 4, 0}, {"tutorial 2", 2, 2, 2}, {"tutorial 0", 0, 0, 0}};
  auto hold = [&](u32 arrow) {
    const auto at = h.pointOn([&] { return ScenarioHarness::HitTarget{p, p->getInstanceOf(arrow)}; });
    if (at[0] < 0.0f) return;  // hidden
    h.touchBegan(at);
    h.frames(60);
    h.touchEnded(at);
    h.frames(2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision)->mTutorialNo = c.tutorial;
      p->clearAssertion();
      for (const char* t : {"1", "2", "3", "4", "5"}) p->addAssertion(t);
      p->open(0, false);
    });
    ASSERT_TRUE(h.runUntil([&] { return p->isSelecting(); }, 40));
    hold(Panel::INST_DOWN);
    EXPECT_EQ(h.onGameValue([&] { return p->mScrollPos; }), c.down);
    hold(Panel::INST_UP);
    EXPECT_EQ(h.onGameValue([&] { return p->mScrollPos; }), c.up);
  }
}

// The hint button's highlight comes 50 frames after the list opened, or at
// once when asked for now, and only once.
TEST_F(uSubPanelAssertionSelectGUIRoad, TheHintHighlightComesOnceAfterFiftyFrames) {
  Panel* p = add();
  ASSERT_NE(p, nullptr);
  h.onGame([&] {
    p->addAssertion("1");
    p->mHintEnable = true;
    p->open(0, false);
  });
  ASSERT_TRUE(h.runUntil([&] { return p->isSelecting(); }, 40));
  const u32 frames = h.runUntil([&] { return p->mHintDone; }, 80);
  EXPECT_GE(frames, 48u);
  EXPECT_LE(frames, 51u);
  // Opened again, the highlight does not come back; asked for now, it does.
  h.onGame([&] { p->open(0, false); });
  ASSERT_TRUE(h.runUntil([&] { return p->isSelecting(); }, 40));
  h.frames(60);
  EXPECT_EQ(h.onGameValue([&] { return p->mHintTimer; }), Panel::HINT_FRAMES) << "no second count";
  h.onGame([&] { p->mHintNow = true; });
  h.frame();
  EXPECT_FALSE(h.onGameValue([&] { return p->mHintNow; }));
}

// A layout without the panel's instances: printed, and the panel goes.
TEST_F(uSubPanelAssertionSelectGUIRoad, ALayoutWithoutItsInstancesKillsThePanel) {
  Panel* p = add("UI\\3_mg\\37_sp\\sp_assertion_change");
  ASSERT_NE(p, nullptr);
  h.frames(3);
  EXPECT_EQ(h.onGameValue([&] { return h.getMain()->getUnit()->countUnit(sAppUnit::LINE_GUI_00, &Panel::DTI); }), 0u);
}

// The spirit vision unit fills its panel with the texts of the segment's
// assertions and opens it at the kept selection.
TEST_F(uSubPanelAssertionSelectGUIRoad, TheUnitFillsThePanelWithItsAssertions) {
  Panel* p = add();
  ASSERT_NE(p, nullptr);
  h.onGame([] { sAppUnit::get()->createSpiritVision(); });
  h.frames(2);
  const u32 listed = h.onGameValue([&] {
    uSpiritVision* v = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
    v->setAssertionPanel(p);
    v->setSegment(0);
    v->openAssertionPanel();
    return v->getAssertionMgr().mAssertionNum;
  });
  ASSERT_GT(listed, 0u);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return p->mAssertionNum; }), listed);
  for (u32 i = 0; i < listed; ++i)
    EXPECT_NE(h.onGameValue([&] { return std::string(p->getAssertion(i)); }), "") << i;
  EXPECT_FALSE(h.onGameValue([&] { return p->mHintEnable; })) << "no hint without two failures";
}

}  // namespace
