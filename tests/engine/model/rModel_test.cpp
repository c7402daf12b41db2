/*
 * Loads model files built in memory and checks what rModel keeps of them, or that it keeps nothing
 * when a field is broken. goodModel is the common starting point: tests load it as it stands, or
 * first change the builder or the built bytes. There are two roads: the resource manager, whose
 * models the test must release, and a direct load into a local rModel. Both rest on the base
 * fixture's graphics set-up, since a load creates buffers and looks up layouts and materials.
 */
#include "engine/model/rModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawVertexArray.h"
#include "tests/engine/render/MaterialTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::ModBox;
using kxtest::ModBuilder;
using kxtest::ModJoint;
using kxtest::ModPrimitive;

// Float positions, 12 bytes a vertex: the package's "IAPos".
std::vector<u8> floatVertices(u32 count) {
  std::vector<u8> v(count * 12, 0);
  for (u32 i = 0; i < count * 3; ++i) {
    // Every vertex gets the same position (-1, 0, 1); the tests look at counts and sizes, not at
    // the shape.
    const f32 f = f32(i % 3) - 1.0f;
    std::memcpy(v.data() + i * 4, &f, 4);
  }
  return v;
}

ModPrimitive primitive(u32 material, u32 partsNo, u32 first, u32 count, u32 joint = 0) {
  ModPrimitive p;
  p.material = material;
  p.partsNo = partsNo;
  p.vertexFormat = ModBuilder::layoutHandle("IAPos");
  p.firstIndex = first;
  p.indexCount = count;
  ModBox b;
  b.joint = joint;
  b.centre = {0.5f, 0.25f, 0.0f};
  b.radius = 2.0f;
  p.boxes = {b};
  return p;
}

// Two joints with one skin group, two parts records, two materials, three
// primitives (the first two drawing the same vertices), 4 vertices, 9 indices.
ModBuilder goodModel() {
  ModBuilder m;
  ModJoint root, child;
  root.number = 10;
  child.number = 20;
  // A parent is given by the joint's index, not its number: 0 means root, whose number is 10.
  child.parent = 0;
  m.joints = {root, child};
  m.skinGroups = {{{0, 1}}};
  m.partsNumbers = {3, 7};
  m.materials = {"body", "face"};
  // The index ranges 0 to 2, 3 to 5 and 6 to 8 use up the 9 indices exactly, so a longer last
  // range runs past the end.
  m.primitives = {primitive(0, 3, 0, 3, 1), primitive(0, 7, 3, 3), primitive(1, 7, 6, 3)};
  // An offset of 12 bytes is one vertex, which leaves 36 of the 48 bytes, or 3 vertices, to this
  // primitive: its largest index may be 2.
  m.primitives[2].vertexOffset = 12;
  m.vertexData = floatVertices(4);
  m.indices = {0, 1, 2, 1, 2, 3, 0, 1, 2};
  m.vertexCount = 4;
  m.polygonCount = 3;
  // The smallest minimum (z, -3) and the largest maximum (x, 4) lie on different axes, so the
  // extent of 7 is not the length of any single axis.
  m.boxMin = {-2, -1, -3};
  m.boxMax = {4, 1, 1};
  return m;
}

class ModelFile : public kxtest::MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    // A skip or fatal failure in the base SetUp merely returns from it, so it has to be asked
    // about here. TearDown still runs then and deletes a null manager, which does nothing.
    if (IsSkipped() || HasFatalFailure()) return;
    nativeSetResourceRoot(root.path().c_str());
    manager = new sResource();
  }
  void TearDown() override {
    // The manager goes before the base fixture takes down the graphics side, so a test has to
    // release its models before it ends.
    delete manager;
    nativeSetResourceRoot(nullptr);
    MaterialFixture::TearDown();
  }
  // Through the resource manager, as the game loads a model.
  rModel* loadThroughManager(std::vector<u8> bytes, const char* path = "model\\test") {
    // bytes is this call's own copy and ends with it, as does the stream, so the model must have
    // taken what it needs by the time the load returns.
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    return static_cast<rModel*>(manager->loadFromStream(&stream, &rModel::DTI, path, 2));
  }
  static bool loadDirect(rModel& model, std::vector<u8>& bytes) {
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    return model.load(&stream);
  }

  KxTestFileRoot root;
  sResource* manager = nullptr;
};

