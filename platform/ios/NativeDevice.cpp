/*
 * Polls the battery into two atomics and brings the alert's answer back to the game thread. A
 * change of folder or battery pin is stored under the lock, and the refresh that follows reads the
 * pin, or else the folder, and publishes the result. The model and the safe area are worked out
 * only when asked for. The alert is posted to the main queue, and its answer comes back through
 * the index and the selected flag.
 */
#include "platform/ios/NativeDevice.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSWindow.h"

namespace {

constexpr const char* kDefaultPowerSupply = "/sys/class/power_supply";

// The first line of a small text file, without its line end; false when it
// cannot be read.
bool readLine(const std::string& path, char* out, size_t size) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  const bool ok = std::fgets(out, int(size), f) != nullptr;
  std::fclose(f);
  if (!ok) return false;
  out[std::strcspn(out, "\r\n")] = '\0';
  return true;
}

}  // namespace

NativeDevice* NativeDevice::getInstance() {
  static NativeDevice* instance = new NativeDevice;
  return instance;
}

NativeDevice::NativeDevice() : mPowerSupplyFolder(kDefaultPowerSupply) { refleshBattery(); }

// A pin wins over the folder. The folder name is copied under the lock, so the file reads below
// run without holding it.
void NativeDevice::readBattery(f32* level, bool* charging) const {
  std::string folder;
  {
    std::lock_guard<std::mutex> hold(mLock);
    if (mBatteryPinned) {
      *level = mPinnedLevel;
      *charging = mPinnedCharging;
      return;
    }
    folder = mPowerSupplyFolder;
  }
  *level = 1.0f;
  *charging = false;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened reads like one without a battery: level 1, not charging.
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string entry = folder + "/" + e->d_name + "/";
    char line[64];
    if (!readLine(entry + "type", line, sizeof line) || std::strcmp(line, "Battery") != 0) continue;
    // A battery whose capacity cannot be read is one the platform cannot tell.
    *level = -1.0f;
    if (readLine(entry + "capacity", line, sizeof line)) {
      char* end = nullptr;
      const long value = std::strtol(line, &end, 10);
      // "57" gives 0.57; text that does not start with a number leaves -1.
      if (end != line) *level = f32(value) / 100.0f;
    }
    *charging = readLine(entry + "status", line, sizeof line) &&
                (std::strcmp(line, "Charging") == 0 || std::strcmp(line, "Full") == 0);
    // The first entry of type Battery decides; later ones are not looked at.
    break;
  }
  closedir(dir);
}

void NativeDevice::refleshBattery() {
  f32 level = 1.0f;
  bool charging = false;
  readBattery(&level, &charging);
  // Rounded to the nearest hundredth first, so that 0.99 is 99 and not 98.
  const f64 percent = f64(level) * 100.0 + 1e-4;
  // Clamped before the cast, since a negative value does not fit a u32: the unknown level -1 comes
  // out near -100 and becomes 0, and 1.0 comes out just above 100 and becomes 100.
  const u32 value = percent <= 0.0 ? 0 : percent >= 100.0 ? 100 : u32(percent);
  mBatteryLevel.store(value, std::memory_order_release);
  mBatteryCharging.store(charging, std::memory_order_release);
}

s32 NativeDevice::getSafeAreaBottomLength() const {
  const f32 points = mSafeAreaBottom.load(std::memory_order_acquire);
  // The fraction is dropped, so 34.9 gives 34.
  return points > 0.0f ? s32(points) : 0;
}

std::string NativeDevice::getModel() const {
  {
    std::lock_guard<std::mutex> hold(mLock);
    if (mModelPinned) return mModel;
  }
  if (const char* setting = std::getenv("KX_DEVICE_MODEL"); setting && setting[0]) return setting;
  return native::getDeviceModel();
}

void NativeDevice::setModel(const char* model) {
  std::lock_guard<std::mutex> hold(mLock);
  mModelPinned = model != nullptr;
  mModel = model ? model : "";
}

void NativeDevice::setPowerSupplyFolder(const char* folder) {
  {
    std::lock_guard<std::mutex> hold(mLock);
    mPowerSupplyFolder = folder ? folder : kDefaultPowerSupply;
  }
  // Called after the lock is let go, because readBattery takes the same mutex and it is not
  // recursive.
  refleshBattery();
}

void NativeDevice::pinBattery(f32 level, bool charging) {
  {
    std::lock_guard<std::mutex> hold(mLock);
    mBatteryPinned = true;
    mPinnedLevel = level;
    mPinnedCharging = charging;
  }
  refleshBattery();
}

void NativeDevice::clearBatteryPin() {
  {
    std::lock_guard<std::mutex> hold(mLock);
    mBatteryPinned = false;
  }
  refleshBattery();
}

void NativeDevice::callAlertView() {
  // Cleared before the work is posted, so that the poller does not take the previous alert's
  // answer for this one.
  mIsSelected.store(false, std::memory_order_release);
  native::postMainQueue([this] {
    // Static, so the buttons outlive this work item.
    static const iOSAlertButton kButtons[] = {{"Cancel", 0}, {"Button1", 1}};
    iOSAlert alert{"タイトル", "実行しますか？", kButtons, 2};
    // Captures nothing; the device comes back through answerOwner, which stays valid because the
    // single instance is never deleted.
    alert.answer = [](void* device, s32 code) { static_cast<NativeDevice*>(device)->setAlertViewButtonDone(code); };
    alert.answerOwner = this;
    iOSAppDelegate* delegate = iOSAppDelegate::getFrameworkAppDelegate();
    iOSWindow* window = delegate ? delegate->getMainWindow() : nullptr;
    if (!window || !window->getRootViewController()) {
      std::fprintf(stderr, "base view Not Found!\n");
      return;
    }
    window->presentAlert(alert);
  });
}

void NativeDevice::callAlertViewConflict(const void*) { callAlertView(); }

void NativeDevice::setAlertViewButtonDone(s32 index) {
  // The index goes first: a reader that sees the flag set then also sees the index that belongs to
  // it.
  mSelectButtonIndex.store(index, std::memory_order_release);
  mIsSelected.store(true, std::memory_order_release);
}
