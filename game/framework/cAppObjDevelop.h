#pragma once
// A plain development object: it has no category row of its own, so it and
// its subclasses allocate as any plain object does.
#include "engine/core/KxObject.h"

class cAppObjDevelop : public KxObject {
  KX_DECLARE_DTI(cAppObjDevelop)
};
