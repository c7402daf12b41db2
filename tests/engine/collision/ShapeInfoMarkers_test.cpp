// The point, line, panel and global zone shapes, and every shape class's
// property list and object files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using namespace nZone;

// Exact by default; checks that follow a rotation or a normalisation pass a tolerance to absorb
// rounding.
void expectVec(const KxVector3& got, const KxVector3& want, f32 tol = 0) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The raw bytes serve as a fingerprint of a shape: tests below compare records instead of fields,
// which works for every class without knowing its layout.
std::string recordOf(ShapeInfoBase& shape) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    shape.writeBinary(&w);
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Passes on readBinary's own verdict, so callers can check refusal and then look at the shape for
// changes.
bool readRecord(ShapeInfoBase& shape, const std::string& bytes) {
  std::string copy = bytes;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return shape.readBinary(&r);
}

// ---- point ----

TEST(ZonePoint, ToleranceBoxAndContact) {
  ShapeInfoPoint point;
  EXPECT_EQ(point.getShapeType(), 7u);
  // The point has a small hit tolerance: 0.0001 away still counts and 0.001 does not.
  EXPECT_TRUE(point.isHitPoint({0.0001f, 0, 0}));
  EXPECT_FALSE(point.isHitPoint({0.001f, 0, 0}));
  // The box reaches 1 unit to each side, far beyond the hit tolerance, so being inside the box
  // does not mean hitting the point.
  const KxAABB box = point.getAABB();
  expectVec(box.minpos, {-1, -1, -1});
  expectVec(box.maxpos, {1, 1, 1});
  EXPECT_TRUE(point.isEnableAABB());
  EXPECT_FALSE(point.isEnableBoundingSphere());
  EXPECT_EQ(point.getBoundingSphere().r, 50.0f);
  KxGeomContact r;
  // The offset (0, 3, 4) has length 5, and dividing by it gives the normal (0, 0.6, 0.8), which
  // points from the shape towards the query. The contact is filled in even though the answer is a
  // miss, so mHit or the return value must decide.
  EXPECT_FALSE(point.isHitContactPoint({0, 3, 4}, &r));
  expectVec(r.mPos, {0, 0, 0});
  expectVec(r.mNormal, {0, 0.6f, 0.8f}, 1e-6f);
  EXPECT_FLOAT_EQ(r.mDistance, 5);
  EXPECT_FALSE(r.mHit);
  EXPECT_TRUE(point.isHitContactPoint({0, 0, 0}, &r));
  EXPECT_TRUE(point.isHitLineSegment({{-1, 0, 0}, {1, 0, 0}}));
  // The point lies on the box's corner, so the box limits are inclusive.
  EXPECT_TRUE(point.isHitAABB({{0, 0, 0}, {1, 1, 1}}));
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0.5f, 1};
  EXPECT_TRUE(point.isHitGeometry(&sphere));
  // A turn leaves a point at the origin where it is, so the centre after the next call is just the
  // translation.
  point.rotate(ShapeInfoBase::getEulerMatrix({1, 1, 1}));
  point.transformEuler({0, 0, 0}, {1, 2, 3});
  expectVec(point.getCenterPos(), {1, 2, 3});
  EXPECT_EQ(point.getDecayRate({1, 2, 3}), 0.0f);
}

// ---- line ----

