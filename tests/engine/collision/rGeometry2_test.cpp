// The world geometry files: the headers, files whose class references name
// another class, a group naming itself its members' parent, the unique-id
// table at its edges, the swept sphere collapsed in the binary form, the
// local position of mode 3 with scaled radii, and the sequence gate with a
// layer or page the model lacks.
#include "engine/collision/rGeometry2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/rGeometry3.h"
#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestFileRoot.h"

using nCollision::cGeometryJointGroup;
using Geometry = rGeometry2::cGeometry;
using Array = rGeometry2::cGeometryArray;

// Stands in for a resource in a file: entries of the resource's names that
// hold objects of any class.
class GeometryFileDecoy : public KxObject {
  KX_DECLARE_DTI(GeometryFileDecoy)
 public:
  // The decoy owns what it holds: the array deletes its entries and the destructor deletes ref.
  // Each object given to it must therefore have no other owner.
  GeometryFileDecoy() { array.setAutoDelete(true); }
  ~GeometryFileDecoy() override { delete ref; }
  // Registers a field only if its name is set, so the file contains just the entry a row asks for,
  // under the name the real resource would use.
  void registerProperties(KxPropertyList* list) override {
    if (refName) list->addField<KX_PROP_CLASSREF>(refName, this, &ref);
    if (arrayName) list->addField<KX_PROP_CLASS>(arrayName, this, &array);
  }
  const char* refName = nullptr;
  KxObject* ref = nullptr;
  const char* arrayName = nullptr;
  KxArray array;
};
KX_DEFINE_DTI_NAMED(GeometryFileDecoy, "GeometryFileDecoy", KxObject, 0);

