#pragma once
// A geometry collision unit: a list of simple shapes put into the collision
// system as one movable object, kept in its group's static or moving tree.
// Its transform comes from a reserved matrix, the MoveMatrix property or,
// with auto sync, its owner's position and rotation.
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/core/KxArray.h"
#include "engine/core/KxShape.h"
#include "engine/framework/cUnitRef.h"

class KxGeometry;

class uScrollCollisionGeometry : public uScrollCollision {
  KX_DECLARE_DTI(uScrollCollisionGeometry)
 public:
  // Property writes reach setGeometryInfoNum: a larger count is refused.
  static constexpr u32 kMaxGeometryInfo = 256;
  static constexpr u32 kDefaultAttribute = 0x3fffffff;

  // One shape of the unit with its attribute block and active flag.
  class cGeometryInfo : public KxObject {
    KX_DECLARE_DTI(cGeometryInfo)
   public:
    // Copied whole by the geometry-model unit.
    struct AttributeBlock {
      u32 Attribute = kDefaultAttribute;
      u32 UserAttr[4] = {0, 0, 0, 0};
      u32 Extra[3] = {0, 0, 0};
    };
    static_assert(sizeof(AttributeBlock) == 32);

    explicit cGeometryInfo(uScrollCollisionGeometry* owner = nullptr, u32 index = 0);
    ~cGeometryInfo() override;
    cGeometryInfo(const cGeometryInfo&) = delete;
    cGeometryInfo& operator=(const cGeometryInfo&) = delete;
    void registerProperties(KxPropertyList* list) override;

    // The shape's type code, 0 without a shape.
    u32 getType() const;
    // Remakes the shape as the new type around the old shape's bounding
    // sphere; an unknown type leaves the record without a shape.
    void setType(u32 type);
    // Converts to the given shape's type, then copies it in.
    void setGeometry(const KxGeometry* shape);
    KxGeometry* getGeometry() const { return mpGeometry; }
    bool isActive() const { return mActive; }
    void setActive(bool on) { mActive = on; }
    // The shape's box into the record; a record without a shape keeps its box.
    bool updateBounds();

    uScrollCollisionGeometry* mpOwner = nullptr;
    u32 mElementIndex = 0;
    KxAABB mBounds{};
    AttributeBlock mAttribute;
    bool mActive = true;

   private:
    KxObject* getOwnerObject() const;
    void setOwnerObject(KxObject*) {}
    KxObject* getGeometryObject() const;
    // Takes the object (a shape only) and deletes the previous one.
    void setGeometryObject(KxObject* object);

    KxGeometry* mpGeometry = nullptr;
  };

  uScrollCollisionGeometry();
  // A unit deleted while it holds a registration withdraws it.
  ~uScrollCollisionGeometry() override;
  uScrollCollisionGeometry(const uScrollCollisionGeometry&) = delete;
  uScrollCollisionGeometry& operator=(const uScrollCollisionGeometry&) = delete;

  void registerProperties(KxPropertyList* list) override;
  // Registers with the running collision system and computes the bounds.
  void setup() override;
  void draw(cDraw*) override {}
  // Moves every shape by the offset unless an owner carries the unit.
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;
  // Queues the removal (or withdraws a pending registration) and requests
  // the kill; a Fix unit is not changed.
  void kill() override;

  u32 getGeometryInfoNum() const { return mColliderGeometryArray.length(); }
  // At most kMaxGeometryInfo; false, with the old list kept, for a larger
  // count or a failed allocation.
  bool setGeometryInfoNum(u32 count);
  // Null for an index not below the count.
  cGeometryInfo* editGeometryInfo(u32 index);
  const cGeometryInfo* getGeometryInfo(u32 index) const;
  KxGeometry* getGeometry(u32 index) const;
  const KxAABB* getGeometryBounds(u32 index) const;
  const cGeometryInfo::AttributeBlock* getGeometryAttribute(u32 index) const;
  bool isGeometryActive(u32 index) const;

  const KxAABB* getBounds() const { return &mBounds; }
  void updateBounds();

