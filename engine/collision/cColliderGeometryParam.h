#pragma once
// The attribute bits of one geometry of a collider node.
#include "engine/collision/cAllocaterIntermediate.h"

class cColliderGeometryParam : public nCollision::cAllocaterIntermediate {
  KX_DECLARE_DTI(cColliderGeometryParam)
 public:
  cColliderGeometryParam() = default;

  void registerProperties(KxPropertyList* list) override;  // slot 4

  u32 getAttribute() const { return mAttribute; }

  // The "ver" entry: always 1; writes are ignored.
  u16 getVersion() const { return 1; }
  void setDummyU16(u16) {}

 private:
  u32 mAttribute = 0xFFFFFFFF;
};
