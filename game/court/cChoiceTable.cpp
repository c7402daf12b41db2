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
  if (out) *out = rows()[u32(row)];
  return true;
}

u32 getRowNum() { return u32(rows().size()); }

}  // namespace nChoiceTable
