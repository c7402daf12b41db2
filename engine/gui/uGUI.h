#pragma once
// The GUI unit: a layout's instance tree, animated and drawn as one unit.
// Not yet: layouts, instances and animation; no instance is ever found.
#include "engine/framework/uCoord.h"

// One instance of a GUI layout.
// Not yet: the instance's object, animation and drawing.
class cGUIInstance : public KxObject {
  KX_DECLARE_DTI(cGUIInstance)
};

// An instance without an object of its own, grouping its children.
class cGUIInstNull : public cGUIInstance {
  KX_DECLARE_DTI(cGUIInstNull)
 public:
  u32 getDepthState() const { return mDepthState; }
  void setDepthState(u32 state) { mDepthState = state & 0xf; }

 private:
  u32 mDepthState = 0;
};

class uGUI : public uCoord {
  KX_DECLARE_DTI(uGUI)
 public:
  // The instance with that id in the instance tree, or null.
  cGUIInstance* getInstance(u32 id) const {
    (void)id;
    return nullptr;
  }
};
