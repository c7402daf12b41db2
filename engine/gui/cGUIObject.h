#pragma once
// The GUI object tree: the key-framed elements of one animation of a layout.
// cGUIObject is the tree node (visibility, frame and loop, track slots,
// drawing order); cGUIObjRoot owns one animation's track slots and its cached
// draw list and runs the per-frame walks; cGUIObjColorAdjust scales the
// colours of its subtree.
// Setters store and mark with flag bits; the root's next walk consumes them.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"

class rGUI;
class uGUI;
namespace nGUI {
class Draw;
struct AnimationInfo;
struct ObjectInfo;
struct SequenceInfo;
struct TrackSlot;
}  // namespace nGUI

class cGUIObject : public KxObject {
  KX_DECLARE_DTI(cGUIObject)
 public:
  enum : u32 {
    FLAG_VISIBLE = 1u << 0,
    FLAG_LOOP = 1u << 2,
    FLAG_FIX_FRAME = 1u << 3,
    FLAG_UPDATE = 1u << 4,          // has a per-frame update
    FLAG_FRAME_SET = 1u << 16,      // the next update does not advance the frame
    FLAG_MATRIX_DIRTY = 1u << 17,
    FLAG_MATRIX_CHANGED = 1u << 18,  // since the object was last drawn
    FLAG_SORT_CHILDREN = 1u << 19,
    FLAG_MATRIX_DONE = 1u << 21,    // recomputed in the running matrix pass
    FLAG_3D = 1u << 22,
    FLAG_ANIMATED = 1u << 23,
    FLAG_SUBTREE_DIRTY = 1u << 24,
    FLAG_DRAWABLE = 1u << 25,
  };

  cGUIObject();
  ~cGUIObject() override;  // deletes the children
  void registerProperties(KxPropertyList* list) override;

