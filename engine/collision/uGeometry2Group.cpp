/*
 * Keeps an array of uGeometry2 units in step with the geometry resources of one rGeometry2Group
 * and drives them through the frame slots. setResource takes a reference and calls reload, which
 * resizes the array, gives new units this group as parent and the watched owner, then hands the
 * units their resources. move first checks that the owner is alive and kills the group if not;
 * otherwise it runs the units inline or as delay jobs. moveSecond, moveThird and draw forward to
 * the units in index order.
 */
#include "engine/collision/uGeometry2Group.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(uGeometry2Group, uGeometry2Base, 0);

uGeometry2Group::uGeometry2Group() {
  mGeometryGroupArray.setAutoDelete(true);
  // With auto-create on, the resize in reload is what makes the units; reload only has to set them
  // up.
  mGeometryGroupArray.setAutoCreate(true);
  mGeometryGroupArray.setElementBase(&uGeometry2::DTI);
  mGeometryGroupArray.getElementDTI().setTargetDTI(&uGeometry2::DTI);
}

uGeometry2Group::~uGeometry2Group() {
  deleteUnits();
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uGeometry2Group::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_CLASS>("OwnerInfo", this, &mOwnerSystem, KX_PROP_NO_SAVE | KX_PROP_TOOL_0004);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Resource", this, "resource", &uGeometry2Group::getResourceObject, nullptr,
                    &uGeometry2Group::setResourceObject, nullptr, KX_PROP_NO_SAVE);
  list->addEvent("描画ON", this, &uGeometry2Group::drawOn);
  list->addEvent("描画OFF", this, &uGeometry2Group::drawOff);
  list->addEvent("リロード", this, &uGeometry2Group::reload);
  list->addField<KX_PROP_BOOL>("マルチスレッドON/OFF", this, &mMultiThread);
  list->addField<KX_PROP_U32>("最小グループ数", this, &mMinGroupNum);
  list->addField<KX_PROP_CLASS>("GeometryGroup", this, &mGeometryGroupArray, KX_PROP_NO_SAVE | KX_PROP_TOOL_0004);
  list->addField<KX_PROP_CLASS>("mGeometryGroupArray", this, &mGeometryGroupArray);
  list->addField<KX_PROP_CLASS>("mOwnerSystem", this, &mOwnerSystem);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Resource", this, "resource", &uGeometry2Group::getResourceObject, nullptr,
                    &uGeometry2Group::setResourceObject, nullptr, 0);
}

void uGeometry2Group::deleteUnits() {
  mGeometryGroupArray.resize(0);
  mGeometryGroupArray.clear(true);
  mJobTicket.clear();
}

void uGeometry2Group::setResource(rGeometry2Group* resource) {
  // The old one goes last: the units read their members of it until reload
  // has handed them the new ones (or deleted them).
  rGeometry2Group* old = mpResource;
  // The new reference is taken before the old one is dropped, so setting the resource already held
  // cannot let its count reach zero in between.
  if (resource) resource->addRef();
  mpResource = resource;
  if (resource) reload();
  else deleteUnits();
  if (old) old->release();
}

void uGeometry2Group::setOwner(uModel* model) {
  mOwnerSystem.setOwner(model);
  // Units that reload makes later take their owner from this reference, so the model is kept here
  // as well as passed to the present units.
  if (model) mOwnerWatch = model;
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->setOwner(model);
}

void uGeometry2Group::setDraw(bool on) {
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->cUnit::setDraw(on);
}

void uGeometry2Group::reload() {
  if (!mpResource) return;
  const u32 n = mpResource->getGeometryResourceNum();
  if (n == 0) {
    deleteUnits();
    return;
  }
  // Only a change of count makes or deletes units. Going from 3 to 5, slots 3 and 4 are new and
  // get parent and owner; going from 5 to 3, the loop starts at 5 and does nothing, and the three
  // units left just receive new resources below.
  const u32 before = getGeometryNum();
  if (before != n) {
    mGeometryGroupArray.resize(n);
    // A refused instance stops the growth: what was made is kept.
    for (u32 i = before; i < getGeometryNum(); ++i) {
      uGeometry2* unit = getGeometry(i);
      if (!unit) continue;
      unit->setParent(this);
      if (uModel* owner = mOwnerWatch.get()) unit->setOwner(owner);
    }
  }
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->setResource(mpResource->getGeometryResource(i));
  // Sized by the units that exist, which may be fewer than n if the growth stopped early.
  mJobTicket.assign(getGeometryNum(), 0);
}

// Runs inline or on a job thread, so it touches nothing but the unit at its own index.
void uGeometry2Group::moveUnit(u32 index) {
  if (uGeometry2* unit = getGeometry(index)) unit->move();
}

void uGeometry2Group::move() {
  // An owner unit deleted or dropped by the frame refresh must not be read.
  if (mOwnerSystem.isUnitOwner() && !mOwnerWatch.get()) mOwnerSystem.clearOwner();
  if (!mOwnerSystem.isOwnerAlive()) {
    kill();
    return;
  }
  const u32 n = getGeometryNum();
  sMain* main = sMain::get();
  // The minimum itself still runs inline: with the default of 10, ten units are moved here and
  // eleven become eleven jobs.
  if (mMultiThread && n > mMinGroupNum && main) {
    mJobTicket.resize(n, 0);
    for (u32 i = 0; i < n; ++i) mJobTicket[i] = main->addDelayJob(this, &uGeometry2Group::moveUnit, i);
    // The later slots read the units: every job must have run.
    for (u32 i = 0; i < n; ++i) main->waitDelayJob(mJobTicket[i]);
    return;
  }
  for (u32 i = 0; i < n; ++i) moveUnit(i);
}

void uGeometry2Group::moveSecond() {
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->moveSecond();
}

void uGeometry2Group::moveThird() {
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->moveThird();
}

void uGeometry2Group::draw(cDraw* draw) {
  for (u32 i = 0; i < getGeometryNum(); ++i)
    if (uGeometry2* unit = getGeometry(i)) unit->draw(draw);
}
