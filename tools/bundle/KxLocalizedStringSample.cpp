#include "tools/bundle/KxLocalizedStringSample.h"

#include <cstdio>
#include <sstream>

#include "tools/bundle/KxBundle.h"

namespace {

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
  std::istringstream lines(text);
  std::string line;
  for (u32 number = 1; std::getline(lines, line); ++number) {
    auto fail = [&](const char* why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string word, extra;
    if (!(in >> word) || word[0] == '#') continue;  // blank or comment
    if (word == "table") {
      KxLocalizedStringSample table;
      if (!(in >> table.code) || (in >> extra)) return fail("the table line is \"table <code>\"");
      if (!isKnownCode(table.code)) return fail("the code is one of en, ja, fr, it, de, es");
      for (const KxLocalizedStringSample& t : *out)
        if (t.code == table.code) return fail("a second table of the language");
      out->push_back(std::move(table));
      continue;
    }
    if (out->empty()) return fail("an entry before the first \"table\" line");
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) return fail("an entry is \"<key> = <text>\"");
    KxLocalizedStringSample::Entry e{line.substr(0, eq), line.substr(eq + 3)};
    if (e.key.empty() || e.text.empty()) return fail("neither key nor text is empty");
    out->back().entries.push_back(std::move(e));
  }
  if (out->empty()) {
    if (error) *error = "no \"table\" line";
    return false;
  }
  return true;
}

bool writeSampleLocalizedStrings(KxBundle& bundle) {
  std::string text, error;
  std::vector<KxLocalizedStringSample> tables;
  if (!bundle.readSource("strings.txt", &text)) return false;
  if (!kxParseLocalizedStrings(text, &tables, &error)) {
    std::fprintf(stderr, "kx_bundle: %s/strings.txt %s\n", bundle.getDataFolder().c_str(), error.c_str());
    return false;
  }
  for (const KxLocalizedStringSample& t : tables)
    if (!bundle.writeFile(t.getFileName(), t.build())) return false;
  return true;
}
