/*
 * Keeps its own copy of a resource's shapes and binds it to an owner model. Setting the resource
 * copies its array, attaches the model remembered in mOwnerWatch, resets the sweeps and updates;
 * setting the owner attaches and updates without the copy, so the two calls may come in either
 * order. After that, move either updates the array or kills the unit once the owner is no longer
 * alive.
 */
#include "engine/collision/uGeometry2.h"

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(uGeometry2, uGeometry2Base, 0);

uGeometry2::uGeometry2() { mGeometryArray.setEditDTI(&rGeometry2::cGeometry::DTI); }

uGeometry2::~uGeometry2() {
  if (isCounted(mpRGeometry2)) mpRGeometry2->release();
  mpRGeometry2 = nullptr;
}

void uGeometry2::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_CLASS>("OwnerInfo", this, &mOwnerSystem, KX_PROP_NO_SAVE | KX_PROP_TOOL_0004);
  // Writing this property goes through setResource, so it also rebuilds the array from the new
  // resource; an object of another class is cast to null first.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("rGeometry2", this, "resource", &uGeometry2::getResourceObject, nullptr,
                    &uGeometry2::setResourceObject, nullptr, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASS>("Geometry", this, &mGeometryArray, KX_PROP_NO_SAVE | KX_PROP_TOOL_0004);
  list->addAccessor<KX_PROP_CLASSREF>("Parent", this, &uGeometry2::getParentObject, &uGeometry2::setParentObject,
                                      KX_PROP_NO_TABLE | KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASS>("mGeometryArray", this, &mGeometryArray);
  list->addField<KX_PROP_CLASS>("mOwnerSystem", this, &mOwnerSystem);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpRGeometry2", this, "resource", &uGeometry2::getResourceObject, nullptr,
                    &uGeometry2::setResourceObject, nullptr, 0);
  list->addAccessor<KX_PROP_CLASSREF>("mpGeometryGroupUnit", this, &uGeometry2::getParentObject,
                                      &uGeometry2::setParentObject);
  list->addAccessor<KX_PROP_BOOL>("Active", this, &uGeometry2::isActive, &uGeometry2::setActive, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_BOOL>("Disp", this, &uGeometry2::getDisp, &uGeometry2::setDisp, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U32>("Num", this, &uGeometry2::getGeometryNum, &uGeometry2::setDummyU32,
                                 KX_PROP_NO_SAVE);
}

void uGeometry2::setOwner(uModel* model) {
  mOwnerSystem.setOwner(model);
  if (model) mOwnerWatch = model;
  mGeometryArray.setAttachModel(model);
  if (mpRGeometry2) mGeometryArray.resetSweepAll();
  mGeometryArray.update();
}

bool uGeometry2::setResource(rGeometry2* resource) {
  if (isCounted(mpRGeometry2)) mpRGeometry2->release();
  mpRGeometry2 = resource;
  applyResource();
  if (isCounted(mpRGeometry2)) mpRGeometry2->addRef();
  return true;
}

void uGeometry2::applyResource() {
  // Setting a null resource ends here too, so the shapes copied from the earlier one stay in the
  // array.
  if (!mpRGeometry2 || !mpRGeometry2->getGeometryArray()) return;
  mGeometryArray.copy(mpRGeometry2->getGeometryArray());
  mGeometryArray.setAttachModel(mOwnerWatch.get());
  mGeometryArray.resetSweepAll();
  mGeometryArray.update();
}

KxGeometry* uGeometry2::getGeometryShape(u32 index) const {
  return index < getGeometryNum() ? mGeometryArray.getElementGeometry(index) : nullptr;
}

KxObject* uGeometry2::getGeometryParam(u32 index) const {
  return index < getGeometryNum() ? mGeometryArray.getElementAddonObject(index) : nullptr;
}

void uGeometry2::move() {
  // An owner unit deleted or dropped by the frame refresh must not be read.
  if (mOwnerSystem.isUnitOwner() && !mOwnerWatch.get()) mOwnerSystem.clearOwner();
  // The return matters: the update below must not run for an owner that is no longer alive.
  if (!mOwnerSystem.isOwnerAlive()) {
    kill();
    return;
  }
  mGeometryArray.update();
}

void uGeometry2::shiftOrigin(const KxVector3& v, const KxVector3& base) {
  // Owned shapes are recomputed from the owner's joints at every move, so only ownerless ones need
  // the offset.
  if (mOwnerSystem.getOwner()) return;
  const rGeometry2::cGeometryArray* from = mpRGeometry2 ? mpRGeometry2->getGeometryArray() : nullptr;
  // Without a resource array there is nothing to restore from, so even a zero base falls through
  // to the translation.
  if (from && base.x == 0 && base.y == 0 && base.z == 0 && base.pad == 0) {
    // The array can differ from its resource in count and type. With 5 shapes here and 3 in the
    // resource, the first 3 are looked at and shapes 3 and 4 keep their place; a pair of unlike
    // types is skipped as well.
    const u32 n = std::min(from->getGeometryNum(), getGeometryNum());
    for (u32 i = 0; i < n; ++i) {
      const KxGeometry* src = from->getElementGeometry(i);
      KxGeometry* dst = mGeometryArray.getElementGeometry(i);
      if (src && dst && src->getType() == dst->getType()) dst->copy(src);
    }
    return;
  }
  for (u32 i = 0; i < getGeometryNum(); ++i) {
    translateShape(mGeometryArray.getElementGeometry(i), v);
    // translateShape ignores null, so an element without an attached shape needs no test here.
    translateShape(mGeometryArray.getElementAttachGeometry(i), v);
  }
}
