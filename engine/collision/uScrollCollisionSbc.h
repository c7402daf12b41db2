#pragma once
// A scroll collision unit: it puts one collision resource into the
// collision system's list while it lives, so that the collision can be
// reached by its handle there.
// Not yet: the mesh, its scrolling and its queries; the owner is kept but
// nothing follows its transform yet.
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class cResource;

class uScrollCollisionSbc : public cUnit {
  KX_DECLARE_DTI(uScrollCollisionSbc)
 public:
  uScrollCollisionSbc() = default;
  ~uScrollCollisionSbc() override;

  // Lists the collision with `partNum` enabled parts in the running collision
  // system (a collision listed before is taken out first); false without one.
  bool setCollision(cResource* collision, u32 partNum);
  // Takes the collision out of the list and drops the reference.
  void releaseCollision();
  cResource* getCollision() const { return mpCollision; }
  // The unit whose transform the collision follows; a unit on a later move
  // line than this one is ignored, as it would move after the collision.
  void setOwner(cUnit* owner);
  cUnit* getOwner() const { return mOwner.get(); }

  // This unit's handle in the list, -1 when none.
  s32 getSbcHandle() const { return mSbcHandle; }
  // A collision reference is the address of a resource field holding the
  // collision; its handle in the list, -1 when none.
  static s32 getSbcHandle(cResource* const* collision);

  void kill() override;

 private:
  cResource* mpCollision = nullptr;
  s32 mSbcHandle = -1;
  cUnitRef<cUnit> mOwner;
};
