// The move matrix: change codes of matrix sequences, the halfway slot, the
// slots it owns and its inverses.
#include "engine/collision/cScrCollisionMoveMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/sCollision.h"

using nCollision::cScrCollisionMoveMatrix;

namespace {

// Feeds matrices to a move matrix and checks the change code of each call along with the slots
// behind it: 0 is current, 1 halfway and 2 previous. Slots 1 and 2 share the current matrix until
// a move gives them their own, and stopping shares it again. Inverses are checked by multiplying
// back to the identity within a tolerance.
KxMatrix at(f32 x, f32 y = 0, f32 z = 0) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
  return m;
}

void expectNear(const KxMatrix& a, const KxMatrix& b, f32 tol = 1e-5f) {
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

// Sums all four terms, so an error in an inverse's translation row shows up as well as one in its
// rotation.
KxMatrix mul(const KxMatrix& a, const KxMatrix& b) {
  KxMatrix r;
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) {
      f32 s = 0;
      for (u32 k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace

TEST(ScrCollisionMoveMatrix, CodeSequences) {
  const KxMatrix a = at(1), b = at(2), c = at(4);
  struct Step {
    const KxMatrix* m;
    // With check false the hint alone decides, 0 for moving and 1 for still; with check true and
    // hint 0 the new matrix is compared with the held one.
    u32 hint;
    bool check;
    u32 code;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  // Codes 1 and 3 are a set from empty taken as still or moving, 2 and 4 a clear from still or
  // moving, 5 and 6 the change to moving and back. Code 0 means the kind stayed the same, not that
  // the matrix was ignored: in the first row c is stored while the motion begun by b goes on.
  const Row rows[] = {
      {"same twice then another", {{&a, 0, true, 1}, {&a, 0, true, 0}, {&b, 0, true, 5}, {&c, 0, true, 0}}},
      {"moving then still", {{&a, 0, true, 1}, {&b, 0, true, 5}, {&b, 0, true, 6}, {&b, 0, true, 0}}},
      {"forced static keeps the first", {{&a, 1, true, 1}, {&b, 1, true, 0}, {&c, 0, true, 0}, {&a, 0, true, 5}}},
      {"hint alone", {{&a, 0, false, 3}, {&a, 0, false, 0}, {&b, 1, false, 6}, {&c, 2, false, 0}}},
      // A moving first set leaves the first-set rule standing.
      {"cleared moving", {{&a, 0, false, 3}, {nullptr, 0, true, 4}, {&a, 0, true, 1}, {nullptr, 0, true, 2}}},
      {"moving after a clear", {{&a, 0, true, 1}, {nullptr, 0, true, 2}, {&b, 0, true, 3}}},
      {"cleared static", {{&a, 1, false, 1}, {nullptr, 0, true, 2}, {nullptr, 0, true, 0},
                          {&KxMatrix::IDENTITY, 0, true, 1}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cScrCollisionMoveMatrix mm;
    for (size_t i = 0; i < r.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = r.steps[i];
      EXPECT_EQ(mm.setMatrix(s.m, s.hint, s.check), s.code);
      if (s.m) expectNear(*mm.getMatrix(0), *s.m);
    }
  }
}

TEST(ScrCollisionMoveMatrix, AMoveKeepsThePreviousAndTheHalfway) {
  const KxMatrix from = at(2), to = at(6, 4);
  cScrCollisionMoveMatrix mm;
  mm.setMatrix(&from, 0, true);
  // These compare addresses, not values: before a move the other slots hand out slot 0's matrix.
  EXPECT_EQ(mm.getMatrix(1), mm.getMatrix(0));
  EXPECT_EQ(mm.getMatrix(2), mm.getMatrix(0));
  EXPECT_FALSE(mm.ownsSlot(1));
  ASSERT_EQ(mm.setMatrix(&from, 0, true), 0u);
  ASSERT_EQ(mm.setMatrix(&to, 0, true), 5u);
  expectNear(*mm.getMatrix(0), at(6, 4));
  // Halfway between (2, 0) and (6, 4) is (4, 2).
  expectNear(*mm.getMatrix(1), at(4, 2));
  expectNear(*mm.getMatrix(2), at(2));
  for (u32 s = 0; s < 3; ++s) {
    EXPECT_TRUE(mm.ownsSlot(s));
    expectNear(mul(*mm.getMatrix(s), *mm.getInvMatrix(s)), KxMatrix::IDENTITY);
  }
  // Stopping shares the current matrix again.
  ASSERT_EQ(mm.setMatrix(&to, 0, true), 6u);
  EXPECT_EQ(mm.getMatrix(2), mm.getMatrix(0));
  EXPECT_FALSE(mm.ownsSlot(2));
  ASSERT_EQ(mm.setMatrix(nullptr, 0, true), 2u);
  for (u32 s = 0; s < 3; ++s) {
    EXPECT_FALSE(mm.ownsSlot(s));
    expectNear(*mm.getMatrix(s), KxMatrix::IDENTITY);
  }
}

TEST(ScrCollisionMoveMatrix, InversesRigidOrFull) {
  KxMatrix turned;
  turned.setRotationXYZ(0.3f, -1.2f, 2.0f, {1, 2, 3});
  KxMatrix scaled = turned;
  for (u32 c = 0; c < 3; ++c) scaled.m[0][c] *= 2;
  cScrCollisionMoveMatrix rigid, full;
  full.mUseFullInverse = 1;
  rigid.setMatrix(&turned, 1, true);
  full.setMatrix(&scaled, 1, true);
  expectNear(mul(turned, *rigid.getInvMatrix(0)), KxMatrix::IDENTITY);
  expectNear(mul(scaled, *full.getInvMatrix(0)), KxMatrix::IDENTITY);
  // The rigid inverse of a scaled matrix is not its inverse.
  cScrCollisionMoveMatrix wrong;
  wrong.setMatrix(&scaled, 1, true);
  // Doubling row 0 makes its squared length 4, so an inverse that merely transposes the rotation
  // gives about 4 here where 1 is wanted, far beyond the 0.5 margin.
  EXPECT_GT(std::fabs(mul(scaled, *wrong.getInvMatrix(0)).m[0][0] - 1), 0.5f);
}

TEST(ScrCollisionMoveMatrix, SlotsAreOwnedOnce) {
  sCollision::cSbcMoveMatrix mm;
  EXPECT_TRUE(mm.getDTI()->isKindOf(&cScrCollisionMoveMatrix::DTI));
  EXPECT_TRUE(mm.allocSlot(1));
  EXPECT_FALSE(mm.allocSlot(1));
  EXPECT_FALSE(mm.allocSlot(3));
  expectNear(*mm.getMatrix(1), KxMatrix::IDENTITY);
  // Slot 2 needs no allocSlot first, and its inverse follows the new matrix: a shift of 5 inverts
  // to -5.
  EXPECT_TRUE(mm.setSlot(at(5), 2));
  expectNear(*mm.getInvMatrix(2), at(-5));
  mm.freeSlot(2);
  EXPECT_FALSE(mm.ownsSlot(2));
}
