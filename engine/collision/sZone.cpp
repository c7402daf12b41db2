/*
 * Keeps an owning array of zone layouts and passes updates and world offsets on to them in array
 * order, skipping entries that do not cast to a layout.
 */
#include "engine/collision/sZone.h"

#include "engine/collision/cZoneLayout.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sZone, cSystem, 0);

std::atomic<sZone*> sZone::mpInstance{nullptr};

sZone::sZone() {
  mZoneLayoutArray.setAutoDelete(true);
  mZoneLayoutArray.setElementClass(&cZoneLayout::DTI);
  // Comes last, so a thread that acquires the pointer sees the array set up.
  mpInstance.store(this, std::memory_order_release);
}

sZone::~sZone() {
  // The instance is withdrawn before its layouts are deleted.
  kxReleaseInstance(mpInstance, this);
  mZoneLayoutArray.deleteAll();
}

void sZone::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mZoneLayoutArray", this, &mZoneLayoutArray);
}

void sZone::reset() { mZoneLayoutArray.deleteAll(); }

void sZone::update() {
  for (u32 i = 0; i < mZoneLayoutArray.length(); ++i)
    if (cZoneLayout* layout = getLayout(i)) layout->update();
}

void sZone::setWorldOffset(const KxVector3& offset, const KxVector3& position) {
  for (u32 i = 0; i < mZoneLayoutArray.length(); ++i)
    if (cZoneLayout* layout = getLayout(i)) layout->setWorldOffset(offset, position);
}

cZoneLayout* sZone::getLayout(u32 index) const { return kxCast<cZoneLayout>(mZoneLayoutArray.get(index)); }
