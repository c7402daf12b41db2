// Quads as the object files give them: a "rect3d_collision" element read by
// the serializer, built by setQuad, checked against corners worked out in
// double precision (the rotation from y onto the normal as a quaternion).
#include "engine/geometry/KxGeomQuad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/KxObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

// Gives the serializer an object with a single quad property to fill. quadDoc spells out both the
// type name and "mQuad", so renaming either here means changing the text there.
class QuadHolder : public KxObject {
  KX_DECLARE_DTI(QuadHolder)
 public:
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_RECT3D_COLLISION>("mQuad", this, &mQuad);
  }
  KxQuad mQuad;
};
KX_DEFINE_DTI(QuadHolder, KxObject, 0);

// Nine significant digits bring a float back exactly from text, which the exact comparisons of the
// plane normal further down depend on.
std::string quadDoc(const KxVector3& n, const KxVector3& c, f32 w, f32 d) {
  char b[512];
  std::snprintf(b, sizeof b,
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<class name=\"Root\" type=\"QuadHolder\">\r\n"
                "\t<rect3d_collision name=\"mQuad\" normalx=\"%.9g\" normaly=\"%.9g\" normalz=\"%.9g\" "
                "centerx=\"%.9g\" centery=\"%.9g\" centerz=\"%.9g\" sizex=\"%.9g\" sizey=\"%.9g\"/>\r\n</class>\r\n",
                n.x, n.y, n.z, c.x, c.y, c.z, w, d);
  return b;
}

