#pragma once
// The style file "gst": a table of named text colours, read as one block.
// Layout (little-endian): a 48-byte header (magic "GST\0", version 0x10000,
// u32 unread, u32 kept value, u64 header value, u32 unread, u32 style count,
// u64 style table offset, u64 name pool offset; an offset of 0 is none), the
// 24-byte style entries and a pool of NUL-terminated names. After a load the
// offsets in the block are the addresses they denote.
//
// A loaded style never changes: the game thread reads it without locks.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class rGUIStyle : public cResource {
  KX_DECLARE_DTI(rGUIStyle)
 public:
  static constexpr u32 MAGIC = 0x00545347;  // "GST\0"
  static constexpr u32 VERSION = 0x10000;
  static constexpr u32 HEADER_SIZE = 48;
  static constexpr u32 ENTRY_SIZE = 24;
  static constexpr u32 NO_NAME = 0xFFFFFFFF;
  static constexpr u32 ID_LIMIT = 0xFFFFFF;  // ids are 1 to 0xFFFFFE

  // One style entry as the block holds it once loaded.
  struct STYLE {
    u32 id;
    u32 nameHash;  // calcCrc32(name, 0xFFFFFFFF)
    u8 red, green, blue, alpha;
    u32 unused;
    u64 nameWord;  // the name's address, 0 for none

    KxColor getColor() const { return KxColor(red, green, blue, alpha); }
    const char* getName() const { return reinterpret_cast<const char*>(nameWord); }
  };
  static_assert(sizeof(STYLE) == ENTRY_SIZE && sizeof(void*) == 8);

  rGUIStyle();
  ~rGUIStyle() override;

  const char* getExtension() const override { return "gst"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream*) override { return false; }               // slot 14: never written
  // Unloads: frees the block. Background unloading (slot 9) leaves a style
  // alone: it holds no device object, and readers hold no lock.
  void clear() override;                                        // slot 17
  virtual u64 getHeaderValue() const;                           // slot 18

  // The first entry with that id; none for 0 or ID_LIMIT and above.
  const STYLE* getStyle(u32 id) const;
  // The first entry whose name hash matches; the name itself is not compared.
  const STYLE* getStyleByName(const char* name) const;

  bool isBlockLoaded() const { return mFlags & FLAG_LOADED; }
  u32 getStyleCount() const { return mpTable ? mCount : 0; }
  const STYLE* getStyleAt(u32 index) const { return mpTable && index < mCount ? &mpTable[index] : nullptr; }
  u32 getKeptValue() const { return mKeptValue; }

 private:
  enum : u32 { FLAG_LOADED = 0x1 };

  // Checks the offsets against the block and turns them into addresses.
  bool resolve(u32 size);

  u8* mpBlock = nullptr;  // owned, from the class allocator
  u32 mKeptValue = 0;
  u32 mFlags = 0;
  // Read from the resolved header.
  const STYLE* mpTable = nullptr;
  u32 mCount = 0;
};
