#pragma once
// One geometry unit per geometry of a "geog" resource, under one owner; the
// group moves them, on the delay-job threads when there are many, and waits
// for all of them before its own move returns.
#include <vector>

#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/uGeometry2.h"
#include "engine/framework/cUnitRef.h"
#include "engine/geometry/KxCollisionUtil.h"

class uGeometry2Group : public uGeometry2Base {
  KX_DECLARE_DTI(uGeometry2Group)
 public:
  uGeometry2Group();
  // Units first: they still read their members of the held resource.
  ~uGeometry2Group() override;
  uGeometry2Group(const uGeometry2Group&) = delete;
  uGeometry2Group& operator=(const uGeometry2Group&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw* draw) override;
  const char* getName() const override { return "uGeometry2Group"; }
  // Slot 17: the resource's content changed.
  virtual void onResourceChanged() { reload(); }

  void setResource(rGeometry2Group* resource);
  rGeometry2Group* getResource() const { return mpResource; }
  // A null model leaves the owner as it was.
  void setOwner(uModel* model);
  uModel* getOwnerModel() const { return mOwnerWatch.get(); }
  // The draw flag of every geometry unit, not the group's own.
  void setDraw(bool on);
  void reload();

  u32 getGeometryNum() const { return mGeometryGroupArray.length(); }
  uGeometry2* getGeometry(u32 index) const { return kxCast<uGeometry2>(mGeometryGroupArray.get(index)); }
  u32 getJobTicketNum() const { return u32(mJobTicket.size()); }

  bool mMultiThread = true;
  u32 mMinGroupNum = 10;

 private:
  void moveUnit(u32 index);
  void deleteUnits();
  void drawOn() { setDraw(true); }
  void drawOff() { setDraw(false); }
  cResource* getResourceObject() const { return mpResource; }
  void setResourceObject(cResource* resource) { setResource(kxCast<rGeometry2Group>(resource)); }

  nCollisionUtil::cOwnerSystem mOwnerSystem;
  KxCollisionUtil::KxArrayEx mGeometryGroupArray;
  rGeometry2Group* mpResource = nullptr;
  // One ticket per unit: it follows the unit count wherever that changes.
  std::vector<u64> mJobTicket;
  // The owner system keeps a plain pointer: this tells when its unit is gone.
  cUnitRef<uModel> mOwnerWatch;
};
