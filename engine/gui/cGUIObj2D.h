#pragma once
// GUI objects with a place on the screen: a position, a rotation and an
// anchor (the control point), composed with the parent's world matrix under
// the reference switches and the owning unit's resolution adjustment. The
// grouping node cGUIObjNull (with a scale; also what a record of an unknown
// class is made as), the scissor mask and the object that plays a second
// animation as its subtree.
#include "engine/gui/cGUIObject.h"

class cGUIObj2D : public cGUIObject {
  KX_DECLARE_DTI(cGUIObj2D)
 public:
  void registerProperties(KxPropertyList* list) override;
  void updateMatrix(const KxMatrix& parent) override;

  // The rectangle (left, top, right, bottom) of a size in the object's own
  // space; anchor 3 of an axis leaves that axis of `rect` as it came.
  void getAnchorRect(KxRectF* rect, f32 width, f32 height) const;
  KxRectF getAnchorRect(f32 width, f32 height) const {
    KxRectF r;
    getAnchorRect(&r, width, height);
    return r;
  }
  // The anchor rectangle grown about its centre by `factor` and its corners
  // left-top, left-bottom, right-bottom, right-top through the world matrix.
  void getCorners(KxVector3 corners[4], f32 width, f32 height, f32 factor) const;
  static bool isInsideQuad(const KxVector3* corners, u32 count, const KxVector2& point);

  u32 getControlPoint() const { return mWord & 0xf; }
  void setControlPoint(u32 v);
  bool isReferencePosition() const { return mWord & (1u << 4); }
  void setReferencePosition(bool on) { setWordBits(4, 1, on); }
  bool isReferenceRotation() const { return mWord & (1u << 5); }
  void setReferenceRotation(bool on) { setWordBits(5, 1, on); }
  u32 getReferenceScaleX() const { return (mWord >> 6) & 3; }
  void setReferenceScaleX(u32 v) { setWordBits(6, 3, v); }
  u32 getReferenceScaleY() const { return (mWord >> 8) & 3; }
  void setReferenceScaleY(u32 v) { setWordBits(8, 3, v); }
  u32 getReferenceScaleZ() const { return (mWord >> 10) & 3; }
  void setReferenceScaleZ(u32 v) { setWordBits(10, 3, v); }
  f32 getPositionX() const { return mPosition.x; }
  void setPositionX(f32 v) { store(mPosition.x, v); }
  f32 getPositionY() const { return mPosition.y; }
  void setPositionY(f32 v) { store(mPosition.y, v); }
  f32 getPositionZ() const { return mPosition.z; }
  void setPositionZ(f32 v) { store(mPosition.z, v); }
  f32 getRotationX() const { return mRotation.x * 57.295776f; }
  void setRotationX(f32 v) { store(mRotation.x, v * 0.017453294f); }
  f32 getRotationY() const { return mRotation.y * 57.295776f; }
  void setRotationY(f32 v) { store(mRotation.y, v * 0.017453294f); }
  f32 getRotationZ() const { return mRotation.z * 57.295776f; }
  void setRotationZ(f32 v) { store(mRotation.z, v * 0.017453294f); }

 protected:
  // Entry flags a subclass adds to an inherited property (the texture set
  // keeps some out of the tables).
  virtual u16 getTableFlags(const char* name) const {
    (void)name;
    return 0;
  }
  void store(f32& field, f32 v) {
    if (field == v) return;
    field = v;
    mFlags |= FLAG_MATRIX_DIRTY;
  }
  void setWordBits(u32 shift, u32 mask, u32 v) {
    const u32 w = (mWord & ~(mask << shift)) | ((v & mask) << shift);
    if (w == mWord) return;
    mWord = w;
    mFlags |= FLAG_MATRIX_DIRTY;
  }
  void composeMatrix(const KxMatrix& parent, const f32 scale[3]);
  // The owning unit's resolution-adjust scale for a mode; (1, 1) without one.
  KxVector2 adjustScale(u32 mode) const;

