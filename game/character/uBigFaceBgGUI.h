#pragma once
// The picture behind close-up faces: shown only in frames in which the
// scene's layout is on one of its two close-up cameras, with an animation of
// its own for each, and one object tinted with the background fader's
// colour.
#include "game/framework/uAppGUI.h"

class uBigFaceBgGUI : public uAppGUI {
  KX_DECLARE_DTI(uBigFaceBgGUI)
 public:
  static constexpr const char* GUI_PATH = "UI\\1_ig\\15_bigface\\bigface_bg";
  static constexpr u32 INSTANCE_FRAME = 3;
  static constexpr u32 INSTANCE_PICTURE = 2;
  static constexpr s32 OBJECT_TINTED = 253;
  static constexpr s32 SEQUENCE_CAMERA_47 = 1000004;
  static constexpr s32 SEQUENCE_CAMERA_48 = 1000005;

  uBigFaceBgGUI() : uAppGUI(GUI_PATH) {}

  void setup() override;
  // The animation pass, then shown or hidden by the layout's camera.
  void moveThird() override;

  cGUIInstAnimation* getPicture() const { return mpInstPicture; }
  cGUIObject* getTinted() const { return mpObjTinted; }

 private:
  cGUIInstAnimation* mpInstPicture = nullptr;
  cGUIObject* mpObjTinted = nullptr;
};
