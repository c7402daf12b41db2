/*
 * Filters collisions by a type mask and a single group, stored both as a bit and as that bit's
 * index. Both group setters write the pair together, and the property lists go through them, so
 * loaded values are normalised too.
 */
#include "engine/collision/cScrCommonFilter.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nCollision::cScrCommonFilter, "nCollision::cScrCommonFilter", KxObject, 0);

namespace nCollision {

void cScrCommonFilter::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mScrType", this, &mScrType);
  list->addAccessor<KX_PROP_U32>("ScrGroup", this, &cScrCommonFilter::getScrGroup, &cScrCommonFilter::setScrGroup);
  list->addAccessor<KX_PROP_U32>("ScrGroup(Index)", this, &cScrCommonFilter::getScrGroupIndexU32,
                                 &cScrCommonFilter::setScrGroupIndex);
}

void cScrCommonFilter::registerPropertiesAs(KxPropertyList* list, const char* typeName, const char* groupName,
                                            const char* indexName) {
  list->addField<KX_PROP_U32>(typeName, this, &mScrType);
  list->addAccessor<KX_PROP_U32>(groupName, this, &cScrCommonFilter::getScrGroup, &cScrCommonFilter::setScrGroup);
  list->addAccessor<KX_PROP_U8>(indexName, this, &cScrCommonFilter::getScrGroupIndex,
                                &cScrCommonFilter::setScrGroupIndexU8);
}

void cScrCommonFilter::setScrGroup(u32 mask) {
  if (!mask) {
    mScrGroup = 0;
    mScrGroupIndex = 0;
    return;
  }
  // A mask of 0x0C has bit 2 lowest, giving group 4 and index 2. Zero is handled above because
  // __builtin_ctz is undefined for it.
  const u32 index = u32(__builtin_ctz(mask));
  mScrGroup = 1u << index;
  mScrGroupIndex = u8(index);
}

void cScrCommonFilter::setScrGroupIndex(u32 index) {
  mScrGroupIndex = u8(index);
  // Shifting a u32 by 32 or more is undefined, hence the separate cases. Index 5 gives group 0x20.
  mScrGroup = index < 32 ? 1u << index : index == 32 ? 0 : 1;
}

void cScrCommonFilter::copyFilter(const cScrCommonFilter& other) {
  mScrType = other.mScrType;
  mScrGroup = other.mScrGroup;
}

}  // namespace nCollision
