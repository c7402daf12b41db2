#pragma once
// One "geo2" array on a model: the resource's shapes copied, bound to the
// owner model's joints and recomputed every move. Made and driven by a
// geometry group unit or by data; runs in the pass of whoever drives it.
#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2Base.h"
#include "engine/framework/cUnitRef.h"

class uGeometry2 : public uGeometry2Base {
  KX_DECLARE_DTI(uGeometry2)
 public:
  uGeometry2();
  // Lets the resource go by the same rule as setResource.
  ~uGeometry2() override;
  uGeometry2(const uGeometry2&) = delete;
  uGeometry2& operator=(const uGeometry2&) = delete;

  void registerProperties(KxPropertyList* list) override;
  // Ends the unit once its registered owner is gone; else the array update.
  void move() override;
  void moveThird() override {}
  void moveSecond() override {}
  void draw(cDraw*) override {}
  const char* getName() const override { return "uGeometry2"; }
  // Nothing while an owner carries the shapes. A zero base restores the
  // resource's shapes of the same type; any other moves every shape by v.
  void shiftOrigin(const KxVector3& v, const KxVector3& base) override;
  // Rebuilds the array from the resource's; nothing without one.
  virtual void applyResource();

  // A null model leaves the owner system as it was.
  void setOwner(uModel* model);
  uModel* getOwnerModel() const { return mOwnerWatch.get(); }
  // A member of a geometry group is the group's: no reference is taken or
  // released for it. Always true.
  bool setResource(rGeometry2* resource);
  rGeometry2* getResource() const { return mpRGeometry2; }
  void setParent(uGeometry2Base* group) { mpGeometryGroupUnit = group; }
  uGeometry2Base* getParent() const { return mpGeometryGroupUnit; }

  u32 getGeometryNum() const { return mGeometryArray.getGeometryNum(); }
  KxGeometry* getGeometryShape(u32 index) const;
  KxObject* getGeometryParam(u32 index) const;
  KxObject* getArrayParam() const { return mGeometryArray.getAddonObject(); }
  rGeometry2::cGeometryArray& getGeometryArray() { return mGeometryArray; }
  const rGeometry2::cGeometryArray& getGeometryArray() const { return mGeometryArray; }
  bool isActive() const { return mGeometryArray.isActive(); }
  void setActive(bool active) { mGeometryArray.setActive(active); }
  void setDummyU32(u32) {}

 private:
  static bool isCounted(const rGeometry2* resource) { return resource && !resource->hasParentResource(); }
  cResource* getResourceObject() const { return mpRGeometry2; }
  void setResourceObject(cResource* resource) { setResource(kxCast<rGeometry2>(resource)); }
  KxObject* getParentObject() const { return mpGeometryGroupUnit; }
  void setParentObject(KxObject* object) { mpGeometryGroupUnit = kxCast<uGeometry2Base>(object); }
  bool getDisp() const { return false; }
  void setDisp(bool) {}

  nCollisionUtil::cOwnerSystem mOwnerSystem;
  rGeometry2::cGeometryArray mGeometryArray;
  rGeometry2* mpRGeometry2 = nullptr;
  uGeometry2Base* mpGeometryGroupUnit = nullptr;
  // The owner system keeps a plain pointer: this tells when its unit is gone.
  cUnitRef<uModel> mOwnerWatch;
};
