#pragma once
// A plain game object whose only work is its allocation category,
// SYSTEM (12), which the start-up class table gives it and its subclasses.
#include "engine/core/KxObject.h"

class cAppObjSystem : public KxObject {
  KX_DECLARE_DTI(cAppObjSystem)
};
