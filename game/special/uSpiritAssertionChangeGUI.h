#pragma once
// The panel that shows how the assertions of spirit vision change after a
// judgement: it scrolls through the list, turns each assertion that changes
// into its new text, slides in each new one and waits for the player's tap
// (through the page-clear panel) after every change. At the end the
// assertions go to the backlog and the panel kills itself; the script waits
// until it is gone. Texts come from the spirit kind's message file by label.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"
#include "game/special/cSpiritAssertionMgr.h"

class cGUIInstAnimation;
class cGUIInstNull;
class rGUIMessage;
class uMasterFader;

class uSpiritAssertionChangeGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritAssertionChangeGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\37_sp\\sp_assertion_change";
  static constexpr u32 ROW_MAX = cSpiritAssertionMgr::ASSERTION_MAX;
  static constexpr u32 LABEL_SIZE = cSpiritAssertionMgr::LABEL_SIZE;
  static constexpr u32 PANEL_NUM = 5;
  enum : s32 { KIND_KEPT = 0, KIND_CHANGE = 1, KIND_ADD = 2, KIND_CHANGED = 3, KIND_ADDED = 4 };
  enum : u32 {
    INST_CONTAINER = 3,
    INST_ROW = 4,  // the row template, itself row panel 2
    INST_NULL_00 = 17,
    INST_NULL_01 = 18,
    OBJ_TEXT = 6,        // language setting Japanese
    OBJ_TEXT_OTHER = 21  // any other language
  };
  enum : u32 { SEQ_SETUP = 3, SEQ_IN = 14, SEQ_OUT = 8 };
  static constexpr f32 IN_WAIT_FRAMES = 30.0f;
  static constexpr f32 SCROLL_FRAMES = 7.0f;
  static constexpr f32 SLIDE_FRAMES = 16.0f;

  struct Row {
    s32 mKind = KIND_KEPT;
    char mLabel[LABEL_SIZE] = {};
    char mNewLabel[LABEL_SIZE] = {};  // kind 1: the label after the change
    bool mShown = false;              // takes a place in the list
  };

  uSpiritAssertionChangeGUI();
  ~uSpiritAssertionChangeGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  // Each false with eight rows held; labels are cut to 31 characters.
  bool addRow(const char* label);
  bool addChangeRow(const char* label, const char* newLabel);
  bool addNewRow(const char* label);
  u32 getRowNum() const { return mAssertionNum; }
  const Row& getRow(u32 i) const { return mRow[i < mAssertionNum ? i : 0]; }

  // The row's text as the list shows it now; null without one.
  const char* getRowText(u32 row) const;
  // Row panel i (0-4) and the row it shows, -1 for none.
  cGUIInstAnimation* getPanel(u32 i) const { return i < PANEL_NUM ? mpPanel[i] : nullptr; }
  s32 getPanelRow(u32 i) const { return i < PANEL_NUM ? mPanelRow[i] : -1; }
  cGUIInstNull* getContainer() const { return mpContainer; }
  bool isWaitingInput() const { return mWaitInput; }

  // Read and written by the page-clear panel.
  bool mWaitInput = false;
  bool mInputDone = false;

  KxVector4 mSlide;
  f32 mTimer = 0.0f;
  KxVector4 mRowMargin;
  KxVector4 mHeadPanel;
  KxVector4 mTopPanelPos;
  KxVector4 mInitPanelNullPos;
  u32 mAssertionNum = 0;
  u32 mScrollPos = 0;
  u32 mScrollTgt = 0;
  u32 mAssertionTgt = 0;

 private:
  friend class cRoutineCtrl<uSpiritAssertionChangeGUI>;
  using Routine = cRoutineCtrl<uSpiritAssertionChangeGUI>::Routine;
  void setRoutine(Routine routine, u32 delay) { mRoutine.set(this, routine, delay); }
  Row* nextRow();
  void moveIn();
  void moveWait();
  void moveScroll();
  void moveChange();
  void moveAdd();
  void moveNext();
  void moveOut();
  bool findNext();
  void startRow();
  void refreshRows();
  void layoutRows();
  void placePanel(u32 i, const KxVector4& position);
  void setPanelText(u32 i, const char* label, bool changedLook);
  cGUIInstAnimation* targetPanel() const;
  // Counts the timer down; true once it has run out.
  bool countDown();
  bool isMarginZero() const;
  void releaseKindMessage();

  cRoutineCtrl<uSpiritAssertionChangeGUI> mRoutine;
  rGUIMessage* mpMessage = nullptr;
  Row mRow[ROW_MAX];
  cUnitRef<uMasterFader> mpMasterFader;
  cGUIInstAnimation* mpPanel[PANEL_NUM] = {};
  s32 mPanelRow[PANEL_NUM] = {-1, -1, -1, -1, -1};
  cGUIInstNull* mpContainer = nullptr;
};
