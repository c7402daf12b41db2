#pragma once
// The common base of the touch sub panels: a routine number the panel steps
// through its show, wait and hide routines, the controller that owns it, and
// the busy test the controller waits on before it completes a state change.
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class uSubPanelCtrlGUI;

class uSubPanelBaseGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelBaseGUI)
 public:
  uSubPanelBaseGUI() = default;
  // The path is loaded at setup; the owner is not owned (it outlives us).
  uSubPanelBaseGUI(uSubPanelCtrlGUI* owner, const char* guiPath) : mpOwner(owner) { setGUIPath(guiPath); }
  ~uSubPanelBaseGUI() override = default;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;

  // 0 and 1 rest; anything above runs a routine.
  virtual bool isBusy() const { return mRoutineNo > 1; }
  // The routine number's 32-bit slot of a save record; taken back as saved.
  void getRoutineNo(cSaveBlock& out, u32 offset) const { out.putS32(offset, mRoutineNo); }
  void setRoutineNo(const cSaveBlockView& in, u32 offset) { mRoutineNo = in.getS32(offset); }
  // Input is refused between a button decision and the change it causes.
  bool isOwnerIdle() const;

  s32 mRoutineNo = 0;
  uSubPanelCtrlGUI* mpOwner = nullptr;
};
