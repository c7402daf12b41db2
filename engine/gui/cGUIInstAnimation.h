#pragma once
// Animation instances: one animation of a layout placed in a unit's instance
// tree, with its own object tree, frame, speed and stop frame, drawn plainly,
// as a stencil mask or as a 3D billboard. The variable animation shows the
// frame a GUI variable gives; the control animation plays the frame range or
// sequence that the variable's value selects from a control table.
#include "engine/gui/cGUIInstance.h"

class cGUIObject;
class cGUIObjRoot;
class cGUIVariable;

class cGUIInstAnimation : public cGUIInstNull {
  KX_DECLARE_DTI(cGUIInstAnimation)
 public:
  cGUIInstAnimation();
  ~cGUIInstAnimation() override;
  void registerProperties(KxPropertyList* list) override;
  void registerEvents(KxPropertyList* list) override;
  void applyInitialValues() override;
  void release() override;
  bool isAnimationEnd() const override;
  void releaseDrawData() override;
  void update(f32 delta) override;
  void drawBegin(nGUI::Draw* draw) override;
  void draw(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;
  void updateMatrix(const KxMatrix& parent) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) override;
  void onHide() override;
  KxAABB getBounds() const override;
  void setResolutionAdjust(u32 index) override;
  void setInheritedResolutionAdjust(u32 index) override;
  virtual void resetFrame();

  s32 getResourceId() const { return mResourceId; }
  void setResourceId(s32 id);
  s32 getAnimationId() const { return mAnimationId; }
  void setAnimationId(s32 id);
  s32 getSequenceId() const;
  void setSequenceId(s32 id);
  void setSequenceByName(const char* name);
  f32 getSpeed() const { return mSpeed; }
  void setSpeed(f32 speed) { mSpeed = speed; }
  u32 getMaskType() const { return mSettings2 & 0xf; }
  void setMaskType(u32 v) { mSettings2 = (mSettings2 & ~0xfu) | (v & 0xf); }
  u32 getBillboard() const { return (mSettings2 >> 4) & 0xf; }
  void setBillboard(u32 v);
  bool isFoundation() const { return mSettings2 & (1u << 8); }
  void setFoundation(bool on) { mSettings2 = on ? mSettings2 | (1u << 8) : mSettings2 & ~(1u << 8); }

  f32 getFrame() const { return mFrame; }
  void setFrame(bool force, f32 frame);
  void jumpToFrame(bool force, f32 frame);
  f32 getStopFrame() const { return mStopFrame; }
  void setStopFrame(f32 frame) { mStopFrame = frame; }
  void invalidateFrame();
  u32 getSequenceFrameNum() const;
  cGUIObjRoot* getAnimationRoot() const { return mpRoot; }

  // Hit tests of a target (an object of this animation, or an instance) at a screen point.
  bool isHitInstance(cGUIObject* target, const KxVector2& point, f32 scale) const;
  bool isHitInstance(cGUIInstance* target, const KxVector2& point, f32 scale) const;
  bool isHitInstance3D(cGUIObject* target, const KxVector2& point, u32 viewport, f32 scale) const;
  bool isHitInstance3D(cGUIInstance* target, const KxVector2& point, u32 viewport, f32 scale) const;

 protected:
  bool hasPassProperties() const override { return false; }
  void applyFrame(bool force, f32 frame);
  void advance(f32 delta);
  void buildTree();
  void deleteTree();
  // The ray the 3D tests give the target; false when the billboard mode has none.
  bool localRay(const KxVector2& point, u32 viewport, KxRay* ray) const;
  void fireFrameReset() { resetFrame(); }
  // The u32 faces of the id properties.
  u32 getResourceIdWord() const { return u32(mResourceId); }
  void setResourceIdWord(u32 id) { setResourceId(s32(id)); }
  u32 getAnimationIdWord() const { return u32(mAnimationId); }
  void setAnimationIdWord(u32 id) { setAnimationId(s32(id)); }
  u32 getSequenceIdWord() const { return u32(getSequenceId()); }
  void setSequenceIdWord(u32 id) { setSequenceId(s32(id)); }

  f32 mFrame = 0.0f;
  f32 mStopFrame = -1.0f;
  u32 mSettings2 = 0;
  f32 mSpeed = 1.0f;
  s32 mResourceId = -1;
  s32 mAnimationId = -1;
  cGUIObject** mppObjects = nullptr;
  cGUIObjRoot* mpRoot = nullptr;
};

// An animation whose frame is a GUI variable's value.
class cGUIInstAnimVariable : public cGUIInstAnimation {
  KX_DECLARE_DTI(cGUIInstAnimVariable)
 public:
  void registerProperties(KxPropertyList* list) override;
  void applyInitialValues() override;
  void update(f32 delta) override;
  bool isAnimationEnd() const override { return true; }
  s32 getVariableId() const { return mVariableId; }
  virtual void setVariableId(s32 id);
  cGUIVariable* getVariable() const { return mpVariable; }

 protected:
  u32 getVariableIdWord() const { return u32(mVariableId); }
  void setVariableIdWord(u32 id) { setVariableId(s32(id)); }

  s32 mVariableId = -1;
  cGUIVariable* mpVariable = nullptr;
};

// An animation that a variable drives through a table of frame ranges or sequences.
class cGUIInstAnimControl : public cGUIInstAnimVariable {
  KX_DECLARE_DTI(cGUIInstAnimControl)
 public:
  enum : u8 { ENTRY_LOOP = 1u << 0, ENTRY_REVERSE = 1u << 1, ENTRY_CONTINUE = 1u << 2 };
  static constexpr u32 ENTRY_SIZE = 20;
  struct Entry {
    u8 mFlags;
    u32 mId;
    f32 mStart;  // the sequence id in sequence mode
    u32 mSequence;
    f32 mEnd;
  };

  void registerProperties(KxPropertyList* list) override;
  void applyInitialValues() override;
  bool isAnimationEnd() const override { return mCurrent < 0; }
  void update(f32 delta) override;
  void setExtraData(const void* extra, u32 bytes) override;
  void copyExtraData(cGUIInstance* target) const override;
  void resetFrame() override { resetControl(); }
  virtual void resetControl();

  bool isUseSequence() const { return mUseSequence; }
  void setUseSequence(bool on) { mUseSequence = on; }
  u32 getEntryNum() const { return mEntryNum; }
  bool getEntry(u32 i, Entry* out) const;

 private:
  s32 findEntry(s32 id) const;
  void updateFrameMode(f32 d);
  void updateSequenceMode(f32 d);

  u32 mEntryNum = 0;
  s32 mControlId = -1;
  f32 mPosition = 0.0f;
  u8 mUseSequence = 0;
  const u8* mpTable = nullptr;
  s32 mCurrent = -1;  // the current entry's index
};