TEST(ZoneLine, DefaultLine) {
  // The default line runs along x from -50 to 50.
  ShapeInfoLine line;
  EXPECT_EQ(line.getShapeType(), 8u);
  expectVec(line.getCenterPos(), {0, 0, 0});
  EXPECT_TRUE(line.isHitPoint({10, 0, 0}));
  EXPECT_FALSE(line.isHitPoint({10, 0.01f, 0}));
  EXPECT_TRUE(line.isHitLineSegment({{0, -5, 0}, {0, 5, 0}}));
  // This segment passes one unit away in z; crossing in the x-y view alone is not a hit.
  EXPECT_FALSE(line.isHitLineSegment({{0, -5, 1}, {0, 5, 1}}));
  EXPECT_TRUE(line.isHitAABB({{-1, -1, -1}, {1, 1, 1}}));
  const KxSphere bound = line.getBoundingSphere();
  EXPECT_EQ(bound.r, 50.0f);
  KxGeomContact r;
  // The nearest point is clamped to the segment: a query at x 60 gives the end at x 50, hence
  // distance 10 and a normal along +x.
  EXPECT_FALSE(line.isHitContactPoint({60, 0, 0}, &r));
  expectVec(r.mPos, {50, 0, 0});
  expectVec(r.mNormal, {1, 0, 0});
  EXPECT_EQ(r.mDistance, 10.0f);
  // A quarter turn about y takes +x to -z, so the end at x 50 goes to z -50 and the other end to z
  // 50.
  line.rotateEuler({0, KX_HALF_PI, 0});
  expectVec(line.mP0, {0, 0, 50}, 1e-4f);
  expectVec(line.mP1, {0, 0, -50}, 1e-4f);
  EXPECT_EQ(line.getDecayRate({0, 0, 0}), 0.0f);
}

// ---- panel ----

TEST(ZonePanel, EventsThroughThePropertyList) {
  ShapeInfoPanel panel;
  expectVec(panel.getCenterPos(), {0, 0, 0});
  KxPropertyList list;
  panel.registerProperties(&list);
  KxProperty* reverse = list.findProperty("Direction reversal");
  KxProperty* shift = list.findProperty("Shift Diagonal");
  ASSERT_NE(reverse, nullptr);
  ASSERT_NE(shift, nullptr);
  EXPECT_EQ(reverse->getFlags(), 0xa);
  // Reversal exchanges vertices 1 and 3 and keeps the corners themselves. Doing it twice restores
  // the start, which the second call below relies on before the diagonal is shifted.
  reverse->callEvent();
  expectVec(panel.mVertex[1], {-50, 0, 50});
  expectVec(panel.mVertex[3], {50, 0, -50});
  reverse->callEvent();
  // Each corner moves on by one slot: the old vertex 3 becomes vertex 0, the old 0 becomes 1, and
  // so on. The outline stays, but the V1-V3 diagonal now joins the other pair of corners.
  shift->callEvent();
  expectVec(panel.mVertex[0], {-50, 0, 50});
  expectVec(panel.mVertex[1], {50, 0, 50});
  expectVec(panel.mVertex[2], {50, 0, -50});
  expectVec(panel.mVertex[3], {-50, 0, -50});
  expectVec(panel.getCenterPos(), {0, 0, 0});
}

TEST(ZonePanel, TrianglesOverTheDiagonal) {
  ShapeInfoPanel panel;
  // With vertex 0 raised to 40, the fold lies along x + z = 0. The point (25, 25) is halfway from
  // the fold to that corner, so the surface there is at height 20; on the other side it stays at
  // 0.
  panel.mVertex[0].y = 40;  // bent along V1-V3
  EXPECT_TRUE(panel.isHitPoint({-25, 0, -25}));    // triangle B, flat
  EXPECT_TRUE(panel.isHitPoint({25, 20, 25}));     // triangle A, halfway up
  EXPECT_FALSE(panel.isHitPoint({25, 0, 25}));     // below it
  EXPECT_TRUE(panel.isHitLineSegment({{25, 0, 25}, {25, 40, 25}}));
  EXPECT_FALSE(panel.isHitLineSegment({{60, -5, 0}, {60, 5, 0}}));
  KxGeomSphere sphere;
  // The centre is 3 above the flat triangle, within the radius of 5.
  sphere.mSphere = {-25, 3, -25, 5};
  EXPECT_TRUE(panel.isHitGeometry(&sphere));
  KxGeomContact r;
  EXPECT_FALSE(panel.isHitContactPoint({-25, 10, -25}, &r));
  expectVec(r.mPos, {-25, 0, -25}, 1e-4f);
  EXPECT_NEAR(r.mDistance, 10, 1e-4f);
  EXPECT_TRUE(panel.isHitContactPoint({-25, 0, -25}, &r));
  const KxAABB box = panel.getAABB();
  expectVec(box.maxpos, {50, 40, 50});
  // Half a turn about y negates x and z and keeps the height; the tolerance covers the rounding of
  // pi.
  panel.rotate(ShapeInfoBase::getEulerMatrix({0, KX_PI, 0}));
  expectVec(panel.mVertex[0], {-50, 40, -50}, 1e-4f);
  EXPECT_EQ(panel.getDecayRate({0, 0, 0}), 0.0f);
}

