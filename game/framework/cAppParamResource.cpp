/*
 * Lists the members of the character, background, position, material, add-on and costume records
 * under their property keys, and defines the tables that hold them. The keys equal the member
 * names, but they are separate strings: renaming a member leaves its key as it was.
 */
#include "game/framework/cAppParamResource.h"

// Serves the records of both APP_PARAM_MATERIAL003 and APP_PARAM_MATERIAL215, which add nothing of
// their own, so a field added here appears in both tables.
void cMaterialParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("id", this, &id);
  list->addField<KX_PROP_U32>("no", this, &no);
}

void APP_PARAM_ID_CHARACTER::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("fileName", this, &fileName);
  list->addField<KX_PROP_STRING>("folderPath", this, &folderPath);
  list->addField<KX_PROP_STRING>("archive", this, &archive);
  list->addField<KX_PROP_U32>("id", this, &id);
  list->addField<KX_PROP_STRING>("sePath", this, &sePath);
}

void APP_PARAM_ID_BG::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("path", this, &path);
  list->addField<KX_PROP_STRING>("archive", this, &archive);
  list->addField<KX_PROP_STRING>("picPath", this, &picPath);
}

void APP_PARAM_CHARACTER_POS::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("x", this, &x);
  list->addField<KX_PROP_F32>("y", this, &y);
  list->addField<KX_PROP_F32>("z", this, &z);
  list->addField<KX_PROP_F32>("ang", this, &ang);
  list->addField<KX_PROP_F32>("scale", this, &scale);
}

// The key is "contents_index", with an s and an underscore, whereas the script tables use
// "contentIndex"; the two are not interchangeable.
void APP_PARAM_AOC_RES::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U16>("contents_index", this, &contents_index);
  list->addField<KX_PROP_STRING>("resPath", this, &resPath);
  list->addField<KX_PROP_STRING>("extName", this, &extName);
}

void APP_PARAM_COSTUME_CHANGE::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("baseId", this, &baseId);
  list->addField<KX_PROP_U32>("costumeId", this, &costumeId);
  list->addField<KX_PROP_U32>("costumeNo", this, &costumeNo);
}

// The material tables are defined like the others, though their records take their fields from
// cMaterialParam.
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_CHARACTER);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_BG);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHARACTER_POS);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_MATERIAL003);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_MATERIAL215);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_AOC_RES);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_COSTUME_CHANGE);
