#pragma once
// A scroll collision mesh unit: it registers one collision mesh with the
// collision system and, once a frame, keeps the entry (or some of its parts)
// on an owner unit or one of its joints, switched on while the owner moves.
#include "engine/collision/uScrollCollision.h"
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"

class cResource;
class rCollision;
class uCoord;

class uScrollCollisionSbc : public uScrollCollision {
  KX_DECLARE_DTI(uScrollCollisionSbc)
 public:
  uScrollCollisionSbc() = default;
  ~uScrollCollisionSbc() override;

  // Registers the mesh as a fresh entry (never shared with another
  // registration of it); null only releases. False when refused: nothing is
  // held then. Callers read getSbcHandle again after every change.
  bool setResource(rCollision* resource);
  // The handle is -1 from here on, so a kept handle cannot reach a reused slot
  // through this unit.
  void releaseSbc();
  rCollision* getResource() const { return mpResource; }
  // Keeps the entry when it already holds this mesh; otherwise re-registers
  // with the old entry's type word and group.
  void setResourceForUI(rCollision* resource);

  // An owner on this unit's move line or a later one is refused: its
  // transform would not be final when this unit reads it.
  void setOwner(uCoord* owner);
  uCoord* getOwner() const { return mOwner.get(); }

  s32 getSbcHandle() const { return mSbcHandle; }
  // A collision reference is the address of a resource field holding the
  // collision; the handle of the mesh registered from it, -1 when none.
  static s32 getSbcHandle(cResource* const* collision);

  bool isUseWorldMatrix() const { return mUseJointWorldMatrix; }
  void setUseWorldMatrix(bool on) { mUseJointWorldMatrix = on; }
  // Only when the active state does not follow the owner.
  bool setSbcActive(bool active);
  void setSbcActiveForUI(bool active) { setSbcActive(active); }
  void setDummyBool(bool) {}

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void kill() override;

  KxVector3 mOffset;
  KxVector3 mPos;
  KxQuaternion mQt = KxQuaternion::IDENTITY;
  KxMatrix mWMat = KxMatrix::IDENTITY;
  bool mOwnerBound = false;
  bool mMove = false;
  bool mLastReset = true;
  bool mConnectEnable = false;
  bool mUseJointIndexFlag = false;
  u32 mJointIndex = 0;
  u32 mUseJointNo = 0;
  u32 mOffsetMode = 0;
  bool mUseJointNoFlag = false;
  bool mUseJointWorldMatrix = false;
  bool mEraseWorldMatrixScale = false;
  bool mOwnerMoveSyncEnable = true;
  u32 mLimitMode = 0;
  u32 mTargetPartsIndex = 0;
  u32 mTargetPartsID = 0;
  bool mFlgNextForceUpdate = false;
  bool mFlgNextForceResetset = true;

 private:
  // Accessors of the property list.
  KxObject* getOwnerProp() const;
  void setOwnerProp(KxObject* owner);
  // Data names a resource by class and path: another class is refused.
  void setResourceProp(cResource* resource);
  u32 getSbcType() const;
  void setSbcType(u32 type);
  u32 getSbcGroup() const;
  void setSbcGroup(u32 mask);
  bool isConnectEnable() const { return mConnectEnable; }
  void connectOn();
  void connectOff();
  bool isUseJointNoFlag() const { return mUseJointNoFlag; }
  void setUseJointNoFlag(bool on);
  bool isUseJointIndexFlag() const { return mUseJointIndexFlag; }
  void setUseJointIndexFlag(bool on);
  bool isOwnerMoveSyncEnable() const { return mOwnerMoveSyncEnable; }
  void setOwnerMoveSyncEnable(bool on) { mOwnerMoveSyncEnable = on; }
  bool isSbcActive() const;

  // The selected joint's world matrix and rotation, null when none.
  const KxMatrix* jointMatrix(const KxQuaternion** rotation) const;
  KxVector3 positionSource() const;
  KxQuaternion rotationSource() const;
  KxMatrix worldMatrixSource() const;
  void switchActive(bool active);
  void sendReset();
  void sendMove(const KxVector3& pos, const KxQuaternion& rot, bool reset);
  void sendMove(const KxMatrix& matrix, bool reset);
  void updatePosRot(bool moving);
  void updateWorldMatrix(bool moving);

  rCollision* mpResource = nullptr;
  s32 mSbcHandle = -1;
  // An emptied reference is an owner gone.
  cUnitRef<uCoord> mOwner;
};
