#pragma once
// The talk-topic panel: the topics of the current place the player asks
// about. The script reads the chosen topic's number and label; the
// controller's talk states and the script's menu set its mode.
// Not yet: its layout, buttons, touches and pad; the modes step through
// without animations (nothing to wait for), choosing keeps the scenario's
// remembered position.
#include "game/court/uSubPanelBaseGUI.h"

class cTouchBuffer;

class uSubPanelTopicGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelTopicGUI)
 public:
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

  struct Topic {
    s32 id = 0;  // 0 = empty
    s32 label = 0;
    s32 nextId = 0;
    s32 nextLabel = 0;
  };

  uSubPanelTopicGUI() = default;
  explicit uSubPanelTopicGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void moveSecond() override;

  // A close while hidden is ignored; any other request (the current mode
  // again among them) starts the mode from its first step.
  void setMode(u32 mode);
  u32 getMode() const { return mMode; }
  // The chosen topic's id and label; 0 for a choice off the shown topics.
  s32 getTopicNo() const;
  s32 getTopicLabel() const;

  // The topics take their touches in their own passes yet: nothing here.
  void updateTouch() {}

  // Block: mode, topic count, choice, topic set (u32 each), the four topic
  // records at 16, the routine number at 208.
  void saveState(cSaveBlock& out) const;
  // The mode, count and choice in range.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  u32 mMode = MODE_HIDDEN;
  u32 mTopicNum = 0;
  u32 mSelect = 0;
  u32 mTopicSetNo = 0;
  Topic mTopic[TOPIC_NUM];

 private:
  void build();
};
