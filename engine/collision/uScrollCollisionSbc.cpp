#include "engine/collision/uScrollCollisionSbc.h"

#include "engine/collision/sCollision.h"
#include "engine/core/cResource.h"

KX_DEFINE_DTI(uScrollCollisionSbc, cUnit, 0);

uScrollCollisionSbc::~uScrollCollisionSbc() { releaseCollision(); }

void uScrollCollisionSbc::releaseCollision() {
  sCollision* system = sCollision::get();
  if (system && mSbcHandle >= 0) system->removeSbc(mSbcHandle);
  mSbcHandle = -1;
  if (mpCollision) mpCollision->release();
  mpCollision = nullptr;
}

bool uScrollCollisionSbc::setCollision(cResource* collision, u32 partNum) {
  releaseCollision();
  sCollision* system = sCollision::get();
  if (!system || !collision) return false;
  collision->addRef();
  mpCollision = collision;
  mSbcHandle = system->addSbc(collision, partNum);
  return true;
}

void uScrollCollisionSbc::setOwner(cUnit* owner) {
  if (owner && owner->getMoveLine() > getMoveLine()) return;
  mOwner = owner;
}

// A killed collision leaves the list at once: picking must not find it in
// the two passes before the unit is deleted.
void uScrollCollisionSbc::kill() {
  releaseCollision();
  mOwner = nullptr;
  cUnit::kill();
}

s32 uScrollCollisionSbc::getSbcHandle(cResource* const* collision) {
  const sCollision* system = sCollision::get();
  return system && collision ? system->findSbc(*collision) : -1;
}
