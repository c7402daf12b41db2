#pragma once
// The pointing cursor of spirit vision: a position node (instance 4) with
// the cursor's animation under it (instance 3), scaled with the game
// viewport. Its look (mLook, written by the spirit vision unit) picks the
// frame of the two icon objects; it slides in, out and flashes. A layout
// without the two instances leaves no cursor; a missing icon object is
// printed and shows no look.
#include "engine/core/KxMath.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIInstNull;
class cGUIObject;

class uSpiritVisualCursorGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritVisualCursorGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\sp_invest_cursor";
  static constexpr u32 PRIORITY = 50;
  static constexpr u32 INST_CURSOR = 3, INST_POSITION = 4;
  static constexpr s32 OBJ_ICON_A = 31, OBJ_ICON_B = 35;
  enum : s32 { SEQ_IDLE = 1, SEQ_IN = 2, SEQ_FLASH = 4, SEQ_HIDDEN = 10012 };
  static constexpr u32 WATCH_SLOTS = 8;
  static constexpr f32 LAYOUT_WIDTH = 1066.0f, LAYOUT_HEIGHT = 640.0f;

  uSpiritVisualCursorGUI() { setGUIPath(LAYOUT); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void setup() override;                                   // slot 6
  void move() override;                                    // slot 9
  void moveThird() override;                               // slot 10
  void kill() override;                                    // slot 16

  // The icon frame of a look: 1, 2, 4, 3 for 0-3, else 0.
  static s32 getLookFrame(s32 look);

  // Viewport pixels; the zero vector without the position node.
  KxVector4 getPosition() const;
  void setPosition(const KxVector4& position);
  void goHome();
  void startIn();
  void startOut();
  void flash();

  const KxVector4& getHome() const { return mHome; }
  cGUIInstNull* getPositionNode() const { return mpPosition; }
  cGUIInstAnimation* getCursor() const { return mpCursor; }
  bool isIdle() const { return mRoutine.get() == &uSpiritVisualCursorGUI::moveIdle; }
  bool isRoutine() const { return mRoutine.isExecute(); }

  s32 mLook = -1;

 private:
  friend class cRoutineCtrl<uSpiritVisualCursorGUI>;
  void moveIdle() { ++mRno; }
  void moveIn();
  void moveOut();

  cRoutineCtrl<uSpiritVisualCursorGUI> mRoutine;
  KxVector4 mHome;
  cGUIInstNull* mpPosition = nullptr;
  cGUIInstAnimation* mpCursor = nullptr;
  cGUIObject* mpIcon[2] = {nullptr, nullptr};
};
