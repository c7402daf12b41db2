#pragma once
// The registrable collision node: an owner with a setup callback, group and
// attribute bits, a motion vector, user data, and the test of one node
// against another. testNodePair runs on job threads when the collider uses
// them: it only reads both nodes and calls the owner's callbacks.
#include "engine/collision/cCollisionNode.h"

struct KxGeomContact;

namespace nCollision {

class cCollisionNodeObject : public cCollisionNode {
  KX_DECLARE_DTI(cCollisionNodeObject)
 public:
  // The owner's member functions, virtual or not.
  using SetupCallback = void (KxObject::*)();
  using HitCallback = void (KxObject::*)(cCollisionNodeObject* a, cCollisionNodeObject* b, u32 i, u32 j,
                                         KxGeomContact* contact, void* user);
  using NodeFilter = bool (KxObject::*)(cCollisionNodeObject* a, cCollisionNodeObject* b, void* user);
  using PairFilter = bool (KxObject::*)(cCollisionNodeObject* a, cCollisionNodeObject* b, u32 i, u32 j, void* user);

  // Test kinds: the pair test each runs on two element geometries.
  enum : u32 { TEST_HIT = 0, TEST_HIT_CONTACT = 1, TEST_PENETRATION = 2, TEST_CONTACT = 3, TEST_SWEEP = 4 };

  struct HitResult {
    u8 mConsidered = 0;      // active, not empty, other groups
    u8 mAttributeMatch = 0;  // the attribute bits overlap
    u8 mBoundsOverlap = 0;   // the node filter accepted and the node boxes overlap
    u16 mTestCount = 0;      // element pairs given to a pair test
    u16 mHitCount = 0;       // pairs that hit
  };

  cCollisionNodeObject() : cCollisionNode(&cGeometryExpansion::DTI) {}
  ~cCollisionNodeObject() override;

  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader, KxStream* stream) override;
  bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
  // The node copy, then the element extras and the node's own fields. User
  // objects are shared, not owned: only the original deletes them.
  void copy(const cObjectBase* other) override;
  void runSetup() override;
  virtual void registerExtraProperties(KxPropertyList*) {}  // slot 26

  s32 addGeometryEx(KxGeometry* geometry, u32 attribute, u32 userId, KxObject* user, u32 flags, bool autoDelete);
  s32 setGeometryEx(KxGeometry* geometry, u32 index, u32 attribute, u32 userId, KxObject* user, u32 flags,
                    bool autoDelete);
  bool setElementUserPtr(KxObject* user, u32 index);
  KxObject* getElementUserPtr(u32 index) const;
  // The old object is deleted when owned; the current one again changes nothing.
  void setUserDataPtr(KxObject* object);
  KxObject* getUserDataObject() const { return mpUserDataPtr; }
  // Whether this node deletes its user data object.
  bool ownsUserData() const { return !mUserDataShared && (AutoDelete || mUserDataMade); }

  void setOwner(KxObject* owner, SetupCallback setup) {
    Owner = owner;
    mSetupCallback = setup;
  }
  bool isRegistCallbackSetup() const { return mSetupCallback != nullptr; }
  u32 getUserDataPtr() const { return u32(reinterpret_cast<uintptr_t>(mpUserDataPtr)); }

  HitResult testNodePair(cCollisionNodeObject* other, u32 kind, KxObject* owner, HitCallback hit, NodeFilter nodeFilter,
                         PairFilter pairFilter, void* user);

  KxObject* Owner = nullptr;
  SetupCallback mSetupCallback = nullptr;
  u32 Group = 0xFFFFFFFF;
  u32 Attribute = 0xFFFFFFFF;
  KxVector3 mMoveVector;
  u32 mUserValue = 0;
  KxObject* mpUserDataPtr = nullptr;
  bool AutoDelete = false;

 private:
  void deleteUserData();
  // Attribute, user value, AutoDelete and the user data object.
  bool readOwnBinary(KxStreamReader* reader, KxStream* stream);
  cGeometryExpansion* getExpansion(u32 index) const { return kxCast<cGeometryExpansion>(getElement(index)); }
  void setExtras(s32 index, u32 attribute, u32 userId, KxObject* user, bool autoDelete);
  KxObject* getUserDataProperty() const { return mpUserDataPtr; }

  // Set by copy: the user data belongs to the node it was copied from.
  bool mUserDataShared = false;
  // Set by a read: nobody else holds what the stream made, whatever AutoDelete says.
  bool mUserDataMade = false;
};

}  // namespace nCollision
