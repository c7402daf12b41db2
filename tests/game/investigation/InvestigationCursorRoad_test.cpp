// The investigation cursor and the front touch layer in the real main
// system on Mesa, held landscape, with the bundle's two layouts: the script
// starts the examination, the controller resumes it, and the player drags,
// taps and presses the view arrows while the frames are read back. Then the
// cursor's own cases and faults through the same controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/framework/sAppTouch.h"
#include "engine/framework/sPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIUtility.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/investigation/ExamineCamera.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Cursor = uInvestigationPointGUI;
using Front = uInvestigationFrontGUI;

constexpr u32 kDone = 1;
constexpr s32 kMissNo = 9;
// The pointing square's colour at rest in the layout.
constexpr std::array<int, 3> kSquare = {255, 220, 0};

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("examine").command(311, {kMissNo}).command(20, {3, kDone}).text("e");
  return s;
}

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
Cursor* cursor() { return inv()->mpCursor.get(); }
Front* front() { return inv()->mpFrontGUI.get(); }

struct Pos {
  f32 x, y;
};

class InvestigationCursorRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/invest_sub.gui",
                                  "system/texture/NullWhite.tex", "UI/3_mg/34_insight/insight_sub.gui"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
  }
  // The examination started by the script, with `before` applied to the
  // controller before it resumes, up to the front GUI taking input.
  void examine(const std::function<void()>& before = {}) {
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
    h.onGame([&] {
      if (before) before();
      inv()->resumeMode();
    });
    ASSERT_LT(h.runUntil([] { return front()->mState == Front::STATE_MAIN && !inv()->mIsStartPending; }, 60), 60u);
    ASSERT_NE(h.onGameValue([] { return cursor()->getPointerInstance(); }), nullptr);
  }
  // The screen's long and short sides in pixels, x along the long one.
  f32 screenLong() {
    return h.onGameValue([] { return f32(std::max(sAppCamera::get()->mScreenWidth, sAppCamera::get()->mScreenHeight)); });
  }
  f32 screenShort() {
    return h.onGameValue([] { return f32(std::min(sAppCamera::get()->mScreenWidth, sAppCamera::get()->mScreenHeight)); });
  }
  Pos cursorPos() {
    return h.onGameValue([] { return Pos{cursor()->getPositionX(), cursor()->getPositionY()}; });
  }
  Pos lookPoint() {
    return h.onGameValue([] { return Pos{cursor()->mViewX, cursor()->mViewY}; });
  }
  Pos touchPos() {
    return h.onGameValue([] {
      const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
      return Pos{t->mCurrent.x, t->mCurrent.y};
    });
  }
  s32 arrow(cGUIInstAnimation* Front::*which) {
    return h.onGameValue([&] { return (front()->*which)->getSequenceId(); });
  }
  // The middle of the pointing square's pixels in the player's view, from
  // the next frame (a frame's picture is shown at the tick after it), in the
  // GUI viewport's pixels; (-1, -1) without any.
  Pos squareOnScreen() {
    h.frame();
    const KxPoint corner = h.onGameValue([] { return nGUI::toViewportPosition(KxPoint{0, 0}, 2, 0); });
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    f64 sx = 0, sy = 0;
    u32 n = 0;
    for (s32 y = 0; y < ht; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (std::abs(p[0] - kSquare[0]) <= 8 && std::abs(p[1] - kSquare[1]) <= 8 && std::abs(p[2] - kSquare[2]) <= 8) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    return n ? Pos{f32(sx / n) + f32(corner.x), f32(sy / n) + f32(corner.y)} : Pos{-1.0f, -1.0f};
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationCursorRoad, ADragMovesTheCursorAndItsPictureByTheTouchMovement) {
  examine();
  const Pos start = cursorPos();
  const Pos look0 = lookPoint();
  const Pos seen0 = squareOnScreen();
  ASSERT_GE(seen0.x, 0.0f) << "the cursor is drawn";
  // The square's offset and size scale with the picture, so its middle
  // stands a few pixels from the pointer on a screen wider than 5:3.
  EXPECT_NEAR(seen0.x, start.x, 6.0f) << "the square stands at the cursor";
  EXPECT_NEAR(seen0.y, start.y, 6.0f);

  h.touchBegan(h.viewPointOf(start.x - 200.0f, start.y + 100.0f));
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return front()->isDragging(); }));
  EXPECT_EQ(h.onGameValue([] { return front()->mpTouchInst->getSequenceId(); }), Front::TOUCH_DRAGGING);
  const Pos t0 = touchPos(), c0 = cursorPos();
  h.touchMoved(h.viewPointOf(start.x - 120.0f, start.y + 60.0f));
  // The touch system copies the touch after the units have moved: the
  // cursor takes a frame's movement in the frame after.
  h.frames(2);
  const Pos t1 = touchPos(), c1 = cursorPos();
  ASSERT_NE(t1.x, t0.x);
  EXPECT_EQ(c1.x - c0.x, std::trunc(t1.x - t0.x));
  EXPECT_EQ(c1.y - c0.y, std::trunc(t1.y - t0.y));
  const Pos look1 = lookPoint();
  EXPECT_EQ(look1.x - look0.x, 2.0f * (c1.x - c0.x)) << "the look point moves twice as far";
  EXPECT_EQ(look1.y - look0.y, 2.0f * (c1.y - c0.y));
  const Pos seen1 = squareOnScreen();
  EXPECT_NEAR(seen1.x - seen0.x, c1.x - start.x, 2.0f) << "the picture follows";
  EXPECT_NEAR(seen1.y - seen0.y, c1.y - start.y, 2.0f);

  // Let go: the averaged movement coasts on until it has decayed.
  h.touchEnded(h.viewPointOf(start.x - 120.0f, start.y + 60.0f));
  EXPECT_LT(h.runUntil([] { return front()->mState == Front::STATE_MAIN; }, 30), 30u);
  const Pos end = cursorPos();
  EXPECT_GE(end.x, c1.x) << "coasting goes on in the drag's direction";
  EXPECT_EQ(h.onGameValue([] { return front()->mpTouchInst->getSequenceId(); }), Front::TOUCH_NORMAL);
}

