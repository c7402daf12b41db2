/*
 * Keeps a zone element's shape, contents id and extend object, and carries them between property
 * lists, binary streams and other elements. A shape is either owned on the heap or lives in a
 * block, and mIsExternalShape tells which, so it must be right before anything is dropped or
 * replaced. A change of type builds the new shape from the old one's end points, box or bounding
 * sphere before the old one goes. Reading and writing follow one fixed field order and must be
 * changed together.
 */
#include "engine/collision/cLayoutElement.h"

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace nZone {

namespace {

// The class defaults of a code through the class allocator; null above 11
// or without memory.
ShapeInfoBase* newShape(u32 code) {
  switch (code) {
    case SHAPE_BASE: return new ShapeInfoBase();
    case SHAPE_AREA: return new ShapeInfoArea();
    case SHAPE_AABB: return new ShapeInfoAABB();
    case SHAPE_OBB: return new ShapeInfoOBB();
    case SHAPE_SPHERE: return new ShapeInfoSphere();
    case SHAPE_CAPSULE: return new ShapeInfoCapsule();
    case SHAPE_CYLINDER: return new ShapeInfoCylinder();
    case SHAPE_POINT: return new ShapeInfoPoint();
    case SHAPE_LINE: return new ShapeInfoLine();
    case SHAPE_PANEL: return new ShapeInfoPanel();
    case SHAPE_CONE: return new ShapeInfoCone();
    case SHAPE_GLOBAL: return new ShapeInfoGlobal();
    default: return nullptr;
  }
}

ShapeInfoBase* placeShape(KxShapeBuffer& buffer, u32 code) {
  // Takes the same codes as newShape(), so a new shape class needs a case in both. What is built
  // here sits inside the buffer and must not reach delete, which is why createNativeShape() marks
  // it external.
  switch (code) {
    case SHAPE_BASE: return ShapeInfoBase::constructInBuffer<ShapeInfoBase>(buffer, 1);
    case SHAPE_AREA: return ShapeInfoBase::constructInBuffer<ShapeInfoArea>(buffer, 1);
    case SHAPE_AABB: return ShapeInfoBase::constructInBuffer<ShapeInfoAABB>(buffer, 1);
    case SHAPE_OBB: return ShapeInfoBase::constructInBuffer<ShapeInfoOBB>(buffer, 1);
    case SHAPE_SPHERE: return ShapeInfoBase::constructInBuffer<ShapeInfoSphere>(buffer, 1);
    case SHAPE_CAPSULE: return ShapeInfoBase::constructInBuffer<ShapeInfoCapsule>(buffer, 1);
    case SHAPE_CYLINDER: return ShapeInfoBase::constructInBuffer<ShapeInfoCylinder>(buffer, 1);
    case SHAPE_POINT: return ShapeInfoBase::constructInBuffer<ShapeInfoPoint>(buffer, 1);
    case SHAPE_LINE: return ShapeInfoBase::constructInBuffer<ShapeInfoLine>(buffer, 1);
    case SHAPE_PANEL: return ShapeInfoBase::constructInBuffer<ShapeInfoPanel>(buffer, 1);
    case SHAPE_CONE: return ShapeInfoBase::constructInBuffer<ShapeInfoCone>(buffer, 1);
    case SHAPE_GLOBAL: return ShapeInfoBase::constructInBuffer<ShapeInfoGlobal>(buffer, 1);
    default: return nullptr;
  }
}

// Axes narrower than 0.001 widened by 1 on both sides.
KxAABB widened(KxAABB b) {
  f32* lo[3] = {&b.minpos.x, &b.minpos.y, &b.minpos.z};
  f32* hi[3] = {&b.maxpos.x, &b.maxpos.y, &b.maxpos.z};
  // The negated comparison also widens an axis whose extent is NaN. A flat axis from 5 to 5
  // becomes 4 to 6, while one from 5 to 5.5 stays as it is.
  for (u32 i = 0; i < 3; ++i)
    if (!(*hi[i] - *lo[i] >= 0.001f)) {
      *lo[i] -= 1;
      *hi[i] += 1;
    }
  return b;
}

// The new shape from the old one's box; whether it is to be re-centred.
bool fromBox(const ShapeInfoBase& old, ShapeInfoBase* shape, u32 code) {
  // Without a box the new shape keeps its class defaults, and returning false means it is not
  // moved to the old centre either.
  if (!old.isEnableAABB()) return false;
  const KxAABB b = widened(old.getAABB());
  if (code == SHAPE_AABB) {
    static_cast<ShapeInfoAABB*>(shape)->mAABB = b;
    return false;
  }
  if (code == SHAPE_OBB) {
    auto* obb = static_cast<ShapeInfoOBB*>(shape);
    // Each corner is halved before the sum, so two large coordinates cannot overflow. For x from 2
    // to 6 the centre is 1 + 3 = 4 and the extent 6 - 4 = 2, half the width.
    const KxVector3 c = b.minpos * 0.5f + b.maxpos * 0.5f;
    obb->mOBB.coord = KxMatrix::IDENTITY;
    obb->mOBB.coord.m[3][0] = c.x;
    obb->mOBB.coord.m[3][1] = c.y;
    obb->mOBB.coord.m[3][2] = c.z;
    obb->mOBB.extent = b.maxpos - c;
    return false;
  }
  auto* area = static_cast<ShapeInfoArea*>(shape);
  // The corners go in at the area's own default bottom, not at the box's. Returning true makes the
  // caller move the finished area to the old centre, which puts its height right.
  const f32 y = area->mBottom;
  area->setVertex({b.maxpos.x, y, b.maxpos.z}, 0);
  area->setVertex({b.maxpos.x, y, b.minpos.z}, 1);
  area->setVertex({b.minpos.x, y, b.minpos.z}, 2);
  area->setVertex({b.minpos.x, y, b.maxpos.z}, 3);
  area->setHeight(b.maxpos.y - b.minpos.y);
  return true;
}

bool fromSphere(const ShapeInfoBase& old, ShapeInfoBase* shape, u32 code) {
  if (!old.isEnableBoundingSphere()) return false;
  const KxSphere s = old.getBoundingSphere();
  // A radius of 1 or less, or NaN, counts as 1, so the result never collapses. With radius 4 the
  // ends lie 3 above and 3 below the centre and the capsule radius is 1, so the capsule is exactly
  // as tall as the sphere: 3 + 1 = 4 each way.
  const f32 k = s.r > 1 ? s.r : 1.0f;
  const KxVector3 low(s.x, s.y - 0.75f * k, s.z), high(s.x, s.y + 0.75f * k, s.z);
  switch (code) {
    case SHAPE_SPHERE: static_cast<ShapeInfoSphere*>(shape)->mSphere = {s.x, s.y, s.z, k}; return false;
    case SHAPE_CAPSULE: static_cast<ShapeInfoCapsule*>(shape)->mCapsule = {low, high, 0.25f * k}; return true;
    case SHAPE_CYLINDER: static_cast<ShapeInfoCylinder*>(shape)->mCylinder = {low, high, 0.25f * k}; return true;
    default: {
      // Only the cone code arrives here, because changeShapeType() calls with just four codes;
      // another code sent this way would be cast to the wrong class. The cone stands on the low
      // point with equal radii, so it starts out straight-sided.
      auto* cone = static_cast<ShapeInfoCone*>(shape);
      const f32 r = 0.25f * k > 0.001f ? 0.25f * k : 0.001f;
      cone->mPos = low;
      cone->mHeight = 1.5f * k > 0.001f ? 1.5f * k : 0.001f;
      cone->mTopRadius = cone->mBottomRadius = r;
      return true;
    }
  }
}

// The end points of a line-like shape (line, capsule, cylinder).
bool getEnds(const ShapeInfoBase& s, KxVector3& p0, KxVector3& p1, f32& r) {
  switch (s.getShapeType()) {
    case SHAPE_LINE: {
      const auto& l = static_cast<const ShapeInfoLine&>(s);
      // A line has no radius, so a capsule or cylinder made from one gets 50. Going the other way,
      // fromEnds() drops the radius.
      p0 = l.mP0, p1 = l.mP1, r = 50;
      return true;
    }
    case SHAPE_CAPSULE: {
      const auto& c = static_cast<const ShapeInfoCapsule&>(s).mCapsule;
      p0 = c.p0, p1 = c.p1, r = c.r;
      return true;
    }
    case SHAPE_CYLINDER: {
      const auto& c = static_cast<const ShapeInfoCylinder&>(s).mCylinder;
      p0 = c.p0, p1 = c.p1, r = c.r;
      return true;
    }
    default: return false;
  }
}

// The conversion rows that carry the end points over; false when none applies.
bool fromEnds(const ShapeInfoBase& old, ShapeInfoBase* shape, u32 code) {
  const u32 o = old.getShapeType();
  // This tests only the target. The old shape is tested by getEnds(), so a sphere turned into a
  // capsule gets false here and goes on to fromSphere().
  const bool lineLike = code == SHAPE_CAPSULE || code == SHAPE_CYLINDER || code == SHAPE_LINE;
  if (!lineLike || o == code || (o == SHAPE_LINE && code == SHAPE_LINE)) return false;
  KxVector3 p0, p1;
  f32 r;
  if (!getEnds(old, p0, p1, r)) return false;
  switch (code) {
    // True tells changeShapeType() to skip the box, sphere and centring steps, since the end
    // points already fix the position.
    case SHAPE_CAPSULE: static_cast<ShapeInfoCapsule*>(shape)->mCapsule = {p0, p1, r}; return true;
    case SHAPE_CYLINDER: static_cast<ShapeInfoCylinder*>(shape)->mCylinder = {p0, p1, r}; return true;
    default: {
      auto* line = static_cast<ShapeInfoLine*>(shape);
      line->mP0 = p0;
      line->mP1 = p1;
      return true;
    }
  }
}

}  // namespace

cLayoutElement::~cLayoutElement() {
  // The owner and the contents pool are only referred to and are not deleted here.
  dropShape();
  delete mpExtendObj;
  mpExtendObj = nullptr;
}

void cLayoutElement::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpOwner", this, &mpOwner, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpContentsPool", this, &mpContentsPool, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_S32>("mContentsPoolID", this, &cLayoutElement::getContentsPoolID,
                                 &cLayoutElement::setContentsPoolID);
  list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  list->addField<KX_PROP_U32>("mLayoutGroupIndex", this, &mLayoutGroupIndex);
  list->addField<KX_PROP_U32>("mIndexOfLayoutGroup", this, &mIndexOfLayoutGroup);
  list->addField<KX_PROP_U32>("mUniqueID", this, &mUniqueID);
  list->addField<KX_PROP_S32>("mGroupID", this, &mGroupID);
  list->addAccessor<KX_PROP_S32>("GNo", this, &cLayoutElement::getGroupNo, &cLayoutElement::setGroupNo);
  // The same number again for editors; files carry it once.
  list->addAccessor<KX_PROP_S32>("GNo(Direct)", this, &cLayoutElement::getGroupNo,
                                 &cLayoutElement::setGroupNoDirect, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mIsEnable", this, &mIsEnable);
  list->addField<KX_PROP_BOOL>("mIsDynamic", this, &mIsDynamic);
  list->addField<KX_PROP_CLASSREF>("mpExtendObj", this, &mpExtendObj);
  // The type is carried by the shape object itself.
  list->addAccessor<KX_PROP_U32>("mShapeType", this, &cLayoutElement::getShapeTypeInterface,
                                 &cLayoutElement::setShapeTypeInterface, KX_PROP_NO_SAVE);
  if (KxProperty* p = list->addAccessor<KX_PROP_CLASSREF>("mpShapeInfo", this, &cLayoutElement::getShapeInfoObject,
                                                         &cLayoutElement::setShapeInfoObject))
    p->setElementClass(&ShapeInfoBase::DTI);
  list->addField<KX_PROP_S32>("mPriority", this, &mPriority);
}

void cLayoutElement::setContentsPoolID(s32 id) {
  // With a pool of 4 lists, 3 is stored, while 4 and -1 leave the old id in place. Without a pool
  // there is nothing to check against and any id is taken.
  if (!mpContentsPool || (id >= 0 && u32(id) < mpContentsPool->getListNum())) mContentsPoolID = id;
}

void cLayoutElement::dropShape() {
  if (mpShapeInfo && !mIsExternalShape) delete mpShapeInfo;
  mpShapeInfo = nullptr;
  // Back to 0, so that a pointer stored next counts as owned; setShapeInfo() relies on this. Code
  // that stores a block shape must set the flag after this call, not before.
  mIsExternalShape = 0;
}

void cLayoutElement::setShapeInfo(ShapeInfoBase* shape) {
  // Storing the shape already held would delete it first, and would also lose its external mark.
  if (shape == mpShapeInfo) return;
  dropShape();
  mpShapeInfo = shape;
}

void cLayoutElement::setGroupNo(s32 group) {
  // Without a pool the number is stored unchecked. With one, the number and the contents id move
  // together, and a group that no list carries changes neither.
  if (!mpContentsPool) {
    GNo = group;
    return;
  }
  // Several lists may share a group, so asking for the current group must not move the id back to
  // the first of them.
  if (group == GNo) return;
  // The first match wins: with lists of groups 7, 9 and 9, asking for 9 gives id 1.
  for (u32 i = 0; i < mpContentsPool->getListNum(); ++i) {
    const cContentsPool::cContentsList* list = mpContentsPool->getList(i);
    if (list && list->mGroupID == group) {
      GNo = group;
      mContentsPoolID = s32(i);
      return;
    }
  }
}

void cLayoutElement::changeShapeType(u32 code) {
  if (code > SHAPE_GLOBAL) return;
  // An external shape of the right type is not left in place: it is replaced by an owned copy, so
  // later writes do not reach the block.
  if (mpShapeInfo && !mIsExternalShape && mpShapeInfo->getShapeType() == code) return;
  // The new shape is made before anything is touched, so when memory runs out the element keeps
  // what it had.
  ShapeInfoBase* shape = newShape(code);
  if (!shape) return;
  ShapeInfoBase* old = mpShapeInfo;
  if (!old) {
    mpShapeInfo = shape;
    mIsExternalShape = 0;
    return;
  }
  const f32 m = old->mDecay;
  const KxVector3 c = old->getCenterPos();
  const u32 o = old->getShapeType();
  // Only an external shape gets here with its type unchanged, and it is copied whole.
  if (o == code) {
    shape->copy(old);
  } else if (!fromEnds(*old, shape, code)) {
    // Targets outside the two groups below, such as a point or a panel, take over nothing but the
    // centre.
    bool recentre = true;
    if (code == SHAPE_AREA || code == SHAPE_AABB || code == SHAPE_OBB)
      recentre = fromBox(*old, shape, code);
    else if (code == SHAPE_SPHERE || code == SHAPE_CAPSULE || code == SHAPE_CYLINDER || code == SHAPE_CONE)
      recentre = fromSphere(*old, shape, code);
    if (recentre) shape->setCenterPos(c);
  }
  // The old shape may go only now, because the conversions above read from it. One in a block is
  // left to the block.
  if (!mIsExternalShape) delete old;
  // NaN clamps to the hard step too.
  shape->mDecay = m <= 0.1f ? 0.1f : m >= 1.0f || m != m ? 1.0f : m;
  mpShapeInfo = shape;
  mIsExternalShape = 0;
}

bool cLayoutElement::createNativeShape(KxShapeBuffer& buffer, u32 code) {
  dropShape();
  // A code above the last one means an element without a shape, and that counts as success.
  if (code > SHAPE_GLOBAL) {
    mIsExternalShape = 1;
    return true;
  }
  ShapeInfoBase* shape = placeShape(buffer, code);
  // The former shape is already gone here, so a failure leaves the element with none.
  if (!shape) return false;
  mpShapeInfo = shape;
  mIsExternalShape = 1;
  return true;
}

void cLayoutElement::setShapeFrom(const cLayoutElement* other, bool share) {
  if (!other || other == this) return;
  ShapeInfoBase* s = other->mpShapeInfo;
  if (!s) {
    dropShape();
    return;
  }
  // Only a block shape outlives the element that holds it.
  if (share && other->mIsExternalShape) {
    // Both elements already share this block shape, so there is nothing to replace.
    if (s == mpShapeInfo) return;
    dropShape();
    mpShapeInfo = s;
    mIsExternalShape = 1;
    return;
  }
  // Matching the type first gives copy() an object of the same class to fill. The null test covers
  // an element that had no shape and could not get one.
  changeShapeType(s->getShapeType());
  if (mpShapeInfo) mpShapeInfo->copy(s);
  mIsExternalShape = 0;
}

void cLayoutElement::copy(const cLayoutElement* other) {
  if (!other || other == this) return;
  // Indices, ids, the group number and the extend object are left alone, so the element keeps its
  // place in its layout.
  mPriority = other->mPriority;
  mIsEnable = other->mIsEnable;
  setShapeFrom(other, false);
  copyContents(other);
}

void cLayoutElement::copyContents(const cLayoutElement* other) {
  if (!other || !mpContentsPool || !other->mpContentsPool || mContentsPoolID < 0) return;
  // Both lists are picked by this element's id; the other element's id is not consulted. If either
  // list is null, the contents stay as they were.
  cContentsPool::cContentsList* mine = mpContentsPool->getList(u32(mContentsPoolID));
  const cContentsPool::cContentsList* theirs = other->mpContentsPool->getList(u32(mContentsPoolID));
  if (mine && theirs) mine->copyFrom(theirs);
}

bool cLayoutElement::readBinary(KxStreamReader* reader) {
  if (!reader) return false;
  mPriority = reader->readS32();
  // The shape's type is not read here, so a shape of the right class must be in place beforehand.
  // If the writer had a shape and this element has none, or the reverse, every later field is read
  // from the wrong position.
  if (mpShapeInfo && !mpShapeInfo->readBinary(reader)) return false;
  // The id indexes the pool later: one outside it reads as none.
  const s32 id = reader->readS32();
  mContentsPoolID = !mpContentsPool || (id >= 0 && u32(id) < mpContentsPool->getListNum()) ? id : -1;
  // Stored directly, not through setGroupNo(), which could replace the id just read with that of
  // the first list in the group.
  GNo = reader->readS32();
  u8 byte = 0;
  reader->read(&byte, 1);
  mIsEnable = byte == 1;
  mIndex = reader->readU32();
  mLayoutGroupIndex = reader->readU32();
  mIndexOfLayoutGroup = reader->readU32();
  mUniqueID = reader->readU32();
  mGroupID = reader->readS32();
  byte = 0;
  reader->read(&byte, 1);
  // Without the mark no object follows, and an extend object held from before is kept.
  if (byte != 1) return true;
  delete mpExtendObj;
  mpExtendObj = nullptr;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  KxObject* object = serializer.readXfs(reader, 0, nullptr, &cZoneExtendObject::DTI);
  cZoneExtendObject* extend = kxCast<cZoneExtendObject>(object);
  // An object of another class is deleted and the read fails. The member was cleared above, so it
  // does not point at the deleted one.
  if (!extend) {
    delete object;
    return false;
  }
  // The back pointer is set here, so it names this element whatever the stream held.
  extend->mpOwner = this;
  mpExtendObj = extend;
  return true;
}

bool cLayoutElement::writeBinary(KxStreamWriter* writer) {
  if (!writer) return false;
  writer->writeS32(mPriority);
  if (mpShapeInfo) mpShapeInfo->writeBinary(writer);
  writer->writeS32(mContentsPoolID);
  writer->writeS32(GNo);
  const u8 enable = mIsEnable ? 1 : 0;
  writer->write(&enable, 1);
  writer->writeU32(mIndex);
  writer->writeU32(mLayoutGroupIndex);
  writer->writeU32(mIndexOfLayoutGroup);
  writer->writeU32(mUniqueID);
  writer->writeS32(mGroupID);
  // This byte tells readBinary() whether a serialized object follows.
  const u8 flag = mpExtendObj ? 1 : 0;
  writer->write(&flag, 1);
  // The single writes above are not checked one by one; the writer's failed state is asked once at
  // the end.
  if (!mpExtendObj) return !writer->isFailed();
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.writeXfs(writer, 0, mpExtendObj, KxSerializer::MODE_NORMAL, nullptr) && !writer->isFailed();
}

void cLayoutElement::restoreShape() {
  // An element without a shape stays without one, even if the resource has one for it.
  if (!mpShapeInfo) return;
  const rZone* resource = mpOwner ? mpOwner->mpNativeResource : nullptr;
  const cLayoutElement* source = resource ? resource->getElement(mIndex) : nullptr;
  if (source && source->mpShapeInfo) {
    // The resource's shape is copied, not shared, so later edits here leave the resource unchanged
    // and the shape can be restored again.
    changeShapeType(source->mpShapeInfo->getShapeType());
    if (mpShapeInfo) mpShapeInfo->copy(source->mpShapeInfo);
    return;
  }
  // Without a resource, or without a shape at this index in it, there is nothing to go back to and
  // the shape is removed.
  dropShape();
}

}  // namespace nZone
