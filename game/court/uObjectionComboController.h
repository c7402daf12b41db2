#pragma once
// The objection combo: the thinking-route timeline, its main GUI and the
// player's charge and level.
// Not yet: the timeline units, the combo models, the cameras and the item
// pictures; here the timelines' frames are kept as numbers, a level-up runs
// for LEVEL_UP_FRAMES, the question step runs until the sub panel reports
// the combo decided, and the save block carries its level and stage.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppUnit.h"

// The combo's cards, picture slots and guide.
// Not yet: its layout; a sequence runs for SEQUENCE_FRAMES.
class uObjectionComboMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uObjectionComboMainGUI)
 public:
  static constexpr u32 SLOT_NUM = 3;
  static constexpr s32 SLOT_NEXT = 3;
  // The sequences that play: 16 the cards come in, 19 they go.
  enum : s32 { STATE_IDLE = 0, STATE_CARDS_IN = 16, STATE_CARDS_OUT = 19 };
  static constexpr f32 SEQUENCE_FRAMES = 8.0f;
  struct Slot {
    bool used = false;
    s32 kind = 0;  // 0 evidence, 1 person file
    s32 index = 0;
  };

  uObjectionComboMainGUI() = default;
  void move() override;

  // False for a kind other than 0 and 1, a slot past 3 or a fourth item.
  bool setItem(s32 kind, s32 index, s32 slot);
  void clearItems();
  u32 countItems() const;
  void playSequence(s32 state);
  bool isSequenceEnd() const { return mSequenceTime <= 0.0f; }
  bool isPlaying() const { return mState == STATE_CARDS_IN || mState == STATE_CARDS_OUT; }
  // The cards for n choices come in (sequence 23 for two, else 3).
  void showChoices(s32 n);

  Slot mSlot[SLOT_NUM];
  s32 mState = STATE_IDLE;
  f32 mSequenceTime = 0.0f;
  bool mShowGuide = false;
  s32 mPicture = -1;  // the event-cut row shown, -1 none
  s32 mChoiceNum = 0;  // the choices on the cards
};

class uObjectionComboController : public uAppUnit {
  KX_DECLARE_DTI(uObjectionComboController)
 public:
  static constexpr s32 SE_KIND = 12;
  static constexpr s32 LEVEL_MAX = 5;
  static constexpr f32 LEVEL_UP_FRAMES = 10.0f;
  static constexpr s32 VALUE_INITIAL = 0;
  // The sub panel's event bit for a decided combo question.
  static constexpr u32 EVENT_COMBO_DECIDED = 0x40000;
  static constexpr s32 FRAME_START = 360, FRAME_FINISH = 900, FRAME_END = 1069, FRAME_LEVEL_HOLD = 2050;

  uObjectionComboController() = default;
  void move() override;
  void kill() override;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  // The steps the scripts give; each sets the controller's routine or the
  // timelines' frames.
  void start(s32 mode);
  void resume(s32 mode);
  void finish(s32 mode);
  void charge();
  void levelUp();
  void ask();
  void end();
  bool setItem(s32 kind, s32 index, s32 slot);
  void clearItems();
  void showGuide(bool on);
  void showPicture(s32 row);
  void hidePicture();
  bool isBusy() const { return mRoutine != nullptr; }
  bool isAsking() const { return mRoutine == &uObjectionComboController::routineAsk; }
  // The cards of answer `id` come after mCardWait frames.
  void setAnswer(s32 id);
  // The cards are still to come or the GUI's sequence plays: the choice
  // panel holds its answers back meanwhile.
  bool isCardWait() const;
  uObjectionComboMainGUI* getMainGUI() const { return mpMainGUI.get(); }

  s32 mLevel = 0;
  s32 mStartLevel = 0;
  s32 mStage = 0;
  s32 mValue = VALUE_INITIAL;
  s32 mQuestion = 0;
  s32 mStageEffect = 0;
  s32 mComboFrame = 0;   // the combo timeline
  s32 mChargeFrame = 0;  // the charge timeline
  s32 mEffectFrame = 0;  // the effect timeline
  s32 mCameraCut = -1;
  bool mTimelines = false;
  s32 mAnswer = 0;
  bool mIsHold = false;  // no new decision yet
  f32 mCardWait = 35.0f;
  f32 mCardTimer = 0.0f;
  // The sound of the cards coming in.
  static constexpr s32 SE_CARDS = 3;

 private:
  using Routine = void (uObjectionComboController::*)();
  void routineLevelUp();
  void routineAsk();
  void routineCardWait();
  uObjectionComboMainGUI* mainGUI();

  Routine mRoutine = nullptr;
  f32 mRoutineTime = 0.0f;
  cUnitRef<uObjectionComboMainGUI> mpMainGUI;
};
