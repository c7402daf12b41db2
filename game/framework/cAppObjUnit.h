#pragma once
// A plain game object whose only work is its allocation category,
// UNIT (13), which the start-up class table gives it and its subclasses.
#include "engine/core/KxObject.h"

class cAppObjUnit : public KxObject {
  KX_DECLARE_DTI(cAppObjUnit)
};
