// The joint geometry on a real model unit: the joint matrix of each attach
// mode, the world shapes and their setters, the swept sphere's previous end,
// the world copy, and the faults of a deleted model, a joint index past the
// model's joints and a scale of 0.
#include "engine/collision/cGeometryJoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/nCollisionMath.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "tests/engine/collision/CollisionObjectFile.h"
#include "tests/engine/model/ModelTestSupport.h"

using nCollision::cGeometry;
using nCollision::cGeometryJoint;

namespace {

// A model whose joint-number table the test writes.
class uMappedModel : public uModel {
 public:
  // Only the pointer is stored, so the table must live as long as the unit may read it.
  void setMap(const u8* map) { mpJointMap = map; }
};

// Compares each component with a tolerance of 1e-5 and names the failing check, for values that
// went through rotations or divisions.
void expectNear(const KxVector3& a, const KxVector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

using nCollisionMath::rowOf;

class GeometryJointTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    // Joint numbers 1 and 2, the second 1 above the first.
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0), kxtest::chainJoint(2, 0, 1)};
    model = load<rModel>(b, "model\\geometry_joint");
    ASSERT_NE(model, nullptr);
  }
  // A test can pass a class derived from uModel to reach its protected parts. The unit goes to the
  // unit list, and a frame has to run before its matrices show the new position.
  template <class M = uModel>
  M* addModel(const KxVector3& at) {
    auto* m = new M;
    units->addUnit(0, m, 0);
    m->setModel(model);
    m->mPos = at;
    return m;
  }
  // A joint geometry holding a copy of `shape`.
  static void hold(cGeometryJoint& g, KxGeometry& shape, u8 mode, u32 joint0, u32 joint1) {
    // The geometry gets its own copy, so a test can hold one local shape in several geometries and
    // change each without touching the others.
    g.setGeometry(&shape, cGeometry::SET_COPY);
    g.mAttachMode = mode;
    g.mJointNo[0] = joint0;
    g.mJointNo[1] = joint1;
  }
  rModel* model = nullptr;
};

}  // namespace

TEST_F(GeometryJointTest, AFreshJointGeometryHasItsDefaults) {
  cGeometryJoint g;
  EXPECT_EQ(g.mJointNo[0], 0xFFFFFFFFu);
  EXPECT_EQ(g.mJointNo[1], 0xFFFFFFFFu);
  EXPECT_EQ(g.mID, 0xFFFFFFFFu);
  EXPECT_TRUE(g.mUseModelScale);
  EXPECT_EQ(g.getAttachModel(), nullptr);
  // Without a model there is no joint to follow, so the matrix changes nothing.
  EXPECT_EQ(g.getJointMatrix(1), KxMatrix::IDENTITY);
  // The getters' defaults: another type, and no geometry at all.
  EXPECT_EQ(g.getWorldSphere().r, 0.1f);
  g.setGeometryType(KX_GEOM_CAPSULE);
  // A capsule is held now, so the sphere getter answers with its wrong-type default of 1; with no
  // geometry it gave 0.1.
  EXPECT_EQ(g.getWorldSphere().r, 1.0f);
  EXPECT_EQ(g.getWorldOBB().extent, KxVector3(1, 1, 1));
  EXPECT_EQ(g.getWorldCylinder().p1, KxVector3(1, 1, 1));
  ASSERT_NE(g.getAttachGeometry(), nullptr) << "the world copy follows the new type";
  EXPECT_EQ(g.getAttachGeometry()->getDTI(), &KxGeomCapsule::DTI);
}

