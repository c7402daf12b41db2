#pragma once
// The camera tables: the presets the game's motion camera eases to, picked
// by row number from scripts and screens: fixed zoom shots, fixed look-at
// points, and zoom and look-up shots placed relative to a character.
#include "game/framework/cAppParamBase.h"

KX_APP_PARAM_TABLE(APP_PARAM_CAMERA_ZOOM);
class APP_PARAM_CAMERA_ZOOM::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 fov = 0;
  f32 target_x = 0;
  f32 target_y = 0;
  f32 target_z = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_CAMERA_TARGET);
class APP_PARAM_CAMERA_TARGET::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 target_x = 0;
  f32 target_y = 0;
  f32 target_z = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_CAMERA_ZOOM_OFFS);
class APP_PARAM_CAMERA_ZOOM_OFFS::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 fov = 0;
  f32 offs_x = 0;
  f32 offs_y = 0;
  f32 offs_z = 0;
  f32 frame = 0;
  u32 type = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_CAMERA_LOOK_UP);
class APP_PARAM_CAMERA_LOOK_UP::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 offs_x = 0;
  f32 offs_y = 0;
  f32 offs_z = 0;
  f32 frame = 0;
  u32 type = 0;  // kept with the row; look-up shots always ease in and out
};
