#pragma once
// The point-out movie's screen ("UI\6_scd\60_scd1\scd1_main"): the frame
// around the movie picture, four touch controls (rewind, play/pause, fast
// forward, channel), the movie-state icon, the channel indicator and the
// channel label shown while the player's TV noise runs. It tells the owner
// which control was pressed and whether it is still held, and gives it the
// picture's rectangle. A layout without one of the instances or objects it
// takes is printed and the GUI goes (the owner treats it as absent).
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uMoviePointOut;

class uPointOutMovieGUI : public uAppGUI {
  KX_DECLARE_DTI(uPointOutMovieGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\6_scd\\60_scd1\\scd1_main";
  static constexpr u32 PRIORITY = 60;
  enum : s32 { CONTROL_NONE = 0, CONTROL_REWIND = 1, CONTROL_PLAY = 2, CONTROL_FORWARD = 3, CONTROL_CHANNEL = 4 };
  enum : s32 {
    INST_PICTURE = 3,
    INST_CHANNEL = 4,
    INST_PANEL = 5,
    INST_LABEL = 7,
    INST_REWIND = 12,
    INST_FORWARD = 13,
    OBJ_PICTURE = 6,
    OBJ_INDICATOR = 4,
    OBJ_STATE = 3,
    OBJ_CHANNEL_ICON = 7,
  };
  enum : s32 {
    SEQ_IN = 4,
    SEQ_OUT = 5,
    SEQ_CONTROL = 3,
    SEQ_REST = 1,
    SEQ_HIDDEN = 10012,
    SEQ_IDLE = 10006,
    SEQ_PRESS = 10007,
    SEQ_RELEASE = 10008,
    SEQ_LABEL = 1000000,
  };
  static constexpr u32 ENTRY_NUM = 3;  // rewind, play/pause, fast forward

  struct Control {
    cGUIInstAnimation* mpInstance = nullptr;
    cGUIObject* mpIcon = nullptr;
    f32 mFrame = 0.0f;
  };

  uPointOutMovieGUI() { setGUIPath(LAYOUT); }

  void setup() override;      // slot 6
  void move() override;       // slot 9
  void moveThird() override;  // slot 10

  void setMovie(uMoviePointOut* player);
  void startIn();
  void startOut();
  bool isBusy() const;
  void setPanelHide(bool hide);
  void releaseControl() {
    mRelease = true;
    mControl = CONTROL_NONE;
  }
  bool isTouchOnControl() const;
  // The screen is touched (the touch buffer, or the pad's page touch held).
  static bool isTouched();
  void updateIcons();

  bool isControl() const { return mRoutine.get() == &uPointOutMovieGUI::moveControl; }
  bool isRoutine() const { return mRoutine.isExecute(); }
  const Control& getEntry(u32 i) const { return mEntry[i < ENTRY_NUM ? i : 0]; }
  const Control& getChannelControl() const { return mChannel; }
  cGUIInstAnimation* getLabel() const { return mpLabel; }
  cGUIObject* getIndicator() const { return mpIndicator; }
  cGUIObject* getStateIcon() const { return mpStateIcon; }

  // Written and read by the owner.
  s32 mChannelFrame = 0;
  s32 mStateFrame = 1;
  f32 mPictureRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom in layout units
  bool mMultiChannel = true;
  s32 mControl = CONTROL_NONE;
  bool mPause = false;
  bool mHold = false;
  bool mRelease = false;
  bool mCourtRecord = false;

 private:
  friend class cRoutineCtrl<uPointOutMovieGUI>;
  void moveIn();
  void moveOut();
  void moveControl();
  void moveChannel();
  void movePlayPause();
  void moveRewind() { moveHeld(mEntry[0].mpInstance); }
  void moveForward() { moveHeld(mEntry[2].mpInstance); }
  void moveDecide();
  void moveHeld(cGUIInstAnimation* instance);

  static bool getTouch(KxPoint* out);
  // A visible instance under the touch, as the GUI viewport takes it.
  bool isTouchOn(cGUIInstance* instance) const;
  static void updateControl(Control& c);

  cRoutineCtrl<uPointOutMovieGUI> mRoutine;
  cUnitRef<uMoviePointOut> mpPlayer;
  cGUIInstAnimation* mpPanel = nullptr;
  cGUIInstAnimation* mpChannelInst = nullptr;
  cGUIObject* mpIndicator = nullptr;
  cGUIObject* mpStateIcon = nullptr;
  cGUIInstAnimation* mpLabel = nullptr;
  Control mEntry[ENTRY_NUM];
  cGUIInstAnimation* mpDecideInst = nullptr;
  Control mChannel;
};