bool load(const std::string& text, QuadHolder& into) {
  KxMemoryStream in(const_cast<char*>(text.data()), u32(text.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  // Only a load into the object passed in counts as success; a null or a different object returned
  // makes this false.
  return s.loadXml(&in, "Root", &into, 0, 0, nullptr) == &into;
}

struct D3 {
  double x, y, z;
};
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 scale(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
D3 add(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Divides by the length, so a zero vector has no answer here. For that reason expected needs w and
// d above zero, and the zero-sized edge has its own test.
D3 unit(D3 a) { return scale(a, 1 / std::sqrt(dot(a, a))); }

// The quad in double: below k = -0.999 half a turn about -z (w = cos of
// float pi / 2), otherwise the half-angle quaternion from y onto n.
struct Want {
  D3 p[4], axisU, axisV;
};
// For n = (0, 0, 1), s is sqrt(2), u is (0.707, 0, 0) and qw is 0.707: a quarter turn about x that
// keeps the x axis and takes z to (0, -1, 0).
Want expected(const KxVector3& nf, const KxVector3& cf, double w, double d) {
  const D3 n{nf.x, nf.y, nf.z}, c{cf.x, cf.y, cf.z};
  D3 u;
  double qw;
  // As n.y nears -1, s goes to zero and 1 / s blows up, so the axis is fixed by hand there. The
  // comparison is strict: exactly -0.999 takes the general branch.
  if (n.y < -0.999) {
    u = {0, 0, -1};
    qw = std::cos(double(3.14159265f) / 2);
  } else {
    const double s = std::sqrt((n.y + 1) * 2);
    u = scale(cross({0, 1, 0}, n), 1 / s);
    qw = s / 2;
  }
  // Rotates v by the quaternion (u, qw). A normal that is not quite unit length also scales the
  // result, so both axes are normalised before the half sizes are applied.
  auto turn = [&](D3 v) {
    return add(add(scale(v, qw * qw - dot(u, u)), scale(u, 2 * dot(u, v))), scale(cross(u, v), 2 * qw));
  };
  const D3 g = scale(unit(turn({1, 0, 0})), w / 2), o = scale(unit(turn({0, 0, 1})), d / 2);
  Want r;
  // The depth sign changes fastest: facing up at (1, 2, 3) with size 4 by 6 gives (-1, 2, 0), (-1,
  // 2, 6), (3, 2, 0), (3, 2, 6). So p2 - p0 is the width edge and p1 - p0 the depth edge.
  r.p[0] = add(c, scale(add(g, o), -1));
  r.p[1] = add(add(c, scale(g, -1)), o);
  r.p[2] = add(add(c, g), scale(o, -1));
  r.p[3] = add(add(c, g), o);
  r.axisU = unit(g);
  r.axisV = unit(o);
  return r;
}

void expectD(const KxVector3& got, D3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
  EXPECT_EQ(got.pad, 0.0f);
}

TEST(KxGeomQuad, AnObjectFileBuildsItsQuadsBySetQuad) {
  const struct {
    const char* name;
    KxVector3 n, c;
    f32 w, d;
    KxVector3 axisU, axisV;  // by hand where the branch shows
  } rows[] = {
      {"facing up: width along x, depth along z", {0, 1, 0}, {1, 2, 3}, 4, 6, {1, 0, 0}, {0, 0, 1}},
      {"facing down: half a turn about z", {0, -1, 0}, {0, 0, 0}, 2, 1, {-1, 0, 0}, {0, 0, 1}},
      {"facing +z: a quarter turn about x", {0, 0, 1}, {2, 2, 2}, 1, 1, {1, 0, 0}, {0, -1, 0}},
      {"tilted", {0.6f, 0.8f, 0}, {-5, 0.5f, 8}, 3, 7, {0.8f, -0.6f, 0}, {0, 0, 1}},
      {"just inside the half-turn bound", {0.04f, -0.9992f, 0}, {1, 1, 1}, 2, 2, {-1, 0, 0}, {0, 0, 1}},
      {"just outside it", {0.06f, -0.998f, 0.0196f}, {0, 0, 0}, 2, 2, {}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QuadHolder h;
    // Poisoning the quad first means a field or pad that the load fails to write cannot pass by
    // already being zero.
    std::memset(static_cast<void*>(&h.mQuad), kxgeomtest::kPoison, sizeof h.mQuad);
    ASSERT_TRUE(load(quadDoc(r.n, r.c, r.w, r.d), h));
    const KxQuad& q = h.mQuad;
    const Want want = expected(r.n, r.c, r.w, r.d);
    const KxVector3* corners[4] = {&q.p0, &q.p1, &q.p2, &q.p3};
    for (int i = 0; i < 4; ++i) expectD(*corners[i], want.p[i]);
    expectD(q.axisU, want.axisU);
    expectD(q.axisV, want.axisV);
    // A row without hand-worked axes skips this and rests on expected alone.
    if (r.axisU.dot(r.axisU) > 0) {
      kxgeomtest::expectNear(q.axisU, r.axisU);
      kxgeomtest::expectNear(q.axisV, r.axisV);
    }
    // The plane is (n, -(c . n)) with n as the file gives it.
    EXPECT_EQ(q.plane.nx, r.n.x);
    EXPECT_EQ(q.plane.ny, r.n.y);
    EXPECT_EQ(q.plane.nz, r.n.z);
    // The sign makes n . p + dist zero on the plane: facing up through (1, 2, 3) gives -2.
    EXPECT_NEAR(q.plane.dist, -(double(r.c.x) * r.n.x + double(r.c.y) * r.n.y + double(r.c.z) * r.n.z), 1e-5);
    EXPECT_TRUE(q.edgeU == q.p2 - q.p0 && q.edgeV == q.p1 - q.p0);
    EXPECT_NEAR(q.lenU, r.w, 1e-5f);
    EXPECT_NEAR(q.lenV, r.d, 1e-5f);
    EXPECT_TRUE(q.pad[0] == 0 && q.pad[1] == 0 && q.edgeU.pad == 0 && q.edgeV.pad == 0);
  }
}

// Scaling the zero width edge to unit length would divide by zero, so axisU must stay the zero
// vector while the depth edge is still normalised.
TEST(KxGeomQuad, SetQuadLeavesAZeroSizedEdgeUnscaled) {
  KxQuad q;
  setQuad(q, {0, 1, 0}, {1, 1, 1}, {0, 3});
  EXPECT_EQ(q.lenU, 0.0f);
  EXPECT_EQ(q.axisU, KxVector3(0, 0, 0));
  EXPECT_EQ(q.axisV, KxVector3(0, 0, 1));
}

// Each side has its own bit: 1 and 2 for below and above in x, 4 and 8 in z. A corner region adds
// two of them, so (-2, 0, -3) gives 1 + 4 = 5.
TEST(KxGeomQuad, RegionCodesAreStrictSoTheBorderIsInside) {
  KxQuadXZ flat;
  const f32 corners[4][2] = {{-1, -2}, {-1, 2}, {1, -2}, {1, 2}};
  std::memcpy(flat.corner, corners, sizeof corners);
  KxQuad quad;
  setQuad(quad, {0, 1, 0}, {0, 0, 0}, {2, 4});  // the same rectangle at y = 0
  const struct {
    KxVector3 p;
    u32 code;
  } rows[] = {
      {{0, 0, 0}, 0},  {{1, 0, 2}, 0},   {{-1, 0, -2}, 0}, {{-1.5f, 0, 0}, 1}, {{1.5f, 0, 0}, 2},
      {{0, 0, -3}, 4}, {{0, 0, 3}, 8},   {{-2, 0, -3}, 5}, {{2, 0, -3}, 6},    {{-2, 0, 3}, 9},
      {{2, 0, 3}, 10},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(getQuadXZRegionCode(flat, r.p), r.code) << r.p.x << " " << r.p.z;
    EXPECT_EQ(getQuadRegionCode(quad, r.p), r.code) << r.p.x << " " << r.p.z;
  }
}

}  // namespace
