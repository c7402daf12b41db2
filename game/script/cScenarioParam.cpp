/*
 * Maps a script type and index to a row of one of fifteen tables, and searches the scenario tables
 * by chapter and scene. The constructor loads the tables and the destructor releases them, so
 * lookups rely on a live object. Types 0-10 go through scenarioRow() and types 11-14 through
 * sharedName(), because the two groups have different row types. A type number means the same
 * table in each switch and in the row counts, so these must change together.
 */
#include "game/script/cScenarioParam.h"

#include <algorithm>

#include "engine/core/KxDebugReport.h"

KX_DEFINE_DTI(cScenarioParam, KxObject, 0);

namespace {

// Indexed by script type: eleven scenario tables, then character, background, system and macro.
// For example, type 11 has 59 rows and type 14 has 15.
constexpr u32 kRowNum[cScenarioParam::SCRIPT_TYPE_NUM] = {70, 120, 196, 92, 311, 148, 99, 73,
                                                          43, 99,  99,  59, 119, 22,  15};

void reportType(u32 type) {
  // Printed as signed, so a type of 0xffffffff shows as -1.
  nativeDebugPrintf(KX_DEBUG_ERROR, "不正なスクリプトタイプが指定されました。type[%d]\n", s32(type));
}

}  // namespace

cScenarioParam::cScenarioParam() { load(); }

cScenarioParam::~cScenarioParam() {
  mScript10.release();
  mScript09.release();
  mScriptMacro.release();
  mScriptSys.release();
  mScriptBg.release();
  mScriptChr.release();
  mScript08.release();
  mScript07.release();
  mScript06.release();
  mScript05.release();
  mScript04.release();
  mScript03.release();
  mScript02.release();
  mScript01.release();
  mScript00.release();
}

void cScenarioParam::load() {
  mScript00.load();
  mScript01.load();
  mScript02.load();
  mScript03.load();
  mScript04.load();
  mScript05.load();
  mScript06.load();
  mScript07.load();
  mScript08.load();
  mScriptChr.load();
  mScriptBg.load();
  mScriptSys.load();
  mScriptMacro.load();
  mScript09.load();
  mScript10.load();
}

u32 cScenarioParam::getRowNum(u32 type) const {
  if (type >= SCRIPT_TYPE_NUM) {
    reportType(type);
    return 0;
  }
  return kRowNum[type];
}

u32 cScenarioParam::getReadableRowNum(u32 type) const {
  u32 rows = 0;
  switch (type) {
    case 0: rows = mScript00.rowCount(); break;
    case 1: rows = mScript01.rowCount(); break;
    case 2: rows = mScript02.rowCount(); break;
    case 3: rows = mScript03.rowCount(); break;
    case 4: rows = mScript04.rowCount(); break;
    case 5: rows = mScript05.rowCount(); break;
    case 6: rows = mScript06.rowCount(); break;
    case 7: rows = mScript07.rowCount(); break;
    case 8: rows = mScript08.rowCount(); break;
    case 9: rows = mScript09.rowCount(); break;
    case 10: rows = mScript10.rowCount(); break;
    case 11: rows = mScriptChr.rowCount(); break;
    case 12: rows = mScriptBg.rowCount(); break;
    case 13: rows = mScriptSys.rowCount(); break;
    case 14: rows = mScriptMacro.rowCount(); break;
    default: reportType(type); return 0;
  }
  // For type 14, with a fixed count of 15, a table of 12 rows gives 12 and one of 20 gives 15.
  return std::min(rows, kRowNum[type]);
}

const cScenarioScriptParam* cScenarioParam::scenarioRow(u32 type, u32 index) const {
  if (type >= SCENARIO_NUM) {
    reportType(type);
    return nullptr;
  }
  // Checked against the fixed count, not against the rows actually loaded, so callers test the
  // returned row for null.
  if (index >= kRowNum[type]) return nullptr;
  switch (type) {
    case 0: return mScript00.row(index);
    case 1: return mScript01.row(index);
    case 2: return mScript02.row(index);
    case 3: return mScript03.row(index);
    case 4: return mScript04.row(index);
    case 5: return mScript05.row(index);
    case 6: return mScript06.row(index);
    case 7: return mScript07.row(index);
    case 8: return mScript08.row(index);
    case 9: return mScript09.row(index);
    // The type was checked above, so only 10 is left for the default.
    default: return mScript10.row(index);
  }
}

// The type must be 11-14: it indexes the row counts unchecked, and any type not named in the
// switch would read the macro table. getScriptName() ensures this.
const char* cScenarioParam::sharedName(u32 type, u32 index) const {
  const cSharedScriptParam* row = nullptr;
  if (index < kRowNum[type]) {
    switch (type) {
      case 11: row = mScriptChr.row(index); break;
      case 12: row = mScriptBg.row(index); break;
      case 13: row = mScriptSys.row(index); break;
      default: row = mScriptMacro.row(index); break;
    }
  }
  return row ? row->script.c_str() : "";
}

const char* cScenarioParam::getScriptName(u32 type, u32 index) const {
  // Types of 15 and above do not enter here but fall through to scenarioRow(), which prints them
  // and gives null, and so the empty name.
  if (type >= SCENARIO_NUM && type < SCRIPT_TYPE_NUM) return sharedName(type, index);
  const cScenarioScriptParam* row = scenarioRow(type, index);
  // The text belongs to the row, so it must not be used after the tables are released.
  return row ? row->script.c_str() : "";
}

u32 cScenarioParam::getChapter(u32 type, u32 index) const {
  // Shared types 11-14 have no chapter: scenarioRow() treats them as invalid, prints them and the
  // answer is 0.
  const cScenarioScriptParam* row = scenarioRow(type, index);
  return row ? row->chapter : 0;
}

u32 cScenarioParam::getScene(u32 type, u32 index) const {
  const cScenarioScriptParam* row = scenarioRow(type, index);
  return row ? row->scene : 0;
}

u32 cScenarioParam::checkScenarioNo(u32 n) const {
  if (n >= SCENARIO_NUM) debugReport(&gKxDebugChannel, "不正なシナリオ番号が指定されました。sceNo[%d]\n", s32(n));
  // The number comes back unchanged, not clamped.
  return n;
}

s32 cScenarioParam::findScriptIndex(u32 scenarioNo, u32 chapter, u32 scene) const {
  // Checked first because getReadableRowNum() would accept the shared types 11-14, whose rows have
  // no chapter or scene to compare.
  if (!isScenarioNo(scenarioNo)) {
    reportType(scenarioNo);
    return -1;
  }
  const u32 rows = getReadableRowNum(scenarioNo);
  for (u32 i = 0; i < rows; ++i) {
    const cScenarioScriptParam* row = scenarioRow(scenarioNo, i);
    if (row && row->chapter == chapter && row->scene == scene) return s32(i);
  }
  return -1;
}
