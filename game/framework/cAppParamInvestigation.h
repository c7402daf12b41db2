#pragma once
// The investigation modes' tables: the 3D evidence and the camera targets
// of its examination steps, the point-out pictures' hit areas, the insight
// targets and the combo keywords.
#include "game/framework/cAppParamBase.h"

KX_APP_PARAM_TABLE(APP_PARAM_INV_EVI);
class APP_PARAM_INV_EVI::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;
  // The start rotation is given in degrees.
  static constexpr f32 DEG_TO_RAD = 0.017453294f;

  KxString model, motion, collision, archive, se;
  f32 startCamX = 0.0f, startCamY = 0.0f, startCamZ = 0.0f;
  f32 centerOffsetX = 0.0f;
  f32 scaleZ = 0.0f;
  f32 startX = 0.0f, startY = 0.0f, startZ = 0.0f;
  u32 frame = 0;
  f32 Qx = 0.0f, Qy = 0.0f, Qz = 0.0f, Qw = 0.0f;
  f32 moveX = 0.0f, moveY = 0.0f;
};

KX_APP_PARAM_TABLE(APP_PARAM_INV_EVI_TGT);
class APP_PARAM_INV_EVI_TGT::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;
  // The share of the move a frame advances: a frame count of 0 counts as 1,
  // so a table row never divides by zero.
  f32 getStep() const { return 1.0f / f32(frame ? frame : 1u); }

  u32 frame = 0;
  f32 camX = 0.0f, camY = 0.0f, camZ = 0.0f;
  f32 Qx = 0.0f, Qy = 0.0f, Qz = 0.0f, Qw = 0.0f;
};

KX_APP_PARAM_TABLE(APP_PARAM_POINTOUT);
class APP_PARAM_POINTOUT::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString path;
};

KX_APP_PARAM_TABLE(APP_PARAM_INSIGHT);
class APP_PARAM_INSIGHT::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 type = 0;
  s32 hit_l = 0, hit_t = 0, hit_r = 0, hit_b = 0;
  u32 animeNo = 0;
  u32 partNo = 0;
  f32 target_offset_y = 0.0f;
  f32 hit_factor_mobile_x = 0.0f, hit_factor_mobile_y = 0.0f;
};

KX_APP_PARAM_TABLE(APP_PARAM_COMBO_KEYWORD);
class APP_PARAM_COMBO_KEYWORD::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u8 x = 0, y = 0;
  u16 w = 0, h = 0;
  u8 texture = 0;
  KxString path;
};
