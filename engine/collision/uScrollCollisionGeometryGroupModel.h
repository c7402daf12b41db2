#pragma once
// Turns a geometry-group resource into one geometry-model unit per geometry
// and drives them, with the group unit that carries their geometries, from
// its own passes, following an owner model on an earlier move line.
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/collision/uScrollCollisionGeometryModel.h"
#include "engine/framework/cUnitRef.h"
#include "engine/geometry/KxCollisionUtil.h"

class uModel;

class uScrollCollisionGeometryGroupModel : public uScrollCollision {
  KX_DECLARE_DTI(uScrollCollisionGeometryGroupModel)
 public:
  uScrollCollisionGeometryGroupModel();
  ~uScrollCollisionGeometryGroupModel() override;
  uScrollCollisionGeometryGroupModel(const uScrollCollisionGeometryGroupModel&) = delete;
  uScrollCollisionGeometryGroupModel& operator=(const uScrollCollisionGeometryGroupModel&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw*) override {}
  const char* getName() const override { return getDTI()->getName(); }

  // Takes a reference on the new resource, releases the old one, rebuilds.
  void setResource(rGeometry2Group* resource);
  rGeometry2Group* getResource() const { return mpResource; }
  // Null, or a model on this unit's line or a later one, is ignored.
  void setOwner(uModel* model);
  uModel* getOwner() const { return mpOwner.get(); }
  bool isOwnerRegist() const { return mIsOwnerRegist; }
  void rebuild();

  uGeometry2Group* getGroupUnit() const { return mpGroupUnit; }
  u32 getModelNum() const { return mModelArray.length(); }
  uScrollCollisionGeometryModel* getModel(u32 index) const {
    return kxCast<uScrollCollisionGeometryModel>(mModelArray.get(index));
  }

 private:
  // One pass over the group unit, then the elements in order; nothing while
  // the group holds no geometry.
  void pass(void (cUnit::*slot)());
  void deleteGroupUnit();
  cResource* getResourceObject() const { return mpResource; }
  void setResourceObject(cResource* resource) { setResource(kxCast<rGeometry2Group>(resource)); }
  KxObject* getOwnerObject() const { return mpOwner.get(); }
  void setOwnerObject(KxObject* object);
  KxObject* getGroupObject() const { return mpGroupUnit; }
  // The group unit is this unit's own: data cannot replace it.
  void setNothing(KxObject*) {}

  rGeometry2Group* mpResource = nullptr;
  // Made here and never entered into the unit system.
  uGeometry2Group* mpGroupUnit = nullptr;
  KxCollisionUtil::KxArrayEx mModelArray;
  bool mIsOwnerRegist = false;
  // An emptied reference is an owner gone.
  cUnitRef<uModel> mpOwner;
};
