#include "engine/collision/uScrollCollisionSbc.h"

#include "engine/collision/sCollision.h"
#include "engine/core/cResource.h"

KX_DEFINE_DTI(uScrollCollisionSbc, cUnit, 0);

uScrollCollisionSbc::~uScrollCollisionSbc() { unlist(); }

void uScrollCollisionSbc::unlist() {
  sCollision* system = sCollision::get();
  if (system && mSbcHandle >= 0) system->removeSbc(mSbcHandle);
  mSbcHandle = -1;
  if (mpCollision) mpCollision->release();
  mpCollision = nullptr;
}

bool uScrollCollisionSbc::setCollision(cResource* collision, u32 partNum) {
  unlist();
  sCollision* system = sCollision::get();
  if (!system || !collision) return false;
  collision->addRef();
  mpCollision = collision;
  mSbcHandle = system->addSbc(collision, partNum);
  return true;
}

s32 uScrollCollisionSbc::getSbcHandle(cResource* const* collision) {
  const sCollision* system = sCollision::get();
  return system && collision ? system->findSbc(*collision) : -1;
}
