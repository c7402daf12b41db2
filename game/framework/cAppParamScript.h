/*
 * Gives many tables a few common record layouts. A table's PARAM derives from one of three base
 * records, which hold the fields and register them, and adds only its own type information; that
 * keeps the tables distinct types with identical columns. The last four tables have layouts of
 * their own and derive from cParamBase directly. A field added to a base record therefore reaches
 * every table built on it.
 */
#pragma once
// The script and story tables: the script of every chapter and scene of each
// scenario (one row per script index) and of the shared scripts, the
// episodes' chapter entries, the episode starts, the detective memo and the
// talk sound of each name tag.
#include "game/framework/cAppParamBase.h"

// The record of a scenario's script table.
class cScenarioScriptParam : public cParamBase {
 public:
  // Not overridden again by the scenario tables, so this one list describes the rows of them all.
  void registerProperties(KxPropertyList* list) override;

  u32 chapter = 0;
  u32 scene = 0;
  KxString script;
  // A byte, registered as U8, while contentIndex below is 16 bits wide; both also exist in the
  // shared script record.
  u8 storage = 0;
  u16 contentIndex = 0;
  KxString label;
};

// The record of a shared script table (characters, backgrounds, system, macros).
class cSharedScriptParam : public cParamBase {
 public:
  // Separate from the scenario version because these rows have no chapter or scene; the two
  // records have no common base beyond cParamBase.
  void registerProperties(KxPropertyList* list) override;

  KxString script;
  u8 storage = 0;
  u16 contentIndex = 0;
  KxString label;
};

// The record of an episode's chapter table.
class cChapterParam : public cParamBase {
 public:
  // Used by the six chapter tables as it stands.
  void registerProperties(KxPropertyList* list) override;

  u32 chapnum = 0;
  u32 scenenum = 0;
  // Stored as a plain 32-bit number; no range is enforced here.
  u32 chapmode = 0;
  KxString chapname;
};

// Introduces the table's class and its nested PARAM, which the definition below completes; the
// order of the two can't be turned round.
KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_00);
class APP_PARAM_ID_SCRIPT_00::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_01);
class APP_PARAM_ID_SCRIPT_01::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_02);
class APP_PARAM_ID_SCRIPT_02::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_03);
class APP_PARAM_ID_SCRIPT_03::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_04);
class APP_PARAM_ID_SCRIPT_04::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

// The DLC, sample and trial tables have the same columns as the numbered ones, so code that works
// on cScenarioScriptParam can read their rows too.
KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_05_DLC0);
class APP_PARAM_ID_SCRIPT_05_DLC0::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_06_DLC1);
class APP_PARAM_ID_SCRIPT_06_DLC1::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_07_SAMPLE);
class APP_PARAM_ID_SCRIPT_07_SAMPLE::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_08_TRIAL);
class APP_PARAM_ID_SCRIPT_08_TRIAL::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_09);
class APP_PARAM_ID_SCRIPT_09::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_10);
class APP_PARAM_ID_SCRIPT_10::PARAM : public cScenarioScriptParam {
  KX_DECLARE_DTI(PARAM)
};

// From here on the rows are cSharedScriptParam: a script can't be looked up by chapter and scene
// in these four tables.
KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_CHR);
class APP_PARAM_ID_SCRIPT_CHR::PARAM : public cSharedScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_BG);
class APP_PARAM_ID_SCRIPT_BG::PARAM : public cSharedScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_SYS);
class APP_PARAM_ID_SCRIPT_SYS::PARAM : public cSharedScriptParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_SCRIPT_MACRO);
class APP_PARAM_ID_SCRIPT_MACRO::PARAM : public cSharedScriptParam {
  KX_DECLARE_DTI(PARAM)
};

// The six chapter tables differ in type only, so a row can be handled through cChapterParam
// whichever table it came from.
KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER00);
class APP_PARAM_CHAPTER00::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER01);
class APP_PARAM_CHAPTER01::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER02);
class APP_PARAM_CHAPTER02::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER03);
class APP_PARAM_CHAPTER03::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER04);
class APP_PARAM_CHAPTER04::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_CHAPTER05);
class APP_PARAM_CHAPTER05::PARAM : public cChapterParam {
  KX_DECLARE_DTI(PARAM)
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_JUMPSCE);
// Holds three numbers and no script name or label, unlike the script rows.
class APP_PARAM_ID_JUMPSCE::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 sce = 0;
  u32 chap = 0;
  u32 scene = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_MEMOSUMMARY);
class APP_PARAM_ID_MEMOSUMMARY::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 scenum = 0;
  KxString defpath;
  KxString vicpath;
  KxString titleTexPath;
  // This and the numbers below start at 0, so a row that leaves one out can't be told from a row
  // that gives 0.
  u32 title = 0;
  u32 def = 0;
  u32 defAge = 0;
  u32 vic = 0;
  u32 vicAge = 0;
  u32 cap = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_MEMOTASK);
class APP_PARAM_ID_MEMOTASK::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  // Three independent numbers; nothing in the record ties them to a summary row except the scenum
  // field that both have.
  u32 info = 0;
  u32 scenum = 0;
  u32 id = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_NAMETAG);
class APP_PARAM_ID_NAMETAG::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  // A byte, so values run from 0 to 255.
  u8 seType = 0;
};
