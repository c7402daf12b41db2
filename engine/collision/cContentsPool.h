#pragma once
// The contents pool of a zone layout: lists of contents records by group.
// Its lists live either on the heap or in a zone resource's block (native
// data), where they are destroyed in place and never freed one by one.
#include "engine/core/KxArray.h"

class KxStreamReader;
class KxStreamWriter;
class cZoneContents;

namespace nZone {

class cContentsPool : public KxObject {
  KX_DECLARE_DTI(cContentsPool)
 public:
  // The contents of one group.
  class cContentsList : public KxObject {
    KX_DECLARE_DTI(cContentsList)
   public:
    static constexpr u32 RECORD_SIZE = 80;  // room a resource block gives one list

    cContentsList();
    ~cContentsList() override;
    cContentsList(const cContentsList&) = delete;
    cContentsList& operator=(const cContentsList&) = delete;

    void registerProperties(KxPropertyList* list) override;
    u32 getZoneContentsNum() const { return mZoneContentsArray.length(); }
    cZoneContents* getContents(u32 index) const;
    // Resized to the other's count; where the other has a record, this list
    // gets one of the same class (when it has none) assigned from it.
    void copyFrom(const cContentsList* other);

    KxArray mZoneContentsArray;  // not auto-deleting: the destructor deletes the records
    s32 mGroupID = -1;
    bool mFlgNativeData = false;
  };

  cContentsPool();
  ~cContentsPool() override;
  cContentsPool(const cContentsPool&) = delete;
  cContentsPool& operator=(const cContentsPool&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // Heap lists are deleted, native ones destroyed in place; the flag stays.
  void clear();
  // Builds `count` lists one after another at the cursor (advanced by
  // RECORD_SIZE each) and marks the pool native. False, the pool emptied,
  // without memory or room: `capacity` is the bytes left at the cursor.
  bool placeLists(u8** cursor, u32 capacity, u32 count);
  // One object file block whose root is the list array. Into placed lists
  // (a native pool) only a block of exactly as many lists of this class is
  // taken, their records moved in; anything else is false.
  bool read(KxStreamReader* reader);
  // The array's auto-delete flag is cleared while it is written, so the
  // block does not claim the lists, and restored afterwards.
  bool write(KxStreamWriter* writer);

  u32 getListNum() const { return mContentsListArray.length(); }
  cContentsList* getList(u32 index) const;

  KxArray mContentsListArray;  // auto-deleting
  bool mFlgNativeData = false;

 private:
  bool readIntoPlaced(KxStreamReader* reader);
};
static_assert(sizeof(cContentsPool::cContentsList) <= cContentsPool::cContentsList::RECORD_SIZE);

}  // namespace nZone
