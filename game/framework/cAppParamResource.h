/*
 * Declares plain records, each nested in its table's class, whose numbers start at zero until the
 * property list is used to fill them. The two material tables share one base record; the other
 * records derive from cParamBase directly and list their own fields.
 */
#pragma once
// The character, background and resource tables: the files behind each
// character id and background number, stage positions, material choices
// and the add-on content resources.
#include "game/framework/cAppParamBase.h"

// The record of a material choice table.
class cMaterialParam : public cParamBase {
 public:
  // Inherited unchanged by both material records.
  void registerProperties(KxPropertyList* list) override;

  u32 id = 0;
  u32 no = 0;
};

// The macro line must come before the class below: a nested class can only be defined outside once
// its enclosing class is complete and has declared it.
KX_APP_PARAM_TABLE(APP_PARAM_ID_CHARACTER);
class APP_PARAM_ID_CHARACTER::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString fileName;
  KxString folderPath;
  KxString archive;
  u32 id = 0;
  KxString sePath;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_BG);
class APP_PARAM_ID_BG::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString path;
  KxString archive;
  KxString picPath;
};

KX_APP_PARAM_TABLE(APP_PARAM_CHARACTER_POS);
class APP_PARAM_CHARACTER_POS::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 x = 0;
  f32 y = 0;
  f32 z = 0;
  f32 ang = 0;
  // Starts at 0 and not at 1, so a record that never gets a value has no size.
  f32 scale = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_MATERIAL003);
// Adds only its own type information; the fields and their registration come from cMaterialParam.
class APP_PARAM_MATERIAL003::PARAM : public cMaterialParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_MATERIAL215);
class APP_PARAM_MATERIAL215::PARAM : public cMaterialParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_AOC_RES);
class APP_PARAM_AOC_RES::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u16 contents_index = 0;
  KxString resPath;
  KxString extName;
};

KX_APP_PARAM_TABLE(APP_PARAM_COSTUME_CHANGE);
class APP_PARAM_COSTUME_CHANGE::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 baseId = 0;
  u32 costumeId = 0;
  u32 costumeNo = 0;
};
