/*
 * Loads, attaches and blends a spring chain whose time stepping is done elsewhere by simulate().
 * setResource() copies the settings into the unit, its groups and their nodes, canAttach() works
 * out the model's total scale, and measure() then takes poses, rest lengths and rest directions
 * from the joints using that scale. On each joint callback a group hands its node to applyNode(),
 * which runs simulate() while mFrameDone is clear and mixes the node's matrix into the joint by
 * the blend weight. The node matrices are the state shared by the simulation, the resets and the
 * write-back.
 */
#include "engine/constraint/uCnsTinyChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"

KX_DEFINE_DTI(uCnsTinyChain, uCnsGroup, 0);
KX_DEFINE_DTI_NAMED(uCnsTinyChain::cChainNode, "uCnsTinyChain::cChainNode", uCnsGroup::cNode, 0);
KX_DEFINE_DTI_NAMED(uCnsTinyChain::cChainGroup, "uCnsTinyChain::cChainGroup", uCnsGroup::cGroup, 0);

namespace {

// Serves both as the "no length" threshold and as the term that keeps a division by a zero length
// finite.
constexpr f32 kEps = 1.1920929e-7f;  // 2^-23
constexpr f32 kRadToDeg = 57.295776f;
constexpr f32 kDegToRad = 0.017453294f;
constexpr f32 kLimitMax = 6.2831855f;

// The translation sits in the fourth row, so products read left to right: local * parent gives
// world.
KxVector3 posOf(const KxMatrix& m) { return KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]}; }

void setTranslation(KxMatrix* m, const KxVector3& p) { m->m[3][0] = p.x, m->m[3][1] = p.y, m->m[3][2] = p.z; }

// Looks a joint up by its number, not by its index in the model; callers have to handle null for a
// missing model or joint.
uModel::Joint* jointOf(uModel* model, u32 jointNo) { return model ? model->getJointFromNo(s32(jointNo)) : nullptr; }

}  // namespace

// ------------------------------------------------------------------ node

uCnsTinyChain::cChainNode::cChainNode(cChainGroup* group, u32 index) : mpGroup(group) {
  // Node 0 starts attached and the others free, so a group without file data still hangs from its
  // first joint.
  mAttach = index == 0 ? 1 : 0;
  mCapsule.setMargin(0.04f);
  mSphere.setMargin(0.04f);
  // The sine and cosine fields start at zero, so the pair for the default limit has to be derived
  // here.
  refreshLimit();
}

void uCnsTinyChain::cChainNode::registerProperties(KxPropertyList* list) {
  cNode::registerProperties(list);
  // The byte-sized fields are exposed as 32-bit properties through accessors, whose setters keep
  // the low 8 bits: writing 257 stores 1.
  list->addAccessor<KX_PROP_U32>("mAttach", this, &cChainNode::getAttach, &cChainNode::setAttach);
  list->addAccessor<KX_PROP_U32>("mRotMode", this, &cChainNode::getRotMode, &cChainNode::setRotMode);
  list->addAccessor<KX_PROP_U32>("mRefJntNo", this, &cChainNode::getRefJointNo, &cChainNode::setRefJointNo);
  list->addField<KX_PROP_MATRIX44>("mMat", this, &mMat);
  list->addAccessor<KX_PROP_U32>("mAttr", this, &cChainNode::getAttr, &cChainNode::setAttr);
  list->addField<KX_PROP_F32>("mMass", this, &mMass);
  list->addField<KX_PROP_F32>("mElasticCoef", this, &mElasticCoef);
  list->addField<KX_PROP_F32>("mWindCoef", this, &mWindCoef);
  list->addAccessor<KX_PROP_U32>("ShapeObject", this, &cChainNode::getShapeObject, &cChainNode::setShapeObject);
  list->addAccessor<KX_PROP_U32>("ShapeScroll", this, &cChainNode::getShapeScroll, &cChainNode::setShapeScroll);
  list->addField<KX_PROP_F32>("mR", this, &mR);
  list->addAccessor<KX_PROP_U32>("mAngleMode", this, &cChainNode::getAngleMode, &cChainNode::setAngleMode);
  // The property is in degrees while the field holds radians: the default 0.7853982 shows as 45.
  list->addAccessor<KX_PROP_F32>("mAngleLimit", this, &cChainNode::getAngleLimit, &cChainNode::setAngleLimit);
  list->addField<KX_PROP_MATRIX44>("mAngleAxis", this, &mAngleAxis);
  list->addField<KX_PROP_VECTOR3>("mJointScale", this, &mJointScale);
}