TEST_F(ModelFile, GoodFileKeepsItsSectionsAndNoCpuCopyOfTheData) {
  rModel* model = loadThroughManager(goodModel().build());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->mJointNum, 2u);
  EXPECT_EQ(model->mPrimitiveNum, 3u);
  EXPECT_EQ(model->mMaterialNum, 2u);
  EXPECT_EQ(model->mIndexNum, 9u);
  EXPECT_EQ(model->mVertexNum, 4u);
  EXPECT_EQ(model->mPolygonNum, 3u);
  EXPECT_EQ(model->getBoxNum(), 3u);
  // The map goes from a joint's number to its index; 255 marks a number that no joint has.
  EXPECT_EQ(model->getJointMap()[10], 0);
  EXPECT_EQ(model->getJointMap()[20], 1);
  EXPECT_EQ(model->getJointMap()[0], 255);
  EXPECT_STREQ(model->getMaterialName(1), "face");
  EXPECT_EQ(model->getPartsRecords()[1].number, 7u);
  // Extent from the box: largest max 4 minus smallest min -3.
  EXPECT_FLOAT_EQ(model->getPositionExtent(), 7.0f);
  EXPECT_FLOAT_EQ(model->getPositionOrigin().x, -2.0f);
  EXPECT_FLOAT_EQ(model->getBoxMin().w, 0.0f);
  EXPECT_EQ(model->getLODDistance(0), 100);
  EXPECT_EQ(model->getLODDistance(1), 200);
  const rModel::Primitive* p = model->getPrimitives();
  // Each primitive points at its own box; formats resolve to the package's layout.
  EXPECT_EQ(p[0].pBoxes, model->getBoxes());
  // Boxes are stored in primitive order; the two primitives before this one have one box each,
  // hence + 2.
  EXPECT_EQ(p[2].pBoxes, model->getBoxes() + 2);
  EXPECT_EQ(p[0].vertexFormat, shader->getHandle("IAPos"));
  // State groups: the second primitive differs only in index range, the third in offset and material.
  EXPECT_EQ(p[0].stateGroup, 1);
  // The parts numbers, 3 and 7, and the box joints differ too, yet they do not open a new group.
  EXPECT_EQ(p[1].stateGroup, 1);
  EXPECT_EQ(p[2].stateGroup, 2);
  ASSERT_NE(model->getVertexBuffer(), nullptr);
  ASSERT_NE(model->getIndexBuffer(), nullptr);
  EXPECT_EQ(model->getVertexBuffer()->getDataSize(), 48u);
  EXPECT_EQ(model->getIndexBuffer()->getDataSize(), 18u);
  // Missing material file: every slot holds the default material.
  EXPECT_EQ(model->getMaterialResource(), nullptr);
  EXPECT_EQ(model->getMaterial(0), shader->getNullMaterial());
  EXPECT_EQ(model->getMaterial(2), nullptr);
  EXPECT_EQ(model->getMaterial(~0u), nullptr);
  model->release();
}

TEST_F(ModelFile, LookupsByPartsNumberAndDrawObjects) {
  rModel* model = loadThroughManager(goodModel().build());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->findPrimitive(3), 0u);   // a match at the first primitive
  EXPECT_EQ(model->findPrimitive(7), 1u);
  EXPECT_EQ(model->findPrimitive(99), 0u);  // a miss answers the same
  EXPECT_EQ(model->getDrawObject(3), nullptr);
  EXPECT_EQ(model->getDrawObject(~0u), nullptr);
  const cGLDevice* device = cGLDevice::get();
  // Draw objects exist exactly when there is a device and it has vertex array objects; the &&
  // keeps a missing device from being asked.
  ASSERT_EQ(model->hasDrawObjects(), device && device->hasCap(GLCAP_VERTEX_ARRAY_OBJECT));
  if (model->hasDrawObjects()) {
    // Same program, layout, vertex offset and base vertex: one object.
    EXPECT_NE(model->getDrawObject(0), nullptr);
    EXPECT_EQ(model->getDrawObject(0), model->getDrawObject(1));
    EXPECT_NE(model->getDrawObject(1), model->getDrawObject(2));
  }
  model->release();
}

