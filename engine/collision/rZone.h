#pragma once
// The zone layout resource ("zon"): its layout elements and their contents
// pool, from which zone layouts are made.
// Not yet: reading and writing the file, the block, group managers, grids
// and tables; elements are given by whoever builds the resource.
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/core/cResource.h"

class rZone : public cResource {
  KX_DECLARE_DTI(rZone)
 public:
  rZone();
  ~rZone() override;

  const char* getExtension() const override { return "zon"; }  // slot 7
  void clear() override;                                        // slot 17

  // Takes ownership of the elements (an owning array of `num`, from new[]);
  // the previous ones are freed.
  void setElements(nZone::cLayoutElement* elements, u32 num);
  // Null at or past the count.
  const nZone::cLayoutElement* getElement(u32 index) const {
    return index < mElementNum ? &mpElementArray[index] : nullptr;
  }
  u32 getElementNum() const { return mElementNum; }

  nZone::cLayoutElement* mpElementArray = nullptr;
  u32 mElementNum = 0;
  nZone::cContentsPool mContentsPool;
  u32 mType = 0;  // 1: grids per group, 2: one tree over all elements
};
