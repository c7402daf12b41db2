/*
 * Reports any point as its own contact at distance 0.
 */
#include "engine/collision/ShapeInfoGlobal.h"

namespace nZone {

bool ShapeInfoGlobal::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  fillContact(out, p, {}, 0, true);
  return true;
}

}  // namespace nZone
