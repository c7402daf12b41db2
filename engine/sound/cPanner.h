#pragma once
// The speaker panner: a sound's direction relative to a listener becomes an
// angle and one gain per output channel, by amplitude panning between the
// two speakers of a seven-speaker ring that enclose the direction.
#include "engine/core/KxMath.h"
#include "engine/core/NativeThread.h"
#include "engine/sound/sSound.h"

class sSound::cPanner {
 public:
  static constexpr u32 SPEAKER_NUM = 7;
  static constexpr u32 LISTENER_NUM = 4;
  // Channel roles, in the order of the speaker table.
  enum : u32 { FRONT_LEFT, FRONT_RIGHT, CENTRE, SURROUND_LEFT, SURROUND_RIGHT, BACK_LEFT, BACK_RIGHT };

  cPanner();
  ~cPanner();
  cPanner(const cPanner&) = delete;
  cPanner& operator=(const cPanner&) = delete;

  // False for an index above 3. A matrix equal to the stored one changes nothing.
  bool setListener(u32 index, const KxMatrix& matrix);
  KxMatrix getListener(u32 index) const;
  KxMatrix getListenerInverse(u32 index) const;

  void setFrontLeftAngle(f32 radians);
  void setFrontRightAngle(f32 radians);
  f32 getFrontLeftAngle() const;
  f32 getFrontRightAngle() const;
  void setPanLaw(f32 decibels);
  f32 getPanLaw() const;

  // The angle of `position` seen from the listener (out angle, may be null)
  // and, for 2, 4, 6 or 8 channels, the gains; any other count leaves
  // `channels` zeros. False for a listener above 3 or without gains.
  bool pan(u32 listener, const KxVector3& position, u32 channels, f32* angle, f32* gains, f32 rotation = 0.0f);
  // The same for a direction given by its angle.
  bool panAngle(u32 channels, f32* gains, f32 angle);

 private:
  void updateDirections();
  void fill(u32 channels, f32* gains, KxVector3 direction, f32 angle) const;
  void pair(u32 a, u32 b, const KxVector3& p, f32* gains, u32 channelA, u32 channelB) const;

  mutable NativeMutex mLock;
  f32 mRadius = 100.0f;
  f32 mAngle[SPEAKER_NUM];
  KxVector3 mDirection[SPEAKER_NUM];
  KxMatrix mListener[LISTENER_NUM];
  KxMatrix mInverse[LISTENER_NUM];
  f32 mPanLaw = -3.0f;
};
