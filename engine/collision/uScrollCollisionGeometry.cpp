#include "engine/collision/uScrollCollisionGeometry.h"

#include <cmath>

KX_DEFINE_DTI(uScrollCollisionGeometry, uScrollCollision, 0);

uScrollCollisionGeometry::uScrollCollisionGeometry() {
  setDraw(false);
  updateBounds();
}

uScrollCollisionGeometry::~uScrollCollisionGeometry() { withdraw(); }

void uScrollCollisionGeometry::withdraw() {
  sCollision* system = sCollision::get();
  if (mpRegisterInfo && system) system->removeGeometry(mpRegisterInfo);
  mpRegisterInfo = nullptr;
}

void uScrollCollisionGeometry::setup() {
  updateBounds();
  sCollision* system = sCollision::get();
  if (system && !mpRegisterInfo) mpRegisterInfo = system->registGeometry(this);
}

void uScrollCollisionGeometry::kill() {
  if (isFix()) return;
  const u32 state = getBeFlag();
  if (state != STATE_NEW && state != STATE_ACTIVE) return;
  withdraw();
  uScrollCollision::kill();
}

void uScrollCollisionGeometry::updateBounds() {
  if (!mScrMatrix.hasMatrix()) {
    mBounds = mLocalBounds;
    return;
  }
  // The box as an unrotated oriented box, carried by the current matrix.
  const KxMatrix& m = *mScrMatrix.getMatrix(0);
  const f32 c[3] = {(mLocalBounds.minpos.x + mLocalBounds.maxpos.x) * 0.5f,
                    (mLocalBounds.minpos.y + mLocalBounds.maxpos.y) * 0.5f,
                    (mLocalBounds.minpos.z + mLocalBounds.maxpos.z) * 0.5f};
  const f32 h[3] = {(mLocalBounds.maxpos.x - mLocalBounds.minpos.x) * 0.5f,
                    (mLocalBounds.maxpos.y - mLocalBounds.minpos.y) * 0.5f,
                    (mLocalBounds.maxpos.z - mLocalBounds.minpos.z) * 0.5f};
  f32 centre[3], extent[3];
  for (u32 j = 0; j < 3; ++j) {
    centre[j] = m.m[3][j];
    extent[j] = 0;
    for (u32 i = 0; i < 3; ++i) {
      centre[j] += c[i] * m.m[i][j];
      extent[j] += h[i] * std::fabs(m.m[i][j]);
    }
  }
  mBounds.minpos = {centre[0] - extent[0], centre[1] - extent[1], centre[2] - extent[2]};
  mBounds.maxpos = {centre[0] + extent[0], centre[1] + extent[1], centre[2] + extent[2]};
}

void uScrollCollisionGeometry::reserveMatrix(const KxMatrix& matrix, bool reset) {
  mReserveMatrix = matrix;
  mFlgReserveResetSet = reset;
  mFlgReserveMatrixSet = true;
  mFlgUpdateOnce = true;
}

void uScrollCollisionGeometry::update() {
  const u32 state = getBeFlag();
  if (state != STATE_NEW && state != STATE_ACTIVE) return;
  if (!mFlgUpdateOnce && !mFlgAlwayUpdate) return;
  if (mFlgReserveMatrixSet) {
    mScrMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet ? 1 : 0, mFlgStopSetControl);
    mFlgStopSet = mFlgReserveResetSet;
    mFlgReserveMatrixSet = false;
  }
  updateBounds();
  if (sCollision* system = sCollision::get(); system && mpRegisterInfo) system->updateGeometry(mpRegisterInfo);
  mFlgUpdateOnce = false;
}
