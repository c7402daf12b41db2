/*
 * Exposes the fields of four kinds of camera row as named properties and registers each table with
 * its row class. Loading a table fills its rows through these bindings; after that, users read the
 * plain fields from the row that cAppParamHolder::row() returns.
 */
#include "game/framework/cAppParamCamera.h"

void APP_PARAM_CAMERA_ZOOM::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("fov", this, &fov);
  list->addField<KX_PROP_F32>("target_x", this, &target_x);
  list->addField<KX_PROP_F32>("target_y", this, &target_y);
  list->addField<KX_PROP_F32>("target_z", this, &target_z);
}

// No fov here: a row of this table gives a point but no zoom.
void APP_PARAM_CAMERA_TARGET::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("target_x", this, &target_x);
  list->addField<KX_PROP_F32>("target_y", this, &target_y);
  list->addField<KX_PROP_F32>("target_z", this, &target_z);
}

// Offsets take the place of the target point, so one row can serve characters standing in
// different places.
void APP_PARAM_CAMERA_ZOOM_OFFS::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("fov", this, &fov);
  list->addField<KX_PROP_F32>("offs_x", this, &offs_x);
  list->addField<KX_PROP_F32>("offs_y", this, &offs_y);
  list->addField<KX_PROP_F32>("offs_z", this, &offs_z);
  list->addField<KX_PROP_F32>("frame", this, &frame);
  list->addField<KX_PROP_U32>("type", this, &type);
}

void APP_PARAM_CAMERA_LOOK_UP::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("offs_x", this, &offs_x);
  list->addField<KX_PROP_F32>("offs_y", this, &offs_y);
  list->addField<KX_PROP_F32>("offs_z", this, &offs_z);
  list->addField<KX_PROP_F32>("frame", this, &frame);
  list->addField<KX_PROP_U32>("type", this, &type);
}

// Each line makes two records, here "APP_PARAM_CAMERA_ZOOM" and "APP_PARAM_CAMERA_ZOOM::PARAM".
// The first name also ends the path the holder loads, so renaming the class changes which file is
// asked for.
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CAMERA_ZOOM);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CAMERA_TARGET);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CAMERA_ZOOM_OFFS);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CAMERA_LOOK_UP);
