/*
 * Keeps a group unit and an array of geometry-model units in step with one geometry-group resource
 * and one owner model. Both setters lead to rebuild, which fills the elements only once it has
 * both, so they may come in either order. A pass goes to the group unit first and then to the
 * elements. The elements point at the group unit's geometries, so teardown takes the elements
 * first.
 */
#include "engine/collision/uScrollCollisionGeometryGroupModel.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uScrollCollisionGeometryGroupModel, uScrollCollision, 0);

uScrollCollisionGeometryGroupModel::uScrollCollisionGeometryGroupModel() {
  // Resizing the array makes and deletes the elements itself, so rebuild and the destructor only
  // set a length.
  mModelArray.setAutoDelete(true);
  mModelArray.setAutoCreate(true);
  mModelArray.setElementBase(&uScrollCollisionGeometryModel::DTI);
  mModelArray.getElementDTI().setTargetDTI(&uScrollCollisionGeometryModel::DTI);
}

uScrollCollisionGeometryGroupModel::~uScrollCollisionGeometryGroupModel() {
  // The elements read the group unit's geometries: they go first.
  mModelArray.resize(0);
  mModelArray.clear(true);
  deleteGroupUnit();
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uScrollCollisionGeometryGroupModel::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  using Self = uScrollCollisionGeometryGroupModel;
  list->addField<KX_PROP_BOOL>("オーナー登録", this, &mIsOwnerRegist, KX_PROP_NO_TABLE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("ジオメトリグループリソース(.geo2g)", this, "resource", &Self::getResourceObject, nullptr,
                    &Self::setResourceObject, nullptr, 0);
  list->addAccessor<KX_PROP_CLASSREF>("オーナーモデル(uModel)", this, &Self::getOwnerObject, &Self::setOwnerObject);
  list->addAccessor<KX_PROP_CLASSREF>("ジオメトリグループユニット", this, &Self::getGroupObject, &Self::setNothing);
  list->addField<KX_PROP_CLASS>("ジオメトリユニットリスト", this, &mModelArray, KX_PROP_NO_TABLE);
}

void uScrollCollisionGeometryGroupModel::setOwnerObject(KxObject* object) { setOwner(kxCast<uModel>(object)); }

void uScrollCollisionGeometryGroupModel::deleteGroupUnit() {
  delete mpGroupUnit;
  mpGroupUnit = nullptr;
}

void uScrollCollisionGeometryGroupModel::setResource(rGeometry2Group* resource) {
  // The old one goes last: the group unit still reads it until rebuilt.
  rGeometry2Group* old = mpResource;
  // Taken before the old reference is given up, so setting the same resource again cannot drop its
  // last reference.
  if (resource) resource->addRef();
  mpResource = resource;
  rebuild();
  if (old) old->release();
}

void uScrollCollisionGeometryGroupModel::setOwner(uModel* model) {
  if (!model || model->getMoveLine() >= getMoveLine()) return;
  mIsOwnerRegist = true;
  mpOwner = model;
  rebuild();
}

void uScrollCollisionGeometryGroupModel::rebuild() {
  if (!mpResource) {
    mModelArray.resize(0);
    deleteGroupUnit();
    return;
  }
  if (!mpGroupUnit) {
    mpGroupUnit = new uGeometry2Group;
    if (!mpGroupUnit) return;
  }
  uModel* owner = mpOwner.get();
  // Without an owner the build waits here; setOwner calls rebuild again.
  if (!owner) return;
  mpGroupUnit->setOwner(owner);
  if (mpGroupUnit->getResource() != mpResource) mpGroupUnit->setResource(mpResource);
  // A refused element stops the growth: what was made is kept.
  mModelArray.resize(mpResource->getGeometryResourceNum());
  for (u32 i = 0; i < getModelNum(); ++i) {
    uScrollCollisionGeometryModel* element = getModel(i);
    if (!element) continue;
    // Outside the unit lines, the element takes this unit's line for the
    // owner rule.
    element->setMoveLine(getMoveLine());
    // Leads to the element's own rebuild, so elements kept by the resize are refilled too.
    element->setGroupMember(owner, this, mpGroupUnit->getGeometry(i));
  }
}

void uScrollCollisionGeometryGroupModel::pass(void (cUnit::*slot)()) {
  if (!mpGroupUnit || !mpGroupUnit->getGeometryNum()) return;
  (mpGroupUnit->*slot)();
  for (u32 i = 0; i < getModelNum(); ++i)
    if (uScrollCollisionGeometryModel* element = getModel(i)) (element->*slot)();
}

void uScrollCollisionGeometryGroupModel::move() {
  if (uModel* owner = mpOwner.get()) {
    const u32 state = owner->getBeFlag();
    if (state == STATE_KILL || state == STATE_DEAD) {
      kill();
      return;
    }
    pass(&cUnit::move);
    return;
  }
  // Until an owner has been registered the unit only idles; after that an empty reference ends it.
  if (mIsOwnerRegist) kill();
}

void uScrollCollisionGeometryGroupModel::moveSecond() { pass(&cUnit::moveSecond); }

void uScrollCollisionGeometryGroupModel::moveThird() { pass(&cUnit::moveThird); }
