// The pad system: the virtual pad's layout, the masks and their repeat on the
// main system's millisecond timer, the combined directions, and the virtual
// pad read back from the view in gesture set 2.
#include "engine/framework/sPad.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include "tests/engine/framework/InputFixture.h"

namespace {

// The pad isn't built in the set-up, because tests such as those of the layout must first choose
// the device type and view size. Each test calls makePad() or feedPad() when its conditions are in
// place.
class sPadTest : public InputTest {
 protected:
  void TearDown() override {
    delete mpPad;
    InputTest::TearDown();
  }
  sPad* makePad() {
    // The old pad goes first, so two never exist at once; sPad::get() hands out a single instance.
    // On the first call the pointer is null and the delete does nothing.
    delete mpPad;
    mpPad = new sPad;
    return mpPad;
  }
  // A pad fed from outside through its raw bits word.
  sPad::Pad& feedPad() {
    makePad();
    // Kind must not be 0, which would make the update detect the pad again, nor the 13 that
    // detection sets, which stands for the virtual pad. With 3 the raw bits written by the test
    // are used.
    mpPad->getPad().Kind = 3;
    frameStart(33);
    mpPad->update();  // the first update counts no time
    // The reference points into the current pad, so it's dead after the next makePad() or
    // feedPad(), and a loop has to fetch it anew.
    return mpPad->getPad();
  }
  void frame(u64 ms = 33) {
    frameStart(ms);
    mpPad->update();
  }

