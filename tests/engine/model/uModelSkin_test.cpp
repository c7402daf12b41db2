// The skinned draw of the skeletal model unit: the palettes its draws carry,
// when it rebinds them and the skin-weight switches, the vertex-colour bit,
// the shadow-cast pass, the priority of depth-sorted primitives from their
// box's joint, and a group left without a palette.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sRender.h"
#include "tests/engine/model/SkinTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// Leaves skin group 1 without a palette, as when its frame memory ran out.
class uHoleModel : public uModel {
  KX_DECLARE_DTI(uHoleModel)
 public:
  void setupDrawConstants(cDraw* draw) override {
    uModel::setupDrawConstants(draw);
    if (mSkinPaletteNum > 1) mpSkinPalettes[1] = nullptr;
  }
};
KX_DEFINE_DTI(uHoleModel, uModel, 0);

class SkinDrawTest : public ModelDrawFixture {
 protected:
  SkinDrawTest() : ModelDrawFixture(addSkinObjects, "model\\skin") {}
  rModel* load(ModBuilder m) {
    // A path of its own: the manager answers a loaded path with the resource it has.
    const std::string path = "model\\skin" + std::to_string(models.size());
    return loadModel(std::move(m), path.c_str());
  }
  template <class T = uModel>
  T* unit(rModel* m, f32 z) {
    auto* u = add(new T);
    u->setModel(m);
    u->setMaterialData(static_cast<rMaterial*>(materials));
    u->mPos = {0, 0, z};
    u->setVFCullLevel(0);
    u->setBlendNum(0);  // no motion update: the joints keep the pose given here
    if (u->getJointNum() > 1) u->getJoint(1)->setTrans({0, 0, 2});
    u->move();
    return u;
  }
  std::vector<const cDraw::Tag*> record(uBaseModel* u, u32 pass = 1) { return recordPass(u, pass, "Pass"); }
  const f32* buffer(const cDraw::Tag* t, const char* name) const {
    return static_cast<const f32*>(boundData(shader, t, name));
  }
  static bool isOn(const f32* b, u32 i) { return std::bit_cast<u32>(b[i]) == 1; }
};

