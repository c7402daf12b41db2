#pragma once
// The owner link of a collision unit: whether the object it was registered
// for still lives. The owner is held by a plain pointer: it must outlive the
// link or be cleared from it (clearOwner) before it is deleted.
#include "engine/core/KxObject.h"

class KxPropertyList;

namespace nCollisionUtil {

class cOwnerSystem : public KxObject {
  KX_DECLARE_DTI(cOwnerSystem)
 public:
  void registerProperties(KxPropertyList* list) override;

  // A null owner changes nothing.
  void setOwner(KxObject* owner);
  // The link stays registered, so its owner then counts as dead.
  void clearOwner() { mpOwner = nullptr; }
  KxObject* getOwner() const { return mpOwner; }
  bool isRegistered() const { return mRegistOwner; }
  bool isUnitOwner() const { return mIsUnitOwner; }
  // True without a registered owner; otherwise the owner's alive test, and a
  // unit owner must be in no move line or in state new or active.
  bool isOwnerAlive() const;

 private:
  KxObject* mpOwner = nullptr;
  bool mRegistOwner = false;
  u8 mIsUnitOwner = 0;
};

}  // namespace nCollisionUtil
