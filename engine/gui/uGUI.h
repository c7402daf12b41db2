#pragma once
// The GUI unit: a layout's instance tree, animated and drawn as one unit.
// Not yet: layouts, instances and animation; no instance is ever found,
// and the resolution-adjust scales stay (1, 1) until the layout fit writes them.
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

class cGUIObjText;

class uGUI : public uCoord {
  KX_DECLARE_DTI(uGUI)
 public:
  static constexpr u32 RESOLUTION_ADJUST_SCALES = 11;

  // Slot 27: a key-frame event of an animation the unit shows.
  virtual void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
    (void)instanceId, (void)animationId, (void)argument;
  }
  // Reports of the unit's typed text objects.
  virtual void onTypingStateChanged(cGUIObjText* text, u32 state, u32 oldState) {
    (void)text, (void)state, (void)oldState;
  }
  virtual void onTypingCharacters(cGUIObjText* text, s32 count) { (void)text, (void)count; }
  virtual void onTypingGlyph(cGUIObjText* text, u32 code) { (void)text, (void)code; }
  // The resolution-adjust scale of a mode; modes without a scale (11-15) give (1, 1).
  KxVector2 getResolutionAdjustScale(u32 mode) const {
    return mode < RESOLUTION_ADJUST_SCALES ? mResolutionScale[mode] : KxVector2::ONE;
  }
  // Written by the layout fit.
  void setResolutionAdjustScale(u32 mode, const KxVector2& scale) {
    if (mode < RESOLUTION_ADJUST_SCALES) mResolutionScale[mode] = scale;
  }

  // The instance with that id in the instance tree, or null.
  cGUIInstance* getInstance(u32 id) const {
    (void)id;
    return nullptr;
  }

 private:
  KxVector2 mResolutionScale[RESOLUTION_ADJUST_SCALES] = {
      KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE,
      KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE};
};
