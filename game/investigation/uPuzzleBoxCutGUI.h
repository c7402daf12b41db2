#pragma once
// The picture cut (a fixed illustration) the player can call up during the
// puzzle box; the box creates it and kills it when the player closes it.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uPuzzleBoxCutGUI : public uAppGUI {
  KX_DECLARE_DTI(uPuzzleBoxCutGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\2_doc\\22_evtcut\\evtcut";
  static constexpr const char* TEXTURE_PATH = "UI\\2_doc\\22_evtcut\\tex\\event4_02_0_jpn_BM_HQ_NOMIP";
  static constexpr u32 TEXTURE_ENTRY = 19;
  enum : s32 { INST_PICTURE = 2, INST_PASS = 3 };
  static constexpr s32 SEQ_PICTURE = 1000004;

  uPuzzleBoxCutGUI() { setGUIPath(LAYOUT_PATH); }

  void setup() override;
  void move() override;

 private:
  friend class cRoutineCtrl<uPuzzleBoxCutGUI>;
  void routineIdle() {}

  cRoutineCtrl<uPuzzleBoxCutGUI> mRoutine;
};