  sPad* mpPad = nullptr;
};

struct Point {
  s32 x, y;
};

void expectLayout(const iOSVPadAttrib& a, Point dpad, s32 in, s32 out, Point A, Point B, Point X, Point Y, s32 r) {
  EXPECT_EQ(a.dpad_x, dpad.x);
  EXPECT_EQ(a.dpad_y, dpad.y);
  EXPECT_EQ(a.dpad_in_r, in);
  EXPECT_EQ(a.dpad_out_r, out);
  const s32 got[4][3] = {{a.btn_a_pos_x, a.btn_a_pos_y, a.btn_a_r},
                         {a.btn_b_pos_x, a.btn_b_pos_y, a.btn_b_r},
                         {a.btn_x_pos_x, a.btn_x_pos_y, a.btn_x_r},
                         {a.btn_y_pos_x, a.btn_y_pos_y, a.btn_y_r}};
  const Point want[4] = {A, B, X, Y};
  for (int i = 0; i < 4; ++i) {
    // Names the failing button by its letter: i = 2 gives X.
    SCOPED_TRACE("ABXY"[i]);
    EXPECT_EQ(got[i][0], want[i].x);
    EXPECT_EQ(got[i][1], want[i].y);
    EXPECT_EQ(got[i][2], r);
  }
  EXPECT_TRUE(a.enable_dpad && a.enable_btn_a && a.enable_btn_b && a.enable_btn_x && a.enable_btn_y);
}

TEST_F(sPadTest, LayoutOfATablet) {
  for (s32 type : {3, 4, 7}) {
    SCOPED_TRACE(type);
    mDelegate.setDeviceType(type);
    resizeView(768, 1024);
    makePad();
    // With a view of 768 by 1024 the D-pad sits 120 from the left and bottom edges (1024 - 120 =
    // 904). Button A is 62 from the right and bottom edges (706, 962), and its neighbours are 100
    // further in.
    expectLayout(mpPad->getPortraitLayout(), {120, 904}, 12, 96, {706, 962}, {606, 962}, {706, 862}, {606, 862},
                 38);
    // The view is still upright: the landscape layout swaps the sides itself, giving 768 - 120 =
    // 648 for the D-pad and 1024 - 62 = 962 for A.
    expectLayout(mpPad->getLandscapeLayout(), {120, 648}, 12, 96, {962, 706}, {862, 706}, {962, 606},
                 {862, 606}, 38);
  }
}

TEST_F(sPadTest, LayoutOfAPhone) {
  for (s32 type : {1, 2, 5, 6}) {
    SCOPED_TRACE(type);
    mDelegate.setDeviceType(type);
    resizeView(640, 1136);
    makePad();
    // Upright, a phone has the D-pad centred (640 / 2 = 320) and 146 above the bottom edge, with
    // the buttons at the top left, starting 117 from both edges and 155 apart.
    expectLayout(mpPad->getPortraitLayout(), {320, 990}, 16, 128, {117, 117}, {117, 272}, {272, 117},
                 {272, 272}, 64);
    // Sideways, the buttons move to the bottom right: A is at 1136 - 117 = 1019 and 640 - 117 =
    // 523, and the others are 155 nearer the middle.
    expectLayout(mpPad->getLandscapeLayout(), {146, 494}, 16, 128, {1019, 523}, {864, 523}, {1019, 368},
                 {864, 368}, 64);
  }
}

TEST_F(sPadTest, LayoutAccessorsReachTheirOwnField) {
  makePad();
  mpPad->setVPadButtonBXPortrait(11);
  mpPad->setVPadDYLandscape(22);
  mpPad->setVPadYEnableLandscape(false);
  EXPECT_EQ(mpPad->getPortraitLayout().btn_b_pos_x, 11);
  EXPECT_EQ(mpPad->getVPadButtonBXPortrait(), 11);
  EXPECT_EQ(mpPad->getLandscapeLayout().dpad_y, 22);
  // The same field in the other layout must not move with it.
  EXPECT_NE(mpPad->getPortraitLayout().dpad_y, 22);
  EXPECT_FALSE(mpPad->isVPadYEnableLandscape());
  EXPECT_TRUE(mpPad->isVPadYEnablePortrait());
}

TEST_F(sPadTest, DetectsPadZeroAtConstruction) {
  makePad();
  const sPad::Pad& p = mpPad->getPad();
  EXPECT_EQ(sPad::get(), mpPad);
  EXPECT_EQ(p.Be_flag, 1);
  EXPECT_EQ(p.Kind, 13);
  EXPECT_EQ(p.Input_attr, 8u);
  EXPECT_EQ(p.getRepeatStart(), 240);
  EXPECT_EQ(p.getRepeatTime(), 24);
  EXPECT_EQ(mpPad->getDecideButton(), u32(sPad::PAD_A));
  EXPECT_EQ(mpPad->getCancelButton(), u32(sPad::PAD_B));
  EXPECT_FALSE(mpPad->resetPad(1, 8));
  // A pad that lost its kind is detected again by the next update.
  mpPad->getPad().Kind = 0;
  // A leftover bit, so that the cleared mask below shows detection resets the pad's state and not
  // only its kind.
  mpPad->getPad().On = 0x4000;
  mpPad->update();
  EXPECT_EQ(p.Kind, 13);
  EXPECT_EQ(p.On, 0u);
  mpPad->getPad().Kind = 3;
  // Called directly, detection also replaces a kind that is already set, while feedPad() relies on
  // the update leaving it in place.
  mpPad->getPad().detect();
  EXPECT_EQ(p.Kind, 13);
}

TEST_F(sPadTest, HeldButtonRepeatsOnPressAfterTheDelayAndThenAtTheInterval) {
  struct Case {
    u16 start, interval;
    u32 ms;  // per frame
    const char* repeats;  // per frame from the press
  };
  // The press frame's own time counts towards the delay: in the first row 8 * 33 = 264 ms passes
  // 240 at digit 7. The 24 ms left over are dropped, since 24 + 66 would pass 80 after two frames,
  // while the string shows three (99 ms). An interval of 0 repeats on each frame once the delay is
  // over.
  const Case cases[] = {
      {240, 80, 33, "100000010010010010"},
      {240, 0, 33, "100000011111111111"},
      {100, 100, 50, "110101010101010101"},
      {0, 0, 33, "111111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "/" << c.interval << " at " << c.ms << " ms");
    sPad::Pad& p = feedPad();
    mpPad->setPadRepeat(0, c.start, c.interval);
    p.mRawBits = sPad::PAD_A;
    std::string got;
    for (size_t f = 0; f < std::string(c.repeats).size(); ++f) {
      frame(c.ms);
      got += (p.Rep & sPad::PAD_A) ? '1' : '0';
    }
    EXPECT_EQ(got, c.repeats);
    // The button has been down since the first digit, and a trigger lasts only for the frame of
    // the press.
    EXPECT_EQ(p.Trg, 0u);
    p.mRawBits = 0;
    frame(c.ms);
    EXPECT_EQ(p.Rel, u32(sPad::PAD_A));
    EXPECT_EQ(p.Rep, 0u);
    // The count has to return to 0 on release, or the next press would repeat before its full
    // delay.
    EXPECT_EQ(p.mRepeatCounter[14], 0);
  }
}

TEST_F(sPadTest, RepeatSettersKeepOrDropTheInterval) {
  struct Case {
    u16 start, interval;     // before
    bool setStart;           // else the interval is set
    u16 value;
    u16 wantStart, wantInterval;
  };
  // The delay takes precedence: an interval that isn't shorter than it becomes 0, and the delay is
  // never adjusted to fit. So from 240/80 a new delay of 60 costs the interval, while one of 500
  // keeps it.
  const Case cases[] = {
      {240, 80, false, 300, 240, 0},  // an interval from 300 ms does not fit
      {240, 80, false, 100, 240, 100},
      {240, 80, true, 500, 500, 80},  // the interval is kept
      {240, 80, true, 60, 60, 0},     // no longer shorter than the delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    makePad();
    mpPad->setPadRepeat(0, c.start, c.interval);
    sPad::Pad& p = mpPad->getPad();
    if (c.setStart)
      p.setRepeatStart(c.value);
    else
      p.setRepeatTime(c.value);
    EXPECT_EQ(p.getRepeatStart(), c.wantStart);
    EXPECT_EQ(p.getRepeatTime(), c.wantInterval);
  }
  makePad();
  // After a repeat the count resumes at the delay less the interval; 80 - 240 would be below zero,
  // so it's held at 0.
  mpPad->setPadRepeat(0, 80, 240);  // an interval beyond the delay restarts from 0
  EXPECT_EQ(mpPad->getPad().mRepeatRestart, 0);
}

TEST_F(sPadTest, CombinedDirectionsResolveConflicts) {
  makePad();
  struct Case {
    u32 raw, combined;  // the combined bits only
  };
  // The stick wins over the D-pad when they point opposite ways. Within the D-pad alone, up wins
  // over down and right over left, so opposite directions never come out together.
  const Case cases[] = {
      {sPad::PAD_UP, sPad::DIR_UP},
      {sPad::STICK_LEFT, sPad::DIR_LEFT},
      {sPad::STICK_DOWN | sPad::PAD_UP, sPad::DIR_DOWN},
      {sPad::STICK_UP | sPad::PAD_DOWN, sPad::DIR_UP},
      {sPad::PAD_UP | sPad::PAD_DOWN, sPad::DIR_UP},
      {sPad::STICK_RIGHT | sPad::PAD_LEFT, sPad::DIR_RIGHT},
      {sPad::STICK_LEFT | sPad::PAD_RIGHT, sPad::DIR_LEFT},
      {sPad::PAD_LEFT | sPad::PAD_RIGHT, sPad::DIR_RIGHT},
      {sPad::PAD_A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.raw);
    const u32 m = mpPad->resolveButtons(c.raw);
    // The top four bits hold the combined directions and the lower 28 the sources, so the two
    // masks together check the whole word.
    EXPECT_EQ(m & 0xF0000000u, c.combined);
    EXPECT_EQ(m & 0x0FFFFFFFu, c.raw) << "the source bits stay";
  }
}

class sPadVirtualTest : public sPadTest {
 protected:
  void SetUp() override {
    sPadTest::SetUp();
    makePad();
    // The order matters: only an update made in pad mode, with the pad already built, gives the
    // view the layout that the touches below are aimed at.
    native::setGestureSet(2);
    frame();  // hands the layout to the view
  }
  // A touch on the portrait D-pad at a deflection of (dx, dy), y up.
  void stick(u64 hash, s32 phase, f64 dx, f64 dy) {
    // Always the portrait layout, so the helper fits only while the upright screen is shown.
    const iOSVPadAttrib& a = mpPad->getPortraitLayout();
    // Full deflection is the outer less the inner radius, not the outer radius itself: with 16 and
    // 128 that is 112 points, so 0.6 puts the touch 67.2 points from the centre.
    const f64 span = a.dpad_out_r - a.dpad_in_r;
    const iOSTouch t = touch(hash, a.dpad_x + dx * span, a.dpad_y - dy * span, phase);
    if (phase == 0) mpView->touchesBegan(&t, 1);
    if (phase == 1) mpView->touchesMoved(&t, 1);
    if (phase == 3) mpView->touchesEnded(&t, 1);
  }
};

TEST_F(sPadVirtualTest, LayoutReachesTheViewOnTheFirstPadFrameAndOnTurns) {
  EXPECT_EQ(mpPad->getShownOrientation(), 1u);
  EXPECT_EQ(mpView->getVirtualPadAttribute().dpad_y, mpPad->getPortraitLayout().dpad_y);
  mDelegate.setDeviceOrientation(3);  // a sideways screen
  frame();
  EXPECT_EQ(mpPad->getShownOrientation(), 2u);
  EXPECT_EQ(mpView->getVirtualPadAttribute().dpad_y, mpPad->getLandscapeLayout().dpad_y);
  // Outside pad mode nothing is handed.
  native::setGestureSet(3);
  // The screen is upright again, yet the value stays at 2, because it tells which layout was last
  // handed over and not how the screen is held now.
  mDelegate.setDeviceOrientation(1);
  frame();
  EXPECT_EQ(mpPad->getShownOrientation(), 2u);
}

TEST_F(sPadVirtualTest, StickBeyondTheDeadZoneGivesDirections) {
  struct Case {
    f64 dx, dy;
    s32 lx;
    u32 bits;
  };
  // The axis value is reported inside the dead zone too: 0.4 gives 13107 but no direction bit,
  // while 0.6 sets one. In the diagonal row each axis keeps its own 0.8 share, though the touch
  // lies about 1.13 from the centre.
  const Case cases[] = {
      {0.6, 0, 19660, sPad::STICK_RIGHT | sPad::DIR_RIGHT},
      {0.4, 0, 13107, 0},
      {0, 0.7, 0, sPad::STICK_UP | sPad::DIR_UP},
      {-0.8, -0.8, -26214, sPad::STICK_LEFT | sPad::DIR_LEFT | sPad::STICK_DOWN | sPad::DIR_DOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    stick(1, 0, c.dx, c.dy);
    frame();
    EXPECT_EQ(mpPad->getPad().Lx, c.lx);
    EXPECT_EQ(mpPad->getPad().On, c.bits);
    // Lifting the finger lets the next case begin a new touch under the same hash, and it has to
    // clear the directions.
    stick(1, 3, c.dx, c.dy);
    frame();
    EXPECT_EQ(mpPad->getPad().On, 0u);
  }
}

TEST_F(sPadVirtualTest, ButtonsAndAMissingPad) {
  const iOSVPadAttrib& a = mpPad->getPortraitLayout();
  const iOSTouch t[2] = {touch(5, a.btn_a_pos_x, a.btn_a_pos_y, 0), touch(6, a.btn_y_pos_x, a.btn_y_pos_y, 0)};
  mpView->touchesBegan(t, 2);
  frame();
  EXPECT_EQ(mpPad->getPad().On, u32(sPad::PAD_A | sPad::PAD_Y));
  EXPECT_EQ(mpPad->getPad().Trg, u32(sPad::PAD_A | sPad::PAD_Y));
  // Out of pad mode the view has no pad: the masks keep their values.
  native::setGestureSet(3);
  frame();
  EXPECT_EQ(mpPad->getPad().On, u32(sPad::PAD_A | sPad::PAD_Y));
  // Even the trigger stays, though nothing was pressed in this frame: without a pad to read, the
  // masks aren't worked out anew.
  EXPECT_EQ(mpPad->getPad().Trg, u32(sPad::PAD_A | sPad::PAD_Y));
}

TEST_F(sPadTest, PropertiesReachThePadAndBothLayouts) {
  makePad();
  KxPropertyList list;
  mpPad->registerProperties(&list);
  // Six entries of the pad system, then 21 for each layout: portrait takes indices 6 to 26 and
  // landscape 27 to 47.
  EXPECT_EQ(list.getCount(), 6u + 42u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mDecideButton");
  EXPECT_STREQ(list.getProperty(6)->getName(), "PDPad");
  EXPECT_STREQ(list.getProperty(27)->getName(), "LDPad");
  EXPECT_STREQ(list.getProperty(47)->getName(), "LBtnYR");
  EXPECT_EQ(list.findProperty("PBtnBPosX")->getS32(), mpPad->getPortraitLayout().btn_b_pos_x);
  list.findProperty("LDPadPosY")->setS32(77);
  EXPECT_EQ(mpPad->getLandscapeLayout().dpad_y, 77);
  list.findProperty("PButtonY")->setBool(false);
  EXPECT_FALSE(mpPad->getPortraitLayout().enable_btn_y);
  EXPECT_EQ(list.findProperty("PBtnAR")->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_SAVE);

  KxPropertyList pad;
  mpPad->getPad().registerProperties(&pad);
  EXPECT_EQ(pad.getCount(), 26u);
  // The property follows the rule of the setter: 24 is shorter than 500, so the interval is kept.
  pad.findProperty("RepeatStartTime")->setU16(500);
  EXPECT_EQ(pad.findProperty("RepeatTime")->getU16(), 24);
  EXPECT_EQ(mpPad->getPad().getRepeatStart(), 500);
  EXPECT_EQ(pad.findProperty("Rno")->getFlags(), KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  EXPECT_EQ(pad.findProperty("Be_flag")->getFlags(), KX_PROP_NO_SAVE);
  mpPad->getPad().Kind = 3;
  // Detection run as an event also restores the default repeat, so the delay of 500 set above is
  // lost.
  pad.findProperty("detect")->callEvent();
  EXPECT_EQ(mpPad->getPad().Kind, 13);
  EXPECT_EQ(mpPad->getPad().getRepeatStart(), 240);
}

}  // namespace
