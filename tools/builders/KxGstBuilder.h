#pragma once
// Writes style files ("gst") as the style resource reads them: the 48-byte
// header, the 24-byte style entries at offset 48 and the name pool behind
// them. The engine writes no style files, so the builder makes the bytes.
// A chosen field can be broken for the bad-file tables.
#include <string>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/KxTypes.h"

class KxGstBuilder {
 public:
  enum class Field {
    Magic,       // u32 at 0
    Version,     // u32 at 4
    Count,       // u32 at 28
    Table,       // u64 at 32
    Pool,        // u64 at 40
    StyleId,     // u32, entry `index`
    StyleHash,   // u32, entry `index`
    StyleName,   // u64, entry `index`: the name's offset in the pool
  };
  static constexpr u32 HEADER_SIZE = 48;
  static constexpr u32 ENTRY_SIZE = 24;

  KxGstBuilder& add(u32 id, const std::string& name, KxColor color);
  // A style without a name (name offset 0xFFFFFFFF).
  KxGstBuilder& addUnnamed(u32 id, KxColor color);
  KxGstBuilder& setKeptValue(u32 value);
  KxGstBuilder& setHeaderValue(u64 value);
  // Writes `value` into the field (of entry `index`) of the file.
  KxGstBuilder& breakField(Field field, u64 value, u32 index = 0);

  std::string build() const;

  static u32 fieldOffset(Field field, u32 index = 0);
  // The pool's offset in a file of `count` styles.
  static u32 poolOffset(u32 count) { return HEADER_SIZE + count * ENTRY_SIZE; }

 private:
  struct Style {
    u32 id;
    std::string name;
    bool named;
    KxColor color;
  };
  struct Damage {
    Field field;
    u64 value;
    u32 index;
  };
  std::vector<Style> mStyles;
  std::vector<Damage> mDamage;
  u32 mKeptValue = 0;
  u64 mHeaderValue = 0;
};
