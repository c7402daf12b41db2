#pragma once
// A plain game object whose only work is its allocation category,
// RESOURCE (11), which the start-up class table gives it and its subclasses.
#include "engine/core/KxObject.h"

class cAppObjResource : public KxObject {
  KX_DECLARE_DTI(cAppObjResource)
};
