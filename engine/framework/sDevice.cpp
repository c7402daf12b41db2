/*
 * Keeps a copy of the device's date, battery state and model for the game to read, and opens the
 * store page. The update counts down in milliseconds; when the count runs out it copies the clock
 * into the date fields and has NativeDevice poll the battery. Battery fields are copied from
 * NativeDevice when a getter or an explicit refresh asks for them, and test pins are laid over
 * each such read. The pinned clock and the store address have a mutex each, and neither lock is
 * held while another method that needs it is called.
 */
#include "engine/framework/sDevice.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxTime.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeDevice.h"
#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sDevice, cSystem, 0);

std::atomic<sDevice*> sDevice::spInstance{nullptr};

namespace {

std::mutex sStoreLock;
// Tells an address set to empty, which opens nothing, from one that was not set, which falls back
// to the environment.
bool sStoreSet = false;
std::string sStoreURL;

// Returns a copy, so the caller can use the address after the lock is released.
std::string storeURL() {
  std::lock_guard<std::mutex> hold(sStoreLock);
  if (sStoreSet) return sStoreURL;
  const char* setting = std::getenv("KX_STORE_URL");
  return setting ? setting : "";
}

}  // namespace

sDevice* sDevice::create() { return kxCreateSingleton(spInstance); }
void sDevice::destroy() { kxDestroySingleton(spInstance); }

sDevice::sDevice() {
  NativeDevice::getInstance();
  refleshBatteryLevel();
  refleshDate();
  mIsIPhone = NativeDevice::getInstance()->getModel() == "iPhone";
  if (sResource* resource = sResource::get()) resource->setPatchFolder(false, nullptr);
  // A failed lookup leaves an empty string instead of a partly filled buffer.
  if (!nativeGetResourceRoot(mResourceRoot, ROOT_SIZE)) mResourceRoot[0] = '\0';
}