namespace {

// The position is the end of what was written, so it gives the length of the file.
std::vector<u8> bytesOf(const KxMemoryStream& s) {
  const auto* p = static_cast<const u8*>(s.getBuffer());
  return std::vector<u8>(p, p + s.getPosition());
}

std::vector<u8> saved(cResource& r) {
  KxMemoryStream out;
  EXPECT_TRUE(r.save(&out));
  return bytesOf(out);
}

// The bytes are a private copy that ends with the call, so the resource may not point into them
// afterwards.
bool loaded(cResource& r, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// An array of one sphere on joint 2 in mode 2.
Array* sphereArray(f32 r) {
  // The caller owns the new array until it hands it to a resource or a decoy.
  auto* a = new Array;
  KxGeomSphere s;
  s.mSphere = {0, 0.1f, 0, r};
  // SET_COPY is needed because the sphere is a local that is gone on return. The expected 0 is the
  // index of the first element.
  EXPECT_EQ(a->addGeometry(&s, nCollision::cGeometry::SET_COPY), 0);
  a->getGeometryElement(0)->mAttachMode = 2;
  a->getGeometryElement(0)->mJointNo0 = 2;
  return a;
}

// Writes the eight header bytes, magic and then version, followed by the decoy as an object file.
// Passing the resource's class as the last argument makes the root appear as that class, so the
// load gets as far as the fields.
std::vector<u8> decoyFile(GeometryFileDecoy& d, const KxDTI* as, u32 magic, u32 version) {
  KxMemoryStream out;
  const u32 head[2] = {magic, version};
  out.write(head, sizeof head);
  KxSerializer s;
  EXPECT_TRUE(s.saveXfs(&out, 0, &d, KxSerializer::MODE_NORMAL, as));
  return bytesOf(out);
}

}  // namespace

TEST(Geometry2File, TheHeaderAndTheObjectFileAreChecked) {
  rGeometry2 good;
  good.setGeometryArray(sphereArray(0.5f));
  const std::vector<u8> file = saved(good);
  // The cases below cut and overwrite past the eight-byte header, so the file must have a body to
  // damage.
  ASSERT_GT(file.size(), 16u);
  EXPECT_EQ(file[0], 'g');
  EXPECT_EQ(file[3], '2');
  struct Row {
    const char* name;
    std::vector<u8> bytes;
    const KxDTI* as;
    bool ok;
  };
  std::vector<u8> offByOne = file;
  // Byte 4 is the lowest byte of the version, which follows the four magic bytes.
  offByOne[4] ^= 1;  // 201032100 is even: off by one
  std::vector<u8> broken = file;
  // Half the size plus 4 is beyond the header and short of the end for any file over 16 bytes, so
  // the cut falls in the object file.
  broken.resize(file.size() / 2 + 4);
  std::vector<u8> bodyless(file.begin(), file.begin() + 8);
  std::vector<u8> garbage = file;
  // Starts at byte 8, so magic and version stay valid and the failure has to come from the object
  // file itself.
  for (size_t i = 8; i < 24; ++i) garbage[i] = u8(0xA5);
  const Row rows[] = {
      {"as written", file, &rGeometry2::DTI, true},
      {"version off by one", offByOne, &rGeometry2::DTI, false},
      {"a geo2 read as geog", file, &rGeometry2Group::DTI, false},
      {"a geo2 read as geo3", file, &rGeometry3::DTI, false},
      {"a short header", std::vector<u8>(file.begin(), file.begin() + 5), &rGeometry2::DTI, false},
      {"the header alone", bodyless, &rGeometry2::DTI, false},
      {"a cut object file", broken, &rGeometry2::DTI, false},
      {"a broken object file head", garbage, &rGeometry2::DTI, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Made through the class record, so one loop can run resources of different classes; the test
    // deletes the instance at the end of the row.
    KxObject* made = row.as->newInstance();
    auto* r = kxCast<cResource>(made);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(loaded(*r, row.bytes), row.ok);
    // The cast gives null for the group and geo3 rows, which are judged by the result of the load
    // alone.
    if (auto* g = kxCast<rGeometry2>(r)) {
      EXPECT_EQ(g->getGeometryArray() != nullptr, row.ok) << "a failed read keeps nothing";
      if (row.ok) {
        EXPECT_EQ(g->getGeometryNum(), 1u);
        EXPECT_EQ(g->mMagic, rGeometry2::MAGIC);
        EXPECT_EQ(g->mVersion, rGeometry2::VERSION);
      }
    }
    delete made;
  }
  rGeometry2 empty;
  KxMemoryStream out;
  EXPECT_FALSE(empty.save(&out)) << "no array, no file";
}

TEST(Geometry2File, AClassReferenceOfAnotherClassFailsTheRead) {
  struct Row {
    const char* name;
    const KxDTI* as;
    u32 magic, version;
    const char* ref;
    const char* array;
    // Makes a new object for each row, because the decoy takes ownership of it.
    KxObject* (*make)();
    bool ok;
  };
  const Row rows[] = {
      {"a geo2 array as written", &rGeometry2::DTI, rGeometry2::MAGIC, rGeometry2::VERSION, "mpGeometry", nullptr,
       []() -> KxObject* { return sphereArray(0.5f); }, true},
      {"a geo2 with a plain node", &rGeometry2::DTI, rGeometry2::MAGIC, rGeometry2::VERSION, "mpGeometry", nullptr,
       []() -> KxObject* { return new nCollision::cCollisionNode; }, false},
      {"a geo2 with a joint group", &rGeometry2::DTI, rGeometry2::MAGIC, rGeometry2::VERSION, "mpGeometry", nullptr,
       []() -> KxObject* { return new cGeometryJointGroup; }, false},
      {"a geo2 array holding a joint geometry", &rGeometry2::DTI, rGeometry2::MAGIC, rGeometry2::VERSION,
       "mpGeometry", nullptr,
       []() -> KxObject* {
         Array* a = sphereArray(0.5f);
         // Pushed straight into the member array, past addGeometry(), so that the array holds an
         // object that is not one of its own elements.
         a->GeometryArray.push(new nCollision::cGeometryJoint);
         return a;
       },
       false},
      {"a geog holding a geo3", &rGeometry2Group::DTI, rGeometry2Group::MAGIC, rGeometry2Group::VERSION, nullptr,
       "mGeometryResourceArray", []() -> KxObject* { return new rGeometry3; }, false},
      {"a geog holding a geo2", &rGeometry2Group::DTI, rGeometry2Group::MAGIC, rGeometry2Group::VERSION, nullptr,
       "mGeometryResourceArray",
       []() -> KxObject* {
         auto* g = new rGeometry2;
         g->setGeometryArray(sphereArray(0.5f));
         return g;
       },
       true},
      {"a geog member's array holding a joint geometry", &rGeometry2Group::DTI, rGeometry2Group::MAGIC,
       rGeometry2Group::VERSION, nullptr, "mGeometryResourceArray",
       []() -> KxObject* {
         auto* g = new rGeometry2;
         Array* a = sphereArray(0.5f);
         // The wrong class sits two levels down, inside an otherwise good member, and must still
         // fail the load of the whole group.
         a->GeometryArray.push(new nCollision::cGeometryJoint);
         g->setGeometryArray(a);
         return g;
       },
       false},
      {"a geo3 holding a geo2 array", &rGeometry3::DTI, rGeometry3::MAGIC, rGeometry3::VERSION, nullptr,
       "mGroupArray", []() -> KxObject* { return sphereArray(0.5f); }, false},
      {"a geo3 holding a joint group", &rGeometry3::DTI, rGeometry3::MAGIC, rGeometry3::VERSION, nullptr,
       "mGroupArray", []() -> KxObject* { return new cGeometryJointGroup; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GeometryFileDecoy d;
    d.refName = row.ref;
    d.arrayName = row.array;
    // A row uses either the single reference or the array, as told by which name it sets.
    if (row.ref) d.ref = row.make();
    else d.array.push(row.make());
    const std::vector<u8> bytes = decoyFile(d, row.as, row.magic, row.version);
    KxObject* made = row.as->newInstance();
    auto* r = kxCast<cResource>(made);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(loaded(*r, bytes), row.ok);
    if (auto* g = kxCast<rGeometry2>(r)) {
      // A refused file leaves nothing behind: no array here, and no members or groups in the two
      // checks below.
      EXPECT_EQ(g->getGeometryArray() != nullptr, row.ok);
    }
    if (auto* g = kxCast<rGeometry2Group>(r)) {
      EXPECT_EQ(g->getGeometryResourceNum(), row.ok ? 1u : 0u);
    }
    if (auto* g = kxCast<rGeometry3>(r)) {
      EXPECT_EQ(g->getGroupNum(), row.ok ? 1u : 0u);
    }
    delete made;
  }
}

TEST(Geometry2File, AGroupOfThreeIsTheParentOfEachMember) {
  rGeometry2Group group;
  for (u32 i = 0; i < 3; ++i) {
    auto* member = new rGeometry2;
    Array* a = sphereArray(0.1f);
    // Member i gets i extra spheres besides the first, so the members hold 1, 2 and 3 geometries
    // and a change of order on reading would show.
    for (u32 k = 0; k < i; ++k) {
      KxGeomSphere s;
      s.mSphere = {0, 0, 0, 0.2f};
      a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
    }
    member->setGeometryArray(a);
    ASSERT_TRUE(group.addGeometryResource(member));
  }
  rGeometry2Group back;
  ASSERT_TRUE(loaded(back, saved(group)));
  ASSERT_EQ(back.getGeometryResourceNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    const rGeometry2* g = back.getGeometryResource(i);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->hasParentResource());
    // The parent has to be the group that was read, not the one that was saved.
    EXPECT_EQ(g->getParentResource(), &back);
    EXPECT_EQ(g->getGeometryNum(), i + 1);
  }
  // Index 3 is the member count, one past the last.
  EXPECT_EQ(back.getGeometryResource(3), nullptr);
  // A stand-alone geo2 has none.
  rGeometry2 alone;
  alone.setGeometryArray(sphereArray(0.1f));
  rGeometry2 aloneBack;
  ASSERT_TRUE(loaded(aloneBack, saved(alone)));
  EXPECT_FALSE(aloneBack.hasParentResource());
}

TEST(Geometry2File, AUniqueIdFindsItsGroupOnlyInsideBothCounts) {
  rGeometry3 file;
  // Set to a value that can be checked after the read, along with the table.
  file.mFlgEnableMotionSequence = true;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(file.addGroup(new cGeometryJointGroup));
  file.resizeUniqueIDTable(3);
  // The first argument is the group index and the second the id. The three calls make the table
  // {1, 2, 0}: id 0 leads to group 1, id 1 to the missing group 2 and id 2 to group 0.
  file.setUniqueIDTable(1, 0);
  file.setUniqueIDTable(2, 1);  // the group count: no group
  file.setUniqueIDTable(0, 2);
  rGeometry3 back;
  ASSERT_TRUE(loaded(back, saved(file)));
  EXPECT_TRUE(back.mFlgEnableMotionSequence);
  ASSERT_EQ(back.getGroupNum(), 2u);
  ASSERT_EQ(back.getUniqueIDTableNum(), 3u);
  const struct {
    u32 id;
    cGeometryJointGroup* group;
  } rows[] = {{0, back.getGroup(1)}, {1, nullptr}, {2, back.getGroup(0)}, {3, nullptr}, {0xFFFFFFFF, nullptr}};
  // Ids 0 and 2 find their groups. Id 1 is inside the table but its entry is not below the group
  // count; ids 3 and 0xFFFFFFFF are outside the table. Those three give null.
  for (const auto& row : rows) EXPECT_EQ(back.getGroupByUniqueID(row.id), row.group) << row.id;
  EXPECT_EQ(back.getGroup(2), nullptr);
}

TEST(Geometry2File, TheBinaryFormCollapsesASweptSphereAndKeepsTheAddons) {
  Array a;
  a.mFlgEnableSequence = true;
  a.mMotionListIndex = 3;
  a.mSequenceIndex = 1;
  a.mTargetSequenceBitIndex = 33;
  auto* filter = new nCollision::cScrCommonFilter;
  // The array's filter has type 6 and the element's has 9, so a mix-up of the two add-ons on
  // reading would be seen.
  filter->mScrType = 6;
  a.setAddonObject(filter);
  KxGeomLineSweptSphere swept;
  // The two ends differ in all three coordinates, so it is clear which of them the file keeps.
  swept.mCapsule = {KxVector3(1, 2, 3), KxVector3(4, 5, 6), 0.5f};
  ASSERT_EQ(a.addGeometry(&swept, nCollision::cGeometry::SET_COPY), 0);
  Geometry* e = a.getGeometryElement(0);
  e->mAttachMode = 1;
  e->mJointNo0 = 7;
  e->Scale = false;
  auto* own = new nCollision::cScrCommonFilter;
  own->mScrType = 9;
  e->setAddonObject(own);
  KxMemoryStream out;
  {
    // The writer lives in its own block and is flushed before the bytes are taken, since the
    // stream's position must cover everything written.
    KxStreamWriter w(&out);
    ASSERT_TRUE(a.writeBinary(&w, &out));
    w.flush();
  }
  std::vector<u8> bytes = bytesOf(out);
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  Array back;
  ASSERT_TRUE(back.readBinary(&r, &in));
  ASSERT_EQ(back.getGeometryNum(), 1u);
  const auto* g = static_cast<const KxGeomLineSweptSphere*>(back.getElementGeometry(0));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->mCapsule.p0, KxVector3(4, 5, 6)) << "both ends at the end point";
  EXPECT_EQ(g->mCapsule.p1, KxVector3(4, 5, 6));
  EXPECT_EQ(g->mCapsule.r, 0.5f);
  const Geometry* be = back.getGeometryElement(0);
  EXPECT_EQ(be->mAttachMode, 1);
  EXPECT_EQ(be->mJointNo0, 7);
  // The second joint number was not set above, so this is the value an untouched element carries
  // through the file.
  EXPECT_EQ(be->mJointNo1, 255);
  EXPECT_FALSE(be->Scale);
  auto* beOwn = kxCast<nCollision::cScrCommonFilter>(back.getElementAddonObject(0));
  ASSERT_NE(beOwn, nullptr);
  EXPECT_EQ(beOwn->mScrType, 9u);
  EXPECT_TRUE(back.mFlgEnableSequence);
  EXPECT_EQ(back.mMotionListIndex, 3);
  EXPECT_EQ(back.mSequenceIndex, 1);
  EXPECT_EQ(back.mTargetSequenceBitIndex, 33);
  auto* arrayOwn = kxCast<nCollision::cScrCommonFilter>(back.getAddonObject());
  ASSERT_NE(arrayOwn, nullptr);
  EXPECT_EQ(arrayOwn->mScrType, 6u);
  // There is one element, so index 1 is past the end and gives null.
  EXPECT_EQ(back.getElementAddonObject(1), nullptr);
  // An unknown add-on class fails the read.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    u32 v;
    std::memcpy(&v, &bytes[i], 4);
    if (v == nCollision::cScrCommonFilter::DTI.getId()) {
      const u32 unknown = 0x7A7A7A7A;
      std::memcpy(&bytes[i], &unknown, 4);
      break;
    }
  }
  KxMemoryStream bad(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader br(&bad);
  Array refused;
  EXPECT_FALSE(refused.readBinary(&br, &bad));
  // The failed read must not leave a half-made add-on on the array.
  EXPECT_EQ(refused.getAddonObject(), nullptr);
}

namespace {

class Geometry2ModelTest : public kxtest::ModelUnitFixture {
 protected:
  // Done in the constructor, so the root is in place before the base SetUp() runs. The member root
  // is already built by the time this body is entered.
  Geometry2ModelTest() { resourceRoot = root.path(); }
  void SetUp() override {
    ModelUnitFixture::SetUp();
    frame();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0), kxtest::chainJoint(2, 0, 1)};
    model = load<rModel>(b, "model\\geometry2");
    ASSERT_NE(model, nullptr);
    // Bit 0x4 (bit 2) in frames 5 and 6 of a 20-frame motion.
    kxtest::LmtMotion m;
    m.frameCount = 20;
    m.loopFrame = 0;
    m.events = true;
    // Each entry is a bit mask and the number of frames it lasts: 0x1 for frames 0 to 4, 0x4 for 5
    // and 6, 0x2 for 7 to 19. Together 5 + 2 + 13 is the frame count of 20.
    m.eventGroups[0] = {{0x1, 5}, {0x4, 2}, {0x2, 13}};
    kxtest::LmtBuilder lmt;
    lmt.motions.push_back(m);
    list = load<rMotionList>(lmt, "motion\\geometry2");
    ASSERT_NE(list, nullptr);
  }
  // Adds the unit to the running game, so gameFrame() updates it; the tests end it with kill().
  uModel* addModel(const KxVector3& at) {
    auto* u = new uModel;
    units->addUnit(0, u, 0);
    u->setModel(model);
    u->setMotionList(list, 0);
    u->mPos = at;
    return u;
  }
  KxTestFileRoot root;
  rModel* model = nullptr;
  rMotionList* list = nullptr;
};

}  // namespace