  KxVector3 mPosition = KxVector3::ZERO;
  KxVector3 mRotation = KxVector3::ZERO;
  u32 mWord = (1u << 4) | (1u << 5) | (3u << 6) | (3u << 8) | (3u << 10);
};

// A grouping node with a scale of its own.
class cGUIObjNull : public cGUIObj2D {
  KX_DECLARE_DTI(cGUIObjNull)
 public:
  void registerProperties(KxPropertyList* list) override;
  void updateMatrix(const KxMatrix& parent) override;

  f32 getScaleX() const { return mScale[0]; }
  void setScaleX(f32 v) { store(mScale[0], v); }
  f32 getScaleY() const { return mScale[1]; }
  void setScaleY(f32 v) { store(mScale[1], v); }
  f32 getScaleZ() const { return mScale[2]; }
  void setScaleZ(f32 v) { store(mScale[2], v); }

 protected:
  f32 mScale[3] = {1.0f, 1.0f, 1.0f};
};

// Clips the drawing and the hit tests of its subtree to a rectangle.
class cGUIObjScissorMask : public cGUIObj2D {
  KX_DECLARE_DTI(cGUIObjScissorMask)
 public:
  enum : u32 { STATE_ENABLE = 1u << 0, STATE_RECT_DIRTY = 1u << 1, STATE_SCISSOR_WAS_ON = 1u << 2 };

  cGUIObjScissorMask() { mFlags |= FLAG_DRAWABLE; }
  void registerProperties(KxPropertyList* list) override;
  void updateMatrix(const KxMatrix& parent) override;
  void drawBegin(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale) override;

  // The mask's rectangle in the space of the world matrices.
  KxRect getRect() const;
  // The screen rectangle the last drawBegin computed.
  const KxRect& getScreenRectangle() const { return mRect; }
  bool isEnableScissor() const { return mState & STATE_ENABLE; }
  void setEnableScissor(bool on) { mState = on ? mState | STATE_ENABLE : mState & ~STATE_ENABLE; }
  KxSize getSize() const { return mSize; }
  void setSize(const KxSize& size);

 private:
  u32 mState = STATE_ENABLE | STATE_RECT_DIRTY;
  KxSize mSize{128, 128};
  KxRect mRect;
  KxRect mSaved;
};

// Plays a second animation, of its own layout or a referenced one, as its subtree.
class cGUIObjChildAnimationRoot : public cGUIObjNull {
  KX_DECLARE_DTI(cGUIObjChildAnimationRoot)
 public:
  cGUIObjChildAnimationRoot() { mFlags |= FLAG_UPDATE | FLAG_DRAWABLE; }
  ~cGUIObjChildAnimationRoot() override;
  void registerProperties(KxPropertyList* list) override;

  KxAABB getBounds() const override;
  void resetFrame() override;
  void invalidateFrame() override;
  void update(f32 delta) override;
  void draw(nGUI::Draw* draw) override;
  void updateMatrix(const KxMatrix& parent) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale) override;
  void setResolutionAdjust(u32 mode) override;
  // Two u32: the referenced layout's entry (-1 the object's own) and the animation id (-1 none).
  void setExtraData(const void* extra, u32 bytes) override;

  bool isChildAnimationPlay() const { return mPlay & 1; }
  void setChildAnimationPlay(bool on) { mPlay = on ? 1 : 0; }
  void setChildAnimationCurrentFrameForProperty(u32 frame) { setChildFrame(true, f32(frame)); }
  void setChildFrame(bool force, f32 frame);
  f32 getChildFrame() const { return mChildFrame; }
  u32 getChildSequenceId() const;
  void setChildSequenceId(u32 id);
  bool isChildAnimationEnd() const;
  cGUIObjRoot* getChildRoot() const { return mpChildRoot; }

 private:
  void deleteChild();

  u32 mPlay = 1;
  s32 mChildSequenceId = 1;
  cGUIObject** mppChildTable = nullptr;
  cGUIObjRoot* mpChildRoot = nullptr;
  f32 mChildFrame = 0.0f;
};
