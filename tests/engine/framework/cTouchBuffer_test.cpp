// The touch buffer's windows at 30 frames a second and delta time 1 (frame
// time 1000/30 ms in single precision), its flicks, movement average and reset.
#include "engine/framework/cTouchBuffer.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include "tests/engine/framework/InputFixture.h"

namespace {

class cTouchBufferTest : public InputTest {
 protected:
  // The smaller side is 640: a flick needs more than 32 pixels.
  f64 viewWidth() const override { return 640.0; }
  f64 viewHeight() const override { return 1136.0; }
  // Made again once the main system exists, which gives the screen size.
  void SetUp() override {
    InputTest::SetUp();
    b = cTouchBuffer();
  }

  // One frame as the owner writes it.
  void step(s32 on, s32 trigger, s32 release, KxVector2 position) {
    b.mOld = b.mOn;
    b.mOn = on;
    b.mTrigger = trigger;
    b.mRelease = release;
    b.mChange = on ^ b.mOld;
    if (trigger == 1) b.mPress = position;
    if (on || release) b.mCurrent = position;
    b.update();
  }
  void press(KxVector2 p) { step(1, 1, 0, p); }
  void touching(KxVector2 p) { step(1, 0, 0, p); }
  void release(KxVector2 p) { step(0, 0, 1, p); }
  void idle() { step(0, 0, 0, b.mCurrent); }

