#pragma once
// A localised string table: a property list (XML form) whose root is a
// dictionary of texts, as the bundle keeps "iOSLocalizedString-<code>.plist".
// Entries whose values are not texts are passed over; a later entry with the
// same key replaces an earlier one. A file that is not a whole, well-formed
// dictionary is refused.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class iOSLocalizedStringTable {
 public:
  // Refuses files larger than this.
  static constexpr u64 MAX_FILE_SIZE = 1u << 20;

  // Null when the file is missing, too large or not a table.
  static iOSLocalizedStringTable* load(const char* path);
  // False (and the table left empty) when the bytes are not a table.
  bool parse(const char* data, u64 size);

  // The value for the key, or null.
  const char* find(const char* key) const;
  u32 getCount() const { return u32(mEntries.size()); }

 private:
  struct Entry {
    std::string key, value;
  };
  std::vector<Entry> mEntries;  // sorted by key
};
