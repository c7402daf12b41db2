#include "game/script/sScenario.h"

#include "game/character/uScene.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(sScenario, cSystem, 0);

std::atomic<sScenario*> sScenario::spInstance{nullptr};

sScenario::sScenario() { spInstance.store(this, std::memory_order_release); }

sScenario::~sScenario() {
  sScenario* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

bool sScenario::isListedBg() const {
  sAppUnit* units = sAppUnit::get();
  auto* scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  return scene && scene->isAlive() && isListedBgNo(scene->mBgNo);
}
