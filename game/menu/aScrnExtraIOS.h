#pragma once
// The extras screen: the index carousel of movie cuts, event cuts and
// costumes, turned by arrows, drags and flicks; a tapped entry opens its
// screen, a locked one refuses with a sound, and the back button returns to
// the title's menu through the start-up check, which writes the system file.
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"

class uIOSExtraIndexGUI;
class uBackBtnGUI;

class aScrnExtraIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnExtraIOS)
 public:
  static constexpr const char* ARCHIVE_PATH = "archive\\extra_jpn";
  // The flag of the extras-new set that the costume screen sets on its first visit.
  static constexpr u32 EXTRA_NEW_COSTUME = 4;
  static constexpr s32 BGM_ROW = 80;
  static constexpr u32 STREAM_FADE_MS = 400;
  static constexpr f32 FADE_FRAMES = 8.0f;
  static constexpr f32 PRESS_TRAVEL = 10.0f;
  static constexpr f32 DRAG_SPRING = 0.8f;
  static constexpr f32 EASE_SPRING = 0.4f;
  enum : s32 { SE_CURSOR = 0, SE_DECIDE = 1, SE_LOCKED = 9 };
  enum : u32 {
    STEP_START = 0,
    STEP_WAIT = 1,
    STEP_EASE = 2,
    STEP_ARROWS = 3,
    STEP_PRESS = 4,
    STEP_DECIDED = 5,
    STEP_FADE_ENTRY = 6,
    STEP_FADE_TITLE = 7,
    STEP_CHANGING = 8,
  };

  aScrnExtraIOS() = default;

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override;

  u32 getStep() const { return mRno; }
  f32 getOffset() const { return mOffset; }
  bool isDragging() const { return mDragging; }
  // The screen an entry (1-3) opens; null for another number or while that
  // screen is not in the program.
  static const KxDTI* entryArea(s32 entry);

 private:
  void setLocks();
  void stepWait();
  void stepPress();
  bool isEntryPressable(s32 entry) const;
  void turnNext();
  void turnPrev();
  void drag();
  void follow();

  cUnitRef<uIOSExtraIndexGUI> mpIndex;
  cUnitRef<uBackBtnGUI> mpBack;
  f32 mDragStart = 0.0f;
  f32 mOffset = 0.0f;
  f32 mPressStart = 0.0f;
  bool mTouchBegan = false;
  bool mDragging = false;
};
