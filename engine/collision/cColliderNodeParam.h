#pragma once
// How a collider node takes part in collider checks: its type, whether it
// acts actively, passively or in pushing, its group and attribute bits, the
// id of the function it uses when it acts, and an optional user data object
// that it deletes only when told to.
#include "engine/collision/cAllocaterIntermediate.h"

class cColliderNodeParam : public nCollision::cAllocaterIntermediate {
  KX_DECLARE_DTI(cColliderNodeParam)
 public:
  cColliderNodeParam() = default;
  ~cColliderNodeParam() override;
  cColliderNodeParam(const cColliderNodeParam&) = delete;
  cColliderNodeParam& operator=(const cColliderNodeParam&) = delete;

  void registerProperties(KxPropertyList* list) override;  // slot 4

  u32 getColliderType() const { return mColliderType; }
  bool isUseActive() const { return mFlgUseActive; }
  bool isUsePassive() const { return mFlgUsePassive; }
  bool isUsePush() const { return mFlgUsePush; }
  u32 getGroup() const { return mGroup; }
  u32 getAttribute() const { return mAttribute; }
  u32 getActiveUseFunctionID() const { return mActiveUseFunctionID; }
  KxObject* getUserDataPtr() const { return mpUserDataPtr; }
  bool isAutoDeleteUserDataPtr() const { return mFlgAutoDeleteUserDataPtr; }

  // The "ver" entry: always 1; writes are ignored.
  u16 getVersion() const { return 1; }
  void setDummyU16(u16) {}

 private:
  u32 mColliderType = 0xFFFFFFFF;
  bool mFlgUseActive = false;
  bool mFlgUsePassive = true;
  bool mFlgUsePush = false;
  u32 mGroup = 0xFFFFFFFF;
  u32 mAttribute = 0xFFFFFFFF;
  u32 mActiveUseFunctionID = 1;
  KxObject* mpUserDataPtr = nullptr;
  bool mFlgAutoDeleteUserDataPtr = false;
};
