#include "engine/render/sScene.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sApp.h"

KX_DEFINE_DTI(sScene, cSystem, 0);

std::atomic<sScene*> sScene::spInstance{nullptr};

namespace {
const sApp::Name kTextureDetail[] = {
    {"HIGHEST", 0}, {"HIGH", 1}, {"MEDIUM", 2}, {"LOW", 3}, {"LOWEST", 4}, {nullptr, 0},
};
}  // namespace

sScene::sScene(u32 capacity) : mCapacity(capacity) {
  spInstance.store(this, std::memory_order_release);
  if (sApp* app = sApp::get()) {
    KxPropertyList list;
    const KxProperty* entry = list.addAccessor<KX_PROP_U32>("TextureDetail", this, &sScene::getTextureDetail,
                                                             &sScene::setTextureDetail);
    app->addItemEnum(sApp::SECTION_GRAPHICS, entry, kTextureDetail, nullptr, nullptr, 1);
  }
}

sScene::~sScene() {
  if (sApp* app = sApp::get()) app->removeItems(this);
  sScene* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
