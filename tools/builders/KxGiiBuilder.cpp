/*
 * Icons go through an rGUIIconInfo and its save into memory, and the set() values, kept one per
 * field until build(), are then copied over the saved bytes.
 */
#include "tools/builders/KxGiiBuilder.h"

#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUIIconInfo.h"

KxGiiBuilder& KxGiiBuilder::set(Field field, u32 value) {
  mOverrides[field] = value;
  return *this;
}

u32 KxGiiBuilder::offsetOf(Field field) const {
  switch (field) {
    case Field::Magic: return 0;
    case Field::Version: return 4;
    case Field::Count: return 8;
    // Four bytes per icon lie between the count and this field, so its offset moves with the list:
    // 12 for no icons, 20 for two.
    case Field::NameSize: return 12 + 4 * u32(icons.size());
  }
  return ~0u;
}

std::string KxGiiBuilder::build() const {
  std::vector<const char*> names;
  std::vector<u32> codes;
  for (const auto& [name, code] : icons) {
    names.push_back(name.c_str());
    codes.push_back(code);
  }
  rGUIIconInfo table;
  if (!table.setEntries(names.data(), codes.data(), u32(icons.size()))) return {};
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!table.save(&out)) return {};
  std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
  for (const auto& [field, value] : mOverrides) {
    const u32 at = offsetOf(field);
    if (at <= bytes.size() && bytes.size() - at >= 4) std::memcpy(&bytes[at], &value, 4);
  }
  return bytes;
}
