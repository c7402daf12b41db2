#pragma once
// A sub panel that carries the spirit-vision cursor and a routine control
// of its own. Only data makes it, by class name; no code gives it a routine.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/sAppUnit.h"
#include "game/special/uSpiritVisualCursorGUI.h"

class cGUIInstance;
class cGUIVariable;

class uSubPanelVisualSelectGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelVisualSelectGUI)
 public:
  static constexpr KxVector4 BASE_VECTOR = {0.0f, 0.0f, 0.0f, 1.0f};
  static constexpr u64 CURSOR_GROUPS = sAppUnit::MASK_PAUSE_GUI;

  uSubPanelVisualSelectGUI() = default;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  uSpiritVisualCursorGUI* getCursorGUI() const { return mpCursorGUI.get(); }

  cRoutineCtrl<uSubPanelVisualSelectGUI> mRoutine;
  KxVector4 mVector = BASE_VECTOR;
  cGUIVariable* mpVar1 = nullptr;
  cGUIInstance* mpInst4 = nullptr;
  cUnitRef<uSpiritVisualCursorGUI> mpCursorGUI;
};
