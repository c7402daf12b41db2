/*
 * Holds a list of shapes under one movable matrix and offers them to the collision system as a
 * registered unit. Each record keeps its shape in local space; updateBounds and refreshNode carry
 * the shapes by the current matrix into a world box and a collider node. reserveMatrix and
 * setMoveMatrixProp store a matrix for update to apply, while autoSync takes one from a uCoord
 * owner. update does its work only while mFlgUpdateOnce or mFlgAlwayUpdate is set, so code that
 * changes shapes or matrix has to raise the former. setup registers, and withdraw must run before
 * the unit goes.
 */
#include "engine/collision/uScrollCollisionGeometry.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(uScrollCollisionGeometry, uScrollCollision, 0);
KX_DEFINE_DTI_NAMED(uScrollCollisionGeometry::cGeometryInfo, "uScrollCollisionGeometry::cGeometryInfo", KxObject, 0);

namespace {

constexpr f32 kEps = 1.1920929e-7f;  // 2^-23

// The tolerance is absolute. Neighbouring floats between 1 and 2 are exactly 2^-23 apart and count
// as equal, while from 2 upward any two distinct floats differ.
bool differs(f32 a, f32 b) { return std::fabs(a - b) > kEps; }

bool nearIdentity(const KxMatrix& m) {
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c)
      if (differs(m.m[r][c], KxMatrix::IDENTITY.m[r][c])) return false;
  return true;
}

