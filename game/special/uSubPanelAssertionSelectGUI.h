#pragma once
// The lower touch panel of spirit vision: a scrolling list of up to ten
// assertions with the selected one in the middle of five rows, its arrows,
// the movie controls (play, previous and next chapter), five chapter
// markers with a fire effect on the current and passed ones, and a message
// line. The spirit vision unit fills, opens and closes it and asks it what
// a touch is on; the panel only scrolls and animates, it decides nothing.
// A layout that lacks one of its instances or objects is printed and the
// panel kills itself.
#include "engine/core/KxMath.h"
#include "engine/core/KxString.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"

class cGUIInstAnimation;
class cGUIObjChildAnimationRoot;
class cGUIObjMessage;
class cGUIObject;
class rEffect2D;
class uEffect2D;

class uSubPanelAssertionSelectGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelAssertionSelectGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\37_sp\\ios_sp_assertion";
  static constexpr const char* EFFECT_PATH = "effect\\ef000\\ef000_001";
  static constexpr u32 ASSERTION_MAX = 10;
  static constexpr u32 ROW_NUM = 5;  // visible rows; the middle one is selected
  static constexpr u32 CHAPTER_NUM = 5;
  static constexpr f32 HINT_FRAMES = 50.0f;
  enum : u32 {
    INST_UP = 2,
    INST_DOWN = 34,
    INST_FRAME = 52,
    INST_LIST = 46,
    INST_PLAY = 100,
    INST_PREV = 99,
    INST_NEXT = 96,
    INST_MESSAGE = 109,
    OBJ_MARKER_TOUCH = 10,
  };
  // Instance sequences.
  enum : s32 {
    SEQ_REST = 1,
    SEQ_LIST_REST = 5,
    SEQ_ROW_OTHER = 7,  // a row not selected; the down arrow's second look
    SEQ_PULSE = 10009,
    SEQ_HIDDEN = 10012,
    SEQ_FRAME_1 = 1000021,  // 1-5 rows: 1000021-1000025
    SEQ_FRAME_6 = 1000028,  // 6-10 rows: 1000028-1000032
    SEQ_SCROLL_DOWN = 1000026,
    SEQ_SCROLL_UP = 1000027,
    SEQ_CURRENT_TO_PASSED = 1000035,
    SEQ_PASSED = 1000036,
    SEQ_PASSED_PAUSED = 1000045,
    SEQ_CURRENT = 1000038,
    SEQ_CURRENT_PAUSED = 1000044,
    SEQ_TO_CURRENT = 1000039,
    SEQ_AHEAD_TO_PASSED = 1000040,
    SEQ_CURRENT_TO_AHEAD = 1000042,
    SEQ_PASSED_TO_AHEAD = 1000043,
    SEQ_BLINK = 1000052,
    SEQ_BLINK_ONE = 1000054,
    SEQ_HINT = 10000,  // the hint button's highlight
  };
  // Panel sequences.
  enum : u32 { PANEL_OPEN = 8, PANEL_CLOSE = 21, PANEL_REOPEN = 27, PANEL_LEAVE = 35, PANEL_HIDE = 38 };
  static constexpr s32 HINT_BUTTON_SLOT = 13;

  class cChapter {
   public:
    enum : s32 { STATE_AHEAD = 0, STATE_CURRENT = 1, STATE_PASSED = 2 };
    static const s32 MARKER_ID[CHAPTER_NUM];
    static const s32 GLOW_ID[CHAPTER_NUM];
    static const KxFloat2 FIRE_POS[CHAPTER_NUM];

    // False when one of the marker's instances or its touch area is missing.
    bool setup(uSubPanelAssertionSelectGUI* owner, s32 index);
    // The panel's current chapter (-1 resets) and whether to replay the pulse.
    void update(s32 chapter, bool fire);
    void setFireEffect(u32 bit);
    void endFireEffect();
    void killFireEffect();
    // The fire shows exactly while the glow does.
    void updateFireVisible();

    cGUIInstAnimation* getMarker() const { return mpMarker; }
    cGUIInstAnimation* getGlow() const { return mpGlow; }
    uEffect2D* getFireEffect() const { return mpFire.get(); }

    cUnitRef<uSubPanelAssertionSelectGUI> mpOwner;
    s32 mIndex = 0;
    s32 mState = STATE_AHEAD;

   private:
    void playGlow(s32 sequence, s32 then);
    void playMarker(s32 sequence);
    void pulseMarker();
    void cancelWatches();
    bool isBlinking() const;

    cGUIInstAnimation* mpMarker = nullptr;
    cGUIInstAnimation* mpGlow = nullptr;
    cGUIObject* mpTouch = nullptr;
    cUnitRef<uEffect2D> mpFire;
  };

  uSubPanelAssertionSelectGUI();
  explicit uSubPanelAssertionSelectGUI(uSubPanelCtrlGUI* owner);
  ~uSubPanelAssertionSelectGUI() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void setup() override;                                   // slot 6
  void moveThird() override;                               // slot 10
  void moveSecond() override;                              // slot 11
  void draw(cDraw* draw) override;                         // slot 12
  void kill() override;                                    // slot 16

  // ---- the list and opening ----
  void clearAssertion();
  // An eleventh row is ignored; a null text gives an empty row.
  void addAssertion(const char* text);
  // Ignored while another routine than select or hold runs.
  void open(u32 selection, bool viewOnly);
  void close();
  void leave();
  void hide();
  void reopen();
  void enter();
  bool isBusy() const override;
  void setQuiet(bool on) { mQuiet = on; }
  void refreshList();

  // ---- markers, buttons and the message line ----
  void setChapter(s32 n);
  void setChapterForce(s32 n);
  void setChapterFire(s32 n);
  // The marker (0-4) whose touch area holds the point; -1 for none.
  s32 getChapterAt(const KxPoint& point) const;
  // Only on the frame a touch begins, when the button is the topmost
  // object under the point; the chapter buttons then pulse.
  bool isPrevChapterHit(const KxPoint& point);
  bool isNextChapterHit(const KxPoint& point);
  bool isPlayButtonHit(const KxPoint& point) const;
  void setPlayPulse(bool on);
  // The owner's gate: no button of the panel answers a touch while it is off.
  void setInputEnable(bool on) { mInputEnable = on; }
  bool isInputEnable() const { return mInputEnable; }
  // The chapter and play buttons dimmed (the start wait's colour) or normal.
  void setButtonDim(bool dim);
  void setPlayDim(bool dim);
  void setChapterDim(bool dim);
  // The play button's look: sequence 1000045 playing, 10009 paused.
  void setPlayLook(u32 sequence);
  void setChapterPulse(bool on);
  void setArrowBlink(bool on);
  void setArrowLook(bool on);
  void setChapterBlink(bool on);
  void setMarkerBlink(s32 index, bool on);
  void setMessage(const char* text);
  void hideMessage();

  const char* getAssertion(u32 i) const { return i < ASSERTION_MAX ? mAssertion[i].c_str() : ""; }
  const cChapter& getChapterMarker(u32 i) const { return mChapterMarker[i < CHAPTER_NUM ? i : 0]; }
  cGUIInstAnimation* getInstanceOf(u32 id) const;
  cGUIObjMessage* getRowText(u32 i) const { return i < ROW_NUM ? mpRowText[i] : nullptr; }
  cGUIObjChildAnimationRoot* getRowObject(u32 i) const { return i < ASSERTION_MAX ? mpRowObj[i] : nullptr; }
  rEffect2D* getEffect() const { return mpEffect; }
  bool isSelecting() const { return mRoutineCtrl.get() == &uSubPanelAssertionSelectGUI::moveSelect; }
  bool isHolding() const { return mRoutineCtrl.get() == &uSubPanelAssertionSelectGUI::moveHold; }
  bool isRoutine() const { return mRoutineCtrl.isExecute(); }

  bool mIsViewOnly = false;
  bool mIsDecide = false;
  s32 mScrollDir = 0;
  u32 mScrollPos = 0;
  u32 mAssertionNum = 0;
  KxString mAssertion[ASSERTION_MAX];
  bool mPause = false;
  s32 mChapter = -1;
  bool mRedraw = false;
  bool mFire = false;
  bool mChapterShown = false;
  bool mHintEnable = false, mHintNow = false, mHintDone = false;
  bool mArrowBlink = false, mArrowLook = false;
  bool mQuiet = false;
  bool mInputEnable = true;
  bool mPlayPulse = false, mChapterPulse = false;
  bool mTutorial = false;  // held for the spirit vision tutorials' steps 5-7
  f32 mHintTimer = 0.0f;

 private:
  friend class cRoutineCtrl<uSubPanelAssertionSelectGUI>;
  using Routine = cRoutineCtrl<uSubPanelAssertionSelectGUI>::Routine;
  void setRoutine(Routine routine) { mRoutineCtrl.set(this, routine, 0); }
  void moveOpen();
  void moveSelect();
  void moveScroll();
  void moveClose();
  void moveLeave();
  void moveHide();
  void moveReopen();
  void moveEnter();
  void moveHold() {}
  void scroll(s32 dir);
  void playList(s32 sequence);
  // The list instance's resting look: 1 viewing, else 5.
  void restList();
  void startPanel(u32 sequence, bool quietable);
  void resetMarkers();
  bool isTriggerHit(cGUIInstAnimation* button, const KxPoint& point);
  void releaseEffect();
  void killFireEffects();

  cRoutineCtrl<uSubPanelAssertionSelectGUI> mRoutineCtrl;
  rEffect2D* mpEffect = nullptr;
  cGUIInstAnimation* mpUp = nullptr;
  cGUIInstAnimation* mpDown = nullptr;
  cGUIInstAnimation* mpFrame = nullptr;
  cGUIObjChildAnimationRoot* mpRowObj[ASSERTION_MAX] = {};
  cGUIInstAnimation* mpList = nullptr;
  cGUIObjMessage* mpRowText[ROW_NUM] = {};
  cGUIInstAnimation* mpPlay = nullptr;
  cGUIInstAnimation* mpPrev = nullptr;
  cGUIInstAnimation* mpNext = nullptr;
  cGUIInstAnimation* mpMessageInst = nullptr;
  cGUIObjMessage* mpMessageText = nullptr;
  cChapter mChapterMarker[CHAPTER_NUM];
};
