/*
 * Builds the style file byte by byte from the collected styles. The header and entries get their
 * full size first, while the names gather in a separate pool that is appended once the entries are
 * filled. The breaks come last; their offsets depend only on field and index, so one break never
 * moves another.
 */
#include "tools/builders/KxGstBuilder.h"

#include <cstring>

#include "engine/core/KxObject.h"

namespace {
template <class T>
void put(std::string& file, u32 at, T value) {
  if (file.size() < at + sizeof value) file.resize(at + sizeof value, '\0');
  std::memcpy(&file[at], &value, sizeof value);  // little-endian, as the file
}
}  // namespace

KxGstBuilder& KxGstBuilder::add(u32 id, const std::string& name, KxColor color) {
  mStyles.push_back({id, name, true, color});
  return *this;
}

KxGstBuilder& KxGstBuilder::addUnnamed(u32 id, KxColor color) {
  mStyles.push_back({id, {}, false, color});
  return *this;
}

KxGstBuilder& KxGstBuilder::setKeptValue(u32 value) {
  mKeptValue = value;
  return *this;
}

KxGstBuilder& KxGstBuilder::setHeaderValue(u64 value) {
  mHeaderValue = value;
  return *this;
}

KxGstBuilder& KxGstBuilder::breakField(Field field, u64 value, u32 index) {
  mDamage.push_back({field, value, index});
  return *this;
}

u32 KxGstBuilder::fieldOffset(Field field, u32 index) {
  const u32 entry = HEADER_SIZE + index * ENTRY_SIZE;
  switch (field) {
    case Field::Magic: return 0;
    case Field::Version: return 4;
    case Field::Count: return 28;
    case Field::Table: return 32;
    case Field::Pool: return 40;
    case Field::StyleId: return entry;
    case Field::StyleHash: return entry + 4;
    case Field::StyleName: return entry + 16;
  }
  return 0;
}

std::string KxGstBuilder::build() const {
  const u32 count = u32(mStyles.size());
  std::string pool;
  std::string file(poolOffset(count), '\0');
  put<u32>(file, 0, 0x00545347);  // "GST\0"
  put<u32>(file, 4, 0x10000);
  put<u32>(file, 12, mKeptValue);
  put<u64>(file, 16, mHeaderValue);
  put<u32>(file, 28, count);
  // With no styles the table offset is 0, although the header still ends at 48.
  put<u64>(file, 32, count ? HEADER_SIZE : 0);
  bool named = false;
  for (u32 i = 0; i < count; ++i) {
    const Style& s = mStyles[i];
    const u32 at = HEADER_SIZE + i * ENTRY_SIZE;
    put<u32>(file, at, s.id);
    put<u32>(file, at + 4, s.named ? calcCrc32(s.name.c_str(), 0xFFFFFFFFu) : 0);
    const u8 rgba[4] = {s.color.r, s.color.g, s.color.b, s.color.a};
    std::memcpy(&file[at + 8], rgba, 4);
    // Name offsets count from the start of the pool: the names "a" and "bc" get 0 and 2. The
    // marker for no name fills only the low half of the 64-bit field.
    put<u64>(file, at + 16, s.named ? u64(pool.size()) : 0xFFFFFFFFu);
    if (s.named) {
      pool += s.name;
      pool += '\0';
      named = true;
    }
  }
  // Known only after the loop: the pool offset stays 0 unless some style has a name. Two styles,
  // one of them named, give 48 + 2 * 24 = 96.
  put<u64>(file, 40, named ? poolOffset(count) : 0);
  file += pool;
  for (const Damage& d : mDamage) {
    const bool wide = d.field == Field::Table || d.field == Field::Pool || d.field == Field::StyleName;
    if (wide)
      put<u64>(file, fieldOffset(d.field, d.index), d.value);
    else
      put<u32>(file, fieldOffset(d.field, d.index), u32(d.value));
  }
  return file;
}