// The group's shapes depend on this value, so a change marks them dirty. A node constructed
// without a group has nothing to mark.
void uCnsTinyChain::cChainNode::setShapeObject(u32 v) {
  mShapeObject = u8(v);
  if (mpGroup) mpGroup->mShapeDirty = 1;
}

f32 uCnsTinyChain::cChainNode::getAngleLimit() const { return mAngleLimit * kRadToDeg; }

// The clamp works on the converted value: 90 degrees is stored as about 1.5708, while 400 degrees
// is cut to 6.2831855 and reads back as about 360.
void uCnsTinyChain::cChainNode::setAngleLimit(f32 degrees) { setAngleLimitRad(degrees * kDegToRad); }

void uCnsTinyChain::cChainNode::setAngleLimitRad(f32 radians) {
  // A negative or NaN limit from data would index the table from below.
  mAngleLimit = radians > 0.0f ? std::min(radians, kLimitMax) : 0.0f;
  // Each change of the limit through the setters must end here, or the stored sine and cosine
  // would belong to the previous angle.
  refreshLimit();
}

// Caches the sine and cosine of half the limit, so a limit of 1.5708 stores the pair for 0.7854.
void uCnsTinyChain::cChainNode::refreshLimit() {
  const u32 i = kxSinIndex(mAngleLimit * 0.5f);
  mLimitSin = gKxSinTable[i];
  // The cosine is the sine a quarter turn further on, which is 1024 entries. The mask wraps the
  // index at the table's end and relies on the table size being a power of two.
  mLimitCos = gKxSinTable[(i + 1024u) & (KX_SIN_TABLE_SIZE - 1)];
}

// ------------------------------------------------------------------ group

uCnsTinyChain::cChainGroup::cChainGroup(uCnsTinyChain* owner) : cGroup(owner), mpChain(owner) {}

// The collider goes before the nodes (the base destructor deletes those).
uCnsTinyChain::cChainGroup::~cChainGroup() = default;

void uCnsTinyChain::cChainGroup::registerProperties(KxPropertyList* list) {
  cGroup::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("AttrCollision", this, &cChainGroup::getAttrCollision, &cChainGroup::setAttrCollision);
  // The field holds the bits shifted down by 8, while the property shows them in place: a stored
  // 0x2 reads as 0x200, and the low byte of a written value is dropped.
  list->addAccessor<KX_PROP_U32>("AttrForce", this, &cChainGroup::getAttrForce, &cChainGroup::setAttrForce);
  list->addField<KX_PROP_VECTOR3>("mGravity", this, &mGravity);
  list->addField<KX_PROP_F32>("mDamping", this, &mDamping);
  list->addField<KX_PROP_F32>("mTransForceCoef", this, &mTransForceCoef);
  list->addField<KX_PROP_F32>("mFrictionCoef", this, &mFrictionCoef);
  list->addField<KX_PROP_F32>("mReflectCoef", this, &mReflectCoef);
  list->addField<KX_PROP_F32>("mSpringCoef", this, &mSpringCoef);
  list->addField<KX_PROP_F32>("mWindCoef", this, &mWindCoef);
  list->addField<KX_PROP_F32>("mLimitForce", this, &mLimitForce);
  list->addField<KX_PROP_U32>("mColAttribute", this, &mColAttribute);
  list->addField<KX_PROP_U32>("mColGroup", this, &mColGroup);
  list->addField<KX_PROP_U32>("mColType", this, &mColType);
}

void uCnsTinyChain::cChainGroup::applyJoint(u32 nodeIndex, uModel::Joint* joint, uModel* model) {
  if (mpChain) mpChain->applyNode(this, nodeIndex, joint, model);
}

// Node 0 answers for the whole unit and later nodes report 0, so the shared joint list is not
// repeated for every node of the group.
u32 uCnsTinyChain::cChainGroup::getDependNum(u32 nodeIndex) const {
  return nodeIndex == 0 && mpChain ? mpChain->getDependNum() : 0;
}

