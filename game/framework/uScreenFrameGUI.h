#pragma once
// The decorated frame outside the fixed-aspect game picture: one part per
// frame kind (picked by the camera system's layout class), each with the
// episode title, a day or part caption, a battery gauge and a clock.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppGUI.h"

class cGUIInstNull;
class cGUIObjMessage;
class rGUIMessage;

class uScreenFrameGUI : public uAppGUI {
  KX_DECLARE_DTI(uScreenFrameGUI)
 public:
  // The camera system's screen layout as the frame reads it (all zero and
  // class 3 without a game camera system).
  struct cLayout {
    s32 mScreenWidth = 0, mScreenHeight = 0;  // W, H
    s32 mGameWidth = 0, mGameHeight = 0;      // GW, GH
    s32 mLayoutClass = 3;
    bool mPortrait = false;
    s32 mSafeAreaInset = 0;
    s32 mGUIViewportTop = 0;  // top of viewport 2's region
  };
  // The story position and the screen the frame reads; the caption-done bit
  // is bit 0x10 of the scenario's mSceFlag2 (of its own word without one).
  struct cStory {
    static constexpr u32 CAPTION_DONE = 0x10;
    bool mScenario = false;  // a scenario system runs
    s32 mScenarioNo = 0, mChapterNo = 0, mSceneNo = 0;
    s32 mNowMode = 0, mNowDay = 0;
    s32 mFrameMode = -1;  // the running script player's frame mode; -1 without a player
    bool mTitleScreen = false, mCheckScreen = false;
    u32 mSceFlag2 = 0;
    s32 mSceneTableValue = 0;  // the script-table value of (mScenarioNo, mSceneNo)
    bool isScenario6Early() const { return mScenarioNo == 6 && mChapterNo < 200; }
    u32* mpSceFlag2 = nullptr;  // the scenario's word, when there is one
    u32& flagWord() { return mpSceFlag2 ? *mpSceFlag2 : mSceFlag2; }
    bool isCaptionDone() const { return (mpSceFlag2 ? *mpSceFlag2 : mSceFlag2) & CAPTION_DONE; }
    void setCaptionDone(bool on) { flagWord() = on ? flagWord() | CAPTION_DONE : flagWord() & ~CAPTION_DONE; }
  };
  // The default reader answers the scenario system and the current screen;
  // null puts it back. The running script player's frame mode is not kept
  // yet: the default story has none.
  using StoryReader = cStory* (*)();
  static void setStoryReader(StoryReader reader);
  static cLayout readLayout();
  static cStory* getStory();

  static constexpr s32 NONE = 9999;
  static constexpr u32 PARTS = 4;
  // The parts' message files: Japanese, or English for any other language.
  static constexpr const char* TITLE_MESSAGES_JPN = "msg\\title_jpn";
  static constexpr const char* TITLE_MESSAGES_ENG = "msg\\title_eng";
  static constexpr const char* UI_MESSAGES_JPN = "msg\\iOS_UI_jpn";
  static constexpr const char* UI_MESSAGES_ENG = "msg\\iOS_UI_eng";

  class uType : public uAppGUI {
    KX_DECLARE_DTI(uType)
   public:
    uType() = default;
    explicit uType(uScreenFrameGUI* owner) : mpOwner(owner) {}
    ~uType() override;
    void setup() override;
    void moveSecond() override;

    void loadLayout(s32 kind);
    void setShown(bool on);
    void setVisible(bool on);
    void refreshAll(bool forced);
    void updatePlacement();
    void updateFrameSequence(bool forced);
    void updateCaption(bool forced);
    void updateStatus();
    // True when the frame stands at the target.
    bool moveFrame(const KxVector2& target, bool snap);
    bool isAtTarget() const;
    void placeAtTarget() { moveFrame(mTargetPos, true); }

    uScreenFrameGUI* mpOwner = nullptr;
    rGUIMessage* mpTitleMsg = nullptr;
    rGUIMessage* mpUIMsg = nullptr;
    cGUIInstNull* mpInstFrame = nullptr;
    cGUIInstNull* mpInstNullR = nullptr;
    cGUIInstAnimation* mpInstStatus = nullptr;
    cGUIInstAnimation* mpInstAspect = nullptr;
    cGUIInstAnimation* mpInstBattery = nullptr;
    cGUIObject* mpObjCaption = nullptr;
    s32 mKind = 0;
    KxVector2 mTargetPos = KxVector2::ZERO;
    s32 mLastScenario = NONE;
    s32 mLastCaption = NONE;
    s32 mDispMode = NONE;

   private:
    void releaseMessages();
    void placeNullR(const cLayout& layout);
  };

  uScreenFrameGUI() = default;
  void registerProperties(KxPropertyList* list) override;
  void moveSecond() override;
  // The parts go with the frame: they point back at it.
  void kill() override;

  void setFrameType(bool snap);
  bool updateVariant();
  void refresh(bool snap);
  void hideAll();
  void showOnly(uType* part);
  void startAppear();
  bool isStarted() const { return mRno != 0; }
  bool isSettled() const;
  uType* getCurrentType() const;
  bool isBusy() const { return false; }
  void noop() {}
  void keepFrame() {}

  u32 getBatteryRatio() const { return BatteryRatio; }
  void setBatteryRatio(u32 v) { BatteryRatio = v; }
  u32 getHour() const { return Hour; }
  void setHour(u32 v) { Hour = v; }
  u32 getMinute() const { return Minute; }
  void setMinute(u32 v) { Minute = v; }

  // The part slot of a frame kind (0, 1, 2, 4), or -1.
  static s32 slotOfKind(s32 kind);
  static const char* getDesignPath(s32 variant, s32 kind);

  cUnitRef<uType> mpType[PARTS];
  bool mReady = false;
  bool mSnap = false;
  u32 BatteryRatio = 100;
  u32 Hour = 0;
  u32 Minute = 0;
  s32 mVariant = 0;
  bool mPlacePending = false;
};
