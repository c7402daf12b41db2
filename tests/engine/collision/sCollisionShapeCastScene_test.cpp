// Random sphere and capsule casts through a scene of every kind the walk
// reaches (a plain mesh, a moved mesh, a mesh with a moved part, a skinned
// mesh on a model unit, the bundle's ground, geometry units' nodes), against a
// brute-force walk that hands every polygon, triangle, cell and node to the
// same callback table: the
// class, the stopping position and the hit candidate agree. The skinned
// triangles' own rules on a small scene.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/DscBuilder.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using TriangleInfo = sCollision::TriangleInfo;
using Callback = sCollision::TraverseCallback;

// Every candidate of the scene in a fixed order, through the cast's own table.
u32 bruteCast(sCollision& sys, uDynamicSbc* skin, const std::vector<std::unique_ptr<uScrollCollisionGeometry>>& units,
              KxVector3* end, const KxVector3& start, const KxGeometry& shape,
              TriangleInfo* out) {
  // Carries the best contact from one candidate to the next. The callbacks below update it, and
  // endCast turns it into the result.
  sCollision::ScrCollisionInfoCastConvex r;
  if (!r.begin(start, *end, shape, out, sCollision::Param::getDefault())) return 0;
  const Callback& cb = *sCollision::getCastCallback(shape.getType(), false);
  KxGeomAABB box;
  // Prepares the cast for a candidate's space and must run before its tests. The local form serves
  // parts that carry a matrix, the world form the others.
  auto begin = [&](sCollision::SbcInfo* c, bool local) { (sys.*(local ? cb.beginLocal : cb.beginWorld))(&box, c, &r); };
  for (s32 h = 0; h < s32(sys.getSbcNum()); ++h) {
    const sCollision::Sbc* sbc = sys.getSbc(h);
    // A handle may have no mesh behind it, so the slot is skipped rather than read.
    const rCollision* res = sbc ? sbc->mpResource : nullptr;
    if (!res) continue;
    for (u32 part = 0; part < res->getPartNum(); ++part) {
      sCollision::SbcInfo c;
      // Fills in the part's data, mTransformed among it, so the choice of local or world on the
      // next line has to come after it. One begin serves the whole part, as its polygons share one
      // space.
      if (!c.setSbcPart(h, part, 0, 2)) continue;
      begin(&c, c.mTransformed != 0);
      const SbcPart& p = res->getParts()[part];
      for (u32 i = 0; i < p.polygonNum; ++i) {
        const SbcPolygon& poly = res->getPolygons()[p.polygonFirst + i];
        // mTriangleIndex holds the polygon's position within the part, while mFaceIndex holds the
        // triangle's. For a quad the first stays the same and the second depends on which half is
        // set.
        c.mTriangleIndex = i;
        // An attribute index past the end of the table gives a null attribute instead of a read
        // outside it.
        c.mpAttribute = poly.attr < res->getAttributeNum() ? &res->getAttributes()[poly.attr] : nullptr;
        auto setTriangle = [&](u32 t) {
          c.mFaceIndex = poly.triangle[t];
          // The polygon stores triangle numbers counted from the start of its part, so
          // triangleFirst is added to reach the shared array.
          c.mpFace = &res->getTriangles()[p.triangleFirst + poly.triangle[t]];
        };
        setTriangle(0);
        // A polygon with two triangles goes to the polygon test in one call when the table has
        // one, with the first triangle set. The `continue` keeps its halves from being tested
        // again one by one; without such a test both halves go through testTriangle in turn.
        if (poly.triangle[1] != SbcPolygon::kNoTriangle && cb.testPolygon) {
          (sys.*cb.testPolygon)(&r, &c);
          continue;
        }
        (sys.*cb.testTriangle)(&r, &c);
        if (poly.triangle[1] == SbcPolygon::kNoTriangle) continue;
        setTriangle(1);
        (sys.*cb.testTriangle)(&r, &c);
      }
    }
  }
  // Every unit's node, in the real walk's order (after the meshes, before
  // the skinned mesh and the cells), under a box holding the whole scene, so
  // only the geometries' own tests choose.
  KxGeomAABB everything;
  everything.mAABB = {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}};
  sCollision::TraverseParam walk;
  // The node test expects the state of a real walk, so the parts it reads are filled by hand: the
  // same callbacks, parameters and running cast as above.
  walk.mCallback[0] = cb;
  walk.mpSystem = &sys;
  walk.mpParam = r.mpParam;
  walk.mpInfo = &r;
  walk.mSlot = sCollision::getThreadSlot() % sCollision::kThreadSlotNum;
  walk.mpShape = &everything;
  walk.mQueryBox = everything;
  // The order matters when two contacts are equally good, because the one met first or last may
  // then be kept; units therefore come at the same point as in the walk.
  for (const auto& unit : units) (sys.*cb.testNodeGeometry)(&everything, &walk, unit->getNode());
  if (skin) {
    sCollision::SbcInfo c;
    c.mpMesh = skin;
    c.mMeshValid = 1;
    for (u32 i = 0; i < skin->getPartNodeNum(); ++i) {
      const uDynamicSbc::PartNode* node = skin->getPartNode(i);
      // Switched-off parts are left out here, as a cast must not meet them either.
      if (!skin->mFlgPartsActive[node->id]) continue;
      for (u32 s = 0; s < node->subNum && s < 2; ++s) {
        const uDynamicSbc::SubNode& sub = node->sub[s];
        const rDynamicSbc::Group* g = skin->getStaticData()->getGroup(sub.partIndex);
        // A sub node that has not been built, or whose group is absent from the static data, has
        // no triangles to offer.
        if (!sub.built || !g) continue;
        c.mPartIndex = i;
        c.mMeshSubIndex = u16(s);
        for (u32 leaf = 0; leaf < sub.triangleNum; ++leaf) {
          // The face index counts within the sub node, while the triangle index, read through the
          // group's table, points into the resource. With sub.first = 4 and leaf 2 the entry read
          // is pTriangle[6].
          c.mFaceIndex = leaf;
          c.mTriangleIndex = g->pTriangle[sub.first + leaf];
          // World form, since the skinned triangles carry no part matrix here. It runs again for
          // each triangle, after the candidate's indices have changed.
          begin(&c, false);
          (sys.*cb.testTriangle)(&r, &c);
        }
      }
    }
  }
  for (u32 i = 0; i < sys.getHeightFieldNum(); ++i) {
    const rCollisionHeightField* field = sys.getHeightField(s32(i))->getResource();
    // Scans a fixed 64 by 64 square and lets getCell reject places without a cell by a negative
    // number. A field with more cells on a side would be covered only in part, and the comparison
    // would no longer be complete.
    for (s32 z = 0; z < 64; ++z) {
      for (s32 x = 0; x < 64; ++x) {
        const s32 cell = field->getCell(x, z);
        if (cell < 0) continue;
        sCollision::SbcInfo c;
        c.mHeightFieldIndex = s32(i);
        c.mCell[sCollision::SbcInfo::CELL_X] = u32(x);
        c.mCell[sCollision::SbcInfo::CELL_Z] = u32(z);
        // Starts as both triangles, which is what the planar test needs; the loop further down
        // narrows it to 0 or 1 before each single test.
        c.mCell[sCollision::SbcInfo::CELL_TRIANGLE] = sCollision::SbcInfo::CELL_BOTH;
        c.mCellRecord = u32(cell);
        begin(&c, false);
        const SbchCell& k = field->getCells()[cell];
        // A planar cell is tested once as a whole. Otherwise its two triangles are separate
        // candidates, and one that is not present is skipped, so a hole in the ground stays a
        // hole.
        if (k.planar) {
          (sys.*cb.testCell)(&r, &c);
          continue;
        }
        for (u32 t = 0; t < 2; ++t) {
          if (!(t ? k.present1 : k.present0)) continue;
          c.mCell[sCollision::SbcInfo::CELL_TRIANGLE] = t;
          (sys.*cb.testTriangle)(&r, &c);
        }
      }
    }
  }
  // Writes the stopping position through `end` and returns the class, the same pair that castShape
  // gives.
  return sys.endCast(end, &r);
}

