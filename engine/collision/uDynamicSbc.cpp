/*
 * Skins a collision mesh to a model's joints on the CPU and keeps bounding trees over its
 * triangles for the collision system. setOwner joins a model with its data and runs build, which
 * allocates the buffers and registers the mesh. update then goes through joint matrices, skinned
 * positions, tree refits and the total box in that order, since each step reads what the one
 * before wrote; the first two phases of work can run as jobs. releaseBuild takes everything down
 * again and drops the data.
 */
#include "engine/collision/uDynamicSbc.h"

#include <algorithm>
#include <new>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uDynamicSbc, cUnit, 0);

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;
// Turned inside out, so the first grow() replaces both corners. A box still in this state has
// taken in nothing.
constexpr KxAABB kEmptyBox{{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
constexpr u8 kNone = 255;
// How far a triangle's leaf box reaches past its vertices.
constexpr f32 kLeafMargin = 1.0f;

void grow(KxAABB* box, const KxAABB& other) {
  box->minpos = {std::min(box->minpos.x, other.minpos.x), std::min(box->minpos.y, other.minpos.y),
                 std::min(box->minpos.z, other.minpos.z)};
  box->maxpos = {std::max(box->maxpos.x, other.maxpos.x), std::max(box->maxpos.y, other.maxpos.y),
                 std::max(box->maxpos.z, other.maxpos.z)};
}

// The influences a vertex's skinning reads: the first always, a later one
// only while every weight before it from the second on is not 0.
u32 usedSlotNum(const f32* weight) {
  // Weights {0.5, 0.5, 0, 0} give 2 and {1, 0, 0.3, 0} give 1. isBuildable and skinRange share
  // this count, so the slots checked are exactly the slots read.
  u32 n = 1;
  while (n < 4 && weight[n] != 0) ++n;
  return n;
}

}  // namespace

uDynamicSbc::uDynamicSbc() : mTotalBox(kEmptyBox) { std::fill(std::begin(mFlgPartsActive), std::end(mFlgPartsActive), true); }

uDynamicSbc::~uDynamicSbc() { releaseBuild(); }

const char* uDynamicSbc::getName() const { return getDTI()->getName(); }

void uDynamicSbc::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mSbcType", this, &uDynamicSbc::getSbcType, &uDynamicSbc::setSbcType);
  list->addAccessor<KX_PROP_U32>("mSbcGroup", this, &uDynamicSbc::getSbcGroupIndex, &uDynamicSbc::setSbcGroupIndex);
  list->addAccessor<KX_PROP_CLASSREF>("mpOwner", this, &uDynamicSbc::getOwnerUI, &uDynamicSbc::setOwnerUI,
                                      KX_PROP_REFERENCE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpStaticData", this, "resource", &uDynamicSbc::getStaticData, nullptr,
                    &uDynamicSbc::setStaticDataProp, nullptr, 0);
  list->addField<KX_PROP_BOOL>("mFlgMultiThread", this, &mFlgMultiThread);
  list->addArray<KX_PROP_BOOL>("mFlgPartsActive", this, &mFlgPartsActive[0], PARTS_ACTIVE_NUM);
  cUnit::registerProperties(list);
}

// ------------------------------------------------------------------ owner and data

uModel* uDynamicSbc::getOwner() const { return mpOwner.get(); }

KxObject* uDynamicSbc::getOwnerUI() const { return mpOwner.get(); }

// Passes no data, so setOwner looks the data up under the path of the owner's model.
void uDynamicSbc::setOwnerUI(KxObject* owner) { setOwner(kxCast<uModel>(owner), nullptr); }

uModel* uDynamicSbc::liveOwner() const {
  uModel* owner = mpOwner.get();
  return owner && owner->isAlive() ? owner : nullptr;
}

void uDynamicSbc::setStaticDataProp(cResource* resource) {
  // A resource of another class is treated as null, which clears the data held.
  setStaticData(resource && resource->getDTI()->isKindOf(&rDynamicSbc::DTI) ? static_cast<rDynamicSbc*>(resource)
                                                                              : nullptr);
}