TEST_F(InvestigationCursorRoad, ALargeDragKeepsTheSquareOnTheScreenAndTheLookPointAtTheEdge) {
  examine();
  const f32 w = screenLong(), ht = screenShort();
  const Pos start = cursorPos();
  h.touchBegan(h.viewPointOf(4.0f, 4.0f));
  h.frames(2);
  h.touchMoved(h.viewPointOf(w - 4.0f, ht - 4.0f));
  h.frames(2);
  h.onGame([&] {
    const cGUIObjPolygon* square = cursor()->getHitObject();
    const f32 scale = cursor()->getPointerInstance()->getScaleX();
    const f32 right = cursor()->getPositionX() + square->getPositionX() + std::trunc(square->getSize().v[0] * scale);
    const f32 bottom = cursor()->getPositionY() + square->getPositionY() + std::trunc(square->getSize().v[1] * scale);
    EXPECT_EQ(right, w) << "the square's right edge on the screen's";
    EXPECT_EQ(bottom, ht);
    EXPECT_EQ(cursor()->mViewX, w) << "the look point stops at the edge itself";
    EXPECT_EQ(cursor()->mViewY, ht);
  });
  EXPECT_GT(cursorPos().x, start.x);
  h.touchEnded(h.viewPointOf(w - 4.0f, ht - 4.0f));
  h.frames(10);
}

