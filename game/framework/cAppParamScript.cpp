/*
 * Lists the fields of the script and story records under their property keys and defines their
 * tables. Three shared base records do the work for the scenario, shared-script and chapter
 * tables, so one method here covers many tables; the episode start, memo and name tag records each
 * register their own fields.
 */
#include "game/framework/cAppParamScript.h"

// Covers the eleven tables from APP_PARAM_ID_SCRIPT_00 to APP_PARAM_ID_SCRIPT_10, so a key changed
// here changes in every one of them.
void cScenarioScriptParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("chapter", this, &chapter);
  list->addField<KX_PROP_U32>("scene", this, &scene);
  list->addField<KX_PROP_STRING>("script", this, &script);
  list->addField<KX_PROP_U8>("storage", this, &storage);
  list->addField<KX_PROP_U16>("contentIndex", this, &contentIndex);
  list->addField<KX_PROP_STRING>("label", this, &label);
}

// The same last four fields as the scenario record, but registered separately: a change to one
// list does not reach the other.
void cSharedScriptParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("script", this, &script);
  list->addField<KX_PROP_U8>("storage", this, &storage);
  list->addField<KX_PROP_U16>("contentIndex", this, &contentIndex);
  list->addField<KX_PROP_STRING>("label", this, &label);
}

// The keys differ from those of the script record, "chapnum" and "scenenum" against "chapter" and
// "scene", so data for one does not fit the other.
void cChapterParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("chapnum", this, &chapnum);
  list->addField<KX_PROP_U32>("scenenum", this, &scenenum);
  list->addField<KX_PROP_U32>("chapmode", this, &chapmode);
  list->addField<KX_PROP_STRING>("chapname", this, &chapname);
}

void APP_PARAM_ID_JUMPSCE::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("sce", this, &sce);
  list->addField<KX_PROP_U32>("chap", this, &chap);
  list->addField<KX_PROP_U32>("scene", this, &scene);
}

// Pictures are given as strings, while title, def, vic and cap are plain numbers and not text.
void APP_PARAM_ID_MEMOSUMMARY::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("scenum", this, &scenum);
  list->addField<KX_PROP_STRING>("defpath", this, &defpath);
  list->addField<KX_PROP_STRING>("vicpath", this, &vicpath);
  list->addField<KX_PROP_STRING>("titleTexPath", this, &titleTexPath);
  list->addField<KX_PROP_U32>("title", this, &title);
  list->addField<KX_PROP_U32>("def", this, &def);
  list->addField<KX_PROP_U32>("defAge", this, &defAge);
  list->addField<KX_PROP_U32>("vic", this, &vic);
  list->addField<KX_PROP_U32>("vicAge", this, &vicAge);
  list->addField<KX_PROP_U32>("cap", this, &cap);
}

// "scenum" is the key that the memo summary rows also use.
void APP_PARAM_ID_MEMOTASK::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("info", this, &info);
  list->addField<KX_PROP_U32>("scenum", this, &scenum);
  list->addField<KX_PROP_U32>("id", this, &id);
}

// A one-field record, stored in a byte.
void APP_PARAM_ID_NAMETAG::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("seType", this, &seType);
}

// The definitions follow the header's order: eleven scenario tables, four shared ones, six chapter
// tables and four single ones, 25 in all. A table declared in the header needs its line here as
// well.
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_00);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_01);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_02);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_03);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_04);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_05_DLC0);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_06_DLC1);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_07_SAMPLE);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_08_TRIAL);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_09);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_10);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_CHR);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_BG);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_SYS);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_MACRO);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER00);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER01);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER02);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER03);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER04);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CHAPTER05);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_JUMPSCE);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_MEMOSUMMARY);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_MEMOTASK);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_NAMETAG);
