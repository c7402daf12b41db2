#pragma once
// The puzzle box: a treasure box with four dials on display M that the
// player turns on the touch panel until the combination opens it. The unit
// owns the box model, its camera, the overlay, the sub panel and the
// picture cut, and runs one routine at a time: the scripted phases (the
// presentation, the way in, the check, the ending, the opening) and the
// input wait, which turns the sub-panel controller's event bits and the sub
// panel's input code into dial turns, dial moves and zooms.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/framework/uFader.h"
#include "game/investigation/uPuzzleBoxCutGUI.h"
#include "game/investigation/uPuzzleBoxMainGUI.h"
#include "game/investigation/uPuzzleBoxModel.h"
#include "game/investigation/uSubPanelPuzzleBoxGUI.h"

class cSubPanelButton;
class uSubPanelCtrlGUI;

class uPuzzleBox : public uAppUnit {
  KX_DECLARE_DTI(uPuzzleBox)
 public:
  static constexpr s32 SE_KIND = 16;
  static constexpr s32 SE_TRY = 2, SE_CORRECT = 3, SE_LID = 4;
  static constexpr u32 SYS_FLAG_SHOWN = 1;
  static constexpr u32 SYS_FLAG_BOX = 39;
  // The panel states of the play and of the picture cut.
  static constexpr s32 STATE_PLAY = 53, STATE_PLAY_HINT = 54, STATE_CUT = 55;
  // Event bits of the controller's second word.
  enum : u32 {
    EVENT_CHECK = 1u << 19,
    EVENT_COURT_RECORD = 1u << 20,
    EVENT_CONSULT = 1u << 21,
    EVENT_BACKLOG = 1u << 22,
    EVENT_CUT = 1u << 23,
    EVENT_CUT_CLOSE = 1u << 24,
    EVENT_MENU = 1u << 25,
  };
  static constexpr f32 FADE_FRAMES = 8.0f;

  uPuzzleBox() = default;

  void setup() override;
  void move() override { mRoutine.run(this); }
  void kill() override;

  // The hub's unit, the mode bit and the box's sounds; and back.
  static void create();
  static void destroy();
  static void startPuzzleBox() { create(); }
  static void endPuzzleBox() { destroy(); }

  // A play: the presentation the first time, the input wait later.
  void execute();
  void open();
  bool isOperable() const;
  bool isBusy() const;
  bool isInputReady() const { return mIsInputWait && !isBusy(); }
  // A dial target touched on the overlay.
  void setDialNo(u32 n);
  // The hooks of the panel's play states; nothing to do.
  void onPanelEnter() {}
  void onPanelLeave() {}

  uPuzzleBoxModel* getBox() const { return mpBox.get(); }
  uPuzzleBoxCamera* getCamera() const { return mpCamera.get(); }
  uPuzzleBoxMainGUI* getMainGUI() const { return mpMainGUI.get(); }
  uSubPanelPuzzleBoxGUI* getSubPanel() const { return mpSubPanel.get(); }
  uPuzzleBoxCutGUI* getCutGUI() const { return mpCutGUI.get(); }
  // The hint applies: consulting is on and two checks have failed.
  bool isHint() const;
  // The routine is the input wait.
  bool isWaitRoutine() const { return mRoutine.get() == &uPuzzleBox::updateWait; }

  // ---- the save record ----
  static constexpr u32 SAVE_SIZE = 32;
  enum : u32 { OFS_DIAL_POS = 0, OFS_DIAL_NO = 16, OFS_MISS = 20, OFS_VIEW = 24, OFS_CORRECT = 28, OFS_WRONG = 29, OFS_INTRO = 30 };
  void store(cSaveBlock& out) const;
  // Positions 0-23 and even, a dial up to 3, up to 2 misses, view 0 or 1.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool restore(const cSaveBlockView& in);
  // True while the model is not there yet; then the box resumes.
  bool restoreUnit(const cSaveBlockView& in);
  // The scenario's names for the two.
  void saveState(cSaveBlock& out) const { store(out); }
  bool loadState(const cSaveBlockView& in) { return restore(in); }

  u32 mDialNo = 0;
  u32 mMissCount = 0;
  u32 mViewMode = 0;
  u32 mViewModeBack = 0;
  bool mIsCorrect = false;
  bool mIsWrong = false;
  bool mIsIntroDone = false;
  bool mIsEnd = false;
  bool mIsInputWait = false;
  bool mIsHintShown = false;
  bool mIsCheckRequest = false;
  f32 mTurnTime = 4.0f;
  f32 mCameraSpeed = 1.0f;
  f32 mTimer = 0.0f;
  f32 mDragRate[2] = {0.5f, 0.15f};

 private:
  friend class cRoutineCtrl<uPuzzleBox>;
  using Routine = cRoutineCtrl<uPuzzleBox>::Routine;

  void updateFirstIn();
  void updateIntro();
  void updateIn();
  void updateResume();
  void updateWait();
  void updateDialMove();
  void updateTurn();
  void updateDrag();
  void updateZoomIn();
  void updateZoomOut();
  void updateDialSelect();
  void updateCheck();
  void updateCorrect();
  void updateWrong();
  void updateQuit();
  void updateEnd();
  void updateHintPanel();
  void updateCourtRecord();
  void updateBacklog();
  void updateCutIn();
  void updateCutWait();
  void updateCutOut();
  void updateOpen();

  bool endWithoutCamera();
  bool dispatchInput();
  void prevDial();
  void nextDial();
  void then(Routine r, u32 delay = 1) { mRoutine.set(this, r, delay); }

  // ---- what the routines ask of their neighbours ----
  uSubPanelCtrlGUI* controller() const;
  void requestPanel(s32 state) const;
  void requestPlayPanel() const { requestPanel(isHint() ? STATE_PLAY_HINT : STATE_PLAY); }
  bool isPanelBusy() const;
  s32 panelState() const;
  bool isEvent(u32 bit) const;
  cSubPanelButton* checkButton() const;
  // The check button goes (process 10) while the box moves.
  void hideCheckButton() const;
  void fade(uMasterFader* fader, bool out) const;
  bool isFadersIdle() const;
  bool isCameraEnd() const;
  bool isModelIdle() const;
  void playCamera(u32 motion, bool reverse, f32 speed = 1.0f);
  // The rest pose of the current view and dial.
  void restCamera();
  void setCameraOnViewport() const;
  void showModel(bool on) const;
  void showOverlay(bool on) const;
  void showSubPanel(bool on) const;
  void countDown() { mTimer -= getDeltaTime(); }

  cRoutineCtrl<uPuzzleBox> mRoutine;
  // restoreUnit is asked every frame until every unit is back: once only.
  bool mIsResumed = false;
  cUnitRef<uMasterFader> mpMasterFader;
  cUnitRef<uMasterFader> mpMasterFaderSub;
  cUnitRef<uPuzzleBoxModel> mpBox;
  cUnitRef<uPuzzleBoxCamera> mpCamera;
  cUnitRef<uPuzzleBoxMainGUI> mpMainGUI;
  cUnitRef<uSubPanelPuzzleBoxGUI> mpSubPanel;
  cUnitRef<uPuzzleBoxCutGUI> mpCutGUI;
};
