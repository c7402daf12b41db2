// Spirit vision's GUIs: the walls of the main GUI as a table of moves, and
// in the real main system headless on Mesa the bundle's layouts: the senses
// GUI of kind 0 at the frame of the spirit vision movie, its hit test by
// touches over overlapping hit areas, the main GUI's walls and rectangle
// from its layout and its cover read back from the screen, and the GUIs
// made by class only.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/cGUIObjSenseParam.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritBGGUI.h"
#include "game/special/uSpiritMainGUI.h"
#include "game/special/uSpiritSenseCursorGUI.h"
#include "game/special/uSpiritSensesGUI.h"
#include "game/special/uSpiritVisualSightGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using V = KxVector2;

// ------------------------------------------------------------------ walls

struct WallCase {
  const char* name;
  std::vector<V> points;
  V p, q, want;
};

class SpiritWalls : public ::testing::TestWithParam<WallCase> {};

TEST_P(SpiritWalls, AMoveEndsWhereTheWallsLetIt) {
  const WallCase& c = GetParam();
  uSpiritMainGUI gui;
  gui.setWalls(c.points.data(), u32(c.points.size()));
  gui.setRect(0.0f, 0.0f, 7.0f, 100.0f);
  const V got = gui.clampMove(c.p, c.q);
  EXPECT_FLOAT_EQ(got.x, c.want.x) << c.name;
  EXPECT_FLOAT_EQ(got.y, c.want.y) << c.name;
  EXPECT_EQ(gui.isPathFree(c.p, c.q), got == c.q) << c.name;
}

// The square (10, 10)-(90, 90), clockwise on the screen: normals inside.
const std::vector<V> kSquare = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};

INSTANTIATE_TEST_SUITE_P(
    Table, SpiritWalls,
    ::testing::Values(
        WallCase{"no walls accept every move", {}, {50, 50}, {500, -300}, {500, -300}},
        WallCase{"inside the square", kSquare, {50, 50}, {60, 70}, {60, 70}},
        // Out through the right wall: onto it, a quarter unit inside.
        WallCase{"against a wall", kSquare, {50, 50}, {120, 50}, {89.75f, 50}},
        WallCase{"along a wall", kSquare, {20, 10}, {80, 10}, {80, 10}},
        // Out past the corner: onto the bottom wall's end, then off the right wall.
        WallCase{"past a corner", kSquare, {80, 50}, {95, 120}, {89.75f, 89.75f}},
        // Two points: one open wall, no closing segment back along it.
        WallCase{"one open wall", {{10, 10}, {90, 10}}, {50, 30}, {50, -20}, {50, 10.25f}},
        WallCase{"one open wall from behind", {{10, 10}, {90, 10}}, {50, -20}, {50, 30}, {50, 30}},
        // Each correction lands across another wall: after four the move
        // goes back to its start, kept inside the rectangle (x at most 7).
        WallCase{"four corrections", {{5, 8}, {10, 9}, {8, 4}}, {8, 6}, {8, 8}, {7, 6}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(SpiritWallSegments, DirectionNormalAndTheWallsTheyMake) {
  cSpiritAdjustSegment s;
  EXPECT_EQ(s.mLength, 0.0f) << "all zero when new";
  s.set({10, 10}, {10, 40});
  EXPECT_EQ(s.mDirection, V(0, 1));
  EXPECT_EQ(s.mNormal, V(-1, 0));
  EXPECT_EQ(s.mLength, 30.0f);
  // Shorter than the float epsilon: the raw delta is the direction.
  s.set({0, 0}, {5e-8f, 0});
  EXPECT_EQ(s.mDirection, V(5e-8f, 0));
  // End points on the other's line count as meeting.
  EXPECT_TRUE(cSpiritAdjustSegment::isIntersect({0, 0}, {10, 0}, {10, -5}, {10, 5}));
  EXPECT_FALSE(cSpiritAdjustSegment::isIntersect({0, 0}, {9, 0}, {10, -5}, {10, 5}));

  uSpiritMainGUI gui;
  const std::vector<V> three = {{0, 0}, {10, 0}, {10, 10}};
  gui.setWalls(three.data(), 3);
  EXPECT_EQ(gui.getWallNum(), 3u) << "three points close";
  EXPECT_EQ(gui.getWall(2).mEnd, V(0, 0));
  gui.setWalls(three.data(), 2);
  EXPECT_EQ(gui.getWallNum(), 1u) << "two points stay open";
  // Two equal points make no wall of length 0 to project onto.
  const std::vector<V> doubled = {{0, 0}, {10, 0}, {10, 0}, {10, 10}};
  gui.setWalls(doubled.data(), 4);
  EXPECT_EQ(gui.getWallNum(), 3u);
  for (u32 i = 0; i < gui.getWallNum(); ++i) EXPECT_GT(gui.getWall(i).mLength, 0.0f) << i;
}

// ------------------------------------------------------------------ on the main system

class uSpiritGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;  // the bundle as shipped
    ASSERT_TRUE(h.start(o));
  }
  template <class T>
  T* add(T* unit, u32 line = sAppUnit::LINE_GUI_01) {
    T* u = h.onGameValue(
        [&] { return h.getMain()->getUnit()->addUnit(line, unit, sAppUnit::MASK_PAUSE_GUI) ? unit : nullptr; });
    h.frames(2);
    return u;
  }
  uSpiritSensesGUI* senses(u32 kind, const char* label = nullptr) {
    auto* g = new uSpiritSensesGUI;
    g->setKind(kind);
    g->setLabel(label);
    return add(g);
  }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // The touch system's position while a finger is down at a view point.
  KxPoint touchAt(const std::array<f32, 2>& at) {
    h.touchBegan(at);
    h.frames(1);
    const KxPoint p = read([] {
      const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
      return t ? KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)} : KxPoint{-1, -1};
    });
    h.touchEnded(at);
    h.frames(2);
    return p;
  }
  // Pixels of the movie's red colour field on the screen.
  u32 fieldPixels() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - 200) < 40 && std::abs(px[i + 1] - 40) < 40 && std::abs(px[i + 2] - 40) < 40) ++n;
    return n;
  }

  ScenarioHarness h;
};

