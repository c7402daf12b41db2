// The platform systems the game's main system creates: one instance each,
// made by their creation functions and safe to destroy twice; the device
// facts from a power-supply folder the test writes, and the test pins.
#include "platform/ios/sDevice.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "tests/support/KxTestFileRoot.h"
#include "platform/ios/sCloudStorage.h"
#include "platform/ios/sLocalNotification.h"

namespace {

// T needs static create(), get() and destroy(). The second create() must hand back the existing
// instance, and the second destroy() runs with none left. A failed ASSERT_NE returns from this
// helper only, so the caller still goes on to its next type.
template <class T>
void createOnceDestroyTwice() {
  T* first = T::create();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(T::get(), first);
  EXPECT_EQ(T::create(), first);
  T::destroy();
  EXPECT_EQ(T::get(), nullptr);
  T::destroy();
  EXPECT_EQ(T::get(), nullptr);
}

}  // namespace

TEST(sDevice, EachPlatformSystemIsOneInstanceAndDestroysTwiceSafely) {
  createOnceDestroyTwice<sDevice>();
  createOnceDestroyTwice<sCloudStorage>();
  createOnceDestroyTwice<sLocalNotification>();
}

TEST(sDevice, TurnsThePatchFolderOff) {
  sResource resources;
  // Set to the opposite of what is expected, so the checks below can pass only if create() itself
  // changed both values.
  resources.setPatchFolder(true, "apps://elsewhere");
  sDevice::create();
  EXPECT_FALSE(resources.isPatchEnabled());
  EXPECT_STREQ(resources.getPatchFolder(), "apps://patches");
  sDevice::destroy();
}

namespace {

// One supply's subfolder: the type file is written for each supply, the other two only when their
// string is not empty.
struct Supply {
  std::string name, type, capacity, status;  // empty: the file is absent
};

}  // namespace

TEST(sDevice, ReadsTheFirstBatteryOfThePowerSupplyFolder) {
  struct Case {
    const char* what;
    std::vector<Supply> supplies;
    bool folder;
    // 100 is also the answer when no battery level can be read.
    s32 level;
    bool charging;
  };
  // The trailing newlines in "42\n" and "Charging\n" must not spoil the reading. A capacity of 150
  // is capped to 100 and keeps its charging state, while the unreadable "full" gives 100 and not
  // charging, whatever the status file says.
  const Case cases[] = {
      {"no folder", {}, false, 100, false},
      {"mains only", {{"AC", "Mains", "", ""}}, true, 100, false},
      {"charging", {{"AC", "Mains", "", ""}, {"BAT0", "Battery", "42\n", "Charging\n"}}, true, 42, true},
      {"discharging", {{"BAT0", "Battery", "7", "Discharging"}}, true, 7, false},
      {"full is not charging", {{"BAT0", "Battery", "100", "Full"}}, true, 100, false},
      {"no status", {{"BAT0", "Battery", "55", ""}}, true, 55, false},
      {"over 100", {{"BAT0", "Battery", "150", "Charging"}}, true, 100, true},
      {"unreadable capacity", {{"BAT0", "Battery", "full", "Charging"}}, true, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case: "no status" needs a BAT0 without the status file the case before
    // it wrote.
    KxTestFileRoot root;
    for (const Supply& s : c.supplies) {
      ASSERT_TRUE(root.write(s.name + "/type", s.type + "\n"));
      if (!s.capacity.empty()) {
        ASSERT_TRUE(root.write(s.name + "/capacity", s.capacity));
      }
      if (!s.status.empty()) {
        ASSERT_TRUE(root.write(s.name + "/status", s.status));
      }
    }
    sDevice device;
    device.setPowerSupplyFolder(c.folder ? root.path().c_str() : root.at("missing").c_str());
    EXPECT_EQ(device.getBatteryLevel(), c.level);
    EXPECT_EQ(device.isBatteryCharging(), c.charging);
  }
}

TEST(sDevice, TestPinsWinUntilCleared) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("BAT1/type", "Battery"));
  ASSERT_TRUE(root.write("BAT1/capacity", "80"));
  ASSERT_TRUE(root.write("BAT1/status", "Charging"));
  sDevice device;
  device.setPowerSupplyFolder(root.path().c_str());
  // Both pins differ from the files (12 against 80, not charging against Charging), so each getter
  // shows which source it used.
  device.setBatteryLevel(12);
  device.setBatteryCharging(false);
  EXPECT_EQ(device.getBatteryLevel(), 12);
  EXPECT_FALSE(device.isBatteryCharging());
  device.clearBatteryLevel();
  device.clearBatteryCharging();
  // The folder set earlier still applies once the pins are cleared.
  EXPECT_EQ(device.getBatteryLevel(), 80);
  EXPECT_TRUE(device.isBatteryCharging());

  device.setDateTime({2026, 12, 24, 9, 5, 30});
  s32 v[6] = {};
  device.getDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(std::vector<s32>(v, v + 6), (std::vector<s32>{2026, 12, 24, 9, 5, 30}));
  device.clearDateTime();
  const time_t now = std::time(nullptr);
  tm local{};
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  // Null is accepted for the fields a caller does not want.
  device.getDateTime(&v[0], &v[1], &v[2], nullptr, nullptr, nullptr);
  EXPECT_EQ(v[0], local.tm_year + 1900);
  EXPECT_GE(v[1], 1);
  EXPECT_LE(v[1], 12);

  EXPECT_EQ(device.getSafeAreaBottomLength(), 0);
  // The fraction is dropped, not rounded: 34.9 gives 34. A negative length becomes 0.
  device.setSafeAreaBottomLength(34.9f);
  EXPECT_EQ(device.getSafeAreaBottomLength(), 34);
  device.setSafeAreaBottomLength(-3.0f);
  EXPECT_EQ(device.getSafeAreaBottomLength(), 0);
}