  virtual void reserved() {}
  virtual KxAABB getBounds() const;
  virtual u32 getResolutionAdjust() const { return mModeAndTracks & 0xf; }
  virtual void releaseDrawData() {}
  virtual void resetFrame();
  virtual void applyInitialValues(bool markedOnly);
  virtual void invalidateFrame();
  virtual void update(f32 delta) { (void)delta; }
  virtual void drawBegin(nGUI::Draw* draw) { (void)draw; }
  virtual void draw(nGUI::Draw* draw) { (void)draw; }
  virtual void drawEnd(nGUI::Draw* draw) { (void)draw; }
  virtual void updateMatrix(const KxMatrix& parent);
  // The point in the space of the world matrices; the ray for 3D objects; a
  // scale above 1 enlarges the hit area.
  virtual bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale);
  virtual void onHide() {}
  virtual void invalidateDrawData() {}
  virtual void setResolutionAdjust(u32 mode);
  virtual void* allocate(u32 size);
  virtual void deallocate(void* p);
  // The record's extra data and how many bytes of the layout's extra pool
  // lie from it on (what a reader may read).
  virtual void setExtraData(const void* extra, u32 bytes) { (void)extra, (void)bytes; }

  bool isVisible() const { return mFlags & FLAG_VISIBLE; }
  void setVisible(bool on);
  u32 getPriority() const { return mPriority; }
  void setPriority(u32 priority);
  bool isLoop() const { return mFlags & FLAG_LOOP; }
  void setLoop(bool on) { setFlag(FLAG_LOOP, on); }
  u32 getLoopStartFrame() const { return mLoopStartFrame; }
  void setLoopStartFrame(u32 frame) { mLoopStartFrame = u16(frame); }
  bool isFixFrame() const { return mFlags & FLAG_FIX_FRAME; }
  void setFixFrame(bool on) { setFlag(FLAG_FIX_FRAME, on); }

  void setFrame(bool force, f32 frame);
  f32 getFrame() const { return mFrame; }
  u32 getEndFrame() const { return mEndFrame; }
  cGUIObject* getObject(s32 id);
  s32 findHit(const KxVector2& point, const KxRay* ray, f32 scale);
  KxAABB getTreeBounds() const;
  KxRect getScreenRect() const;
  bool isDrawable() const { return mFlags & FLAG_DRAWABLE; }
  void setDrawable(bool on);
  class cGUIObjRoot* findRoot();
  void setChild(cGUIObject* child);
  void setNext(cGUIObject* next);
  void setRecord(const nGUI::ObjectInfo* record, nGUI::TrackSlot* slots);
  void hideSubtree();
  void releaseSubtreeDrawData();
  void sortChildren();

  s32 getId() const { return mId; }
  void setId(s32 id) { mId = id; }
  u32 getFlags() const { return mFlags; }
  void setFlags(u32 bits) { mFlags |= bits; }
  void clearFlags(u32 bits) { mFlags &= ~bits; }
  u32 getTrackCount() const { return (mModeAndTracks >> 4) & 0xff; }
  nGUI::TrackSlot* getTrackSlots() const { return mpSlots; }
  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
  cGUIObject* getChild() const { return mpChild; }
  cGUIObject* getNext() const { return mpNext; }
  cGUIObject* getParent() const { return mpParent; }
  uGUI* getOwner() const { return mpOwner; }
  void setOwner(uGUI* owner) { mpOwner = owner; }
  rGUI* getResource() const { return mpResource; }
  void setResource(rGUI* resource) { mpResource = resource; }
  const nGUI::ObjectInfo* getRecord() const { return mpRecord; }
  bool is3D() const { return mFlags & FLAG_3D; }
  void set3D(bool on) { setFlag(FLAG_3D, on); }

  // The box no object gives (all zero); unions leave it out.
  static bool isZeroBox(const KxAABB& box);

 protected:
  friend class cGUIObjRoot;
  void setFlag(u32 bit, bool on) { mFlags = on ? mFlags | bit : mFlags & ~bit; }
  void setTrackCount(u32 n) { mModeAndTracks = u16((mModeAndTracks & 0xf00f) | ((n & 0xff) << 4)); }
  void storeResolutionAdjust(u32 mode) { mModeAndTracks = u16((mModeAndTracks & ~0xfu) | (mode & 0xf)); }
  void markParentSort() {
    if (mpParent) mpParent->mFlags |= FLAG_SORT_CHILDREN;
  }
  void evaluateTracks(bool force, f32 frame, f32 previous);
  // The properties of cGUIObject with extra entry flags (the root sets bit 0 on all).
  void registerObjectProperties(KxPropertyList* list, u16 flags);

  KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
  s32 mId = -1;
  u32 mFlags = FLAG_VISIBLE | FLAG_MATRIX_DIRTY | FLAG_SORT_CHILDREN;
  f32 mFrame = -1.0f;
  u16 mEndFrame = 0;
  u16 mLoopStartFrame = 0;
  u16 mPriority = 0;
  u16 mModeAndTracks = 1;  // resolution-adjust mode (bits 0-3), track count (bits 4-11)
  nGUI::TrackSlot* mpSlots = nullptr;
  cGUIObject* mpChild = nullptr;
  cGUIObject* mpNext = nullptr;
  cGUIObject* mpParent = nullptr;
  uGUI* mpOwner = nullptr;
  rGUI* mpResource = nullptr;
  const nGUI::ObjectInfo* mpRecord = nullptr;
};

// The root of one animation: the first object of its records.
class cGUIObjRoot : public cGUIObject {
  KX_DECLARE_DTI(cGUIObjRoot)
 public:
  static constexpr u32 MAX_BUILD_DEPTH = 8;
  enum : u32 { STATE_REBUILD_DRAW_LIST = 1u << 0, STATE_MATRIX_DIRTY = 1u << 1 };
  enum : u32 { DRAW_BEGIN = 0, DRAW_END = 1, DRAW_LIST_END = 2 };
  struct DrawEntry {
    u32 mKind;
    cGUIObject* mpObject;
  };

