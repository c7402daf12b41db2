/*
 * Carries the shapes of a model's geometry into a scroll collision unit entered in the unit
 * system. The geometry comes from a unit made here out of a resource or, for a group member, from
 * one handed in by the parent. A rebuild makes the scroll unit and fills its filter, attributes
 * and shapes; after that each move advances the geometry and copies only the shapes. The owner
 * model must be on an earlier move line, and its end also ends this unit and, through it, the
 * scroll unit.
 */
#include "engine/collision/uScrollCollisionGeometryModel.h"

#include "engine/collision/cScrGeometryParam.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/framework/sUnit.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uScrollCollisionGeometryModel, uScrollCollision, 0);

namespace {

// The world copy on the joints, else the shape as the resource gives it.
const KxGeometry* worldShape(const uGeometry2& geometry, u32 index) {
  const KxGeometry* world = geometry.getGeometryArray().getElementAttachGeometry(index);
  return world ? world : geometry.getGeometryShape(index);
}

}  // namespace

uScrollCollisionGeometryModel::~uScrollCollisionGeometryModel() {
  // The scroll unit follows this one: without it, it ends.
  if (uScrollCollisionGeometry* scr = mpScrUnit.get()) scr->kill();
  mpScrUnit = nullptr;
  // A group member owns neither its geometry unit nor a reference on the resource, so it gives
  // nothing back.
  if (!mGroupMode) {
    deleteGeometryUnit();
    if (mpResource) mpResource->release();
  }
  mpResource = nullptr;
}

void uScrollCollisionGeometryModel::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  using Self = uScrollCollisionGeometryModel;
  list->addAccessor<KX_PROP_BOOL>("アクティブ", this, &Self::isActive, &Self::setActive);
  list->addAccessor<KX_PROP_BOOL>("描画", this, &Self::isDrawOn, &Self::setDrawOn);
  list->addField<KX_PROP_BOOL>("グループモード", this, &mGroupMode);
  list->addAccessor<KX_PROP_CLASSREF>("親ユニット", this, &Self::getParentObject, &Self::setNothing);
  list->addField<KX_PROP_BOOL>("オーナー登録", this, &mIsOwnerRegist);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("ジオメトリリソース(.geo2)", this, "resource", &Self::getResourceObject, nullptr,
                    &Self::setResourceObject, nullptr, 0);
  list->addAccessor<KX_PROP_CLASSREF>("オーナーモデル(uModel)", this, &Self::getOwnerObject, &Self::setOwnerObject);
  list->addAccessor<KX_PROP_CLASSREF>("ジオメトリユニット", this, &Self::getGeometryObject, &Self::setNothing);
  list->addAccessor<KX_PROP_CLASSREF>("基本SCRユニット", this, &Self::getScrObject, &Self::setNothing);
  list->addAccessor<KX_PROP_U32>("形状数", this, &Self::getShapeNum, &Self::setShapeNum);
}

uGeometry2* uScrollCollisionGeometryModel::getGeometryUnit() const {
  return mGroupMode ? mpGroupGeometryUnit.get() : mpOwnGeometryUnit;
}

bool uScrollCollisionGeometryModel::isActive() const {
  const uGeometry2* unit = getGeometryUnit();
  return unit && unit->isActive();
}

void uScrollCollisionGeometryModel::setActive(bool on) {
  if (uGeometry2* unit = getGeometryUnit()) unit->setActive(on);
}

bool uScrollCollisionGeometryModel::isDrawOn() const {
  const uScrollCollisionGeometry* scr = mpScrUnit.get();
  // All of these must hold, so switching drawing on need not make this true.
  return scr && scr->getBeFlag() == cUnit::STATE_ACTIVE && scr->getTrans() && scr->isShown();
}

void uScrollCollisionGeometryModel::setDrawOn(bool on) {
  if (uScrollCollisionGeometry* scr = mpScrUnit.get()) scr->setDraw(on);
}

u32 uScrollCollisionGeometryModel::getShapeNum() const {
  const uScrollCollisionGeometry* scr = mpScrUnit.get();
  return scr ? scr->getGeometryInfoNum() : 0;
}

void uScrollCollisionGeometryModel::setOwnerObject(KxObject* object) { setOwnerModel(kxCast<uModel>(object)); }

void uScrollCollisionGeometryModel::deleteGeometryUnit() {
  delete mpOwnGeometryUnit;
  mpOwnGeometryUnit = nullptr;
}

void uScrollCollisionGeometryModel::setResource(rGeometry2* resource) {
  if (mGroupMode) {
    // No reference is counted in group mode, which matches the destructor.
    mpResource = resource;
  } else if (resource != mpResource) {
    if (resource) resource->addRef();
    // The geometry unit still reads the old one: it takes the new one first.
    if (mpOwnGeometryUnit) mpOwnGeometryUnit->setResource(resource);
    if (mpResource) mpResource->release();
    mpResource = resource;
  }
  rebuild();
}