// ---- global ----

TEST(ZoneGlobal, HoldsEverythingAndWeighsNothing) {
  ShapeInfoGlobal global;
  EXPECT_EQ(global.getShapeType(), 11u);
  for (const KxVector3& p : {KxVector3(0, 0, 0), KxVector3(1e6f, -1e6f, 3)}) {
    EXPECT_TRUE(global.isHitPoint(p));
    EXPECT_EQ(global.getDecayRate(p), 0.0f);
    // The contact simply echoes the query point at distance 0. Its normal is zero, so it gives no
    // direction to push along.
    KxGeomContact r;
    EXPECT_TRUE(global.isHitContactPoint(p, &r));
    expectVec(r.mPos, p);
    expectVec(r.mNormal, {});
    EXPECT_EQ(r.mDistance, 0.0f);
    EXPECT_TRUE(r.mHit);
  }
  EXPECT_TRUE(global.isHitLineSegment({}));
  // Even a null geometry counts as a hit, so the answer cannot depend on the argument.
  EXPECT_TRUE(global.isHitGeometry(nullptr));
  EXPECT_TRUE(global.isHitAABB({}));
  EXPECT_FALSE(global.isEnableAABB());
  EXPECT_FALSE(global.isEnableBoundingSphere());
  // Moves have no effect, and the centre stays at the origin.
  global.setCenterPos({5, 5, 5});
  global.transformEuler({1, 2, 3}, {4, 5, 6});
  expectVec(global.getCenterPos(), {0, 0, 0});
  EXPECT_EQ(recordOf(global).size(), size_t(ShapeRecord::SIZE));
}

// ---- every class: properties and object files ----

struct ClassCase {
  const char* name;
  // Gives a fresh default shape on each call, so no test sees another's edits.
  std::function<std::unique_ptr<ShapeInfoBase>()> make;
  // Name, type and flags, in the order of registration.
  std::vector<std::tuple<const char*, u16, u16>> own;  // after the base's three
  // Size in bytes of the whole record with its 5-byte header: the line's two points take 16 bytes
  // each, so 5 + 2 * 16 = 37, and the panel's four give 69.
  u32 recordSize;
};

