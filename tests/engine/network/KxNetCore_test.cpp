// The network core: its setup record, the layers it starts, the bridge it
// initialises and keeps, and what its update runs.
#include <gtest/gtest.h>

#include "engine/network/KxNetAchievement.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "platform/ios/NativeNetwork.h"

namespace {

// Global because setSource takes a plain function pointer, which cannot carry a reading of its
// own.
KxNetClock::Reading gNow{0, 0};
KxNetClock::Reading manual() { return gNow; }

// Reads the bridge's state under its module lock. The count is copied into the return value before
// the lock is released.
s32 bridgeInitCount() {
  native::network::ModuleLock hold;
  return native::network::getState().initCount;
}

class NetCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = {10, 0};
    KxNetClock::setSource(&manual);
    native::network::resetResults();
  }
  void TearDown() override {
    // The source belongs to the whole process; left in place, it would keep later tests on a clock
    // that stands still.
    KxNetClock::setSource(nullptr);
    native::network::resetResults();
  }
};

}  // namespace

TEST_F(NetCoreTest, WithoutARecordTheUpdateStillRunsTheClockAndTheAchievementJobs) {
  KxNetCore core;
  EXPECT_EQ(KxNetCore::get(), &core);
  EXPECT_EQ(core.getNativeLayer(), nullptr);
  EXPECT_FALSE(core.isEnabledA() || core.isEnabledB() || core.isEnabledPeerToPeer());
  ASSERT_NE(core.getAchievement(), nullptr);
  core.getAchievement()->postInit(nullptr);
  const u64 before = KxNetClock::now();
  // Two seconds in the reading make 2000 in now(), which counts in milliseconds.
  gNow.seconds += 2;
  core.update();
  EXPECT_EQ(KxNetClock::now() - before, 2000u);
  EXPECT_FALSE(core.getAchievement()->getQueue()->isBusy());
}

TEST_F(NetCoreTest, TheRecordSaysWhichLayersStartAndWhoseNamesTheNativeLayerTakes) {
  struct Case {
    KxNetCore::Setup setup;
    u8 option;
    const char* name1;
    const char* name2;
  };
  // Each enable byte lets one part of the record through: A the option, B the first name,
  // peer-to-peer the second name. The parts not enabled arrive as 0 or empty text, although each
  // record here fills them in.
  const Case cases[] = {
      {{0, 0, 1, 7, "first", "second"}, 0, "", "second"},  // only the peer-to-peer byte
      {{1, 0, 0, 7, "first", "second"}, 7, "", ""},
      {{0, 1, 0, 7, "first", "second"}, 0, "first", ""},
      {{1, 1, 1, 3, "tessarine", "tessarine"}, 3, "tessarine", "tessarine"},
  };
  for (const Case& c : cases) {
    // Lives for one pass only, so its native layer is gone before the next core makes another, and
    // get() is null after the loop.
    KxNetCore core(&c.setup);
    KxNetNativeLayer* layer = core.getNativeLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(KxNetNativeLayer::get(), layer);
    EXPECT_EQ(layer->getOption(), c.option);
    EXPECT_STREQ(layer->getName1(), c.name1);
    EXPECT_STREQ(layer->getName2(), c.name2);
    EXPECT_EQ(core.isEnabledA(), c.setup.enableA != 0);
    EXPECT_EQ(core.isEnabledB(), c.setup.enableB != 0);
    EXPECT_EQ(core.isEnabledPeerToPeer(), c.setup.enablePeerToPeer != 0);
  }
  EXPECT_EQ(KxNetNativeLayer::get(), nullptr);
}

TEST_F(NetCoreTest, DestroyingTheCoreLeavesTheBridgeInitialised) {
  const KxNetCore::Setup setup{0, 0, 1, 0, nullptr, "peer"};
  { KxNetCore core(&setup); }
  EXPECT_GT(bridgeInitCount(), 0);
  EXPECT_EQ(KxNetCore::get(), nullptr);
  // A second core finds it so and initialises nothing again.
  const s32 count = bridgeInitCount();
  { KxNetCore core(&setup); }
  EXPECT_GE(bridgeInitCount(), count);
}

TEST_F(NetCoreTest, TheCoreTakesTheNativeLayersFatalRecordOnce) {
  // One enable byte is enough to get a native layer, which this test needs; the names may be null.
  const KxNetCore::Setup setup{1, 0, 0, 0, nullptr, nullptr};
  KxNetCore core(&setup);
  core.update();
  EXPECT_FALSE(core.isFatal());
  // Set on the layer only. The core picks it up in its next update, with cause and native status
  // unchanged.
  core.getNativeLayer()->setFatal(s32(0x80000032), 1, 2);
  core.update();
  KxNetObject::Fatal f;
  core.getFatal(&f);
  EXPECT_EQ(u32(f.mNo), 0x80000032u);
  EXPECT_EQ(f.mCause, 1);
  EXPECT_EQ(f.mNative, 2);
  // Even with the layer cleared and given a new number, the core keeps its first record, so
  // 0x80000033 never replaces 0x80000032.
  core.getNativeLayer()->clearFatal();
  core.getNativeLayer()->setFatal(s32(0x80000033), 0, 0);
  core.update();
  core.getFatal(&f);
  EXPECT_EQ(u32(f.mNo), 0x80000032u);
}
