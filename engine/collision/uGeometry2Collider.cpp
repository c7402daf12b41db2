/*
 * Puts the shapes of a uGeometry2 into the collision system and collects the contacts that come
 * back. attach fills mColliderNode from the unit's shapes and parameters; move then refreshes the
 * shape pointers and registers the node as active, passive or both. During collision, prePass
 * makes room for the current pass and onContact stores a record in mHitNodeArrayArray, indexed by
 * pass, then thread slot, then contact. Owner and unit are read through references that turn null,
 * each paired with a flag that tells one that is gone from one never set.
 */
#include "engine/collision/uGeometry2Collider.h"

#include "engine/collision/cColliderGeometryParam.h"
#include "engine/collision/cColliderNodeParam.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomContact.h"

KX_DEFINE_DTI(uGeometry2Collider, uGeometry2Base, 0);
KX_DEFINE_DTI_NAMED(uGeometry2Collider::cContactInfo, "uGeometry2Collider::cContactInfo", KxObject, 0);
// Registered under the class it is built as, so that its record makes an
// object of its real size and kind tests see a unit.
KX_DEFINE_DTI_NAMED(uGeometry2Collider::cNodeGeometryInfo, "uGeometry2Collider::cNodeGeometryInfo", cUnit, 0);

using nCollision::cCollisionNodeObject;
using nCollision::cGeometryExpansion;

namespace {

// Also serves as the attribute word when there are no parameters, where it means every bit set.
constexpr u32 kNoGroup = 0xFFFFFFFF;
constexpr u32 kSlotNum = sCollision::kThreadSlotNum;

// Group words for colliders whose parameters name no group: each collider's
// shapes then form a group of their own.
std::atomic<u32> gNextOwnGroup{0x80000000u};

// Index of the collision pass being run, used as the first index into the contact arrays; 0 when
// there is no collision system.
u32 currentPass() {
  sCollision* system = sCollision::get();
  return system ? system->getCollider().mListIndex : 0;
}

// Builds the contact lists of one pass, one per thread slot. The result is either complete or
// null, so a caller never stores an entry that lacks some slots.
KxArray* newPassEntry() {
  auto* entry = new KxArray;
  if (!entry) return nullptr;
  entry->setAutoDelete(true);
  if (!entry->reserve(kSlotNum)) {
    delete entry;
    return nullptr;
  }
  for (u32 s = 0; s < kSlotNum; ++s) {
    auto* list = new KxArray;
    if (!list) break;
    list->setAutoDelete(true);
    list->setElementClass(&uGeometry2Collider::cContactInfo::DTI);
    entry->push(list);
  }
  // A failed allocation or push above leaves the count short, and the partial entry is thrown away
  // here.
  if (entry->length() == kSlotNum) return entry;
  delete entry;
  return nullptr;
}

}  // namespace

