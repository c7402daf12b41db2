// The platform systems the game's main system creates: one instance each,
// made by their creation functions and safe to destroy twice; the device
// facts from a power-supply folder the test writes, its property list, its
// date countdown and its alert; the local notifications.
#include "engine/framework/sDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "platform/ios/NativeDevice.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeNotification.h"
#include "platform/ios/sCloudStorage.h"
#include "platform/ios/sLocalNotification.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

// T needs static create, get and destroy. A second create must hand back the living instance, and
// a second destroy must cope with there being none.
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

struct Supply {
  std::string name, type, capacity, status;  // empty: the file is absent
};

// The device over a power-supply folder of the test's; the process-wide
// native half goes back to the system's folder afterwards.
struct DeviceOver {
  // The device member is built before this body runs, so the folder changes under an existing
  // device. The tests therefore depend on the battery getters looking at the folder in use when
  // they are called.
  explicit DeviceOver(const std::string& folder) { NativeDevice::getInstance()->setPowerSupplyFolder(folder.c_str()); }
  ~DeviceOver() {
    // A battery pin is as process-wide as the folder; left in place, it would decide the level in
    // later tests.
    NativeDevice::getInstance()->clearBatteryPin();
    NativeDevice::getInstance()->setPowerSupplyFolder(nullptr);
  }
  sDevice device;
};

}  // namespace

TEST(sDevice, EachPlatformSystemIsOneInstanceAndDestroysTwiceSafely) {
  createOnceDestroyTwice<sDevice>();
  createOnceDestroyTwice<sCloudStorage>();
  createOnceDestroyTwice<sLocalNotification>();
}

TEST(sDevice, TurnsThePatchFolderOffAndKeepsTheResourceRoot) {
  sResource resources;
  // Patches start switched on with another folder, so the values checked below can only come from
  // creating the device.
  resources.setPatchFolder(true, "apps://elsewhere");
  sDevice::create();
  EXPECT_FALSE(resources.isPatchEnabled());
  EXPECT_STREQ(resources.getPatchFolder(), "apps://patches");
  sDevice::destroy();
}

TEST(sDevice, ReadsTheFirstBatteryOfThePowerSupplyFolder) {
  struct Case {
    const char* what;
    std::vector<Supply> supplies;
    bool folder;
    s32 level;
    bool charging;
  };
  // No battery at all reads as 100 and not charging, as for a machine on mains, while a battery
  // whose capacity is missing or unreadable reads as 0. Numbers outside 0 to 100 are clamped: 150
  // gives 100 and -4 gives 0. A status of "Full" counts as charging. Values are accepted with or
  // without a line end.
  const Case cases[] = {
      {"no folder", {}, false, 100, false},
      {"mains only", {{"AC", "Mains", "", ""}}, true, 100, false},
      {"charging", {{"AC", "Mains", "", ""}, {"BAT0", "Battery", "42\n", "Charging\n"}}, true, 42, true},
      {"capacity 99", {{"BAT0", "Battery", "99", "Discharging"}}, true, 99, false},
      {"full is charging", {{"BAT0", "Battery", "100", "Full"}}, true, 100, true},
      {"no status", {{"BAT0", "Battery", "55", ""}}, true, 55, false},
      {"over 100", {{"BAT0", "Battery", "150", "Charging"}}, true, 100, true},
      {"below 0", {{"BAT0", "Battery", "-4", ""}}, true, 0, false},
      {"no capacity cannot tell", {{"BAT0", "Battery", "", "Charging"}}, true, 0, true},
      {"unreadable capacity", {{"BAT0", "Battery", "full", ""}}, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so no supply of an earlier case can be found as the first
    // battery.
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
    // The path "missing" is never created, which gives the case without a folder. The device is
    // declared after the root and so is destroyed first, before the root it points into.
    DeviceOver d(c.folder ? root.path() : root.at("missing"));
    EXPECT_EQ(d.device.getBatteryLevel(), c.level);
    EXPECT_EQ(d.device.isBatteryCharging(), c.charging);
  }
}

// The platform's 0-1 level becomes whole percent.
TEST(sDevice, ThePlatformLevelBecomesPercent) {
  // The fraction is dropped, not rounded: 0.999 stands for 99.9 percent and must give 99, as 100
  // is kept for a full battery. Levels outside 0 to 1 are clamped.
  const std::pair<f32, s32> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.999f, 99}, {0.99f, 99}, {0.07f, 7}, {1.0f, 100}, {1.5f, 100}};
  DeviceOver d("");
  for (const auto& [level, percent] : cases) {
    SCOPED_TRACE(level);
    NativeDevice::getInstance()->pinBattery(level, false);
    EXPECT_EQ(d.device.getBatteryLevel(), percent);
  }
  // Most hundredths have no exact f32: 0.29f lies slightly below 0.29, so cutting its exact
  // product with 100 would give 28. Each whole percent must come back unchanged, which rules out
  // such a plain cut.
  for (s32 c = 0; c <= 100; ++c) {
    NativeDevice::getInstance()->pinBattery(f32(c) / 100.0f, false);
    ASSERT_EQ(d.device.getBatteryLevel(), c);
  }
}