void uDynamicSbc::freeJointMatrices() {
  kxClassBlockFree(DTI, mpJointMatrix);
  mpJointMatrix = nullptr;
  mJointMatrixNum = 0;
}

void uDynamicSbc::setStaticData(rDynamicSbc* data) {
  if (data == mpStaticData) return;
  // The new reference is taken before the old data is let go.
  if (data) data->addRef();
  // A build sized by the old data must not be run over the new.
  if (isBuilt()) releaseBuild();
  // releaseBuild already gave the reference back and cleared the pointer, so this runs only for
  // data that had no build.
  if (mpStaticData) mpStaticData->release();
  freeJointMatrices();
  mpStaticData = data;
  if (!data || data->getJointNum() == 0) return;
  // Three rows a joint. If the allocation fails the count stays 0 and build() refuses the data.
  mpJointMatrix =
      static_cast<KxVector4*>(kxClassBlockAlloc(DTI, u64(data->getJointNum()) * 3 * sizeof(KxVector4), true));
  if (mpJointMatrix) mJointMatrixNum = data->getJointNum();
}

void uDynamicSbc::setOwner(uModel* owner, rDynamicSbc* data) {
  mpOwner = owner;
  mOwnerSet = owner != nullptr;
  // A null owner clears the reference and leaves the build standing; isQueryable answers false
  // from then on.
  if (!owner) return;
  // Held across the release: it may be the data of the build let go.
  if (data) data->addRef();
  if (isBuilt()) releaseBuild();
  if (data) {
    setStaticData(data);
    // setStaticData now holds its own reference, so the one taken above goes back.
    data->release();
  } else {
    const rModel* model = owner->getModel();
    if (!model) return;
    sResource* manager = sResource::get();
    cResource* found = manager ? manager->requestResource(&rDynamicSbc::DTI, model->getPath(), sResource::REQUEST_NOW)
                               : nullptr;
    if (found) {
      setStaticDataProp(found);
      // The same holds for the reference that came with the request.
      found->release();
    }
  }
  // Any failure undoes the whole step, so the unit does not keep an owner without a registered
  // build.
  if (!mpStaticData || !build()) {
    releaseBuild();
    mpOwner = nullptr;
    mOwnerSet = false;
  }
}

// ------------------------------------------------------------------ build

bool uDynamicSbc::isBuildable(const rDynamicSbc& data) {
  // Checks in advance the indices that skinning and refitting later use without a test. It walks
  // the whole data, which costs time once per build instead of every update.
  const u32 v = data.getVertexNum(), t = data.getTriangleNum(), j = data.getJointNum(), g = data.getGroupNum();
  // refitJob carries the part number in 16 bits, so PART_NUM_MAX must stay within that.
  if (g > PART_NUM_MAX) return false;
  for (u32 n = 0; n < 256; ++n)
    if (data.getJointMap()[n] != kNone && data.getJointMap()[n] >= j) return false;
  const u32* slots = data.getVertexJoint();
  const f32* weights = data.getVertexWeight();
  if (v && (!slots || !weights || !data.getVertexPos())) return false;
  for (u32 i = 0; i < v; ++i) {
    const u32 used = usedSlotNum(&weights[i * 4]);
    for (u32 k = 0; k < used; ++k)
      if (((slots[i] >> (8 * k)) & 0xff) >= j) return false;
  }
  const rDynamicSbc::Triangle* tri = data.getTriangle();
  if (t && !tri) return false;
  for (u32 i = 0; i < t; ++i)
    for (u16 n : tri[i].vertex)
      if (n >= v) return false;
  for (u32 p = 0; p < g; ++p) {
    const rDynamicSbc::Group* part = data.getGroup(p);
    // word becomes the part's id, which indexes mFlgPartsActive.
    if (!part || part->word >= PARTS_ACTIVE_NUM) return false;
    if (part->triangleNum && !part->pTriangle) return false;
    for (u32 k = 0; k < part->triangleNum; ++k)
      if (part->pTriangle[k] >= t) return false;
  }
  return true;
}

