// GUI utilities: orientation of rectangles, offsets and scales, GUI and
// world positions mapped to screen and viewport pixels through the main
// system's orientation, the GUI system's frame start and the camera system's
// viewports, and the UTF-8 decoder.
#include "engine/gui/nGUIUtility.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "tests/engine/framework/MainSystemFixture.h"

TEST(nGUIUtility, LandscapeKindsAndFrameRates) {
  // The index is the kind. Kinds 2 and 4, the quarter turns, are landscape; 0 and 5 lie outside
  // the four turns and must answer false like kind 1.
  const bool landscape[] = {false, false, true, false, true, false};
  for (u32 kind = 0; kind < 6; ++kind) EXPECT_EQ(nGUI::isLandscape(kind), landscape[kind]) << kind;
  EXPECT_EQ(nGUI::getFrameRate(1), 30.0f);
  for (u32 mode : {0u, 2u, 7u}) EXPECT_EQ(nGUI::getFrameRate(mode), 60.0f);
}

TEST(nGUIUtility, RectanglesTurnIntoEachOrientation) {
  struct Case {
    u32 kind;
    KxRect expected;
  };
  // In a 480 by 320 space kind 2 maps left to the old top, 20, and top to 480 - 110 = 370. Kind 3
  // mirrors both axes, 480 - 110 = 370 and 320 - 70 = 250, and kind 4 takes left from 320 - 70 =
  // 250. The far edge becomes the near one, so left stays below right.
  const KxRect r(10, 20, 110, 70);
  const Case cases[] = {
      {1, r}, {0, r}, {5, r}, {2, KxRect(20, 370, 70, 470)}, {3, KxRect(370, 250, 470, 300)}, {4, KxRect(250, 10, 300, 110)},
  };
  for (const Case& c : cases) EXPECT_EQ(nGUI::rotateRect(r, c.kind, 480, 320), c.expected) << c.kind;
  // Extreme values wrap instead of overflowing.
  EXPECT_EQ(nGUI::rotateRect(KxRect(0, 0, s32(0x80000000u), 0), 3, 1, 0).left, s32(0x80000001u));
}

TEST(nGUIUtility, LandscapeTurnsTheOffsetAndSwapsTheScale) {
  struct Case {
    u32 kind;
    KxVector2 scale, offset;
  };
  // Kind 2 turns (x, y) into (-y, x), so (3, 5) becomes (-5, 3); kind 4 is the opposite turn, (y,
  // -x). A scale has no sign to turn, so its axes only trade places. Kind 3 leaves both values as
  // they are, although rotateRect does turn a rectangle for it.
  const Case cases[] = {{1, {2, 4}, {3, 5}}, {3, {2, 4}, {3, 5}}, {2, {4, 2}, {-5, 3}}, {4, {4, 2}, {5, -3}}};
  for (const Case& c : cases) {
    KxVector2 scale(2, 4), offset(3, 5);
    nGUI::rotateOffsetScale(&scale, &offset, c.kind);
    EXPECT_EQ(scale, c.scale) << c.kind;
    EXPECT_EQ(offset, c.offset) << c.kind;
  }
}

TEST(nGUIUtility, DecodesUTF8AndNeverReadsPastTheEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t available;  // bytes before the end
    s32 code;
    u32 consumed;
  };
  // Each continuation byte adds six bits: E3 81 82 gives 0x3000 + 0x40 + 2 = 0x3042. Sequences of
  // five and six bytes are accepted too. A broken or cut sequence consumes just its first byte and
  // yields that byte sign-extended, so 0xE3 gives -29 and a caller can resume at the next byte.
  const Case cases[] = {
      {"ASCII", "A", 1, 'A', 1},
      {"three bytes", "\xE3\x81\x82", 3, 0x3042, 3},
      {"two bytes", "\xC3\xA9", 2, 0xE9, 2},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600, 4},
      {"five bytes", "\xF8\x88\x80\x80\x80", 5, 0x200000, 5},
      {"six bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", 6, 0x7FFFFFFF, 6},
      {"stray continuation", "\x80", 1, -128, 1},
      {"byte FE", "\xFE", 1, -2, 1},
      {"byte FF", "\xFF", 1, -1, 1},
      {"cut by the end", "\xE3\x81\x82", 2, s32(s8(0xE3)), 1},
      {"cut by a NUL", std::string("\xE3\0\x82", 3), 3, s32(s8(0xE3)), 1},
      {"cut by a plain byte", "\xE3\x41\x82", 3, s32(s8(0xE3)), 1},
      {"six bytes cut by the end", "\xFC\x84\x80\x80\x80\x80", 5, s32(s8(0xFC)), 1},
      {"at the end", "A", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes past the end are unreadable to asan: a copy of exactly the available ones.
    std::string buffer(c.bytes.data(), c.available);
    const char* start = buffer.data();
    const char* cursor = start;
    // A value no case expects, so the test notices if the code is left unwritten, even at the end
    // of the text where 0 is due.
    s32 code = 12345;
    EXPECT_EQ(nGUI::decodeUTF8(&code, &cursor, start + c.available), c.consumed);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(cursor, start + c.consumed);
  }
  // A text walked to its end.
  const std::string text = "a\xE3\x81\x82\x80z";
  const s32 want[] = {'a', 0x3042, -128, 'z'};
  const char* cursor = text.data();
  for (s32 w : want) {
    s32 code = 0;
    // A return of 0 means no progress, so the walk stops here instead of repeating at the same
    // place. The steps are 1, 3, 1 and 1 bytes, which add up to the whole text.
    ASSERT_GT(nGUI::decodeUTF8(&code, &cursor, text.data() + text.size()), 0u);
    EXPECT_EQ(code, w);
  }
  EXPECT_EQ(cursor, text.data() + text.size());
}

