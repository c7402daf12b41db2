#pragma once
// The zone layout resource ("zon"): layout elements with their shapes, the
// contents pool they refer to, group managers with their index arrays and
// optional grids, a layout grid over all elements (kind 2) and two tables
// of words. A load places all of it in one zero-filled block sized from the
// file's directory; the block is freed at once on unload.
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cGridCollision.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/core/KxString.h"
#include "engine/core/cResource.h"

// The fixed parts of a zone file, byte sizes and offsets; the reader's
// checks and the format's builder share them.
struct ZonFormat {
  static constexpr u32 kMagic = 7237498;  // 'z', 'o', 'n', 0
  static constexpr u32 kVersion = 2012031200;
  static constexpr u32 kNameMax = 511;
  // Header: magic, version, kind, name length; the name; tag, word.
  static constexpr u32 kMagicAt = 0, kVersionAt = 4, kKindAt = 8, kNameLengthAt = 12, kNameAt = 16;
  static constexpr u32 kTailSize = 8;  // tag (4 bytes) and word (u32) after the name
  // An element record without its shape record: the priority before it, the
  // rest after it (offsets from the end of the shape record).
  static constexpr u32 kPrioritySize = 4;
  static constexpr u32 kPoolIdAt = 0, kGroupNoAt = 4, kEnableAt = 8, kIndexAt = 9, kLayoutGroupIndexAt = 13,
                       kIndexOfLayoutGroupAt = 17, kUniqueIdAt = 21, kGroupIdAt = 25, kExtendFlagAt = 29,
                       kElementTailSize = 30;
  static constexpr u32 kElementLeastSize = kPrioritySize + kElementTailSize;
  // A manager record's two words, before its index arrays.
  static constexpr u32 kManagerWordsSize = 8;
  // Directory records: per manager two counts, for kind 1 two more.
  static constexpr u32 kManagerDirSize = 8, kManagerGridDirSize = 8;
  // The least bytes one contents list takes in the object block (its reference).
  static constexpr u32 kListLeastSize = 4;
};
static_assert(ZonFormat::kNameAt == ZonFormat::kNameLengthAt + 4 && ZonFormat::kGroupNoAt == ZonFormat::kPoolIdAt + 4 &&
              ZonFormat::kEnableAt == ZonFormat::kGroupNoAt + 4 && ZonFormat::kIndexAt == ZonFormat::kEnableAt + 1 &&
              ZonFormat::kGroupIdAt == ZonFormat::kUniqueIdAt + 4 && ZonFormat::kExtendFlagAt == ZonFormat::kGroupIdAt + 4 &&
              ZonFormat::kElementTailSize == ZonFormat::kExtendFlagAt + 1);

class rZone : public cResource {
  KX_DECLARE_DTI(rZone)
 public:
  // Indexes a layout's elements by group. Managers of a resource live in its
  // block with their arrays and grids; one made through its class record
  // (whose owner is not a zone resource) owns them.
  class cGroupManager : public KxObject {
    KX_DECLARE_DTI(cGroupManager)
   public:
    static constexpr u32 RECORD_SIZE = 80;  // room a resource block gives one manager

    cGroupManager() = default;
    ~cGroupManager() override;
    cGroupManager(const cGroupManager&) = delete;
    cGroupManager& operator=(const cGroupManager&) = delete;

    // Frees what an owning manager holds; a placed one destroys its grid in
    // place (the block keeps the memory).
    void clear();
    bool ownsArrays() const;

    KxObject* mpOwner = nullptr;
    u32 mWord0 = 0;
    s32 mWord1 = -1;
    u32 mIndexNum0 = 0;
    u32* mpIndex0 = nullptr;
    u32 mIndexNum1 = 0;
    u32* mpIndex1 = nullptr;
    u32 mType = 0;
    cGridCollision* mpGrid = nullptr;
    GridItemBox* mpGridItemBoxArray = nullptr;  // mIndexNum0 boxes beside the grid
  };

  rZone();
  ~rZone() override;

  const char* getExtension() const override { return "zon"; }  // slot 7
  bool unload() override {
    clear();
    return true;
  }
  bool load(KxStream* stream) override;  // slot 13
  bool save(KxStream* stream) override;  // slot 14
  // Destroys the placed objects and frees the block.
  void clear() override;                 // slot 17

  // Takes ownership of the elements (an owning array of `num`, from new[]);
  // the previous layout is unloaded. For layouts built at run time.
  void setElements(nZone::cLayoutElement* elements, u32 num);
  // Null at or past the count.
  const nZone::cLayoutElement* getElement(u32 index) const {
    return index < mElementNum ? &mpElementArray[index] : nullptr;
  }
  u32 getElementNum() const { return mElementNum; }
  cGroupManager* getGroupManager(u32 index) const {
    return index < mGroupManagerNum ? &mpGroupManagerArray[index] : nullptr;
  }
  u64 getBlockSize() const { return mBlockSize; }

  u32 mReserved = 0;
  u32 mFileWord = 6143;
  KxString mName;
  u8 mFileTag[4] = {};
  nZone::cLayoutElement* mpElementArray = nullptr;
  u32 mElementNum = 0;
  u32 mTable1Num = 0;
  u32* mpTable1 = nullptr;
  nZone::cContentsPool mContentsPool;
  u32* mpTable2 = nullptr;
  u32 mTable2Num = 0;
  cGroupManager* mpGroupManagerArray = nullptr;
  u32 mGroupManagerNum = 0;
  u32 mType = 0;  // 1: a grid per group manager, 2: one grid over all elements, else none
  cGridCollision* mpGrid = nullptr;
  GridItemBox* mpGridItemBoxArray = nullptr;  // one per element

 private:
  struct Directory;
  bool loadBody(KxStreamReader& reader);
  bool placeAll(const Directory& dir);

  u8* mpBlock = nullptr;
  u64 mBlockSize = 0;
  bool mOwnsElements = false;  // setElements' heap array
};
static_assert(sizeof(rZone::cGroupManager) == rZone::cGroupManager::RECORD_SIZE);
