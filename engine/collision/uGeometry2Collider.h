#pragma once
// The shapes of one geometry-2 unit as a collider node, offered every frame
// to the collision system's collider as active, passive or both. Contacts of
// an active node are kept per collider pass and per thread slot.
//
// Threads: the collider calls the contact callback from its job threads; each
// slot's list is appended to only by its own thread, and the slot shared by
// threads outside the pools under its slot lock. The pass list grows only in
// the pre-pass, which the collider runs in its setup step, before any test.
#include <atomic>

#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/uGeometry2.h"
#include "engine/core/KxArray.h"
#include "engine/framework/cUnitRef.h"

class cColliderNodeParam;
class cColliderGeometryParam;

class uGeometry2Collider : public uGeometry2Base {
  KX_DECLARE_DTI(uGeometry2Collider)
 public:
  // One contact found for the node.
  class cContactInfo : public KxObject {
    KX_DECLARE_DTI(cContactInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    nCollision::cCollisionNodeObject* mpHitActiveNode = nullptr;
    nCollision::cCollisionNodeObject* mpHitPassiveNode = nullptr;
    s32 mHitActiveNodeGeometryIndex = -1;
    s32 mHitPassiveNodeGeometryIndex = -1;
    KxVector3 mPos;
    KxVector3 mNormal;
    f32 mDistance = 0;
    f32 mToi = 0;
    bool mFind = false;
  };

  // The link of a node shape to its collider parameters. Built as a unit
  // outside any line; the node owns it.
  class cNodeGeometryInfo : public cUnit {
    KX_DECLARE_DTI(cNodeGeometryInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    nCollision::cGeometry* mpRegistGeometry = nullptr;
    cColliderGeometryParam* mpRegistGeometryParam = nullptr;
  };

  uGeometry2Collider();
  ~uGeometry2Collider() override;
  uGeometry2Collider(const uGeometry2Collider&) = delete;
  uGeometry2Collider& operator=(const uGeometry2Collider&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveThird() override {}
  void moveSecond() override {}
  void draw(cDraw*) override {}

  // Stores the unit and builds the node; null clears the node's shapes.
  void attach(uGeometry2* unit);
  uGeometry2* getAttachGeometry() const { return mpAttachGeometry.get(); }
  // Only a unit can be an owner: its end ends the collider.
  void setOwner(KxObject* owner);
  cUnit* getOwner() const { return mpOwner.get(); }

  sCollision::Node& getColliderNode() { return mColliderNode; }
  cColliderNodeParam* getRegistNodeParam() const { return mpRegistNodeParam; }
  // The number of pass entries, and the contacts of one pass and slot.
  u32 getPassNum() const { return mHitNodeArrayArray.length(); }
  KxArray* getContactList(u32 pass, u32 slot) const;
  u32 getContactNum(u32 pass, u32 slot) const;
  cContactInfo* getContact(u32 pass, u32 slot, u32 index) const;

  bool mFlgForceRegistActive = false;
  bool mFlgForceRegistPassive = false;
  bool mFlgUseResourceType = false;
  u32 mDefaultType = 0xFFFFFFFF;
  bool mFlgUseResourceAttribute = false;
  u32 mDefaultAttribute = 0xFFFFFFFF;
  bool mFlgUseResourceActiveUseFunctionID = false;
  u32 mDefaultActiveUseFunctionID = 1;

 private:
  // Called by the collider for the node before its pass.
  void prePass();
  void onContact(nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other, u32 i, u32 j,
                 KxGeomContact* contact, u32 user);
  // The world shape of the attached unit's shape i (its local one without).
  static KxGeometry* unitShape(uGeometry2* unit, u32 i);
  // Points the node again at shapes the unit has remade.
  void syncShapes(uGeometry2* unit);
  void clearContacts();
  KxObject* getOwnerObject() const { return mpOwner.get(); }
  KxObject* getAttachObject() const { return mpAttachGeometry.get(); }
  void setAttachObject(KxObject* object) { attach(kxCast<uGeometry2>(object)); }
  KxObject* getNodeParamObject() const;

  cUnitRef<cUnit> mpOwner;
  bool mOwnerSet = false;
  cUnitRef<uGeometry2> mpAttachGeometry;
  bool mAttached = false;
  sCollision::Node mColliderNode;
  cColliderNodeParam* mpRegistNodeParam = nullptr;
  KxArray mHitNodeArrayArray;
};

