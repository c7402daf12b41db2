// Any bytes given as a skinned collision mesh ("dsc") to the skinned mesh
// unit on a four-joint model: a file the reader takes is built or refused,
// never overread. A built unit is updated with its parts switched on and then
// half of them off: every skinned position of a switched-on part's triangle
// lies in the total box, and the collision frame takes the registration and
// lets it go again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/ModBuilder.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "uDynamicSbcFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

struct World {
  sCollision* collision = new sCollision();
  sResource* manager = new sResource();
  uModel* owner = new uModel;

  World() {
    // The frames here are the skinned-mesh registry's alone.
    collision->mColliderEnable = 0;
    kxtest::ModBuilder b;
    for (u32 j = 0; j < 4; ++j) {
      kxtest::ModJoint joint;
      joint.number = u8(j);
      joint.parent = j ? u8(j - 1) : 255;
      joint.local[13] = j ? 0.5f : 0.0f;
      b.joints.push_back(joint);
    }
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    rModel* model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "fuzz\\figure", 2));
    check(model != nullptr);
    owner->setModel(model);
    model->release();
    owner->setBeFlag(cUnit::STATE_ACTIVE);
    // A pose that is not the rest pose, so that every slot moves its vertices.
    for (u32 j = 0; j < owner->getJointNum(); ++j) {
      KxMatrix& m = owner->getJoint(j)->mWorldMatrix;
      m.m[3][0] = f32(j) * 0.25f;
      m.m[3][1] = f32(j);
    }
  }
};

World& world() {
  static World w;
  return w;
}

bool inside(const KxAABB& box, const KxVector4& p) {
  return p.x >= box.minpos.x && p.x <= box.maxpos.x && p.y >= box.minpos.y && p.y <= box.maxpos.y &&
         p.z >= box.minpos.z && p.z <= box.maxpos.z;
}

void checkBox(const uDynamicSbc& u, const rDynamicSbc& data) {
  for (u32 p = 0; p < u.getPartNodeNum(); ++p) {
    const uDynamicSbc::PartNode* part = u.getPartNode(p);
    if (!u.mFlgPartsActive[part->id]) continue;
    const rDynamicSbc::Group* group = data.getGroup(p);
    for (u32 t = 0; t < group->triangleNum; ++t)
      for (u16 v : data.getTriangle()[group->pTriangle[t]].vertex) {
        const KxVector4& at = u.getSkinPositions()[v];
        // A position that is not a number is in no box.
        if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) check(inside(u.getBox(), at));
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* bytes, size_t size) {
  if (size > (4u << 20)) return 0;
  World& w = world();
  KxMemoryStream in(const_cast<u8*>(bytes), u32(size), KxMemoryStream::READABLE);
  auto* data = static_cast<rDynamicSbc*>(w.manager->loadFromStream(&in, &rDynamicSbc::DTI, "fuzz\\mesh", 2));
  if (!data) return 0;
  {
    uDynamicSbc u;
    u.setBeFlag(cUnit::STATE_ACTIVE);
    u.setMove(true);
    u.mFlgMultiThread = false;
    u.setOwner(w.owner, data);
    check(u.isBuilt() == (u.getOwner() != nullptr));
    if (u.isBuilt()) {
      check(u.getSkinPositionNum() == data->getVertexNum() && u.getPartNodeNum() == data->getGroupNum());
      w.collision->update();
      check(u.isUpdated());
      checkBox(u, *data);
      for (u32 i = 0; i < uDynamicSbc::PARTS_ACTIVE_NUM; i += 2) u.mFlgPartsActive[i] = false;
      u.update(true, true, true, true);
      checkBox(u, *data);
      check(w.collision->getSbcSkinMesh().getRegisterNum() == 1);
    }
  }
  // The unit has gone: its release reaches the registry at this frame.
  w.collision->update();
  check(w.collision->getSbcSkinMesh().getRegisterNum() == 0);
  data->release();
  return 0;
}
