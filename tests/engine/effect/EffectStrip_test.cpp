// Effect strips: the file round trip, the files that are refused before
// anything is kept, the mesh operations' blends in strip space, and the
// placement on a model, rigid on a joint or skinned by its joints.
#include "engine/effect/rEffectStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tests/support/EngineEffectRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/EfsBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/bundle/KxEffectSample.h"

namespace {

using kxtest::EfsBuilder;
using kxtest::EfsPart;
using kxtest::EfsVertex;

bool loadFile(rEffectStrip& r, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

std::vector<u8> saveFile(rEffectStrip& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(r.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// Part 0: five points along x with a triangle; part 1: a square of two triangles.
EfsBuilder twoParts() {
  EfsBuilder b;
  b.parts.push_back(EfsBuilder::line({0, 0, 0}, {1, 0, 0}, 5));
  b.parts[0].triangles = {{0, 1, 2}};
  EfsPart square;
  square.vertices = {{{0, 0, 0}, {0, 0, 2}}, {{2, 0, 0}, {0, 0, 2}}, {{2, 2, 0}, {0, 0, 2}}, {{0, 2, 0}, {0, 0, 2}}};
  square.triangles = {{0, 1, 2}, {0, 2, 3}};
  b.parts.push_back(square);
  return b;
}

TEST(EffectStripFile, LoadsItsPartsAndSavesItselfByteForByte) {
  const std::vector<u8> file = twoParts().build();
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, file));
  EXPECT_EQ(s.getPartsNum(), 2u);
  EXPECT_EQ(s.getPartVertexNum(0), 5u);
  EXPECT_EQ(s.getPartTriangleNum(1), 2u);
  EXPECT_EQ(s.getPartVertexNum(2), 0u);
  EXPECT_EQ(s.getTotalVertexNum(), 9u);
  EXPECT_EQ(s.getTotalIndexNum(), 9u);
  EXPECT_EQ(saveFile(s), file);
  KxPropertyList list;
  s.registerProperties(&list);
  ASSERT_NE(list.findProperty("mPartsNum"), nullptr);
  EXPECT_EQ(list.findProperty("mParamBuffSize")->getInteger(), s64(file.size() - nEffectStrip::HEADER_SIZE));
  s.clear();
  EXPECT_EQ(s.getPartsNum(), 0u);
  EXPECT_EQ(s.getPayload(), nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(s.save(&out));  // nothing to save
}

TEST(EffectStripFile, RefusesFilesWhosePartsLeaveThePayloadOrNameOtherVertices) {
  struct Row {
    const char* name;
    void (*breakIt)(EfsBuilder&);
  } rows[] = {
      {"magic", [](EfsBuilder& b) { b.magic = 0x00534646; }},
      {"version", [](EfsBuilder& b) { b.version = 0x20080913; }},
      {"no payload", [](EfsBuilder& b) { b.payloadSizeField = 0; }},
      {"payload past the file", [](EfsBuilder& b) { b.payloadSizeField = 4096; }},
      {"part table past the payload", [](EfsBuilder& b) { b.partsNumField = 1000; }},
      {"part over the table", [](EfsBuilder& b) { b.partOffsetFields = {0u}; }},
      {"part past the payload", [](EfsBuilder& b) { b.partOffsetFields = {std::nullopt, 100000u}; }},
      {"vertices past the payload", [](EfsBuilder& b) { b.parts[1].vertexNumField = 50; }},
      {"huge vertex count", [](EfsBuilder& b) { b.parts[0].vertexNumField = 0xffffffffu; }},
      {"triangles past the payload", [](EfsBuilder& b) { b.parts[1].triangleNumField = 9; }},
      {"triangle names a vertex of no part", [](EfsBuilder& b) { b.parts[0].triangles[0][2] = 5; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EfsBuilder b = twoParts();
    r.breakIt(b);
    rEffectStrip s;
    EXPECT_FALSE(loadFile(s, b.build()));
    EXPECT_EQ(s.getPayload(), nullptr);
    EXPECT_EQ(s.getPartsNum(), 0u);
  }
  // A loaded strip stays as it was when a later load is refused.
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, twoParts().build()));
  EfsBuilder bad = twoParts();
  bad.version = 1;
  EXPECT_FALSE(loadFile(s, bad.build()));
  EXPECT_EQ(s.getPartsNum(), 2u);
  EXPECT_FALSE(loadFile(s, std::vector<u8>(20, 0)));  // shorter than the header
}

TEST(EffectStripFile, BlendsPlacesScalesAndOffsetsPointsInStripSpace) {
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, twoParts().build()));
  const KxVector3 S(2, 1, 1), O(0, 10, 0);
  KxVector3 p, n;
  // One vertex: scaled, offset, its normal as stored (not normalised).
  EXPECT_FALSE(s.getStripVertex(1, 2, S, O, nullptr, 0, &p, &n));
  expectNear(p, {4, 12, 0});
  expectNear(n, {0, 0, 2});
  s.getStripVertexPos(1, 2, S, nullptr, 0, &p);
  expectNear(p, {4, 2, 0});  // the position forms do not add the offset
  // Blends normalise their normals.
  s.getStripLinePoint(1, 0, 1, 0.25f, KxVector3::ONE, O, nullptr, 0, &p, &n);
  expectNear(p, {0.5f, 10, 0});
  expectNear(n, {0, 0, 1});
  // On a straight line the curve and the cubic stay on it, evenly.
  s.getStripCurvePoint(0, 1, 2, 3, 0.5f, KxVector3::ONE, KxVector3(), nullptr, 0, &p, &n);
  expectNear(p, {1.5f, 0, 0});
  const u32 four[4] = {0, 1, 2, 3};
  s.getStripCubicPoint(0, four, 2, 0.5f, KxVector3::ONE, KxVector3(), nullptr, 0, &p, &n);
  expectNear(p, {2.5f, 0, 0});
  expectNear(n, {0, 1, 0});
  s.getStripTrianglePoint(1, 1, 0.5f, 0.25f, 0.25f, KxVector3::ONE, KxVector3(), nullptr, 0, &p, &n);
  expectNear(p, {0.5f, 1, 0});  // a A + b C + c D of triangle 0, 2, 3
  // The local forms give the same points without an offset.
  EXPECT_TRUE(s.getStripLocalTrianglePoint(1, 1, 0.5f, 0.25f, 0.25f, KxVector3::ONE, &p, &n));
  expectNear(p, {0.5f, 1, 0});
  EXPECT_TRUE(s.getStripLocalVertex(1, 3, KxVector3::ONE, &p, &n));
  expectNear(n, {0, 0, 2});
  KxVector3 all[8];
  EXPECT_FALSE(s.getStripPartPositions(0, S, nullptr, 0, all, 8));
  expectNear(all[4], {8, 0, 0});
}

TEST(EffectStripFile, NumbersTheStripDoesNotHaveGiveAZeroPointAndFalse) {
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, twoParts().build()));
  const u32 far[4] = {0, 1, 2, 9};
  struct Row {
    const char* name;
    bool (*call)(const rEffectStrip&, KxVector3*, KxVector3*, const u32*);
  } rows[] = {
      {"part", [](const rEffectStrip& s, KxVector3* p, KxVector3* n, const u32*) {
         return s.getStripLocalVertex(2, 0, KxVector3::ONE, p, n);
       }},
      {"vertex", [](const rEffectStrip& s, KxVector3* p, KxVector3* n, const u32*) {
         return s.getStripLocalLinePoint(0, 4, 5, 0.5f, KxVector3::ONE, p, n);
       }},
      {"cubic vertex", [](const rEffectStrip& s, KxVector3* p, KxVector3* n, const u32* v) {
         return s.getStripCubicPoint(0, v, 0, 0.5f, KxVector3::ONE, KxVector3(1, 1, 1), nullptr, 0, p, n);
       }},
      {"triangle", [](const rEffectStrip& s, KxVector3* p, KxVector3* n, const u32*) {
         return s.getStripTrianglePoint(0, 1, 0.3f, 0.3f, 0.4f, KxVector3::ONE, KxVector3(1, 1, 1), nullptr, 0, p, n);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxVector3 p(7, 7, 7), n(7, 7, 7);
    EXPECT_FALSE(r.call(s, &p, &n, far));
    EXPECT_EQ(p, KxVector3());
    EXPECT_EQ(n, KxVector3());
  }
}

// The skinning of one vertex as the model's own matrices give it: the
// palette's joints' inverse bind times world matrices, weighted, applied to
// the vertex in the model's stored space.
KxVector3 skinnedOn(const uModel* unit, const EfsVertex& v) {
  const rModel* m = unit->getModel();
  const u8* palette = m->getSkinGroups()[0].joints;
  KxMatrix k;
  f32 rest = 1.0f;
  const auto add = [&](u32 skin, f32 w) {
    const u32 j = palette[skin];
    const KxMatrix b = m->getInverseBindMatrices()[j] * unit->getJoint(j)->getWorldMatrix();
    for (u32 r = 0; r < 4; ++r)
      for (u32 c = 0; c < 4; ++c) k.m[r][c] += b.m[r][c] * w;
  };
  for (u32 i = 0; i < 3; ++i)
    if (v.weights[i]) add(v.joints[i + 1], v.weights[i] / 255.0f), rest -= v.weights[i] / 255.0f;
  add(v.joints[0], rest);
  const f32 inv = 1.0f / m->getPositionExtent();
  return k.transformCoord((v.position - m->getPositionOrigin()) * inv);
}

// ---------------------------------------------------------------- on a model

class EffectStripModelTest : public kxtest::EngineEffectTest {
 protected:
  // Three joints whose bind matrices differ from their rest places, so
  // that every joint's skin matrix is its own; the palette lists them out
  // of order.
  void SetUp() override {
    kxtest::EngineEffectTest::SetUp();
    if (!mpMain) return;
    kxtest::ModBuilder b;
    const f32 offsets[3][3] = {{0, 1, 0}, {0, 0.5f, 0}, {0.3f, 0.2f, 0}};
    for (u8 i = 0; i < 3; ++i) {
      kxtest::ModJoint j;
      j.number = i;
      j.parent = i == 0 ? 255 : 0;
      j.offset = {offsets[i][0], offsets[i][1], offsets[i][2]};
      for (u32 c = 0; c < 3; ++c) j.local[12 + c] = offsets[i][c];
      j.inverse[12] = -0.5f * i;
      j.inverse[13] = -1.0f;
      j.inverse[14] = 0.25f * i;
      j.inverse[0] = 1.0f + 0.5f * i;  // a stretch along x on the later joints
      b.joints.push_back(j);
    }
    kxtest::ModSkinGroup group;
    group.joints = {2, 0, 1};
    b.skinGroups = {group};
    std::vector<u8> file = b.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    auto* model = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "test\\strip\\skin", 2));
    ASSERT_NE(model, nullptr);
    mpFigure = new uModel;
    mpFigure->setModel(model);
    model->release();
    mpFigure->mPos = KxVector3(3, 0, -2);
    ASSERT_TRUE(sUnit::get()->addUnit(1, mpFigure, kxtest::EngineEffectTest::kStaticMask));
    frame();
    frame();
  }
  void TearDown() override {
    if (mpFigure) mpFigure->kill();
    if (mpMain) frame(), frame();
    kxtest::EngineEffectTest::TearDown();
  }
  KxVector3 skinned(const EfsVertex& v) const { return skinnedOn(mpFigure, v); }
  uModel* mpFigure = nullptr;
};

