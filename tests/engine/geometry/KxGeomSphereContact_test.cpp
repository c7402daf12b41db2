// The sphere contact tests: hand-worked rows, then seeded random shapes
// checked against closed forms in double precision.
#include "engine/geometry/KxGeomSphereContact.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using namespace kxgeomtest;

// Runs the sphere contact functions and checks the returned hit flag, the contact records and, for
// lines, rays and segments, the distance along the path. In the table test, small adapters give
// calls with different outputs one common signature, so a single loop can check the results and
// then repeat the calls with outputs left null. The random tests draw f32 shapes from the
// fixture's generator and recompute gaps and closest points with the double helpers. Two hit rules
// hold: point, sphere and path tests count an exact touch as a hit, while plane tests need a real
// overlap.
constexpr KxVector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

struct Row {
  const char* name;
  // Runs the test into two records and a parameter (each may be unused).
  std::function<bool(KxContactInfo*, KxContactInfo*, f32*)> run;
  bool hit;
  Rec a, b;
  // These flags say which outputs the call writes. The loop checks b and param only where they are
  // set, because the adapters drop the pointers a function does not take.
  bool twoRecords = false, hasParam = false;
  f32 param = 0;
};

// The wrapper captures f by value, since the Row outlives this call's parameter. The unused second
// record is left empty and both flags stay false.
Row one(const char* name, std::function<bool(KxContactInfo*)> f, bool hit, Rec a) {
  return {name, [f](KxContactInfo* r, KxContactInfo*, f32*) { return f(r); }, hit, a, {}};
}
// The two literals before t are positional: twoRecords false, then hasParam true. Reordering Row's
// fields would silently change what they mean.
Row path(const char* name, std::function<bool(KxContactInfo*, f32*)> f, bool hit, Rec a, f32 t) {
  return {name, [f](KxContactInfo* r, KxContactInfo*, f32* p) { return f(r, p); }, hit, a, {}, false, true, t};
}
Row two(const char* name, std::function<bool(KxContactInfo*, KxContactInfo*)> f, bool hit, Rec a, Rec b) {
  return {name, [f](KxContactInfo* r, KxContactInfo* s, f32*) { return f(r, s); }, hit, a, b, true};
}

