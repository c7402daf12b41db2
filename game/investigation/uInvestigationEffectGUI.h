#pragma once
// The decide effect: a one-shot animation played at the cursor. Its flow
// runs from the start on each play and stops itself at the rest sequence.
#include "game/framework/uAppGUI.h"

class uInvestigationEffectGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationEffectGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\35_sce2event\\effect";
  static constexpr u32 FLOW_REST = 2;
  static constexpr s32 SE_KIND = 2, SE_NO = 19;

  uInvestigationEffectGUI() : uAppGUI(LAYOUT) {}

  void setup() override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  void setPosition(f32 x, f32 y) {
    mPos.x = x;
    mPos.y = y;
  }
  void play();
  bool isPlaying() const { return isPlay(); }
};
