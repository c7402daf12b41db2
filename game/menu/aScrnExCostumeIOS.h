#pragma once
// The extras' costume screen: the costume chooser over the extras wallpaper,
// which here is drawn in the 3D view behind the chosen character. The screen
// plays its own BGM and goes back to the extras index once the chooser is
// done.
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"

class uIOSExtraCostumeGUI;

class aScrnExCostumeIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnExCostumeIOS)
 public:
  static constexpr const char* ARCHIVES[] = {"archive\\extra_jpn", "archive\\chr010_jpn", "archive\\chr011_jpn",
                                             "archive\\chr013_jpn", "archive\\BG_cmn_jpn"};
  static constexpr s32 BGM_NO = 47;
  static constexpr f32 FADE_FRAMES = 8.0f;
  static constexpr s32 CHANGE_PARAM = 3;
  enum : u32 { STATE_FADE_IN = 0, STATE_FADING = 1, STATE_CHOOSE = 2, STATE_LEAVE = 3 };

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override;

  u32 getState() const { return mRno; }
  uIOSExtraCostumeGUI* getGUI() const { return mpGUI.get(); }

 private:
  cUnitRef<uIOSExtraCostumeGUI> mpGUI;
  bool mUnlock[3] = {};
};