// measure() reads mModelScale and mNonUniformScale, so canAttach() has to have set them before
// this call.
void uCnsTinyChain::cChainGroup::onAttached() { measure(); }

void uCnsTinyChain::cChainGroup::dependReset() {
  if (mpChain) mpChain->onDependReset();
}

// The index is passed on because the node's constructor gives index 0 a different attach state.
uCnsGroup::cNode* uCnsTinyChain::cChainGroup::createNode(u32 index) { return new cChainNode(this, index); }

void uCnsTinyChain::cChainGroup::onNodesResized() { mShapeDirty = 1; }

// Works in three passes: current poses, then link lengths, then link directions. Nodes whose joint
// is not found keep the values they had.
void uCnsTinyChain::cChainGroup::measure() {
  uModel* model = mpChain ? mpChain->getModel() : nullptr;
  if (!model) return;
  const u32 attr = mpChain->mAttr;
  const bool perAxis = (attr & ATTR_PER_AXIS_SCALE) && mpChain->mNonUniformScale;
  for (u32 i = 0; i < mNodeNum; ++i) {
    cChainNode* n = node(i);
    if (const uModel::Joint* j = jointOf(model, n->mJointNo)) {
      n->mMat = j->mWorldMatrix;
      // With the old position equal to the current one, the node starts without any displacement
      // between the two.
      n->mOldPos = n->getPos();
    }
  }
  // The length of the link between nodes i - 1 and i is stored in node i - 1, so the last node's
  // mRestLength is not written here.
  for (u32 i = 1; i < mNodeNum; ++i) {
    cChainNode* prev = node(i - 1);
    const uModel::Joint* j = jointOf(model, node(i)->mJointNo);
    if (!j) continue;
    f32 length;
    // World lengths are measured between neighbouring chain joints, which need not be parent and
    // child in the model.
    if (attr & ATTR_WORLD_LENGTHS) {
      const uModel::Joint* pj = jointOf(model, prev->mJointNo);
      length = pj ? (posOf(j->mWorldMatrix) - posOf(pj->mWorldMatrix)).length() : 0.0f;
    } else if (perAxis) {
      // With unequal axis scales no single factor fits every direction, so the length is measured
      // in the world from the joint's real parent, or from the model for a joint without one.
      const uModel::Joint* parent = j->getParent();
      const KxMatrix& p = parent ? parent->mWorldMatrix : model->getWorldMatrix();
      length = (posOf(j->mWorldMatrix) - posOf(p)).length();
    } else {
      // One factor is enough here: a local translation of length 3 under a model scale of 2 gives
      // a rest length of 6.
      length = mpChain->mModelScale * j->mTrans.length();
    }
    prev->mRestLength = length;
    prev->refreshLimit();
  }
  // Written as i + 1 < mNodeNum because mNodeNum - 1 would wrap to a huge unsigned value for an
  // empty group.
  for (u32 i = 0; i + 1 < mNodeNum; ++i) {
    cChainNode* n = node(i);
    const uModel::Joint* next = jointOf(model, node(i + 1)->mJointNo);
    if (!next) continue;
    KxVector3 d = next->mOffset.normalized();
    // A joint without a usable offset gets +Y, so that mRestDir never becomes a zero vector here.
    if (d.dot(d) <= kEps) d = KxVector3::UNIT_Y;
    n->mRestDir = d;
  }
}

void uCnsTinyChain::cChainGroup::resetNodes() {
  uModel* model = mpChain ? mpChain->getModel() : nullptr;
  if (!mAttached || !model) return;
  // Under unequal scales the rest lengths depend on the current pose, so they are measured again
  // along with the positions.
  if ((mpChain->mAttr & ATTR_PER_AXIS_SCALE) && mpChain->mNonUniformScale) {
    measure();
    return;
  }
  // With this bit applyNode() already copies the joints into the nodes while the unit is disabled.
  if (mpChain->mAttr & ATTR_FOLLOW_DISABLED) return;
  for (u32 i = 0; i < mNodeNum; ++i) {
    cChainNode* n = node(i);
    const uModel::Joint* j = jointOf(model, n->mJointNo);
    if (!j) continue;
    n->mMat = j->mWorldMatrix;
    // All remembered positions collapse onto the joint, so no earlier movement is carried over the
    // reset.
    n->mOldPos = n->mStepStartPos = n->mAnimPos = n->getPos();
  }
}