// The table is built on the first call and kept, so the returned reference stays valid. A new
// shape class needs a row here to be covered by the tests below.
const std::vector<ClassCase>& classes() {
  static const std::vector<ClassCase> all = {
      {"area", [] { return std::make_unique<ShapeInfoArea>(); },
       {{"mVertex", KX_PROP_VECTOR3, 0xa0}, {"mBottom", KX_PROP_F32, 0x80}, {"mHeight", KX_PROP_F32, 0x80},
        {"mConcaveCrossPos", KX_PROP_VECTOR3, 1}, {"mFlgConvex", KX_PROP_BOOL, 1}, {"mConcaveStatus", KX_PROP_U32, 1}},
       98},
      {"box", [] { return std::make_unique<ShapeInfoAABB>(); },
       {{"mIsEnableExtendedDecay", KX_PROP_BOOL, 0}, {"mDecayX", KX_PROP_F32, 2}, {"mDecayY", KX_PROP_F32, 0},
        {"mDecayZ", KX_PROP_F32, 0}, {"std::minpos", KX_PROP_VECTOR3, 0x82}, {"std::maxpos", KX_PROP_VECTOR3, 0x82},
        {"v000", KX_PROP_VECTOR3, 0x82}, {"v100", KX_PROP_VECTOR3, 0x82}, {"v010", KX_PROP_VECTOR3, 0x82},
        {"v110", KX_PROP_VECTOR3, 0x82}, {"v001", KX_PROP_VECTOR3, 0x82}, {"v101", KX_PROP_VECTOR3, 0x82},
        {"v011", KX_PROP_VECTOR3, 0x82}, {"v111", KX_PROP_VECTOR3, 0x82}, {"mAABB", KX_PROP_AABB, 0}},
       46},
      {"oriented box", [] { return std::make_unique<ShapeInfoOBB>(); },
       {{"mIsEnableExtendedDecay", KX_PROP_BOOL, 0}, {"mDecayX", KX_PROP_F32, 2}, {"mDecayY", KX_PROP_F32, 0},
        {"mDecayZ", KX_PROP_F32, 0}, {"Height", KX_PROP_F32, 0x82}, {"mOBB.extent", KX_PROP_VECTOR3, 0},
        {"mOBB.coord", KX_PROP_MATRIX44, 0}, {"mOBB", KX_PROP_OBB, 2}},
       94},
      {"sphere", [] { return std::make_unique<ShapeInfoSphere>(); }, {{"mSphere", KX_PROP_SPHERE, 0}}, 21},
      {"capsule", [] { return std::make_unique<ShapeInfoCapsule>(); },
       {{"Position0", KX_PROP_VECTOR3, 2}, {"Position1", KX_PROP_VECTOR3, 2}, {"Radius", KX_PROP_F32, 2},
        {"mCapsule", KX_PROP_CAPSULE, 0}},
       53},
      {"cylinder", [] { return std::make_unique<ShapeInfoCylinder>(); },
       {{"Position0", KX_PROP_VECTOR3, 2}, {"Position1", KX_PROP_VECTOR3, 2}, {"Radius", KX_PROP_F32, 2},
        {"mCylinder", KX_PROP_CYLINDER, 0}},
       53},
      {"cone", [] { return std::make_unique<ShapeInfoCone>(); },
       {{"mPos", KX_PROP_VECTOR3, 0}, {"mHeight", KX_PROP_F32, 0x80}, {"mTopRadius", KX_PROP_F32, 0},
        {"mBottomRadius", KX_PROP_F32, 0}},
       33},
      {"point", [] { return std::make_unique<ShapeInfoPoint>(); }, {{"mPos", KX_PROP_VECTOR3, 0}}, 21},
      {"line", [] { return std::make_unique<ShapeInfoLine>(); },
       {{"Position0", KX_PROP_VECTOR3, 0}, {"Position1", KX_PROP_VECTOR3, 0}}, 37},
      {"panel", [] { return std::make_unique<ShapeInfoPanel>(); },
       {{"Direction reversal", KX_PROP_EVENT, 0xa}, {"mVertex", KX_PROP_VECTOR3, 0x20},
        {"Shift Diagonal", KX_PROP_EVENT, 0xa}},
       69},
      {"global", [] { return std::make_unique<ShapeInfoGlobal>(); }, {}, 5},
  };
  return all;
}

TEST(ZoneShapeClasses, PropertyListsFollowTheBase) {
  for (const ClassCase& c : classes()) {
    SCOPED_TRACE(c.name);
    auto s = c.make();
    KxPropertyList list;
    s->registerProperties(&list);
    ASSERT_EQ(list.getCount(), 3 + c.own.size());
    // Index 3 counts from zero, so it is the first entry after the base's three. The global shape
    // has none of its own; its inner loop does not run and the pointer goes unused.
    KxProperty* p = list.getProperty(3);
    for (const auto& [name, type, flags] : c.own) {
      ASSERT_NE(p, nullptr);
      EXPECT_STREQ(p->getName(), name);
      EXPECT_EQ(p->getType(), type) << name;
      EXPECT_EQ(p->getFlags(), flags) << name;
      p = p->getNewer();
    }
    EXPECT_EQ(recordOf(*s).size(), size_t(c.recordSize));
  }
}

