#pragma once
// The sample bundle's parameter tables come from a readable list
// (data/tables.txt): a "table <class>" line names a registered table class
// (APP_PARAM_...), then each line until the next "table" line is one row of
// "<field>=<value>" words (a value holds no space; a field left out keeps its
// default). A row may begin "row <index>": it then stands at that index, the
// rows before it at their defaults. '#' starts a comment line.
#include <string>
#include <vector>

#include "tools/builders/AppParamTables.h"

struct KxTableSample {
  std::string className;
  AppParamTables::Rows rows;
};

// False, with "line N: why" in error, at the first bad line. A class that is
// not a registered table, or a field its record lacks, is refused here, so
// the list's own line is named.
bool kxParseTableList(const std::string& text, std::vector<KxTableSample>* out, std::string* error);