// Allocates in steps and returns false at the first failure without tidying up; setOwner answers
// that with releaseBuild, which frees what was made so far.
bool uDynamicSbc::build() {
  const rDynamicSbc& data = *mpStaticData;
  if (!isBuildable(data) || (data.getJointNum() && !mpJointMatrix)) return false;
  const u32 n = data.getVertexNum();
  if (n) {
    mpSkinPos = static_cast<KxVector4*>(kxClassBlockAlloc(DTI, u64(n) * sizeof(KxVector4), true));
    if (!mpSkinPos) return false;
  }
  mSkinPosNum = n;
  // Seven vertices split into [0, 3) and [3, 7) for the two jobs; entry 2 spans them all for the
  // run without jobs.
  mJobRange[0][0] = 0, mJobRange[0][1] = n / 2;
  mJobRange[1][0] = n / 2, mJobRange[1][1] = n;
  mJobRange[2][0] = 0, mJobRange[2][1] = n;

  const u32 parts = data.getGroupNum();
  if (parts) {
    void* block = kxClassBlockAlloc(DTI, u64(parts) * sizeof(PartNode));
    if (!block) return false;
    mpPartNodes = static_cast<PartNode*>(block);
    // The block is raw memory, so the nodes are constructed in place. The count is set before the
    // trees are made, so that a later failure still frees them.
    for (u32 p = 0; p < parts; ++p) new (&mpPartNodes[p]) PartNode();
    mPartNodeNum = parts;
  }
  for (u32 p = 0; p < parts; ++p) {
    const rDynamicSbc::Group* group = data.getGroup(p);
    PartNode& node = mpPartNodes[p];
    node.id = group->word;
    const u32 count = group->triangleNum;
    node.subNum = count > SPLIT_TRIANGLE_NUM ? 2 : 1;
    // 101 triangles, if over SPLIT_TRIANGLE_NUM, become halves of 50 and 51, which can be refitted
    // as separate jobs.
    const u32 firstHalf = node.subNum == 2 ? count / 2 : count;
    for (u32 s = 0; s < node.subNum; ++s) {
      SubNode& sub = node.sub[s];
      sub.partIndex = p;
      sub.first = s == 0 ? 0 : firstHalf;
      sub.triangleNum = s == 0 ? firstHalf : count - firstHalf;
      sub.pTree = new cBVHCollision();
      if (!sub.pTree || !sub.pTree->setLeafNum(sub.triangleNum, true)) return false;
      if (sub.triangleNum) {
        sub.pLeafBox = static_cast<KxAABB*>(kxClassBlockAlloc(DTI, u64(sub.triangleNum) * sizeof(KxAABB), true));
        if (!sub.pLeafBox) return false;
      }
    }
  }
  sCollision* system = sCollision::get();
  // Registration is the last step, when the trees and leaf boxes exist. Without a collision system
  // the build counts as failed.
  mpRegistration = system ? system->registerSkinMesh(this) : nullptr;
  return mpRegistration != nullptr;
}

// Unregisters first, while the trees are still there, then frees them. Pointers and counts are
// cleared on the way, since the destructor, kill() and setOwner can call this on a unit already
// released.
void uDynamicSbc::releaseBuild() {
  if (mpRegistration) {
    if (sCollision* system = sCollision::get()) system->unregisterSkinMesh(mpRegistration);
    mpRegistration = nullptr;
  }
  if (mpStaticData) mpStaticData->release();
  mpStaticData = nullptr;
  kxClassBlockFree(DTI, mpSkinPos);
  mpSkinPos = nullptr;
  mSkinPosNum = 0;
  for (u32 p = 0; p < mPartNodeNum; ++p) {
    for (SubNode& sub : mpPartNodes[p].sub) {
      delete sub.pTree;
      kxClassBlockFree(DTI, sub.pLeafBox);
    }
    // Pairs with the placement new in build(); freeing the block runs no destructors.
    mpPartNodes[p].~PartNode();
  }
  kxClassBlockFree(DTI, mpPartNodes);
  mpPartNodes = nullptr;
  mPartNodeNum = 0;
  freeJointMatrices();
}

// ------------------------------------------------------------------ passes

