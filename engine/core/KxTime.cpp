#include "engine/core/KxTime.h"

namespace {

// Each thread keeps its own last conversion: the game, main and storage
// threads all read calendar fields.
struct LocalTimeCache {
  bool valid = false;
  s64 time = 0;
  NativeLocalTime fields{};
  u32 conversions = 0;
};
thread_local LocalTimeCache tCache;

}  // namespace

KxTime::KxTime(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second) {
  NativeLocalTime f{second, minute, hour, day, month, year, 0, 0, 0};
  mTime = nativeMakeTime(f);
}

bool KxTime::getLocal(KxTime time, NativeLocalTime* out) {
  NativeLocalTime f;
  ++tCache.conversions;
  if (!nativeGetLocalTime(time.mTime, &f)) return false;
  tCache.valid = true;
  tCache.time = time.mTime;
  tCache.fields = f;
  if (out) *out = f;
  return true;
}

const NativeLocalTime& KxTime::local() const {
  if (!tCache.valid || tCache.time != mTime) {
    // A time the platform cannot convert reads as zero fields, never as the
    // fields of whatever was converted before.
    if (!getLocal(*this, nullptr)) {
      tCache.valid = true;
      tCache.time = mTime;
      tCache.fields = NativeLocalTime{};
    }
  }
  return tCache.fields;
}

u32 KxTime::getConversionCount() { return tCache.conversions; }
