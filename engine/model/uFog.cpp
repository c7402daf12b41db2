#include "engine/model/uFog.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uFog, cUnit, 0);

namespace {
struct FogSites {};
}  // namespace

uFog::uFog() {
  setDrawMode(1);
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uFog::~uFog() {
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uFog::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_F32>("mDensity", this, &mDensity);
  list->addField<KX_PROP_F32>("mStart", this, &mStart);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
  list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
}

void uFog::getFogParam(f32 out[4]) const {
  out[0] = mDensity;
  out[1] = mStart;
  out[2] = mStart < mEnd ? 1.0f / (mEnd - mStart) : 0.0f;
  out[3] = 0.0f;
}

void uFog::setupConstants(cDraw* draw) {
  f32 param[4];
  getFogParam(param);
  const f32 color[4] = {mColor.r / 255.0f, mColor.g / 255.0f, mColor.b / 255.0f, 0.0f};
  sScene::writeConstants(draw, SHADER_HANDLE_HOLDER<FogSites, 0>::get("CBFog"),
                         {{SHADER_HANDLE_HOLDER<FogSites, 1>::getMember("fFogParam"), param, 1},
                          {SHADER_HANDLE_HOLDER<FogSites, 2>::getMember("fFogColor"), color, 1}});
}