// The road of the orientation: the main system's kind, the GUI system's frame start.
class nGUIUtilityFrameTest : public MainSystemTest {};

TEST_F(nGUIUtilityFrameTest, ScreenRectanglesGoBackThroughTheOrientationMatrix) {
  sGUI gui;
  struct Case {
    u32 kind;
    KxVector2 scale, offset;
    KxRect expected;
  };
  const KxRect r(10, 20, 110, 70);
  // The offset loses its fraction before the scale applies: x is (10 + 3) * 2 = 26, not 27. Under
  // kind 2 a point goes back as (y, -x), with the offset turned to (-5, 3) and the scale swapped
  // to (1, 2): left is 20 - 5 = 15 and top is (-110 + 3) * 2 = -214.
  const Case cases[] = {
      {1, {1, 1}, {0, 0}, r},
      {1, {2, 0.5f}, {3.9f, -1.5f}, KxRect(26, 9, 226, 34)},
      {2, {1, 1}, {0, 0}, KxRect(20, -110, 70, -10)},
      {2, {2, 1}, {3, 5}, KxRect(15, -214, 65, -14)},
      {4, {1, 1}, {0, 0}, KxRect(-70, 10, -20, 110)},
      {3, {1, 1}, {0, 0}, KxRect(-110, -70, -10, -20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Kinds 1 and 3 are paired with game orientation 2, kinds 2 and 4 with 1. The assert below
    // stops the test if the main system did not take the kind, since the rectangles would then be
    // checked against the wrong turn.
    mpMain->setGameOrientation(c.kind == 1 || c.kind == 3 ? 2 : 1);
    mpMain->setDeviceOrientation(c.kind);
    ASSERT_EQ(mpMain->getDeviceOrientation(), c.kind);
    // The GUI system picks up the device's kind at the start of a frame, so this must come after
    // the setters and before toScreenRect.
    gui.beginFrame();
    EXPECT_EQ(nGUI::toScreenRect(r, c.scale, c.offset), c.expected);
  }
}

TEST_F(nGUIUtilityFrameTest, TheOrientationChangeIsMarkedForOneFrame) {
  sGUI gui;
  gui.beginFrame();  // kind 1 after construction
  EXPECT_TRUE(gui.isOrientationChanged());
  gui.beginFrame();
  EXPECT_FALSE(gui.isOrientationChanged());
  mpMain->setGameOrientation(1);
  mpMain->setDeviceOrientation(2);
  gui.beginFrame();
  EXPECT_TRUE(gui.isOrientationChanged());
  // Points are row vectors here, so the rows are the images of the axes: x goes to (0, 1) and y to
  // (-1, 0), the same turn that makes (3, 5) into (-5, 3). The cosine terms may keep a tiny
  // rounding residue, hence the tolerance on the diagonal.
  const KxMatrix& m = gui.getOrientationMatrix();
  EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
  EXPECT_EQ(m.m[0][1], 1.0f);
  EXPECT_EQ(m.m[1][0], -1.0f);
  EXPECT_NEAR(m.m[1][1], 0.0f, 1e-6f);
  gui.beginFrame();
  EXPECT_FALSE(gui.isOrientationChanged());
}

TEST_F(nGUIUtilityFrameTest, WorldAndScreenPointsInViewportPixels) {
  sCamera camera;
  sCamera::Viewport* view = camera.getViewport(0);
  ASSERT_NE(view, nullptr);
  view->mRegion = KxRect(100, 50, 580, 370);
  view->mViewMatrix = KxMatrix::IDENTITY;
  view->mViewMatrix.m[3][2] = -10.0f;  // the camera 10 units back along z
  // Clip x, y as they are, z halved, w the distance in front.
  view->mProjMatrix = KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, -1, 0, 0, 0, 0);
  f32 depth = 0;
  // The point is 10 in front, so clip is (5, -2.5, -5, 10) and the divide gives (0.5, -0.25,
  // -0.5). In a region of 480 by 320, x is 1.5 / 2 * 480 = 360 and y, flipped to run down, is 1.25
  // / 2 * 320 = 200. The region's corner is not added; z carries w, and the divided depth comes
  // out through the pointer.
  const KxVector4 p = nGUI::toScreenPosition(KxVector3(5, -2.5f, 0), 0, &depth);
  EXPECT_EQ(p, KxVector4(360, 200, 10, 1));
  EXPECT_EQ(depth, -0.5f);
  EXPECT_EQ(nGUI::toScreenPosition(KxVector3(5, -2.5f, 0), 3), KxVector4());

  // The region's corner is subtracted: (120 - 100, 60 - 50). With 1 as the last argument, or with
  // viewport index 7, the point comes back unchanged.
  EXPECT_EQ(nGUI::toViewportPosition(KxPoint{120, 60}, 0, 0), (KxPoint{20, 10}));
  EXPECT_EQ(nGUI::toViewportPosition(KxPoint{120, 60}, 0, 1), (KxPoint{120, 60}));
  EXPECT_EQ(nGUI::toViewportPosition(KxPoint{120, 60}, 7, 0), (KxPoint{120, 60}));
}
