/*
 * Turns three noise oscillators into one wind vector: calcWindVector steps pitch, yaw and speed
 * once per call, builds a direction around +Z, swings it onto mBaseDir and scales it. The property
 * list reaches the same oscillators and ranges through the class's accessors, so an edit shows in
 * the kept vector only after the next calcWindVector call.
 */
#include "engine/effect/cWind.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"

KX_DEFINE_DTI(cWind, KxObject, 0);

namespace {
constexpr f32 kDegToRad = 0.017453294f;
}  // namespace

cWind::cWind() {}

void cWind::registerProperties(KxPropertyList* list) {
  // Bound straight to the field with no normalising, so whoever writes it must supply a unit
  // vector.
  list->addField<KX_PROP_VECTOR3>("mBaseDir", this, &mBaseDir);
  // Reads the kept wind at unit length; a write does nothing, since setDummyVec drops its
  // argument.
  list->addAccessor<KX_PROP_VECTOR3>("mWindDir", this, &cWind::getWindDir, &cWind::setDummyVec);
  list->addAccessor<KX_PROP_F32>("mDirPitchCycle", this, &cWind::getDirPitchCycle, &cWind::setDirPitchCycle);
  list->addAccessor<KX_PROP_F32>("mDirPitchCycleAdd", this, &cWind::getDirPitchCycleAdd,
                                 &cWind::setDirPitchCycleAdd);
  list->addAccessor<KX_PROP_F32>("mDirPitchAmpValue", this, &cWind::getDirPitchAmpValue,
                                 &cWind::setDirPitchAmpValue);
  list->addAccessor<KX_PROP_F32>("mDirPitchAmpRate", this, &cWind::getDirPitchAmpRate, &cWind::setDirPitchAmpRate);
  list->addAccessor<KX_PROP_RANGEF>("mDirPitchParam", this, &cWind::getDirPitchParam, &cWind::setDirPitchParam);
  list->addAccessor<KX_PROP_F32>("mDirYawCycle", this, &cWind::getDirYawCycle, &cWind::setDirYawCycle);
  list->addAccessor<KX_PROP_F32>("mDirYawCycleAdd", this, &cWind::getDirYawCycleAdd, &cWind::setDirYawCycleAdd);
  list->addAccessor<KX_PROP_F32>("mDirYawAmpValue", this, &cWind::getDirYawAmpValue, &cWind::setDirYawAmpValue);
  list->addAccessor<KX_PROP_F32>("mDirYawAmpRate", this, &cWind::getDirYawAmpRate, &cWind::setDirYawAmpRate);
  list->addAccessor<KX_PROP_RANGEF>("mDirYawParam", this, &cWind::getDirYawParam, &cWind::setDirYawParam);
  list->addAccessor<KX_PROP_F32>("mSpeedCycle", this, &cWind::getSpeedCycle, &cWind::setSpeedCycle);
  list->addAccessor<KX_PROP_F32>("mSpeedCycleAdd", this, &cWind::getSpeedCycleAdd, &cWind::setSpeedCycleAdd);
  list->addAccessor<KX_PROP_F32>("mSpeedAmpValue", this, &cWind::getSpeedAmpValue, &cWind::setSpeedAmpValue);
  list->addAccessor<KX_PROP_F32>("mSpeedAmpRate", this, &cWind::getSpeedAmpRate, &cWind::setSpeedAmpRate);
  list->addAccessor<KX_PROP_RANGEF>("mSpeedParam", this, &cWind::getSpeedParam, &cWind::setSpeedParam);
}

const KxVector3& cWind::calcWindVector(f32 step) {
  const f32 a = mPitch.update(step);
  const f32 b = mYaw.update(step);
  const f32 c = mSpeed.update(step);
  // Each range maps a noise value n to centre + half * n: the default speed range of 35 and 5
  // gives 37.5 for n = 0.5.
  const f32 pitch = (mPitchRange.centre + mPitchRange.half * a) * kDegToRad;
  const f32 yaw = (mYawRange.centre + mYawRange.half * b) * kDegToRad;
  const f32 speed = mSpeedRange.centre + mSpeedRange.half * c;

  // +Z turned by yaw about Y, then by pitch about X.
  const f32 cy = std::cos(yaw);
  const KxVector3 local(std::sin(yaw), -std::sin(pitch) * cy, std::cos(pitch) * cy);

  // The shortest arc from +Z to the base direction; straight behind, the
  // axis is undefined and a half turn about Y serves.
  const KxVector3& base = mBaseDir;
  KxQuaternion q;
  if (base.z < -0.999f) {
    q = {0.0f, 1.0f, 0.0f, -4.371139e-8f};
  } else {
    // s is twice the cosine of half the arc: base +Z gives s = 2 and no turn, base +X gives s =
    // 1.414 and a quarter turn about Y. The test above keeps s away from 0, where the divisions
    // would blow up.
    const f32 s = std::sqrt(2 * (1 + base.z));
    q = {-base.y / s, base.x / s, 0.0f, s / 2};
  }
  mWindVec = uCoord::quatToMatrix(q).transformCoord(local) * speed;
  mWindVec.pad = 0;
  return mWindVec;
}
