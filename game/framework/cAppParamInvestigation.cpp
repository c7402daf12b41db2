/*
 * Registers five parameter tables with their row classes and ties each row field to a named
 * property. Loading a table creates its rows and fills them through these bindings, and users then
 * fetch rows by number. A field without an addField line here would not be filled from the file.
 */
#include "game/framework/cAppParamInvestigation.h"

// The table comes first and its PARAM second inside each macro line. The table's name also
// completes the load path, here "table\APP_PARAM_INV_EVI".
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_INV_EVI);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_INV_EVI_TGT);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_POINTOUT);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_INSIGHT);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_COMBO_KEYWORD);

void APP_PARAM_INV_EVI::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("model", this, &model);
  list->addField<KX_PROP_STRING>("motion", this, &motion);
  list->addField<KX_PROP_STRING>("collision", this, &collision);
  list->addField<KX_PROP_STRING>("archive", this, &archive);
  list->addField<KX_PROP_STRING>("se", this, &se);
  // Not every group has three axes: the camera start and the start position do, while the centre
  // offset is X only, the scale Z only and the move X and Y.
  list->addField<KX_PROP_F32>("startCamX", this, &startCamX);
  list->addField<KX_PROP_F32>("startCamY", this, &startCamY);
  list->addField<KX_PROP_F32>("startCamZ", this, &startCamZ);
  list->addField<KX_PROP_F32>("centerOffsetX", this, &centerOffsetX);
  list->addField<KX_PROP_F32>("scaleZ", this, &scaleZ);
  list->addField<KX_PROP_F32>("startX", this, &startX);
  list->addField<KX_PROP_F32>("startY", this, &startY);
  list->addField<KX_PROP_F32>("startZ", this, &startZ);
  // A whole, unsigned number, unlike the f32 frame of the camera tables.
  list->addField<KX_PROP_U32>("frame", this, &frame);
  list->addField<KX_PROP_F32>("Qx", this, &Qx);
  list->addField<KX_PROP_F32>("Qy", this, &Qy);
  list->addField<KX_PROP_F32>("Qz", this, &Qz);
  list->addField<KX_PROP_F32>("Qw", this, &Qw);
  list->addField<KX_PROP_F32>("moveX", this, &moveX);
  list->addField<KX_PROP_F32>("moveY", this, &moveY);
}

// Holds numbers only: a row here names no model, motion or archive of its own.
void APP_PARAM_INV_EVI_TGT::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("frame", this, &frame);
  list->addField<KX_PROP_F32>("camX", this, &camX);
  list->addField<KX_PROP_F32>("camY", this, &camY);
  list->addField<KX_PROP_F32>("camZ", this, &camZ);
  list->addField<KX_PROP_F32>("Qx", this, &Qx);
  list->addField<KX_PROP_F32>("Qy", this, &Qy);
  list->addField<KX_PROP_F32>("Qz", this, &Qz);
  list->addField<KX_PROP_F32>("Qw", this, &Qw);
}

void APP_PARAM_POINTOUT::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("path", this, &path);
}

void APP_PARAM_INSIGHT::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("type", this, &type);
  // The four hit edges are signed and may go below 0. The U32 fields around them cannot: a -1
  // stored in partNo would read as 4294967295.
  list->addField<KX_PROP_S32>("hit_l", this, &hit_l);
  list->addField<KX_PROP_S32>("hit_t", this, &hit_t);
  list->addField<KX_PROP_S32>("hit_r", this, &hit_r);
  list->addField<KX_PROP_S32>("hit_b", this, &hit_b);
  list->addField<KX_PROP_U32>("animeNo", this, &animeNo);
  list->addField<KX_PROP_U32>("partNo", this, &partNo);
  list->addField<KX_PROP_F32>("target_offset_y", this, &target_offset_y);
  list->addField<KX_PROP_F32>("hit_factor_mobile_x", this, &hit_factor_mobile_x);
  list->addField<KX_PROP_F32>("hit_factor_mobile_y", this, &hit_factor_mobile_y);
}

void APP_PARAM_COMBO_KEYWORD::PARAM::registerProperties(KxPropertyList* list) {
  // Field sizes are mixed in this row. A U8 holds 0 to 255 and a U16 0 to 65535, so 300 fits w and
  // h but not x, y or texture.
  list->addField<KX_PROP_U8>("x", this, &x);
  list->addField<KX_PROP_U8>("y", this, &y);
  list->addField<KX_PROP_U16>("w", this, &w);
  list->addField<KX_PROP_U16>("h", this, &h);
  list->addField<KX_PROP_U8>("texture", this, &texture);
  list->addField<KX_PROP_STRING>("path", this, &path);
}