// Each row is one primitive drawn after the ones above it: its skin group,
// weight count and colour bit; whether the palette and the weight switches
// are bound afresh for it, and the switches it then sees.
TEST_F(SkinDrawTest, PaletteAndSwitchesAreBoundOnlyWhenTheyChange) {
  struct Row {
    const char* name;
    u8 group;
    u32 weights;
    bool colour;
    bool newPalette, newWeights;
    bool w0, w1, w2;
  };
  const Row rows[] = {
      {"first primitive: group 0 bound before the loop", 0, 1, false, true, true, true, false, false},
      {"same group, 2 weights after 1", 0, 2, true, false, true, false, true, false},
      {"another group, 2 weights again", 1, 2, true, true, false, false, true, false},
      {"same group twice", 1, 2, false, false, false, false, true, false},
      {"back to group 0 with 3 weights", 0, 3, false, true, true, false, false, true},
  };
  ModBuilder b = skinnedModel();
  b.skinGroups = {{{0, 1}}, {{1}}};
  b.primitives.clear();
  for (const Row& r : rows) {
    ModPrimitive p = skinnedPrimitive();
    p.skinGroup = r.group;
    p.weights = r.weights;
    p.vertexColor = r.colour;
    b.primitives.push_back(p);
  }
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  uModel* u = unit(m, -10);
  const auto draws = record(u);
  ASSERT_EQ(draws.size(), std::size(rows));
  const f32 *palette = nullptr, *weights = nullptr;
  for (u32 i = 0; i < draws.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    const f32* p = buffer(draws[i], "CBMaterialSkinMatrix");
    const f32* w = buffer(draws[i], "CBMaterialSkinWeight");
    const f32* c = buffer(draws[i], "CBMaterialVertexColor");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(p != palette, r.newPalette);
    EXPECT_EQ(w != weights, r.newWeights);
    palette = p, weights = w;
    EXPECT_EQ(isOn(w, 0), r.w0);
    EXPECT_EQ(isOn(w, 4), r.w1);
    EXPECT_EQ(isOn(w, 8), r.w2);
    EXPECT_EQ(isOn(c, 0), r.colour);
    // The palette is the group's: inverse bind x world per joint, first three columns as rows.
    const auto& group = m->getSkinGroups()[r.group];
    for (u32 k = 0; k < group.count; ++k) {
      const u32 j = group.joints[k];
      const KxMatrix expect = m->getInverseBindMatrices()[j] * u->getJoint(j)->getWorldMatrix();
      for (u32 row = 0; row < 3; ++row)
        for (u32 col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(p[k * 12 + row * 4 + col], expect.m[col][row]);
    }
  }
}

// The palette upload is limited to the group's joints.
TEST_F(SkinDrawTest, UploadLimitIsTheGroupsJointCountTimesTwelve) {
  ModBuilder b = skinnedModel();
  b.skinGroups = {{{0, 1}}, {{1}}};
  b.primitives = {skinnedPrimitive(), skinnedPrimitive()};
  b.primitives[1].skinGroup = 1;
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  const auto draws = record(unit(m, -10));
  ASSERT_EQ(draws.size(), 2u);
  const u32 expect[2] = {24, 12};
  for (u32 i = 0; i < 2; ++i) {
    const auto* c = static_cast<const cDraw::DrawCommand*>(draws[i]->record);
    ASSERT_NE(c->program, nullptr);
    ASSERT_EQ(c->program->limitCount, 1);
    const auto* limit = static_cast<const nDraw::UploadLimit*>(c->program->limits);
    EXPECT_EQ(limit->crc, cGLProgram::uniformCrc("fSkinMatrix"));
    EXPECT_EQ(limit->floats, expect[i]);
  }
}

// A group without a palette this frame draws nothing, rather than the
// previous group's matrices; the other groups still draw.
TEST_F(SkinDrawTest, PrimitivesOfAGroupWithoutAPaletteAreLeftOut) {
  ModBuilder b = skinnedModel();
  b.skinGroups = {{{0, 1}}, {{1}}};
  b.primitives = {skinnedPrimitive(), skinnedPrimitive(), skinnedPrimitive()};
  b.primitives[1].skinGroup = 1;
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(record(unit<uHoleModel>(m, -10)).size(), 2u);
  EXPECT_EQ(record(unit<uModel>(m, -10)).size(), 3u);
  // Rigid primitives on joints, without any skin group, still draw.
  ModBuilder rigid = skinnedModel();
  rigid.skinGroups.clear();
  rigid.primitives = {skinnedPrimitive(), skinnedPrimitive()};
  for (ModPrimitive& p : rigid.primitives) p.weights = 0;
  rModel* r = load(rigid);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(record(unit<uModel>(r, -10)).size(), 2u);
}

// The shadow-cast pass records a skinned model where its pass masks say so;
// a model without joints stays out of it.
TEST_F(SkinDrawTest, ShadowCastPassFollowsThePassMasks) {
  struct Case {
    const char* name;
    bool joints;
    u32 passMask;
    size_t draws;
  };
  const Case cases[] = {
      {"skinned, mask has the shadow pass", true, 1 | 4, 1},
      {"skinned, primary pass only", true, 1, 0},
      {"no joints, mask has the shadow pass", false, 1 | 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModBuilder b = skinnedModel();
    if (!c.joints) {
      b.joints.clear();
      b.skinGroups.clear();
      b.primitives[0].weights = 0;
    }
    b.primitives[0].passMask = c.passMask;
    rModel* m = load(b);
    ASSERT_NE(m, nullptr);
    uModel* u = unit(m, -10);
    EXPECT_EQ(record(u, 4).size(), c.draws);
    u->kill();
  }
}

// A depth-sorted primitive of a transparent model sorts by its box moved
// with the box's joint; flat transparency keeps the opaque key.
TEST_F(SkinDrawTest, DepthSortedPriorityFollowsTheBoxJoint) {
  ModBuilder b = skinnedModel();
  b.primitives[0].depthSorted = true;
  b.primitives[0].priority = 3;
  b.primitives[0].boxes[0].joint = 1;
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  constexpr u32 kTop = 0x3fff000, kStep = 4096;
  uModel* u = unit(m, -10);
  u->mTransparency = 0.5f;
  auto draws = record(u);
  ASSERT_EQ(draws.size(), 1u);
  // Joint 1 stands 2 nearer than the unit: view depth 8.
  EXPECT_EQ(draws[0]->key & 0x3ffffff, kTop - 8 * kStep + 3);
  // Flat transparency keeps the key of the opaque draw.
  u->setFlatTransparency(true);
  draws = record(u);
  u->setFlatTransparency(false);
  u->mTransparency = 1.0f;
  const auto opaque = record(u);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0]->key >> 28, 2u);
  EXPECT_EQ(draws[0]->key & 0x3ffffff, opaque[0]->key & 0x3ffffff);
}

