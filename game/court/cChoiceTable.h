#pragma once
// The choice panel's table: rows of {message number, index value, label
// value}, with a signed flag byte per row in a parallel table. The backlog
// logs a chosen choice by its row.
// Not yet: the table file and the choices' pictures; the panel (or a test)
// gives the rows.
#include <vector>

#include "engine/core/KxTypes.h"

namespace nChoiceTable {

struct Row {
  s32 message = 0;
  s32 index = 0;
  s32 label = 0;
  s8 flag = 0;
  // The message file of the answer's text: 0-10 a scenario's, 11 the
  // common one; -1 is the common one for the choice panel and none for the
  // combo's cards.
  s32 file = -1;
};

void setRows(const std::vector<Row>& rows);
// False for a row the table does not hold.
bool getRow(s32 row, Row* out);
u32 getRowNum();
// The message file of a file number; null for a number off the list.
const char* getMessagePath(s32 file);

}  // namespace nChoiceTable