TEST_F(ModelFile, EdgeShapesOfGoodFiles) {
  struct Case {
    const char* name;
    std::function<void(ModBuilder&)> change;
    std::function<void(const rModel&)> check;
  };
  const std::vector<Case> cases = {
      {"no joints: no joint section, extent 1 and origin 0",
       [](ModBuilder& m) {
         m.joints.clear();
         m.skinGroups = {{{0, 1}}};  // counted in the header but not read without joints
       },
       [](const rModel& r) {
         EXPECT_EQ(r.mJointNum, 0u);
         EXPECT_EQ(r.getSkinGroupNum(), 0u);
         EXPECT_FLOAT_EQ(r.getPositionExtent(), 1.0f);
         EXPECT_FLOAT_EQ(r.getPositionOrigin().x, 0.0f);
       }},
      {"no vertex data: no vertex buffer, an index buffer",
       [](ModBuilder& m) {
         m.vertexData.clear();
         // The third primitive's offset of 12 would lie past the now empty data, which a load
         // refuses.
         for (auto& p : m.primitives) p.vertexOffset = 0;
       },
       [](const rModel& r) {
         EXPECT_EQ(r.getVertexBuffer(), nullptr);
         EXPECT_NE(r.getIndexBuffer(), nullptr);
       }},
      {"a layout the package lacks resolves to 0",
       [](ModBuilder& m) { m.primitives[1].vertexFormat = ModBuilder::layoutHandle("IANoSuchLayout"); },
       [](const rModel& r) { EXPECT_EQ(r.getPrimitives()[1].vertexFormat, 0u); }},
      {"gaps between sections are skipped",
       [](ModBuilder& m) {
         // 70000 + s gives each gap its own size, odd for every second section, so the loader has
         // to go by the offsets in the header rather than add up section sizes.
         for (u32 s = 0; s < ModBuilder::SECTION_COUNT; ++s) m.setGap(ModBuilder::Section(s), 70000 + s);
       },
       [](const rModel& r) { EXPECT_EQ(r.getPrimitives()[2].firstIndex, 6u); }},
      {"no parts records", [](ModBuilder& m) { m.partsNumbers.clear(); },
       [](const rModel& r) { EXPECT_EQ(r.getPartsRecords(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModBuilder m = goodModel();
    c.change(m);
    std::vector<u8> bytes = m.build();
    rModel model;
    ASSERT_TRUE(loadDirect(model, bytes));
    c.check(model);
  }
}

// One broken field per row; each file is refused with nothing kept.
TEST_F(ModelFile, CorruptFilesAreRefusedCleanly) {
  struct Case {
    const char* name;
    std::function<void(ModBuilder&)> change;                        // before the build
    std::function<void(ModBuilder&, std::vector<u8>&)> damage = {};  // after it
  };
  auto none = [](ModBuilder&) {};
  auto cutTo = [](u64 size) { return [size](ModBuilder&, std::vector<u8>& f) { f.resize(size); }; };
  // Many bad values sit just past a limit of the good model: material 2 of 2, joint 2 of 2, offset
  // 49 of 48 bytes, indices 6 + 4 = 10 of 9. In the wrapping row 0xfffffffe + 3 is 1 in 32 bits,
  // which looks in range unless the sum is taken wider. A base vertex of 1 added to the second
  // primitive's largest index, 3, reaches vertex 4, while the data holds 0 to 3.
  const std::vector<Case> cases = {
      {"magic", [](ModBuilder& m) { m.magic = 0x0044524D; }},
      {"version", [](ModBuilder& m) { m.version = 6; }},
      {"header cut short", none, cutTo(100)},
      {"index data one byte short", none, [](ModBuilder&, std::vector<u8>& f) { f.pop_back(); }},
      {"vertex data cut",
       none, [](ModBuilder& m, std::vector<u8>& f) { f.resize(m.sectionOffset(ModBuilder::VERTICES) + 10); }},
      {"primitives cut", none,
       [](ModBuilder& m, std::vector<u8>& f) { f.resize(m.sectionOffset(ModBuilder::PRIMITIVES) + 60); }},
      {"256 joints", [](ModBuilder& m) { m.jointCountField = 256; }},
      {"joint count beyond the file", [](ModBuilder& m) { m.jointCountField = 200; }},
      {"joint offset past the end", [](ModBuilder& m) { m.setOffsetField(ModBuilder::JOINTS, 1u << 20); }},
      {"parts offset behind the joints", [](ModBuilder& m) { m.setOffsetField(ModBuilder::PARTS, 160); }},
      {"name offset behind the parts",
       [](ModBuilder& m) { m.setOffsetField(ModBuilder::NAMES, 160); }},
      {"primitive offset behind the names", [](ModBuilder& m) { m.setOffsetField(ModBuilder::PRIMITIVES, 170); }},
      {"index offset inside the vertex data",
       [](ModBuilder& m) {
         // sectionOffset needs a finished layout, so the model is built once here for its offsets;
         // the loop builds it again with the changed field. The new offset lies 4 bytes into the
         // 48 of vertex data, so the two sections would overlap.
         m.build();
         m.setOffsetField(ModBuilder::INDICES, m.sectionOffset(ModBuilder::VERTICES) + 4);
       }},
      {"parts count beyond the file", [](ModBuilder& m) { m.partsCountField = 0x10000000; }},
      {"material count beyond the file", [](ModBuilder& m) { m.materialCountField = 60000; }},
      {"primitive count beyond the records", [](ModBuilder& m) { m.primitiveCountField = 4; }},
      {"vertex size beyond the file", [](ModBuilder& m) { m.vertexBytesField = 0xfffffff0u; }},
      {"index count beyond the file", [](ModBuilder& m) { m.indexCountField = 0x80000000u; }},
      {"box count not the primitives' sum", [](ModBuilder& m) { m.boxCountField = 4; }},
      {"a primitive's box byte off by one", [](ModBuilder& m) { m.primitives[1].boxCountField = 2; }},
      {"material index = M", [](ModBuilder& m) { m.primitives[2].material = 2; }},
      {"skin group = S", [](ModBuilder& m) { m.primitives[0].skinGroup = 1; }},
      {"skinned primitive without groups",
       [](ModBuilder& m) {
         m.skinGroups.clear();
         m.primitives[0].weights = 2;
       }},
      {"index range past the indices", [](ModBuilder& m) { m.primitives[2].indexCount = 4; }},
      {"first index wraps", [](ModBuilder& m) { m.primitives[2].firstIndex = 0xfffffffeu; }},
      {"vertex offset past the data", [](ModBuilder& m) { m.primitives[1].vertexOffset = 49; }},
      {"base vertex past the data", [](ModBuilder& m) { m.primitives[1].baseVertex = 5; }},
      // The GPU would read past the vertex buffer.
      {"an index past the vertex data", [](ModBuilder& m) { m.indices[8] = 4; }},
      {"base vertex plus the largest index past the data", [](ModBuilder& m) { m.primitives[1].baseVertex = 1; }},
      {"joint parent = J", [](ModBuilder& m) { m.joints[1].parent = 2; }},
      {"joint parent cycle", [](ModBuilder& m) { m.joints[0].parent = 1; }},
      {"joint its own parent", [](ModBuilder& m) { m.joints[1].parent = 1; }},
      {"joint map entry = J",
       [](ModBuilder& m) {
         std::array<u8, 256> map;
         map.fill(255);
         map[10] = 0;
         // Number 30 leads to joint 2, while the two joints have the indices 0 and 1. The 255
         // entries are no error, being numbers without a joint.
         map[30] = 2;
         m.jointMap = map;
       }},
      {"skin group of 33 joints", [](ModBuilder& m) { m.skinGroups[0].countField = 33; }},
      {"skin group joint = J", [](ModBuilder& m) { m.skinGroups[0].joints = {0, 2}; }},
      {"box joint = J", [](ModBuilder& m) { m.primitives[1].boxes[0].joint = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModBuilder m = goodModel();
    c.change(m);
    std::vector<u8> bytes = m.build();
    // An empty std::function throws when called, so rows without damage are passed over. Damage
    // comes after build because it edits the bytes and asks for section offsets.
    if (c.damage) c.damage(m, bytes);
    rModel model;
    EXPECT_FALSE(loadDirect(model, bytes));
    // The four counts are checked as one sum, so a failure does not say which of them was left
    // set.
    EXPECT_EQ(model.mJointNum + model.mPrimitiveNum + model.mMaterialNum + model.mIndexNum, 0u);
    EXPECT_EQ(model.getPrimitives(), nullptr);
    EXPECT_EQ(model.getJoints(), nullptr);
    EXPECT_EQ(model.getBoxes(), nullptr);
    EXPECT_EQ(model.getVertexBuffer(), nullptr);
    EXPECT_EQ(model.getIndexBuffer(), nullptr);
  }
  // Through the manager a refused file is no resource at all.
  ModBuilder m = goodModel();
  m.version = 8;
  // The answer is null, so there is no model to release here.
  EXPECT_EQ(loadThroughManager(m.build()), nullptr);
}

}  // namespace
