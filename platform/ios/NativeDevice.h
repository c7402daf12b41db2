#pragma once
// The device's platform half: one object for the whole process. It follows
// the battery (the first battery under the power-supply folder, polled when
// the device system refreshes, since Linux sends no battery notices here),
// answers the bottom safe area (none on Linux) and shows the confirmation
// alert. Its fields are written by the thread that refreshes or answers and
// read by the game thread.
#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/KxTypes.h"

class NativeDevice {
 public:
  static NativeDevice* getInstance();
  NativeDevice(const NativeDevice&) = delete;
  NativeDevice& operator=(const NativeDevice&) = delete;

  // Reads the battery again: the level in percent (a battery whose level
  // cannot be told reads 0; none at all, 100) and whether it charges or is
  // full.
  void refleshBattery();
  u32 getBatteryLevel() const { return mBatteryLevel.load(std::memory_order_acquire); }
  bool isBatteryCharging() const { return mBatteryCharging.load(std::memory_order_acquire); }
  // Points, never below 0.
  s32 getSafeAreaBottomLength() const;
  // The device model: the "KX_DEVICE_MODEL" setting, else the machine's.
  std::string getModel() const;

  // The two-button confirmation ("Cancel" 0, "Button1" 1), shown on the
  // main thread; the pressed button sets the index and the selected flag.
  void callAlertView();
  // The same alert for a cloud data record (not read).
  void callAlertViewConflict(const void* record);
  void setAlertViewButtonDone(s32 index);
  bool isSelected() const { return mIsSelected.load(std::memory_order_acquire); }
  s32 getSelectButtonIndex() const { return mSelectButtonIndex.load(std::memory_order_acquire); }

  // ---- settings and test pins ----
  // Where the battery is looked for; null: "/sys/class/power_supply".
  void setPowerSupplyFolder(const char* folder);
  // The platform's battery level (0-1, or -1 when it cannot tell) and
  // state, instead of the folder's; cleared by clearBatteryPin.
  void pinBattery(f32 level, bool charging);
  void clearBatteryPin();
  void setSafeAreaBottomLength(f32 points) { mSafeAreaBottom.store(points, std::memory_order_release); }
  // Null: back to the setting and the machine.
  void setModel(const char* model);

 private:
  NativeDevice();
  // The platform's level 0-1 (-1 when the battery cannot tell) and whether
  // it charges or is full; 1 and false without a battery.
  void readBattery(f32* level, bool* charging) const;

  std::atomic<u32> mBatteryLevel{100};
  std::atomic<bool> mBatteryCharging{false};
  std::atomic<bool> mIsSelected{false};
  std::atomic<s32> mSelectButtonIndex{0};
  std::atomic<f32> mSafeAreaBottom{0.0f};
  mutable std::mutex mLock;  // the settings and pins below
  std::string mPowerSupplyFolder;
  bool mBatteryPinned = false;
  f32 mPinnedLevel = 1.0f;
  bool mPinnedCharging = false;
  bool mModelPinned = false;
  std::string mModel;
};
