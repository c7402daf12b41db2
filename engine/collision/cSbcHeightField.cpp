// The collision system's set of registered height fields.
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"

KX_DEFINE_DTI_NAMED(sCollision::cSbcHeightField, "sCollision::cSbcHeightField", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::cSbcHeightField::cHeightField, "sCollision::cSbcHeightField::cHeightField",
                    KxObject, 0);

// Gives back the reference the entry still holds.
sCollision::cSbcHeightField::cHeightField::~cHeightField() { setResource(nullptr); }

void sCollision::cSbcHeightField::cHeightField::setResource(rCollisionHeightField* resource) {
  // Setting the same resource again leaves its reference count alone.
  if (resource == mpResource) return;
  if (resource) resource->addRef();
  if (mpResource) mpResource->release();
  mpResource = resource;
}

// The array owns its entries.
sCollision::cSbcHeightField::cSbcHeightField() { mEntries.setAutoDelete(true); }

// Fills the first entry without a resource before growing the array. Returns the entry's index, or
// -1 for a null resource or when no entry could be added.
s32 sCollision::cSbcHeightField::add(rCollisionHeightField* resource, u32 type, u32 groupMask) {
  if (!resource) return -1;
  s32 index = -1;
  for (u32 i = 0; i < mEntries.length() && index < 0; ++i)
    if (!get(s32(i))->getResource()) index = s32(i);
  cHeightField* entry = nullptr;
  if (index >= 0) {
    entry = get(index);
  } else {
    entry = new cHeightField();
    if (!entry) return -1;
    if (!mEntries.push(entry)) {
      // The array did not take the entry, so it is deleted here.
      delete entry;
      return -1;
    }
    index = s32(mEntries.length() - 1);
  }
  entry->setResource(resource);
  entry->mActive = 1;
  entry->mFilter.mScrType = type;
  entry->mFilter.setScrGroup(groupMask);
  return index;
}

// The entry stays in the array as an empty slot, so the indexes handed out for the others remain
// valid. After remove(1) on three filled entries, the next add returns 1.
void sCollision::cSbcHeightField::remove(s32 index) {
  cHeightField* entry = get(index);
  if (!entry) return;
  entry->setResource(nullptr);
  entry->mActive = 0;
}

// A missing entry, resource or triangle attribute each ends in the same default value. Any nonzero
// triangle selects the second one of the cell.
u32 sCollision::cSbcHeightField::getTriangleAttribute(s32 index, u32 x, u32 z, s32 triangle) const {
  const cHeightField* entry = get(index);
  const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
  const SbcAttribute* attr = field ? field->getTriangleAttribute(s32(x), s32(z), triangle ? 1 : 0) : nullptr;
  return attr ? attr->flags : 0x3fffffff;
}