TEST_F(EffectStripModelTest, SkinnedPointsFollowTheFiguresJointsRigidOnesOneJoint) {
  const rModel* m = mpFigure->getModel();
  ASSERT_GT(m->getSkinGroupNum(), 0u);
  ASSERT_GE(m->getSkinGroups()[0].count, 2u);
  // Skin joints 0 and 1 of the palette, weights 29-31 as given.
  EfsBuilder b;
  b.jointNum = mpFigure->getJointNum();
  EfsPart part;
  part.vertices = {
      {{0.2f, 1.5f, 0}, {1, 0, 0}, {0, 1, 0, 0}, {128, 0, 0}},  // shared between two joints
      {{0.3f, 1.4f, 0}, {0, 2, 0}, {1, 0, 0, 0}, {0, 0, 0}},    // weights 29-31 zero: joint 0 alone
      {{0.1f, 1.0f, 0.2f}, {0, 0, 1}, {0, 1, 1, 0}, {60, 60, 0}},
  };
  b.parts = {part};
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, b.build()));
  for (u32 i = 0; i < part.vertices.size(); ++i) {
    SCOPED_TRACE(i);
    KxVector3 p, n;
    EXPECT_TRUE(s.getStripVertex(0, i, KxVector3::ONE, KxVector3(50, 50, 50), mpFigure, 0, &p, &n));
    expectNear(p, skinned(part.vertices[i]), 1e-3f);
    EXPECT_NEAR(n.length(), 1.0f, 1e-4f);  // normalised on a model
  }
  // A vertex wholly on its first joint moves with that joint alone.
  KxVector3 p;
  s.getStripVertexPos(0, 1, KxVector3::ONE, mpFigure, 0, &p);
  const u32 j = m->getSkinGroups()[0].joints[1];
  const KxMatrix b1 = m->getInverseBindMatrices()[j] * mpFigure->getJoint(j)->getWorldMatrix();
  expectNear(p, b1.transformCoord((part.vertices[1].position - m->getPositionOrigin()) * (1.0f / m->getPositionExtent())),
             1e-3f);

  // Rigid placement: a strip built for more joints than the model has, an
  // unskinned strip, and a joint number the model's table does not know.
  struct Row {
    const char* name;
    u32 stripJoints;
    s32 J;
    KxMatrix on;
  } rows[] = {
      {"model has fewer joints", mpFigure->getJointNum() + 1, 2, mpFigure->getJointMatrix(2)},
      {"unskinned", 0, 1, mpFigure->getJointMatrix(1)},
      {"no joint for the number", 0, 200, mpFigure->getJointMatrix(-1)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    b.jointNum = r.stripJoints;
    rEffectStrip rigid;
    ASSERT_TRUE(loadFile(rigid, b.build()));
    KxVector3 at, n;
    const KxVector3 S(2, 2, 2), O(0, 0, 1);
    EXPECT_TRUE(rigid.getStripVertex(0, 2, S, O, mpFigure, r.J, &at, &n));
    expectNear(at, r.on.transformCoord(KxVector3(0.2f, 2.0f, 1.4f)), 1e-3f);
    EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
  }
}

