#pragma once
// Ties one "geo2" resource to an owner model: a geometry unit carries the
// shapes on the model's joints and a scroll-collision geometry unit, on the
// move line after this one, puts them into the collision system. Dies with
// its owner. In group mode a group model drives it and owns the resource
// and the geometry unit.
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/framework/cUnitRef.h"

class uModel;

class uScrollCollisionGeometryModel : public uScrollCollision {
  KX_DECLARE_DTI(uScrollCollisionGeometryModel)
 public:
  uScrollCollisionGeometryModel() = default;
  ~uScrollCollisionGeometryModel() override;
  uScrollCollisionGeometryModel(const uScrollCollisionGeometryModel&) = delete;
  uScrollCollisionGeometryModel& operator=(const uScrollCollisionGeometryModel&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveSecond() override;
  void moveThird() override {}
  const char* getName() const override { return "uScrollCollisionGeometryModel"; }

  void setResource(rGeometry2* resource);
  rGeometry2* getResource() const { return mpResource; }
  // Only a model on an earlier move line: its transforms are final when
  // this unit hands them on. Others, and null, are ignored.
  void setOwnerModel(uModel* model);
  uModel* getOwnerModel() const { return mpOwnerModel.get(); }
  void setGroupMember(uModel* owner, cUnit* parent, uGeometry2* geometry);
  void rebuild();

  uGeometry2* getGeometryUnit() const;
  uScrollCollisionGeometry* getScrUnit() const { return mpScrUnit.get(); }
  bool isGroupMode() const { return mGroupMode; }
  bool isOwnerRegist() const { return mIsOwnerRegist; }
  bool isActive() const;
  void setActive(bool on);
  bool isDrawOn() const;
  void setDrawOn(bool on);
  u32 getShapeNum() const;

 private:
  void deleteGeometryUnit();
  static void sendShapes(const uGeometry2& geometry, uScrollCollisionGeometry& scr);
  cResource* getResourceObject() const { return mpResource; }
  void setResourceObject(cResource* resource) { setResource(kxCast<rGeometry2>(resource)); }
  KxObject* getOwnerObject() const { return mpOwnerModel.get(); }
  void setOwnerObject(KxObject* object);
  KxObject* getParentObject() const { return mpParent.get(); }
  KxObject* getGeometryObject() const { return getGeometryUnit(); }
  KxObject* getScrObject() const { return mpScrUnit.get(); }
  void setNothing(KxObject*) {}
  void setShapeNum(u32) {}

  rGeometry2* mpResource = nullptr;
  // Owned outside group mode; in group mode the group's, watched.
  uGeometry2* mpOwnGeometryUnit = nullptr;
  cUnitRef<uGeometry2> mpGroupGeometryUnit;
  // In the unit system: the system may delete it first.
  cUnitRef<uScrollCollisionGeometry> mpScrUnit;
  bool mIsOwnerRegist = false;
  // Weak: the owner and the parent may be deleted before this unit.
  cUnitRef<uModel> mpOwnerModel;
  cUnitRef<cUnit> mpParent;
  bool mGroupMode = false;
};
