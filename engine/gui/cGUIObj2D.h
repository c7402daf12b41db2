#pragma once
// GUI objects with a place on the screen, and the grouping object that
// stands in for object records of an unknown class.
// Not yet: the 2D transform and drawing.
#include "engine/gui/cGUIObject.h"

class cGUIObj2D : public cGUIObject {
  KX_DECLARE_DTI(cGUIObj2D)
};

// A grouping node that draws nothing.
class cGUIObjNull : public cGUIObj2D {
  KX_DECLARE_DTI(cGUIObjNull)
};
