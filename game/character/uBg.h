#pragma once
// The background model of a layout: a camera model in light group 0 whose
// model, position and rotation the layout timeline sets.
#include "game/framework/uAppModel.h"

class uBg : public uAppCameraModel {
  KX_DECLARE_DTI(uBg)
 public:
  uBg();

  void registerProperties(KxPropertyList* list) override;
  // The model goes first, then the unit's kill.
  void kill() override;
};
