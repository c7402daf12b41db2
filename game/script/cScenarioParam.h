#pragma once
// The scenario's script tables: a script type and index name a script, and
// for the scenario scripts (types 0-10, one per scenario number) a chapter
// and scene. Types 11-14 are the shared character, background, system and
// macro scripts.
//
// Types and indices come from saves and script commands: an invalid type is
// printed and answers "" or 0, so that the caller fails (a script without a
// name does not load). Each type has a fixed row count; a table that holds
// fewer rows is read and searched only as far as it goes.
#include "game/framework/cAppParamScript.h"

class cScenarioParam : public KxObject {
  KX_DECLARE_DTI(cScenarioParam)
 public:
  static constexpr u32 SCENARIO_NUM = 11;
  static constexpr u32 SCRIPT_TYPE_NUM = 15;

  // Loads every table: types 0-8, 11-14, then 9 and 10.
  cScenarioParam();
  // Releases every table, the last one first.
  ~cScenarioParam() override;
  cScenarioParam(const cScenarioParam&) = delete;
  cScenarioParam& operator=(const cScenarioParam&) = delete;

  void load();

  const char* getScriptName(u32 type, u32 index) const;
  u32 getChapter(u32 type, u32 index) const;
  u32 getScene(u32 type, u32 index) const;
  // The fixed row count of a type; 0 for an invalid one.
  u32 getRowNum(u32 type) const;
  // The rows that can be read: the smaller of the fixed count and the table's rows.
  u32 getReadableRowNum(u32 type) const;
  // For program errors only: an invalid scenario number ends in the fatal report.
  u32 checkScenarioNo(u32 n) const;
  static bool isScenarioNo(u32 n) { return n < SCENARIO_NUM; }
  // The first row of the scenario's table with this chapter and scene; -1 when none.
  s32 findScriptIndex(u32 scenarioNo, u32 chapter, u32 scene) const;

 private:
  // The row of a valid type and index, else null (an invalid type is printed).
  const cScenarioScriptParam* scenarioRow(u32 type, u32 index) const;
  const char* sharedName(u32 type, u32 index) const;

  cAppParamHolder<APP_PARAM_ID_SCRIPT_00> mScript00;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_01> mScript01;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_02> mScript02;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_03> mScript03;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_04> mScript04;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_05_DLC0> mScript05;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_06_DLC1> mScript06;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_07_SAMPLE> mScript07;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_08_TRIAL> mScript08;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_09> mScript09;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_10> mScript10;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_CHR> mScriptChr;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_BG> mScriptBg;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_SYS> mScriptSys;
  cAppParamHolder<APP_PARAM_ID_SCRIPT_MACRO> mScriptMacro;
};