// Two skinned models drawn by the unit system's parallel pass, one on each
// job slice at the same time: each slice computes its palettes into its own
// frame memory, and each draw carries its own unit's matrices.
class SkinSliceTest : public ModelSliceFixture {
 protected:
  SkinSliceTest() : ModelSliceFixture(addSkinObjects, "model\\slices") {}
  ModBuilder sharedModel() const override {
    ModBuilder m = skinnedModel();
    m.primitives = {skinnedPrimitive(), skinnedPrimitive(), skinnedPrimitive()};
    return m;
  }
};

class uSliceSkinModel : public SliceWaiting<uModel> {
  KX_DECLARE_DTI(uSliceSkinModel)
};
KX_DEFINE_DTI(uSliceSkinModel, uModel, 0);

TEST_F(SkinSliceTest, TwoSlicesDrawTwoSkinnedModelsAtOnce) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one job thread: the pass draws serially";
  uSliceSkinModel::resetSlices();
  uSliceSkinModel* unitsDrawn[2];
  for (u32 i = 0; i < 2; ++i) {
    auto* u = new uSliceSkinModel;
    u->setModel(shared);
    u->mPos = {f32(i) * 3, 0, -20};
    u->setDrawMode(1);
    ASSERT_TRUE(units->addUnit(i, u, 0));
    unitsDrawn[i] = u;
  }
  frame();
  units->update();
  std::vector<cDraw::Tag> tags(4096);
  cDraw draw;
  const std::vector<const cDraw::Tag*> draws = drawUnits(draw, tags);
  ASSERT_EQ(draws.size(), 6u);
  // The palette's x translation (joint 0, row 0, column 3) names the unit.
  u32 perUnit[2] = {0, 0};
  const f32* palettes[2] = {nullptr, nullptr};
  for (const cDraw::Tag* t : draws) {
    const auto* p = static_cast<const f32*>(boundData(shader, t, "CBMaterialSkinMatrix"));
    ASSERT_NE(p, nullptr);
    const u32 i = p[3] > 1.5f ? 1 : 0;
    EXPECT_FLOAT_EQ(p[3], f32(i) * 3);
    ++perUnit[i];
    if (!palettes[i]) palettes[i] = p;
    EXPECT_EQ(palettes[i], p);  // one group: bound once per unit
  }
  EXPECT_EQ(perUnit[0], 3u);
  EXPECT_EQ(perUnit[1], 3u);
  EXPECT_NE(palettes[0], palettes[1]);
  EXPECT_NE(unitsDrawn[0]->mSlice, unitsDrawn[1]->mSlice);
}

}  // namespace
