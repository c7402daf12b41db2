#pragma once
// The life gauge.
// Not yet: its layout, segments and damage; here it is shown or hidden, its
// preview of a coming loss, and a busy mark that holds while it appears or
// disappears.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  // Frames the gauge takes to come in or go out.
  static constexpr f32 MOVE_FRAMES = 3.0f;

  uMentalGaugeGUI() = default;

  void move() override;
  void appear();
  void disappear();
  bool isShown() const { return mShown; }
  bool isBusy() const { return mBusyTime > 0.0f; }
  void setPreview(s32 value) { mPreviewValue = value; }
  void setPreviewAnime(bool on) { mPreviewAnime = on; }

  bool mShown = false;
  f32 mBusyTime = 0.0f;
  s32 mPreviewValue = 0;
  bool mPreviewAnime = false;
  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

};
