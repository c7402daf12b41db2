/*
 * Turns a readable list of texts into one XML property list per language. The parser fills a
 * vector of tables, adding each entry to the latest one; each table then builds its own bytes and
 * file name for the bundle. Files are written only after the whole source has parsed.
 */
#include "tools/bundle/KxLocalizedStringSample.h"

#include <sstream>

#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// Works in one pass over the input, so the '&' of an entity it has just added is not escaped
// again. Other bytes, UTF-8 sequences included, go through unchanged.
void appendEscaped(std::string* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      default: *out += c; break;
    }
  }
}

// The parser's error text repeats this list, so the two must change together.
const char* const kCodes[] = {"en", "ja", "fr", "it", "de", "es"};

bool isKnownCode(const std::string& code) {
  for (const char* c : kCodes)
    if (code == c) return true;
  return false;
}

}  // namespace

std::string KxLocalizedStringSample::build() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n";
  // Entries keep the order of the source.
  for (const Entry& e : entries) {
    out += "  <key>";
    appendEscaped(&out, e.key);
    out += "</key>\n  <string>";
    appendEscaped(&out, e.text);
    out += "</string>\n";
  }
  out += "</dict>\n</plist>\n";
  return out;
}

bool kxParseLocalizedStrings(const std::string& text, std::vector<KxLocalizedStringSample>* out, std::string* error) {
  // A text may hold '#': only a line that starts with one is a comment.
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    const std::string& line = src.text();
    std::string extra;
    // This test comes before the entry form, so a key cannot have "table" as its first word.
    if (word == "table") {
      KxLocalizedStringSample table;
      if (!(in >> table.code) || (in >> extra)) return src.fail("the table line is \"table <code>\"");
      if (!isKnownCode(table.code)) return src.fail("the code is one of en, ja, fr, it, de, es");
      // The code makes the file name, so two tables with one code would be written to the same
      // file.
      for (const KxLocalizedStringSample& t : *out)
        if (t.code == table.code) return src.fail("a second table of the language");
      out->push_back(std::move(table));
      continue;
    }
    if (out->empty()) return src.fail("an entry before the first \"table\" line");
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) return src.fail("an entry is \"<key> = <text>\"");
    // Only the first divider counts: "title = a = b" has it at 5, so the key is "title" and the
    // text, from 8 on, is "a = b".
    KxLocalizedStringSample::Entry e{line.substr(0, eq), line.substr(eq + 3)};
    if (e.key.empty() || e.text.empty()) return src.fail("neither key nor text is empty");
    out->back().entries.push_back(std::move(e));
  }
  if (out->empty()) return kxSourceError(error, "no \"table\" line");
  return true;
}

bool writeSampleLocalizedStrings(KxBundle& bundle) {
  std::vector<KxLocalizedStringSample> tables;
  if (!bundle.parseSource("strings.txt", [&](const std::string& text, std::string* error) {
        return kxParseLocalizedStrings(text, &tables, error);
      }))
    return false;
  for (const KxLocalizedStringSample& t : tables)
    if (!bundle.writeFile(t.getFileName(), t.build())) return false;
  return true;
}
