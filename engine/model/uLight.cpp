#include "engine/model/uLight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"

KX_DEFINE_DTI(uLight, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uInfiniteLight, uLight, 0);
KX_DEFINE_DTI(uPointLight, uLight, 0);
KX_DEFINE_DTI(uSpotLight, uPointLight, 0);
KX_DEFINE_DTI(uAmbientLight, uLight, 0);
KX_DEFINE_DTI(uHemiSphereLight, uLight, 0);

// ------------------------------------------------------------------ spherical harmonics

// The math library's projections; the light adds its directional part to
// what the scene has gathered.
void projectDirectionalLightSH(const KxVector3& d, const KxVector3& colour, KxSHCoef& sh) {
  KxSHCoef one;
  calcShDirectional(d, colour, one[0], one[1], one[2]);
  for (u32 ch = 0; ch < 3; ++ch)
    for (u32 i = 0; i < 9; ++i) sh[ch][i] += one[ch][i];
}

void projectHemisphereLightSH(const KxVector3& d, const KxVector3& sky, const KxVector3& ground, KxSHCoef& sh) {
  calcShHemisphere(d, sky, ground, sh[0], sh[1], sh[2]);
}

// ------------------------------------------------------------------ uLight

uLight::uLight() {
  mAttribute &= ATTR_KEPT;
  setDrawMode(0);  // lights are never drawn
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uLight::~uLight() {
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uLight::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_U32>("mGroup", this, &mGroup);
  list->addAccessor<KX_PROP_U32>("mAttr", this, &uLight::getAttr, &uLight::setAttr);
  list->addAccessor<KX_PROP_U32>("mPriority", this, &uLight::getPriority, &uLight::setPriority);
  list->addAccessor<KX_PROP_VECTOR3>("mColor", this, &uLight::getColor, &uLight::setColor);
  list->addField<KX_PROP_F32>("mBalance", this, &mBalance);
}

bool uLight::getBounds(KxSphere* sphere) {
  if (!isLocal()) return false;
  if (sphere) *sphere = mBoundsSphere;
  return true;
}

void uLight::getLightData(f32[16], cDraw*) {}

void uLight::fillCommon(f32 record[16]) const {
  std::fill(record, record + 16, 0.0f);
  const f32 sign = (getAttr() & ATTR_NEGATIVE) ? -1.0f : 1.0f;
  record[12] = mColor.x * sign;
  record[13] = mColor.y * sign;
  record[14] = mColor.z * sign;
  record[15] = mBalance + 1.0f;
}

// ------------------------------------------------------------------ uInfiniteLight

void uInfiniteLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
}

void uInfiniteLight::addAmbient(SHCoef& sh, const KxVector3&) { projectDirectionalLightSH(mDir, mColor, sh); }

void uInfiniteLight::getLightData(f32 record[16], cDraw* draw) {
  fillCommon(record);
  KxVector3 d = mDir;
  if ((getAttr() & ATTR_CAMERA_SPACE) && draw) {
    const KxMatrix inv = draw->getViewInverseMatrix();
    d = KxVector3(mDir.x * inv.m[0][0] + mDir.y * inv.m[1][0] + mDir.z * inv.m[2][0],
                  mDir.x * inv.m[0][1] + mDir.y * inv.m[1][1] + mDir.z * inv.m[2][1],
                  mDir.x * inv.m[0][2] + mDir.y * inv.m[1][2] + mDir.z * inv.m[2][2]);
  }
  record[0] = d.x;
  record[1] = d.y;
  record[2] = d.z;
}

// ------------------------------------------------------------------ uPointLight

void uPointLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uPointLight::getParentObject, &uPointLight::setParentObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
}

KxObject* uPointLight::getParentObject() const { return mpParent.get(); }
// Only a transform unit has joint matrices to follow.
void uPointLight::setParentObject(KxObject* parent) { mpParent = kxCast<uCoord>(parent); }

void uPointLight::moveThird() {
  uCoord* parent = mpParent.get();
  if (parent && !parent->isAlive()) {
    mpParent = nullptr;
    parent = nullptr;
  }
  mWorldPos = parent ? parent->getJointMatrix(mParentNo).transformCoord(mPos) : mPos;
  if (getType() != TYPE_POINT) return;
  mBoundsSphere = {mWorldPos.x, mWorldPos.y, mWorldPos.z, mEnd};
  mBoundsMin = KxVector4(mWorldPos.x - mEnd, mWorldPos.y - mEnd, mWorldPos.z - mEnd, 0);
  mBoundsMax = KxVector4(mWorldPos.x + mEnd, mWorldPos.y + mEnd, mWorldPos.z + mEnd, 0);
}

