#pragma once
// The sample bundle's localised string tables come from a readable list
// (data/strings.txt): a "table <code>" line starts a table, then one entry a
// line, "<key> = <text>" (the first " = " divides them; both are UTF-8 and
// neither is empty). '#' starts a comment line. Each table is written as the
// property list "iOSLocalizedString-<code>.plist" in the bundle's root.
#include <string>
#include <vector>

struct KxLocalizedStringSample {
  struct Entry {
    std::string key, text;
  };
  std::string code;  // the language code of the table's file name
  std::vector<Entry> entries;

  std::string getFileName() const { return "iOSLocalizedString-" + code + ".plist"; }
  // The property list's bytes (XML form), a dictionary of texts.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseLocalizedStrings(const std::string& text, std::vector<KxLocalizedStringSample>* out, std::string* error);
