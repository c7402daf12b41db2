/*
 * Keeps a mesh's current, halfway and previous transforms with their inverses, and reports how
 * each new matrix changes its static or moving state. setMatrix drives everything: a static set
 * stores slot 0 and lets slots 1 and 2 share it, while a moving set gives the slots matrices of
 * their own and turns the old current into the previous. The ownership flags decide what freeSlot
 * releases, so a shared pointer must never have its flag set.
 */
#include "engine/collision/cScrCollisionMoveMatrix.h"

#include <cmath>
#include <utility>

KX_DEFINE_DTI_NAMED(nCollision::cScrCollisionMoveMatrix, "nCollision::cScrCollisionMoveMatrix", KxObject, 0);

namespace nCollision {

namespace {

// Never written: slots that own nothing only read through it.
KxMatrix sIdentity = KxMatrix::IDENTITY;

// The tolerance is absolute, per element. The negated test makes a NaN count as different.
bool nearlySame(const KxMatrix& a, const KxMatrix& b) {
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c)
      if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= 1.1920929e-7f)) return false;
  return true;
}

// The transposed rotation and the translation -(t . each rotation row).
void rigidInverse(const KxMatrix& m, KxMatrix* out) {
  KxMatrix r = KxMatrix::IDENTITY;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  // With an unrotated matrix and translation (5, 0, 0) this gives (-5, 0, 0). The transpose
  // inverts only a pure rotation, so scaled matrices need mUseFullInverse.
  for (u32 i = 0; i < 3; ++i)
    r.m[3][i] = -(m.m[3][0] * m.m[i][0] + m.m[3][1] * m.m[i][1] + m.m[3][2] * m.m[i][2]);
  for (u32 i = 0; i < 3; ++i) r.m[i][3] = 0;
  r.m[3][3] = 1;
  *out = r;
}

}  // namespace

cScrCollisionMoveMatrix::cScrCollisionMoveMatrix() {
  for (u32 i = 0; i < kSlots; ++i) mpMatrix[i] = mpInvMatrix[i] = &sIdentity;
}

cScrCollisionMoveMatrix::~cScrCollisionMoveMatrix() {
  for (u32 i = 0; i < kSlots; ++i) freeSlot(i);
}

bool cScrCollisionMoveMatrix::allocSlot(u32 slot) {
  if (slot >= kSlots || mOwnedSlot[slot]) return false;
  auto* m = static_cast<KxMatrix*>(kxClassBlockAlloc(DTI, sizeof(KxMatrix)));
  auto* inv = static_cast<KxMatrix*>(kxClassBlockAlloc(DTI, sizeof(KxMatrix)));
  // A slot gets both matrices or neither, so one flag can stand for the pair.
  if (!m || !inv) {
    if (m) kxClassBlockFree(DTI, m);
    if (inv) kxClassBlockFree(DTI, inv);
    return false;
  }
  *m = KxMatrix::IDENTITY;
  *inv = KxMatrix::IDENTITY;
  mpMatrix[slot] = m;
  mpInvMatrix[slot] = inv;
  mOwnedSlot[slot] = 1;
  return true;
}

void cScrCollisionMoveMatrix::freeSlot(u32 slot) {
  if (slot >= kSlots) return;
  if (mOwnedSlot[slot]) {
    kxClassBlockFree(DTI, mpMatrix[slot]);
    kxClassBlockFree(DTI, mpInvMatrix[slot]);
  }
  mOwnedSlot[slot] = 0;
  mpMatrix[slot] = mpInvMatrix[slot] = &sIdentity;
}

// Writes through the slot's pointers, so the slot must own them: otherwise the shared identity
// would change for every object.
void cScrCollisionMoveMatrix::storeInverse(u32 slot) {
  if (mUseFullInverse) mpInvMatrix[slot]->inverse(*mpMatrix[slot]);
  else rigidInverse(*mpMatrix[slot], mpInvMatrix[slot]);
}

bool cScrCollisionMoveMatrix::setSlot(const KxMatrix& m, u32 slot) {
  if (slot >= kSlots) return false;
  if (!mOwnedSlot[slot] && !allocSlot(slot)) return false;
  *mpMatrix[slot] = m;
  storeInverse(slot);
  return true;
}

void cScrCollisionMoveMatrix::shareCurrent(u32 to) {
  freeSlot(to);
  mpMatrix[to] = mpMatrix[0];
  mpInvMatrix[to] = mpInvMatrix[0];
}

u32 cScrCollisionMoveMatrix::setMatrix(const KxMatrix* m, u32 staticHint, bool check) {
  if (!m) {
    // The code is chosen before the flags are reset, since it reports the state being left.
    const u32 code = !mHasMatrix ? kUnchanged : mIsStatic ? kClearedStatic : kClearedMoving;
    mHasMatrix = 0;
    mIsStatic = 1;
    for (u32 i = 0; i < kSlots; ++i) freeSlot(i);
    return code;
  }
  const bool forced = (staticHint & 1) != 0;
  const bool isStatic = check ? forced || mIsFirst || nearlySame(*m, *mpMatrix[0]) : staticHint != 0;
  u32 code;
  // The codes report state changes, not new values: a moving object that gets another matrix
  // returns kUnchanged, though the matrix is stored.
  if (!mHasMatrix) code = isStatic ? kFirstStatic : kFirstMoving;
  else if (mIsStatic) code = isStatic ? kUnchanged : kStartedMoving;
  else code = isStatic ? kStopped : kUnchanged;
  mHasMatrix = 1;
  mIsStatic = isStatic;
  if (isStatic) {
    if (!forced) mIsFirst = 0;
    // Slots 1 and 2 first, so that none still shares slot 0 when it is set.
    freeSlot(1);
    freeSlot(2);
    if (!setSlot(*m, 0)) return code;
    shareCurrent(1);
    shareCurrent(2);
    return code;
  }
  // The old current becomes the previous.
  if (!mOwnedSlot[0] && !allocSlot(0)) return code;
  if (!mOwnedSlot[2]) {
    // Copied by value, since slot 2 may still share slot 0's matrix.
    const KxMatrix current = *mpMatrix[0];
    mpMatrix[2] = mpInvMatrix[2] = &sIdentity;
    if (!setSlot(current, 2)) return code;
  }
  // Both slots own their matrices here, so swapping pointers leaves the flags right, and slot 0
  // then overwrites the oldest pair.
  std::swap(mpMatrix[0], mpMatrix[2]);
  std::swap(mpInvMatrix[0], mpInvMatrix[2]);
  setSlot(*m, 0);
  if (!mOwnedSlot[1]) {
    mpMatrix[1] = mpInvMatrix[1] = &sIdentity;
    if (!allocSlot(1)) return code;
  }
  KxMatrix half;
  const KxMatrix& prev = *mpMatrix[2];
  const KxMatrix& cur = *mpMatrix[0];
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) half.m[r][c] = prev.m[r][c] + (cur.m[r][c] - prev.m[r][c]) * 0.5f;
  setSlot(half, 1);
  return code;
}

}  // namespace nCollision
