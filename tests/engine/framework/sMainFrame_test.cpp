// The frame start: delta time on the stepped clock, timers, pause and single
// step, quit, orientation and the platform facts the main system keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <iterator>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "tests/engine/framework/MainSystemFixture.h"

namespace {

constexpr u64 kMs = 1000000u;

struct Step {
  u64 ticks;  // clock movement before the frame
  f32 delta;  // delta time the frame hands out
};

struct DeltaCase {
  const char* name;
  f32 fps, border, limit, speed;
  std::vector<Step> frames;
  f32 delayFrame;
};

const u64 k30 = MainSystemTest::kFrame30;

const DeltaCase kDeltaCases[] = {
    // The first frame after construction has no previous count: delta 0.
    {"first frame, then the frame rate", 30, 100, 16, 1, {{k30, 0}, {k30, 1}, {k30, 1}}, 0},
    // 150 ms is 4.5 frames: 3 now, the rest in the next frames.
    {"clamped, the rest carried", 30, 20, 3, 1, {{k30, 0}, {150 * kMs, 3}, {0, 1.5f}, {0, 0}}, 0},
    // 2 s is 60 frames, above the border of 20: one frame, 59 delayed, time dropped.
    {"stall above the border", 30, 20, 3, 1, {{k30, 0}, {2000 * kMs, 1}, {0, 0}}, 59},
    {"just above the border", 30, 20, 3, 1, {{k30, 0}, {700 * kMs, 1}, {0, 0}}, 20},
    {"stalls add up", 30, 20, 3, 1, {{k30, 0}, {1000 * kMs, 1}, {1000 * kMs, 1}}, 58},
    // The engine's defaults: 60 frames are below the border of 100 and come out 16 at a time.
    {"engine border and limit", 30, 100, 16, 1, {{k30, 0}, {2000 * kMs, 16}, {0, 16}, {0, 16}, {0, 12}, {0, 0}}, 0},
    // 25 ms at 60 fps is 1.5 frames; a limit of 1 carries each half over.
    {"fractions carry over", 60, 100, 1, 1, {{k30, 0}, {25 * kMs, 1}, {25 * kMs, 1}, {0, 1}, {0, 0}}, 0},
    {"global speed scales", 30, 100, 16, 0.5f, {{k30, 0}, {k30, 0.5f}, {k30, 0.5f}}, 0},
};

}  // namespace