// ------------------------------------------------------------------ unit

uCnsTinyChain::uCnsTinyChain() { mScrParam.copy(sCollision::Param::getDefault()); }

uCnsTinyChain::~uCnsTinyChain() {
  if (mpAppliedRes) mpAppliedRes->release();
  mpAppliedRes = nullptr;
  if (mpModelColRes) mpModelColRes->release();
  mpModelColRes = nullptr;
  // The block has to be freed with the same DTI that onDependReset() allocated it with.
  kxClassBlockFree(DTI, mpDependJoint);
  mpDependJoint = nullptr;
  mDependNum = 0;
}

void uCnsTinyChain::registerProperties(KxPropertyList* list) {
  uCnsGroup::registerProperties(list);
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_F32>("mGravityScaling", this, &mGravityScaling);
  list->addField<KX_PROP_F32>("mGlobalDamping", this, &mGlobalDamping);
  list->addField<KX_PROP_F32>("mGlobalTransForceCoef", this, &mGlobalTransForceCoef);
  list->addField<KX_PROP_F32>("mSpringScaling", this, &mSpringScaling);
  list->addField<KX_PROP_F32>("mWindScaling", this, &mWindScaling);
  list->addField<KX_PROP_F32>("mReflectScaling", this, &mReflectScaling);
  list->addField<KX_PROP_F32>("mGroundLevel", this, &mGroundLevel);
  // Restart and Warp just leave a request behind, whereas Reset Param acts at once; move() carries
  // out the restart.
  list->addEvent("Restart", this, &uCnsTinyChain::restart);
  list->addEvent("Warp", this, &uCnsTinyChain::requestWarp);
  list->addEvent("Reset Param", this, &uCnsTinyChain::resetParam);
  list->addField<KX_PROP_U32>("mStabilizeNum", this, &mStabilizeNum);
  list->addField<KX_PROP_F32>("mStepTime", this, &mStepTime);
  list->addField<KX_PROP_U8>("mSolveStrNum", this, &mSolveStrNum);
  list->addField<KX_PROP_U8>("mSolveAngNum", this, &mSolveAngNum);
  list->addField<KX_PROP_U8>("mSolveSelColNum", this, &mSolveSelColNum);
  list->addField<KX_PROP_U8>("mSolveChnColNum", this, &mSolveChnColNum);
  list->addField<KX_PROP_U8>("mSolveMdlColNum", this, &mSolveMdlColNum);
  list->addField<KX_PROP_U8>("mSolveScrColNum", this, &mSolveScrColNum);
  list->addEvent("Reset Depned", this, &uCnsTinyChain::onDependReset);
  // Goes through accessors because the setter also has to update mModelColScale.
  list->addAccessor<KX_PROP_CLASSREF>("mpModelCol", this, &uCnsTinyChain::getModelColForProp,
                                      &uCnsTinyChain::setModelColForProp, KX_PROP_REFERENCE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpModelColRes", this, "resource", &uCnsTinyChain::getModelColRes, nullptr,
                    &uCnsTinyChain::setModelColRes, nullptr, 0);
  list->addAccessor<KX_PROP_CLASSREF>("mpTransParent", this, &uCnsTinyChain::getTransParentForProp,
                                      &uCnsTinyChain::setTransParentForProp, KX_PROP_REFERENCE);
  list->addField<KX_PROP_MATRIX44>("mTransParentMat", this, &mTransParentMat);
  list->addField<KX_PROP_F32>("mTransParentBlend", this, &mTransParentBlend);
  list->addField<KX_PROP_VECTOR3>("mLocalWind", this, &mLocalWind);
  list->addField<KX_PROP_U32>("mWindNum", this, &mWindNum);
  list->addArray<KX_PROP_U32>("mWindCycle", this, mWindCycle, WIND_MAX);
  list->addArray<KX_PROP_VECTOR3>("mWindAmp", this, mWindAmp, WIND_MAX);
}

KxMatrix uCnsTinyChain::localMatrixOf(const uModel::Joint& j) {
  KxMatrix l = uCoord::quatToMatrix(j.mQuat);
  setTranslation(&l, j.mTrans);
  l.m[3][3] = 1.0f;
  return l;
}

