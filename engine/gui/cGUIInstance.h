/*
 * Holds the links, flag bits and packed settings that a GUI unit's walks read. A setter whose
 * value enters the world matrix sets FLAG_CHANGED; colour, draw pass and depth state are read
 * afresh at each draw and set no flag. A node owns its children but only refers to its parent,
 * owner, resource and initial values. Derived classes join the walks through the virtuals, with
 * drawBegin and drawEnd bracketing the drawing of a node's children.
 */
#pragma once
// The GUI instance tree: the placed elements of a layout that a GUI unit
// shows. cGUIInstance is the node (links, flags, the four walks), the root
// fires the unit's flow events, cGUIInstNull carries a transform, colour and
// draw pass for its subtree and cGUIInstScissorMask clips it.
// Setters store and mark with flag bits; the unit's next walks consume them.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"

class rGUI;
class uGUI;
namespace nGUI {
class Draw;
struct InitValue;
}  // namespace nGUI

class cGUIInstance : public KxObject {
  KX_DECLARE_DTI(cGUIInstance)
 public:
  enum : u32 {
    FLAG_VISIBLE = 1u << 0,
    FLAG_PLAY = 1u << 1,
    FLAG_MOUSE_REACTION = 1u << 2,
    FLAG_EXECUTE = 1u << 3,
    FLAG_UPDATE = 1u << 4,
    FLAG_DRAW_UPPER = 1u << 8,
    FLAG_DRAW_LOWER = 1u << 9,
    // Asks the next matrix walk to rebuild mWorldMatrix; that walk also hands the flag to the
    // children.
    FLAG_CHANGED = 1u << 16,
    FLAG_CHANGED_LAST = 1u << 17,  // changed in the last matrix walk
    FLAG_SORT_CHILDREN = 1u << 18,
    // Marks nodes entered and not yet left, in the matrix walk and the draw walk alike, so it must
    // be clear when either starts.
    FLAG_MARK = 1u << 20,
    FLAG_3D = 1u << 21,
    FLAG_RUNTIME = 1u << 22,
    FLAG_PARENT_CHANGED = 1u << 23,
    FLAG_ACTIVE = 1u << 24,
  };
  static constexpr u32 MAX_PRIORITY = 65535;

  cGUIInstance();
  ~cGUIInstance() override;  // deletes the children
  void registerProperties(KxPropertyList* list) override;