class sMainDeltaTest : public MainSystemTest, public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(sMainDeltaTest, HandsOutFramesOfElapsedTime) {
  const DeltaCase& c = GetParam();
  mpMain->setFps(c.fps);
  mpMain->setDeltaTimeBorder(c.border);
  mpMain->setDeltaTimeLimite(c.limit);
  mpMain->setGlobalSpeed(c.speed);
  for (size_t i = 0; i < c.frames.size(); ++i) {
    frame(c.frames[i].ticks);
    EXPECT_NEAR(mpMain->getDeltaTime(), c.frames[i].delta, 1e-4f) << "frame " << i;
  }
  EXPECT_NEAR(mpMain->getDelayFrame(), c.delayFrame, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, sMainDeltaTest, ::testing::ValuesIn(kDeltaCases),
                         [](const ::testing::TestParamInfo<DeltaCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(u8(*p)) ? *p : '_';
                           return name;
                         });

using sMainFrameTest = MainSystemTest;

TEST_F(sMainFrameTest, ResetFrameStartsTheAccountingAgain) {
  frame();
  frame(2000 * kMs);  // 60 frames: clamped at 16, 44 still owed
  EXPECT_FLOAT_EQ(mpMain->getDeltaTime(), 16);
  mpMain->setDeltaTimeBorder(20);
  frame(2000 * kMs);
  EXPECT_GT(mpMain->getDelayFrame(), 0.0f);

  mpMain->resetFrame();
  EXPECT_EQ(mpMain->getDeltaTime(), 1.0f);
  EXPECT_EQ(mpMain->getDelayFrame(), 0.0f);
  frame(500 * kMs);  // no previous count: the owed and the new time are gone
  EXPECT_EQ(mpMain->getDeltaTime(), 0.0f);
  frame();
  EXPECT_NEAR(mpMain->getDeltaTime(), 1.0f, 1e-4f);

  mpMain->setFrameWait(true);
  EXPECT_TRUE(mpMain->isFrameWait());
  frame(300 * kMs);
  EXPECT_EQ(mpMain->getDeltaTime(), 0.0f);
}

TEST_F(sMainFrameTest, TimersCountFromTheLastReset) {
  mpMain->setGlobalSpeed(0.5f);  // slows units, not the timers
  frame(1000 * kMs);
  frame(1500 * kMs);
  EXPECT_EQ(mpMain->getTimer(), 2500u);
  EXPECT_EQ(mpMain->getFrameTimer(), 75u);

  mpMain->resetTimer();
  EXPECT_EQ(mpMain->getTimer(), 0u);
  frame(100 * kMs);
  EXPECT_EQ(mpMain->getTimer(), 100u);
  EXPECT_EQ(mpMain->getFrameTimer(), 3u);
}

TEST_F(sMainFrameTest, MeasuresTheFrameRate) {
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_NEAR(mpMain->getActualFps(), 30.0f, 1.0f);
}

TEST_F(sMainFrameTest, PauseRunsUnitPassesOnlyForASkippedFrame) {
  EXPECT_TRUE(mpMain->isUnitPassActive());
  mpMain->setPause(true);
  frame();
  EXPECT_FALSE(mpMain->isUnitPassActive());
  mpMain->skip();
  frame();
  EXPECT_TRUE(mpMain->isUnitPassActive());
  frame();
  EXPECT_FALSE(mpMain->isUnitPassActive());

  // Not paused, a skip is dropped at the next frame start.
  mpMain->setPause(false);
  mpMain->skip();
  frame();
  EXPECT_EQ(mpMain->getStepCounter(), 0u);
  EXPECT_TRUE(mpMain->isUnitPassActive());
}

TEST_F(sMainFrameTest, QuitDuringTheFrameWaitLeavesTimeUnchanged) {
  frame();
  frame();
  mpMain->setPause(true);
  mpMain->skip();
  const f32 delta = mpMain->getDeltaTime();
  const u64 timer = mpMain->getTimer();
  const u32 frameTimer = mpMain->getFrameTimer();

  nativeStepClock(1000 * kMs);
  std::thread game([this] { mpMain->update(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  mpMain->requestQuit();
  game.join();

  EXPECT_TRUE(mpMain->isQuit());
  EXPECT_EQ(mpMain->getDeltaTime(), delta);
  EXPECT_EQ(mpMain->getTimer(), timer);
  EXPECT_EQ(mpMain->getFrameTimer(), frameTimer);
  EXPECT_EQ(mpMain->getStepCounter(), 2u);
}

TEST_F(sMainFrameTest, FollowsTheInterfaceOrientation) {
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  struct Case {
    s32 platform;
    u32 code;
    s32 step;  // gravity angle is -step * pi / 512
  };
  const Case cases[] = {{2, 3, 385}, {1, 1, 127}, {3, 2, 257}, {4, 4, 641}};
  for (const Case& c : cases) {
    delegate.setDeviceOrientation(c.platform);
    frame();
    EXPECT_EQ(mpMain->getDeviceOrientation(), c.code) << c.platform;
    const f32 a = -f32(c.step) * 3.14159265358979f / 512.0f;
    EXPECT_NEAR(mpMain->getGravityAcceleration().x, std::sin(a), 1e-6f) << c.platform;
    EXPECT_NEAR(mpMain->getGravityAcceleration().y, -std::cos(a), 1e-6f) << c.platform;
    EXPECT_EQ(mpMain->getGravityAcceleration().z, 0.0f);
  }
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST_F(sMainFrameTest, UnchangedOrientationKeepsTheStartGravity) {
  frame();  // headless without a delegate the platform reports 1
  EXPECT_EQ(mpMain->getDeviceOrientation(), 1u);
  EXPECT_EQ(mpMain->getGravityAcceleration().x, 0.0f);
  EXPECT_EQ(mpMain->getGravityAcceleration().y, -1.0f);
}

TEST_F(sMainFrameTest, DeviceOrientationFollowsTheGameOrientation) {
  struct Case {
    u32 game, set, expected;
  };
  const Case cases[] = {{0, 2, 1}, {0, 4, 1}, {0, 3, 3}, {1, 1, 2}, {1, 3, 2},
                        {1, 4, 4}, {2, 1, 1}, {2, 4, 4}, {2, 3, 3}};
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  for (const Case& c : cases) {
    mpMain->setGameOrientation(c.game);
    EXPECT_EQ(u32(delegate.getGameOrientation()), c.game);
    mpMain->setDeviceOrientation(c.set);
    EXPECT_EQ(mpMain->getDeviceOrientation(), c.expected) << c.game << " " << c.set;
  }
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST_F(sMainFrameTest, ContentScaleIsClampedAndGivenToTheView) {
  struct Case {
    f32 set, stored;
  };
  const Case cases[] = {{5.0f, 3.0f}, {0.05f, 0.1f}, {2.0f, 2.0f}, {2.0f, 2.0f}};
  for (const Case& c : cases) {
    mpMain->setContentScale(c.set);
    EXPECT_FLOAT_EQ(mpMain->getContentScale(), c.stored);
    EXPECT_FLOAT_EQ(native::getContentScale(), c.stored);
  }
  native::setContentScale(1.0f);
}

TEST_F(sMainFrameTest, JobThreadCountChangesAtTheNextFrameStart) {
  const u32 most = std::min(mpMain->getCPULogicalProcessorNum(), 2u);
  EXPECT_EQ(mpMain->getJobThreadNum(), most);
  mpMain->setNextJobThreadNum(0);
  EXPECT_EQ(mpMain->getNextJobThreadNum(), 1u);
  EXPECT_EQ(mpMain->getJobThreadNum(), most);
  frame();
  EXPECT_EQ(mpMain->getJobThreadNum(), 1u);
  mpMain->setNextJobThreadNum(7);
  frame();
  EXPECT_EQ(mpMain->getJobThreadNum(), most);
}

TEST_F(sMainFrameTest, KeepsThePlatformFacts) {
  EXPECT_GE(mpMain->getCPULogicalProcessorNum(), 1u);
  EXPECT_GE(mpMain->getCPUCoreNum(), 1u);
  EXPECT_LE(mpMain->getCPUCoreNum(), mpMain->getCPULogicalProcessorNum());
  EXPECT_EQ(mpMain->isHyperThreading(), mpMain->getCPUCoreNum() != mpMain->getCPULogicalProcessorNum());
  EXPECT_EQ(mpMain->getCPUFreq(), 0u);
  EXPECT_STRNE(mpMain->getCPUName(), "");
  s32 w = 0, h = 0;
  mpMain->getScreenSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(sMain::get(), mpMain);
  // Auto sleep is the application's idle timer.
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  mpMain->setAutoSleep(false);
  EXPECT_FALSE(mpMain->isAutoSleep());
  EXPECT_TRUE(delegate.isIdleTimerDisabled());
  mpMain->setAutoSleep(true);
  EXPECT_TRUE(mpMain->isAutoSleep());
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST_F(sMainFrameTest, ListsItsFieldsAndActsThroughThem) {
  KxPropertyList list;
  mpMain->registerProperties(&list);
  const char* const names[] = {"mFps",          "mActualFps",       "mMaxFps",
                               "mFrameWait",    "mTimer",           "mFrameTimer",
                               "mDeltaTime",    "mDeltaTimeLimite", "mDeltaTimeBorder",
                               "mDelayFrame",   "mGlobalSpeed",     "mPause",
                               "ResetFrame",    "ResetTimer",       "mJobThreadNum",
                               "mDelayJobThreadNum", "mDelayJobWritePt", "mDelayJobReadPt",
                               "mBuildVersion", "CPUName",          "mCPUCoreNum",
                               "mCPULogicalProcessorNum", "mCPUFreq", "Total Memory",
                               "Available Memory", "mContentScale", "mDeviceOrientation",
                               "mGameOrientation", "mGravityAcceleration", "mAutoSleep"};
  ASSERT_EQ(list.getCount(), std::size(names));
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  EXPECT_EQ(list.findProperty("mFps")->getFlags(), KX_PROP_CONFIG);
  EXPECT_EQ(list.findProperty("mTimer")->getFlags(), KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  EXPECT_EQ(list.findProperty("mGameOrientation")->getFlags(), KX_PROP_CONFIG | KX_PROP_ACCESSOR);

  list.findProperty("mContentScale")->setF32(5.0f);
  EXPECT_FLOAT_EQ(mpMain->getContentScale(), 3.0f);
  list.findProperty("mJobThreadNum")->setU32(0);
  EXPECT_EQ(mpMain->getNextJobThreadNum(), 1u);
  EXPECT_EQ(list.findProperty("mDelayJobWritePt")->getU64(), mpMain->getDelayJobWritePt());
  EXPECT_STREQ(list.findProperty("CPUName")->getString(), mpMain->getCPUName());
  list.findProperty("CPUName")->setString(KxString("ignored"));
  EXPECT_STRNE(mpMain->getCPUName(), "ignored");

  frame();
  frame(2000 * kMs);
  mpMain->setDeltaTimeBorder(20);
  frame(2000 * kMs);
  list.findProperty("ResetFrame")->callEvent();
  EXPECT_EQ(mpMain->getDelayFrame(), 0.0f);
  list.findProperty("ResetTimer")->callEvent();
  EXPECT_EQ(mpMain->getTimer(), 0u);
  native::setContentScale(1.0f);
}

TEST_F(sMainFrameTest, DebugMenuPausesSkipsAndExits) {
  KxPropertyList menu;
  mpMain->addDebugMenu(&menu);
  ASSERT_GE(menu.getCount(), 3u);
  EXPECT_STREQ(menu.getFirst()->getName(), "mPause");
  EXPECT_STREQ(menu.getProperty(1)->getName(), "Skip");
  EXPECT_STREQ(menu.getNewest()->getName(), "Exit");
  menu.getFirst()->setBool(true);
  EXPECT_TRUE(mpMain->isPause());
  menu.getProperty(1)->callEvent();
  EXPECT_EQ(mpMain->getStepCounter(), 2u);
  menu.getNewest()->callEvent();
  EXPECT_TRUE(mpMain->isQuit());
}

TEST_F(sMainFrameTest, TimeAccountingNeitherOverflowsNorRunsBackwards) {
  // Frames at the rate, then one without elapsed time: nothing owed, never below 0.
  for (int i = 0; i < 300; ++i) frame();
  frame(0);
  EXPECT_GE(mpMain->getDeltaTime(), 0.0f);
  EXPECT_LT(mpMain->getDeltaTime(), 1e-4f);

  // About 116 days since the reset: milliseconds times 1,000 would not fit in 64 bits.
  mpMain->resetTimer();
  frame(10000000000000000ull);
  EXPECT_EQ(mpMain->getTimer(), 10000000000ull);
}
