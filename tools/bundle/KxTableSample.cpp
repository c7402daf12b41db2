#include "tools/bundle/KxTableSample.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseTableList(const std::string& text, std::vector<KxTableSample>* out, std::string* error) {
  // Which rows of each table a line gave: a later "row" may fill a gap that
  // an earlier one left, so that a block appended below keeps its own rows.
  std::vector<std::vector<bool>> given(out->size());
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "table") {
      KxTableSample t;
      std::string extra;
      if (!(in >> t.className) || (in >> extra)) return src.fail("the table line is \"table <class>\"");
      std::unique_ptr<KxObject> probe(AppParamTables::makeTable(t.className, {}));
      if (!probe) return src.fail("\"" + t.className + "\" is not a registered table class");
      out->push_back(std::move(t));
      given.resize(out->size());
      continue;
    }
    if (out->empty()) return src.fail("a row before the first \"table\" line");
    // "row <index>" places the row at that index, the rows before it left
    // at their defaults (tables read by id have gaps).
    bool haveWord = true;
    std::vector<bool>& taken = given.back();
    size_t at = out->back().rows.size();
    if (word == "row") {
      long long index = -1;
      if (!(in >> index) || index < 0 || index > 65535) return src.fail("\"row <index>\" takes an index of 0-65535");
      at = size_t(index);
      if (at < taken.size() && taken[at]) return src.fail("row " + std::to_string(index) + " is already given");
      if (at > out->back().rows.size()) out->back().rows.resize(at);
      haveWord = bool(in >> word);
    }
    AppParamTables::Row row;
    for (; haveWord; haveWord = bool(in >> word)) {
      const size_t eq = word.find('=');
      if (eq == 0 || eq == std::string::npos) return src.fail("a row is \"<field>=<value>\" words");
      if (!row.emplace(word.substr(0, eq), word.substr(eq + 1)).second)
        return src.fail("the field \"" + word.substr(0, eq) + "\" twice in one row");
    }
    // The builder refuses a field the record lacks; check the row alone so
    // the line that names it is the one reported.
    std::unique_ptr<KxObject> probe(AppParamTables::makeTable(out->back().className, {row}));
    if (!probe) return src.fail("a field that " + out->back().className + "'s rows do not have");
    if (at < out->back().rows.size())
      out->back().rows[at] = std::move(row);
    else
      out->back().rows.push_back(std::move(row));
    if (taken.size() <= at) taken.resize(at + 1, false);
    taken[at] = true;
  }
  return true;
}

bool writeSampleTables(KxBundle& bundle) {
  std::vector<KxTableSample> tables;
  if (!bundle.parseSource("tables.txt", [&](const std::string& text, std::string* error) {
        return kxParseTableList(text, &tables, error);
      }))
    return false;
  for (const KxTableSample& t : tables) {
    const std::string bytes = AppParamTables::makeFile(t.className, t.rows);
    if (bytes.empty() || !bundle.writeFile("nativeIOS/" + AppParamTables::fileName(t.className), bytes)) {
      std::fprintf(stderr, "kx_bundle: the table %s could not be written\n", t.className.c_str());
      return false;
    }
  }
  return true;
}