TEST_F(InvestigationCursorRoad, ATapElsewhereGlidesInHalfStepsAndSnaps) {
  examine();
  const Pos start = cursorPos();
  h.touchBegan(h.viewPointOf(start.x + 300.0f, start.y - 120.0f));
  h.frames(2);
  h.touchEnded(h.viewPointOf(start.x + 300.0f, start.y - 120.0f));
  ASSERT_LT(h.runUntil([] { return front()->mGliding; }, 5), 5u);
  std::vector<f32> left;  // the distance still to go, frame by frame
  Pos target{};
  for (int i = 0; i < 20; ++i) {
    h.frame();
    target = h.onGameValue([] { return Pos{front()->mGlideTarget.x, front()->mGlideTarget.y}; });
    const Pos c = cursorPos();
    left.push_back(std::hypot(target.x - c.x, target.y - c.y));
    if (h.onGameValue([] { return !front()->mGliding; })) break;
  }
  EXPECT_NEAR(target.x, start.x + 300.0f, 2.0f) << "the glide goes to the tap";
  EXPECT_NEAR(target.y, start.y - 120.0f, 2.0f);
  ASSERT_GE(left.size(), 4u);
  for (size_t i = 1; i + 1 < left.size(); ++i) EXPECT_NEAR(left[i], left[i - 1] / 2.0f, 3.0f) << "half steps";
  // The glide snaps onto the tap within 4 pixels; the cursor, whose moves
  // are whole pixels, ends within what the truncations left behind.
  h.onGame([] {
    EXPECT_EQ(front()->mGlidePos.x, front()->mGlideTarget.x);
    EXPECT_EQ(front()->mGlidePos.y, front()->mGlideTarget.y);
  });
  EXPECT_LE(left.back(), 8.0f);
  EXPECT_LT(h.runUntil([] { return front()->mState == Front::STATE_MAIN; }, 5), 5u);
  EXPECT_EQ(h.onGameValue([] { return inv()->mEndCount; }), 0u) << "no decide";
}

TEST_F(InvestigationCursorRoad, ATapOnTheCursorDecidesAndTheCloseThenShowsTheDisabledLooks) {
  // A forward view: the motion view at its start, no layout camera.
  examine([] {
    inv()->mLayoutType = 1;
    inv()->mIsMotionView = 1;
  });
  EXPECT_EQ(arrow(&Front::mpFwdArrow), Front::ARROW_IDLE);
  const auto on = h.pointWhere([](KxPoint p) {
    return cursor()->checkHitInstanceObject(cursor()->mpCursorInst, cursor()->mpTouchObj, p);
  });
  ASSERT_GE(on[0], 0.0f);
  h.tap(on);
  h.onGame([] {
    EXPECT_EQ(inv()->mEndCount, 1u);
    EXPECT_EQ(inv()->mIsDecided, 1);
    EXPECT_TRUE(front()->mCursorTapped);
    EXPECT_EQ(cursor()->mpCursorInst->getSequenceId(), Cursor::SEQ_DECIDE);
    front()->close(false);
    EXPECT_EQ(front()->mpFwdArrow->getSequenceId(), Front::ARROW_CLOSE_DISABLED);
  });
  EXPECT_LT(h.runUntil([] { return !cursor()->isShown(); }, 30), 30u) << "the decide ends hidden";
  EXPECT_EQ(h.onGameValue([] { return cursor()->mpCursorInst->getSequenceId(); }), Cursor::SEQ_HIDDEN);
  EXPECT_LT(h.runUntil([] { return !front()->isShown(); }, 30), 30u) << "the close ends the flow";
  EXPECT_EQ(h.onGameValue([] { return front()->getFlowId(); }), Front::FLOW_REST);
}