// Valid for matrices without scale only: a scale of 2 would stay 2 in the transpose instead of
// becoming 0.5. An unrotated matrix at (1, 2, 3) gives a translation of (-1, -2, -3).
KxMatrix uCnsTinyChain::rigidInverse(const KxMatrix& m) {
  KxMatrix r = KxMatrix::IDENTITY;
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 3; ++k) r.m[i][k] = m.m[k][i];
  // Reads the transposed rotation out of r, so the loop above has to be finished first.
  for (u32 c = 0; c < 3; ++c)
    r.m[3][c] = -(m.m[3][0] * r.m[0][c] + m.m[3][1] * r.m[1][c] + m.m[3][2] * r.m[2][c]);
  return r;
}

const KxMatrix& uCnsTinyChain::modelMatrix() const {
  const uModel* model = getModel();
  return model ? model->getWorldMatrix() : KxMatrix::IDENTITY;
}

void uCnsTinyChain::move() {
  // While this bit is set a pending restart waits too, since nothing below runs.
  if (mAttr & ATTR_OFF) return;
  uCnsGroup::move();
  // The reference empties itself at the frame start; the scale follows.
  if (const uModel* m = mpModelCol.get(); m && !m->isAlive())
    setModelCol(nullptr);
  else if (!m)
    mModelColScale = 1.0f;
  if (const uCoord* t = mpTransParent.get(); t && !t->isAlive()) mpTransParent = nullptr;
  // A restart spans two calls: the first disables the unit, the next enables it again. Both go
  // through setEnable(), so the nodes are reset each time.
  if (mRestartReq == 1) {
    setEnable(false);
    mRestartReq = 2;
  } else if (mRestartReq == 2) {
    setEnable(true);
    mRestartReq = 0;
  }
  registerColliders();
}

void uCnsTinyChain::moveThird() {
  uModel* model = getModel();
  if (!model || !(mAttr & ATTR_THIRD_PASS)) return;
  // With the third-pass bit applyNode() ignores callbacks unless this flag is up, so it is raised
  // just around this matrix update.
  mForcedUpdate = 1;
  model->updateWorldMatrix();
  mForcedUpdate = 0;
}

void uCnsTinyChain::shiftOrigin(const KxVector3& offset, const KxVector3&) { translate(offset); }

// Current and old positions move by the same offset, which keeps their difference: 10 and 9
// shifted by 100 become 110 and 109, still 1 apart.
void uCnsTinyChain::translate(const KxVector3& offset) {
  for (u32 g = 0; g < mGroupNum; ++g) {
    const cChainGroup* group = chainGroup(g);
    for (u32 i = 0; i < group->getNodeNum(); ++i) {
      cChainNode* n = group->node(i);
      n->setPos(n->getPos() + offset);
      n->mOldPos = n->mOldPos + offset;
    }
  }
  // The stored parent matrix moves along, or the shift would look like a movement of that parent.
  setTranslation(&mTransParentMat, posOf(mTransParentMat) + offset);
}

void uCnsTinyChain::setEnable(bool on) {
  mEnable = on;
  resetParam();
}

void uCnsTinyChain::resetParam() {
  for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->resetNodes();
  // Taking the present matrix as the previous one keeps model movement from before the reset out
  // of the next comparison.
  mPrevModelMat = modelMatrix();
}

// The list holds joint indices, not joint numbers, hence getJoint() here; 255 means no joint.
uModel::Joint* uCnsTinyChain::getDependJoint(u32 i) const {
  const uModel* model = getModel();
  if (!model || i >= mDependNum || !mpDependJoint || mpDependJoint[i] == 255) return nullptr;
  return model->getJoint(mpDependJoint[i]);
}

void uCnsTinyChain::setModelCol(uModel* model) {
  mpModelCol = model;
  mModelColScale = model ? model->mScale.y : 1.0f;
}

// The unit holds one reference to the resource. Passing null gives it up, and passing the current
// one again changes nothing.
void uCnsTinyChain::setModelColRes(cResource* resource) {
  if (resource == mpModelColRes) return;
  if (resource) resource->addRef();
  if (mpModelColRes) mpModelColRes->release();
  mpModelColRes = resource;
}

