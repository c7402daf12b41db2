/*
 * Registers the slot type and, on destruction, releases whichever of its two resources are set.
 */
#include "game/framework/cDataSlot.h"

#include "engine/core/cResource.h"

KX_DEFINE_DTI(cDataSlot, cAppObjUnit, 0);

cDataSlot::~cDataSlot() {
  for (cResource*& r : mpResource)
    if (r) {
      r->release();
      r = nullptr;
    }
}
