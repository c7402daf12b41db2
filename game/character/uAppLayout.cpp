#include "game/character/uAppLayout.h"

#include "game/character/uScene.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uAppLayout, uAppUnit, 0);

f32 uAppLayout::getQuakeScale() const {
  sAppUnit* units = sAppUnit::get();
  const auto* scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  if (!scene) return 1.0f;
  const s32 c = mCameraIndex;
  switch (scene->mLayoutNo) {
    case 0:
    case 4:
      if (c >= 121 && c <= 136) return 0.5f;
      if (c == 3) return 0.7f;
      if (c == 110) return 0.4f;
      break;
    case 17:
      if (c == 2) return 0.5f;
      break;
    case 20: {
      static constexpr f32 kByIndex[21] = {2, 1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 3, 3, 3, 2, 3, 3, 3, 1, 1, 2};
      if (c >= 0 && c <= 20) return kByIndex[c];
      break;
    }
    case 26:
      if (c == 1) return 0.7f;
      break;
    default: break;
  }
  return 1.0f;
}
