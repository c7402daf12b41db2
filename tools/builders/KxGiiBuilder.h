#pragma once
// Writes icon tables ("gii") with the engine's own writer: the icon resource
// is filled through its authoring setter and written by its save. Tests that
// need a bad file change a field with set() or cut the bytes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxTypes.h"

class KxGiiBuilder {
 public:
  enum class Field { Magic, Version, Count, NameSize };

  std::vector<std::pair<std::string, u32>> icons;  // name, glyph code

  KxGiiBuilder& add(const std::string& name, u32 code) {
    icons.emplace_back(name, code);
    return *this;
  }
  KxGiiBuilder& set(Field field, u32 value);

  // The file's bytes; empty when the table cannot be written.
  std::string build() const;
  // Where a field lies in the file build() writes.
  u32 offsetOf(Field field) const;

 private:
  std::map<Field, u32> mOverrides;
};
