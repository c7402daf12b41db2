/*
 * Keeps one program-wide table of choice rows, which setRows replaces whole and getRow copies out
 * of, and maps message file numbers to paths.
 */
#include "game/court/cChoiceTable.h"

namespace nChoiceTable {
namespace {
std::vector<Row>& rows() {
  static std::vector<Row> table;
  return table;
}
}  // namespace

void setRows(const std::vector<Row>& table) { rows() = table; }

bool getRow(s32 row, Row* out) {
  if (row < 0 || u32(row) >= rows().size()) return false;
  // With a null out the call only tests whether the row exists.
  if (out) *out = rows()[u32(row)];
  return true;
}

u32 getRowNum() { return u32(rows().size()); }

const char* getMessagePath(s32 file) {
  // Files 6, 7 and 8 share the path of file 0.
  static constexpr const char* kFiles[] = {
      "msg\\choice_sce00_jpn", "msg\\choice_sce01_jpn", "msg\\choice_sce02_jpn", "msg\\choice_sce03_jpn",
      "msg\\choice_sce04_jpn", "msg\\choice_sce05_jpn", "msg\\choice_sce00_jpn", "msg\\choice_sce00_jpn",
      "msg\\choice_sce00_jpn", "msg\\choice_sce09_jpn", "msg\\choice_sce10_jpn", "msg\\choice_common_jpn",
  };
  if (file == -1) return kFiles[11];
  if (file < 0 || file > 11) return nullptr;
  return kFiles[file];
}

}  // namespace nChoiceTable