TEST_F(GeometryJointTest, TheJointMatrixByAttachMode) {
  uModel* m = addModel({10, 0, 0});
  // A quarter turn about Y keeps the expected matrices from being plain translations, so a lost
  // rotation would fail the comparison.
  m->mQuat = KxQuaternion(0, 0.70710678f, 0, 0.70710678f);
  gameFrame();
  cGeometryJoint g;
  g.setAttachModel(m);
  // Joints are indexed from 0 here, so index 1 is the joint with number 2.
  const KxMatrix joint2 = m->getJoint(1)->getWorldMatrix();
  // The matrix of the unit itself: its rotation with the translation of its world matrix. It is
  // built with the engine's own quaternion function because the rows are compared exactly.
  KxMatrix own = uCoord::quatToMatrix(m->mQuat);
  own.m[3][0] = m->getWorldMatrix().m[3][0];
  own.m[3][1] = m->getWorldMatrix().m[3][1];
  own.m[3][2] = m->getWorldMatrix().m[3][2];
  own.m[3][3] = 1;
  // Mode 0 ignores the joint, even number 3, which the model lacks. Modes 1, 2 and 4 give the
  // joint's matrix, and 0x102 masked to its low 8 bits is joint 2. The two highest numbers give
  // the unit's own matrix in modes 1 and 3, but not in mode 9, where the result is the identity.
  struct Row {
    u8 mode;
    u32 joint;
    KxMatrix expected;
  } rows[] = {
      {0, 2, own},  {0, 3, own},  {1, 2, joint2}, {2, 2, joint2}, {4, 0x102, joint2},  // low 8 bits
      {1, 0xFFFFFFFE, own}, {3, 0xFFFFFFFF, own}, {2, 3, KxMatrix::IDENTITY},       // no joint 3
      {5, 2, KxMatrix::IDENTITY}, {9, 0xFFFFFFFF, KxMatrix::IDENTITY},
  };
  for (const Row& row : rows) {
    g.mAttachMode = row.mode;
    EXPECT_EQ(g.getJointMatrix(row.joint), row.expected) << "mode " << int(row.mode) << " joint " << row.joint;
  }
}

TEST_F(GeometryJointTest, NoJointMeansTheLocalShapeInModesOneToFour) {
  // Entries of 255, a model without joints, and an entry past the joint count.
  static u8 farMap[256];
  std::fill(std::begin(farMap), std::end(farMap), u8(255));
  // Joint number 1 now leads to index 200, far past the two joints of the model.
  farMap[1] = 200;
  // This unit never gets a model resource, so it has a position but no joints.
  auto* unjointed = new uModel;
  units->addUnit(0, unjointed, 0);
  unjointed->mPos = {3, 0, 0};
  auto* mapped = addModel<uMappedModel>({4, 0, 0});
  uModel* jointed = addModel({5, 0, 0});
  gameFrame();
  // The table is swapped after the frame, so the frame itself still runs on the table of the
  // model.
  mapped->setMap(farMap);
  struct Case {
    const char* name;
    uModel* model;
    u32 joint;
  } cases[] = {{"entry 255", jointed, 7}, {"no joints", unjointed, 1}, {"index past the count", mapped, 1}};
  KxGeomSphere local;
  // The centre lies off the origin and the units stand at x = 3, 4 and 5, so a shape moved by the
  // unit's matrix would not pass for the local one. For the unit at 5 it would read x = 6.
  local.mSphere = {1, 2, 3, 0.5f};
  for (const Case& c : cases) {
    for (u8 mode = 1; mode <= 4; ++mode) {
      cGeometryJoint g;
      hold(g, local, mode, c.joint, c.joint);
      g.setAttachModel(c.model);
      EXPECT_EQ(g.getJointMatrix(c.joint), KxMatrix::IDENTITY) << c.name << " mode " << int(mode);
      if (mode == 3) continue;  // mode 3 places the centre at the joint: the origin
      const KxSphere w = g.getWorldSphere();
      EXPECT_EQ(KxVector3(w.x, w.y, w.z), KxVector3(1, 2, 3)) << c.name << " mode " << int(mode);
    }
  }
}