// Every record reads back as written; one cut short is refused and changes nothing.
TEST(ZoneShapeClasses, RecordsReadBackWholeOrNotAtAll) {
  for (const ClassCase& c : classes()) {
    SCOPED_TRACE(c.name);
    auto s = c.make();
    s->mDecay = 0.25f;
    s->mIsNativeData = true;
    // Turns and moves the shape off its defaults first; a field the record failed to carry would
    // otherwise come back right by accident. The global shape ignores the move.
    s->transformEuler({0.4f, 0.3f, 0.2f}, {5, -6, 7});
    const std::string b = recordOf(*s);
    auto back = c.make();
    ASSERT_TRUE(readRecord(*back, b));
    EXPECT_EQ(recordOf(*back), b);
    EXPECT_TRUE(back->mIsNativeData);
    // Every cut is tried, from no bytes to one short of the end, so a reader that assigned fields
    // as it went would be caught at some length.
    for (size_t n = 0; n < b.size(); ++n) {
      auto cut = c.make();
      const std::string before = recordOf(*cut);
      EXPECT_FALSE(readRecord(*cut, b.substr(0, n))) << n;
      EXPECT_EQ(recordOf(*cut), before) << n;
    }
  }
  ShapeInfoPanel panel;
  panel.mVertex[2] = {1, 2, 3};
  const std::string b = recordOf(panel);
  f32 z;
  // Vertices are 16 bytes apart, so the z of vertex 2 is 2 * 16 + 8 = 40 bytes past the first.
  // memcpy is used because the 5-byte header leaves floats at unaligned places.
  std::memcpy(&z, b.data() + PanelRecord::VERTEX + 2 * 16 + 8, 4);
  EXPECT_EQ(z, 3.0f);
  ShapeInfoLine line;
  const std::string l = recordOf(line);
  // The variable is reused for the first component of P1, its x, which is 50 by default.
  std::memcpy(&z, l.data() + LineRecord::P1, 4);
  EXPECT_EQ(z, 50.0f);
}

// Answers that tell two shapes of one class apart.
std::vector<f32> answersOf(const ShapeInfoBase& s) {
  std::vector<f32> out;
  const KxVector3 c = s.getCenterPos();
  const KxAABB box = s.getAABB();
  for (f32 v : {c.x, c.y, c.z, box.minpos.x, box.minpos.y, box.minpos.z, box.maxpos.x, box.maxpos.y, box.maxpos.z})
    out.push_back(v);
  for (int i = 0; i < 27; ++i) {
    // A 3 by 3 by 3 grid about the centre, with a different step per axis so that mixed-up axes
    // show. For i = 5 the factors are 1, 0 and -1, giving the offset (17, 0, -29); i = 13 is the
    // centre itself.
    const KxVector3 p = c + KxVector3(f32(i % 3 - 1) * 17, f32(i / 3 % 3 - 1) * 23, f32(i / 9 - 1) * 29);
    out.push_back(s.isHitPoint(p) ? 1.0f : 0.0f);
    out.push_back(s.getDecayRate(p));
    KxGeomContact r;
    // The return value is dropped because the hit is recorded above; the distance is wanted for
    // misses too.
    s.isHitContactPoint(p, &r);
    out.push_back(r.mDistance);
  }
  return out;
}