// A new shape of the type around the sphere; null for a type without one.
KxGeometry* shapeAround(u32 type, const KxSphere& s) {
  const KxVector3 c{s.x, s.y, s.z};
  const f32 r = s.r;
  switch (type) {
    case KX_GEOM_SPHERE: {
      auto* g = new KxGeomSphere;
      if (g) g->mSphere = s;
      return g;
    }
    case KX_GEOM_CAPSULE: {
      auto* g = new KxGeomCapsule;
      // The segment is r long and the radius is r as well, so a sphere of radius 100 at the origin
      // gives end points at y -50 and 50 and a capsule reaching from -150 to 150.
      if (g) g->mCapsule = {{c.x, c.y - r * 0.5f, c.z}, {c.x, c.y + r * 0.5f, c.z}, r};
      return g;
    }
    case KX_GEOM_AABB: {
      auto* g = new KxGeomAABB;
      if (g) g->mAABB = {{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
      return g;
    }
    case KX_GEOM_OBB: {
      auto* g = new KxGeomOBB;
      if (g) {
        g->mOBB.coord = KxMatrix::IDENTITY;
        g->mOBB.coord.m[3][0] = c.x;
        g->mOBB.coord.m[3][1] = c.y;
        g->mOBB.coord.m[3][2] = c.z;
        g->mOBB.extent = {r, r, r};
      }
      return g;
    }
    case KX_GEOM_TRIANGLE: {
      auto* g = new KxGeomTriangle;
      // One corner lies at distance r from the centre along each positive axis.
      if (g) g->mTriangle = {{c.x + r, c.y, c.z}, {c.x, c.y + r, c.z}, {c.x, c.y, c.z + r}};
      return g;
    }
    default:
      return nullptr;
  }
}

bool emptyBox(const KxAABB& b) { return b.minpos.x > b.maxpos.x || b.minpos.y > b.maxpos.y || b.minpos.z > b.maxpos.z; }

}  // namespace

// ---- the shape record ----

uScrollCollisionGeometry::cGeometryInfo::cGeometryInfo(uScrollCollisionGeometry* owner, u32 index)
    : mpOwner(owner), mElementIndex(index) {
  // Every record starts with a shape, and setGeometryInfoNum takes a missing one as a failed
  // allocation.
  if (auto* sphere = new KxGeomSphere) {
    sphere->mSphere = {0, 0, 0, 100.0f};
    mpGeometry = sphere;
  }
}

uScrollCollisionGeometry::cGeometryInfo::~cGeometryInfo() { delete mpGeometry; }

void uScrollCollisionGeometry::cGeometryInfo::registerProperties(KxPropertyList* list) {
  using Self = cGeometryInfo;
  list->addAccessor<KX_PROP_CLASSREF>("mpOwner", this, &Self::getOwnerObject, &Self::setOwnerObject);
  list->addField<KX_PROP_U32>("mElementIndex", this, &mElementIndex, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("Type", this, &Self::getType, &Self::setType);
  list->addAccessor<KX_PROP_BOOL>("Active", this, &Self::isActive, &Self::setActive);
  list->addAccessor<KX_PROP_CLASSREF>("Geometry", this, &Self::getGeometryObject, &Self::setGeometryObject,
                                      KX_PROP_TOOL_0004);
  list->addField<KX_PROP_U32>("Attribute", this, &mAttribute.Attribute);
  list->addField<KX_PROP_U32>("UserAttr0", this, &mAttribute.UserAttr[0]);
  list->addField<KX_PROP_U32>("UserAttr1", this, &mAttribute.UserAttr[1]);
  list->addField<KX_PROP_U32>("UserAttr2", this, &mAttribute.UserAttr[2]);
  list->addField<KX_PROP_U32>("UserAttr3", this, &mAttribute.UserAttr[3]);
  list->addField<KX_PROP_U32>("Attribute(List)", this, &mAttribute.Attribute, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("UserAttr0(List)", this, &mAttribute.UserAttr[0], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("UserAttr1(List)", this, &mAttribute.UserAttr[1], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("UserAttr2(List)", this, &mAttribute.UserAttr[2], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("UserAttr3(List)", this, &mAttribute.UserAttr[3], KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_CLASSREF>("mpOwner", this, &Self::getOwnerObject, &Self::setOwnerObject);
}

// The owner is set by the unit that makes the record; data cannot repoint it.
KxObject* uScrollCollisionGeometry::cGeometryInfo::getOwnerObject() const { return mpOwner; }

KxObject* uScrollCollisionGeometry::cGeometryInfo::getGeometryObject() const { return mpGeometry; }

void uScrollCollisionGeometry::cGeometryInfo::setGeometryObject(KxObject* object) {
  if (object == mpGeometry) return;
  // Null passes this test and leaves the record without a shape; an object of another class
  // changes nothing. What is accepted belongs to the record from here on.
  if (object && !kxCast<KxGeometry>(object)) return;
  delete mpGeometry;
  mpGeometry = static_cast<KxGeometry*>(object);
}

u32 uScrollCollisionGeometry::cGeometryInfo::getType() const { return mpGeometry ? mpGeometry->getType() : 0; }

void uScrollCollisionGeometry::cGeometryInfo::setType(u32 type) {
  if (mpGeometry && mpGeometry->getType() == type) return;
  KxSphere around;
  // Read before the old shape is deleted, so the new one takes over its place and size: a sphere
  // of radius 100 turned into a box becomes 200 wide around the same centre.
  if (mpGeometry) mpGeometry->getBoundingSphere(&around);
  delete mpGeometry;
  mpGeometry = shapeAround(type, around);
}

void uScrollCollisionGeometry::cGeometryInfo::setGeometry(const KxGeometry* shape) {
  if (!shape) return;
  // Makes the types equal first, so that the copy below goes between shapes of one type. A type
  // that shapeAround cannot make leaves the record empty, and nothing is copied.
  setType(shape->getType());
  if (mpGeometry) mpGeometry->copy(shape);
}

bool uScrollCollisionGeometry::cGeometryInfo::updateBounds() {
  if (!mpGeometry) return false;
  // The box is in the record's local space; the unit's matrix is applied later, to the merged box.
  mpGeometry->getAABB(&mBounds);
  return true;
}

// ---- the unit ----

uScrollCollisionGeometry::uScrollCollisionGeometry() {
  setDraw(false);
  mColliderGeometryArray.setAutoDelete(true);
  mColliderGeometryArray.setElementClass(&cGeometryInfo::DTI);
  setGeometryInfoNum(1);
  // setGeometryInfoNum has just raised the flag. It is lowered because the constructor brings the
  // bounds up to date itself.
  mFlgUpdateOnce = false;
  mpNode = new sCollision::Node;
  if (mpNode) mpNode->Owner = this;
  // Comes after the node is made, because it also fills the node with the first record's shape.
  updateBounds();
}

uScrollCollisionGeometry::~uScrollCollisionGeometry() {
  // The registration goes first, while the records and the node it leads to still exist.
  withdraw();
  mColliderGeometryArray.deleteAll(true);
  delete mpNode;
  delete mpSyncPos;
  delete mpSyncQuat;
}

void uScrollCollisionGeometry::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  using Self = uScrollCollisionGeometry;
  constexpr u16 kEvent = KX_PROP_NO_SAVE | KX_PROP_TOOL_0008;
  list->addField<KX_PROP_BOOL>("mFlgEnableOwner", this, &mFlgEnableOwner);
  list->addAccessor<KX_PROP_CLASSREF>("mpOwner", this, &Self::getOwnerObject, &Self::setOwnerObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpPlusData", this, &Self::getPlusData, &Self::setPlusData);
  list->addField<KX_PROP_BOOL>("mFlgAlwayUpdate", this, &mFlgAlwayUpdate);
  list->addField<KX_PROP_BOOL>("mFlgUpdateOnce", this, &mFlgUpdateOnce);
  list->addField<KX_PROP_BOOL>("mFlgStopSet", this, &mFlgStopSet);
  list->addField<KX_PROP_BOOL>("mFlgStopSetControl", this, &mFlgStopSetControl);
  list->addField<KX_PROP_CLASS>("mColliderGeometryArray", this, &mColliderGeometryArray);
  mFilter.registerPropertiesAs(list, "ScrollType", "ScrollGroup", "ScrollGroupIndex");
  list->addAccessor<KX_PROP_U32>("ScrollType(Bit)", this, &Self::getScrType, &Self::setScrType, KX_PROP_NO_SAVE);
  list->addEvent("MatrixReset", this, &Self::matrixReset, kEvent);
  list->addAccessor<KX_PROP_BOOL>("mFlgAutoSync", this, &Self::isAutoSync, &Self::setAutoSync);
  list->addField<KX_PROP_BOOL>("mFlgAutoSyncEnableMove", this, &mFlgAutoSyncEnableMove);
  list->addField<KX_PROP_BOOL>("mFlgAutoSyncParentRotate", this, &mFlgAutoSyncParentRotate);
  list->addField<KX_PROP_BOOL>("mFlgReserveMatrixSet", this, &mFlgReserveMatrixSet);
  list->addField<KX_PROP_BOOL>("mFlgReserveResetSet", this, &mFlgReserveResetSet);
  list->addField<KX_PROP_MATRIX44>("mReserveMatrix", this, &mReserveMatrix);
  list->addAccessor<KX_PROP_MATRIX44>("MoveMatrix", this, &Self::getMoveMatrixProp, &Self::setMoveMatrixProp);
  list->addField<KX_PROP_CLASS>("mScrMatrix", this, &mScrMatrix);
}

void uScrollCollisionGeometry::withdraw() {
  // A registration not yet flushed is withdrawn too: the flush then drops it
  // without reading this unit.
  sCollision* system = sCollision::get();
  if (mpRegisterInfo && system) system->removeGeometry(mpRegisterInfo);
  mpRegisterInfo = nullptr;
}

void uScrollCollisionGeometry::setup() {
  // The box is brought up to date before registering, so the system does not start with an old
  // one. A second setup registers nothing new.
  updateBounds();
  sCollision* system = sCollision::get();
  if (system && !mpRegisterInfo) mpRegisterInfo = system->registGeometry(this);
}

void uScrollCollisionGeometry::kill() {
  // These tests come before withdraw: a kill that will not take effect must not take a living unit
  // out of the collision system.
  if (isFix()) return;
  const u32 state = getBeFlag();
  if (state != STATE_NEW && state != STATE_ACTIVE) return;
  withdraw();
  uScrollCollision::kill();
}

void uScrollCollisionGeometry::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  if (mFlgEnableOwner) return;
  for (u32 i = 0; i < getGeometryInfoNum(); ++i)
    if (cGeometryInfo* record = info(i); record && record->getGeometry())
      if (auto* convex = kxCast<KxGeomConvex>(record->getGeometry())) convex->translate(offset);
}

bool uScrollCollisionGeometry::setGeometryInfoNum(u32 count) {
  if (count > kMaxGeometryInfo) return false;
  KxArray& list = mColliderGeometryArray;
  const u32 old = list.length();
  if (count <= old) {
    list.resize(count);
  } else {
    // Made before the list changes, so a failure leaves the old list.
    std::vector<cGeometryInfo*> made;
    // Only the missing records are made: from 1 to 3 these are indices 1 and 2. The existing ones
    // keep their shapes and attributes.
    for (u32 i = old; i < count; ++i) {
      auto* record = new cGeometryInfo(this, i);
      if (!record || !record->getGeometry()) {
        delete record;
        for (cGeometryInfo* r : made) delete r;
        return false;
      }
      made.push_back(record);
    }
    // Room for all of them is secured before the first push, so the list does not end up half
    // grown.
    if (!list.reserve(count)) {
      for (cGeometryInfo* r : made) delete r;
      return false;
    }
    for (cGeometryInfo* r : made) list.push(r);
  }
  mFlgUpdateOnce = true;
  return true;
}

uScrollCollisionGeometry::cGeometryInfo* uScrollCollisionGeometry::editGeometryInfo(u32 index) {
  cGeometryInfo* record = info(index);
  // The caller gets a record it may change, so an update is requested in advance. Reading through
  // getGeometryInfo requests none.
  if (record) mFlgUpdateOnce = true;
  return record;
}

const uScrollCollisionGeometry::cGeometryInfo* uScrollCollisionGeometry::getGeometryInfo(u32 index) const {
  return info(index);
}

KxGeometry* uScrollCollisionGeometry::getGeometry(u32 index) const {
  const cGeometryInfo* record = info(index);
  return record ? record->getGeometry() : nullptr;
}

const KxAABB* uScrollCollisionGeometry::getGeometryBounds(u32 index) const {
  const cGeometryInfo* record = info(index);
  // This is the local box, before the unit's matrix; it is as old as the last updateBounds.
  return record ? &record->mBounds : nullptr;
}

const uScrollCollisionGeometry::cGeometryInfo::AttributeBlock* uScrollCollisionGeometry::getGeometryAttribute(
    u32 index) const {
  const cGeometryInfo* record = info(index);
  return record ? &record->mAttribute : nullptr;
}

bool uScrollCollisionGeometry::isGeometryActive(u32 index) const {
  const cGeometryInfo* record = info(index);
  return record && record->isActive();
}

void uScrollCollisionGeometry::updateBounds() {
  // Starts inside out, so the first record's box replaces it whole. If no record adds one it stays
  // inside out, which emptyBox recognises.
  KxAABB box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (u32 i = 0; i < getGeometryInfoNum(); ++i) {
    cGeometryInfo* record = info(i);
    // A record without a shape has no box of its own to add.
    if (!record || !record->isActive() || !record->updateBounds()) continue;
    const KxAABB& b = record->mBounds;
    box.minpos = {std::fmin(box.minpos.x, b.minpos.x), std::fmin(box.minpos.y, b.minpos.y),
                  std::fmin(box.minpos.z, b.minpos.z)};
    box.maxpos = {std::fmax(box.maxpos.x, b.maxpos.x), std::fmax(box.maxpos.y, b.maxpos.y),
                  std::fmax(box.maxpos.z, b.maxpos.z)};
  }
  // An inside-out box must not go through the matrix: its half size would overflow to minus
  // infinity and turn into NaN at a zero entry.
  if (!mScrMatrix.hasMatrix() || emptyBox(box)) {
    mBounds = box;
    refreshNode();
    return;
  }
  // The box as an unrotated oriented box, carried by the current matrix.
  const KxMatrix& m = *mScrMatrix.getMatrix(0);
  const f32 c[3] = {(box.minpos.x + box.maxpos.x) * 0.5f, (box.minpos.y + box.maxpos.y) * 0.5f,
                    (box.minpos.z + box.maxpos.z) * 0.5f};
  const f32 h[3] = {(box.maxpos.x - box.minpos.x) * 0.5f, (box.maxpos.y - box.minpos.y) * 0.5f,
                    (box.maxpos.z - box.minpos.z) * 0.5f};
  f32 centre[3], extent[3];
  for (u32 j = 0; j < 3; ++j) {
    centre[j] = m.m[3][j];
    extent[j] = 0;
    // Points are row vectors with the translation in row 3. Absolute values keep the box around
    // every rotated corner: half sizes 2, 1, 1 turned by 90 degrees about y become 1, 1, 2, and at
    // 45 degrees x and z both become about 2.12.
    for (u32 i = 0; i < 3; ++i) {
      centre[j] += c[i] * m.m[i][j];
      extent[j] += h[i] * std::fabs(m.m[i][j]);
    }
  }
  mBounds.minpos = {centre[0] - extent[0], centre[1] - extent[1], centre[2] - extent[2]};
  mBounds.maxpos = {centre[0] + extent[0], centre[1] + extent[1], centre[2] + extent[2]};
  refreshNode();
}

void uScrollCollisionGeometry::refreshNode() {
  sCollision::Node* node = mpNode;
  if (!node) return;
  const u32 n = getGeometryInfoNum();
  // A changed count rebuilds the elements without shapes; the loop below fills them in. With an
  // equal count the elements and their shapes are reused.
  if (node->getGeometryNum() != n) {
    node->clearGeometry();
    for (u32 i = 0; i < n; ++i) {
      const cGeometryInfo* record = info(i);
      node->addGeometryEx(nullptr, record ? record->mAttribute.Attribute : kDefaultAttribute, i, nullptr, 0, false);
    }
  }
  const KxMatrix* m = mScrMatrix.hasMatrix() ? mScrMatrix.getMatrix(0) : nullptr;
  for (u32 i = 0; i < node->getGeometryNum(); ++i) {
    nCollision::cGeometry* element = node->getElement(i);
    if (!element) continue;
    const cGeometryInfo* record = info(i);
    const KxGeometry* shape = record ? record->getGeometry() : nullptr;
    // A record without a shape, or one switched off, offers nothing.
    element->setActive(shape && record->isActive());
    if (auto* expansion = kxCast<nCollision::cGeometryExpansion>(element))
      expansion->Attribute = record ? record->mAttribute.Attribute : kDefaultAttribute;
    if (!shape) continue;
    // A box cannot turn with the matrix: it is carried as an oriented box.
    KxGeomOBB turned;
    // Only needed with a matrix. The node's element then holds an oriented box, and once the
    // matrix is gone the type test below swaps it back for an axis-aligned one.
    if (m && shape->getType() == KX_GEOM_AABB) {
      const KxAABB& b = static_cast<const KxGeomAABB*>(shape)->mAABB;
      turned.mOBB.coord = KxMatrix::IDENTITY;
      turned.mOBB.coord.m[3][0] = (b.minpos.x + b.maxpos.x) * 0.5f;
      turned.mOBB.coord.m[3][1] = (b.minpos.y + b.maxpos.y) * 0.5f;
      turned.mOBB.coord.m[3][2] = (b.minpos.z + b.maxpos.z) * 0.5f;
      turned.mOBB.extent = (b.maxpos - b.minpos) * 0.5f;
      shape = &turned;
    }
    KxGeometry* world = element->getGeometry();
    if (!world || world->getType() != shape->getType()) {
      // The copy mode matters here: shape may be the local box above, which ends with this pass of
      // the loop, or the record's own shape, which the node must not share.
      element->setGeometry(const_cast<KxGeometry*>(shape), nCollision::cGeometry::SET_COPY);
      world = element->getGeometry();
      if (!world) {
        // Without a world shape the element is switched off, undoing the activation above.
        element->setActive(false);
        continue;
      }
    }
    // The source is always the local shape, never the last world shape, so rounding errors do not
    // build up over many moves.
    if (m) world->transform(shape, *m);
    else world->copy(shape);
  }
  // Needs the world shapes of all elements, so it runs after the loop.
  node->updateBoundingAABB();
}

// Nothing moves until update applies the matrix; a second call before that replaces the first.
void uScrollCollisionGeometry::reserveMatrix(const KxMatrix& matrix, bool reset) {
  mReserveMatrix = matrix;
  mFlgReserveResetSet = reset;
  mFlgReserveMatrixSet = true;
  mFlgUpdateOnce = true;
}

void uScrollCollisionGeometry::setOwner(cUnit* owner) {
  if (!owner) {
    // Null only stops the following of a uCoord. The old reference and mFlgEnableOwner stay, so
    // the end of the earlier owner still kills this unit.
    mOwnerIsCoord = false;
    return;
  }
  mFlgEnableOwner = true;
  mpOwner = owner;
  mOwnerIsCoord = kxCast<uCoord>(owner) != nullptr;
  mOwnerIsUnit = true;
}

void uScrollCollisionGeometry::setAutoSync(bool on) {
  mFlgAutoSync = on;
  if (!on) return;
  // The last synced pose starts at the origin without rotation and is kept while syncing is off,
  // so switching it on again compares with the pose last used.
  if (!mpSyncPos) mpSyncPos = new (std::nothrow) KxVector3{0, 0, 0};
  if (!mpSyncQuat) mpSyncQuat = new (std::nothrow) KxQuaternion{KxQuaternion::IDENTITY};
}

KxMatrix uScrollCollisionGeometry::getMoveMatrixProp() const {
  const KxMatrix* m = mScrMatrix.hasMatrix() ? mScrMatrix.getMatrix(0) : nullptr;
  return m ? *m : KxMatrix::IDENTITY;
}

void uScrollCollisionGeometry::setMoveMatrixProp(const KxMatrix& matrix) {
  mReserveMatrix = matrix;
  // A matrix that is nearly the identity is stored but not scheduled, so it neither moves the
  // shapes nor replaces the matrix in use.
  if (nearIdentity(matrix)) return;
  mFlgReserveMatrixSet = true;
  mFlgUpdateOnce = true;
  mFlgReserveResetSet = mFlgStopSet;
}

void uScrollCollisionGeometry::matrixReset() { mScrMatrix.setMatrix(nullptr, 1, true); }

void uScrollCollisionGeometry::autoSync() {
  auto* owner = mOwnerIsCoord ? kxCast<uCoord>(mpOwner.get()) : nullptr;
  // A failed allocation leaves nothing to compare with: no sync.
  if (!mFlgAutoSync || !owner || !mpSyncPos || !mpSyncQuat) return;
  const KxVector3& p = owner->mPos;
  const KxQuaternion& q = owner->mQuat;
  KxVector3& sp = *mpSyncPos;
  KxQuaternion& sq = *mpSyncQuat;
  const bool posChanged = differs(p.x, sp.x) || differs(p.y, sp.y) || differs(p.z, sp.z);
  const bool rotChanged = differs(q.x, sq.x) || differs(q.y, sq.y) || differs(q.z, sq.z) || differs(q.w, sq.w);
  if (posChanged || rotChanged) {
    // Without mFlgAutoSyncParentRotate a turn of the owner still comes through here, but the
    // matrix carries its position alone.
    mReserveMatrix = mFlgAutoSyncParentRotate ? uCoord::quatToMatrix(q) : KxMatrix::IDENTITY;
    mReserveMatrix.m[3][0] = p.x;
    mReserveMatrix.m[3][1] = p.y;
    mReserveMatrix.m[3][2] = p.z;
    mReserveMatrix.m[3][3] = 1;
    // With mFlgAutoSyncEnableMove off the object is set as static at its new place at once, with
    // the same mode that the still frame below uses.
    mFlgReserveResetSet = !mFlgAutoSyncEnableMove;
    sp = p;
    sq = q;
    // Applied directly rather than through mFlgReserveMatrixSet, so update has only the bounds
    // left to do.
    mScrMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet ? 1 : 0, true);
    mFlgUpdateOnce = true;
    return;
  }
  // Reached only for an unchanged pose. An owner at the origin without rotation needs no matrix,
  // so the local shapes serve as world shapes.
  if (p.x == 0 && p.y == 0 && p.z == 0 && q == KxQuaternion::IDENTITY) {
    mScrMatrix.setMatrix(nullptr, 0, true);
    mFlgUpdateOnce = true;
    return;
  }
  // A moving object turns static after one still frame.
  if (!mScrMatrix.isStatic() && mScrMatrix.hasMatrix()) {
    // A copy, because the pointer leads into mScrMatrix, which setMatrix is about to change.
    const KxMatrix current = *mScrMatrix.getMatrix(0);
    mScrMatrix.setMatrix(&current, 1, true);
    mFlgUpdateOnce = true;
  }
}

void uScrollCollisionGeometry::update() {
  const u32 state = getBeFlag();
  if (state != STATE_NEW && state != STATE_ACTIVE) return;
  if (mFlgEnableOwner) {
    // The reference empties once its unit is neither new nor active.
    const cUnit* owner = mpOwner.get();
    // An emptied reference counts as dead, so a unit with mFlgEnableOwner set and no owner kills
    // itself here.
    const u32 ownerState = owner ? owner->getBeFlag() : STATE_DEAD;
    if (ownerState == STATE_KILL || ownerState == STATE_DEAD) {
      kill();
      return;
    }
  }
  // Must come before the flag test, since a changed owner pose is what raises mFlgUpdateOnce.
  autoSync();
  if (!mFlgUpdateOnce && !mFlgAlwayUpdate) return;
  if (mFlgReserveMatrixSet) {
    mScrMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet ? 1 : 0, mFlgStopSetControl);
    // Remembered for setMoveMatrixProp, which reuses the mode of the last applied matrix.
    mFlgStopSet = mFlgReserveResetSet;
    mFlgReserveMatrixSet = false;
  }
  // After the matrix and before the system is told, so that the system is given the new box and
  // node shapes.
  updateBounds();
  if (sCollision* system = sCollision::get(); system && mpRegisterInfo) system->updateGeometry(mpRegisterInfo);
  mFlgUpdateOnce = false;
}
