#include "engine/model/uLight.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"

KX_DEFINE_DTI(uLight, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uInfiniteLight, uLight, 0);
KX_DEFINE_DTI(uPointLight, uLight, 0);
KX_DEFINE_DTI(uSpotLight, uLight, 0);
KX_DEFINE_DTI(uAmbientLight, uLight, 0);
KX_DEFINE_DTI(uHemiSphereLight, uLight, 0);

uLight::uLight() {
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uLight::~uLight() {
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uLight::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mAttr", this, &uLight::getAttr, &uLight::setAttr);
  list->addAccessor<KX_PROP_U32>("mPriority", this, &uLight::getPriority, &uLight::setPriority);
  list->addField<KX_PROP_U32>("mGroup", this, &mGroup);
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mColor);
  list->addField<KX_PROP_F32>("mBalance", this, &mBalance);
  if (isLocal()) {
    list->addField<KX_PROP_VECTOR3>("mPosition", this, &mPosition);
    list->addField<KX_PROP_F32>("mRange", this, &mRange);
  }
}

void uLight::addSHCoef(SHCoef&) {}

void uLight::getLightRecord(f32 record[16], cDraw*) {
  for (u32 i = 0; i < 16; ++i) record[i] = 0.0f;
  record[12] = mColor.x;
  record[13] = mColor.y;
  record[14] = mColor.z;
  record[15] = mBalance;
}

void uLight::getLocalLightRecord(f32 record[16], cDraw* draw) {
  uLight::getLightRecord(record, draw);
  record[0] = mPosition.x;
  record[1] = mPosition.y;
  record[2] = mPosition.z;
  record[3] = 1.0f;
  record[11] = mRange > 0.0f ? 1.0f / mRange : 0.0f;
}

void uInfiniteLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
}

void uInfiniteLight::getLightRecord(f32 record[16], cDraw* draw) {
  uLight::getLightRecord(record, draw);
  // The shaders light along the vector towards the light.
  const KxVector3 towards = (-mDir).normalized();
  record[0] = towards.x;
  record[1] = towards.y;
  record[2] = towards.z;
}

void uPointLight::getLightRecord(f32 record[16], cDraw* draw) { getLocalLightRecord(record, draw); }

void uSpotLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
  list->addField<KX_PROP_F32>("mInnerCos", this, &mInnerCos);
  list->addField<KX_PROP_F32>("mOuterCos", this, &mOuterCos);
}

void uSpotLight::getLightRecord(f32 record[16], cDraw* draw) {
  getLocalLightRecord(record, draw);
  const KxVector3 d = mDir.normalized();
  record[4] = d.x;
  record[5] = d.y;
  record[6] = d.z;
  // Attenuation over the cone: (cos - outer) / (inner - outer).
  const f32 width = mInnerCos - mOuterCos;
  record[8] = width > 0.0f ? 1.0f / width : 0.0f;
  record[9] = width > 0.0f ? -mOuterCos / width : 1.0f;
}

uAmbientLight::~uAmbientLight() { setEnvMap(nullptr); }

void uAmbientLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpEnvMap", this, &mpEnvMap, KX_PROP_NO_SAVE);
}

void uAmbientLight::setEnvMap(rTexture* texture) {
  if (texture == mpEnvMap) return;
  if (texture) texture->addRef();
  if (mpEnvMap) mpEnvMap->release();
  mpEnvMap = texture;
}

uHemiSphereLight::uHemiSphereLight() {
  setType(TYPE_HEMISPHERE, false);
  setAttr(getAttr() | ATTR_AMBIENT_ONLY);
}

void uHemiSphereLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR4>("mGroundColor", this, &mGroundColor);
  list->addField<KX_PROP_VECTOR3>("mUp", this, &mUp);
}

void uHemiSphereLight::addSHCoef(SHCoef& sh) {
  // Radiance of the sky over the upper half and the ground over the lower
  // half, projected on the constant and the linear band (whose y and x
  // functions carry a minus sign, as the scene's packing expects).
  constexpr f32 kBand0 = 1.7724539f;              // sqrt(pi)
  constexpr f32 kBand1 = 0.48860251f * KX_PI;     // Y1 integrated over a half sphere
  const KxVector3 up = mUp.normalized();
  const f32 sky[3] = {mColor.x * mBalance, mColor.y * mBalance, mColor.z * mBalance};
  const f32 ground[3] = {mGroundColor.x * mBalance, mGroundColor.y * mBalance, mGroundColor.z * mBalance};
  for (u32 c = 0; c < 3; ++c) {
    const f32 diff = (sky[c] - ground[c]) * kBand1;
    sh[c][0] += (sky[c] + ground[c]) * kBand0;
    sh[c][1] -= diff * up.y;
    sh[c][2] += diff * up.z;
    sh[c][3] -= diff * up.x;
  }
}
