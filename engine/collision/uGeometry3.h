#pragma once
// One joint group of a "geo3" resource on a model, chosen by group ID or by
// index, updated every move and mirrored into a collider node given by data.
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/rGeometry3.h"
#include "engine/framework/cUnit.h"

class uGeometry3 : public cUnit {
  KX_DECLARE_DTI(uGeometry3)
 public:
  // What the node's shapes and the node point back to.
  enum : u32 { USER_PTR_RECORD = 0, USER_PTR_KEEP = 1, USER_PTR_FREE_OBJECT = 2 };

  uGeometry3();
  // The node goes before the group whose records its shapes point at.
  ~uGeometry3() override;
  uGeometry3(const uGeometry3&) = delete;
  uGeometry3& operator=(const uGeometry3&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveThird() override {}
  void moveSecond() override {}
  void draw(cDraw*) override {}
  const char* getName() const override { return "uGeometry3"; }
  // Nothing while a model is attached. A zero base restores the chosen
  // group's shapes of the same type; any other moves every shape by v.
  void shiftOrigin(const KxVector3& v, const KxVector3& base) override;

  // The same resource again changes nothing; always true.
  bool setResource(rGeometry3* resource);
  rGeometry3* getResource() const { return mpRGeometry; }
  // Taken only when the resource has that group; restores in its mode.
  void setUseGroupID(u32 id);
  u32 getUseGroupID() const { return mUseGroupID; }
  void setUseGroupIndex(u32 index);
  u32 getUseGroupIndex() const { return mUseGroupIndex; }
  // The group the settings choose, null without one.
  const nCollision::cGeometryJointGroup* getChosenGroup() const;
  void restoreGeometry();
  void setAttachModel(uModel* model) { mGeometryGroup.setAttachModel(model); }
  uModel* getAttachModel() const { return mGeometryGroup.getAttachModel(); }
  // Owned; a node of another class is deleted.
  void setColliderNode(KxObject* node);
  nCollision::cCollisionNodeObject* getColliderNode() const { return mpColliderNode; }
  nCollision::cGeometryJointGroup& getGeometryGroup() { return mGeometryGroup; }

  bool mFlgUseGroupID = true;
  u32 mUserPtrUseMode = USER_PTR_RECORD;

 private:
  cResource* getResourceObject() const { return mpRGeometry; }
  void setResourceObject(cResource* resource) { setResource(kxCast<rGeometry3>(resource)); }
  KxObject* getAttachModelObject() const { return getAttachModel(); }
  void setAttachModelObject(KxObject* model) { setAttachModel(kxCast<uModel>(model)); }
  KxObject* getColliderNodeObject() const { return mpColliderNode; }
  void mirrorIntoNode();

  rGeometry3* mpRGeometry = nullptr;
  nCollision::cGeometryJointGroup mGeometryGroup;
  nCollision::cCollisionNodeObject* mpColliderNode = nullptr;
  u32 mUseGroupID = 0xFFFFFFFF;
  u32 mUseGroupIndex = 0;
};