void uDynamicSbc::move() {
  uModel* owner = mpOwner.get();
  if (owner)
    for (u32 i = 0; i < PARTS_ACTIVE_NUM; ++i) mFlgPartsActive[i] = owner->isPartsDisp(i);
  // An emptied reference is an owner already gone.
  const bool dying = owner ? owner->getBeFlag() == STATE_KILL || owner->getBeFlag() == STATE_DEAD : mOwnerSet;
  if (!dying) return;
  mpOwner = nullptr;
  mOwnerSet = false;
  // Runs after the owner is cleared, so the unit is neither queryable nor updated from here on.
  releaseBuild();
}

// The offset is not needed: the skinned positions come from the joints' world matrices, so a full
// update, waiting for its jobs, computes them anew.
void uDynamicSbc::shiftOrigin(const KxVector3&, const KxVector3&) { update(true, true, true, true); }

void uDynamicSbc::kill() {
  cUnit::kill();
  releaseBuild();
}

bool uDynamicSbc::isQueryable() const {
  const uModel* owner = mpOwner.get();
  // mUpdated keeps queries away until an update has run.
  return owner && owner->getModel() && mUpdated && isMove();
}

// ------------------------------------------------------------------ update

void uDynamicSbc::computeJointMatrices(const uModel& owner) {
  // Joint numbers 0 to 255 link the two sides: one map leads to the model's joint, the other to
  // the slot in the collision data.
  const u8* jointOfNo = owner.getJointMap();
  const u8* slotOfNo = mpStaticData->getJointMap();
  const rDynamicSbc::Joint* slots = mpStaticData->getJoint();
  for (u32 no = 0; no < 256; ++no) {
    const u8 index = jointOfNo[no], slot = slotOfNo[no];
    // A number missing on either side is passed over, and its slot keeps the rows it had.
    if (index == kNone || slot == kNone || slot >= mJointMatrixNum) continue;
    const uModel::Joint* joint = owner.getJoint(index);
    if (!joint) continue;
    KxMatrix bind;
    std::copy(&slots[slot].matrix[0][0], &slots[slot].matrix[0][0] + 16, &bind.m[0][0]);
    // The bind matrix applies first, then the joint's current world matrix, as vectors multiply
    // from the left.
    const KxMatrix m = bind * joint->getWorldMatrix();
    KxVector4* rows = &mpJointMatrix[slot * 3];
    // Stores the columns of m as rows, so that each output coordinate is one four-part product in
    // skinRange. The fourth column is not kept.
    for (u32 r = 0; r < 3; ++r) rows[r] = {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]};
  }
}

void uDynamicSbc::skinRange(u32 begin, u32 end) {
  const u32* slots = mpStaticData->getVertexJoint();
  const f32* pos = mpStaticData->getVertexPos();
  const f32* weights = mpStaticData->getVertexWeight();
  // Writes only the positions of its own range, which lets the two skin jobs run side by side
  // without a lock.
  for (u32 i = begin; i < end; ++i) {
    const f32* w = &weights[i * 4];
    const u32 used = usedSlotNum(w);
    KxVector4 rows[3] = {};
    for (u32 k = 0; k < used; ++k) {
      const KxVector4* m = &mpJointMatrix[((slots[i] >> (8 * k)) & 0xff) * 3];
      // Blends the matrices rather than the points. Slots 0x0201 with weights 0.75 and 0.25 give
      // 0.75 of joint 1 plus 0.25 of joint 2.
      for (u32 r = 0; r < 3; ++r) rows[r] = k == 0 ? m[r] * w[0] : rows[r] + m[r] * w[k];
    }
    const f32* p = &pos[i * 4];
    KxVector4& out = mpSkinPos[i];
    out.x = p[0] * rows[0].x + p[1] * rows[0].y + p[2] * rows[0].z + p[3] * rows[0].w;
    out.y = p[0] * rows[1].x + p[1] * rows[1].y + p[2] * rows[1].z + p[3] * rows[1].w;
    out.z = p[0] * rows[2].x + p[1] * rows[2].y + p[2] * rows[2].z + p[3] * rows[2].w;
  }
}

