#pragma once
// The device system: what the game shows of the device it runs on (the
// battery, the local date and time, the bottom safe area, whether it is an
// iPhone) and the store page. Its platform half is NativeDevice. The date is
// the one read at the last refresh, refreshed once the per-frame countdown
// runs out, so the game's clock changes at most once a second; each refresh
// also polls the battery.
// Tests pin the clock, the battery and the model; a pin stays until cleared.
#include <atomic>
#include <mutex>

#include "engine/core/cSystem.h"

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

  sDevice();
  ~sDevice() override;
  void registerProperties(KxPropertyList* list) override;
  void update() override;

  // Percent, 0-100, read again from the platform.
  s32 getBatteryLevel();
  bool isBatteryCharging();
  // The date and time of the last refresh.
  DateTime getDate() const { return {mYear, mMonth, mDay, mHour, mMinute, mSecond}; }
  void getDateTime(s32* year, s32* month, s32* day, s32* hour, s32* minute, s32* second) const;
  // Points, never below 0.
  s32 getSafeAreaBottomLength() const;
  bool isIPhone() const { return mIsIPhone; }
  bool getModelIPhone() const { return mIsIPhone; }

  // The property actions.
  void jumpURL();
  void refleshBatteryLevel();
  void refleshDate();
  void init() { mNowCampaign = false; }

  // The store page's web address: the "KX_STORE_URL" setting unless set
  // here; empty opens nothing.
  static void setStoreURL(const char* url);
  // The maker's developer page is the store page.
  void openDeveloperPage() { jumpURL(); }

  // ---- test pins ----
  // The clock the date refresh reads; the date is refreshed at once.
  void setDateTime(const DateTime& at);
  void clearDateTime();
  // Only the clock: the date follows at its next refresh.
  void pinClock(const DateTime& at);
  void setBatteryLevel(s32 percent);
  void clearBatteryLevel();
  void setBatteryCharging(bool on);
  void clearBatteryCharging();
  void setSafeAreaBottomLength(f32 points);
  void setIPhone(bool on) { mIsIPhone = on; }
  // Back to the device model.
  void clearIPhone();
  // Where the battery is looked for; null: the system's folder.
  void setPowerSupplyFolder(const char* folder);

  static constexpr u32 ROOT_SIZE = 1024;

 private:
  // The pinned battery of the tests: level -1 and charging -1 unpinned.
  void applyBatteryPins();

  s32 mLevel = 100;
  bool mCharging = false;
  f32 mBatteryRefleshTime = 60000.0f;  // registered; the update does not use it
  s32 mYear = 2013, mMonth = 7, mDay = 25, mHour = 12, mMinute = 0, mSecond = 0;
  f32 mDateRefleshTime = 1000.0f;  // ms until the next date refresh
  bool mNowCampaign = false;
  bool mIsIPhone = false;
  char mResourceRoot[ROOT_SIZE] = {};
  char mPatchFolder[32] = "apps://patches/";

  s32 mPinnedLevel = -1;
  s32 mPinnedCharging = -1;
  mutable std::mutex mClockLock;  // the pinned clock
  bool mClockPinned = false;
  DateTime mClock;

  static std::atomic<sDevice*> spInstance;
};