  cGUIObjRoot();
  ~cGUIObjRoot() override;
  void registerProperties(KxPropertyList* list) override;
  virtual void resetObjects();

  // The one tree builder: an object per record of the animation through its
  // class (cGUIObjNull for none), the root set up, the slot shares handed
  // out, the links and the extra data set. Null when the animation has no
  // objects, its slot shares pass its slot count, an object cannot be made,
  // or the animation is already being built on this thread's build path or
  // the path is MAX_BUILD_DEPTH deep (an animation that plays itself). The
  // table is for the caller, freed with freeTable after the root is deleted.
  static cGUIObjRoot* buildTree(rGUI* resource, const nGUI::AnimationInfo* animation, uGUI* owner,
                                cGUIObject*** table);
  static void freeTable(cGUIObject** table);

  bool setAnimation(const nGUI::AnimationInfo* animation, cGUIObject** table);
  void setSequenceTable(u32 count, const nGUI::SequenceInfo* table);
  void setAnimationId(s32 id) { mAnimationId = id; }
  s32 getAnimationId() const { return mAnimationId; }
  void setInstanceId(s32 id);
  s32 getInstanceId() const { return mInstanceId; }
  void setSequence(u32 id);
  // The current sequence's id, or -1 without one.
  s32 getSequenceId() const;
  const nGUI::SequenceInfo* getSequence() const { return mpSequence; }
  s32 getSequenceIdByName(const char* name) const;
  cGUIObject* getObject(const char* name) const;
  using cGUIObject::getObject;
  void updateObjects(f32 delta);
  void updateMatrices(const KxMatrix& parent, bool force);
  void drawObjects(nGUI::Draw* draw);
  void invalidateFrames();
  void fireEvent(u32 n);
  void fireEventForProperty(u32 n) { fireEvent(n); }
  void requestDrawList() { mState |= STATE_REBUILD_DRAW_LIST; }
  u32 getState() const { return mState; }
  u32 getObjectCount() const { return mObjectCount; }
  cGUIObject* getTableObject(u32 i) const { return i < mObjectCount && mppObjects ? mppObjects[i] : nullptr; }
  const DrawEntry* getDrawList() const { return mpDrawList; }
  u32 getDrawListCapacity() const { return mDrawCapacity; }

  void resetFrame() override;
  void setResolutionAdjust(u32 mode) override;

 private:
  void buildDrawList();

  DrawEntry* mpDrawList = nullptr;
  s32 mInstanceId = -1;
  s32 mAnimationId = -1;
  u32 mState = STATE_REBUILD_DRAW_LIST;
  u32 mSequenceNum = 0;
  const nGUI::SequenceInfo* mpSequence = nullptr;
  const nGUI::SequenceInfo* mpSequences = nullptr;
  const nGUI::AnimationInfo* mpAnimation = nullptr;
  cGUIObject** mppObjects = nullptr;
  void* mpBlock = nullptr;
  u32 mObjectCount = 0;
  u32 mSlotCount = 0;
  u32 mDrawCapacity = 0;
};

// A colour scale and ambient colour for its subtree.
class cGUIObjColorAdjust : public cGUIObject {
  KX_DECLARE_DTI(cGUIObjColorAdjust)
 public:
  cGUIObjColorAdjust() { mFlags |= FLAG_DRAWABLE; }
  void registerProperties(KxPropertyList* list) override;
  void drawBegin(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;

  u32 getColorControl() const { return mColorControl; }
  void setColorControl(u32 v) { mColorControl = v & 0xf; }
  KxVector4 getColorScaleForProperty() const { return mColorScale; }
  void setColorScale(const KxVector4& v) { mColorScale = v; }
  KxColor getAmbientColor() const { return mAmbientColor; }
  void setAmbientColor(const KxColor& c) { mAmbientColor = c; }

 private:
  u32 mColorControl = 0;
  KxColor mAmbientColor{0, 0, 0, 0};
  KxVector4 mColorScale = KxVector4::ONE;
};