  nCollision::cScrCommonFilter& getFilter() { return mFilter; }
  bool isFilterHit(u32 typeBits, u32 groupBits) const {
    return (typeBits & mFilter.mScrType) != 0 && (groupBits & mFilter.getScrGroup()) != 0;
  }
  u32 getFilterGroupIndex() const { return mFilter.getScrGroupIndex(); }
  void setFilter(const nCollision::cScrCommonFilter& other) { mFilter.copyFilter(other); }
  bool isMatrixSet() const { return mScrMatrix.hasMatrix(); }
  bool isMatrixReset() const { return mScrMatrix.isStatic(); }
  const nCollision::cScrCollisionMoveMatrix& getMoveMatrix() const { return mScrMatrix; }

  void reserveMatrix(const KxMatrix& matrix, bool reset);
  void setStopSetControl(bool on) { mFlgStopSetControl = on; }
  // Null only stops auto sync; the old owner stays.
  void setOwner(cUnit* owner);
  cUnit* getOwner() const { return mpOwner.get(); }
  void clearOwner() { mpOwner = nullptr; }
  bool isOwnerCoord() const { return mOwnerIsCoord; }

  bool isAutoSync() const { return mFlgAutoSync; }
  // Switching it on first makes the stored owner position and rotation.
  void setAutoSync(bool on);
  // The current matrix; the identity without one.
  KxMatrix getMoveMatrixProp() const;
  // The identity only replaces the reserved matrix; any other is applied at
  // the next update keeping the unit's static or moving kind.
  void setMoveMatrixProp(const KxMatrix& matrix);
  // Drops the matrix at once.
  void matrixReset();

  // The collision frame's step: owner watch, auto sync, a reserved matrix,
  // the bounds and the re-filing of the registration.
  void update();

  sCollision::SbcObject::cRegisterInfo* getRegisterInfo() const { return mpRegisterInfo; }
  // The shapes in world space as the queries' node walk reads them: element
  // i is record i, refreshed with the bounds. Null when it could not be made.
  sCollision::Node* getNode() const { return mpNode; }

  KxObject* mpPlusData = nullptr;
  KxMatrix mReserveMatrix = KxMatrix::IDENTITY;
  bool mFlgReserveResetSet = true;
  bool mFlgReserveMatrixSet = false;
  bool mFlgAutoSyncEnableMove = false;
  bool mFlgAutoSyncParentRotate = true;
  bool mFlgAlwayUpdate = false;
  bool mFlgUpdateOnce = false;
  bool mFlgStopSet = true;
  bool mFlgEnableOwner = false;
  bool mFlgStopSetControl = false;

 private:
  void withdraw();
  void autoSync();
  void refreshNode();
  cGeometryInfo* info(u32 index) const {
    return index < mColliderGeometryArray.length() ? kxCast<cGeometryInfo>(mColliderGeometryArray.get(index))
                                                   : nullptr;
  }
  KxObject* getOwnerObject() const { return mpOwner.get(); }
  void setOwnerObject(KxObject* object) { setOwner(kxCast<cUnit>(object)); }
  KxObject* getPlusData() const { return mpPlusData; }
  void setPlusData(KxObject* object) { mpPlusData = object; }
  u32 getScrType() const { return mFilter.mScrType; }
  void setScrType(u32 type) { mFilter.mScrType = type; }

  // An emptied reference is an owner gone.
  cUnitRef<cUnit> mpOwner;
  KxArray mColliderGeometryArray;
  sCollision::SbcObject::cRegisterInfo* mpRegisterInfo = nullptr;
  sCollision::Node* mpNode = nullptr;
  KxAABB mBounds{};
  nCollision::cScrCommonFilter mFilter;
  nCollision::cScrCollisionMoveMatrix mScrMatrix;
  bool mFlgAutoSync = false;
  // Made the first time auto sync is switched on.
  KxVector3* mpSyncPos = nullptr;
  KxQuaternion* mpSyncQuat = nullptr;
  bool mOwnerIsCoord = false;
  bool mOwnerIsUnit = false;
};
