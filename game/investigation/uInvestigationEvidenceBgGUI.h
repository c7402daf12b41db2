#pragma once
// The two background layers behind the evidence in the evidence modes: the
// holder is a plain unit that makes both layers and shows or hides them.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppUnit.h"

class cGUIInstAnimation;

// One background layer: appears, stays, disappears and then hides itself.
class uInvestigationEvidenceBgGUIImpl : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationEvidenceBgGUIImpl)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_evidence_bg";
  static constexpr s32 INSTANCE = 3;
  enum : s32 { SEQ_STEADY = 1, SEQ_APPEAR = 2, SEQ_DISAPPEAR = 3 };

  uInvestigationEvidenceBgGUIImpl() : uAppGUI(LAYOUT) {}

  void setup() override;
  void move() override;

  void appear();
  void disappear() { play(SEQ_DISAPPEAR); }
  // The instance's sequence, -1 without it.
  s32 getSequence() const;

  cGUIInstAnimation* mpInstance = nullptr;

 private:
  void play(s32 sequence);
};

class uInvestigationEvidenceBgGUI : public uAppUnit {
  KX_DECLARE_DTI(uInvestigationEvidenceBgGUI)
 public:
  static constexpr u32 LAYER_NUM = 2;

  uInvestigationEvidenceBgGUI();
  ~uInvestigationEvidenceBgGUI() override;

  void kill() override;

  using uAppUnit::isShown;
  void show(u32 layer);
  void hide(u32 layer);
  bool isShown(u32 layer) const;
  uInvestigationEvidenceBgGUIImpl* getLayer(u32 layer) const { return layer < LAYER_NUM ? mLayer[layer].get() : nullptr; }

  cUnitRef<uInvestigationEvidenceBgGUIImpl> mLayer[LAYER_NUM];

 private:
  void killLayers();
};
