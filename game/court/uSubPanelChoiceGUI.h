#pragma once
// The choice panel of the sub panel: up to three answers of a script choice
// as buttons. The pad or a touch moves the cursor, whose index the scenario
// holds every frame; a decision is reported to the controller, which runs
// the choice states. During the objection combo it is not drawn but keeps
// working, turned by the combo's rotation requests.
#include "game/court/cSubPanelChoiceButton.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstance;
class cTouchBuffer;

class uSubPanelChoiceGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelChoiceGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\topic";
  static constexpr u32 SAVE_SIZE = 112;
  static constexpr u32 ANSWER_NUM = 3;
  enum : s32 {
    MODE_HIDDEN = 0,
    MODE_CHOOSING = 1,
    MODE_APPEAR = 2,
    MODE_DISAPPEAR = 3,
    MODE_APPEAR_2 = 4,
    MODE_DISAPPEAR_2 = 5,
    MODE_DECIDED = 6,
    MODE_NUM = 7,
  };

  uSubPanelChoiceGUI();
  explicit uSubPanelChoiceGUI(uSubPanelCtrlGUI* owner);

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw* draw) override;

  void setMode(s32 mode);
  bool isDecided();
  void setRequestIndex(s32 index) { mRequestIndex = index; }
  void clearRequestIndex() { mRequestIndex = -1; }
  void requestNext() { mRequestNext = true; }
  void requestPrev() { mRequestPrev = true; }
  // The controller's touch pass.
  void updateTouch();
  // The answer's vertical place by the number of answers and screen mode.
  static f32 answerPosY(u32 count, u32 index, bool narrow);

  void saveState(cSaveBlock& out) const;
  // The mode, count and cursor in range, and the answers' records.
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  s32 mMode = MODE_HIDDEN;
  cGUIInstance* mpInstRoot = nullptr;
  u32 mChoiceNum = 0;
  s32 mCursor = 0;
  s32 mRequestIndex = -1;
  f32 mAppearTimer = 0.0f;
  cSubPanelChoiceButton mChoiceButton[ANSWER_NUM];
  bool mRequestNext = false;
  bool mRequestPrev = false;
  bool mIsTouchMode = false;
  bool mWasTouchMode = false;

 private:
  void stepAppear();
  void stepChoosing();
  void stepDisappear();
  void stepDecided();
  bool isAnyAnswerBusy() const;
  void bindAnswers();
  void placeAnswers();
  bool isCombo() const;
  // The cursor the scenario holds, taken as 0 when off the answers.
  s32 scenarioCursor() const;
};
