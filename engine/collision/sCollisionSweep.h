#pragma once
// The state of one sphere or capsule sweep (collide and slide): the cast
// record the shape tests fill, and what the slide loop carries from pass to
// pass. It lives on the caller's stack for one sweep.
#include "engine/collision/sCollisionShapeCast.h"

class sCollision::SweepRecord : public sCollision::ShapeCastRecord {
 public:
  SweepRecord() = default;

  u8 mFlatFloor = 0;
  u8 mStop = 0;
  u8 mPrevWall = 0;
  KxPlane mWallPlane{}, mPrevWallPlane{};
  // The probe results' codes and planes; none is filled yet, so both stay 0.
  u32 mProbeCode[2] = {0, 0};
  KxPlane mProbePlane[2]{};
  const KxLineSegment* mpProbe = nullptr;
};

// One pass's values handed to the contact response.
struct sCollision::SweepPass {
  KxVector3 position, p0, t0, motion, m0, m00;
  KxVector3 contact, normal, kept;
};
