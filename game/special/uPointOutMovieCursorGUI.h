#pragma once
// The point-out movie's cursor ("UI\0_system\02_common\invest_cursor"): a
// position node (instance 4, viewport pixels) with the cursor's animation
// under it (instance 3), scaled with the game viewport. It slides in, shows,
// hides and slides out; the owner waits for it to rest. A layout without
// the two instances is printed and the cursor goes.
#include "engine/core/KxMath.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class cGUIInstNull;

class uPointOutMovieCursorGUI : public uAppGUI {
  KX_DECLARE_DTI(uPointOutMovieCursorGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_cursor";
  static constexpr u32 PRIORITY = 62;
  static constexpr s32 INST_CURSOR = 3, INST_POSITION = 4;
  enum : s32 { SEQ_IDLE = 1, SEQ_IN = 2, SEQ_HIDDEN = 10012 };
  static constexpr f32 LAYOUT_WIDTH = 1066.0f, LAYOUT_HEIGHT = 640.0f;

  uPointOutMovieCursorGUI() { setGUIPath(LAYOUT); }

  void setup() override;      // slot 6
  void move() override;       // slot 9
  void moveThird() override;  // slot 10

  // Viewport pixels; the zero vector without the position node.
  KxVector4 getPosition() const;
  void setPosition(const KxVector4& position);
  void startIn();
  void show();
  void hide();
  void startOut();

  const KxVector4& getStart() const { return mPos; }
  cGUIInstAnimation* getCursor() const { return mpCursor; }
  bool isIdle() const { return mRoutine.get() == &uPointOutMovieCursorGUI::moveIdle; }
  bool isRoutine() const { return mRoutine.isExecute(); }

 private:
  friend class cRoutineCtrl<uPointOutMovieCursorGUI>;
  void moveIdle() { ++mRno; }
  void moveIn();
  void moveOut();

  cRoutineCtrl<uPointOutMovieCursorGUI> mRoutine;
  KxVector4 mPos;
  cGUIInstNull* mpPosition = nullptr;
  cGUIInstAnimation* mpCursor = nullptr;
};