// Row-vector form with the translation in the fourth row. A quarter turn sends (1, 0, 0) to (0, 0,
// -1) before `at` is added.
KxMatrix turnY(f32 angle, const KxVector3& at) {
  KxMatrix m = KxMatrix::IDENTITY;
  const f32 c = std::cos(angle), s = std::sin(angle);
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

// The scenes' skinned meshes: loose triangles on the one joint of an owner's
// model, refreshed and queryable before the casts.
class SkinSceneTest : public kxtest::ModelUnitFixture {
 protected:
  // Returns null when the model does not load, and callers must check for it. The model has a
  // single joint, which is what the weights in addTriangle count on.
  uModel* addOwner(const char* name) {
    kxtest::ModBuilder mb;
    mb.joints = {kxtest::chainJoint(0, 255, 0)};
    rModel* model = load<rModel>(mb, name);
    if (!model) return nullptr;
    auto* owner = new uModel;
    units->addUnit(0, owner, 0);
    owner->setModel(model);
    return owner;
  }
  static void addTriangle(kxtest::DscBuilder* d, kxtest::DscGroup* group, const KxVector3 (&corners)[3]) {
    // Taken before the corners are appended, so it is the index of the first of them. Triangles
    // share no vertices: the second one added uses 3, 4 and 5.
    const u16 base = u16(d->vertices.size());
    for (const KxVector3& c : corners) {
      kxtest::DscVertex v;
      v.pos = {c.x, c.y, c.z, 1};
      v.joints = {0, 0, 0, 0};
      // Full weight on one joint makes the triangle follow the owner rigidly, so its world place
      // is simple to work out.
      v.weights = {1, 0, 0, 0};
      d->vertices.push_back(v);
    }
    // The size is read before the push below, so the group gets the index of the triangle about to
    // be added.
    group->triangles.push_back(u32(d->triangles.size()));
    d->triangles.push_back({{base, u16(base + 1), u16(base + 2)}, 0});
  }
  // `collision` must exist already, since it is updated here. The ASSERT at the end leaves only
  // this helper, so a caller carries on after a failure.
  void addSkin(uModel* owner, kxtest::DscBuilder* d, const char* name) {
    d->joints.resize(1);
    d->jointMap[0] = 0;
    skin = new uDynamicSbc;
    units->addUnit(1, skin, 0);
    skin->setOwner(owner, load<rDynamicSbc>(*d, name));
    // The frame comes first so that the skin is refreshed from the owner's pose, then the
    // collision system updates. Casting before both have run could find the triangles missing or
    // out of place.
    gameFrame();
    collision->update();
    ASSERT_TRUE(skin->isQueryable());
  }
  sCollision* collision = nullptr;
  uDynamicSbc* skin = nullptr;
};

class ShapeCastSceneTest : public SkinSceneTest {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp, so the resource manager finds the bundle from which the ground
    // is requested below.
    resourceRoot = KX_BUNDLE_FOLDER;
    ModelUnitFixture::SetUp();
    collision = new sCollision();
    // One generator with a fixed seed feeds the whole scene, so an extra draw anywhere shifts what
    // is built after it and can change the counts the test expects.
    std::mt19937 rng(2101);
    // Three meshes of two parts, each part of loose quads turned every way.
    for (u32 m = 0; m < 3; ++m) {
      std::string source = "attr 1\n";
      for (u32 p = 0; p < 2; ++p) {
        source += "part " + std::to_string(p + 1) + " 0\n";
        for (u32 q = 0; q < 12; ++q) source += randomQuad(rng);
      }
      kxtest::SbcBuilder b;
      std::string error;
      ASSERT_TRUE(b.readSource(source, &error)) << error;
      std::vector<u8> bytes = b.build();
      auto* mesh = new rCollision;
      KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      ASSERT_TRUE(mesh->load(&stream));
      meshes.push_back(mesh);
      handles.push_back(collision->registSbc(mesh, 0xFFFFFFFF, 1, true));
      ASSERT_GE(handles.back(), 0);
    }
    const KxMatrix whole = turnY(0.7f, {20, 10, -15}), part = turnY(-1.1f, {-30, 5, 25});
    // Mesh 0 stays plain, mesh 1 moves as a whole, and in mesh 2 only the second part moves, so
    // the last one mixes a still part with a moved one.
    ASSERT_EQ(collision->applyMoveAll(handles[1], &whole, 1), 1u);
    ASSERT_EQ(collision->applyPartMoveByHandle(handles[2], 1, &part, 1), 1u);
    // Obtained from the manager, so it goes back through releaseResource and not through release()
    // like the meshes loaded by hand.
    ground = static_cast<rCollisionHeightField*>(
        manager->requestResource(&rCollisionHeightField::DTI, "collision\\sample\\ground", sResource::REQUEST_NOW));
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(collision->addHeightField(ground, 0xFFFFFFFF, 1), 0);
    // A skinned mesh of loose triangles carried by its owner.
    owner = addOwner("model\\castscene");
    ASSERT_NE(owner, nullptr);
    // Placed before addSkin runs its frame, so the skinned triangles are already at this position
    // when the casts begin.
    owner->mPos = {40, 60, 10};
    kxtest::DscBuilder d;
    std::uniform_real_distribution<f32> spot(-150, 150), side(-40, 40);
    for (u32 g = 0; g < 2; ++g) {
      kxtest::DscGroup group;
      group.word = 3 + g;
      for (u32 t = 0; t < 8; ++t) {
        const KxVector3 c{spot(rng), side(rng), spot(rng)};
        KxVector3 corners[3];
        // The height offset is cut to 0.3 of the sideways one, at most 12 against 40, which keeps
        // the triangles rather flat and easier to meet for casts coming from above.
        for (KxVector3& v : corners) v = {c.x + side(rng), c.y + side(rng) * 0.3f, c.z + side(rng)};
        addTriangle(&d, &group, corners);
      }
      d.groups.push_back(std::move(group));
    }
    addSkin(owner, &d, "model\\castscene_dsc");
    // Geometry units of boxes, spheres and capsules, each turned and placed.
    std::uniform_real_distribution<f32> px(-260, 260), py(0, 150), pz(-170, 170), extent(5, 25), turn(-3.14f, 3.14f);
    for (u32 u = 0; u < 4; ++u) {
      auto unit = std::make_unique<uScrollCollisionGeometry>();
      ASSERT_TRUE(unit->setGeometryInfoNum(3));
      for (u32 k = 0; k < 3; ++k) {
        // Offsets within the unit are a fifth of the world spread, so x stays within 52 of the
        // unit and its three shapes lie near one another.
        const KxVector3 at{px(rng) * 0.2f, py(rng) * 0.2f, pz(rng) * 0.2f};
        const f32 e = extent(rng);
        KxGeomAABB box;
        box.mAABB = {at - KxVector3{e, e * 0.5f, e}, at + KxVector3{e, e * 0.5f, e}};
        KxGeomSphere ball;
        ball.mSphere = {at.x, at.y, at.z, e};
        KxGeomCapsule capsule;
        capsule.mCapsule = {at, at + KxVector3{e, 2 * e, 0}, e * 0.5f};
        const KxGeometry* shapes[] = {&box, &ball, &capsule};
        // The shift by u gives each unit one shape of each kind but in another slot: unit 0 holds
        // box, sphere, capsule and unit 1 sphere, capsule, box. A mixed-up item index would
        // therefore show in the comparison.
        unit->editGeometryInfo(k)->setGeometry(shapes[(u + k) % 3]);
      }
      // The matrix is reserved before setup(), so the unit starts in its turned and moved place.
      unit->reserveMatrix(turnY(turn(rng), {px(rng), py(rng), pz(rng)}), true);
      unit->setup();
      geometries.push_back(std::move(unit));
    }
    // One full collision frame after the units are set up, so their nodes are in place before the
    // first cast.
    collision->beginFrame();
    collision->update();
    collision->endFrame();
  }
  // The geometry units go while the collision system still exists, and the meshes and the ground
  // are released after it is deleted. Turning this round would leave a live object pointing at a
  // dead one.
  void afterUnits() override {
    geometries.clear();
    delete collision;
    collision = nullptr;
    for (rCollision* m : meshes) m->release();
    if (ground) manager->releaseResource(ground);
  }
  static std::string randomQuad(std::mt19937& rng) {
    std::uniform_real_distribution<f32> x(-280, 280), y(-20, 160), z(-180, 180), size(10, 40), angle(-3.14f, 3.14f);
    const KxVector3 c{x(rng), y(rng), z(rng)};
    // Halving the second angle limits it to a quarter turn up or down; with the full circle of the
    // first, the normal can point in any direction.
    const f32 a = angle(rng), b = angle(rng) * 0.5f;
    // Two orthonormal edge directions of a plane whose normal is (a, b).
    const KxVector3 n{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
    // The second operand must not be nearly parallel to n, or the product would have almost no
    // length to divide by. v needs no scaling, being the product of two unit vectors at right
    // angles.
    KxVector3 u = n.cross(std::fabs(n.y) < 0.9f ? KxVector3{0, 1, 0} : KxVector3{1, 0, 0});
    u = u * (1.0f / u.length());
    const KxVector3 v = n.cross(u);
    const f32 su = size(rng), sv = size(rng);
    std::string out = "quad";
    // The corners go round the rim, which a quad needs so as not to cross itself. This winding
    // faces along -n, which does not matter here because n is random.
    for (const KxVector3 p : {c - u * su - v * sv, c - u * su + v * sv, c + u * su + v * sv, c + u * su - v * sv})
      out += " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    return out + "\n";
  }

  std::vector<rCollision*> meshes;
  std::vector<s32> handles;
  rCollisionHeightField* ground = nullptr;
  uModel* owner = nullptr;
  std::vector<std::unique_ptr<uScrollCollisionGeometry>> geometries;
};

TEST_F(ShapeCastSceneTest, RandomCastsEqualTheBruteForceWalk) {
  std::mt19937 rng(210);
  // Starts lie between 60 and 260 high and targets between -40 and 200, so most casts go down into
  // the scene while some run level or rise.
  std::uniform_real_distribution<f32> x(-320, 320), z(-220, 220), high(60, 260), low(-40, 200), radius(5, 25);
  u32 hits = 0, skinned = 0, cells = 0, moved = 0, nodes = 0;
  for (u32 i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    const f32 r = radius(rng);
    KxGeomSphere sphere;
    // Both shapes have their lowest point at the origin. With r = 10 the sphere spans y from 0 to
    // 20, and the capsule, from 10 to 30 along its axis, spans 0 to 40.
    sphere.mSphere = {0, r, 0, r};
    KxGeomCapsule capsule;
    capsule.mCapsule = {{0, r, 0}, {0, 3 * r, 0}, r};
    // The cast gives both branches the base type, so the reference binds to the chosen local
    // itself and no sliced copy is made.
    const KxGeometry& shape = i % 2 ? static_cast<const KxGeometry&>(capsule) : sphere;
    const KxVector3 start{x(rng), high(rng), z(rng)}, target{x(rng), low(rng), z(rng)};
    // The end is read as the target and written as the stopping position, so the two casts need a
    // copy each.
    KxVector3 end = target, expectedEnd = target;
    TriangleInfo out, expected;
    const u32 result = collision->castShape(&end, start, &shape, &out);
    const u32 want = bruteCast(*collision, skin, geometries, &expectedEnd, start, shape, &expected);
    ASSERT_EQ(result, want);
    // Checked for misses too, where both must leave the end at the same place. The records are
    // compared only after a hit.
    EXPECT_NEAR((end - expectedEnd).length(), 0, 1e-4f);
    if (!result) continue;
    ++hits;
    EXPECT_EQ(out.mSbcIndex, expected.mSbcIndex);
    EXPECT_EQ(out.mPartIndex, expected.mPartIndex);
    EXPECT_EQ(out.mTriangleIndex, expected.mTriangleIndex);
    EXPECT_EQ(out.mFaceIndex, expected.mFaceIndex);
    EXPECT_EQ(out.mHeightFieldIndex, expected.mHeightFieldIndex);
    EXPECT_EQ(out.mCellRecord, expected.mCellRecord);
    EXPECT_EQ(out.mMeshValid, expected.mMeshValid);
    EXPECT_EQ(out.mPartIndex, expected.mPartIndex);
    EXPECT_EQ(out.mHitRate, expected.mHitRate);
    EXPECT_EQ(out.mpGeometry, expected.mpGeometry);
    EXPECT_EQ(out.mGeometryItem, expected.mGeometryItem);
    skinned += out.mMeshValid;
    cells += out.mHeightFieldIndex != -1;
    moved += out.mTransformed;
    nodes += out.mpGeometry != nullptr;
  }
  // Every kind of candidate is met somewhere in the run.
  EXPECT_GT(hits, 200u);
  // Without these floors the comparison could pass although some kind of candidate was hardly ever
  // hit.
  EXPECT_GT(skinned, 5u);
  EXPECT_GT(cells, 20u);
  EXPECT_GT(moved, 10u);
  EXPECT_GT(nodes, 10u);
}

// One skinned triangle facing up over x, z in [0, 1] at height `y` (or its
// corners on one line), and a floor quad at 0.2 when asked.
class SkinCastTest : public SkinSceneTest {
 protected:
  // `thin` moves the third corner from (1, y, 0) to (0, y, 2), in line with (0, y, 0) and (0, y,
  // 1), so the edges have no cross product and the triangle no normal. Otherwise the edges (0, 0,
  // 1) and (1, 0, 0) give (0, 1, 0), facing up.
  void build(f32 y, bool thin, bool floor) {
    collision = new sCollision();
    if (floor) {
      kxtest::SbcBuilder b;
      std::string error;
      ASSERT_TRUE(b.readSource("attr 1\npart 3 0\nquad -5 0.2 -5  -5 0.2 5  5 0.2 5  5 0.2 -5\n", &error)) << error;
      std::vector<u8> bytes = b.build();
      mesh = new rCollision;
      KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      ASSERT_TRUE(mesh->load(&stream));
      ASSERT_GE(collision->registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
    }
    uModel* owner = addOwner("model\\skincast");
    ASSERT_NE(owner, nullptr);
    kxtest::DscBuilder d;
    kxtest::DscGroup g;
    g.word = 3;
    addTriangle(&d, &g, {{0, y, 0}, {0, y, 1}, {thin ? 0.0f : 1.0f, y, thin ? 2.0f : 0.0f}});
    d.groups.push_back(std::move(g));
    addSkin(owner, &d, "model\\skincast_dsc");
  }
  void afterUnits() override {
    delete collision;
    collision = nullptr;
    // Null in the cases without a floor. The mesh goes after the system in which it was
    // registered.
    if (mesh) mesh->release();
  }
  rCollision* mesh = nullptr;
};

// One row of the table; `y` is the height of the skinned triangle, and equal `start` and `end`
// mean a sphere that does not move.
struct SkinCase {
  const char* what;
  f32 y;
  bool thin, floor;
  KxVector3 start, end;
  s32 hit;  // 0 none, 1 the skinned triangle, 2 the floor
};
const SkinCase kSkinCases[] = {
    {"a sphere falling onto the triangle", 0.25f, false, false, {0.3f, 3, 0.3f}, {0.3f, -3, 0.3f}, 1},
    {"a sphere resting in the triangle", 0.25f, false, false, {0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}, 1},
    {"corners on one line give no plane", 0.25f, true, false, {0.1f, 3, 0.3f}, {0.1f, -3, 0.3f}, 0},
    {"a deeper skinned overlap yields to the floor's", 0.25f, false, true, {0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f},
     2},
    {"a moving contact above the floor is the triangle's", 1.0f, false, true, {0.3f, 3, 0.3f}, {0.3f, -3, 0.3f}, 1},
};

// Lets the test framework print a failing case by its description instead of its raw bytes.
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.what; }

class SkinCastCase : public SkinCastTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(SkinCastCase, SkinnedTriangleRules) {
  const SkinCase& c = GetParam();
  SCOPED_TRACE(c.what);
  build(c.y, c.thin, c.floor);
  KxVector3 end = c.end;
  sCollision::TriangleInfo out;
  // The sphere is given around the origin with radius 0.5, so start and end are positions of its
  // centre.
  const u32 result = collision->castSphere(&end, c.start, {0, 0, 0, 0.5f}, &out);
  EXPECT_EQ(result != 0, c.hit != 0);
  if (c.hit) {
    EXPECT_EQ(out.isSkinned(), c.hit == 1);
    // The centre stops 0.6 above the surface, and a sphere that did not move is pushed 0.001
    // further. Falling onto y = 0.25 ends at 0.85 and resting there at 0.851. Against the floor at
    // 0.2 the resting sphere ends at 0.801, although the triangle at 0.25 overlaps it more deeply.
    EXPECT_NEAR(end.y, (c.hit == 1 ? c.y : 0.2f) + 0.6f + (c.start.y == c.end.y ? 0.001f : 0.0f), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinCastCase, ::testing::ValuesIn(kSkinCases));

}  // namespace
