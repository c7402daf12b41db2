// The box pair contact: rows worked out by hand for every kind of contact,
// and random boxes against a direct interval check.
#include "engine/geometry/KxGeomAABBPairContact.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using kxgeomtest::Rec;

// Checks the contact between two axis-aligned boxes in three ways: full records for hand-made
// pairs, distance and normal for boxes apart along an edge, and random pairs against an interval
// check in double precision. A's normal points towards the side where B is met and B's is its
// opposite. Both records carry the same distance, the gap when apart and minus the least overlap
// otherwise. B's point is A's point plus normal times distance, except where both records share
// the centre of the intersection.
const KxAABB kA{{0, 0, 0}, {2, 2, 2}};
const f32 kR2 = std::sqrt(0.5f), kR3 = 1 / std::sqrt(3.0f);

TEST(GeomAABBPairContact, RowsOfEveryKind) {
  struct Row {
    const char* what;
    KxAABB a, b;
    Rec ra, rb;
  };
  // Ties are pinned: equal depths on x and y go to y, and equal depths on both sides of x go to
  // -x. For the small box inside the large one, leaving through z = 0 takes 3, the least of the
  // six ways out, so the distance is -3 and B's point is at z = 0 + (-1) * (-3) = 3.
  const Row rows[] = {
      {"overlap along x, B's corner inside A", kA, {{1, 0.5f, 0.5f}, {3, 1.5f, 1.5f}},
       {{2, 0.5f, 0.5f}, {1, 0, 0}, -1, 0, true}, {{1, 0.5f, 0.5f}, {-1, 0, 0}, -1, 0, true}},
      {"boxes sharing a face", kA, {{2, 0, 0}, {4, 2, 2}},
       {{2, 0, 0}, {1, 0, 0}, 0, 0, true}, {{2, 0, 0}, {-1, 0, 0}, 0, 0, true}},
      {"equal depth on x and y goes to y", kA, {{1, 1, -1}, {3, 3, 3}},
       {{2, 2, 2}, {0, 1, 0}, -1, 0, true}, {{2, 1, 2}, {0, -1, 0}, -1, 0, true}},
      {"equal depth both sides of x goes to -x; no corner inside", kA, {{0.5f, -1, -1}, {1.5f, 3, 3}},
       {{1, 1, 1}, {-1, 0, 0}, -1.5f, 0, true}, {{1, 1, 1}, {1, 0, 0}, -1.5f, 0, true}},
      {"slabs crossed like a plus sign", {{-3, -1, -1}, {3, 1, 1}}, {{-1, -3, -1}, {1, 3, 1}},
       {{0, 0, 0}, {0, 0, -1}, -2, 0, true}, {{0, 0, 0}, {0, 0, 1}, -2, 0, true}},
      {"small box inside a large one", {{0, 0, 0}, {10, 10, 10}}, {{4, 3, 2}, {5, 4, 3}},
       {{4, 4, 0}, {0, 0, -1}, -3, 0, true}, {{4, 4, 3}, {0, 0, 1}, -3, 0, true}},
      {"large box around a small one", {{4, 3, 2}, {5, 4, 3}}, {{0, 0, 0}, {10, 10, 10}},
       {{4, 4, 3}, {0, 0, 1}, -3, 0, true}, {{4, 4, 0}, {0, 0, -1}, -3, 0, true}},
      {"apart along +x, B's corner over A's face", kA, {{3, 0.5f, 1}, {4, 1.5f, 3}},
       {{2, 0.5f, 1}, {1, 0, 0}, 1, 0, false}, {{3, 0.5f, 1}, {-1, 0, 0}, 1, 0, false}},
      {"apart along -x, A's corner under B's face", kA, {{-4, 0, 0}, {-1, 1, 1}},
       {{0, 0, 0}, {-1, 0, 0}, 1, 0, false}, {{-1, 0, 0}, {1, 0, 0}, 1, 0, false}},
      {"apart along x, faces crossing", kA, {{3, -1, 0.5f}, {4, 3, 1.5f}},
       {{2, 0, 1.5f}, {1, 0, 0}, 1, 0, false}, {{3, 0, 1.5f}, {-1, 0, 0}, 1, 0, false}},
      {"both flat along the gap's axis", {{0, 0, 0}, {0, 2, 2}}, {{3, 0, 0}, {3, 1, 1}},
       {{0, 0, 0}, {1, 0, 0}, 3, 0, false}, {{3, 0, 0}, {-1, 0, 0}, 3, 0, false}},
      {"apart along z over the top", kA, {{-1, -1, 5}, {3, 3, 6}},
       {{0, 2, 2}, {0, 0, 1}, 3, 0, false}, {{0, 2, 5}, {0, 0, -1}, 3, 0, false}},
      {"apart at a corner", kA, {{3, 3, 3}, {4, 4, 4}},
       {{2, 2, 2}, {kR3, kR3, kR3}, std::sqrt(3.0f), 0, false},
       {{3, 3, 3}, {-kR3, -kR3, -kR3}, std::sqrt(3.0f), 0, false}},
      {"apart at a corner below", kA, {{-2, -3, -4}, {-1, -1, -1}},
       {{0, 0, 0}, {-kR3, -kR3, -kR3}, std::sqrt(3.0f), 0, false},
       {{-1, -1, -1}, {kR3, kR3, kR3}, std::sqrt(3.0f), 0, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    // Boxes sharing a face count as a hit with distance 0.
    EXPECT_EQ(isHitAABBAABBContact(r.a, r.b, &a, &b), r.ra.hit);
    kxgeomtest::expectRecord(a, r.ra);
    kxgeomtest::expectRecord(b, r.rb);
    EXPECT_EQ(isHitAABBAABBContact(r.a, r.b, nullptr, nullptr), r.ra.hit);
    // Each record is optional on its own: without A's, B's must come out the same as when both are
    // asked for.
    KxContactInfo only = kxgeomtest::poisoned();
    isHitAABBAABBContact(r.a, r.b, nullptr, &only);
    EXPECT_TRUE(kxgeomtest::sameRecord(only, b));
  }
}

// Boxes apart along an edge: the facing edges run in parallel, so the points
// may sit anywhere on their common stretch, the distance and normal are fixed.
TEST(GeomAABBPairContact, EdgeSeparations) {
  struct Row {
    const char* what;
    KxAABB a, b;
    KxVector3 normal;
    f32 distance;
  };
  // The normal is the vector of gaps divided by its length. Apart by 2 on y and 1 on z, the
  // distance is sqrt(5) and the normal (0, 2, 1) / sqrt(5). The flat boxes have a common stretch
  // of a single point along the edge.
  const Row rows[] = {
      {"apart on x and y", kA, {{3, 3, 1}, {4, 5, 3}}, {kR2, kR2, 0}, std::sqrt(2.0f)},
      {"apart on x and z", kA, {{-2, 1, -3}, {-1, 4, -1}}, {-kR2, 0, -kR2}, std::sqrt(2.0f)},
      {"apart on y and z", kA, {{-5, 4, 3}, {5, 6, 5}}, {0, 2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f)},
       std::sqrt(5.0f)},
      {"B flat along the edge's axis", kA, {{3, 3, 1}, {4, 4, 1}}, {kR2, kR2, 0}, std::sqrt(2.0f)},
      {"A flat along the edge's axis", {{0, 0, 1}, {2, 2, 1}}, {{3, 3, 0}, {4, 4, 2}}, {kR2, kR2, 0},
       std::sqrt(2.0f)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_FALSE(isHitAABBAABBContact(r.a, r.b, &a, &b));
    kxgeomtest::expectNear(a.mNormal, r.normal);
    kxgeomtest::expectNear(b.mNormal, -r.normal);
    EXPECT_NEAR(a.mDistance, r.distance, 1e-5f);
    EXPECT_EQ(b.mDistance, a.mDistance);
    // Ties the two points together without fixing where they sit on the common stretch.
    kxgeomtest::expectNear(b.mPos - a.mPos, r.normal * r.distance);
    const KxAABB& ba = r.a;
    // Compared without a tolerance, so A's point may not be rounded even slightly past a face.
    EXPECT_TRUE(a.mPos.x >= ba.minpos.x && a.mPos.x <= ba.maxpos.x && a.mPos.y >= ba.minpos.y &&
                a.mPos.y <= ba.maxpos.y && a.mPos.z >= ba.minpos.z && a.mPos.z <= ba.maxpos.z);
  }
}

// Random boxes: the answer is the direct interval check; the distance is the
// gap (the root of the summed squared gaps of the separated axes) or minus
// the least overlap; the records are opposite, each point lies on its own
// box, B's point is A's moved by the distance along the normal, and B against
// A gives the same records swapped.
TEST(GeomAABBPairContact, RandomBoxesMatchADirectIntervalCheck) {
  std::mt19937 rng(1910);
  auto uni = [&](f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); };
  auto box = [&] {
    const KxVector3 lo{uni(-2, 2), uni(-2, 2), uni(-2, 2)};
    // Sides are 0.1 to 3 long, so no random box is flat; flat boxes are covered by the tables
    // above.
    return KxAABB{lo, lo + KxVector3{uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3)}};
  };
  // Accepts points inside the box as well as on its surface, which the shared centre of an
  // intersection needs.
  auto on = [](const KxAABB& b, const KxVector3& p) {
    const f32 e = 1e-5f;
    return p.x >= b.minpos.x - e && p.x <= b.maxpos.x + e && p.y >= b.minpos.y - e && p.y <= b.maxpos.y + e &&
           p.z >= b.minpos.z - e && p.z <= b.maxpos.z + e;
  };
  auto same = [](const KxVector3& a, const KxVector3& b) { return (a - b).length() < 1e-5f; };
  u32 failures = 0, hits = 0;
  const u32 cases = 100000;
  for (u32 i = 0; i < cases; ++i) {
    const KxAABB a = box(), b = box();
    // The reference works in double from the same corner values, so its own rounding is far below
    // the tolerances.
    const double lo[3] = {a.minpos.x, a.minpos.y, a.minpos.z}, hi[3] = {a.maxpos.x, a.maxpos.y, a.maxpos.z};
    const double blo[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, bhi[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
    bool overlap = true;
    double gapSq = 0, depth = 1e30;
    for (u32 k = 0; k < 3; ++k) {
      // Signed gaps with B above A and with B below A; a positive one separates the boxes on this
      // axis. For A from 0 to 2 and B from 3 to 4, up is 1 and down is -4.
      const double up = blo[k] - hi[k], down = lo[k] - bhi[k];
      // Strictly greater, so boxes that just touch count as overlapping, as in the contact test.
      if (up > 0 || down > 0) overlap = false;
      const double gap = std::max(up, down);
      if (gap > 0) gapSq += gap * gap;
      // Takes the shorter way out on this axis: for A from 0 to 2 and B from 1 to 3, up is -1 and
      // down is -3, giving a depth of 1. The result is used only if no axis separates the boxes.
      depth = std::min(depth, std::max(-up, 0.0) < std::max(-down, 0.0) ? -up : -down);
    }
    const double want = overlap ? -depth : std::sqrt(gapSq);
    KxContactInfo ra, rb, sa, sb;
    const bool hit = isHitAABBAABBContact(a, b, &ra, &rb);
    // The record pointers are swapped along with the boxes, so sa still describes A and sb still
    // describes B.
    const bool swapped = isHitAABBAABBContact(b, a, &sb, &sa);
    hits += hit;
    // Overlapping boxes without a face corner inside the other share the
    // intersection's centre.
    const bool centre = overlap && ra.mPos == rb.mPos;
    // The swapped call is held to the same distance and normals, but its points need only lie on
    // their own boxes. When the centre is shared the two points coincide despite a nonzero
    // distance, so the offset between them is not checked.
    const bool ok = hit == overlap && swapped == overlap && kxgeomtest::nearRel(ra.mDistance, want) &&
                    ra.mDistance == rb.mDistance && ra.mHit == hit && rb.mHit == hit &&
                    same(ra.mNormal, -rb.mNormal) && std::fabs(ra.mNormal.length() - 1) < 1e-5f &&
                    on(a, ra.mPos) && on(b, rb.mPos) &&
                    (centre || same(rb.mPos - ra.mPos, ra.mNormal * ra.mDistance)) &&
                    sa.mDistance == ra.mDistance && same(sa.mNormal, ra.mNormal) && same(sb.mNormal, rb.mNormal) &&
                    on(a, sa.mPos) && on(b, sb.mPos);
    // Failures are all counted, but only the first five are printed, and the loop goes on after
    // each.
    if (!ok && failures++ < 5)
      ADD_FAILURE() << "a (" << a.minpos.x << " " << a.minpos.y << " " << a.minpos.z << ")-(" << a.maxpos.x << " "
                    << a.maxpos.y << " " << a.maxpos.z << ") b (" << b.minpos.x << " " << b.minpos.y << " "
                    << b.minpos.z << ")-(" << b.maxpos.x << " " << b.maxpos.y << " " << b.maxpos.z << ") got "
                    << ra.mDistance << " want " << want;
  }
  EXPECT_EQ(failures, 0u);
  // Between a tenth and nine tenths of the pairs must hit, so that neither the overlapping nor the
  // separated case goes nearly untested.
  EXPECT_GT(hits, cases / 10);
  EXPECT_LT(hits, cases - cases / 10);
}

}  // namespace