TEST_F(Geometry2ModelTest, ModeThreeReportsTheLocalPositionWithScaledRadii) {
  uModel* m = addModel({5, 6, 7});
  // Three different factors, so a test can tell the largest axis from the others. The frame that
  // follows lets the model update with them.
  m->mScale = {2, 3, 4};
  gameFrame();
  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 0.5f};
  KxGeomCapsule capsule;
  capsule.mCapsule = {KxVector3(1, 0, 0), KxVector3(0, 1, 0), 0.25f};
  KxGeomOBB box;
  box.mOBB.coord = KxMatrix::IDENTITY;
  box.mOBB.coord.m[3][0] = -1;
  box.mOBB.extent = KxVector3(1, 1, 1);
  // Mode 200 has to behave just as mode 3 does.
  for (u8 mode : {u8(3), u8(200)}) {
    SCOPED_TRACE(int(mode));
    Geometry g;
    g.mAttachMode = mode;
    g.mJointNo0 = g.mJointNo1 = 2;
    g.setAttachModel(m);
    g.setGeometry(&sphere, nCollision::cGeometry::SET_COPY);
    const KxSphere s = g.getWorldSphere();
    // The model stands at (5, 6, 7) and is scaled, but neither touches the position in this mode.
    EXPECT_EQ(KxVector3(s.x, s.y, s.z), KxVector3(1, 2, 3));
    // 0.5 times the largest factor 4 gives 2.
    EXPECT_FLOAT_EQ(s.r, 2.0f) << "by the largest axis of the scale";
    g.setGeometry(&capsule, nCollision::cGeometry::SET_COPY);
    const KxCapsule c = g.getWorldCapsule();
    EXPECT_EQ(c.p0, capsule.mCapsule.p0);
    EXPECT_EQ(c.p1, capsule.mCapsule.p1);
    // The capsule follows the same rule: 0.25 * 4 = 1, with both end points unchanged.
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    g.setGeometry(&box, nCollision::cGeometry::SET_COPY);
    const KxOBB o = g.getWorldOBB();
    EXPECT_EQ(o.coord.m[3][0], -1.0f);
    // A box scales by axis and not by the largest factor: extents of 1 become 2, 3 and 4.
    EXPECT_EQ(o.extent, KxVector3(2, 3, 4));
    // The setter keeps the local position and unscales the extents.
    KxOBB given = o;
    // An x of 40 is offered to show that it is ignored; the stored box keeps -1.
    given.coord.m[3][0] = 40;
    given.extent = KxVector3(4, 6, 8);
    g.setWorldOBB(given);
    EXPECT_EQ(static_cast<KxGeomOBB*>(g.getGeometry())->mOBB.coord.m[3][0], -1.0f);
    // Each extent is divided by the factor of its axis: 4 / 2, 6 / 3 and 8 / 4 all give 2.
    EXPECT_EQ(static_cast<KxGeomOBB*>(g.getGeometry())->mOBB.extent, KxVector3(2, 2, 2));
    g.Scale = false;
    // The stored extents come back as they are, without the multiplication by 2, 3 and 4.
    EXPECT_EQ(g.getWorldOBB().extent, KxVector3(2, 2, 2)) << "without Scale";
  }
  m->kill();
}

