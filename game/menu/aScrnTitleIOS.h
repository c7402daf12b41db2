#pragma once
// The title screen: the tap prompt, the top menu, the load screen, the
// episode carousel and chapter list, the options, the manual and the cloud
// dialog. Every start of the story leaves through the pre-jump area; the
// story comes back through the start-up check, or straight to an episode.
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"

class uIOSTitleGUI;
class uIOSTitleMainGUI;
class uIOSTitleTapScreenGUI;
class uIOSOptionGUI;
class uBackBtnGUI;
class uSysMsgGUI;

class aScrnTitleIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnTitleIOS)
 public:
  enum : u8 {
    STATE_TOP = 0,
    STATE_LOAD = 1,
    STATE_EPISODE = 2,
    STATE_CHAPTER = 3,
    STATE_OPTION = 4,
    STATE_MANUAL = 5,
    STATE_CLOUD = 6,
    STATE_LEAVE = 7,
    STATE_CANCEL = 8,
  };
  enum : s32 { LEAVE_AREA = 0, LEAVE_EPISODE = 1, LEAVE_CHAPTER = 2 };
  static constexpr u32 EPISODE_NUM = 6;
  // Questions of the system message file.
  enum : s32 {
    MSG_EPISODE = 42,
    MSG_CHAPTER = 43,
    MSG_EPISODE_NOTE = 44,
    MSG_CHAPTER_NOTE = 45,
    MSG_CHAPTER_NOTE2 = 46,
    MSG_CANCEL = 139,
  };
  static constexpr s32 BGM_TITLE_ROW = 18;
  static constexpr u32 STREAM_FADE_MS = 1000;
  static constexpr f32 LIST_OVERSCROLL = 100.0f;
  static constexpr f32 LIST_SPRING = 10.0f;
  static constexpr f32 LIST_TAP_TRAVEL = 16.0f;
  static constexpr f32 DRAG_SPRING = 0.8f;
  static constexpr f32 SETTLE_SPRING = 0.4f;
  static constexpr u32 PAD_CANCEL = 1;

  aScrnTitleIOS() = default;
  // The title's own GUIs go with the screen.
  ~aScrnTitleIOS() override;

  void start() override;
  void update() override;
  void end() override;

  u8 getState() const { return u8(mRno & 0xff); }
  u8 getSubState() const { return u8((mRno >> 8) & 0xff); }
  u32 getReachedChapter(u32 episode) const { return episode < EPISODE_NUM ? mReachedChapter[episode] : 0; }
  f32 getDragOffset() const { return mDragOffset; }
  s32 getLeaveKind() const { return mLeaveKind; }
  bool isFocusHeld() const { return mFocusHeld; }

  // The spring step of an offset: it decays by k per frame of delta time and
  // never overshoots, however long the frame was.
  static f32 springStep(f32 offset, f32 k, f32 dt);

 private:
  void go(u8 state, u8 sub = 0) { mRno = u32(state) | (u32(sub) << 8); }
  void computeReachedChapters();
  void rebuildMenu();
  void enterTopMenu();
  bool scrollEpisodeLeft();
  bool scrollEpisodeRight();
  void afterTurn();
  void dragEpisode();
  bool settleEpisodeScroll();
  bool scrollChapterList();
  void returnToTop();
  void startEpisode();
  void startChapter();

  void updateTop();
  void menuInput();
  void updateLoad();
  void updateEpisode();
  void episodeInput();
  void updateChapter();
  void chapterInput();
  void updateOption();
  void updateManual();
  void updateCloud();
  void updateLeave();
  void updateCancel();

  u32 mReachedChapter[EPISODE_NUM] = {};
  cUnitRef<uIOSTitleGUI> mpMenu;
  cUnitRef<uIOSTitleMainGUI> mpLogo;
  cUnitRef<uIOSTitleTapScreenGUI> mpTap;
  cUnitRef<uIOSOptionGUI> mpOption;
  cUnitRef<uBackBtnGUI> mpBack;
  cUnitRef<uSysMsgGUI> mpSysMsg;
  bool mFocusHeld = false;
  bool mDragAllowed = false;
  bool mTouchStarted = false;
  f32 mDragStart = 0.0f;
  f32 mDragOffset = 0.0f;
  s32 mLeaveKind = LEAVE_AREA;
  const KxDTI* mpNextArea = nullptr;
  s32 mDecidedKind = -1;
};
