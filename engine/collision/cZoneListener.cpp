/*
 * Collects the layout elements a zone listener hits in a buffer that can grow, and reads the
 * listener's position from a watched property. The buffer belongs to the listener, the elements in
 * it do not.
 */
#include "engine/collision/cZoneListener.h"

#include <cstring>

#include "engine/collision/cLayoutElement.h"
#include "engine/core/KxPropertyList.h"

KxDTI cZoneListener::DTI("cZoneListener", &KxObject::DTI, sizeof(cZoneListener), 0, KX_DTI_ABSTRACT, 0, nullptr);
KX_DEFINE_DTI(cZoneListenerEx, cZoneListener, 0);

cZoneListenerEx::~cZoneListenerEx() { kxClassBlockFree(DTI, HitLayoutArray); }

void cZoneListenerEx::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mFlgAutoExpandBuffer", this, &mFlgAutoExpandBuffer);
  // Neither the count nor the capacity has a setter, so only addHit changes them here.
  list->addAccessor<KX_PROP_U32>("mLayoutElementArrayNum", this, &cZoneListenerEx::getHitNum, nullptr);
  list->addAccessor<KX_PROP_U32>("mLayoutElementArrayMax", this, &cZoneListenerEx::getHitMax, nullptr);
  list->addArrayAccessor<KX_PROP_CLASSREF>("HitLayoutArray", this, &cZoneListenerEx::getHitObject,
                                           &cZoneListenerEx::getHitNum, nullptr, nullptr, KX_PROP_REFERENCE);
}

KxObject* cZoneListenerEx::getHitObject(u32 index) const { return getHit(index); }

// Keeps the count at or below the capacity and does not look for duplicates. False means the hit
// was not stored and the earlier ones are intact.
bool cZoneListenerEx::addHit(nZone::cLayoutElement* element) {
  if (mLayoutElementArrayNum >= mLayoutElementArrayMax) {
    if (!mFlgAutoExpandBuffer) return false;
    // Grows by two: a full buffer of 4 becomes 6.
    const u32 max = mLayoutElementArrayMax + 2;
    auto* grown = static_cast<nZone::cLayoutElement**>(kxClassBlockAlloc(DTI, u64(max) * sizeof(void*)));
    if (!grown) return false;
    if (mLayoutElementArrayNum) std::memcpy(grown, HitLayoutArray, mLayoutElementArrayNum * sizeof(void*));
    kxClassBlockFree(DTI, HitLayoutArray);
    HitLayoutArray = grown;
    mLayoutElementArrayMax = max;
  }
  HitLayoutArray[mLayoutElementArrayNum++] = element;
  return true;
}

KxVector3 cZoneListenerEx::getPosition() const {
  // A watched property of another type gives a default vector.
  return mWatchProperty.getType() == KX_PROP_VECTOR3 ? mWatchProperty.getVector3() : KxVector3();
}
