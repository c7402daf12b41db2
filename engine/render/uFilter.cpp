#include "engine/render/uFilter.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"

KX_DEFINE_DTI(uFilter, cUnit, 0);
KX_DEFINE_DTI(uImagePlaneFilter, uFilter, 0);
KX_DEFINE_DTI(uColorCorrectFilter, uFilter, 0);
KX_DEFINE_DTI(uRadialBlurFilter, uFilter, 0);
KX_DEFINE_DTI(uBloomFilter, uFilter, 0);
KX_DEFINE_DTI(uProjectionFilter, uFilter, 0);
KX_DEFINE_DTI(uBlurFilter, uFilter, 0);
KX_DEFINE_DTI(uBokehFilter, uFilter, 0);
KX_DEFINE_DTI(uHazeFilter, uFilter, 0);
KX_DEFINE_DTI(uDOFFilter, uFilter, 0);

uFilter::uFilter() {
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uFilter::~uFilter() {
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uFilter::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mPriority", this, &uFilter::getPriority, &uFilter::setPriority);
}

uImagePlaneFilter::~uImagePlaneFilter() { setTexture(nullptr); }

void uImagePlaneFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mColor);
  list->addField<KX_PROP_CLASSREF>("mpTexture", this, &mpTexture, KX_PROP_NO_SAVE);
}

void uImagePlaneFilter::setTexture(rTexture* texture) {
  if (texture == mpTexture) return;
  if (texture) texture->addRef();
  if (mpTexture) mpTexture->release();
  mpTexture = texture;
}

uColorCorrectFilter::uColorCorrectFilter() {
  setCombineType(COMBINE_COLOR_CORRECT);
  setPriority(26000);
}

void uColorCorrectFilter::setup() { uFilter::setup(); }

void uColorCorrectFilter::move() { uFilter::move(); }

void uColorCorrectFilter::disableAllCorrectors() {
  for (Corrector& c : mCorrector) {
    c.mEnable = 0;
    c.mType = 0;
  }
}

void uRadialBlurFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_F32>("mBlendRate", this, &mBlendRate);
}

void uProjectionFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_U32>("mPass", this, &mPass);
}