TEST_F(InvestigationCursorRoad, TheArrowsShowWhereAViewIsAndTheForwardPressMovesTheView) {
  examine();
  EXPECT_EQ(arrow(&Front::mpFwdArrow), Front::ARROW_HIDDEN) << "no view either way";
  EXPECT_EQ(arrow(&Front::mpBackArrow), Front::ARROW_HIDDEN);
  // A layout camera at the start of its one view.
  ASSERT_NE(h.onGameValue([] { return kxtest::ExamineCamera::start(kxtest::ExamineCamera::makeList(1, 8)); }), nullptr);
  h.onGame([] {
    inv()->mLayoutType = 1;
    inv()->mIsMotionView = 1;
    inv()->addView(0);
  });
  EXPECT_LT(h.runUntil([] { return front()->mpFwdArrow->getSequenceId() == Front::ARROW_IDLE; }, 20), 20u)
      << "the forward arrow appears";
  EXPECT_EQ(arrow(&Front::mpBackArrow), Front::ARROW_DISABLED) << "the motion view shows the back arrow disabled";

  // With a view history open the pad's view buttons do nothing.
  h.onGame([] { inv()->mViewHistoryDepth = 0; });
  for (u32 button : {11u, 13u}) {
    h.holdPad(button, true);
    h.frames(2);
    h.holdPad(button, false);
    h.frame();
    EXPECT_FALSE(h.onGameValue([] { return inv()->isCameraMoveRoutine(); })) << button;
    EXPECT_EQ(arrow(&Front::mpFwdArrow), Front::ARROW_IDLE) << "an available arrow keeps its look";
  }
  h.onGame([] { inv()->mViewHistoryDepth = -1; });

  const auto onArrow = h.pointOn([] { return ScenarioHarness::HitTarget{front(), front()->mpFwdArrow}; });
  ASSERT_GE(onArrow[0], 0.0f);
  h.touchBegan(onArrow);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return front()->mState; }), Front::STATE_ARROW_PRESS);
  EXPECT_EQ(arrow(&Front::mpFwdArrow), Front::ARROW_PRESSED);
  h.touchEnded(onArrow);
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return inv()->isCameraMoveRoutine(); })) << "the controller's view move runs";
  EXPECT_EQ(h.onGameValue([] { return front()->mState; }), Front::STATE_ARROW_WAIT);
  EXPECT_LT(h.runUntil([] { return front()->mState == Front::STATE_MAIN; }, 20), 20u);
  EXPECT_EQ(arrow(&Front::mpFwdArrow), Front::ARROW_RELEASED);
}

// A stick bit with no stick length gives no direction; a stick that has one
// moves 20 pixels along it (y grows upwards on the stick).
TEST_F(InvestigationCursorRoad, TheStickMovesAlongItsDirectionAndAStillStickMovesNothing) {
  examine();
  const struct {
    s32 lx, ly;
    f32 dx, dy;
  } cases[] = {{0, 0, 0, 0}, {32767, 0, 20, 0}, {0, 32767, 0, -20}, {32000, -32000, 14, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lx << ", " << c.ly);
    h.onGame([&] {
      const f32 x = cursor()->getPositionX(), y = cursor()->getPositionY();
      sPad::Pad& pad = sPad::get()->getPad();
      pad.On |= sPad::STICK_RIGHT;
      pad.Lx = c.lx;
      pad.Ly = c.ly;
      front()->move();
      EXPECT_TRUE(std::isfinite(cursor()->getPositionX()) && std::isfinite(cursor()->getPositionY()));
      EXPECT_EQ(cursor()->getPositionX() - x, c.dx);
      EXPECT_EQ(cursor()->getPositionY() - y, c.dy);
      pad.On &= ~u32(sPad::STICK_RIGHT);
      pad.Lx = pad.Ly = 0;
    });
  }
}

// ---- the cursor's own cases ----

