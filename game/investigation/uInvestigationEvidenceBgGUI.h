#pragma once
// The two background layers behind the evidence in the evidence modes.
// Not yet: the layers' own units and animations; each layer is a shown flag.
#include "game/framework/uAppUnit.h"

class uInvestigationEvidenceBgGUI : public uAppUnit {
  KX_DECLARE_DTI(uInvestigationEvidenceBgGUI)
 public:
  static constexpr u32 LAYER_NUM = 2;

  uInvestigationEvidenceBgGUI() = default;

  void show(u32 layer) {
    if (layer < LAYER_NUM) mLayerShown[layer] = true;
  }
  void hide(u32 layer) {
    if (layer < LAYER_NUM) mLayerShown[layer] = false;
  }
  bool isShown(u32 layer) const { return layer < LAYER_NUM && mLayerShown[layer]; }

  bool mLayerShown[LAYER_NUM] = {};
};