TEST(SphereContact, RowsWorkedByHand) {
  // Some rows capture this sphere by reference, so it must stay in scope until the loop below has
  // finished running them.
  const KxSphere unit{0, 0, 0, 1};
  const Row rows[] = {
      one("a point outside: the 3-4-5 direction",
          [](KxContactInfo* r) { return isHitSpherePointContact({0, 0, 0, 2}, {3, 4, 0}, r); }, false,
          {{1.2f, 1.6f, 0}, {0.6f, 0.8f, 0}, 3, 0, false}),
      one("a point on the surface hits", [](KxContactInfo* r) { return isHitSpherePointContact({0, 0, 0, 2}, {0, 2, 0}, r); },
          true, {{0, 2, 0}, Y, 0, 0, true}),
      one("a point at the centre (within 0.0316) faces +x",
          [](KxContactInfo* r) { return isHitSpherePointContact({0, 0, 0, 2}, {0.01f, 0.02f, 0}, r); }, true,
          {{2, 0, 0}, X, -2, 0, true}),
      two("touching spheres hit",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSphereSphereContact({0, 0, 0, 1}, {3, 0, 0, 2}, a, b); },
          true, {{1, 0, 0}, X, 0, 0, true}, {{1, 0, 0}, -X, 0, 0, true}),
      two("spheres apart keep their separation",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSphereSphereContact({0, 0, 0, 1}, {0, 6, 8, 1}, a, b); },
          false, {{0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, 8, 0, false}, {{0, 5.4f, 7.2f}, {0, -0.6f, -0.8f}, 8, 0, false}),
      two("coincident centres: +x and the whole depth",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSphereSphereContact({1, 1, 1, 1}, {1, 1, 1.01f, 2}, a, b); },
          true, {{2, 1, 1}, X, -3, 0, true}, {{-1, 1, 1.01f}, -X, -3, 0, true}),
      path("a line passing inside",
           [&](KxContactInfo* r, f32* t) { return isHitSphereLineContact(unit, {{-5, 0.5f, 0}, X}, r, t); }, true,
           {{0, 1, 0}, Y, -0.5f, 0, true}, 5),
      path("a line through the centre faces +x",
           [&](KxContactInfo* r, f32* t) { return isHitSphereLineContact(unit, {{0, -5, 0}, Y}, r, t); }, true,
           {{1, 0, 0}, X, -1, 0, true}, 5),
      path("a line passing by", [&](KxContactInfo* r, f32* t) { return isHitSphereLineContact(unit, {{0, 3, -2}, Z}, r, t); },
           false, {{0, 1, 0}, Y, 2, 0, false}, 2),
      path("a ray pointing away is measured from its origin",
           [&](KxContactInfo* r, f32* t) { return isHitSphereRayContact(unit, {{2, 0, 0}, X}, r, t); }, false,
           {{1, 0, 0}, X, 1, 0, false}, 0),
      path("a ray passing inside",
           [&](KxContactInfo* r, f32* t) { return isHitSphereRayContact(unit, {{-3, 0, 0.6f}, X}, r, t); }, true,
           {{0, 0, 1}, Z, -0.4f, 0, true}, 3),
      path("the length-4 segment's midpoint gives length 2",
           [](KxContactInfo* r, f32* t) {
             // The midpoint (0, 1, 0) is 1 from the centre, so the distance is 1 - 1.5 = -0.5. The
             // expected parameter 2 is a length from p0; a fraction of the segment would be 0.5.
             return isHitSphereSegmentContact({0, 0, 0, 1.5f}, {{-2, 1, 0}, {2, 1, 0}}, r, t);
           },
           true, {{0, 1.5f, 0}, Y, -0.5f, 0, true}, 2),
      path("a segment clamped at its start",
           [&](KxContactInfo* r, f32* t) { return isHitSphereSegmentContact(unit, {{2, 0, 0}, {6, 0, 0}}, r, t); },
           false, {{1, 0, 0}, X, 1, 0, false}, 0),
      path("a segment clamped at its end",
           [&](KxContactInfo* r, f32* t) { return isHitSphereSegmentContact(unit, {{0, 4, 7}, {0, 4, 3}}, r, t); },
           false, {{0, 0.8f, 0.6f}, {0, 0.8f, 0.6f}, 4, 0, false}, 4),
      path("a zero-length segment is its point p0",
           [&](KxContactInfo* r, f32* t) { return isHitSphereSegmentContact(unit, {{0, 3, 0}, {0, 3, 0}}, r, t); },
           false, {{0, 1, 0}, Y, 2, 0, false}, 0),
      path("a zero-length segment at the centre faces +x",
           [&](KxContactInfo* r, f32* t) { return isHitSphereSegmentContact(unit, {{0, 0, 0}, {0, 0, 0}}, r, t); },
           true, {{1, 0, 0}, X, -1, 0, true}, 0),
      two("a sphere above a plane",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneContact({0, 3, 0, 1}, {0, 1, 0, 0}, a, b); },
          false, {{0, 2, 0}, -Y, 2, 0, false}, {{0, 0, 0}, Y, 2, 0, false}),
      two("a sphere just touching a plane does not hit",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneContact({0, 1, 0, 1}, {0, 1, 0, 0}, a, b); },
          false, {{0, 0, 0}, -Y, 0, 0, false}, {{0, 0, 0}, Y, 0, 0, false}),
      two("a sphere wholly behind keeps its separation",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneContact({0, -3, 0, 1}, {0, 1, 0, 0}, a, b); },
          false, {{0, -2, 0}, Y, 2, 0, false}, {{0, 0, 0}, -Y, 2, 0, false}),
      two("a centre on the plane counts as behind",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneContact({1, 0.5f, 2, 1}, {0, 0, 1, -2}, a, b); },
          true, {{1, 0.5f, 3}, Z, -1, 0, true}, {{1, 0.5f, 2}, -Z, -1, 0, true}),
      two("a tilted plane",
          [](KxContactInfo* a, KxContactInfo* b) {
            // The signed distance of the centre is 0.6 * 3 + 0.8 * 4 - 1 = 4, which leaves 4 - 2 =
            // 2 between the shapes. Going back from the centre along the normal by 2 gives the
            // sphere's point (1.8, 2.4, 0), and by 4 the plane's point (0.6, 0.8, 0).
            return isHitSpherePlaneContact({3, 4, 0, 2}, {0.6f, 0.8f, 0, -1}, a, b);
          },
          false, {{1.8f, 2.4f, 0}, {-0.6f, -0.8f, 0}, 2, 0, false}, {{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, 2, 0, false}),
      two("above the horizontal plane y = -1",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneXZContact({0, 0.5f, 0, 1}, {1}, a, b); },
          false, {{0, -0.5f, 0}, -Y, 0.5f, 0, false}, {{0, -1, 0}, Y, 0.5f, 0, false}),
      two("sunk into the horizontal plane from below",
          [](KxContactInfo* a, KxContactInfo* b) { return isHitSpherePlaneXZContact({2, -0.5f, 3, 1}, {0}, a, b); },
          true, {{2, 0.5f, 3}, Y, -0.5f, 0, true}, {{2, 0, 3}, -Y, -0.5f, 0, true}),
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Poisoned outputs make a field the function never wrote show up as a mismatch, even where the
    // expected value is 0.
    KxContactInfo a = poisoned(), b = poisoned();
    f32 t = poisonedFloat();
    EXPECT_EQ(r.run(&a, &b, &t), r.hit);
    expectRecord(a, r.a);
    if (r.twoRecords) {
      expectRecord(b, r.b);
    }
    if (r.hasParam) {
      EXPECT_NEAR(t, r.param, 1e-5f);
    }
    // Each output alone gives the same as with the others, and none is needed.
    KxContactInfo alone = poisoned();
    EXPECT_EQ(r.run(&alone, nullptr, nullptr), r.hit);
    EXPECT_TRUE(sameRecord(alone, a));
    if (r.twoRecords) {
      KxContactInfo second = poisoned();
      EXPECT_EQ(r.run(nullptr, &second, nullptr), r.hit);
      // Comparing with b is enough, as b has already been checked against the row's expected
      // record.
      EXPECT_TRUE(sameRecord(second, b));
    }
    EXPECT_EQ(r.run(nullptr, nullptr, nullptr), r.hit);
  }
}