TEST(sDevice, TestPinsWinUntilCleared) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("BAT1/type", "Battery"));
  ASSERT_TRUE(root.write("BAT1/capacity", "80"));
  ASSERT_TRUE(root.write("BAT1/status", "Charging"));
  DeviceOver d(root.path());
  sDevice& device = d.device;
  // The pins contradict the folder on purpose, 12 against 80 and not charging against charging, so
  // each read shows which source won.
  device.setBatteryLevel(12);
  device.setBatteryCharging(false);
  EXPECT_EQ(device.getBatteryLevel(), 12);
  EXPECT_FALSE(device.isBatteryCharging());
  device.clearBatteryLevel();
  device.clearBatteryCharging();
  EXPECT_EQ(device.getBatteryLevel(), 80);
  EXPECT_TRUE(device.isBatteryCharging());

  device.setDateTime({2026, 12, 24, 9, 5, 30});
  s32 v[6] = {};
  device.getDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(std::vector<s32>(v, v + 6), (std::vector<s32>{2026, 12, 24, 9, 5, 30}));
  // The clock alone: the date follows at its refresh.
  device.pinClock({2027, 1, 2, 3, 4, 5});
  // getDate returns the date stored at the last refresh, so it still shows 2026 although the clock
  // already says 2027.
  EXPECT_EQ(device.getDate().year, 2026);
  device.refleshDate();
  EXPECT_EQ(device.getDate().year, 2027);
  device.clearDateTime();
  // With the pin gone the date comes from the machine's clock, so only a lower bound can be
  // checked.
  EXPECT_GE(device.getDate().year, 2026);

  EXPECT_EQ(device.getSafeAreaBottomLength(), 0);
  device.setSafeAreaBottomLength(34.9f);
  // The length is cut to whole units, 34.9 to 34, and a negative one becomes 0.
  EXPECT_EQ(device.getSafeAreaBottomLength(), 34);
  device.setSafeAreaBottomLength(-3.0f);
  EXPECT_EQ(device.getSafeAreaBottomLength(), 0);
  device.setSafeAreaBottomLength(0.0f);
}

// Only a model that is exactly "iPhone" is an iPhone.
TEST(sDevice, OnlyTheModelIPhoneIsAnIPhone) {
  // The whole string must match, with its case: "iPhone Simulator" only begins with the name, and
  // "iphone" differs in one letter's case.
  const std::pair<const char*, bool> cases[] = {
      {"iPhone", true}, {"iPod touch", false}, {"iPad", false}, {"iPhone Simulator", false}, {"iphone", false}};
  for (const auto& [model, phone] : cases) {
    SCOPED_TRACE(model);
    NativeDevice::getInstance()->setModel(model);
    // A new device is made after each change of model, so the answer cannot be left over from the
    // model before.
    sDevice device;
    EXPECT_EQ(device.isIPhone(), phone);
  }
  // The model is process-wide; null removes the override, so later tests see the machine's own
  // again.
  NativeDevice::getInstance()->setModel(nullptr);
  sDevice device;
  EXPECT_FALSE(device.isIPhone()) << "this machine's model";
}

