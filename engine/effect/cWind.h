#pragma once
// A gusting wind: a base direction around which the wind wanders in pitch and
// yaw, and a speed that rises and falls, all three driven by logistic-map
// oscillators so that the wind never repeats exactly.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cWind : public KxObject {
  KX_DECLARE_DTI(cWind)
 public:
  cWind();

  void registerProperties(KxPropertyList* list) override;

  // Advances the three oscillators by `step` frames and returns the new wind
  // vector (direction times speed, w = 0), which is also kept.
  const KxVector3& calcWindVector(f32 step);
  const KxVector3& getWindVector() const { return mWindVec; }
  // The kept vector at unit length; a vector shorter than 2^-23 as it is.
  KxVector3 getWindDir() const { return mWindVec.normalized(); }
  void setDummyVec(const KxVector3&) {}

  // Cycles are stored as given; amplitudes are clamped to [0.01, 0.99] and
  // rates to [3.57, 4.0], where the map stays chaotic and within [0, 1].
  f32 getDirPitchCycle() const { return mPitch.phase; }
  void setDirPitchCycle(f32 v) { mPitch.phase = v; }
  f32 getDirPitchCycleAdd() const { return mPitch.speed; }
  void setDirPitchCycleAdd(f32 v) { mPitch.speed = v; }
  f32 getDirPitchAmpValue() const { return mPitch.value; }
  void setDirPitchAmpValue(f32 v) { mPitch.value = clampAmpValue(v); }
  f32 getDirPitchAmpRate() const { return mPitch.rate; }
  void setDirPitchAmpRate(f32 v) { mPitch.rate = clampAmpRate(v); }
  KxRangeF getDirPitchParam() const { return mPitchRange.get(); }
  void setDirPitchParam(const KxRangeF& r) { mPitchRange.set(r); }

  f32 getDirYawCycle() const { return mYaw.phase; }
  void setDirYawCycle(f32 v) { mYaw.phase = v; }
  f32 getDirYawCycleAdd() const { return mYaw.speed; }
  void setDirYawCycleAdd(f32 v) { mYaw.speed = v; }
  f32 getDirYawAmpValue() const { return mYaw.value; }
  void setDirYawAmpValue(f32 v) { mYaw.value = clampAmpValue(v); }
  f32 getDirYawAmpRate() const { return mYaw.rate; }
  void setDirYawAmpRate(f32 v) { mYaw.rate = clampAmpRate(v); }
  KxRangeF getDirYawParam() const { return mYawRange.get(); }
  void setDirYawParam(const KxRangeF& r) { mYawRange.set(r); }

  f32 getSpeedCycle() const { return mSpeed.phase; }
  void setSpeedCycle(f32 v) { mSpeed.phase = v; }
  f32 getSpeedCycleAdd() const { return mSpeed.speed; }
  void setSpeedCycleAdd(f32 v) { mSpeed.speed = v; }
  f32 getSpeedAmpValue() const { return mSpeed.value; }
  void setSpeedAmpValue(f32 v) { mSpeed.value = clampAmpValue(v); }
  f32 getSpeedAmpRate() const { return mSpeed.rate; }
  void setSpeedAmpRate(f32 v) { mSpeed.rate = clampAmpRate(v); }
  KxRangeF getSpeedParam() const { return mSpeedRange.get(); }
  void setSpeedParam(const KxRangeF& r) { mSpeedRange.set(r); }

  KxVector3 mBaseDir = KxVector3::UNIT_Z;  // expected at unit length; used as it is

 private:
  // Kept as centre and half extent; read and written as (minimum, extent).
  struct Range {
    f32 centre, half;
    KxRangeF get() const {
      const f32 h = std::fabs(half);
      return {centre - h, 2 * h};
    }
    void set(const KxRangeF& r) {
      centre = r.start + r.length / 2;
      half = r.length / 2;
    }
  };

  static f32 clampAmpValue(f32 v) { return v < 0.01f ? 0.01f : v > 0.99f ? 0.99f : v; }
  static f32 clampAmpRate(f32 v) { return v < 3.57f ? 3.57f : v > 4.0f ? 4.0f : v; }

  KxVector3 mWindVec;
  KxChaosNoise mPitch{0.5f, 3.96f, 0.0f, 0.01f};
  KxChaosNoise mYaw{0.1f, 3.96f, 0.25f, -0.01f};
  KxChaosNoise mSpeed{0.9f, 3.96f, 0.5f, 0.02f};
  Range mPitchRange{0.0f, 45.0f};  // degrees
  Range mYawRange{0.0f, 45.0f};    // degrees
  Range mSpeedRange{35.0f, 5.0f};
};
