#pragma once
// The table both sound preset files share: a 12-byte header (magic, version,
// the u16 record count at offset 6), fixed-size records that each open with
// their u32 id, and an index from id to record for the lower ids. The owner
// keeps its presets; this keeps the index and finds presets by id.
#include "engine/core/KxArray.h"
#include "engine/core/KxTypes.h"

class KxDTI;
class KxStream;

class cSoundPresetTable {
 public:
  static constexpr u32 HEADER_SIZE = 12;
  static constexpr u16 NO_ENTRY = 0xFFFF;
  // Ids from here on get no index slot (one slot per id up to 2^31 would be
  // gigabytes); they are found by searching the presets.
  static constexpr u32 INDEXED_IDS = 65536;

  struct Format {
    u32 magic;
    u16 version;
    u16 versionMask;  // of the u16 at offset 4: which bits are the version
    u32 recordSize;
  };

  // Blocks come from the allocator of the owner's class.
  explicit cSoundPresetTable(const KxDTI& owner) : mOwner(owner) {}
  ~cSoundPresetTable() { freeIndex(); }
  cSoundPresetTable(const cSoundPresetTable&) = delete;
  cSoundPresetTable& operator=(const cSoundPresetTable&) = delete;

  // Reads the whole stream and checks the header and that every record is
  // there; then the old index goes and take(image, records, count) replaces
  // the owner's presets. The new index is kept only when take succeeds.
  template <class Take>
  bool load(KxStream* stream, const Format& format, Take&& take) {
    Image img;
    if (!readImage(stream, format, img)) return false;
    freeIndex();
    const bool ok = take(static_cast<const u8*>(img.image), img.records, img.count);
    if (ok) {
      mpIndex = img.index;
      mIndexNum = img.index ? img.slots : 0;
      img.index = nullptr;
    }
    releaseImage(img);
    return ok;
  }

  // Null for ~0 and for an id no preset has; of two presets with one id the
  // later is found.
  template <class T>
  T* find(const KxArray& presets, u32 id) const {
    if (id == ~0u) return nullptr;
    if (mpIndex && id < INDEXED_IDS) {
      if (id >= mIndexNum || mpIndex[id] == NO_ENTRY) return nullptr;
      return static_cast<T*>(presets.get(mpIndex[id]));
    }
    for (u32 i = presets.length(); i-- > 0;) {
      T* p = static_cast<T*>(presets.get(i));
      if (p && p->mId == id) return p;
    }
    return nullptr;
  }

  u32 getIndexNum() const { return mIndexNum; }
  const u16* getIndex() const { return mpIndex; }

 private:
  struct Image {
    u8* image = nullptr;
    const u8* records = nullptr;
    u32 count = 0;
    u16* index = nullptr;
    u32 slots = 0;
  };

  bool readImage(KxStream* stream, const Format& format, Image& img) const;
  void releaseImage(Image& img) const;
  void* allocBlock(u64 bytes) const;
  void freeBlock(void* p) const;
  void freeIndex();

  const KxDTI& mOwner;
  u16* mpIndex = nullptr;
  u32 mIndexNum = 0;
};