// The joints stand at (10, 0, 0) and (10, 1, 0). With radius 1 the midpoint is y = 0.5 and the
// ends lie 1 to either side, at -0.5 and 1.5. With radius 0.25 there is room enough, so the ends
// are 0 + 0.25 and 1 - 0.25.
TEST_F(GeometryJointTest, ACapsuleInModeFourSpansItsJointsPulledInByTheRadius) {
  uModel* m = addModel({10, 0, 0});
  gameFrame();
  KxGeomCapsule local;
  local.mCapsule = {KxVector3(), KxVector3(), 1.0f};
  cGeometryJoint g;
  hold(g, local, 4, 1, 2);
  g.setAttachModel(m);
  // Joints 1 apart with radius 1: closer than twice the radius, so a
  // segment of length 2 centred between them along their direction.
  const KxCapsule w = g.getWorldCapsule();
  expectNear(w.p0, KxVector3(10, -0.5f, 0), "p0");
  expectNear(w.p1, KxVector3(10, 1.5f, 0), "p1");
  EXPECT_EQ(w.r, 1.0f);
  // Radius 0.25: the ends move in by the radius.
  static_cast<KxGeomCapsule*>(g.getGeometry())->mCapsule.r = 0.25f;
  const KxCapsule thin = g.getWorldCapsule();
  expectNear(thin.p0, KxVector3(10, 0.25f, 0), "thin p0");
  expectNear(thin.p1, KxVector3(10, 0.75f, 0), "thin p1");
}

TEST_F(GeometryJointTest, TheWorldOrientedBoxPropertyReadsBackOnAScaledModel) {
  uModel* m = addModel({1, 2, 3});
  // Three different factors make a swap of axes visible in the extent.
  m->mScale = {2, 3, 4};
  m->mQuat = KxQuaternion(0, 0, 0.38268343f, 0.92387953f);
  gameFrame();
  KxGeomOBB local;
  local.mOBB.coord = KxMatrix::IDENTITY;
  local.mOBB.extent = KxVector3(1, 1, 1);
  // The box is written once through the unit's own matrix and once through that of joint 1; both
  // must undo the scale in the same way.
  for (u8 mode : {u8(0), u8(1)}) {
    cGeometryJoint g;
    hold(g, local, mode, 1, 1);
    g.setAttachModel(m);
    KxPropertyList list;
    // The entries act on g itself, so writing the property below changes the local box that g
    // holds.
    g.registerProperties(&list);
    KxProperty* e = list.findProperty("WorldGeometry[OBB]");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_SAVE);
    KxOBB given;
    given.coord = KxMatrix::IDENTITY;
    given.coord.m[3][0] = 7;
    given.coord.m[3][1] = -2;
    given.coord.m[3][2] = 5;
    // Divided by the scale (2, 3, 4) this gives the local extent (1, 2, 3) expected at the end.
    given.extent = KxVector3(2, 6, 12);
    e->setOBB(given);
    const KxOBB back = e->getOBB();
    // Row 3 holds the translation, so the loop covers the position as well as the three axes.
    for (int r = 0; r < 4; ++r) expectNear(rowOf(back.coord, r), rowOf(given.coord, r), "row");
    expectNear(back.extent, given.extent, "extent");
    expectNear(static_cast<KxGeomOBB*>(g.getGeometry())->mOBB.extent, KxVector3(1, 2, 3), "the local extent");
  }
}

