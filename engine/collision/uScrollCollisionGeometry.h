#pragma once
// A geometry collision unit: simple shapes put into the collision system as
// one movable object, kept in its group's static or moving tree.
// The least of it so far: the world bounds come from one local box standing
// for the shape records, and the matrix comes only through reserveMatrix
// (no auto sync, owner, properties or shape list yet).
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxShape.h"
#include "engine/collision/uScrollCollision.h"

class uScrollCollisionGeometry : public uScrollCollision {
  KX_DECLARE_DTI(uScrollCollisionGeometry)
 public:
  uScrollCollisionGeometry();
  // A unit deleted while it holds a registration withdraws it.
  ~uScrollCollisionGeometry() override;
  uScrollCollisionGeometry(const uScrollCollisionGeometry&) = delete;
  uScrollCollisionGeometry& operator=(const uScrollCollisionGeometry&) = delete;

  // Registers with the running collision system and computes the bounds.
  void setup() override;
  // Queues the removal and requests the kill; a Fix unit is not changed.
  void kill() override;

  // The stand-in for the shape records' boxes, in local space.
  void setLocalBounds(const KxAABB& box) {
    mLocalBounds = box;
    mFlgUpdateOnce = true;
  }
  const KxAABB* getBounds() const { return &mBounds; }
  void updateBounds();

  nCollision::cScrCommonFilter& getFilter() { return mFilter; }
  u32 getFilterGroupIndex() const { return mFilter.getScrGroupIndex(); }
  bool isMatrixSet() const { return mScrMatrix.hasMatrix(); }
  bool isMatrixReset() const { return mScrMatrix.isStatic(); }
  const nCollision::cScrCollisionMoveMatrix& getMoveMatrix() const { return mScrMatrix; }

  void reserveMatrix(const KxMatrix& matrix, bool reset);
  // The collision frame's step: applies a reserved matrix, recomputes the
  // bounds and re-files the registration.
  void update();

  sCollision::SbcObject::cRegisterInfo* getRegisterInfo() const { return mpRegisterInfo; }

  KxMatrix mReserveMatrix = KxMatrix::IDENTITY;
  bool mFlgReserveResetSet = true;
  bool mFlgReserveMatrixSet = false;
  bool mFlgAlwayUpdate = false;
  bool mFlgUpdateOnce = false;
  bool mFlgStopSet = true;
  bool mFlgStopSetControl = false;

 private:
  void withdraw();

  sCollision::SbcObject::cRegisterInfo* mpRegisterInfo = nullptr;
  KxAABB mLocalBounds{{-100, -100, -100}, {100, 100, 100}};
  KxAABB mBounds{};
  nCollision::cScrCommonFilter mFilter;
  nCollision::cScrCollisionMoveMatrix mScrMatrix;
};