void uPointLight::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  if (!mpParent.get()) mPos = mPos + offset;
}

bool uPointLight::getBounds(KxSphere* sphere) { return hasReach() && uLight::getBounds(sphere); }

void uPointLight::addAmbient(SHCoef& sh, const KxVector3& receiver) {
  if (!hasReach()) return;
  const KxVector3 d = mWorldPos - receiver;
  const f32 distance = d.length();
  const KxVector3 dir = distance < KX_FLT_EPSILON ? KxVector3::UNIT_X : d * (1.0f / distance);
  projectDirectionalLightSH(dir, mColor * std::max(0.0f, 1.0f - distance / mEnd), sh);
}

void uPointLight::getLightData(f32 record[16], cDraw*) {
  fillCommon(record);
  if (!hasReach()) {
    // Lights nothing rather than dividing by its range.
    for (u32 i = 12; i < 15; ++i) record[i] = 0.0f;
  } else {
    record[11] = 1.0f / mEnd;
  }
  record[0] = mWorldPos.x;
  record[1] = mWorldPos.y;
  record[2] = mWorldPos.z;
  record[3] = 1.0f;
}

// ------------------------------------------------------------------ uSpotLight

void uSpotLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uSpotLight::getParentObject, &uSpotLight::setParentObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
  list->addField<KX_PROP_F32>("mCone", this, &mCone);
  list->addField<KX_PROP_F32>("mSpread", this, &mSpread);
  list->addField<KX_PROP_F32>("mFalloff", this, &mFalloff);
}

void uSpotLight::moveThird() {
  uPointLight::moveThird();
  mWorldDir = mDir.normalized();
  if (uCoord* parent = mpParent.get()) {
    const KxMatrix& m = parent->getJointMatrix(mParentNo);
    const KxVector3 d = mWorldDir;
    mWorldDir = KxVector3(d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
                          d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                          d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]);
  }
  const f32 t = std::tan(mCone * 0.5f * DEGREE);
  const f32 radius = mEnd * std::sqrt(t * t + 0.25f);
  const KxVector3 c = mWorldPos + mWorldDir * (mEnd * 0.5f);
  mBoundsSphere = {c.x, c.y, c.z, radius};
  mBoundsMin = KxVector4(c.x - radius, c.y - radius, c.z - radius, 0);
  mBoundsMax = KxVector4(c.x + radius, c.y + radius, c.z + radius, 0);
}

void uSpotLight::getLightData(f32 record[16], cDraw* draw) {
  uPointLight::getLightData(record, draw);
  record[4] = mWorldDir.x;
  record[5] = mWorldDir.y;
  record[6] = mWorldDir.z;
  const f32 outer = std::cos(mCone * 0.5f * DEGREE);
  // A spread as wide as the cone leaves no soft edge: a hard one, not a
  // division by zero or a negative width.
  const f32 width = std::cos((mCone - mSpread) * 0.5f * DEGREE) - outer;
  record[8] = outer;
  record[9] = 1.0f / (width > MIN_CONE_WIDTH ? width : MIN_CONE_WIDTH);
  record[10] = mFalloff;
}

// ------------------------------------------------------------------ uAmbientLight

uAmbientLight::~uAmbientLight() { setEnvMap(nullptr); }

void uAmbientLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpEnvMap", this, &mpEnvMap, KX_PROP_NO_SAVE);
}

void uAmbientLight::addAmbient(SHCoef& sh, const KxVector3&) {
  for (auto& channel : sh) std::fill(channel, channel + 9, 0.0f);
}

void uAmbientLight::setEnvMap(rTexture* texture) {
  if (texture == mpEnvMap) return;
  if (texture) texture->addRef();
  if (mpEnvMap) mpEnvMap->release();
  mpEnvMap = texture;
}

// ------------------------------------------------------------------ uHemiSphereLight

void uHemiSphereLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mRevColor", this, &mRevColor);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
}

void uHemiSphereLight::addAmbient(SHCoef& sh, const KxVector3&) {
  projectHemisphereLightSH(mDir, mColor, mRevColor, sh);
}
