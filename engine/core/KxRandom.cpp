#include "engine/core/KxRandom.h"

KxRandom gKxRandom;

void KxRandom::setSeed(u32 seed) {
  // The seed is stirred into a sequence of 100 further words; the state is
  // the last four of them, oldest first.
  u32 window[4] = {0, 362436069u, 521288629u, 88675123u};
  u32 s = seed ^ 0xAC9365u;
  for (int i = 0; i < 100; ++i) {
    s ^= 0x65AC9365u >> (s & 3);
    s = s ^ (s >> 3) ^ (s >> 4) ^ (s << 3) ^ (s << 4);
    const u32 p = window[3];
    u32 t = s ^ (s << 15);
    t ^= t >> 4;
    t ^= p ^ (p >> 21);
    window[0] = window[1];
    window[1] = window[2];
    window[2] = window[3];
    window[3] = t;
  }
  x = window[0];
  y = window[1];
  z = window[2];
  w = window[3];
}

u32 KxRandom::getU32() {
  u32 t = x ^ (x << 15);
  t ^= t >> 4;
  t ^= w ^ (w >> 21);
  x = y;
  y = z;
  z = w;
  w = t;
  return t;
}

KxVector3 KxRandom::getPointInBall() {
  const f32 t1 = f32(getU32()), t2 = f32(getU32()), t3 = f32(getU32());
  constexpr f32 k = 1.0f / 4294967296.0f;
  // u32 to float rounds up near 2^32, so keep the unit values inside [0, 1].
  const f32 yy = std::fmin(2 * t1 * k - 1, 1.0f);
  const f32 angle = KX_2PI * t2 * k;
  const f32 r = std::cbrt(std::fmin(t3 * k, 1.0f));
  const f32 rho = r * std::sqrt(1 - yy * yy);
  return {rho * std::cos(angle), r * yy, rho * std::sin(angle)};
}
