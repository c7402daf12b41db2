/*
 * Sorts the watched object once into a weak reference or a plain pointer, so that getWatch picks
 * the right one by a flag and move can choose between uModel::move and kill.
 */
#include "engine/collision/uPreviewModel.h"

KX_DEFINE_DTI_NAMED(nCollision::uPreviewModel, "nCollision::uPreviewModel", uModel, 0);

namespace nCollision {

void uPreviewModel::setWatch(KxObject* watch) {
  mWatchIsUnit = watch && watch->getDTI()->isKindOf(&cUnit::DTI);
  mWatchUnit = mWatchIsUnit ? static_cast<cUnit*>(watch) : nullptr;
  mpWatch = mWatchIsUnit ? nullptr : watch;
}

KxObject* uPreviewModel::getWatch() const { return mWatchIsUnit ? mWatchUnit.get() : mpWatch; }

void uPreviewModel::move() {
  const KxObject* watch = getWatch();
  if (watch && watch->isAlive()) {
    uModel::move();
    return;
  }
  setFix(false);
  kill();
}

}  // namespace nCollision
