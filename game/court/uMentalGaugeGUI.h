#pragma once
// The life gauge: five segments of 20 life points over the courtroom.
// Not yet: its layout and segment pictures; here it is shown or hidden (and
// hidden from outside over that), its preview of a coming loss, the pending
// damage it keeps, the damage step with its sound and vibration, and two
// busy marks: one while it comes in or goes out, one while damage plays.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  // Frames the gauge takes to come in or go out.
  static constexpr f32 MOVE_FRAMES = 3.0f;
  // Frames the damage plays on the segments.
  static constexpr f32 DAMAGE_FRAMES = 8.0f;
  static constexpr s32 LIFE_MAX = 100;
  static constexpr s32 SEGMENT_LIFE = 20;
  static constexpr s32 SE_KIND_DAMAGE = 0, SE_NO_DAMAGE = 16;

  uMentalGaugeGUI() = default;

  void move() override;
  void appear();
  void disappear();
  // Shown at once, without the appear animation.
  void setForceIn();
  bool isShown() const { return mShown; }
  // Hidden from outside (a shout over it) whatever its own state.
  void setVisibleEx(bool on) { mVisibleEx = on; }
  bool isVisibleEx() const { return mVisibleEx; }
  bool isVisible() const { return mShown && mVisibleEx; }
  bool isBusy() const { return mBusyTime > 0.0f; }
  bool isDamageBusy() const { return mDamageTime > 0.0f; }
  void setPreview(s32 value) { mPreviewValue = value; }
  void setPreviewAnime(bool on) { mPreviewAnime = on; }

  // The pending damage off the scenario's life, never below 0, with its
  // sound and a vibration; the gauge is then marked for the refresh.
  void applyDamage();
  // The segments again from the life; a marked damage is cleared.
  void refresh();
  void resetDamageDisp() {
    mDamageTime = 0.0f;
    mDamageMark = false;
  }
  static s32 segmentsOf(s32 life);

  bool mShown = false;
  bool mVisibleEx = true;
  f32 mBusyTime = 0.0f;
  f32 mDamageTime = 0.0f;
  bool mDamageMark = false;
  s32 mSegment = 5;
  s32 mPreviewValue = 0;
  bool mPreviewAnime = false;
  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  // The damage the next damage step takes from the life, in life points.
  void setDamage(u32 damage) { mDamage = damage; }

  u32 mDamage = 0;
};