void uScrollCollisionGeometryModel::setOwnerModel(uModel* model) {
  if (!model || model->getMoveLine() >= getMoveLine()) return;
  mIsOwnerRegist = true;
  mpOwnerModel = model;
  rebuild();
}

void uScrollCollisionGeometryModel::setGroupMember(uModel* owner, cUnit* parent, uGeometry2* geometry) {
  // The members are set first because an accepted owner goes straight into rebuild, which reads
  // them.
  mGroupMode = true;
  mpParent = parent;
  mpGroupGeometryUnit = geometry;
  setOwnerModel(owner);
}

void uScrollCollisionGeometryModel::rebuild() {
  uModel* owner = mpOwnerModel.get();
  if (!owner) return;
  if (!mGroupMode) {
    if (!mpResource) {
      deleteGeometryUnit();
      return;
    }
    if (!mpOwnGeometryUnit) {
      mpOwnGeometryUnit = new uGeometry2;
      if (!mpOwnGeometryUnit) return;
    }
    mpOwnGeometryUnit->setOwner(owner);
    mpOwnGeometryUnit->setResource(mpResource);
  }
  uGeometry2* geometry = getGeometryUnit();
  if (!geometry) return;
  uScrollCollisionGeometry* scr = mpScrUnit.get();
  if (!scr) {
    scr = new uScrollCollisionGeometry;
    sUnit* units = sUnit::get();
    const cUnit* after = mGroupMode && mpParent.get() ? mpParent.get() : this;
    const u32 line = after->getMoveLine() + 1;
    if (!scr || !units || line >= sUnit::MOVE_LINE_MAX || !units->addUnit(line, scr, 0)) {
      // The unit system did not take it, so it is deleted here directly; once added, it is ended
      // with kill instead.
      delete scr;
      if (!mGroupMode) deleteGeometryUnit();
      return;
    }
    mpScrUnit = scr;
    // The scroll unit ends with this one.
    scr->setOwner(this);
  }
  if (auto* group = kxCast<nCollision::cScrGeometryGroupParam>(geometry->getArrayParam()))
    scr->getFilter().copyFilter(group->mFilter);
  // One record per geometry; a count past the unit's limit keeps the old list.
  scr->setGeometryInfoNum(geometry->getGeometryNum());
  for (u32 i = 0; i < geometry->getGeometryNum(); ++i) {
    uScrollCollisionGeometry::cGeometryInfo* entry = scr->editGeometryInfo(i);
    // With 300 geometries and a limit of 256, a unit holding 10 records keeps those 10: the loop
    // fills them and stops at index 10. A new unit stays empty.
    if (!entry) break;
    // A geometry without a shape or a matching parameter leaves that part of the record as it was.
    if (const KxGeometry* shape = worldShape(*geometry, i)) entry->setGeometry(shape);
    if (auto* param = kxCast<nCollision::cScrGeometryParam>(geometry->getGeometryParam(i))) {
      entry->mAttribute.Attribute = param->mAttribute;
      for (u32 w = 0; w < 4; ++w) entry->mAttribute.UserAttr[w] = param->mUserAttribute[w];
    }
  }
  // The shapes are already placed in the world, so the matrix must not move them again.
  scr->reserveMatrix(KxMatrix::IDENTITY, true);
}

// The shapes are in world space: each frame's are copied into the records.
void uScrollCollisionGeometryModel::sendShapes(const uGeometry2& geometry, uScrollCollisionGeometry& scr) {
  // Attributes and filter are not sent, so a change in them reaches the scroll unit only at the
  // next rebuild.
  for (u32 i = 0; i < geometry.getGeometryNum(); ++i) {
    uScrollCollisionGeometry::cGeometryInfo* entry = scr.editGeometryInfo(i);
    if (!entry) break;
    if (const KxGeometry* shape = worldShape(geometry, i)) entry->setGeometry(shape);
  }
}

void uScrollCollisionGeometryModel::move() {
  uGeometry2* geometry = getGeometryUnit();
  if (!geometry) return;
  // Goes before sendShapes, so the records get this frame's shapes.
  geometry->move();
  if (uModel* owner = mpOwnerModel.get()) {
    const u32 state = owner->getBeFlag();
    // A group member does not end on STATE_KILL alone, since the group unit's move checks that
    // state before it passes anything on.
    const bool dying = state == cUnit::STATE_DEAD || (!mGroupMode && state == cUnit::STATE_KILL);
    if (dying) {
      kill();
      return;
    }
    if (uScrollCollisionGeometry* scr = mpScrUnit.get()) {
      // An inactive geometry also switches the scroll unit's move off, and the records keep the
      // shapes last sent.
      scr->setMove(geometry->isActive());
      if (geometry->isActive()) sendShapes(*geometry, *scr);
    }
    return;
  }
  // An emptied reference is an owner gone.
  if (mIsOwnerRegist) kill();
}

void uScrollCollisionGeometryModel::moveSecond() {
  if (uGeometry2* geometry = getGeometryUnit()) geometry->moveSecond();
}
