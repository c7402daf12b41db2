#pragma once
// A scroll collision unit: it puts one collision resource into the
// collision system's list while it lives, so that the collision can be
// reached by its handle there.
// Not yet: the mesh, its scrolling and its queries.
#include "engine/framework/cUnit.h"

class cResource;

class uScrollCollisionSbc : public cUnit {
  KX_DECLARE_DTI(uScrollCollisionSbc)
 public:
  uScrollCollisionSbc() = default;
  ~uScrollCollisionSbc() override;

  // Lists the collision with `partNum` enabled parts in the running collision
  // system (a collision listed before is taken out first); false without one.
  bool setCollision(cResource* collision, u32 partNum);

  // A collision reference is the address of a resource field holding the
  // collision; its handle in the list, -1 when none.
  static s32 getSbcHandle(cResource* const* collision);

 private:
  void unlist();

  cResource* mpCollision = nullptr;
  s32 mSbcHandle = -1;
};
