#pragma once
// The current, halfway and previous transform of a moving collision mesh or
// part, with their inverses. A slot that owns nothing points both its
// pointers at one shared identity matrix.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

namespace nCollision {

class cScrCollisionMoveMatrix : public KxObject {
  KX_DECLARE_DTI(cScrCollisionMoveMatrix)
 public:
  static constexpr u32 kSlots = 3;  // 0 current, 1 halfway, 2 previous
  // The change codes setMatrix returns.
  enum : u32 {
    kUnchanged = 0,
    kFirstStatic = 1,
    kClearedStatic = 2,
    kFirstMoving = 3,
    kClearedMoving = 4,
    kStartedMoving = 5,
    kStopped = 6,
  };

  cScrCollisionMoveMatrix();
  ~cScrCollisionMoveMatrix() override;
  cScrCollisionMoveMatrix(const cScrCollisionMoveMatrix&) = delete;
  cScrCollisionMoveMatrix& operator=(const cScrCollisionMoveMatrix&) = delete;

  // Null clears. With `check`, bit 0 of `staticHint` forces a static set and
  // otherwise a matrix equal to the current one (or the first set) is static;
  // without, the hint's truth decides.
  u32 setMatrix(const KxMatrix* m, u32 staticHint, bool check);
  // Makes the slot own its matrices and sets it; false when they could not be had.
  bool setSlot(const KxMatrix& m, u32 slot);
  // False when the slot already owned its matrices or they could not be had.
  bool allocSlot(u32 slot);
  void freeSlot(u32 slot);

  const KxMatrix* getMatrix(u32 slot) const { return mpMatrix[slot < kSlots ? slot : 0]; }
  const KxMatrix* getInvMatrix(u32 slot) const { return mpInvMatrix[slot < kSlots ? slot : 0]; }
  bool ownsSlot(u32 slot) const { return slot < kSlots && mOwnedSlot[slot]; }
  bool hasMatrix() const { return mHasMatrix; }
  bool isStatic() const { return mIsStatic; }
  bool isFirst() const { return mIsFirst; }

  u8 mUseFullInverse = 0;

 private:
  void storeInverse(u32 slot);
  // Slot `to` shares slot 0's matrices without owning any.
  void shareCurrent(u32 to);

  u8 mOwnedSlot[kSlots] = {0, 0, 0};
  u8 mHasMatrix = 0;
  u8 mIsStatic = 1;
  KxMatrix* mpMatrix[kSlots];
  KxMatrix* mpInvMatrix[kSlots];
  u8 mIsFirst = 1;
};

}  // namespace nCollision
