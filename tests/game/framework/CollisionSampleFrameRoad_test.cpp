// The bundle's collision files on the game's main system: the figure's
// skinned collision mesh and the prop's collision object load through the
// resource manager and save to the bytes their builders wrote, and the mesh's
// data, skinned with the joint matrices of the figure playing its idle
// motion, gives vertices that follow their joints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/rCollisionObj.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/bundle/KxCollisionSample.h"

namespace {

using kxtest::ScenarioHarness;

constexpr const char* kFigure = "chara\\sample\\figure";
constexpr const char* kProp = "chara\\sample\\figure_prop";

KxVector3 apply(const f32 (&m)[4][4], const KxVector3& p, f32 w) {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + w * m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + w * m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + w * m[3][2]};
}

// The skinning the dynamic mesh unit does with this data: for each influence
// up to the first zero weight, the file's slot matrix and then the model
// joint's, weighted.
std::vector<KxVector3> skin(const rDynamicSbc& mesh, uModel& model) {
  const f32* slotJoint[256] = {};
  std::vector<KxMatrix> slots(mesh.getJointNum());
  for (u32 no = 0; no < 256; ++no) {
    const u8 slot = mesh.getJointMap()[no];
    if (slot == 255 || !model.getJointFromNo(s32(no))) continue;
    const KxMatrix& joint = model.getJointMatrix(s32(no));
    const f32(&file)[4][4] = mesh.getJoint()[slot].matrix;
    for (u32 r = 0; r < 4; ++r)
      for (u32 c = 0; c < 4; ++c) {
        f32 s = 0;
        for (u32 k = 0; k < 4; ++k) s += file[r][k] * joint.m[k][c];
        slots[slot].m[r][c] = s;
      }
    slotJoint[slot] = &slots[slot].m[0][0];
  }
  std::vector<KxVector3> out(mesh.getVertexNum());
  for (u32 v = 0; v < mesh.getVertexNum(); ++v) {
    const f32* p = mesh.getVertexPos() + 4 * v;
    const f32* w = mesh.getVertexWeight() + 4 * v;
    KxVector3 sum;
    for (u32 k = 0; k < 4 && w[k] != 0; ++k) {
      const u8 slot = u8(mesh.getVertexJoint()[v] >> (8 * k));
      EXPECT_NE(slotJoint[slot], nullptr);
      if (!slotJoint[slot]) continue;
      sum = sum + apply(slots[slot].m, {p[0], p[1], p[2]}, p[3]) * w[k];
    }
    out[v] = sum;
  }
  return out;
}

template <class R>
std::vector<u8> saved(R& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(r.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

f32 distance(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = a - b;
  return std::sqrt(d.dot(d));
}

KxVector3 translation(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

class CollisionSampleFrameRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    if (notStarted()) return;
    std::string error;
    ASSERT_TRUE(kxParseCollisionSample(
        KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/models/figure_collision.txt"), &sample, &error))
        << error;
    ASSERT_EQ(sample.meshes.size(), 1u);
    ASSERT_EQ(sample.objects.size(), 1u);
  }
  void TearDown() override {
    h.onGame([&] {
      if (model) model->kill();
      if (mesh) mesh->release();
      if (object) object->release();
      mesh = nullptr;
      object = nullptr;
    });
    h.frames(3);
  }

  KxCollisionSample sample;
  cUnitRef<uModel> model;
  rDynamicSbc* mesh = nullptr;
  rCollisionObj* object = nullptr;
};

TEST_F(CollisionSampleFrameRoad, BothFilesLoadAndSaveTheirBuildersBytes) {
  h.onGame([&] {
    sResource* resources = sResource::get();
    mesh = static_cast<rDynamicSbc*>(resources->requestResource(&rDynamicSbc::DTI, kFigure, sResource::REQUEST_NOW));
    object =
        static_cast<rCollisionObj*>(resources->requestResource(&rCollisionObj::DTI, kProp, sResource::REQUEST_NOW));
    ASSERT_TRUE(mesh && object);
    EXPECT_EQ(mesh->getGroupNum(), 2u);
    EXPECT_EQ(saved(*mesh), sample.meshes[0].file.build());
    ASSERT_EQ(object->getPartsNum(), 1u);
    const rCollisionObj::cPartsData* part = object->getPart(0);
    ASSERT_EQ(part->getGeometryNum(), 5u);
    const u32 types[] = {5, 6, 7, 8, 11};
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(part->getGeometry(i)->getType(), types[i]);
    EXPECT_EQ(saved(*object), sample.objects[0].file.build());
  });
}

TEST_F(CollisionSampleFrameRoad, SkinnedVerticesFollowTheFiguresJoints) {
  h.onGame([&] {
    sResource* resources = sResource::get();
    mesh = static_cast<rDynamicSbc*>(resources->requestResource(&rDynamicSbc::DTI, kFigure, sResource::REQUEST_NOW));
    auto* m = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
    auto* motions =
        static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_TRUE(mesh && m && motions);
    auto* u = new uModel;
    u->setModel(m);
    u->setMotionList(motions, 0);
    m->release();
    motions->release();
    ASSERT_TRUE(sUnit::get()->addUnit(18, u, sAppUnit::MASK_STATIC));
    ASSERT_TRUE(u->setMotion(0, 0, 0, 0.0f, 0.0f, 1.0f));
    model = u;
  });
  h.frames(2);
  // The right hand (vertex 6, on slot 3 = joint 3, 0.35 out along the arm and
  // 0.15 in front) and the face (vertex 4, on joint 2).
  std::vector<KxVector3> hands, faces;
  for (int f = 0; f < 6; ++f) {
    h.frames(2);
    h.onGame([&] {
      ASSERT_TRUE(model.get());
      const std::vector<KxVector3> v = skin(*mesh, *model);
      ASSERT_EQ(v.size(), 8u);
      // Rigid vertices keep their distance to their joint.
      const f32 hand = std::sqrt(0.35f * 0.35f + 0.15f * 0.15f), face = std::sqrt(0.02f);
      EXPECT_NEAR(distance(v[6], translation(model->getJointMatrix(3))), hand, 1e-4f);
      EXPECT_NEAR(distance(v[7], translation(model->getJointMatrix(4))), hand, 1e-4f);
      EXPECT_NEAR(distance(v[4], translation(model->getJointMatrix(2))), face, 1e-4f);
      EXPECT_NEAR(distance(v[0], translation(model->getJointMatrix(0))), 0.2f, 1e-4f);
      // The waist is blended half and half, so it lies between what either joint alone gives.
      const KxVector3 waist{-0.2f, 1.4f, 0};
      const KxVector3 byHips = apply(model->getJointMatrix(0).m, waist - KxVector3(0, 1, 0), 1);
      const KxVector3 bySpine = apply(model->getJointMatrix(1).m, waist - KxVector3(0, 1.4f, 0), 1);
      EXPECT_NEAR(distance(v[2], (byHips + bySpine) * 0.5f), 0, 1e-4f);
      // The hand is where joint 3 carries its rest offset.
      const KxMatrix& arm = model->getJointMatrix(3);
      const KxVector3 want = apply(arm.m, {0.35f, 0, 0.15f}, 1);
      EXPECT_NEAR(distance(v[6], want), 0, 1e-4f);
      hands.push_back(v[6]);
      faces.push_back(v[4]);
    });
  }
  // The arms swing and the head nods, so the hand and the face move with them.
  ASSERT_EQ(hands.size(), 6u);
  EXPECT_GT(distance(hands.front(), hands.back()), 0.01f);
  EXPECT_GT(distance(faces.front(), faces.back()), 0.005f);
}

}  // namespace
