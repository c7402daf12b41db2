// The collision system's mesh-handle operations.
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"

// Gives access to a registered mesh through its integer handle, so that callers need not keep a
// pointer to the record. Each of these calls looks the handle up again with getSbc; when that
// yields null, setters do nothing and getters return false, 0 or null. Plain fields are written
// straight into the record, while group changes go through mSbcArray and part moves through
// applyPartMove and reserveMoveParts.
void sCollision::setSbcActive(s32 handle, bool active) {
  if (Sbc* sbc = getSbc(handle)) sbc->mActive = active ? 1 : 0;
}

bool sCollision::isSbcActive(s32 handle) const {
  const Sbc* sbc = getSbc(handle);
  return sbc && sbc->mActive;
}

void sCollision::setSbcType(s32 handle, u32 type) {
  if (Sbc* sbc = getSbc(handle)) sbc->mFilter.mScrType = type;
}

u32 sCollision::getSbcType(s32 handle) const {
  const Sbc* sbc = getSbc(handle);
  return sbc ? sbc->mFilter.mScrType : 0;
}

void sCollision::setSbcGroup(u32 mask, s32 handle) {
  // The trees are kept per group, so the array makes the change instead of a plain write to the
  // filter.
  if (Sbc* sbc = getSbc(handle)) mSbcArray.setGroup(sbc, mask);
}

u32 sCollision::getSbcGroup(s32 handle) const {
  const Sbc* sbc = getSbc(handle);
  return sbc ? sbc->mFilter.getScrGroup() : 0;
}

u8 sCollision::getSbcGroupIndex(s32 handle) const {
  const Sbc* sbc = getSbc(handle);
  return sbc ? sbc->mFilter.getScrGroupIndex() : 0;
}

void sCollision::setSbcOwner(void* owner, s32 handle) {
  if (Sbc* sbc = getSbc(handle)) sbc->mpOwner = owner;
}

void sCollision::setSbcPartsActive(s32 handle, u32 part, bool active) {
  Sbc* sbc = getSbc(handle);
  if (Sbc::Parts* p = sbc ? sbc->getParts(part) : nullptr) p->mActive = active ? 1 : 0;
}

rCollision* sCollision::getSbcResource(s32 handle) const {
  const Sbc* sbc = getSbc(handle);
  return sbc ? sbc->mpResource : nullptr;
}

u32 sCollision::applyPartMoveByHandle(s32 handle, u32 part, const KxMatrix* matrix, u32 flag) {
  Sbc* sbc = getSbc(handle);
  // A null matrix passes even without a resource; only a real matrix needs one.
  if (!sbc || (matrix && !sbc->mpResource)) return 0;
  return applyPartMove(sbc, part, matrix, flag);
}

// Expects a unit quaternion, since nothing is normalised here. Rows 0 to 2 hold the turned axes
// and row 3 the position: z = w = 0.7071 gives row 0 = (0, 1, 0), a quarter turn taking x to y.
KxMatrix sCollision::matrixFromQuaternion(const KxVector3& p, const KxQuaternion& q) {
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  KxMatrix m;
  m.m[0][0] = 1 - 2 * (y * y + z * z);
  m.m[0][1] = 2 * (x * y + z * w);
  m.m[0][2] = 2 * (x * z - y * w);
  m.m[1][0] = 2 * (x * y - z * w);
  m.m[1][1] = 1 - 2 * (x * x + z * z);
  m.m[1][2] = 2 * (y * z + x * w);
  m.m[2][0] = 2 * (x * z + y * w);
  m.m[2][1] = 2 * (y * z - x * w);
  m.m[2][2] = 1 - 2 * (x * x + y * y);
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  m.m[3][3] = 1;
  return m;
}

u32 sCollision::reserveMovePartsByID(s32 handle, s32 id, const KxMatrix& matrix, u32 flag) {
  const Sbc* sbc = getSbc(handle);
  if (!sbc || !sbc->mpResource) return 0;
  const rCollision* mesh = sbc->mpResource;
  const SbcPart* parts = mesh->getParts();
  // Results are ANDed in, so one matching part that returns 0 makes the whole call 0. An id that
  // matches no part still gives 1.
  u32 result = 1;
  for (u32 i = 0; parts && i < mesh->getPartNum() && i < sbc->mPartNum; ++i)
    if (parts[i].userId == id) result &= reserveMoveParts(handle, i, matrix, flag);
  return result;
}
