#pragma once
// The investigation's caption line with its two view-arrow hints: what to do
// in the current mode. It hides while the cursor moves and comes back once
// the cursor has been still for a while.
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class rGUIMessage;
class uInvestigationGUI;

class uInvestigationMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationMainGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_main";
  static constexpr const char* MESSAGE_ENG = "msg\\UI_eng";
  static constexpr const char* MESSAGE_JPN = "msg\\UI_jpn";
  static constexpr s32 INSTANCE = 6;
  static constexpr s32 OBJ_TEXT_JPN = 10, OBJ_TEXT_ENG = 13, OBJ_ARROW_BACK = 14, OBJ_ARROW_FORWARD = 15;
  enum : s32 {
    SEQ_HIDDEN = 10012,
    SEQ_ARROWS = 1000004,
    SEQ_PLAIN = 1000006,
    SEQ_FORWARD_PRESSED = 1000007,
    SEQ_BACK_PRESSED = 1000008,
  };
  // Caption numbers of the message file.
  enum : u32 {
    MSG_EXAMINE_ARROWS = 50,
    MSG_EXAMINE = 51,
    MSG_EVIDENCE = 52,
    MSG_FINGERPRINT = 56,
    MSG_FINGERPRINT_1 = 59,
    MSG_NO_CONTROLLER = 62,
  };
  static constexpr f32 HIDE_FRAMES = 30.0f;
  static constexpr f32 PRESENT_Y = -27.0f;
  static constexpr u32 PRIORITY = 60;
  static constexpr u32 SYS_FLAG_HOLD = 44, SCE05_FLAG_TYPE = 6, SCE05_FLAG_HOLD = 229;

  explicit uInvestigationMainGUI(uInvestigationGUI* controller = nullptr);
  ~uInvestigationMainGUI() override;

  void setup() override;
  void move() override;

  // Shown with the caption of the controller's mode; other modes stay hidden.
  void show();
  void hide() { setShown(false); }
  // The caption again after a pause of the cursor or a view move.
  void showHint();
  // Every cursor move: the caption hides until the cursor rests.
  void resetHideTimer() { mHideTimer = 0.0f; }
  void pressArrow(bool back);

  // The instance's sequence, -1 without it.
  s32 getSequence() const;
  // The caption's message number last put in, -1 for none.
  s32 getCaptionNo() const { return mCaptionNo; }

  uInvestigationGUI* mpController = nullptr;
  cGUIInstAnimation* mpInstance = nullptr;
  cGUIObjMessage* mpText = nullptr;
  cGUIObject* mpArrowForward = nullptr;
  cGUIObject* mpArrowBack = nullptr;
  rGUIMessage* mpMessage = nullptr;
  f32 mHideTimer = 0.0f;

 private:
  void play(s32 sequence);
  void setCaption(u32 no);
  void showArrows();
  // Mode 1's caption: with arrows while either applies (`timer` and, with
  // `motionArrows`, their visibility only then); else the plain one.
  void showExamine(bool timer, bool motionArrows);

  s32 mCaptionNo = -1;
};