TEST_F(GeometryJointTest, ASweptSphereSweepsFromThePreviousEndAndResets) {
  uModel* m = addModel({0, 0, 0});
  gameFrame();
  KxGeomLineSweptSphere local;
  local.mCapsule = {KxVector3(), KxVector3(), 0.5f};
  cGeometryJoint g;
  hold(g, local, 2, 1, 1);
  g.setAttachModel(m);
  const KxVector3 a(0, 0, 0), b(4, 0, 0);
  // Each update() starts the sweep where the last one ended. The second call therefore puts the
  // start at A as well, whatever the first one began from.
  g.update();
  g.update();  // both ends at A
  m->mPos = b;
  gameFrame();
  g.update();
  const auto* world = static_cast<KxGeomLineSweptSphere*>(g.getAttachGeometry());
  ASSERT_NE(world, nullptr);
  expectNear(world->mCapsule.p0, a, "from A");
  expectNear(world->mCapsule.p1, b, "to B");
  // The box covers the whole sweep and not just the end: x runs from 0 - 0.5 to 4 + 0.5, while y
  // and z reach only the radius.
  EXPECT_EQ(g.GeometryAABB.minpos, KxVector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(g.GeometryAABB.maxpos, KxVector3(4.5f, 0.5f, 0.5f));
  // The reset moves the start onto the current end and writes the world shape at once, with no
  // update() between. The next sweep then begins at B and does not reach back to A.
  g.resetSweep();
  expectNear(world->mCapsule.p0, b, "a sphere at B");
  expectNear(world->mCapsule.p1, b, "a sphere at B");
  expectNear(g.mBeforeAttachPos0, b, "the previous end");
  // The sphere property shows the end point.
  KxPropertyList list;
  g.registerProperties(&list);
  ASSERT_NE(list.findProperty("WorldGeometry[SweptSphere]"), nullptr);
  EXPECT_EQ(list.findProperty("WorldGeometry[SweptSphere]")->getSphere().x, 4.0f);
}

TEST_F(GeometryJointTest, ActivatingRefreshesTheWorldCopyAtOnce) {
  uModel* m = addModel({6, 0, 0});
  gameFrame();
  KxGeomSphere local;
  local.mSphere = {0, 1, 0, 1};
  cGeometryJoint g;
  hold(g, local, 1, 1, 1);
  g.setAttachModel(m);
  // An inactive geometry skips update(), so its world copy still has x = 0 although the unit
  // stands at 6.
  g.setActive(false);
  g.update();
  EXPECT_EQ(static_cast<KxGeomSphere*>(g.getAttachGeometry())->mSphere.x, 0.0f) << "no update while inactive";
  // No update() follows, so the new position has to come from the activation itself.
  g.setActive(true);
  EXPECT_EQ(static_cast<KxGeomSphere*>(g.getAttachGeometry())->mSphere.x, 6.0f);
  expectNear(g.getWorldCenter(), KxVector3(6, 1, 0), "world centre");
  // The setter goes back through the joint matrix: world (6, 5, 0) seen from joint 1 at (6, 0, 0)
  // is the local centre (0, 5, 0).
  g.setWorldCenter({6, 5, 0});
  EXPECT_EQ(static_cast<KxGeomSphere*>(g.getGeometry())->mSphere.y, 5.0f);
}

TEST_F(GeometryJointTest, ADeletedModelReadsAsNoModel) {
  uModel* m = addModel({6, 0, 0});
  gameFrame();
  KxGeomSphere local;
  local.mSphere = {0, 1, 0, 1};
  cGeometryJoint g;
  hold(g, local, 1, 1, 1);
  g.setAttachModel(m);
  EXPECT_EQ(g.getWorldSphere().x, 6.0f);
  m->kill();
  // After these frames the unit is deleted and m dangles, so the geometry has to notice by itself
  // that its model is gone.
  for (int f = 0; f < 4; ++f) gameFrame();
  EXPECT_EQ(g.getAttachModel(), nullptr);
  EXPECT_EQ(g.getWorldSphere().x, 0.0f) << "the local shape";
  // Nothing is checked right after this call; it has to run through without touching the deleted
  // unit.
  g.update();
  EXPECT_EQ(g.getJointMatrix(1), KxMatrix::IDENTITY);
}

TEST_F(GeometryJointTest, AScaleOfZeroLeavesRadiusAndExtent) {
  uModel* m = addModel({0, 0, 0});
  m->mScale = {0, 0, 0};
  gameFrame();
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0, 2};
  cGeometryJoint s;
  hold(s, sphere, 0, 1, 1);
  s.setAttachModel(m);
  // The world radius 3 would have to be divided by a scale of 0, so the local radius keeps its old
  // value of 2.
  s.setWorldSphere({1, 0, 0, 3});
  EXPECT_EQ(static_cast<KxGeomSphere*>(s.getGeometry())->mSphere.r, 2.0f);

  // No frame follows this change, so the setter has to read the scale from the unit directly. The
  // extent (4, 5, 8) becomes 4 / 2 = 2 and 8 / 4 = 2, while y keeps its 1.
  m->mScale = {2, 0, 4};
  KxGeomOBB box;
  box.mOBB.coord = KxMatrix::IDENTITY;
  box.mOBB.extent = KxVector3(1, 1, 1);
  cGeometryJoint b;
  hold(b, box, 1, 1, 1);
  b.setAttachModel(m);
  KxOBB given = box.mOBB;
  given.extent = KxVector3(4, 5, 8);
  b.setWorldOBB(given);
  EXPECT_EQ(static_cast<KxGeomOBB*>(b.getGeometry())->mOBB.extent, KxVector3(2, 1, 2)) << "the 0 axis is left";
}