sDevice::~sDevice() {
  // The exchange clears the global pointer only if it still points at this object. It needs a
  // local copy because a failed exchange writes the value it found into its first argument.
  sDevice* self = this;
  spInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sDevice::registerProperties(KxPropertyList* list) {
  list->addEvent("jump URL", this, &sDevice::jumpURL);
  list->addField<KX_PROP_BOOL>("is iphone", this, &mIsIPhone);
  list->addAccessor<KX_PROP_BOOL>("getModel IPhone", this, &sDevice::getModelIPhone, nullptr);
  list->addEvent("Reflesh BatteryLevel", this, &sDevice::refleshBatteryLevel);
  list->addField<KX_PROP_F32>("Reflesh Time", this, &mBatteryRefleshTime);
  list->addField<KX_PROP_S32>("Level", this, &mLevel);
  list->addField<KX_PROP_BOOL>("Charging", this, &mCharging);
  list->addEvent("Reflesh Date", this, &sDevice::refleshDate);
  list->addField<KX_PROP_F32>("Reflesh Time", this, &mDateRefleshTime);
  list->addField<KX_PROP_S32>("Year", this, &mYear);
  list->addField<KX_PROP_S32>("Month", this, &mMonth);
  list->addField<KX_PROP_S32>("Day", this, &mDay);
  list->addField<KX_PROP_S32>("Hour", this, &mHour);
  list->addField<KX_PROP_S32>("Minute", this, &mMinute);
  list->addField<KX_PROP_S32>("Second", this, &mSecond);
  list->addEvent("init", this, &sDevice::init);
  list->addField<KX_PROP_BOOL>("now campaign", this, &mNowCampaign);
}

void sDevice::update() {
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getActualFps() : 0.0f;
  // Takes one frame's length off the countdown: about 16.7 ms at 60 frames a second, so a refresh
  // comes roughly every 60 frames. With no main system or a rate near zero, the large step forces
  // a refresh at once and avoids dividing by zero.
  mDateRefleshTime -= fps < 0.01f ? 100000.0f : 1000.0f / fps;
  if (mDateRefleshTime < 0.0f) {
    refleshDate();
    // No battery notices here: the battery is polled with the clock.
    NativeDevice::getInstance()->refleshBattery();
  }
}

// Has to run after each platform read, or the read would replace the pinned value. A value of -1
// means unpinned, and for charging 0 and 1 are pinned off and on.
void sDevice::applyBatteryPins() {
  if (mPinnedLevel >= 0) mLevel = mPinnedLevel;
  if (mPinnedCharging >= 0) mCharging = mPinnedCharging != 0;
}

s32 sDevice::getBatteryLevel() {
  mLevel = s32(NativeDevice::getInstance()->getBatteryLevel());
  applyBatteryPins();
  return mLevel;
}

bool sDevice::isBatteryCharging() {
  mCharging = NativeDevice::getInstance()->isBatteryCharging();
  applyBatteryPins();
  return mCharging;
}

void sDevice::refleshBatteryLevel() {
  NativeDevice* native = NativeDevice::getInstance();
  native->refleshBattery();
  mLevel = s32(native->getBatteryLevel());
  mCharging = native->isBatteryCharging();
  applyBatteryPins();
}

// Copies the pinned clock, if there is one, or else the local time into the date fields.
void sDevice::refleshDate() {
  // Restarted before anything can fail: if the local time cannot be read, the old date stays and
  // the next try comes a second later instead of on the next frame.
  mDateRefleshTime = 1000.0f;
  DateTime at;
  bool pinned;
  {
    std::lock_guard<std::mutex> hold(mClockLock);
    pinned = mClockPinned;
    // Flag and clock are copied together under the lock, so a pin set meanwhile cannot mix two
    // dates.
    at = mClock;
  }
  if (!pinned) {
    NativeLocalTime local{};
    if (!KxTime::getLocal(KxTime::getCurrent(), &local)) return;
    at = {local.year, local.month, local.day, local.hour, local.minute, local.second};
  }
  mYear = at.year;
  mMonth = at.month;
  mDay = at.day;
  mHour = at.hour;
  mMinute = at.minute;
  mSecond = at.second;
}

// Any pointer may be null; that part is left out.
void sDevice::getDateTime(s32* year, s32* month, s32* day, s32* hour, s32* minute, s32* second) const {
  if (year) *year = mYear;
  if (month) *month = mMonth;
  if (day) *day = mDay;
  if (hour) *hour = mHour;
  if (minute) *minute = mMinute;
  if (second) *second = mSecond;
}

s32 sDevice::getSafeAreaBottomLength() const { return NativeDevice::getInstance()->getSafeAreaBottomLength(); }

void sDevice::jumpURL() {
  const std::string url = storeURL();
  // An empty address is passed over silently; only an address that openURL refuses is reported.
  if (!url.empty() && !native::openURL(url.c_str()))
    nativeDebugPrintf(KX_DEBUG_ERROR, "sDevice: the store address is not an https address\n");
}

// Null gives up the set address and returns to the environment setting; an empty string counts as
// set and disables the page.
void sDevice::setStoreURL(const char* url) {
  std::lock_guard<std::mutex> hold(sStoreLock);
  sStoreSet = url != nullptr;
  sStoreURL = url ? url : "";
}

void sDevice::pinClock(const DateTime& at) {
  std::lock_guard<std::mutex> hold(mClockLock);
  mClock = at;
  mClockPinned = true;
}

void sDevice::setDateTime(const DateTime& at) {
  // pinClock has released the mutex by now. It is not recursive, so calling refleshDate with it
  // held would deadlock.
  pinClock(at);
  refleshDate();
}

void sDevice::clearDateTime() {
  {
    // The inner block ends the lock before refleshDate takes the same mutex.
    std::lock_guard<std::mutex> hold(mClockLock);
    mClockPinned = false;
  }
  refleshDate();
}

void sDevice::setBatteryLevel(s32 percent) {
  // Negative values become 0, because a negative pin would read as unpinned: setting -5 pins the
  // level at 0.
  mPinnedLevel = percent < 0 ? 0 : percent;
  mLevel = mPinnedLevel;
}
void sDevice::clearBatteryLevel() {
  mPinnedLevel = -1;
  // Called for its side effect: with the pin gone, it reads the platform's level back into mLevel.
  getBatteryLevel();
}
void sDevice::setBatteryCharging(bool on) {
  mPinnedCharging = on ? 1 : 0;
  mCharging = on;
}
void sDevice::clearBatteryCharging() {
  mPinnedCharging = -1;
  // As with the level, the call refreshes mCharging from the platform; its result is not needed.
  isBatteryCharging();
}

void sDevice::setSafeAreaBottomLength(f32 points) { NativeDevice::getInstance()->setSafeAreaBottomLength(points); }

void sDevice::clearIPhone() { mIsIPhone = NativeDevice::getInstance()->getModel() == "iPhone"; }

void sDevice::setPowerSupplyFolder(const char* folder) {
  NativeDevice::getInstance()->setPowerSupplyFolder(folder);
  // Reads the battery from the new folder at once instead of waiting for the next poll. Pinned
  // values still win.
  refleshBatteryLevel();
}