cResource* uCnsTinyChain::getResource() const { return mpAppliedRes; }

uCnsGroup::cGroup* uCnsTinyChain::createGroup(u32) { return new cChainGroup(this); }

void uCnsTinyChain::setResource(cResource* resource) {
  rCnsTinyChain* r = kxCast<rCnsTinyChain>(resource);
  // Null or a resource of another type drops the held reference but leaves the groups and settings
  // already copied.
  if (!r) {
    if (mpAppliedRes) mpAppliedRes->release();
    mpAppliedRes = nullptr;
    return;
  }
  // Setting the same resource again keeps values changed since then; to read it afresh, pass null
  // first.
  if (r == mpAppliedRes) return;
  r->addRef();
  if (mpAppliedRes) mpAppliedRes->release();
  mpAppliedRes = r;
  // Straight into the fields: no sort, no child priorities.
  uConstraint::setResource(r);
  const rCnsTinyChain::Header& h = r->getHeader();
  mAttr = h.mAttr;
  // A zero or tiny step time would make a frame run endless steps.
  if (h.mStepTime > STEP_TIME_MIN) mStepTime = h.mStepTime;
  mGravityScaling = h.mGravityScaling;
  mGlobalDamping = h.mGlobalDamping;
  mGlobalTransForceCoef = h.mGlobalTransForceCoef;
  mSpringScaling = h.mSpringScaling;
  mWindScaling = h.mWindScaling;
  mSolveStrNum = h.mSolveStrNum;
  mSolveAngNum = h.mSolveAngNum;
  mSolveMdlColNum = h.mSolveMdlColNum;
  mSolveSelColNum = h.mSolveSelColNum;
  mSolveScrColNum = h.mSolveScrColNum;
  mSolveChnColNum = h.mSolveChnColNum;
  // If this fails, the unit's own settings above are already taken while the group and node
  // records stay unread.
  if (!resizeGroups(r->getGroupNum())) return;
  // Node records lie in one run across all groups: groups of 3 and 2 nodes read records 0-2 and
  // then 3-4.
  u32 next = 0;
  for (u32 g = 0; g < mGroupNum; ++g) {
    cChainGroup* group = chainGroup(g);
    const rCnsTinyChain::GroupRecord* rec = r->getGroup(g);
    if (!rec) continue;
    // Has to be read before resizeNodes(), which makes the two counts equal.
    const bool rebuilt = group->getNodeNum() != rec->mNodeNum;
    if (!group->resizeNodes(rec->mNodeNum)) continue;
    group->AttrCollision = u8(rec->getAttrCollision());
    group->AttrForce = u16(rec->getAttrForce());
    group->mColAttribute = rec->mColAttribute;
    group->mColGroup = rec->mColGroup;
    group->mColType = rec->mColType;
    group->mGravity = KxVector3{rec->mGravity[0], rec->mGravity[1], rec->mGravity[2]};
    group->mDamping = rec->mDamping;
    group->mTransForceCoef = rec->mTransForceCoef;
    group->mSpringCoef = rec->mSpringCoef;
    group->mWindCoef = rec->mWindCoef;
    group->mLimitForce = rec->mLimitForce;
    group->mFrictionCoef = rec->mFrictionCoef;
    group->mReflectCoef = rec->mReflectCoef;
    // New children wait at the default priority until Pri is set again.
    if (rebuilt) group->setChildPri(DEFAULT_PRI);
    for (u32 i = 0; i < group->getNodeNum(); ++i) {
      // The counter advances even when a record is missing, so the following nodes still get their
      // own records.
      const rCnsTinyChain::NodeRecord* nr = r->getNode(next++);
      cChainNode* n = group->node(i);
      if (!nr) continue;
      n->mJointNo = nr->mJointNo;
      n->mAttr = nr->mAttr;
      n->mAttach = nr->mAttach;
      n->mRotMode = nr->mRotMode;
      // Bit 0x2 of the node's attribute overrides the file's angle mode: attribute 0x3 with mode 2
      // gives mode 0.
      n->mAngleMode = (nr->mAttr & 0x2) ? 0 : nr->mAngleMode;
      n->mRefJntNo = nr->mRefJntNo;
      n->mShapeObject = nr->mShapeObject;
      n->mShapeScroll = nr->mShapeScroll;
      // Uses mModelScale as it stands now, which is 1 until canAttach() has found another: 5 in
      // the file becomes 10 at scale 2.
      n->mR = nr->mR * mModelScale;
      std::memcpy(n->mAngleAxis.m, nr->mAngleAxis, sizeof n->mAngleAxis.m);
      // Goes through the setter so that file data is clamped and the cached sine and cosine
      // follow.
      n->setAngleLimitRad(nr->mAngleLimit);
      n->mMass = nr->mMass;
      n->mElasticCoef = nr->mElasticCoef;
    }
  }
}