TEST_F(InvestigationCursorRoad, TheCursorsCases) {
  examine();
  const f32 w = screenLong(), ht = screenShort();
  h.onGame([&] {
    Cursor* c = cursor();
    EXPECT_EQ(c->getPriority(), Cursor::PRIORITY);
    // Open again while shown: it stays where it is.
    c->setPositionX(100.0f);
    c->setPositionY(90.0f);
    c->open();
    EXPECT_EQ(c->getPositionX(), 100.0f);
    EXPECT_EQ(c->getPositionY(), 90.0f);

    // The clamp by mode: the square's size (15 by 15 in the fingerprint
    // mode) and the bottom strip of the point-outs.
    const cGUIObjPolygon* square = c->getHitObject();
    const f32 ox = square->getPositionX(), oy = square->getPositionY();
    const f32 ex = std::trunc(square->getSize().v[0]), ey = std::trunc(square->getSize().v[1]);
    const f32 strip = std::trunc(ht - Cursor::fromLayoutY(Cursor::BOTTOM_STRIP));
    const struct {
      const char* name;
      s32 mode;
      f32 ex, ey, bottom;
    } modes[] = {
        {"examine", Inv::MODE_EXAMINE, ex, ey, ht},
        {"point-out", Inv::MODE_POINT_OUT, ex, ey, strip},
        {"demo point-out", Inv::MODE_POINT_OUT_PICTURE, ex, ey, strip},
        {"fingerprint", Inv::MODE_FINGERPRINT, 15.0f, 15.0f, ht},
    };
    for (const auto& m : modes) {
      SCOPED_TRACE(m.name);
      inv()->mMode = m.mode;
      c->setPositionX(w / 2);
      c->setPositionY(ht / 2);
      c->moveBy(5000.0f, 5000.0f);
      EXPECT_EQ(c->getPositionX(), w - m.ex - ox);
      EXPECT_EQ(c->getPositionY(), m.bottom - m.ey - oy);
      EXPECT_EQ(c->mViewY, m.bottom);
      c->moveBy(-5000.0f, -5000.0f);
      EXPECT_EQ(c->getPositionX(), -ox);
      EXPECT_EQ(c->getPositionY(), -oy);
      EXPECT_EQ(c->mViewX, 0.0f);
      EXPECT_EQ(c->mViewY, 0.0f);
    }
    inv()->mMode = Inv::MODE_EXAMINE;

    // Bounds given by the caller; the look point moves once as far while
    // system flag 6 is set.
    c->setPositionX(200.0f);
    c->setPositionY(200.0f);
    c->mViewX = c->mViewY = 200.0f;
    const KxRect box{150, 150, 300, 300};
    c->moveBy(-10.7f, 3.9f, &box);
    EXPECT_EQ(c->getPositionX(), 190.0f) << "deltas are truncated";
    EXPECT_EQ(c->getPositionY(), 203.0f);
    EXPECT_EQ(c->mViewX, 180.0f);
    EXPECT_EQ(c->mViewY, 206.0f);
    sAppFlag::get()->onFlag(0, Cursor::SYS_FLAG_VIEW_TURN);
    c->moveBy(10.0f, 0.0f, &box);
    EXPECT_EQ(c->mViewX, 190.0f);
    sAppFlag::get()->offFlag(0, Cursor::SYS_FLAG_VIEW_TURN);

    // Conversions of the reference screen.
    EXPECT_FLOAT_EQ(Cursor::fromLayoutX(533.0f), w / 2);
    EXPECT_FLOAT_EQ(Cursor::toLayoutY(ht), 640.0f);

    // Looks: a region look, then the idle one.
    c->setLook(1);
    EXPECT_EQ(c->mpCursorInst->getSequenceId(), Cursor::SEQ_LOOK + 1);
    c->setNormalLook();
    EXPECT_EQ(c->mpCursorInst->getSequenceId(), Cursor::SEQ_IDLE);
  });
  // The per-frame scale of the picture and the 60 by 60 square.
  h.frame();
  h.onGame([&] {
    const Cursor* c = cursor();
    const f32 sx = std::max(w, ht) / 1066.0f, sy = std::min(w, ht) / 640.0f;
    EXPECT_FLOAT_EQ(c->mpCursorInst->getScaleX(), sx);
    EXPECT_FLOAT_EQ(c->mpCursorInst->getScaleY(), sy);
    EXPECT_FLOAT_EQ(c->getHitObject()->getSize().v[0], 60.0f * sx);
    EXPECT_FLOAT_EQ(c->getHitObject()->getSize().v[1], 60.0f * sy);
    EXPECT_TRUE(c->mIdleReached) << "the idle look's first event";
  });
}

