#pragma once
// The emotion scope's button panel: one icon per emotion, through which the
// player chooses an emotion. A press over an icon plays the emotion gauge's
// hover look, a release over it decides; a release elsewhere takes the
// press back. The choice is kept by the scenario so that it outlives the
// panel. Its modes: 0 hidden, 1 shown, 2 and 5 appearing, 3 and 6
// disappearing, 4 decided.
#include "engine/core/KxMath.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstAnimation;
class uKokoroScope;

class uSubPanelKokoroButtonGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelKokoroButtonGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\32_kokoro\\kokoro_panel";
  static constexpr u32 SAVE_SIZE = 12;
  static constexpr u32 ICON_NUM = 4;
  enum Mode : s32 { MODE_HIDDEN = 0, MODE_SHOWN, MODE_APPEAR, MODE_DISAPPEAR, MODE_DECIDED, MODE_APPEAR_2,
                    MODE_DISAPPEAR_2, MODE_NUM };
  enum : s32 { INST_SHADE = 6, INST_GRID = 8, INST_FRAME = 7 };
  enum : s32 { SEQ_FRAME_IN = 2, SEQ_FRAME_OUT = 3 };
  // The instance of each emotion's icon.
  static constexpr s32 ICON_INSTANCE[ICON_NUM] = {4, 2, 3, 5};

  class cIcon : public KxObject {
    KX_DECLARE_DTI(cIcon)
   public:
    enum State : u32 { STATE_APPEAR = 0, STATE_DISAPPEAR, STATE_IDLE, STATE_SELECTED, STATE_DECIDING, STATE_HIDDEN,
                       STATE_DECIDED, STATE_APPEAR_2, STATE_DISAPPEAR_2, STATE_NUM };
    enum : u32 { FLAG_ENABLE_COLOR = 1u << 0, FLAG_PRESSED = 1u << 1, FLAG_RELEASED = 1u << 2 };
    // The sequence a state plays; -1 for the states without one.
    static s32 getStateSequence(u32 state);
    static bool isAnimatingState(u32 state);

    void bind(uSubPanelKokoroButtonGUI* panel, cGUIInstAnimation* instance, u32 emotion);
    // Enters a state and plays its sequence.
    void setState(u32 state);
    void setSequence(s32 sequence);
    bool isAnimating() const { return isAnimatingState(mState); }
    void update();
    void updateInput();
    void decide();
    void setColor(bool enabled);
    cGUIInstAnimation* getInstance() const { return mpInst; }

    u32 mStep = 0;
    uSubPanelKokoroButtonGUI* mpPanel = nullptr;
    cGUIInstAnimation* mpInst = nullptr;
    u32 mState = STATE_HIDDEN;
    u32 mEmotion = 0;
    u32 mFlags = 0;

   private:
    bool isInstanceEnd() const;
  };

  uSubPanelKokoroButtonGUI() { setGUIPath(LAYOUT_PATH); }
  explicit uSubPanelKokoroButtonGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT_PATH) {}

  void setup() override;
  void move() override;
  void moveSecond() override;  // slot 11
  void draw(cDraw* draw) override;
  bool isBusy() const override;

  // A changed mode starts its steps over; the panel phase follows (0, 1, else 2).
  void setMode(s32 mode);
  s32 getMode() const { return mMode; }
  // The scenario's selected emotion, -1 for none.
  static s32 getSelected();
  void setIconEnable(u32 index, bool on);
  void setButtonDisable(u32 index, bool on) { setIconEnable(index, !on); }
  cIcon* getIcon(u32 index) { return index < ICON_NUM ? &mIcon[index] : nullptr; }
  // Marks emotion `emotion` (-1 none) as the choice; with `mark` its icon
  // shows it. The icon of the choice before goes back to idle.
  void markSelection(s32 emotion, bool mark);

  // Block: routine number, mode, the scenario's selected emotion.
  void saveState(cSaveBlock& out) const;
  void loadState(const cSaveBlockView& in);

  s32 mMode = MODE_HIDDEN;
  u32 mStep = 0;

 private:
  friend class cIcon;
  uKokoroScope* getScope() const;
  void moveAppear(u32 iconState);
  void moveDisappear(u32 iconState);
  bool anyIconAnimating() const;

  cGUIInstAnimation* mpInstShade = nullptr;
  cGUIInstAnimation* mpInstGrid = nullptr;
  cGUIInstAnimation* mpInstFrame = nullptr;
  cIcon mIcon[ICON_NUM];
};