  virtual void registerVariableTargets(KxPropertyList* list) { (void)list; }
  virtual void registerEvents(KxPropertyList* list) { (void)list; }
  virtual void applyInitialValues();
  virtual void release() {}
  virtual bool isAnimationEnd() const { return true; }
  virtual void addChild(cGUIInstance* child);
  virtual void releaseDrawData() {}
  virtual void update(f32 delta) { (void)delta; }
  virtual void drawBegin(nGUI::Draw* draw) { (void)draw; }
  virtual void draw(nGUI::Draw* draw) { (void)draw; }
  virtual void drawEnd(nGUI::Draw* draw) { (void)draw; }
  // The base leaves its world matrix alone. For an override the parent's matrix is already up to
  // date when the walk gets here.
  virtual void updateMatrix(const KxMatrix& parent) { (void)parent; }
  // The ray and the camera matrix (inverse view without translation) come for 3D units only.
  virtual bool hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) {
    (void)point, (void)ray, (void)camera, (void)scale;
    return false;
  }
  // Called when the visible, execute or active flag goes from set to clear on this instance or an
  // ancestor, even if this one was hidden already.
  virtual void onHide() {}
  virtual KxAABB getBounds() const;
  virtual bool isParentChanged() const { return mFlags & FLAG_PARENT_CHANGED; }
  // The extra data of the layout entry and the bytes of the extra pool from it on.
  virtual void setExtraData(const void* extra, u32 bytes) { (void)extra, (void)bytes; }
  virtual void copyExtraData(cGUIInstance* target) const { (void)target; }

  bool isVisible() const { return mFlags & FLAG_VISIBLE; }
  void setVisible(bool on) { switchFlag(FLAG_VISIBLE, on); }
  bool isEnable() const { return mFlags & FLAG_EXECUTE; }
  void setEnable(bool on) { switchFlag(FLAG_EXECUTE, on); }
  bool isActive() const { return mFlags & FLAG_ACTIVE; }
  void setActive(bool on) { switchFlag(FLAG_ACTIVE, on); }
  bool isPlay() const { return mFlags & FLAG_PLAY; }
  // Stopping play is not hiding, so the bit is cleared without onHide.
  void setPlay(bool on) { setFlag(FLAG_PLAY, on); }
  bool isMouseReaction() const { return mFlags & FLAG_MOUSE_REACTION; }
  void setMouseReaction(bool on) { setFlag(FLAG_MOUSE_REACTION, on); }
  bool isDrawUpper() const { return mFlags & FLAG_DRAW_UPPER; }
  void setDrawUpper(bool on) { setFlag(FLAG_DRAW_UPPER, on); }
  bool isDrawLower() const { return mFlags & FLAG_DRAW_LOWER; }
  void setDrawLower(bool on) { setFlag(FLAG_DRAW_LOWER, on); }
  u32 getPriority() const { return mPriority; }
  // Cut to MAX_PRIORITY. The parent sorts its children at its next draw.
  void setPriority(u32 priority);

  void hideSubtree();
  cGUIInstance* getInstance(s32 id);
  void linkParents();
  void releaseSubtreeDrawData();
  void getBillboardMatrix(KxMatrix* out, u32 mode, const KxMatrix* camera) const;

  // The walks the unit runs from its root.
  void updateSubtree(f32 delta);
  // `parent` is used only when this instance has no parent of its own.
  void updateMatrices(const KxMatrix& parent);
  void drawSubtree(nGUI::Draw* draw);
  // Returns the id of the topmost hit among the descendants, or -1. This instance itself is not a
  // candidate.
  s32 findHit(const KxVector2& point, bool reactingOnly, const KxRay* ray, const KxMatrix* camera, f32 scale);
  void sortChildren();

  s32 getId() const { return mId; }
  void setId(s32 id) { mId = id; }
  s32 getTemplateId() const { return mTemplateId; }
  void setTemplateId(s32 id) { mTemplateId = id; }
  u32 getFlags() const { return mFlags; }
  void setFlags(u32 bits) { mFlags |= bits; }
  void clearFlags(u32 bits) { mFlags &= ~bits; }
  bool is3D() const { return mFlags & FLAG_3D; }
  void set3D(bool on) { setFlag(FLAG_3D, on); }
  u16 getDrawViewMask() const { return mDrawViewMask; }
  void setDrawViewMask(u16 mask) { mDrawViewMask = mask; }
  // Keeps only the pointer, so the array must live as long as applyInitialValues may be called.
  void setInitialValues(const nGUI::InitValue* values, u16 count) { mpInitValues = values, mInitValueNum = count; }
  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
  // Sets no flag: the children are not told, and the next rebuild of this instance writes over it.
  void setWorldMatrix(const KxMatrix& m) { mWorldMatrix = m; }
  cGUIInstance* getChild() const { return mpChild; }
  cGUIInstance* getNext() const { return mpNext; }
  cGUIInstance* getParent() const { return mpParent; }
  // Links as the layout's table gives them; linkParents fills the parents.
  void setChild(cGUIInstance* child) { mpChild = child; }
  void setNext(cGUIInstance* next) { mpNext = next; }
  uGUI* getOwner() const { return mpOwner; }
  // Reaches this instance only; its children need their own call.
  void setOwner(uGUI* owner) { mpOwner = owner; }
  rGUI* getResource() const { return mpResource; }
  void setResource(rGUI* resource) { mpResource = resource; }

 protected:
  void setFlag(u32 bit, bool on) { mFlags = on ? mFlags | bit : mFlags & ~bit; }
  // Clearing a set bit hides the subtree.
  void switchFlag(u32 bit, bool on);
  // Only marks, so many priority changes before a draw cost a single sort.
  void markParentSort() {
    if (mpParent) mpParent->mFlags |= FLAG_SORT_CHILDREN;
  }
  void registerInstanceProperties(KxPropertyList* list, bool root);

  KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
  s32 mId = -1;
  u32 mPriority = 0;
  s32 mTemplateId = -1;
  // FLAG_UPDATE is not among the defaults, so the update walk skips update() until the bit is set.
  u32 mFlags = FLAG_VISIBLE | FLAG_PLAY | FLAG_EXECUTE | FLAG_CHANGED | FLAG_SORT_CHILDREN | FLAG_ACTIVE;
  // One bit for each view; 7 stands for views 0, 1 and 2.
  u16 mDrawViewMask = 7;
  u16 mInitValueNum = 0;
  const nGUI::InitValue* mpInitValues = nullptr;
  cGUIInstance* mpChild = nullptr;
  cGUIInstance* mpNext = nullptr;
  // The walks climb back by this link, so it must match the list the instance stands in.
  cGUIInstance* mpParent = nullptr;
  uGUI* mpOwner = nullptr;
  rGUI* mpResource = nullptr;
};