TEST_F(uSpiritGUIRoad, TheSensesOfAKindFollowTheMovieFrame) {
  uMovieSpiritualism* movie = add(new uMovieSpiritualism, sAppUnit::LINE_ETC);
  ASSERT_NE(movie, nullptr);
  uSpiritSensesGUI* g = senses(0, "wait");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(read([&] { return std::string(g->getGUIPath()); }), "UI\\3_mg\\37_sp\\sp_image00");
  EXPECT_EQ(read([&] { return g->getPriority(); }), uSpiritSensesGUI::PRIORITY);
  EXPECT_EQ(read([&] { return g->getDrawView(); }), uSpiritSensesGUI::DRAW_VIEW);
  for (u32 i = 0; i < 3; ++i) EXPECT_NE(read([&] { return g->getSense(i).mpInstance; }), nullptr) << i;
  EXPECT_EQ(read([&] { return g->getSense(3).mpInstance; }), nullptr);
  // The param objects carry the layout's values through their properties.
  EXPECT_EQ(read([&] { return s32(g->getSense(1).mpParam->getSenseKind()); }), 3);
  EXPECT_EQ(read([&] { return s32(g->getSense(2).mpParam->getSenseWaveKind()); }), 2);
  EXPECT_TRUE(read([&] { return g->isHitVisible(0, 1); }));
  EXPECT_FALSE(read([&] { return g->isHitVisible(0, 2); })) << "icon 0 has no hit02";
  EXPECT_FALSE(read([&] { return g->isHitVisible(0, 3); })) << "hidden";
  EXPECT_FALSE(read([&] { return g->isHitVisible(16, 0); }));
  EXPECT_EQ(read([&] { return g->getSensePosition(1).x; }), 360.0f);
  EXPECT_EQ(read([&] { return g->getSensePosition(16); }), KxVector3::ZERO);

  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(h.waitUntil([&] { return movie->isReallyPlaying(); }, 600));
  // As the spirit vision unit's third pass hands it on, frame by frame.
  u32 moved = 0, last = 0;
  for (u32 i = 0; i < 20; ++i) {
    const f32 frame = read([&] {
      g->setFrame(f32(movie->getFrame()));
      return g->getFrame();
    });
    h.frames(1);
    for (u32 s = 0; s < 3; ++s)
      EXPECT_EQ(read([&] { return g->getSense(s).mpInstance->getFrame(); }), frame) << "icon " << s;
    if (u32(frame) != last) ++moved, last = u32(frame);
  }
  EXPECT_GE(moved, 10u) << "the movie's frame moves on";
}

