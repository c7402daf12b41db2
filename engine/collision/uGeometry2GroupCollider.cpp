/*
 * Keeps uGeometry2Collider objects paired by index with the units of a uGeometry2Group and passes
 * move and draw on to them. setGroupUnit calls rebuild, which trims or grows mNodeArray to the
 * group's unit count, attaches collider j to unit j and hands on the stored owner. The pairing is
 * made in rebuild alone; move does not recount the units.
 */
#include "engine/collision/uGeometry2GroupCollider.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uGeometry2GroupCollider, uGeometry2Base, 0);

uGeometry2GroupCollider::uGeometry2GroupCollider() {
  mNodeArray.setAutoDelete(true);
  mNodeArray.setElementClass(&uGeometry2Collider::DTI);
  mElementDTI.setBaseDTI(&uGeometry2Collider::DTI);
  mElementDTI.setTargetDTI(&uGeometry2Collider::DTI);
}

uGeometry2GroupCollider::~uGeometry2GroupCollider() { mNodeArray.deleteAll(); }

void uGeometry2GroupCollider::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mOwnerSystem", this, &mOwnerSystem, KX_PROP_TOOL_0004);
  list->addAccessor<KX_PROP_CLASSREF>("mpGeometryGroupUnit", this, &uGeometry2GroupCollider::getGroupObject,
                                      &uGeometry2GroupCollider::setGroupObject, KX_PROP_REFERENCE);
  list->addField<KX_PROP_BOOL>("mFlgRegistCollider", this, &mFlgRegistCollider);
  list->addField<KX_PROP_CLASS>("mNodeArray", this, &mNodeArray, KX_PROP_NO_SAVE);
}

void uGeometry2GroupCollider::setOwner(KxObject* owner) {
  if (!owner) return;
  mOwnerSystem.setOwner(owner);
  // The cast gives null for an owner that is not a unit, so move asks isUnitOwner before it takes
  // an empty watch as a sign that the owner has gone.
  mOwnerWatch = kxCast<cUnit>(owner);
  for (u32 i = 0; i < getColliderNum(); ++i)
    if (uGeometry2Collider* c = getCollider(i)) c->setOwner(owner);
}

void uGeometry2GroupCollider::setGroupUnit(uGeometry2Group* group) {
  if (group == mpGeometryGroupUnit.get()) return;
  mpGeometryGroupUnit = group;
  rebuild();
}

void uGeometry2GroupCollider::rebuild() {
  uGeometry2Group* group = mpGeometryGroupUnit.get();
  if (!group) {
    mNodeArray.deleteAll();
    return;
  }
  // Going from 5 units to 2 erases from the end, so colliders 0 and 1 stay; going from 2 to 5
  // makes three more.
  const u32 n = group->getGeometryNum();
  while (mNodeArray.length() > n) mNodeArray.erase(mNodeArray.length() - 1);
  const KxDTI* record = mElementDTI.getTargetDTI();
  while (record && mNodeArray.length() < n) {
    KxObject* made = record->newInstance();
    if (!made) break;
    // The array deletes only what it accepted, so a refused object is deleted here. The colliders
    // made so far are kept.
    if (!mNodeArray.push(made)) {
      delete made;
      break;
    }
  }
  // Kept colliders are attached again too, since another group has other units at the same
  // indices.
  for (u32 j = 0; j < getColliderNum(); ++j)
    if (uGeometry2Collider* c = getCollider(j)) c->attach(group->getGeometry(j));
  if (KxObject* owner = mOwnerSystem.getOwner())
    for (u32 j = 0; j < getColliderNum(); ++j)
      if (uGeometry2Collider* c = getCollider(j)) c->setOwner(owner);
}

void uGeometry2GroupCollider::move() {
  // An owner unit deleted or dropped by the frame refresh must not be read.
  if (mOwnerSystem.isUnitOwner() && !mOwnerWatch.get()) mOwnerSystem.clearOwner();
  if (!mOwnerSystem.isOwnerAlive()) {
    mOwnerSystem.clearOwner();
    kill();
    return;
  }
  uGeometry2Group* group = mpGeometryGroupUnit.get();
  // Tested after the owner, so the unit still dies with its owner while it has no group or
  // registration is off.
  if (!group || !mFlgRegistCollider) return;
  for (u32 i = 0; i < getColliderNum(); ++i)
    if (uGeometry2Collider* c = getCollider(i)) c->move();
}

void uGeometry2GroupCollider::draw(cDraw* draw) {
  if (!mpGeometryGroupUnit.get()) return;
  for (u32 i = 0; i < getColliderNum(); ++i)
    if (uGeometry2Collider* c = getCollider(i)) c->draw(draw);
}
