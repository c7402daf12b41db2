#pragma once
// Calendar time: seconds since the epoch, with local date and time fields.
#include "engine/core/NativeTime.h"

class KxTime {
 public:
  KxTime() : mTime(0) {}
  explicit KxTime(s64 seconds) : mTime(seconds) {}
  // A local date and time, taken as standard time.
  KxTime(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second);

  static KxTime getCurrent() { return KxTime(nativeGetTime()); }
  // Converts to local fields and remembers them in this thread's cache.
  static bool getLocal(KxTime time, NativeLocalTime* out);

  s64 get() const { return mTime; }
  s32 getYear() const { return local().year; }
  s32 getMonth() const { return local().month; }
  s32 getDay() const { return local().day; }
  s32 getHour() const { return local().hour; }
  s32 getMinute() const { return local().minute; }
  s32 getSecond() const { return local().second; }
  s32 getDayOfWeek() const { return local().dayOfWeek; }

  bool operator==(const KxTime& o) const { return mTime == o.mTime; }

  // Conversions made by this thread, for tests of the cache.
  static u32 getConversionCount();

 private:
  const NativeLocalTime& local() const;
  s64 mTime;
};