TEST_F(uSpiritGUIRoad, AHitGoesToTheHigherPriorityThenTheLowerIcon) {
  uSpiritSensesGUI* g = senses(0);
  ASSERT_NE(g, nullptr);
  auto area = [&](u32 icon, u32 hit) {
    return [=](KxPoint p) {
      return g->checkHitInstanceObject(g->getSense(icon).mpInstance, g->getSense(icon).mpHit[hit], p);
    };
  };
  struct Case {
    const char* name;
    std::function<bool(KxPoint)> where;
    cSenseTag::Data want;
  };
  const Case cases[] = {
      {"hit01 over hit00 of icon 0", area(0, 1), {0, 1, 0, 1}},
      {"icon 0 over icon 1",
       [&](KxPoint p) { return area(0, 0)(p) && area(1, 0)(p) && !area(0, 1)(p); },
       {0, 0, 0, 1}},
      {"icon 1 alone", [&](KxPoint p) { return area(1, 0)(p) && !area(0, 0)(p); }, {1, 0, 3, 0}},
      {"icon 2's hit02", area(2, 2), {2, 2, 5, 2}},
  };
  for (const Case& c : cases) {
    const std::array<f32, 2> at = h.pointWhere(c.where);
    ASSERT_GE(at[0], 0.0f) << c.name;
    const KxPoint p = touchAt(at);
    EXPECT_EQ(read([&] { return g->hitTest(p); }), c.want) << c.name;
  }
  const KxPoint nowhere = touchAt(h.viewPointOf(1000.0f, 600.0f));
  EXPECT_EQ(read([&] { return g->hitTest(nowhere); }), (cSenseTag::Data{-1, 0, -1, 0}));
}

TEST_F(uSpiritGUIRoad, AKindPastSixOrWithoutAGUINameShowsNoSenses) {
  uSpiritSensesGUI* past = senses(7);
  EXPECT_TRUE(read([&] { return past == nullptr || past->getBeFlag() != cUnit::STATE_ACTIVE; }));
  uSpiritSensesGUI* five = senses(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(read([&] { return five->getResource(); }), nullptr) << "kind 5 has no GUI name";
  EXPECT_EQ(read([&] { return five->hitTest(KxPoint{0, 0}); }), (cSenseTag::Data{-1, 0, -1, 0}));
}

TEST_F(uSpiritGUIRoad, TheMainGUIKeepsTheCursorInsideAndCoversThePicture) {
  uSpiritMainGUI* g = add(new uSpiritMainGUI);
  ASSERT_NE(g, nullptr);
  // The walls are in the game viewport's pixels, where the cursor moves.
  f32 sw = 0.0f, sh = 0.0f;
  h.onGame([&] { sw = h.getMain()->getViewportWidth(), sh = h.getMain()->getViewportHeight(); });
  const f32 sx = sw / 1066.0f, sy = sh / 640.0f;
  EXPECT_EQ(read([&] { return g->getWallNum(); }), 4u) << "four corners close the polygon";
  EXPECT_EQ(read([&] { return g->getWall(0).mStart; }), V(200.0f * sw / 1066.0f, 50.0f * sh / 640.0f));
  EXPECT_EQ(read([&] { return g->getWall(3).mEnd; }), V(200.0f * sw / 1066.0f, 50.0f * sh / 640.0f));
  // The picture (195, 45, 675 x 422 in the layout) in the same pixels.
  const std::vector<f32> rect = read([&] { return std::vector<f32>(g->getRect(), g->getRect() + 4); });
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_FLOAT_EQ(rect[0], 195.0f * sx);
  EXPECT_FLOAT_EQ(rect[1], 45.0f * sy);
  EXPECT_FLOAT_EQ(rect[2], 870.0f * sx - 1.0f);
  EXPECT_FLOAT_EQ(rect[3], 467.0f * sy - 1.0f);
  EXPECT_FALSE(read([&] {
    cGUIObject* o = uAppGUI::getObject<cGUIObject>(g->getInstance(14u), 2);
    return o && o->isVisible();
  })) << "the guide is hidden";
  // A move out through the right wall stays a quarter unit inside it.
  const V mid(500.0f * sx, 250.0f * sy);
  const V out = read([&] { return g->clampMove(mid, V(1000.0f * sx, 250.0f * sy)); });
  EXPECT_FLOAT_EQ(out.x, 865.0f * sx - 0.25f);
  EXPECT_FALSE(read([&] { return g->isPathFree(mid, V(1000.0f * sx, 250.0f * sy)); }));
  EXPECT_TRUE(read([&] { return g->isPathFree(mid, V(600.0f * sx, 300.0f * sy)); }));
  // Walls that bounce a move four times send it back to its start, kept in
  // the picture: left of the picture it lands on the picture's left edge,
  // in pixels as the walls are (not at layout unit 195).
  h.onGame([&] {
    const V bounce[] = {{17, 22}, {22, 23}, {20, 18}};
    g->setWalls(bounce, 3);
  });
  const V back = read([&] { return g->clampMove(V(20, 20), V(20, 22)); });
  EXPECT_FLOAT_EQ(back.x, 195.0f * sx);
  EXPECT_FLOAT_EQ(back.y, std::max(45.0f * sy, 20.0f));

  // Its fader: line 6, pass 2, priority 10, shown with the GUI.
  uPrimFader* f = read([&] { return g->getFader(); });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read([&] { return f->getMoveLine(); }), uSpiritMainGUI::FADER_LINE);
  EXPECT_EQ(read([&] { return f->mDrawPass; }), 2);
  EXPECT_EQ(read([&] { return f->mPriority; }), 10u);
  h.onGame([&] { g->setShown(true); });
  EXPECT_TRUE(read([&] { return g->isShown() && f->isShown(); }));
  h.onGame([&] { g->setShown(false); });
  EXPECT_FALSE(read([&] { return g->isShown() || f->isShown(); }));
  h.onGame([&] { g->setShown(true); });

  // The movie under the frame, in the scene's viewport as a game screen shows it.
  h.onGame([&] { sAppCamera::get()->setCamera(nullptr); });
  uMovieSpiritualism* movie = add(new uMovieSpiritualism, sAppUnit::LINE_ETC);
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getShownIndex() >= 0; }, 600));
  h.onGame([&] { movie->pause(); });
  h.frames(3);
  const u32 before = fieldPixels();
  EXPECT_GT(before, 1000u) << "the movie's colour field shows";
  h.onGame([&] { g->fadeCover(0.0f); });
  h.frames(3);
  EXPECT_FALSE(read([&] { return g->isFadeBusy(); })) << "at once";
  EXPECT_LT(fieldPixels(), before / 10) << "darkened";
  h.onGame([&] { g->fadeUncover(10.0f); });
  h.frames(1);
  EXPECT_TRUE(read([&] { return g->isFadeBusy(); }));
  h.frames(14);
  EXPECT_EQ(fieldPixels(), before);

  // Killed, it takes its fader along.
  h.onGame([&] { g->kill(); });
  h.frames(3);
  EXPECT_EQ(read([&] { return h.getMain()->getUnit()->countUnit(6, &uPrimFader::DTI); }), 0u);
}