// Multiplies the model's scale with those of all its parents, axis by axis. A model at 2 under a
// parent at 0.5 ends at 1 and counts as unscaled; a result of (1, 2, 3) counts as non-uniform with
// a model scale of 3.
bool uCnsTinyChain::canAttach() {
  mScaled = mNonUniformScale = 0;
  uModel* model = getModel();
  if (!model) return false;
  f32 s[3] = {model->mScale.x, model->mScale.y, model->mScale.z};
  // Bounds the walk at 256 parents, so a loop in the parent links cannot hang it.
  u32 guard = 0;
  for (const uCoord* p = model->getParent(); p && guard < 256; p = p->getParent(), ++guard)
    s[0] *= p->mScale.x, s[1] *= p->mScale.y, s[2] *= p->mScale.z;
  if (s[0] == s[1] && s[1] == s[2]) {
    mModelScale = s[0];
    mScaled = s[0] != 1.0f;
  } else {
    mModelScale = std::max(s[0], std::max(s[1], s[2]));
    mScaled = mNonUniformScale = 1;
  }
  // NaN counts as no scale too.
  if (!(mModelScale != 0.0f) || mModelScale != mModelScale) return false;
  mPrevModelMat = model->getWorldMatrix();
  return true;
}

// Collects the joints the simulation reads besides its own. Marking them in a table by index first
// removes duplicates and leaves the list in ascending order.
void uCnsTinyChain::onDependReset() {
  uModel* model = getModel();
  if (!model) return;
  model->updateJointDependency();
  bool mark[256] = {};
  const u8* map = model->getJointMap();
  for (u32 g = 0; g < mGroupNum; ++g) {
    const cChainGroup* group = chainGroup(g);
    const u32 n = group->getNodeNum();
    // n stands for "no such node". With attach values 1, 0, 1, 0 the search from the end stops at
    // 2, and nodes 0 to 2 get flagged.
    u32 last = n;
    for (u32 i = n; i-- > 0;)
      if (group->node(i)->mAttach == 1) {
        last = i;
        break;
      }
    if (last < n)
      for (u32 i = 0; i <= last; ++i) group->node(i)->mBeforeAttach = 1;
    if (n) {
      const uModel::Joint* first = jointOf(model, group->node(0)->mJointNo);
      // mParent already is an index and is used directly, while the joint numbers below have to go
      // through the map.
      if (first && first->mParent != 255) mark[first->mParent] = true;
    }
    for (u32 i = 0; i < n; ++i) {
      const cChainNode* node = group->node(i);
      // Nodes with attach state 3 also need the joint named by mRefJntNo.
      if (node->mAttach == 3 && jointOf(model, node->mJointNo)) mark[map[node->mRefJntNo]] = true;
    }
  }
  if (const rChainCol* col = kxCast<rChainCol>(mpModelColRes)) {
    using namespace nConstraintFile;
    for (u32 i = 0; i < col->getRecordNum(); ++i) {
      const u8* rec = col->getRecord(i);
      mark[map[rec[CCL_JOINT_AT]]] = true;
      // A capsule record names a second joint, which has to be listed as well.
      if (rec[CCL_TYPE_AT] == CCL_CAPSULE) mark[map[rec[CCL_JOINT2_AT]]] = true;
    }
  }
  // The old list goes before the count is known, so having no marks or a failed allocation leaves
  // an empty list with count 0.
  kxClassBlockFree(DTI, mpDependJoint);
  mpDependJoint = nullptr;
  mDependNum = 0;
  u32 count = 0;
  for (bool m : mark) count += m;
  if (!count) return;
  mpDependJoint = static_cast<u8*>(kxClassBlockAlloc(DTI, count));
  if (!mpDependJoint) return;
  for (u32 i = 0; i < 256; ++i)
    if (mark[i]) mpDependJoint[mDependNum++] = u8(i);
}