void uGeometry2Collider::cContactInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpHitActiveNode", this, &mpHitActiveNode, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpHitPassiveNode", this, &mpHitPassiveNode, KX_PROP_REFERENCE);
  list->addRaw("mHitActiveNodeGeometryIndex", KX_PROP_U32, this, &mHitActiveNodeGeometryIndex, 0, KX_PROP_REFERENCE);
  list->addRaw("mHitPassiveNodeGeometryIndex", KX_PROP_U32, this, &mHitPassiveNodeGeometryIndex, 0,
               KX_PROP_REFERENCE);
  list->addField<KX_PROP_F32>("pos(X)       ", this, &mPos.x, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("pos(Y)       ", this, &mPos.y, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("pos(Z)       ", this, &mPos.z, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("normal(X)    ", this, &mNormal.x, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("normal(Y)    ", this, &mNormal.y, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("normal(Z)    ", this, &mNormal.z, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("distance     ", this, &mDistance, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("toi          ", this, &mToi, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("bFind        ", this, &mFind, KX_PROP_NO_SAVE);
}

void uGeometry2Collider::cNodeGeometryInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpRegistGeometry", this, &mpRegistGeometry, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpRegistGeometryParam", this, &mpRegistGeometryParam, KX_PROP_REFERENCE);
}

uGeometry2Collider::uGeometry2Collider() {
  // No setup callback yet: attach installs prePass once there is a unit.
  mColliderNode.setOwner(nullptr, nullptr);
  mHitNodeArrayArray.setAutoDelete(true);
}

uGeometry2Collider::~uGeometry2Collider() { mHitNodeArrayArray.deleteAll(); }

void uGeometry2Collider::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("Move", this, &cUnit::isMove, &cUnit::setMove);
  list->addAccessor<KX_PROP_BOOL>("Draw", this, &cUnit::getTrans, &cUnit::setDraw);
  list->addAccessor<KX_PROP_CLASSREF>("mpOwner", this, &uGeometry2Collider::getOwnerObject,
                                      &uGeometry2Collider::setOwner, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpAttachGeometry", this, &uGeometry2Collider::getAttachObject,
                                      &uGeometry2Collider::setAttachObject, KX_PROP_REFERENCE);
  list->addField<KX_PROP_BOOL>("mFlgForceRegistActive", this, &mFlgForceRegistActive);
  list->addField<KX_PROP_BOOL>("mFlgForceRegistPassive", this, &mFlgForceRegistPassive);
  list->addField<KX_PROP_BOOL>("mFlgUseResourceType", this, &mFlgUseResourceType);
  list->addField<KX_PROP_U32>("mDefaultType", this, &mDefaultType);
  list->addField<KX_PROP_BOOL>("mFlgUseResourceAttribute", this, &mFlgUseResourceAttribute);
  list->addField<KX_PROP_U32>("mDefaultAttribute", this, &mDefaultAttribute);
  list->addField<KX_PROP_BOOL>("mFlgUseResourceActiveUseFunctionID", this, &mFlgUseResourceActiveUseFunctionID);
  list->addField<KX_PROP_U32>("mDefaultActiveUseFunctionID", this, &mDefaultActiveUseFunctionID);
  list->addField<KX_PROP_CLASS>("mColliderNode", this, &mColliderNode, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_CLASSREF>("mpRegistNodeParam", this, &uGeometry2Collider::getNodeParamObject,
                                      nullptr, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASS>("mHitNodeArrayArray", this, &mHitNodeArrayArray);
  cUnit::registerProperties(list);
}

KxObject* uGeometry2Collider::getNodeParamObject() const { return mpRegistNodeParam; }

void uGeometry2Collider::setOwner(KxObject* owner) {
  cUnit* unit = kxCast<cUnit>(owner);
  mpOwner = unit;
  // Lets move tell an owner that has gone from no owner at all, since the reference reads null in
  // both cases. A collider without an owner is not killed for it.
  mOwnerSet = unit != nullptr;
}

// Prefers the attached shape and falls back to the element's own. The answer for one index can
// change over time, which is why syncShapes asks again.
KxGeometry* uGeometry2Collider::unitShape(uGeometry2* unit, u32 i) {
  KxGeometry* world = unit->getGeometryArray().getElementAttachGeometry(i);
  return world ? world : unit->getGeometryShape(i);
}

// Rebuilds the node from the unit's current shapes and parameters. Null detaches: the node is
// emptied and the parameter pointer dropped, but contacts already stored are left alone.
void uGeometry2Collider::attach(uGeometry2* unit) {
  mpAttachGeometry = unit;
  mAttached = unit != nullptr;
  if (!unit) {
    mColliderNode.clearGeometry();
    mpRegistNodeParam = nullptr;  // it lived in the unit's array
    return;
  }
  if (KxObject* record = unit->getArrayParam()) {
    cColliderNodeParam* param = kxCast<cColliderNodeParam>(record);
    u32 group = param ? param->getGroup() : kNoGroup;
    // The first collider without a group gets 0x80000000, the next 0x80000001. Only uniqueness
    // counts here, so relaxed ordering is enough.
    if (group == kNoGroup) group = gNextOwnGroup.fetch_add(1, std::memory_order_relaxed);
    mColliderNode.Group = group;
    mColliderNode.Attribute = param ? param->getAttribute() : kNoGroup;
    mpRegistNodeParam = param;
  }
  mColliderNode.setOwner(this, static_cast<cCollisionNodeObject::SetupCallback>(&uGeometry2Collider::prePass));
  // Trimming goes from the end so that the remaining indices still match the unit's: from five
  // shapes to three, index 4 goes first, then 3.
  const u32 n = unit->getGeometryNum();
  // Shapes of an earlier unit would be left pointing into it.
  while (mColliderNode.getGeometryNum() > n) mColliderNode.removeGeometry(mColliderNode.getGeometryNum() - 1, true);
  for (u32 i = 0; i < n; ++i) {
    KxGeometry* shape = unitShape(unit, i);
    cColliderGeometryParam* param = kxCast<cColliderGeometryParam>(unit->getGeometryParam(i));
    if (!param) {
      // A shape without parameters still collides, with every attribute bit set and no info
      // record.
      mColliderNode.setGeometryEx(shape, i, kNoGroup, 0, nullptr, 0, false);
      continue;
    }
    // Attaching again reuses the record already held by the element at this index, so a new one is
    // made only where none exists.
    cNodeGeometryInfo* info = nullptr;
    if (i < mColliderNode.getGeometryNum())
      if (auto* e = kxCast<cGeometryExpansion>(mColliderNode.getElement(i)))
        info = kxCast<cNodeGeometryInfo>(e->getUserPtr());
    if (!info) info = new cNodeGeometryInfo;
    if (!info) continue;
    info->mpRegistGeometryParam = param;
    const s32 at = mColliderNode.setGeometryEx(shape, i, param->getAttribute(), 0, info, 0, true);
    // A negative index means the node did not take the shape, so nothing else refers to the
    // record.
    if (at < 0) {
      delete info;
      continue;
    }
    // Can be filled in only now, because the element may not exist before setGeometryEx has run.
    info->mpRegistGeometry = mColliderNode.getElement(u32(at));
  }
}

// Replaces shape pointers that no longer match the unit's. It neither adds nor removes elements:
// if the unit has grown from 3 shapes to 4, the first 3 are checked and the fourth waits for
// another attach.
void uGeometry2Collider::syncShapes(uGeometry2* unit) {
  const u32 n = std::min(unit->getGeometryNum(), mColliderNode.getGeometryNum());
  for (u32 i = 0; i < n; ++i) {
    nCollision::cGeometry* e = mColliderNode.getElement(i);
    KxGeometry* shape = unitShape(unit, i);
    if (e && e->getGeometry() != shape) e->setGeometry(shape, 0);
  }
}

// Empties the lists but keeps the pass and slot arrays, so the next collision run can fill them
// without building them again.
void uGeometry2Collider::clearContacts() {
  for (u32 p = 0; p < mHitNodeArrayArray.length(); ++p)
    if (auto* entry = static_cast<KxArray*>(mHitNodeArrayArray.get(p)))
      for (u32 s = 0; s < entry->length(); ++s)
        if (auto* list = static_cast<KxArray*>(entry->get(s))) list->deleteAll(false);
}

// The order matters: a lost owner ends the unit, a lost attachment is let go before its parameters
// are read, old contacts are dropped, and only then is the node registered for this frame.
void uGeometry2Collider::move() {
  if (mOwnerSet && getMoveLine() != NO_LINE) {
    const cUnit* owner = mpOwner.get();
    if (!owner || !owner->isAlive()) {
      kill();
      mpOwner = nullptr;
      // With the flag cleared, a later call does not kill the unit a second time.
      mOwnerSet = false;
      return;
    }
  }
  uGeometry2* unit = mpAttachGeometry.get();
  if (mAttached && !unit) {
    // The unit went: its shapes and parameters must not be read again.
    mColliderNode.clearGeometry();
    mpRegistNodeParam = nullptr;
    mAttached = false;
  }
  const cColliderNodeParam* param = mpRegistNodeParam;
  // Push counts for both roles: parameters with only push set make active and passive true, and
  // the node is registered twice below. The force flags work even without parameters.
  const bool active = (param && (param->isUseActive() || param->isUsePush())) || mFlgForceRegistActive;
  const bool passive = (param && (param->isUsePassive() || param->isUsePush())) || mFlgForceRegistPassive;
  // Comes before the early returns below, so a unit that is switched off does not go on showing
  // the contacts of an earlier frame.
  if (active) clearContacts();
  if (!unit || !mColliderNode.isActive() || !unit->isAlive() || !unit->isActive()) return;
  sCollision* system = sCollision::get();
  if (!system) return;
  // Must precede the registration, so that the system is not handed shapes the unit has since
  // replaced.
  syncShapes(unit);
  const u32 type = !param || mFlgUseResourceType ? mDefaultType : param->getColliderType();
  const u32 function =
      !param || mFlgUseResourceActiveUseFunctionID ? mDefaultActiveUseFunctionID : param->getActiveUseFunctionID();
  sCollision::Collider& collider = system->getCollider();
  // Only the active registration passes onContact, so a collider that is merely passive records
  // nothing itself.
  if (active) {
    const auto callback = static_cast<sCollision::ActiveNodeInfo::ContactCallback>(&uGeometry2Collider::onContact);
    collider.registContactNode(&mColliderNode, type, this, callback, 0, function);
  }
  if (passive) collider.registNode(&mColliderNode, type);
}

// Setup callback of the node, which grows the outer array up to the current pass. With one entry
// present and pass 2 running, it adds entries 1 and 2. If memory runs out it stops early, and
// onContact drops a contact whose list it cannot find.
void uGeometry2Collider::prePass() {
  // Every pass up to this one gets its entry, so no contact misses its list.
  const u32 pass = currentPass();
  while (mHitNodeArrayArray.length() <= pass) {
    KxArray* entry = newPassEntry();
    if (!entry) return;
    if (!mHitNodeArrayArray.push(entry)) {
      delete entry;
      return;
    }
  }
}

void uGeometry2Collider::onContact(cCollisionNodeObject* node, cCollisionNodeObject* other, u32 i, u32 j,
                                   KxGeomContact* contact, u32) {
  // The modulo keeps the index within the kSlotNum lists that each pass entry holds.
  const u32 slot = sCollision::getThreadSlot() % kSlotNum;
  // Threads outside the pools share their slot: its lock keeps them apart.
  const sCollision::SlotLock lock(slot);
  KxArray* list = getContactList(currentPass(), slot);
  if (!list) return;
  auto* info = new cContactInfo;
  if (!info) return;
  info->mpHitActiveNode = node;
  info->mpHitPassiveNode = other;
  info->mHitActiveNodeGeometryIndex = s32(i);
  info->mHitPassiveNodeGeometryIndex = s32(j);
  // The values are copied, so the record does not depend on the contact after this call. Without a
  // contact, the nodes and shape indices are still recorded.
  if (contact) {
    info->mPos = KxVector3(contact->mPos.x, contact->mPos.y, contact->mPos.z);
    info->mNormal = KxVector3(contact->mNormal.x, contact->mNormal.y, contact->mNormal.z);
    info->mDistance = contact->mDistance;
    info->mToi = contact->mTravel;
    info->mFind = contact->mHit;
  }
  // A record the list did not take has no other holder, so it is freed here.
  if (!list->push(info)) delete info;
}

KxArray* uGeometry2Collider::getContactList(u32 pass, u32 slot) const {
  auto* entry = static_cast<KxArray*>(mHitNodeArrayArray.get(pass));
  return entry ? static_cast<KxArray*>(entry->get(slot)) : nullptr;
}

// Counts one slot only. The contacts of a pass are spread over the slots of the threads that
// reported them, so a full count adds up all slots.
u32 uGeometry2Collider::getContactNum(u32 pass, u32 slot) const {
  const KxArray* list = getContactList(pass, slot);
  return list ? list->length() : 0;
}

// Null when the pass or slot has no list. The record belongs to its list and is gone after the
// next clearContacts, so callers should not keep the pointer across an active move.
uGeometry2Collider::cContactInfo* uGeometry2Collider::getContact(u32 pass, u32 slot, u32 index) const {
  const KxArray* list = getContactList(pass, slot);
  return list ? kxCast<cContactInfo>(list->get(index)) : nullptr;
}
