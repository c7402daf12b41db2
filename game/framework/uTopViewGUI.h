#pragma once
// The top view: a full-screen picture or short demo over the scene (an event
// picture, a tutorial page, a document), one layout per demo table row whose
// "i_demo" animation holds the pages as sequences. The front owns two
// independent display parts.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class uTopViewGUIImpl : public uAppGUI {
  KX_DECLARE_DTI(uTopViewGUIImpl)
 public:
  static constexpr u32 HIDE_FLAG = 16;  // system flag while a "hide" row is open
  static constexpr f32 ZOOM_START = 0.2f;

  explicit uTopViewGUIImpl(s32 part = 0);

  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;

  void open(s32 row, s32 sequence, bool zoomIn, bool front);
  // Hidden at once; the layout goes at the next move.
  void close();
  void setColor(const KxVector4& color);
  void setPositionX(f32 x);
  void setFrame(f32 frame);
  void setSpeed(f32 speed);
  void setSequence(s32 index);
  // The end of the current sequence (a restored picture shows its last page).
  void jumpToSequenceEnd();

  bool isOpen() const { return getResource() != nullptr; }
  bool isClosing() const { return mpPending != nullptr; }
  bool isSequencePending() const { return mSequencePending; }
  s32 getRow() const { return mRow; }
  s32 getSequenceIndex() const { return mSequence; }
  s32 getPart() const { return mPart; }
  f32 getZoom() const { return mZoom; }
  cGUIInstNull* getFrameInstance() const { return mpInstNull; }
  cGUIInstAnimation* getAnimationInstance() const { return mpInstDemo; }
  // The sequences of the open picture's animation (0 without one).
  u32 getSequenceNum() const;

 private:
  void detach();
  void closeStep();
  void applyZoom();

  void (uTopViewGUIImpl::*mpPending)() = nullptr;
  cGUIInstNull* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstDemo = nullptr;
  s32 mRow = -1, mSequence = -1;
  s32 mSelectedId = -1;  // the sequence id the pending flag waits for
  bool mSequencePending = false;
  s32 mPart = 0;
  f32 mZoom = 1.0f;
};

class uTopViewGUI : public uAppGUI {
  KX_DECLARE_DTI(uTopViewGUI)
 public:
  static constexpr u32 PART_NUM = 2;

  uTopViewGUI();
  void kill() override;

  void open(s32 row, s32 sequence, s32 part, bool zoomIn, bool front);
  void close(s32 part);
  // Display part 0's row (low half) and sequence.
  u64 getState() const;
  void setState(u64 state);
  void setColor(const KxVector4& color, s32 part);
  void setPositionX(s32 part, f32 x);
  s32 getSequenceIndex(s32 part) const;
  void setSequence(s32 sequence, s32 part);
  bool isSequencePending(s32 part) const;
  void setFrame(s32 part, f32 frame);
  void setSpeed(s32 part, f32 speed);
  // Null for a part that is not there.
  uTopViewGUIImpl* getPart(s32 part) const;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 8;
  void saveState(cSaveBlock& out) const;
  // Row negative or one the demo table has.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

 private:
  cUnitRef<uTopViewGUIImpl> mPart[PART_NUM];
};
