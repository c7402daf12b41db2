#pragma once
// A "geo3" file: joint groups with a table from unique ids to group indices.
// mFlgEnableMotionSequence is kept for the units that copy the groups.
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/core/KxArray.h"
#include "engine/core/cResource.h"

class rGeometry3 : public cResource {
  KX_DECLARE_DTI(rGeometry3)
 public:
  static constexpr u32 MAGIC = 0x336F6567;  // "geo3"
  static constexpr u32 VERSION = 2010111900;

  rGeometry3();
  ~rGeometry3() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "geo3"; }
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }

  nCollision::cGeometryJointGroup* getGroup(u32 index) const {
    return kxCast<nCollision::cGeometryJointGroup>(mGroupArray.get(index));
  }
  u32 getGroupNum() const { return mGroupArray.length(); }
  // The group the table names for the id; null when either is out of range.
  nCollision::cGeometryJointGroup* getGroupByUniqueID(u32 id) const;
  // Takes ownership; false when full.
  bool addGroup(nCollision::cGeometryJointGroup* group);

  // New storage for the count, values 0; a refused allocation leaves none.
  void resizeUniqueIDTable(u32 count);
  u32 getUniqueIDTableNum() const { return mUniqueIDNum; }
  u32 getUniqueIDTable(u32 index) const { return index < mUniqueIDNum ? mpUniqueIDTable[index] : 0; }
  void setUniqueIDTable(u32 value, u32 index) {
    if (index < mUniqueIDNum) mpUniqueIDTable[index] = value;
  }

  KxArray mGroupArray;
  u32 mUniqueIDNum = 0;
  u32* mpUniqueIDTable = nullptr;
  bool mFlgEnableMotionSequence = false;

 private:
  void freeUniqueIDTable();
};
