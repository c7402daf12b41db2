/*
 * Answers queries about battery, date and safe area, preferring values pinned by setters over what
 * the system reports. The battery is looked up afresh on each unpinned query by scanning the power
 * supply folder, while the date falls back to the local clock. The folder and the pinned date are
 * guarded by mLock, and the single pinned numbers are atomics, so neither kind is read half
 * written.
 */
#include "platform/ios/sDevice.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/sResource.h"
#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sDevice, cSystem, 0);

std::atomic<sDevice*> sDevice::spInstance{nullptr};

namespace {

// The first line of a small text file, without its line end; false when it
// cannot be read.
bool readLine(const std::string& path, char* out, size_t size) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  const bool ok = std::fgets(out, int(size), f) != nullptr;
  std::fclose(f);
  if (!ok) return false;
  // Without this cut, "Battery\n" would not match "Battery" in the comparisons below. A line with
  // no line end is unchanged, as the cut falls on its terminator.
  out[std::strcspn(out, "\r\n")] = '\0';
  return true;
}

}  // namespace

sDevice* sDevice::create() {
  // Must be read before the singleton is made, so that a repeated create leaves the resource
  // system's patch folder alone.
  const bool first = get() == nullptr;
  sDevice* device = kxCreateSingleton(spInstance);
  // The patch folder stays "apps://patches" and unused.
  if (first && device)
    if (sResource* resource = sResource::get()) resource->setPatchFolder(false, nullptr);
  return device;
}
void sDevice::destroy() { kxDestroySingleton(spInstance); }

void sDevice::setPowerSupplyFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(mLock);
  mPowerSupplyFolder = folder ? folder : "";
}

// Takes the first entry of type "Battery" whose capacity starts with a number, limited to 0 to
// 100, so 104 gives 100. The outputs are written only when such an entry is found.
bool sDevice::readBattery(s32* percent, bool* charging) const {
  std::string folder;
  {
    // The lock covers just the copy of the path, so slow file reads never hold up a setter.
    std::lock_guard<std::mutex> hold(mLock);
    folder = mPowerSupplyFolder;
  }
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string entry = folder + "/" + e->d_name + "/";
    char line[64];
    if (!readLine(entry + "type", line, sizeof line) || std::strcmp(line, "Battery") != 0) continue;
    if (!readLine(entry + "capacity", line, sizeof line)) continue;
    char* end = nullptr;
    const long value = std::strtol(line, &end, 10);
    if (end == line) continue;
    *percent = s32(value < 0 ? 0 : value > 100 ? 100 : value);
    *charging = readLine(entry + "status", line, sizeof line) && std::strcmp(line, "Charging") == 0;
    found = true;
    break;
  }
  closedir(dir);
  return found;
}

s32 sDevice::getBatteryLevel() const {
  const s32 pinned = mBatteryLevel.load(std::memory_order_acquire);
  if (pinned != UNSET) return pinned;
  s32 percent = 100;
  bool charging = false;
  // A device with no readable battery counts as full.
  return readBattery(&percent, &charging) ? percent : 100;
}

bool sDevice::isBatteryCharging() const {
  const s32 pinned = mCharging.load(std::memory_order_acquire);
  if (pinned != UNSET) return pinned != 0;
  s32 percent = 100;
  bool charging = false;
  return readBattery(&percent, &charging) && charging;
}

void sDevice::setDateTime(const DateTime& at) {
  std::lock_guard<std::mutex> hold(mLock);
  mDateTime = at;
  mDateTimePinned = true;
}

void sDevice::clearDateTime() {
  std::lock_guard<std::mutex> hold(mLock);
  mDateTimePinned = false;
}

void sDevice::getDateTime(s32* year, s32* month, s32* day, s32* hour, s32* minute, s32* second) const {
  DateTime at;
  bool pinned;
  {
    std::lock_guard<std::mutex> hold(mLock);
    pinned = mDateTimePinned;
    at = mDateTime;
  }
  // The clock is read outside the lock, into the local copy, so the pinned date stays as it was.
  if (!pinned) {
    const time_t now = std::time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) {
      // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
      at.year = local.tm_year + 1900;
      at.month = local.tm_mon + 1;
      at.day = local.tm_mday;
      at.hour = local.tm_hour;
      at.minute = local.tm_min;
      at.second = local.tm_sec;
    }
  }
  if (year) *year = at.year;
  if (month) *month = at.month;
  if (day) *day = at.day;
  if (hour) *hour = at.hour;
  if (minute) *minute = at.minute;
  if (second) *second = at.second;
}

s32 sDevice::getSafeAreaBottomLength() const {
  const f32 points = mSafeAreaBottom.load(std::memory_order_acquire);
  // Fractions are dropped, so 34.7 gives 34, and a negative length gives 0.
  return points > 0.0f ? s32(points) : 0;
}