// The root of a unit's tree; its events reach the unit's flow.
class cGUIInstRoot : public cGUIInstance {
  KX_DECLARE_DTI(cGUIInstRoot)
 public:
  void registerProperties(KxPropertyList* list) override;
  // Event00-Event15 also stand in the event list, where a layout's flow
  // events fire them by name.
  void registerEvents(KxPropertyList* list) override;
  void updateMatrix(const KxMatrix& parent) override;
  // `n` is the event number, 0 to 15. Nothing happens without an owner that has a flow.
  void fireEvent(u32 n);

 private:
  void addRootEvents(KxPropertyList* list);
};

// Transform, colour, draw pass and depth state of a subtree.
class cGUIInstNull : public cGUIInstance {
  KX_DECLARE_DTI(cGUIInstNull)
 public:
  // Alignments 1 to 9 name an anchor of the unit; 0 and those from 10 on do not.
  static constexpr u32 ANCHOR_NUM = 10;
  static constexpr u32 SCALE_NUM = 11;

  void registerProperties(KxPropertyList* list) override;
  void addChild(cGUIInstance* child) override;
  void drawBegin(nGUI::Draw* draw) override;
  void draw(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;
  void updateMatrix(const KxMatrix& parent) override;
  // Stores the own index and passes it on to the descendants that inherit; 0 means inherit.
  virtual void setResolutionAdjust(u32 index);
  virtual void setInheritedResolutionAdjust(u32 index);

  u32 getDrawPass() const { return bits(0, 0xf); }
  void setDrawPass(u32 v) { setBits(0, 0xf, v); }
  u32 getDepthState() const { return bits(4, 0xf); }
  void setDepthState(u32 v) { setBits(4, 0xf, v); }
  u32 getAlignment() const { return bits(8, 0xf); }
  void setAlignment(u32 v) { setBitsChanged(8, 0xf, v); }
  u32 getColorControl() const { return bits(12, 0xf); }
  void setColorControl(u32 v) { setBits(12, 0xf, v); }
  u32 getResolutionAdjust() const { return bits(16, 0xf); }
  u32 getInheritedResolutionAdjust() const { return bits(20, 0xf); }
  // The own index, or the inherited one when the own is 0.
  u32 getEffectiveResolutionAdjust() const {
    return getResolutionAdjust() ? getResolutionAdjust() : getInheritedResolutionAdjust();
  }
  bool isReferencePosition() const { return bits(24, 1); }
  void setReferencePosition(bool on) { setBitsChanged(24, 1, on); }
  bool isReferenceRotation() const { return bits(25, 1); }
  void setReferenceRotation(bool on) { setBitsChanged(25, 1, on); }
  // Two bits: 1 scales the position by the parent, 2 the size, 3 both.
  u32 getReferenceScaleX() const { return bits(26, 3); }
  void setReferenceScaleX(u32 v) { setBitsChanged(26, 3, v); }
  u32 getReferenceScaleY() const { return bits(28, 3); }
  void setReferenceScaleY(u32 v) { setBitsChanged(28, 3, v); }
  u32 getReferenceScaleZ() const { return bits(30, 3); }
  void setReferenceScaleZ(u32 v) { setBitsChanged(30, 3, v); }
  f32 getPositionX() const { return mPosition.x; }
  void setPositionX(f32 v) { store(mPosition.x, v); }
  f32 getPositionY() const { return mPosition.y; }
  void setPositionY(f32 v) { store(mPosition.y, v); }
  f32 getPositionZ() const { return mPosition.z; }
  void setPositionZ(f32 v) { store(mPosition.z, v); }
  void setPosition(const KxVector3& p) {
    setPositionX(p.x), setPositionY(p.y), setPositionZ(p.z);
  }
  f32 getScaleX() const { return mScale.x; }
  void setScaleX(f32 v) { store(mScale.x, v); }
  f32 getScaleY() const { return mScale.y; }
  void setScaleY(f32 v) { store(mScale.y, v); }
  f32 getScaleZ() const { return mScale.z; }
  void setScaleZ(f32 v) { store(mScale.z, v); }
  // Degrees outside, radians inside: 90 is stored as about 1.5708.
  f32 getRotationX() const { return mRotation.x * 57.295776f; }
  void setRotationX(f32 v) { store(mRotation.x, v * 0.017453294f); }
  f32 getRotationY() const { return mRotation.y * 57.295776f; }
  void setRotationY(f32 v) { store(mRotation.y, v * 0.017453294f); }
  f32 getRotationZ() const { return mRotation.z * 57.295776f; }
  void setRotationZ(f32 v) { store(mRotation.z, v * 0.017453294f); }
  KxVector4 getColorScaleForProperty() const { return mColorScale; }
  // Has an effect only while the colour control is 0.
  void setColorScale(const KxVector4& v) { mColorScale = v; }
  KxColor getAmbientColor() const { return mAmbientColor; }
  void setAmbientColor(const KxColor& c) { mAmbientColor = c; }

 protected:
  // Registered only for this exact class (the animation classes leave them out).
  virtual bool hasPassProperties() const { return getDTI() == &cGUIInstNull::DTI; }
  u32 bits(u32 shift, u32 mask) const { return (mSettings >> shift) & mask; }
  void setBits(u32 shift, u32 mask, u32 v) { mSettings = (mSettings & ~(mask << shift)) | ((v & mask) << shift); }
  // Compares the word after masking, so a value that changes no kept bit marks nothing: 7 written
  // to a two-bit field that holds 3 is no change.
  void setBitsChanged(u32 shift, u32 mask, u32 v) {
    const u32 w = (mSettings & ~(mask << shift)) | ((v & mask) << shift);
    if (w == mSettings) return;
    mSettings = w;
    mFlags |= FLAG_CHANGED;
  }
  // Setting the value already held costs no matrix rebuild. NaN never compares equal, so it marks
  // the instance each time.
  void store(f32& field, f32 v) {
    if (field == v) return;
    field = v;
    mFlags |= FLAG_CHANGED;
  }
  bool isColorAdjusted() const;
  // Passes an index down to the descendants that inherit it.
  void passResolutionAdjust(u32 index);
  void storeInheritedResolutionAdjust(u32 index) { setBits(20, 0xf, index); }
  void storeResolutionAdjust(u32 index) { setBits(16, 0xf, index); }
  // Expects the parent's finished world matrix and writes mWorldMatrix only while FLAG_CHANGED is
  // set.
  void composeMatrix(const KxMatrix& parent);

  // From bit 0 up: draw pass, depth state, alignment, colour control, own and inherited resolution
  // index with four bits each; reference position and rotation at bits 24 and 25; the scale modes
  // with two bits each at 26, 28 and 30. The default is 0xFF102000: colour control 2, inherited
  // index 1, and position, rotation and scale all taken from the parent.
  u32 mSettings = (2u << 12) | (1u << 20) | (1u << 24) | (1u << 25) | (3u << 26) | (3u << 28) | (3u << 30);
  KxColor mAmbientColor{0, 0, 0, 0};
  KxVector4 mColorScale = KxVector4::ONE;
  KxVector3 mPosition = KxVector3::ZERO;
  KxVector3 mScale = KxVector3::ONE;
  KxVector3 mRotation = KxVector3::ZERO;
};

// Clips its subtree to a rectangle.
class cGUIInstScissorMask : public cGUIInstNull {
  KX_DECLARE_DTI(cGUIInstScissorMask)
 public:
  // STATE_SCISSOR_WAS_ON has a meaning only between drawBegin and drawEnd.
  enum : u32 { STATE_ENABLE = 1u << 0, STATE_RECT_DIRTY = 1u << 1, STATE_SCISSOR_WAS_ON = 1u << 2 };

  void registerProperties(KxPropertyList* list) override;
  void drawBegin(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;
  void updateMatrix(const KxMatrix& parent) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) override;

  // Works from the current world matrix at each call; drawBegin still converts the result to the
  // screen.
  KxRect calcRect() const;
  const KxRect& getScissorRect() const { return mRect; }
  bool isEnableScissor() const { return mState & STATE_ENABLE; }
  void setEnableScissor(bool on) { mState = on ? mState | STATE_ENABLE : mState & ~STATE_ENABLE; }
  KxSize getSize() const { return mSize; }
  void setSize(const KxSize& size);

 private:
  // Starts dirty so that the first draw with the scissor enabled computes mRect.
  u32 mState = STATE_ENABLE | STATE_RECT_DIRTY;
  KxSize mSize{128, 128};
  // Screen rectangle cached by drawBegin; empty until the first such draw.
  KxRect mRect{0, 0, 0, 0};
  // Filled by beginScissorMask and handed back in drawEnd, so a mask can hold one open pair at a
  // time.
  KxRect mSaved{0, 0, 0, 0};
};