  cTouchBuffer b;
};

TEST_F(cTouchBufferTest, StartsReadyWithTheScreenSizeAndFiveHundredMillisecondWindows) {
  EXPECT_EQ(b.mScreenSizeMin, 640.0f);
  EXPECT_EQ(b.mFlickSize, 32.0f);
  for (const cTouchBuffer::Window* w : {&b.mRepeatWindow, &b.mHoldWindow, &b.mTapWindow, &b.mFlickWindow}) {
    EXPECT_EQ(w->now, 500.0f);
    EXPECT_EQ(w->check, 500.0f);
  }
}

TEST_F(cTouchBufferTest, TapIsAShortTouchEndingInsideItsWindow) {
  struct Case {
    u32 touchingFrames;  // after the start frame
    s32 tap;
  };
  for (const Case& c : {Case{0, 1}, Case{7, 1}, Case{13, 1}, Case{14, 0}, Case{20, 0}}) {
    SCOPED_TRACE(c.touchingFrames);
    press({100, 100});
    EXPECT_EQ(b.mFrameTime, 0.0f);
    EXPECT_EQ(b.mTapWindow.now, 500.0f) << "the start frame counts no time";
    for (u32 i = 0; i < c.touchingFrames; ++i) {
      touching({100, 100});
      EXPECT_EQ(b.mTap, 0);
    }
    if (c.touchingFrames == 7) {
      EXPECT_NEAR(b.mTapWindow.now, 266.667f, 0.001f);
    }
    release({100, 100});
    EXPECT_EQ(b.mTap, c.tap);
    if (c.touchingFrames == 7) {
      EXPECT_NEAR(b.mTapWindow.now, 233.333f, 0.001f);
    }
    idle();
    EXPECT_EQ(b.mTap, 0);
    EXPECT_EQ(b.mTapWindow.now, 500.0f);
  }
}

TEST_F(cTouchBufferTest, HoldAndRepeatFireOnTheFifteenthFrameOfTouching) {
  press({10, 10});
  EXPECT_EQ(b.mRepeat, 0) << "never on the start frame";
  for (u32 frame = 1; frame <= 46; ++frame) {
    SCOPED_TRACE(frame);
    touching({10, 10});
    EXPECT_FLOAT_EQ(b.mFrameTime, 1000.0f / 30.0f);
    EXPECT_EQ(b.mHold, frame >= 15 ? 1 : 0);
    EXPECT_EQ(b.mRepeat, frame % 15 == 0 ? 1 : 0);
    // Single precision lands just below zero on the fifteenth frame.
    if (frame == 15) {
      EXPECT_LT(b.mHoldWindow.now, 0.0f);
      EXPECT_GT(b.mHoldWindow.now, -0.0001f);
    }
  }
  EXPECT_NEAR(b.mTotalTime, 46 * 1000.0f / 30.0f, 0.01f);
  release({10, 10});
  EXPECT_EQ(b.mHold, 0);
  EXPECT_EQ(b.mRepeat, 0);
  EXPECT_EQ(b.mTap, 0);
  EXPECT_EQ(b.mHoldWindow.now, 500.0f);
}

TEST_F(cTouchBufferTest, FlickTravelsMoreThanFivePercentOfTheSmallerSide) {
  struct Case {
    KxVector2 move;
    u32 touchingFrames;
    s32 up, down, left, right;
  };
  const Case cases[] = {
      {{0, -100}, 3, 1, 0, 0, 0},  {{0, -30}, 3, 0, 0, 0, 0},  {{40, -40}, 3, 1, 0, 0, 1},
      {{0, 33}, 3, 0, 1, 0, 0},    {{-33, 0}, 3, 0, 0, 1, 0},  {{0, 32}, 3, 0, 0, 0, 0},
      {{0, -100}, 15, 0, 0, 0, 0},  // released after 500 ms: no flick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.move.x << ", " << c.move.y << " in " << c.touchingFrames);
    const KxVector2 from(300, 300);
    press(from);
    for (u32 i = 1; i <= c.touchingFrames; ++i) touching(from + c.move * (f32(i) / f32(c.touchingFrames)));
    release(from + c.move);
    EXPECT_EQ(b.mUp, c.up);
    EXPECT_EQ(b.mDown, c.down);
    EXPECT_EQ(b.mLeft, c.left);
    EXPECT_EQ(b.mRight, c.right);
    idle();
    EXPECT_EQ(b.mUp + b.mDown + b.mLeft + b.mRight, 0);
  }
}

TEST_F(cTouchBufferTest, AverageDecaysAlongItsDirectionAfterRelease) {
  struct Case {
    KxVector2 average;
    f32 decay;
    KxVector2 first, second;
  };
  const Case cases[] = {
      {{30, 0}, 16, {14, 0}, {0, 0}},
      {{30, 0}, 2, {28, 0}, {26, 0}},
      {{30, 40}, 16, {20.4f, 27.2f}, {10.8f, 14.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decay);
    b.mAverageMove = c.average;
    b.mDecaySpeed = c.decay;
    b.mValidSamples = 3;
    release({0, 0});
    EXPECT_FLOAT_EQ(b.mAverageMove.x, c.first.x);
    EXPECT_FLOAT_EQ(b.mAverageMove.y, c.first.y);
    EXPECT_EQ(b.mValidSamples, 0u);
    idle();
    EXPECT_NEAR(b.mAverageMove.x, c.second.x, 1e-4f);
    EXPECT_NEAR(b.mAverageMove.y, c.second.y, 1e-4f);
  }
}

TEST_F(cTouchBufferTest, KeepsTheEightNewestMoves) {
  f32 x = 0;
  press({x, 0});
  for (u32 k = 1; k <= 9; ++k) {
    x += f32(k);
    touching({x, 0});
  }
  EXPECT_EQ(b.mValidSamples, 8u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(b.mMoveSample[i].x, f32(9 - i)) << i;
  EXPECT_EQ(b.mAverageMove.x, 5.5f);  // (9 + 8 + ... + 2) / 8
  EXPECT_EQ(b.mFrameMove.x, 9.0f);
  EXPECT_EQ(b.mMoveSincePress.x, 45.0f);
  b.clearMoveBuffer();
  EXPECT_EQ(b.mValidSamples, 0u);
  EXPECT_EQ(b.mAverageMove, KxVector2());
}

TEST_F(cTouchBufferTest, ResetKeepsTheCurrentPositionAndCopiesAreWhole) {
  press({50, 60});
  for (u32 i = 0; i < 20; ++i) touching({70, 80});
  b.mDecaySpeed = 2.0f;
  b.mUserId = 5;
  cTouchBuffer copy;
  copy = b;
  EXPECT_EQ(copy.mHold, 1);
  EXPECT_EQ(copy.mCurrent, KxVector2(70, 80));
  EXPECT_EQ(copy.mHoldWindow.now, b.mHoldWindow.now);
  EXPECT_EQ(copy.mUserId, 5u);

  const f32 frameTime = b.mFrameTime;
  b.mTapWindow.check = 250.0f;
  b.reset();
  EXPECT_EQ(b.mCurrent, KxVector2(70, 80));
  EXPECT_EQ(b.mPrevious, KxVector2(-9999, -9999));
  EXPECT_EQ(b.mPress, KxVector2(-9999, -9999));
  EXPECT_EQ(b.mFrameTime, frameTime);
  EXPECT_EQ(b.mOn, 0);
  EXPECT_EQ(b.mHold, 0);
  EXPECT_EQ(b.mUserId, 0u);
  EXPECT_EQ(b.mDecaySpeed, 16.0f);
  EXPECT_EQ(b.mTapWindow.now, 250.0f) << "windows restart from their check times";
  b.resetAll();
  EXPECT_EQ(b.mTapWindow.now, 500.0f);
  EXPECT_EQ(b.mTapWindow.check, 500.0f);
}

TEST_F(cTouchBufferTest, PropertiesNameTheFieldsWithTheirFlags) {
  KxPropertyList list;
  b.registerProperties(&list);
  EXPECT_EQ(list.getCount(), 37u);
  struct Case {
    const char* name;
    u16 type, flags;
  };
  const Case cases[] = {
      {"タッチ機能のリセット", KX_PROP_EVENT, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008},
      {"1フレーム間の処理時間", KX_PROP_F32, KX_PROP_NO_TABLE},
      {"現在", KX_PROP_VECTOR2, 0},
      {"移動量バッファ", KX_PROP_VECTOR2, KX_PROP_NO_TABLE | KX_PROP_IS_ARRAY},
      {"reelase", KX_PROP_S32, 0},
      {"check Flick Size", KX_PROP_F32, 0},
      {"ScreenSize (min)", KX_PROP_F32, KX_PROP_NO_TABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxProperty* p = list.findProperty(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType(), c.type);
    EXPECT_EQ(p->getFlags(), c.flags);
  }
  // Four windows share the names; the lookup finds the flick's count-down.
  b.mFlickWindow.now = 123.0f;
  EXPECT_EQ(list.findProperty("now time")->getF32(), 123.0f);
  EXPECT_EQ(list.findProperty("移動量バッファ")->getArrayCount(), 8u);
  // The event restarts the windows from 500 ms.
  b.mTapWindow.check = 100.0f;
  b.mTapWindow.now = 20.0f;
  list.findProperty("タッチ機能のリセット")->callEvent();
  EXPECT_EQ(b.mTapWindow.now, 500.0f);
  EXPECT_EQ(b.mTapWindow.check, 500.0f);
}

}  // namespace