TEST(sDevice, RegistersItsPropertiesInOrder) {
  sDevice device;
  KxPropertyList list;
  device.registerProperties(&list);
  const std::vector<std::pair<std::string, u16>> expected = {
      {"jump URL", KX_PROP_EVENT},     {"is iphone", KX_PROP_BOOL}, {"getModel IPhone", KX_PROP_BOOL},
      {"Reflesh BatteryLevel", KX_PROP_EVENT}, {"Reflesh Time", KX_PROP_F32}, {"Level", KX_PROP_S32},
      {"Charging", KX_PROP_BOOL},      {"Reflesh Date", KX_PROP_EVENT}, {"Reflesh Time", KX_PROP_F32},
      {"Year", KX_PROP_S32},           {"Month", KX_PROP_S32},       {"Day", KX_PROP_S32},
      {"Hour", KX_PROP_S32},           {"Minute", KX_PROP_S32},      {"Second", KX_PROP_S32},
      {"init", KX_PROP_EVENT},         {"now campaign", KX_PROP_BOOL},
  };
  ASSERT_EQ(list.getCount(), expected.size());
  for (u32 i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // The expected name is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(list.getProperty(i)->getName(), expected[i].first);
    EXPECT_EQ(list.getProperty(i)->getType(), expected[i].second);
  }
  // Two entries share a name; a lookup finds the newer, the date's countdown.
  EXPECT_EQ(list.findProperty("Reflesh Time"), list.getProperty(8));
  // The starting values tell the two countdowns apart: 1000 for the date's and 60000 for the one
  // listed after the battery event.
  EXPECT_EQ(list.findProperty("Reflesh Time")->getFloat(), 1000.0f);
  EXPECT_EQ(list.getProperty(4)->getFloat(), 60000.0f);
}

// With no measured frame rate a frame counts as 100,000 ms: every update
// refreshes the date.
TEST(sDevice, WithoutAFrameRateEveryUpdateRefreshesTheDate) {
  sDevice device;
  for (s32 second = 0; second < 3; ++second) {
    // Pinning moves the clock but not the stored date, so the second can only match if update
    // refreshed it. One frame of 100,000 ms uses up the countdown of 1000 at once.
    device.pinClock({2030, 1, 1, 0, 0, second});
    device.update();
    EXPECT_EQ(device.getDate().second, second);
  }
  device.clearDateTime();
}

TEST(sDevice, TheAlertsAnswerSetsTheIndexAndTheFlag) {
  NativeDevice* native = NativeDevice::getInstance();
  // An answer is set first so that the call below has a flag to clear.
  native->setAlertViewButtonDone(0);
  native->callAlertView();
  EXPECT_FALSE(native->isSelected()) << "cleared at the call";
  // No window to show it in: nothing answers.
  native::runMainQueue();
  EXPECT_FALSE(native->isSelected());
  // The answer is given directly, in place of a pressed button: it stores the index and raises the
  // flag together.
  native->setAlertViewButtonDone(1);
  EXPECT_TRUE(native->isSelected());
  EXPECT_EQ(native->getSelectButtonIndex(), 1);
}

TEST(sLocalNotification, APreparedNotificationReplacesTheCurrentOne) {
  // The current notification is shared by the whole process, so the test starts by dropping one an
  // earlier test may have left; otherwise the live count would be off.
  native::notification::release();
  // Constructing the object is what prepares a notification, so the second one replaces the first
  // without any further call.
  cLocalNotification first;
  cLocalNotification second;
  s32 id = 0;
  std::map<std::string, std::string> info;
  ASSERT_TRUE(native::notification::getCurrent(&id, &info));
  EXPECT_EQ(id, second.id);
  EXPECT_EQ(native::notification::getLiveCount(), 1u) << "the first was released";
  const std::string key = std::to_string(second.id);
  // The id is stored as text under itself as the key, beside two fixed entries. Comparing whole
  // maps also catches an extra entry.
  EXPECT_EQ(info, (std::map<std::string, std::string>{{key, key}, {"Foreground", "NO"}, {"FromKX", "YES"}}));
  native::notification::release();
  // With nothing current the call returns false, and both output pointers may be null.
  EXPECT_FALSE(native::notification::getCurrent(nullptr, nullptr));
  EXPECT_EQ(native::notification::getLiveCount(), 0u);
}

TEST(sLocalNotification, TakesItsOwnLockAndDestroysEmptyAndClearsItsInstance) {
  sLocalNotification* system = sLocalNotification::create();
  // The lock is expected straight after create, with no call that asks for it.
  EXPECT_TRUE(system->getOwnLock());
  EXPECT_TRUE(system->needsLock());
  sLocalNotification::destroy();
  EXPECT_EQ(sLocalNotification::get(), nullptr);
}
