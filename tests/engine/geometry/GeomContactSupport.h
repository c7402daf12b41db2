#pragma once
// Shared by the contact tests: expected records, poisoned outputs that show
// any write (pad words included), and comparisons with a relative bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/geometry/KxGeomContact.h"

namespace kxgeomtest {

// What a row expects of one record.
struct Rec {
  KxVector3 pos, normal;
  f32 distance = 0, travel = 0;
  bool hit = false;
};

inline constexpr unsigned char kPoison = 0xa5;

inline KxContactInfo poisoned() {
  KxContactInfo r;
  std::memset(static_cast<void*>(&r), kPoison, sizeof r);
  return r;
}
inline f32 poisonedFloat() {
  f32 f;
  std::memset(&f, kPoison, sizeof f);
  return f;
}
template <class T>
bool isPoisoned(const T& v) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
  for (size_t i = 0; i < sizeof v; ++i)
    if (b[i] != kPoison) return false;
  return true;
}
inline bool samebits(f32 a, f32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Byte for byte: records that started poisoned keep their padding alike.
inline bool sameRecord(const KxContactInfo& a, const KxContactInfo& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void expectNear(const KxVector3& got, const KxVector3& want, f32 tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Field by field, and the pads a poisoned record started with are cleared.
inline void expectRecord(const KxContactInfo& got, const Rec& want) {
  expectNear(got.mPos, want.pos);
  expectNear(got.mNormal, want.normal);
  EXPECT_NEAR(got.mDistance, want.distance, 1e-5f);
  EXPECT_NEAR(got.mTravel, want.travel, 1e-5f);
  EXPECT_EQ(got.mHit, want.hit);
  EXPECT_EQ(got.mPos.pad, 0.0f);
  EXPECT_EQ(got.mNormal.pad, 0.0f);
}

// Within 1e-5 of the larger of |want| and 1.
inline bool nearRel(double got, double want, double rel = 1e-5) {
  return std::fabs(got - want) <= rel * std::fmax(1.0, std::fabs(want));
}

}  // namespace kxgeomtest
