#pragma once
// The powder pad of the fingerprint mode: it follows the evidence cursor
// while the player dusts, shows the tool in use (dusting or pointing), the
// powder left, a dust burst where the powder lands and a decide animation,
// and starts the 2D powder puffs. It decides nothing: it reads the
// controller's powder and phase fields and animates. The cursor that owns it
// creates it, forwards its position and scale and the controller's commands.
// Without a cursor it is not placed; without a controller it has no gauge.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uEffect2D;
class uInvestigationGUI;
class uInvestigationPointGUI;

class uInvestigationFingerPointGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationFingerPointGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\6_scd\\61_scd2\\scd2_detect";
  static constexpr const char* EFFECT = "effect\\ef003\\ef003_000";
  static constexpr u32 PRIORITY = 91;
  enum : s32 { INST_BASE = 3, OBJ_GAUGE = 6, INST_PAD = 4, INST_DUST = 10, INST_TOOL = 12 };
  // The unit's flows.
  enum : u32 { FLOW_SHOWN = 3, FLOW_APPEAR = 4, FLOW_CLOSE = 5 };
  enum : s32 {
    SEQ_NORMAL = 1, SEQ_BASE_POINTED = 1000008, SEQ_PAD_DECIDE = 10009, SEQ_DUST_REST = 1, SEQ_DUST_BURST = 2,
    SEQ_TOOL_DUST = 1000000, SEQ_TOOL_POINT = 1000001, SEQ_TOOL_TO_DUST = 1000009, SEQ_TOOL_TO_POINT = 10002,
    SEQ_TOOL_FROM_DUST = 1000010, SEQ_TOOL_FROM_POINT = 10003, SEQ_TOOL_HELD_DUST = 1000011,
    SEQ_TOOL_HELD_POINT = 1000012,
  };
  // The feedback's sound.
  static constexpr s32 SE_KIND = 15, SE_NO = 25;
  static constexpr u32 SYS_FLAG_HIDE = 44, SYS_FLAG_POINT_ONLY = 45;
  static constexpr u32 EFFECT_LINE = 13;

  uInvestigationFingerPointGUI() : uInvestigationFingerPointGUI(nullptr, nullptr) {}
  uInvestigationFingerPointGUI(uInvestigationGUI* owner, uInvestigationPointGUI* cursor);
  ~uInvestigationFingerPointGUI() override;

  void setup() override;
  void move() override;
  void moveSecond() override { updatePosition(); }
  void draw(cDraw* draw) override;
  void kill() override;

  void open();
  void close();
  void decide();
  void startDust();
  bool isDecidePlaying() const { return isCurrentSequence(mpPadInst, SEQ_PAD_DECIDE); }
  bool isReady() const { return mIsReady; }
  bool isBusy() const { return !isSequenceEnd(); }
  // Layout units.
  void setPositionX(f32 x);
  void setPositionY(f32 y);
  void setPadPosition(f32 x, f32 y) {
    setPositionX(x);
    setPositionY(y);
  }
  void addDecideEffect();
  // Nothing while the previous effect of this reference lives.
  void addEffect(u32 kind, bool withSound);
  // The first of the two effects (the second is drawn into the scope), or
  // null when it could not be made.
  uEffect2D* createEffect(u32 kind);
  void updatePosition();

  cGUIInstAnimation* getPadInstance() const { return mpPadInst; }

  // The routines.
  using Routine = cRoutineCtrl<uInvestigationFingerPointGUI>::Routine;
  void stateAppear();
  void stateIdle() { mSkipShow = false; }
  void stateDustStart();
  void stateClose();
  void stateDecide();
  Routine getRoutine() const { return mRoutine.get(); }

  uInvestigationGUI* mpOwner = nullptr;
  uInvestigationPointGUI* mpPointGUI = nullptr;
  cUnitRef<uEffect2D> mDecideEffect;
  cUnitRef<uEffect2D> mKindEffect;
  cGUIInstAnimation* mpBaseInst = nullptr;
  cGUIInstAnimation* mpPadInst = nullptr;
  cGUIInstAnimation* mpDustInst = nullptr;
  cGUIInstAnimation* mpToolInst = nullptr;
  bool mSkipShow = true;
  f32 mGaugeValue = 0.0f;
  bool mIsReady = false;
  bool mIsOpenRequest = false;
  cRoutineCtrl<uInvestigationFingerPointGUI> mRoutine;

 private:
  friend class cRoutineCtrl<uInvestigationFingerPointGUI>;
  void stepTool();
  void drawGauge();
};
