#pragma once
// The device system: made and removed by its own creation and destroy
// functions, like the other platform systems the game's main system creates.
// It answers the device facts the game shows: the battery (from the first
// battery under the power-supply folder; 100 % and not charging without
// one), the local date and time, the bottom safe area (none on Linux) and
// whether the device is an iPhone (never on Linux).
// Tests pin any of them; a pinned fact stays until cleared.
#include <atomic>
#include <mutex>
#include <string>

#include "engine/framework/cSystem.h"

class sDevice : public cSystem {
  KX_DECLARE_DTI(sDevice)
 public:
  struct DateTime {
    s32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };

  // A destroy is safe to call twice.
  static sDevice* create();
  static void destroy();
  static sDevice* get() { return spInstance.load(std::memory_order_acquire); }

  // Percent, 0-100.
  s32 getBatteryLevel() const;
  bool isBatteryCharging() const;
  void getDateTime(s32* year, s32* month, s32* day, s32* hour, s32* minute, s32* second) const;
  // Points, never below 0.
  s32 getSafeAreaBottomLength() const;
  // The device model is "iPhone".
  bool isIPhone() const { return mIPhone.load(std::memory_order_acquire) == 1; }

  // Test pins; the clear forms go back to the device.
  void setBatteryLevel(s32 percent) { mBatteryLevel.store(percent, std::memory_order_release); }
  void clearBatteryLevel() { mBatteryLevel.store(UNSET, std::memory_order_release); }
  void setBatteryCharging(bool on) { mCharging.store(on ? 1 : 0, std::memory_order_release); }
  void clearBatteryCharging() { mCharging.store(UNSET, std::memory_order_release); }
  void setDateTime(const DateTime& at);
  void clearDateTime();
  void setSafeAreaBottomLength(f32 points) { mSafeAreaBottom.store(points, std::memory_order_release); }
  void setIPhone(bool on) { mIPhone.store(on ? 1 : 0, std::memory_order_release); }
  void clearIPhone() { mIPhone.store(UNSET, std::memory_order_release); }
  // Where the battery is looked for ("/sys/class/power_supply" by default).
  void setPowerSupplyFolder(const char* folder);

 private:
  static constexpr s32 UNSET = -1;
  // The first "Battery" entry's capacity and status; false without one.
  bool readBattery(s32* percent, bool* charging) const;

  std::atomic<s32> mBatteryLevel{UNSET};
  std::atomic<s32> mCharging{UNSET};
  std::atomic<f32> mSafeAreaBottom{0.0f};
  std::atomic<s32> mIPhone{UNSET};  // unpinned: no model name here says iPhone
  mutable std::mutex mLock;  // the pinned time and the folder
  bool mDateTimePinned = false;
  DateTime mDateTime;
  std::string mPowerSupplyFolder = "/sys/class/power_supply";

  static std::atomic<sDevice*> spInstance;
};
