#include "game/framework/sAppEffect.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sApp.h"

KX_DEFINE_DTI(sAppEffect, sEffect, 0);

namespace {
const sApp::Name kEffectVolume[] = {{"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}, {nullptr, 0}};
}  // namespace

sAppEffect::sAppEffect() {
  if (sApp* app = sApp::get()) {
    KxPropertyList list;
    const KxProperty* entry = list.addAccessor<KX_PROP_U32>("EffectVolume", this, &sAppEffect::getEffectVolume,
                                                             &sAppEffect::setEffectVolume);
    app->addItemEnum(sApp::SECTION_GRAPHICS, entry, kEffectVolume, nullptr, nullptr, 0);
  }
}

sAppEffect::~sAppEffect() {
  if (sApp* app = sApp::get()) app->removeItems(this);
}