void uCnsTinyChain::applyNode(cChainGroup* group, u32 index, uModel::Joint* joint, uModel* model) {
  if ((mAttr & ATTR_OFF) || !group || !joint || !model) return;
  cChainNode* n = group->node(index);
  if (!n) return;
  if (!mEnable) {
    // The joint keeps its animated matrix while the unit is disabled. With this bit the node
    // follows it, so that enabling starts from the current pose.
    if (mAttr & ATTR_FOLLOW_DISABLED) {
      n->mMat = joint->mWorldMatrix;
      n->mOldPos = n->getPos();
    }
    return;
  }
  if ((mAttr & ATTR_THIRD_PASS) && !mForcedUpdate) return;
  // A frozen chain skips the simulation, yet its last node matrices are still written to the
  // joints below.
  if (!(mAttr & ATTR_FREEZE) && !mFrameDone) simulate(model);
  const f32 w = mBlendWeight;
  if (w == 1.0f) {
    joint->mWorldMatrix = n->mMat;
    // A w of 0 marks xyz as a movement still to be added; the default w of 1 means there is none.
    if (group->mRootMove.w == 0.0f) {
      joint->mWorldMatrix.m[3][0] += group->mRootMove.x;
      joint->mWorldMatrix.m[3][1] += group->mRootMove.y;
      joint->mWorldMatrix.m[3][2] += group->mRootMove.z;
    }
    return;
  }
  // Tested after the simulation, so the chain keeps moving at weight 0 and has a current pose when
  // it fades in.
  if (w == 0.0f) return;
  const uModel::Joint* parent = joint->getParent();
  const KxMatrix& p = parent ? parent->mWorldMatrix : model->getWorldMatrix();
  KxMatrix inv;
  // The cheap inverse needs a pure rotation and translation, so any scale calls for the general
  // one.
  if (mScaled)
    inv.inverse(p);
  else
    inv = rigidInverse(p);
  const KxMatrix l = n->mMat * inv;
  KxQuaternion qs = uCoord::matrixToQuat(l);
  const KxQuaternion& qa = joint->mQuat;
  // q and -q are the same rotation; flipping one when the dot product is negative makes the blend
  // take the shorter way.
  if (qa.x * qs.x + qa.y * qs.y + qa.z * qs.z + qa.w * qs.w < 0.0f) qs = KxQuaternion{-qs.x, -qs.y, -qs.z, -qs.w};
  KxQuaternion q{qa.x + (qs.x - qa.x) * w, qa.y + (qs.y - qa.y) * w, qa.z + (qs.z - qa.z) * w,
                 qa.w + (qs.w - qa.w) * w};
  // A linear mix of unit quaternions is shorter than 1: halfway between two with dot product 0 the
  // squared length is 0.5. It is normalised again, and the animated rotation stands in if almost
  // nothing is left.
  const f32 len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (len2 > kEps) {
    const f32 r = 1.0f / std::sqrt(len2);
    q = KxQuaternion{q.x * r, q.y * r, q.z * r, q.w * r};
  } else {
    q = qa;
  }
  KxVector3 t = joint->mTrans;
  // The root keeps its animated translation; later nodes keep its direction and blend its length.
  if (index > 0 && !(mAttr & ATTR_WORLD_LENGTHS)) {
    const f32 s = ((mAttr & ATTR_PER_AXIS_SCALE) && mNonUniformScale) ? 1.0f : mModelScale;
    // mCurLength includes the model scale, so it is compared with the scaled local length. Local
    // length 10, scale 1, current length 12 and weight 0.5 give a factor of 1.1, so the result is
    // 11 long.
    t = t * (1.0f + w * (n->mCurLength / (t.length() * s + kEps) - 1.0f));
  }
  KxMatrix local = uCoord::quatToMatrix(q);
  setTranslation(&local, t);
  local.m[3][3] = 1.0f;
  // Built on the parent's current world matrix, so a blended child stays connected to a parent
  // that was blended before it.
  joint->mWorldMatrix = local * p;
}