// Reads the skinned positions, so the skin jobs must be done before this runs.
void uDynamicSbc::refitSubNode(u32 part, u32 subIndex) {
  SubNode& sub = mpPartNodes[part].sub[subIndex];
  if (sub.triangleNum == 0) return;
  const rDynamicSbc::Triangle* tri = mpStaticData->getTriangle();
  const u32* list = mpStaticData->getGroup(part)->pTriangle + sub.first;
  KxAABB total = kEmptyBox;
  for (u32 k = 0; k < sub.triangleNum; ++k) {
    const rDynamicSbc::Triangle& t = tri[list[k]];
    KxAABB box = kEmptyBox;
    for (u16 v : t.vertex) {
      const KxVector4& p = mpSkinPos[v];
      grow(&box, {{p.x, p.y, p.z}, {p.x, p.y, p.z}});
    }
    // Vertices between x 2 and 5 give a leaf from 1 to 6. The total grows by the widened box, so
    // the root encloses its leaves.
    box.minpos = {box.minpos.x - kLeafMargin, box.minpos.y - kLeafMargin, box.minpos.z - kLeafMargin};
    box.maxpos = {box.maxpos.x + kLeafMargin, box.maxpos.y + kLeafMargin, box.maxpos.z + kLeafMargin};
    sub.pLeafBox[k] = box;
    grow(&total, box);
  }
  sub.built = sub.pTree->buildOnline(total, sub.pLeafBox, true);
}

void uDynamicSbc::skinJob(u32 half) { skinRange(mJobRange[half & 1][0], mJobRange[half & 1][1]); }

// Part 3 with half 1 arrives as 0x10003.
void uDynamicSbc::refitJob(u32 argument) { refitSubNode(argument & 0xffff, argument >> 16); }

// With jobs on and wait false the work is only queued. The caller then has to run the skin jobs
// before asking for the refit, and the refit jobs before asking for the bounds.
void uDynamicSbc::update(bool skin, bool refit, bool bounds, bool wait) {
  const uModel* owner = liveOwner();
  if (!owner || !mpStaticData || !isBuilt()) return;
  mUpdated = true;
  sMain* main = sMain::get();
  const bool jobs = mFlgMultiThread && main;
  if (skin) {
    computeJointMatrices(*owner);
    if (jobs) {
      main->addJob(this, &uDynamicSbc::skinJob, 0u);
      main->addJob(this, &uDynamicSbc::skinJob, 1u);
      // Waits here so that the refit below finds finished positions.
      if (wait) main->runJob(sMain::JOB_MODE_ARG32);
    } else {
      skinRange(mJobRange[2][0], mJobRange[2][1]);
    }
  }
  if (refit) {
    bool queued = false;
    for (u32 p = 0; p < mPartNodeNum; ++p) {
      // A hidden part keeps its old tree and is left out of the bounds as well.
      if (!mFlgPartsActive[mpPartNodes[p].id]) continue;
      for (u32 s = 0; s < mpPartNodes[p].subNum; ++s) {
        if (jobs) {
          main->addJob(this, &uDynamicSbc::refitJob, p | s << 16);
          queued = true;
        } else {
          refitSubNode(p, s);
        }
      }
    }
    if (queued && wait) main->runJob(sMain::JOB_MODE_ARG32);
  }
  if (bounds) {
    KxAABB total = kEmptyBox;
    for (u32 p = 0; p < mPartNodeNum; ++p) {
      if (!mFlgPartsActive[mpPartNodes[p].id]) continue;
      for (u32 s = 0; s < mpPartNodes[p].subNum; ++s) {
        const SubNode& sub = mpPartNodes[p].sub[s];
        // Leaves out halves without triangles and those whose tree could not be built.
        if (!sub.built) continue;
        const BvhcHeader& h = sub.pTree->getHeader();
        grow(&total, {{h.rootMin[0], h.rootMin[1], h.rootMin[2]}, {h.rootMax[0], h.rootMax[1], h.rootMax[2]}});
      }
    }
    // With no active, built part this is the inside-out box again.
    mTotalBox = total;
  }
}