TEST_F(Geometry2ModelTest, TheGateFollowsItsBitAndLeavesALayerOrPageTheModelLacks) {
  struct Row {
    const char* name;
    // The motion list layer, the event page and the bit within it. Bit numbers wrap at 32, so 34
    // means 34 - 32 = 2.
    u8 layer, page, bit;
    bool startActive;
    std::vector<int> on;  // the updates after which the array is active
  } rows[] = {
      // Frames 1, 2, ...: bit 2 is current at 5 and 6 and passed on the way to 7.
      {"bit 2 of page 0", 0, 0, 2, false, {5, 6, 7}},
      {"bit 34 is bit 2", 0, 0, 34, false, {5, 6, 7}},
      {"layer 8 leaves it on", 8, 0, 2, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"layer 8 leaves it off", 8, 0, 2, false, {}},
      {"page 4 leaves it on", 0, 4, 2, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uModel* m = addModel({0, 0, 0});
    ASSERT_TRUE(m->setMotion(0, 0x0000, 0, 0, 0, 1));
    Array a;
    KxGeomSphere s;
    s.mSphere = {0, 0, 0, 0.5f};
    a.addGeometry(&s, nCollision::cGeometry::SET_COPY);
    a.mFlgEnableSequence = true;
    a.mMotionListIndex = row.layer;
    a.mSequenceIndex = row.page;
    a.mTargetSequenceBitIndex = row.bit;
    // The starting state matters where the gate can't be read: the array has to keep it through
    // all nine updates, whether on or off.
    a.setActive(row.startActive);
    a.setAttachModel(m);
    // Attaching the model to the array must pass it on to the elements.
    EXPECT_EQ(a.getGeometryElement(0)->getAttachModel(), m);
    std::vector<int> on;
    for (int n = 1; n <= 9; ++n) {
      // The frame moves the motion on first, then the array reads it, so n is also the motion
      // frame the gate sees. Nine updates stay within the 20 frames, so no loop comes into play.
      gameFrame();
      a.update();
      if (a.isActive()) on.push_back(n);
    }
    EXPECT_EQ(on, row.on);
    // Each row begins with a new model, so its motion starts from the beginning again.
    m->kill();
  }
}

TEST(Geometry2File, AnObjectHeldTwiceFailsTheReadAndIsDeletedOnce) {
  // Each row makes a file in which one object has two owners, then undoes
  // the sharing so the test's own objects are deleted once.
  struct Row {
    const char* name;
    const KxDTI* as;
    std::vector<u8> (*make)();
  };
  const Row rows[] = {
      {"an array add-on that is the root", &rGeometry2::DTI,
       []() {
         rGeometry2 g;
         Array* a = sphereArray(0.5f);
         g.setGeometryArray(a);
         // Assigned to the field directly to make a cycle: the resource owns the array and the
         // array claims the resource.
         a->mpAddonObject = &g;
         std::vector<u8> bytes = saved(g);
         // Must happen before the return: the resource is destroyed there and deletes its array,
         // which would otherwise still hold the resource as its add-on.
         a->mpAddonObject = nullptr;
         return bytes;
       }},
      {"two elements with one geometry", &rGeometry2::DTI,
       []() {
         rGeometry2 g;
         Array* a = sphereArray(0.5f);
         KxGeomSphere s;
         a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
         g.setGeometryArray(a);
         Geometry* second = a->getGeometryElement(1);
         // The second element's own geometry is kept aside, both to restore the single ownership
         // and so that it isn't lost.
         KxGeometry* own = second->Geometry;
         second->Geometry = a->getGeometryElement(0)->Geometry;
         std::vector<u8> bytes = saved(g);
         second->Geometry = own;
         return bytes;
       }},
      {"two members with one array", &rGeometry2Group::DTI,
       []() {
         rGeometry2Group group;
         auto* first = new rGeometry2;
         first->setGeometryArray(sphereArray(0.5f));
         auto* second = new rGeometry2;
         group.addGeometryResource(first);
         group.addGeometryResource(second);
         // The second member has no array of its own, so putting null back is enough to undo the
         // sharing.
         second->mpGeometry = first->mpGeometry;
         std::vector<u8> bytes = saved(group);
         second->mpGeometry = nullptr;
         return bytes;
       }},
      {"a group that is another's free object", &rGeometry3::DTI,
       []() {
         rGeometry3 file;
         auto* a = new cGeometryJointGroup;
         auto* b = new cGeometryJointGroup;
         file.addGroup(a);
         file.addGroup(b);
         // The second group is now owned by the file's group array and by the first group at once.
         a->mpFreeObject = b;
         std::vector<u8> bytes = saved(file);
         a->mpFreeObject = nullptr;
         return bytes;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<u8> bytes = row.make();
    // More than the header was written, so the refusal below is not due to an empty body.
    ASSERT_GT(bytes.size(), 8u);
    KxObject* made = row.as->newInstance();
    auto* r = kxCast<cResource>(made);
    ASSERT_NE(r, nullptr);
    // The load must notice the second owner and clean up with one delete for each object. Deleting
    // the shared one twice would be undefined behaviour, most likely seen as a crash here or when
    // the instance is deleted.
    EXPECT_FALSE(loaded(*r, bytes));
    if (auto* g = kxCast<rGeometry2>(r)) {
      EXPECT_EQ(g->getGeometryArray(), nullptr);
    }
    if (auto* g = kxCast<rGeometry2Group>(r)) {
      EXPECT_EQ(g->getGeometryResourceNum(), 0u);
    }
    if (auto* g = kxCast<rGeometry3>(r)) {
      EXPECT_EQ(g->getGroupNum(), 0u);
    }
    delete made;
  }
}
