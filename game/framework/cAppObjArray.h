#pragma once
// A plain game object whose only work is its allocation category,
// ARRAY (3), which the start-up class table gives it and its subclasses.
#include "engine/core/KxObject.h"

class cAppObjArray : public KxObject {
  KX_DECLARE_DTI(cAppObjArray)
};
