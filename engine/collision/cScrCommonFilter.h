#pragma once
// The collision-group filter of a registered mesh or node: a type mask and
// one group kept as a single bit with its index.
#include "engine/core/KxObject.h"

class KxPropertyList;

namespace nCollision {

class cScrCommonFilter : public KxObject {
  KX_DECLARE_DTI(cScrCommonFilter)
 public:
  void registerProperties(KxPropertyList* list) override;
  // The same three properties under the embedding class's names, the index as u8.
  void registerPropertiesAs(KxPropertyList* list, const char* typeName, const char* groupName,
                            const char* indexName);

  u32 getScrGroup() const { return mScrGroup; }
  // Keeps only the lowest set bit; 0 gives group 0 and index 0.
  void setScrGroup(u32 mask);
  u8 getScrGroupIndex() const { return mScrGroupIndex; }
  u32 getScrGroupIndexU32() const { return mScrGroupIndex; }
  // The index keeps its low 8 bits; the group is 1 << index below 32, 0 at 32
  // and 1 above.
  void setScrGroupIndex(u32 index);
  void setScrGroupIndexU8(u8 index) { setScrGroupIndex(index); }
  // The type and the group, not the index.
  void copyFilter(const cScrCommonFilter& other);

  u32 mScrType = 0xFFFFFFFF;

 private:
  u32 mScrGroup = 1;
  u8 mScrGroupIndex = 0;
};

}  // namespace nCollision
