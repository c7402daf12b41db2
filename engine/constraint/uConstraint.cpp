/*
 * Keeps the constraints of one joint in a doubly linked list sorted by priority and runs them in
 * that order. attachJoint appends a unit, then setPri sorts the list and points the joint at the
 * head's interface object, whose apply walks on to the units behind it. detachJoint closes the gap
 * and moves the joint's pointer when the head leaves. The links, mpParentJnt and the joint's
 * pointer describe one state and must change together. changeModel calls remove before it swaps
 * the model, and setModel adds the update that links again.
 */
#include "engine/constraint/uConstraint.h"

#include <cmath>

#include "engine/constraint/rConstraint.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/model/rModel.h"

KX_DEFINE_DTI(uConstraint, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI_NAMED(uConstraint::cConstraint, "uConstraint::cConstraint", uModel::Constraint, 0);

namespace {
// A list walk never follows more links than a list can hold members; a
// broken list cannot keep it going.
constexpr u32 kWalkMax = uConstraint::LIST_MAX + 1;
// Compared with a squared cross product: for unit vectors the cut-off is a sine of about 3.5e-4,
// roughly 0.02 degrees between them.
constexpr f32 kDegenerate = 1.1920929e-7f;  // 2^-23
}  // namespace

// ------------------------------------------------------------------ interface object

void uConstraint::cConstraint::registerProperties(KxPropertyList* list) {
  uModel::Constraint::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpParent", this, &mpParent, KX_PROP_NO_SAVE);
}

// Starts at the owner, so the joint must call it on the head's object to reach the whole list.
// mEnable and mBlendWeight are not looked at here: applyJoint is called for a disabled member too.
void uConstraint::cConstraint::apply(uModel::Joint* joint, uModel* model) {
  u32 n = 0;
  for (uConstraint* c = mpParent; c && n < kWalkMax; c = c->mpNextCns, ++n) c->applyJoint(joint, model);
}

// Answers for the owner alone, unlike apply; the other members are reached through getNext.
u32 uConstraint::cConstraint::getDependNum() const { return mpParent ? mpParent->getDependNum() : 0; }

uModel::Joint* uConstraint::cConstraint::getDependJoint(u32 i) const {
  return mpParent ? mpParent->getDependJoint(i) : nullptr;
}

cUnit* uConstraint::cConstraint::getUnit() const { return mpParent; }

uModel::Constraint* uConstraint::cConstraint::getNext() const {
  return mpParent && mpParent->mpNextCns ? &mpParent->mpNextCns->mCns : nullptr;
}

uModel::Constraint* uConstraint::cConstraint::getPrev() const {
  return mpParent && mpParent->mpPrevCns ? &mpParent->mpPrevCns->mCns : nullptr;
}

// ------------------------------------------------------------------ the unit

uConstraint::uConstraint() = default;

// A unit deleted without its kill (a reset of the unit system) must not
// leave its joint pointing at it.
uConstraint::~uConstraint() { detachJoint(); }

void uConstraint::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  // Goes through setPri, so a priority written as a property also re-sorts the list.
  list->addAccessor<KX_PROP_U32>("Pri", this, &uConstraint::getPri, &uConstraint::setPri);
  list->addField<KX_PROP_U32>("mID", this, &mID);
  constexpr u16 link = KX_PROP_NO_TABLE | KX_PROP_NO_SAVE | KX_PROP_REFERENCE;
  list->addField<KX_PROP_CLASSREF>("mpPrevCns", this, &mpPrevCns, link);
  list->addField<KX_PROP_CLASSREF>("mpNextCns", this, &mpNextCns, link);
  list->addField<KX_PROP_CLASSREF>("mpParentJnt", this, &mpParentJnt, link);
  list->addEvent("update", this, &uConstraint::update, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
  list->addEvent("remove", this, &uConstraint::remove, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_F32>("mBlend", this, &mBlend);
  list->addField<KX_PROP_F32>("mBlendSpeed", this, &mBlendSpeed);
  list->addField<KX_PROP_F32>("mBlendWeight", this, &mBlendWeight, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_CLASSREF>("mpModel", this, &uConstraint::getModelForProp, &uConstraint::setModelForProp,
                                      KX_PROP_REFERENCE);
}

void uConstraint::setup() { setDrawMode(1); }

void uConstraint::move() {
  if (mHasModel) {
    const uModel* model = mpModel.get();
    // An emptied reference is a model that was deleted.
    if (!model || !model->isAlive()) {
      remove();
      mpModel = nullptr;
      mHasModel = false;
    }
  }
  const uModel* model = mHasModel ? mpModel.get() : nullptr;
  const sMain* main = sMain::get();
  // Time comes from the model if there is one, otherwise from sMain; with neither, a call counts
  // as one whole step.
  const f32 dt = model ? model->getDeltaTime() : main ? main->getDeltaTime() : 1.0f;
  // The weight moves linearly and is clamped at mBlend, or it would swing around the target. At
  // the default speed of 0.02 and a dt of 1, going from 1 to 0 takes about 50 calls.
  if (mBlend > mBlendWeight) {
    mBlendWeight += dt * mBlendSpeed;
    if (mBlendWeight >= mBlend) mBlendWeight = mBlend;
  } else if (mBlend < mBlendWeight) {
    mBlendWeight -= dt * mBlendSpeed;
    if (mBlendWeight <= mBlend) mBlendWeight = mBlend;
  }
}

void uConstraint::kill() {
  // A fixed unit ignores the kill and is not unlinked either.
  if (isFix()) return;
  cUnit::kill();
  remove();
}

void uConstraint::setPri(u32 priority) {
  mPri = priority;
  sortList();
}

void uConstraint::setResource(cResource* resource) {
  const rConstraint* r = kxCast<rConstraint>(resource);
  if (!r) return;
  // The list keeps its old order until some member's setPri or a sortList call sorts it.
  mPri = r->mPri;  // stored without a sort
  mID = r->mID;
}

void uConstraint::changeModel(uModel* model) {
  // Runs while mpModel still holds the old model, so an override of remove can reach it. Nothing
  // links the unit to the new model here.
  if (mHasModel) remove();
  mpModel = model;
  mHasModel = model != nullptr;
}

void uConstraint::setModel(uModel* model) {
  changeModel(model);
  update();
}

// ------------------------------------------------------------------ the list

bool uConstraint::attachJoint(uModel::Joint* joint) {
  // Detaching first also covers a second attach to the same joint: the unit cannot be appended
  // behind itself.
  detachJoint();
  if (!joint) return false;
  uModel::Constraint* current = joint->mpConstraint;
  // The list can be extended only if the joint holds a cConstraint with an owner. Any other
  // constraint there is replaced by the setConstraint call below.
  if (current && current->getDTI()->isKindOf(&cConstraint::DTI) && static_cast<cConstraint*>(current)->getOwner()) {
    uConstraint* last = static_cast<cConstraint*>(current)->getOwner();
    u32 members = 1;
    while (last->mpNextCns && members < kWalkMax) last = last->mpNextCns, ++members;
    // The sort handles LIST_MAX members; a longer list would lose the rest.
    if (members >= LIST_MAX) return false;
    last->mpNextCns = this;
    mpPrevCns = last;
    mpParentJnt = joint;
    // mpParentJnt must be set by now, since sortList returns at once without it. The sort moves
    // the unit from the tail to its place and updates the joint if it becomes the head.
    setPri(mPri);
    return true;
  }
  joint->setConstraint(&mCns);
  mpParentJnt = joint;
  return true;
}

bool uConstraint::attachJointNo(uModel* model, u32 jointNo) {
  detachJoint();
  if (!model || jointNo > 255) return false;
  const u32 index = model->getJointMap()[jointNo];
  if (index >= model->getJointNum() || !model->getJoint(0)) return false;
  // Only a full list can refuse here; that is no success to report.
  return attachJoint(model->getJoint(index));
}

bool uConstraint::detachJoint() {
  if (!mpParentJnt) return false;
  // A member with a predecessor leaves the joint alone, which goes on pointing at the head. If the
  // head leaves, the joint gets the next member's object, or null when the list becomes empty.
  if (mpPrevCns) {
    mpPrevCns->mpNextCns = mpNextCns;
    if (mpNextCns) mpNextCns->mpPrevCns = mpPrevCns;
  } else if (mpNextCns) {
    mpNextCns->mpPrevCns = nullptr;
    mpParentJnt->setConstraint(&mpNextCns->mCns);
  } else {
    mpParentJnt->setConstraint(nullptr);
  }
  // Cleared links make a repeated call return false without effect, as when the destructor runs
  // after an earlier detach.
  mpPrevCns = nullptr;
  mpNextCns = nullptr;
  mpParentJnt = nullptr;
  return true;
}

void uConstraint::sortList() {
  if (!mpParentJnt) return;
  uConstraint* head = this;
  for (u32 n = 0; head->mpPrevCns && n < kWalkMax; ++n) head = head->mpPrevCns;
  uConstraint* members[LIST_MAX];
  u32 count = 0;
  for (uConstraint* c = head; c && count < LIST_MAX; c = c->mpNextCns) members[count++] = c;
  if (count < 2) return;
  // The rebuild below sets inner links only, so the ends must already be null.
  for (u32 i = 0; i < count; ++i) members[i]->mpPrevCns = members[i]->mpNextCns = nullptr;
  // Exchange sort, ascending but not stable: priorities 2a, 2b, 1 become 1, 2b, 2a, so equal
  // priorities may change places.
  for (u32 i = 0; i + 1 < count; ++i)
    for (u32 j = i + 1; j < count; ++j)
      if (members[i]->mPri > members[j]->mPri) {
        uConstraint* t = members[i];
        members[i] = members[j];
        members[j] = t;
      }
  for (u32 i = 0; i + 1 < count; ++i) {
    members[i]->mpNextCns = members[i + 1];
    members[i + 1]->mpPrevCns = members[i];
  }
  mpParentJnt->setConstraint(&members[0]->mCns);
}

// ------------------------------------------------------------------ geometry

KxMatrix uConstraint::getRefJointMatrix(uModel* model, u32 jointNo) {
  if (!model || jointNo > 255) return KxMatrix::IDENTITY;
  const u32 index = model->getJointMap()[jointNo];
  const uModel::Joint* joint = model->getJoint(index);
  if (!joint) return KxMatrix::IDENTITY;
  const rModel* resource = model->getModel();
  const KxMatrix& r = resource ? resource->getLocalMatrices()[index] : KxMatrix::IDENTITY;
  const uModel::Joint* parent = joint->getParent();
  const KxMatrix& p = parent ? parent->mWorldMatrix : model->getJointMatrix(-1);
  // The joint's own reference matrix applies first, then the parent's world matrix. Without a
  // model resource the result is the parent's matrix alone.
  return r * p;
}

// The low two bits of a code name the axis and bit 4 reverses the vector: 6 is Y with the vector
// negated. A code without an axis, or the same axis twice, returns with out untouched.
void uConstraint::makeAxisMatrix(KxMatrix* out, u32 dirAxis, u32 upAxis, const KxVector3& dir, const KxVector3& up,
                                 const KxVector4& translation) {
  const u32 da = dirAxis & 3, ua = upAxis & 3;
  if (!out || !da || !ua || da == ua) return;
  const KxVector3 d = (dirAxis & 4) ? -dir : dir;
  const KxVector3 u = (upAxis & 4) ? -up : up;
  const KxVector3 du = d.cross(u);
  // If dir and up are nearly parallel or too short, the rotation already in out stays and only the
  // fourth row is written, so out must hold a usable rotation beforehand.
  if (du.dot(du) >= kDegenerate) {
    auto norm = [](const KxVector3& v) { return v * (1.0f / std::sqrt(v.dot(v))); };
    KxVector3 row[4];  // 1 X, 2 Y, 3 Z
    const KxVector3 ud = u.cross(d);
    row[da] = norm(d);
    // The key is distinct for each ordered pair. For (X, Y), key 6, row 3 is X cross Y and row 2
    // is row 3 cross row 1. So dir is kept exactly, up is bent until perpendicular, and the rows
    // stay right-handed.
    switch (da * 4 + ua) {
      case 1 * 4 + 2: row[3] = norm(du), row[2] = row[3].cross(row[1]); break;  // (X, Y)
      case 1 * 4 + 3: row[2] = norm(ud), row[3] = row[1].cross(row[2]); break;  // (X, Z)
      case 2 * 4 + 1: row[3] = norm(ud), row[1] = row[2].cross(row[3]); break;  // (Y, X)
      case 2 * 4 + 3: row[1] = norm(du), row[3] = row[1].cross(row[2]); break;  // (Y, Z)
      case 3 * 4 + 1: row[2] = norm(du), row[1] = row[2].cross(row[3]); break;  // (Z, X)
      default: row[1] = norm(ud), row[2] = row[3].cross(row[1]); break;         // (Z, Y)
    }
    for (u32 r = 0; r < 3; ++r) {
      out->m[r][0] = row[r + 1].x, out->m[r][1] = row[r + 1].y, out->m[r][2] = row[r + 1].z;
      out->m[r][3] = 0.0f;
    }
  }
  out->m[3][0] = translation.x, out->m[3][1] = translation.y, out->m[3][2] = translation.z;
  out->m[3][3] = translation.w;
}