// One shape of every class edited through its property list, written and read
// as XFS and XML object files, as the zone editor keeps them.
TEST(ZoneShapeClasses, EditedShapesSurviveObjectFiles) {
  KxTestFileRoot root;
  for (const ClassCase& c : classes()) {
    SCOPED_TRACE(c.name);
    auto s = c.make();
    {
      // The list lives only in this block, so it is gone before the shape is turned and written.
      KxPropertyList list;
      s->registerProperties(&list);
      // These three belong to the base and exist for every class, so they are used without a
      // check. The lookups below return null for classes that lack the property.
      list.findProperty("mDecay")->setF32(0.5f);
      list.findProperty("mIsNativeData")->setBool(true);
      list.findProperty("CenterPos")->setVector3({7, 11, -13});
      if (KxProperty* p = list.findProperty("v111")) p->setVector3({40, 80, 30});
      if (KxProperty* p = list.findProperty("Height")) p->setF32(60);
      if (KxProperty* p = list.findProperty("mHeight")) p->setF32(45);
      if (KxProperty* p = list.findProperty("mIsEnableExtendedDecay")) p->setBool(true);
      if (KxProperty* p = list.findProperty("mDecayY")) p->setF32(0.75f);
      if (KxProperty* p = list.findProperty("mTopRadius")) p->setF32(30);
      if (KxProperty* p = list.findProperty("Position1")) p->setVector3({20, 40, 5});
      // Both events run before the vertex edit, so the new position lands in slot 2 of the
      // reordered panel and is not moved on afterwards.
      if (KxProperty* p = list.findProperty("Direction reversal")) p->callEvent();
      if (KxProperty* p = list.findProperty("Shift Diagonal")) p->callEvent();
      if (KxProperty* p = list.findProperty("mVertex")) {
        // mVertex is an array property; the index selects the element that the next set call
        // writes.
        p->setIndex(2);
        p->setVector3({-30, 5, -45});
      }
      if (KxProperty* p = list.findProperty("mSphere")) p->setSphere({1, 2, 3, 33});
    }
    s->rotateEuler({0.3f, 0.6f, 0.2f});
    // Taken after the last edit, as the reference for both file formats.
    const std::string want = recordOf(*s);
    const std::vector<f32> wantAnswers = answersOf(*s);
    const std::string xfs = root.at(std::string(c.name) + ".xfs"), xml = root.at(std::string(c.name) + ".xml");
    {
      // Each save and load has its own block. Leaving it destroys the serializer, then the stream,
      // then the file, so the file is closed before it is opened again for reading.
      KxFile file(xfs.c_str(), KxFile::WRITE);
      KxFileStream stream(&file);
      KxSerializer ser;
      ASSERT_TRUE(ser.saveXfs(&stream, 1, s.get(), 0, nullptr));
    }
    {
      KxFile file(xml.c_str(), KxFile::WRITE);
      KxFileStream stream(&file);
      KxSerializer ser;
      ASSERT_TRUE(ser.saveXml(&stream, "Root", s.get(), 0, 0));
    }
    {
      KxFile file(xfs.c_str(), KxFile::READ);
      KxFileStream stream(&file);
      KxSerializer ser;
      auto back = c.make();
      // The loader fills the object it is given and returns that same pointer; a different result
      // would mean it failed or made its own object.
      ASSERT_EQ(ser.loadXfs(&stream, 1, back.get()), back.get());
      // The XFS form has to restore every float exactly, so both the bytes and the answers are
      // compared without tolerance.
      EXPECT_EQ(recordOf(*back), want);
      EXPECT_EQ(answersOf(*back), wantAnswers);
    }
    {
      KxFile file(xml.c_str(), KxFile::READ);
      KxFileStream stream(&file);
      KxSerializer ser;
      auto back = c.make();
      // The element name has to be the one used when saving.
      ASSERT_EQ(ser.loadXml(&stream, "Root", back.get(), 0, 0), back.get());
      // The text form keeps six decimals.
      const std::vector<f32> got = answersOf(*back);
      ASSERT_EQ(got.size(), wantAnswers.size());
      // Rounded inputs shift the derived answers slightly, hence the allowance of 0.001. The decay
      // of 0.5 fits in six decimals and is checked exactly below.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wantAnswers[i], 1e-3f) << i;
      EXPECT_TRUE(back->mIsNativeData);
      EXPECT_EQ(back->mDecay, 0.5f);
    }
  }
}

}  // namespace
