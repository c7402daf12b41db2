/*
 * Turns a position or an angle into one gain per output channel. Both entry points reduce their
 * input to a horizontal direction and its angle; fill() picks the two neighbouring speakers by
 * angle, and pair() solves their gains from the direction. Angles are in radians, 0 straight ahead
 * (+z) and positive to the left (+x). One mutex guards the speaker angles, listeners and pan law;
 * the private helpers do not take it, so their callers must hold it.
 */
#include "engine/sound/cPanner.h"

#include <cmath>

namespace {
constexpr f32 kDegree = 0.017453294f;
}  // namespace

sSound::cPanner::cPanner() {
  nativeMutexInit(&mLock);
  // In the order of the speaker enum, in degrees.
  const f32 degrees[SPEAKER_NUM] = {30.0f, -30.0f, 0.0f, 110.0f, -110.0f, 150.0f, -150.0f};
  for (u32 i = 0; i < SPEAKER_NUM; ++i) mAngle[i] = degrees[i] * kDegree;
  for (u32 i = 0; i < LISTENER_NUM; ++i) mListener[i] = mInverse[i] = KxMatrix::IDENTITY;
  updateDirections();
}

sSound::cPanner::~cPanner() { nativeMutexTerm(&mLock); }

bool sSound::cPanner::setListener(u32 index, const KxMatrix& matrix) {
  if (index >= LISTENER_NUM) return false;
  NativeScopedLock hold(&mLock);
  // The inverse is worked out only when the matrix changes, and under the same lock, so the two
  // stay a matching pair.
  if (!(mListener[index] == matrix)) {
    mListener[index] = matrix;
    mInverse[index].inverse(matrix);
  }
  return true;
}

KxMatrix sSound::cPanner::getListener(u32 index) const {
  NativeScopedLock hold(&mLock);
  return index < LISTENER_NUM ? mListener[index] : KxMatrix::IDENTITY;
}

KxMatrix sSound::cPanner::getListenerInverse(u32 index) const {
  NativeScopedLock hold(&mLock);
  return index < LISTENER_NUM ? mInverse[index] : KxMatrix::IDENTITY;
}

void sSound::cPanner::setFrontLeftAngle(f32 radians) {
  NativeScopedLock hold(&mLock);
  if (mAngle[FRONT_LEFT] == radians) return;
  mAngle[FRONT_LEFT] = radians;
  updateDirections();
}

void sSound::cPanner::setFrontRightAngle(f32 radians) {
  NativeScopedLock hold(&mLock);
  if (mAngle[FRONT_RIGHT] == radians) return;
  mAngle[FRONT_RIGHT] = radians;
  updateDirections();
}

f32 sSound::cPanner::getFrontLeftAngle() const {
  NativeScopedLock hold(&mLock);
  return mAngle[FRONT_LEFT];
}

f32 sSound::cPanner::getFrontRightAngle() const {
  NativeScopedLock hold(&mLock);
  return mAngle[FRONT_RIGHT];
}

void sSound::cPanner::setPanLaw(f32 decibels) {
  NativeScopedLock hold(&mLock);
  mPanLaw = decibels;
}

f32 sSound::cPanner::getPanLaw() const {
  NativeScopedLock hold(&mLock);
  return mPanLaw;
}

// Must follow each change of mAngle, or pair() would solve with stale directions. The radius
// cancels out when pair() normalises its gains.
void sSound::cPanner::updateDirections() {
  for (u32 i = 0; i < SPEAKER_NUM; ++i)
    mDirection[i] = KxVector3(mRadius * std::sin(mAngle[i]), 0.0f, mRadius * std::cos(mAngle[i]));
}

bool sSound::cPanner::pan(u32 listener, const KxVector3& position, u32 channels, f32* angle, f32* gains,
                          f32 rotation) {
  if (listener >= LISTENER_NUM || !gains) return false;
  NativeScopedLock hold(&mLock);
  KxVector3 p = mInverse[listener].transformCoord(position);
  // A sound at the listener, or straight above or below, has no horizontal direction; it is taken
  // as straight ahead so the angle below is defined.
  if (p.x == 0.0f && p.z == 0.0f) p = KxVector3(0.0f, 0.0f, 100.0f);
  if (std::fabs(rotation) > 0.0f) {
    // Adds `rotation` to the angle: a sound straight ahead ends up at exactly that angle.
    const f32 c = std::cos(rotation), s = std::sin(rotation);
    const f32 x = p.x * c + p.z * s;
    const f32 z = -p.x * s + p.z * c;
    p.x = x;
    p.z = z;
  }
  f32 phi = std::atan(p.x / p.z);
  // atan only covers the front half. For x = 1, z = -1 it gives -45 degrees, and adding 180 gives
  // the true 135.
  if (p.z < 0.0f) phi += p.x >= 0.0f ? KX_PI : -KX_PI;
  if (angle) *angle = phi;
  fill(channels, gains, p, phi);
  return true;
}

bool sSound::cPanner::panAngle(u32 channels, f32* gains, f32 angle) {
  if (!gains) return false;
  NativeScopedLock hold(&mLock);
  // The angle is compared with the speaker angles as given, without wrapping, so it should lie
  // within -pi to pi.
  fill(channels, gains, KxVector3(mRadius * std::sin(angle), 0.0f, mRadius * std::cos(angle)), angle);
  return true;
}