TEST_F(GeometryJointTest, AReferencedGeometryGetsItsWorldCopy) {
  uModel* m = addModel({2, 0, 0});
  gameFrame();
  KxGeomCapsule shared;
  shared.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 1, 0), 0.5f};
  cGeometryJoint g;
  // Without SET_COPY the geometry only refers to the shape and does not own it, so the shape has
  // to outlive it; being declared first, it is destroyed last.
  g.setGeometry(&shared, 0);
  EXPECT_FALSE(g.LocalAllocate);
  ASSERT_NE(g.getAttachGeometry(), nullptr);
  EXPECT_EQ(g.getAttachGeometry()->getDTI(), &KxGeomCapsule::DTI);
  g.mAttachMode = 1;
  g.mJointNo[0] = g.mJointNo[1] = 1;
  g.setAttachModel(m);
  // The world copy belongs to g, so update() can move it by joint 1 at (2, 0, 0) while others go
  // on using the shared shape.
  g.update();
  const KxCapsule& w = static_cast<KxGeomCapsule*>(g.getAttachGeometry())->mCapsule;
  EXPECT_EQ(w.p0, KxVector3(2, 0, 0));
  EXPECT_EQ(w.p1, KxVector3(2, 1, 0));
  EXPECT_EQ(shared.mCapsule.p0, KxVector3(0, 0, 0)) << "the shared shape stays local";
}

TEST_F(GeometryJointTest, ThePropertiesComeInTheirOrderWithTheFreeObjectShown) {
  cGeometryJoint g;
  g.setGeometryType(KX_GEOM_SPHERE);
  // Setting the class also creates the free object, whose own entries, such as mScrType, then
  // appear in the list.
  g.setFreeObjectClass(&nCollision::cScrCommonFilter::DTI);
  ASSERT_NE(g.getFreeObject(), nullptr);
  KxPropertyList list;
  g.registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) names.push_back(e->getName());
  // The order is that of registration. The name Type occurs twice and the first entry ends in a
  // space, so a lookup by name has to match exactly and cannot tell the two Type entries apart.
  EXPECT_EQ(names, (std::vector<std::string>{"ID ", "Type", "mAttachMode", "mJointNo", "WorldGeometry[Sphere]",
                                             "WorldCenter", "Free0", "Free1", "Free2", "Free3", "mpFreeObject",
                                             "Type", "Active", "LocalAllocate", "GeometryAABB", "Geometry",
                                             "mAttachModeIO", "mpAttachGeometry", "mBeforeAttachPos0", "Attach",
                                             "Joint0", "Joint1", "mScrType", "ScrGroup", "ScrGroup(Index)"}));
  EXPECT_EQ(list.findProperty("WorldCenter")->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_FILE | KX_PROP_NO_SAVE);
  EXPECT_EQ(list.findProperty("mScrType")->getFlags(), KX_PROP_NO_FILE | KX_PROP_NO_SAVE);
  EXPECT_EQ(list.findProperty("Geometry")->getFlags(), KX_PROP_ACCESSOR);
  // The same class keeps the free object; another replaces it.
  KxObject* kept = g.getFreeObject();
  g.setFreeObjectClass(&nCollision::cScrCommonFilter::DTI);
  EXPECT_EQ(g.getFreeObject(), kept);
  g.setFreeObjectClass(nullptr);
  EXPECT_EQ(g.getFreeObject(), nullptr);
  // A geometry it does not own flags the type entry.
  KxGeomSphere other;
  g.setGeometry(&other, 0);
  KxPropertyList flagged;
  g.registerProperties(&flagged);
  // The entry is fetched by index because its name is not unique; index 1 comes right after the
  // id.
  EXPECT_EQ(flagged.getProperty(1)->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_SAVE | KX_PROP_NO_TABLE);
}

