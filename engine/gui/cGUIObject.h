#pragma once
// The GUI object tree: the base of every key-framed element of an animation
// and the root that owns one animation's objects.
// Not yet: links, frames, track slots, drawing; the layout resource only
// needs the classes to check the class ids of its object records.
#include "engine/core/KxObject.h"

class cGUIObject : public KxObject {
  KX_DECLARE_DTI(cGUIObject)
};

// The root of one animation: the first object of every animation record.
class cGUIObjRoot : public cGUIObject {
  KX_DECLARE_DTI(cGUIObjRoot)
};