void sSound::cPanner::pair(u32 a, u32 b, const KxVector3& direction, f32* gains, u32 channelA,
                           u32 channelB) const {
  const KxVector3& A = mDirection[a];
  const KxVector3& B = mDirection[b];
  f32 px = direction.x, pz = direction.z;
  const f32 length = direction.length();
  if (length >= KX_FLT_EPSILON) {
    px /= length;
    pz /= length;
  }
  // Solves direction = ga * A + gb * B. A zero determinant means both speakers lie on one line
  // through the listener; the gains then stay at the zeros fill() wrote.
  const f32 det = A.x * B.z - B.x * A.z;
  if (det == 0.0f) return;
  f32 ga = (px * B.z - pz * B.x) / det;
  f32 gb = (pz * A.x - px * A.z) / det;
  if (ga == 0.0f && gb == 0.0f) return;
  // Rounding at a speaker's edge can give a slightly negative gain, which pow() below could turn
  // into NaN.
  ga = std::fabs(ga);
  gb = std::fabs(gb);
  // Equal power: midway between the speakers both gains become 0.707, which is -3 dB.
  const f32 norm = std::sqrt(ga * ga + gb * gb);
  ga /= norm;
  gb /= norm;
  // The pan law is the level of each speaker at the midpoint. At -6 the scale is 1.414 to the
  // power -1, giving 0.5 each; at -1.5 the exponent is 0.5, giving 0.841 each.
  if (mPanLaw < -3.0f) {
    const f32 scale = std::pow(ga + gb, mPanLaw / 3.0f + 1.0f);
    ga *= scale;
    gb *= scale;
  } else {
    const f32 power = mPanLaw / -3.0f;
    ga = std::pow(ga, power);
    gb = std::pow(gb, power);
  }
  gains[channelA] = ga;
  gains[channelB] = gb;
}

void sSound::cPanner::fill(u32 channels, f32* gains, KxVector3 d, f32 phi) const {
  // pair() writes just two entries, so the rest must be silent beforehand.
  for (u32 i = 0; i < channels; ++i) gains[i] = 0.0f;
  const f32* a = mAngle;
  switch (channels) {
    case 2:
      // Stereo has no rear speakers: a sound behind is heard from its mirror in front.
      if (std::fabs(phi) > KX_HALF_PI) {
        d.z = -d.z;
        // 150 degrees becomes 30 and -150 becomes -30; beyond the front speakers the sound goes
        // fully to one side.
        phi = phi > 0.0f ? KX_PI - phi : -(phi + KX_PI);
      }
      if (phi > a[FRONT_LEFT]) {
        gains[0] = 1.0f;
      } else if (phi < a[FRONT_RIGHT]) {
        gains[1] = 1.0f;
      } else {
        pair(FRONT_LEFT, FRONT_RIGHT, d, gains, 0, 1);
      }
      break;
    case 4:
      // Output order here is front left, front right, surround left, surround right.
      if (phi > a[FRONT_RIGHT] && phi < a[FRONT_LEFT]) pair(FRONT_LEFT, FRONT_RIGHT, d, gains, 0, 1);
      else if (phi >= a[FRONT_LEFT] && phi < a[SURROUND_LEFT]) pair(FRONT_LEFT, SURROUND_LEFT, d, gains, 0, 2);
      else if (phi >= a[SURROUND_LEFT]) pair(SURROUND_LEFT, SURROUND_RIGHT, d, gains, 2, 3);
      else if (phi > a[SURROUND_RIGHT]) pair(FRONT_RIGHT, SURROUND_RIGHT, d, gains, 1, 3);
      else pair(SURROUND_LEFT, SURROUND_RIGHT, d, gains, 2, 3);
      break;
    case 6:
    case 8: {
      // Channel 3 gets no gain in either layout. At 130 degrees eight channels pan between
      // surround left and back left, six between the two surrounds.
      const bool eight = channels == 8;
      if (phi > a[CENTRE]) {
        if (phi < a[FRONT_LEFT]) pair(FRONT_LEFT, CENTRE, d, gains, 0, 2);
        else if (phi < a[SURROUND_LEFT]) pair(FRONT_LEFT, SURROUND_LEFT, d, gains, 0, 4);
        else if (!eight) pair(SURROUND_LEFT, SURROUND_RIGHT, d, gains, 4, 5);
        else if (phi < a[BACK_LEFT]) pair(SURROUND_LEFT, BACK_LEFT, d, gains, 4, 6);
        else pair(BACK_LEFT, BACK_RIGHT, d, gains, 6, 7);
      } else {
        if (phi > a[FRONT_RIGHT]) pair(CENTRE, FRONT_RIGHT, d, gains, 2, 1);
        else if (phi > a[SURROUND_RIGHT]) pair(FRONT_RIGHT, SURROUND_RIGHT, d, gains, 1, 5);
        else if (!eight) pair(SURROUND_LEFT, SURROUND_RIGHT, d, gains, 4, 5);
        else if (phi > a[BACK_RIGHT]) pair(SURROUND_RIGHT, BACK_RIGHT, d, gains, 5, 7);
        else pair(BACK_LEFT, BACK_RIGHT, d, gains, 6, 7);
      }
      break;
    }
    default:
      break;
  }
}