TEST_F(uSpiritGUIRoad, ALayoutWithoutWallsAcceptsEveryMoveInsideTheScreen) {
  auto* g = new uSpiritMainGUI;
  g->setGUIPath("UI\\3_mg\\37_sp\\sp_image00");  // no walls, no picture, no guide: printed
  ASSERT_NE(add(g), nullptr);
  EXPECT_EQ(read([&] { return g->getWallNum(); }), 0u);
  EXPECT_EQ(read([&] { return g->clampMove(V(10, 10), V(-500, 9000)); }), V(-500, 9000));
  f32 sw = 0.0f, sh = 0.0f;
  h.onGame([&] { sw = h.getMain()->getViewportWidth(), sh = h.getMain()->getViewportHeight(); });
  const std::vector<f32> rect = read([&] { return std::vector<f32>(g->getRect(), g->getRect() + 4); });
  EXPECT_EQ(rect, (std::vector<f32>{0.0f, 0.0f, sw - 1.0f, sh - 1.0f}));
}

TEST_F(uSpiritGUIRoad, TheGUIsMadeByClassOnly) {
  for (const char* name : {"uSpiritBGGUI", "uSpiritSenseCursorGUI", "uSpiritVisualSightGUI", "uSpiritMainGUI",
                           "uSpiritSensesGUI", "cSpiritSenses", "cSpiritAdjustSegment", "cGUIObjSenseParam"})
    EXPECT_NE(KxDTI::findByName(name), nullptr) << name;
  uSpiritBGGUI* bg = add(new uSpiritBGGUI);
  ASSERT_NE(bg, nullptr);
  EXPECT_NE(read([&] { return bg->getResource(); }), nullptr);
  auto* cursor = kxCast<uSpiritSenseCursorGUI>(KxDTI::findByName("uSpiritSenseCursorGUI")->newInstance());
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(add(cursor), nullptr);
  EXPECT_EQ(read([&] { return cursor->getPriority(); }), uSpiritSenseCursorGUI::PRIORITY);
  EXPECT_FALSE(read([&] { return cursor->isShown(); }));
  // Without its layout the sight has neither instance and goes.
  auto* sight = kxCast<uSpiritVisualSightGUI>(KxDTI::findByName("uSpiritVisualSightGUI")->newInstance());
  ASSERT_NE(sight, nullptr);
  add(sight);
  EXPECT_NE(read([&] { return sight->getBeFlag(); }), u32(cUnit::STATE_ACTIVE));
}

}  // namespace
