#pragma once
// A plain game object whose only work is its allocation category,
// AREA (14), which the start-up class table gives it and its subclasses.
#include "engine/core/KxObject.h"

class cAppObjArea : public KxObject {
  KX_DECLARE_DTI(cAppObjArea)
};
