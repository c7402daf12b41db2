/*
 * Answers whether the object a collision unit was registered for still counts as living. setOwner
 * records the owner and whether it is a cUnit, and isOwnerAlive relies on that record for its
 * cast.
 */
#include "engine/collision/cOwnerSystem.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnit.h"

KX_DEFINE_DTI_NAMED(nCollisionUtil::cOwnerSystem, "nCollisionUtil::cOwnerSystem", KxObject, 0);

namespace nCollisionUtil {

void cOwnerSystem::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("RegistOwner", this, &mRegistOwner);
}

void cOwnerSystem::setOwner(KxObject* owner) {
  if (!owner) return;
  mpOwner = owner;
  mRegistOwner = true;
  mIsUnitOwner = owner->getDTI()->isKindOf(&cUnit::DTI);
}

bool cOwnerSystem::isOwnerAlive() const {
  // Never registered counts as alive, whereas registered and then cleared fails the next test.
  if (!mRegistOwner) return true;
  if (!mpOwner || !mpOwner->isAlive()) return false;
  if (!mIsUnitOwner) return true;
  const cUnit* unit = static_cast<const cUnit*>(mpOwner);
  const u32 state = unit->getBeFlag();
  // A unit in no move line passes whatever its state.
  return unit->getMoveLine() == cUnit::NO_LINE || state == cUnit::STATE_NEW || state == cUnit::STATE_ACTIVE;
}

}  // namespace nCollisionUtil
