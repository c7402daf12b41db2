#pragma once
// One collider per geometry unit of a geometry group, driven from this
// unit's own move and draw.
#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/uGeometry2Collider.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/core/KxArray.h"
#include "engine/framework/cUnitRef.h"
#include "engine/geometry/KxCollisionUtil.h"

class uGeometry2GroupCollider : public uGeometry2Base {
  KX_DECLARE_DTI(uGeometry2GroupCollider)
 public:
  uGeometry2GroupCollider();
  ~uGeometry2GroupCollider() override;
  uGeometry2GroupCollider(const uGeometry2GroupCollider&) = delete;
  uGeometry2GroupCollider& operator=(const uGeometry2GroupCollider&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveSecond() override {}
  void moveThird() override {}
  void draw(cDraw* draw) override;
  const char* getName() const override { return "uGeometry2GroupCollider"; }

  // The same group again rebuilds nothing.
  void setGroupUnit(uGeometry2Group* group);
  uGeometry2Group* getGroupUnit() const { return mpGeometryGroupUnit.get(); }
  // A null owner changes nothing.
  void setOwner(KxObject* owner);
  KxObject* getOwner() const { return mOwnerSystem.getOwner(); }

  u32 getColliderNum() const { return mNodeArray.length(); }
  uGeometry2Collider* getCollider(u32 index) const { return kxCast<uGeometry2Collider>(mNodeArray.get(index)); }

  bool mFlgRegistCollider = true;

 private:
  void rebuild();
  KxObject* getGroupObject() const { return mpGeometryGroupUnit.get(); }
  void setGroupObject(KxObject* object) { setGroupUnit(kxCast<uGeometry2Group>(object)); }

  nCollisionUtil::cOwnerSystem mOwnerSystem;
  // The group may be deleted first: an emptied reference is no group.
  cUnitRef<uGeometry2Group> mpGeometryGroupUnit;
  KxArray mNodeArray;
  KxCollisionUtil::KxDtiObject mElementDTI;
  // The owner system keeps a plain pointer: this tells when a unit owner is gone.
  cUnitRef<cUnit> mOwnerWatch;
};
