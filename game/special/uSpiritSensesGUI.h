#pragma once
// Spirit vision's sense icons of one kind ("UI\3_mg\37_sp\" plus the kind's
// GUI name): up to sixteen icon instances "i_sense_%02u", each shown at the
// movie's frame, with up to four hit areas and a parameter object that says
// which sense the icon is. An icon without its root or parameter object is
// printed and never hits.
#include "engine/core/KxMath.h"
#include "game/framework/cAppObjUnit.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"
#include "game/special/cSenseTag.h"

class cGUIObjSenseParam;

// One sense icon of the senses GUI.
class cSpiritSenses : public cAppObjUnit {
  KX_DECLARE_DTI(cSpiritSenses)
 public:
  static constexpr u32 HIT_NUM = 4;
  cSpiritSenses() = default;
  cSpiritSenses(const cSpiritSenses&) = delete;
  cSpiritSenses& operator=(const cSpiritSenses&) = delete;

  cGUIInstAnimation* mpInstance = nullptr;
  cGUIObject* mpRoot = nullptr;
  cGUIObject* mpHit[HIT_NUM] = {};
  cGUIObjSenseParam* mpParam = nullptr;
};

class uSpiritSensesGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritSensesGUI)
 public:
  static constexpr const char* FOLDER = "UI\\3_mg\\37_sp\\";
  static constexpr u32 SENSE_NUM = 16;
  static constexpr u32 NO_KIND = 7;
  static constexpr u32 PRIORITY = 50;
  static constexpr u32 DRAW_VIEW = 4;

  uSpiritSensesGUI() = default;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void setup() override;                                   // slot 6
  void move() override;                                    // slot 9
  void moveThird() override;                               // slot 10

  void setKind(u32 kind) { mKind = kind; }
  u32 getKind() const { return mKind; }
  // The sequence to start after set-up; kept, not copied.
  void setLabel(const char* name) { mLabel = name; }
  void setFrame(f32 frame) { mFrame = frame; }
  f32 getFrame() const { return mFrame; }

  // The sense under a screen position as touches give it; NO_SENSE for none.
  cSenseTag::Data hitTest(const KxPoint& position) const;
  KxVector3 getSensePosition(u32 i) const;
  bool isHitVisible(u32 i, u32 j) const;
  const cSpiritSenses& getSense(u32 i) const { return mSense[i < SENSE_NUM ? i : 0]; }

 private:
  friend class cRoutineCtrl<uSpiritSensesGUI>;
  void moveNone() {}

  cRoutineCtrl<uSpiritSensesGUI> mRoutine;
  u32 mKind = NO_KIND;
  cSpiritSenses mSense[SENSE_NUM];
  f32 mFrame = 0.0f;
  const char* mLabel = nullptr;
  char mPath[64] = {};
};