TEST_F(GeometryJointTest, CopyFromTakesTheAttachmentAndOptionallyTheFreeParts) {
  uModel* m = addModel({0, 0, 0});
  gameFrame();
  cGeometryJoint a;
  a.setGeometryType(KX_GEOM_OBB);
  a.mAttachMode = 2;
  a.mJointNo[0] = 1;
  a.mJointNo[1] = 2;
  // The default is true, so only false can show that the copy takes the value.
  a.mUseModelScale = false;
  a.Free2 = 9;
  a.setAttachModel(m);
  a.setFreeObjectClass(&nCollision::cScrCommonFilter::DTI);
  static_cast<nCollision::cScrCommonFilter*>(a.getFreeObject())->mScrType = 0x33;
  cGeometryJoint b;
  // The first flag governs the free words and the second the free object. Here Free2 stays 0 while
  // the filter is copied; the later call with the flags swapped brings the 9.
  b.copyFrom(&a, false, true);
  EXPECT_EQ(b.mAttachMode, 2);
  EXPECT_EQ(b.mJointNo[1], 2u);
  EXPECT_FALSE(b.mUseModelScale);
  EXPECT_EQ(b.Free2, 0u);
  EXPECT_EQ(b.getAttachModel(), m);
  ASSERT_NE(b.getGeometry(), nullptr);
  // Each geometry owns its shape, so the copy needs a second instance, and the same holds for the
  // free object below.
  EXPECT_NE(b.getGeometry(), a.getGeometry());
  ASSERT_NE(b.getAttachGeometry(), nullptr);
  // The world copy has to be of the same class as the copied shape, since update() writes the
  // placed shape into it.
  EXPECT_EQ(b.getAttachGeometry()->getDTI(), &KxGeomOBB::DTI);
  auto* free = kxCast<nCollision::cScrCommonFilter>(b.getFreeObject());
  ASSERT_NE(free, nullptr);
  EXPECT_NE(b.getFreeObject(), a.getFreeObject());
  EXPECT_EQ(free->mScrType, 0x33u);
  b.copyFrom(&a, true, false);
  EXPECT_EQ(b.Free2, 9u);
}

TEST_F(GeometryJointTest, AnObjectFileKeepsOnlyTheStoredValues) {
  uModel* m = addModel({0, 0, 0});
  gameFrame();
  KxGeomSphere local;
  local.mSphere = {1, 2, 3, 0.5f};
  cGeometryJoint g;
  hold(g, local, 3, 1, 2);
  g.setAttachModel(m);
  g.Free3 = 8;
  // This and the next value differ from their defaults, so finding the defaults again after
  // loading proves that neither was stored.
  g.mUseModelScale = false;
  g.mBeforeAttachPos0 = KxVector3(5, 5, 5);
  const std::unique_ptr<cGeometryJoint> back = kxtest::throughObjectFile(g);
  ASSERT_TRUE(back);
  ASSERT_NE(back->getGeometry(), nullptr);
  // A loaded shape belongs to the geometry that read it, as no one else holds it.
  EXPECT_TRUE(back->LocalAllocate);
  EXPECT_EQ(static_cast<KxGeomSphere*>(back->getGeometry())->mSphere.z, 3.0f);
  ASSERT_NE(back->getAttachGeometry(), nullptr) << "the adopted geometry's world copy";
  EXPECT_EQ(back->mAttachMode, 3);
  EXPECT_EQ(back->mJointNo[1], 2u);
  EXPECT_EQ(back->Free3, 8u);
  EXPECT_TRUE(back->mUseModelScale) << "not stored";
  EXPECT_EQ(back->mBeforeAttachPos0, KxVector3()) << "display only";
  // The link to the unit is not part of the file, so a loaded geometry has no model until
  // setAttachModel() is called.
  EXPECT_EQ(back->getAttachModel(), nullptr);
}