// ---- random shapes against closed forms in double precision ----

struct D3 {
  // Widening f32 to double is exact, so the reference values start from the very inputs the tested
  // function got and add only double rounding.
  double x, y, z;
};
D3 d3(const KxVector3& v) { return {v.x, v.y, v.z}; }
D3 d3(const KxSphere& s) { return {s.x, s.y, s.z}; }
D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(D3 a) { return std::sqrt(dot(a, a)); }

class SphereRandom : public ::testing::Test {
 protected:
  // The fixed seed makes a failure repeatable, and the index i printed with it identifies the
  // shapes. GoogleTest builds a fresh fixture for each test, so each one starts again from this
  // seed.
  std::mt19937 rng{190};
  f32 uni(f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); }
  // Braced initialisers are evaluated left to right, so x, y and z take their draws in a fixed
  // order. Plain function arguments would not guarantee that.
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
  KxSphere sphere() {
    const KxVector3 c = point(4);
    return {c.x, c.y, c.z, uni(0.1f, 3)};
  }
  KxVector3 unit() {
    for (;;) {
      const KxVector3 v = point(1);
      // Vectors no longer than 0.1 are drawn again, because normalising a tiny vector magnifies
      // its rounding error and a zero one has no direction.
      if (v.dot(v) > 0.01f) return v.normalized();
    }
  }
  // pos lies on the sphere within 1e-5 of its size.
  static bool onSphere(const KxVector3& p, const KxSphere& s) {
    // The tolerance grows with the centre's distance over the radius, since an f32 position near a
    // far centre rounds by that centre's size. With a centre 4 away and radius 0.1 it is 1e-5 * (1
    // + 40) = 4.1e-4.
    return nearRel(len(sub(d3(p), d3(s))), s.r, 1e-5 * (1 + len(d3(s)) / s.r));
  }
};

TEST_F(SphereRandom, PairRecordsFaceEachOtherAndLieOnTheirSpheres) {
  for (int i = 0; i < 20000; ++i) {
    const KxSphere a = sphere(), b = sphere();
    KxContactInfo ra, rb;
    const bool hit = isHitSphereSphereContact(a, b, &ra, &rb);
    const double gap = len(sub(d3(b), d3(a))) - (double(a.r) + b.r);
    // The normals must be exact opposites, with no tolerance.
    ASSERT_TRUE(ra.mNormal == -rb.mNormal) << i;
    ASSERT_TRUE(onSphere(ra.mPos, a) && onSphere(rb.mPos, b)) << i;
    ASSERT_TRUE(nearRel(ra.mDistance, gap, 1e-5) && rb.mDistance == ra.mDistance) << i;
    // Within 1e-4 of touching, f32 rounding can turn the sign of the gap, so the hit flag is
    // compared with the reference only outside that band.
    if (std::fabs(gap) > 1e-4) {
      ASSERT_EQ(hit, gap < 0) << i;
    }
    ASSERT_EQ(hit, ra.mHit);
  }
}