TEST_F(EffectStripModelTest, ASkinJointOutsideThePaletteGivesTheRigidPlacement) {
  EfsBuilder b;
  b.jointNum = 1;
  EfsPart part;
  part.vertices = {{{0.5f, 0.5f, 0}, {0, 1, 0}, {40, 0, 0, 0}, {0, 0, 0}}};
  b.parts = {part};
  rEffectStrip s;
  ASSERT_TRUE(loadFile(s, b.build()));
  KxVector3 p;
  EXPECT_TRUE(s.getStripVertexPos(0, 0, KxVector3::ONE, mpFigure, 2, &p));
  expectNear(p, mpFigure->getJointMatrix(2).transformCoord(KxVector3(0.5f, 0.5f, 0)), 1e-3f);
}

// ---------------------------------------------------------------- the bundle's strip

// The bundle's list born on its strip, played on the figure's arm while the
// figure's motion runs: every particle stays on its vertex of the strip's
// first part, skinned by the figure's palette as the joints move.
class EffectStripRoadTest : public kxtest::EngineEffectTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::EngineEffectTest::SetUp();
  }
  void TearDown() override {
    kxtest::EngineEffectTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  char mRoot[512] = {};
  bool mHadRoot = false;
};

TEST_F(EffectStripRoadTest, ParticlesBornOnTheSampleStripFollowTheFiguresSkin) {
  // The strip's vertices as its source gives them, joints and weights with them.
  KxEffectSamples source;
  std::string error;
  ASSERT_TRUE(kxParseEffectSamples(KxTestFileRoot::readFile(KX_DATA_FOLDER "/effects.txt"), &source, &error)) << error;
  const EfsBuilder* authored = nullptr;
  for (const auto& st : source.strips)
    if (st.path == "effect\\sample\\strip") authored = &st.file;
  ASSERT_NE(authored, nullptr);
  ASSERT_EQ(authored->parts.size(), 2u);
  const std::vector<EfsVertex>& shoulders = authored->parts[0].vertices;
  ASSERT_EQ(shoulders.size(), 5u);

  sResource* resources = sResource::get();
  auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, "chara\\sample\\figure", sResource::REQUEST_NOW));
  auto* motions =
      static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, "chara\\sample\\figure", sResource::REQUEST_NOW));
  auto* list = static_cast<rEffectList*>(
      resources->requestResource(&rEffectList::DTI, "effect\\sample\\onstrip", sResource::REQUEST_NOW));
  auto* strip = static_cast<rEffectStrip*>(
      resources->requestResource(&rEffectStrip::DTI, "effect\\sample\\strip", sResource::REQUEST_NOW));
  ASSERT_TRUE(model && motions && list && strip);
  EXPECT_EQ(strip->getPartsNum(), 2u);
  EXPECT_EQ(list->getEntryResource(0)->mpEmitterStrip, strip);
  // Skinned, not rigid: the model has the palette and the joints the strip was built for.
  ASSERT_EQ(model->getSkinGroupNum(), 1u);
  ASSERT_GE(model->getSkinGroups()[0].count, strip->getJointNum());
  auto* figure = new uModel;
  figure->setModel(model);
  figure->setMotionList(motions, 0);
  model->release();
  motions->release();
  figure->mPos = KxVector3(1, 0, 0);
  ASSERT_TRUE(sUnit::get()->addUnit(1, figure, kxtest::EngineEffectTest::kStaticMask));
  ASSERT_TRUE(figure->setMotion(0, 0, 0, 0.0f, 0.0f, 1.0f));
  ASSERT_GE(figure->getJointNum(), strip->getJointNum());
  uEffect* u = sEffect::get()->createEffect();
  // Placed before its list is set, as spawners place units: the strip's joint comes from the parent's.
  u->setParent(figure, 3);
  u->setEffectList(list, ~0u, ~0u);
  list->release();
  ASSERT_TRUE(u->isBuilt());
  ASSERT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), u, kxtest::EngineEffectTest::kStaticMask));
  for (u32 k = 0; k < 4; ++k) frame();
  auto* g = static_cast<cParticleGenerator*>(u->getGenerator(0));
  ASSERT_NE(g, nullptr);
  // Frame by frame through half the idle motion's swing.
  std::vector<KxVector3> middle;  // the vertex shared half and half by the two arms
  bool offTheArm = false;
  for (u32 k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    frame();
    u32 n = 0;
    for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext, ++n) {
      const EfsVertex& v = shoulders[p->getSerial() % 5];
      const KxVector3 want = skinnedOn(figure, v);
      expectNear(p->mPos[p->current()], want, 1e-3f);
      KxVector3 local;
      ASSERT_TRUE(strip->getLocalVertexData(0, p->getSerial() % 5, &local, nullptr));
      const KxVector3 rigid = figure->getJointMatrix(3).transformCoord(local);
      offTheArm = offTheArm || (want - rigid).length() > 1e-2f;
    }
    EXPECT_GT(n, 0u);
    middle.push_back(skinnedOn(figure, shoulders[2]));
  }
  EXPECT_TRUE(offTheArm) << "the points are skinned, not carried by the effect's joint";
  bool moved = false;
  for (const KxVector3& m : middle) moved = moved || (m - middle[0]).length() > 1e-4f;
  EXPECT_TRUE(moved) << "the arms play their motion and the skin follows";
  strip->release();
  u->kill();
  figure->kill();
  frame();
  frame();
}

}  // namespace
