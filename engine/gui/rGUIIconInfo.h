#pragma once
// The icon table 'gii': icon names, as the ICON tag of message text writes
// them, and the character code of each icon's glyph in the icon font. Counts
// and sizes are checked against the stream before anything is allocated, and
// every name must end inside the name block; a bad file fails the load and
// keeps no table. A loaded table never changes.
#include "engine/core/cResource.h"

class rGUIIconInfo : public cResource {
  KX_DECLARE_DTI(rGUIIconInfo)
 public:
  static constexpr u32 MAGIC = 0x00494947;  // "GII\0"
  static constexpr u32 VERSION = 0x10000;

  // One icon; the table ends with an entry of no name and code 0.
  struct Entry {
    const char* mpName;
    u32 mCode;
  };

  rGUIIconInfo();
  ~rGUIIconInfo() override;

  const char* getExtension() const override { return "gii"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14: the stream's result
  void clear() override;                                        // slot 17: frees the table

  // The entries, ended by the terminator; null without a table.
  const Entry* getEntries() const { return mpEntry; }
  // The icons before the terminator.
  u32 getEntryNum() const;
  u32 getVersion() const { return mVersion; }

  // Authoring: tools fill a new table through this and write it with save.
  // Copies the names; false when the copy cannot be made.
  bool setEntries(const char* const* names, const u32* codes, u32 count);

 private:
  void* allocate(u64 size);
  void freeBlock(void* block);

  u32 mVersion = VERSION;
  Entry* mpEntry = nullptr;
  char* mpNameBuffer = nullptr;
};