TEST_F(SphereRandom, PathRecordsAgreeWithTheClosestPointInDouble) {
  for (int i = 0; i < 20000; ++i) {
    const KxSphere s = sphere();
    const KxVector3 from = point(5), dir = unit();
    const KxVector3 p1 = point(5);
    const D3 c = d3(s), o = d3(from), u = d3(dir);
    // Line, ray and segment in turn: the reference foot parameter.
    const double tl = dot(sub(c, o), u);
    // A ray has no points behind its origin, so a negative foot becomes 0 and the gap is then
    // measured from the origin itself.
    const double tr = std::fmax(0.0, tl);
    const D3 sd = sub(d3(p1), o);
    const double sl = len(sd);
    // The division needs a segment of nonzero length; zero-length segments are covered by the
    // hand-worked rows.
    const D3 su{sd.x / sl, sd.y / sl, sd.z / sl};
    // As su has unit length, the foot is a distance from p0 held in [0, sl]. On a segment of
    // length 4, a projection of 7 becomes 4 and one of -2 becomes 0.
    const double ts = std::fmin(std::fmax(dot(sub(c, o), su), 0.0), sl);
    struct Case {
      bool hit;
      KxContactInfo rec;
      f32 t;
      double want;
      // Kept for each case because the segment runs towards p1, while the line and ray share u.
      D3 dir;
    } cases[3];
    cases[0].hit = isHitSphereLineContact(s, {from, dir}, &cases[0].rec, &cases[0].t);
    cases[0].want = tl, cases[0].dir = u;
    cases[1].hit = isHitSphereRayContact(s, {from, dir}, &cases[1].rec, &cases[1].t);
    cases[1].want = tr, cases[1].dir = u;
    cases[2].hit = isHitSphereSegmentContact(s, {from, p1}, &cases[2].rec, &cases[2].t);
    cases[2].want = ts, cases[2].dir = su;
    for (const Case& k : cases) {
      const D3 x{o.x + k.dir.x * k.want, o.y + k.dir.y * k.want, o.z + k.dir.z * k.want};
      const double gap = len(sub(x, c)) - s.r;
      ASSERT_TRUE(nearRel(k.t, k.want, 1e-4)) << i << " t " << k.t << " want " << k.want;
      ASSERT_TRUE(nearRel(k.rec.mDistance, gap, 1e-4)) << i;
      ASSERT_TRUE(onSphere(k.rec.mPos, s)) << i;
      // The flag is compared with the record's own distance, not with the double gap, so no band
      // around the touch is needed.
      ASSERT_EQ(k.hit, k.rec.mDistance <= 0) << i;
      ASSERT_EQ(k.hit, k.rec.mHit);
    }
  }
}

TEST_F(SphereRandom, PlaneRecordsFaceEachOtherOnTheirOwnShapes) {
  for (int i = 0; i < 20000; ++i) {
    const KxSphere s = sphere();
    const KxVector3 n = unit();
    const KxPlane plane{n.x, n.y, n.z, uni(-4, 4)};
    const KxPlaneXZ flat{uni(-4, 4)};
    KxContactInfo rs, rp, fs, fp;
    const bool hit = isHitSpherePlaneContact(s, plane, &rs, &rp);
    const bool flatHit = isHitSpherePlaneXZContact(s, flat, &fs, &fp);
    ASSERT_TRUE(rs.mNormal == -rp.mNormal && fs.mNormal == -fp.mNormal) << i;
    ASSERT_TRUE(onSphere(rs.mPos, s) && onSphere(fs.mPos, s)) << i;
    // The signed distance of the centre, negative behind the plane. The records use its absolute
    // value, so a sphere wholly behind still reports a positive separation: f = -3 with radius 1
    // gives 2.
    const double f = dot(d3(n), d3(s)) + plane.dist;
    ASSERT_TRUE(std::fabs(dot(d3(n), d3(rp.mPos)) + plane.dist) <= 1e-5 * (1 + std::fabs(f))) << i;
    // The horizontal plane is y = -d, so d = 1 puts its contact point at y = -1.
    ASSERT_NEAR(fp.mPos.y, -flat.d, 1e-5f * (1 + std::fabs(s.y))) << i;
    ASSERT_TRUE(nearRel(rs.mDistance, std::fabs(f) - s.r, 1e-5)) << i;
    // The comparison is strict, unlike the path test's, because a sphere that just touches a plane
    // is not a hit.
    ASSERT_EQ(hit, rs.mDistance < 0) << i;
    ASSERT_EQ(flatHit, fs.mDistance < 0) << i;
  }
}

}  // namespace