TEST_F(InvestigationCursorRoad, ACloseDuringADecideLetsTheDecideEndIt) {
  examine();
  h.onGame([] {
    cursor()->decide();
    cursor()->close();
    EXPECT_TRUE(cursor()->isShown()) << "the decide runs on";
    EXPECT_EQ(cursor()->mpCursorInst->getSequenceId(), Cursor::SEQ_DECIDE);
    EXPECT_TRUE(cursor()->isBusy());
    EXPECT_TRUE(inv()->isBusy());
  });
  EXPECT_LT(h.runUntil([] { return cursor()->mState == Cursor::STATE_IDLE; }, 30), 30u);
  EXPECT_FALSE(h.onGameValue([] { return cursor()->isShown(); })) << "hidden once the decide has ended";
  // Opened again in the examination once placed, it first waits for the
  // camera's turn back, which without a motion camera ends at once.
  h.onGame([] {
    inv()->mIsStartPending = 0;
    cursor()->open();
    EXPECT_EQ(cursor()->mState, Cursor::STATE_ROTATE_BACK);
    EXPECT_FALSE(cursor()->isShown());
  });
  h.frame();
  h.onGame([] {
    EXPECT_EQ(cursor()->mState, Cursor::STATE_IDLE);
    EXPECT_TRUE(cursor()->isShown()) << "the front GUI is shown";
    EXPECT_EQ(cursor()->mpCursorInst->getSequenceId(), Cursor::SEQ_IDLE);
  });
}

// Without a dusting pad the dust decide has nothing to wait for: it ends,
// and neither the cursor nor the controller stays busy.
TEST_F(InvestigationCursorRoad, ADustDecideWithoutAPadEndsAtOnce) {
  examine();
  h.onGame([] {
    inv()->mMode = Inv::MODE_FINGERPRINT;
    inv()->mIsPointerMode = 0;
    inv()->mpEvidenceCursor->decide();
  });
  h.frame();
  h.onGame([] {
    EXPECT_EQ(inv()->mpEvidenceCursor->mState, Cursor::STATE_IDLE);
    EXPECT_FALSE(inv()->mpEvidenceCursor->mIdleReached);
    EXPECT_FALSE(inv()->mpEvidenceCursor->isBusy());
    EXPECT_FALSE(inv()->isBusy());
    inv()->mMode = Inv::MODE_EXAMINE;
  });
}

// A cursor made through the registry has no controller and a layout that
// lacks its parts leaves them null: both open, move and close.
TEST_F(InvestigationCursorRoad, ACursorWithoutControllerOrPartsStillWorks) {
  Cursor* made = h.onGameValue([] {
    return kxCast<Cursor>(sAppUnit::get()->createUnit(&Cursor::DTI, sAppUnit::LINE_GUI_01, 0));
  });
  ASSERT_NE(made, nullptr);
  Cursor* bare = h.onGameValue([] {
    auto* c = new Cursor(inv());
    c->setGUIPath("UI\\3_mg\\34_insight\\insight_sub");
    return sAppUnit::get()->addUnit(c, sAppUnit::LINE_GUI_01, 0) ? c : nullptr;
  });
  ASSERT_NE(bare, nullptr);
  h.frames(2);
  h.onGame([&] {
    EXPECT_EQ(made->mpController, nullptr);
    EXPECT_NE(made->getPointerInstance(), nullptr);
    EXPECT_EQ(bare->getPointerInstance(), nullptr);
    EXPECT_EQ(bare->getHitObject(), nullptr);
    for (Cursor* c : {made, bare}) {
      c->open();
      EXPECT_TRUE(c->isShown());
      c->resetPosition();
      c->moveBy(30.0f, -20.0f);
      c->decide();
      c->close();
      EXPECT_FALSE(c->isTouchOnCursor());
    }
    EXPECT_EQ(made->getPositionX() - made->mViewX, 30.0f - 60.0f) << "it moved, the look point twice as far";
    EXPECT_EQ(bare->getPositionX(), 0.0f);
  });
  h.frames(10);
  h.onGame([&] {
    EXPECT_FALSE(made->isBusy());
    made->kill();
    bare->kill();
  });
  h.frames(3);
}

}  // namespace
