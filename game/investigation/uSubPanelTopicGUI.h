#pragma once
// The talk-topic panel: the topics of the current place the player asks
// about, up to four buttons with the marks the script puts on them. The
// script reads the chosen topic's number and label; the controller's talk
// states and the script's menu set its mode. A topic with a follow-up
// evolves into it when its button's highlight reaches its event.
#include "game/court/cSubPanelChoiceButton.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstance;

class uSubPanelTopicGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelTopicGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\topic";
  static constexpr u32 SAVE_SIZE = 224;
  static constexpr u32 TOPIC_NUM = 4;
  enum : u32 {
    MODE_HIDDEN = 0,
    MODE_CHOOSE = 1,
    MODE_OPEN = 2,
    MODE_CLOSE = 3,
    MODE_OPEN_ALT = 4,
    MODE_CLOSE_ALT = 5,
    MODE_DECIDE = 6,
    MODE_EVOLVE = 7,
    MODE_STEADY = 8,
    MODE_NUM = 9,
  };
  // The system flag under which the panel opens and closes without animations.
  static constexpr u32 SYS_FLAG_INSTANT = 32;
  // The scenario's mode bit under which choosing follows the player.
  static constexpr u32 MODE_FLAG_TALK = 1u << 9;
  // The key-frame event of a button's highlight that evolves its topic.
  static constexpr u32 EVENT_EVOLVE = 4;
  // Objects of a button instance: the labels and the three marks.
  enum : s32 { OBJ_LABEL_JPN = 4, OBJ_LABEL = 29, OBJ_READ = 23, OBJ_MARK2 = 25, OBJ_MARK1 = 26 };
  // Button display states.
  enum : s32 {
    D_HIDDEN = 0,
    D_SHOWN = 1,
    D_NORMAL = 2,
    D_SELECTED = 3,
    D_HELD = 4,
    D_DECIDED = 5,
    D_APPEAR = 6,
    D_LEAVE = 7,
    D_HIGHLIGHT = 8,
    D_APPEAR_ALT = 9,
    D_LEAVE_ALT = 10,
  };

  struct Topic {
    s32 id = 0;  // 0 = empty
    s32 label = 0;
    s32 nextId = 0;
    s32 nextLabel = 0;
  };

  uSubPanelTopicGUI();
  explicit uSubPanelTopicGUI(uSubPanelCtrlGUI* owner);

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw* draw) override;
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;

  // A close while hidden is ignored; any other request (the current mode
  // again among them) starts the mode from its first step.
  void setMode(u32 mode);
  u32 getMode() const { return mMode; }
  // The chosen topic's id and label; 0 for a choice off the shown topics.
  s32 getTopicNo() const;
  s32 getTopicLabel() const;
  // Only while choosing and not busy: a release on the selected button of a
  // touch that was down the frame before, or the pad's decide key.
  bool isDecide() const;
  // The Y place of button `index` among `count` shown ones.
  static f32 buttonPosY(u32 count, u32 index);

  // The controller's touch pass.
  void updateTouch();

  // Block: mode, topic count, choice, topic set (u32 each), the four topic
  // records at 16, the buttons' records at 80, the routine number at 208.
  void saveState(cSaveBlock& out) const;
  // The mode, count, choice and set in range, and the buttons' records.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  cGUIInstance* mpListInst = nullptr;
  u32 mMode = MODE_HIDDEN;
  u32 mTopicNum = 0;
  u32 mSelect = 0;
  u32 mTopicSetNo = 0;
  Topic mTopic[TOPIC_NUM];
  f32 mAppearTimer = 0.0f;
  cSubPanelChoiceButton mTopicButton[TOPIC_NUM];
  bool mIsTouch = false;
  bool mIsTouchPrev = false;

 private:
  void stepOpen();
  void stepChoose();
  void stepClose();
  void stepDecide();
  void stepEvolve();
  void build();
  void bindLabel(u32 index);
  void showMarks();
  bool isAnyBusy() const;
  void setAll(s32 state);
};
