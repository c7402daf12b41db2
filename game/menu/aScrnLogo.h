#pragma once
// The logo screen, between the start-up check and the title: it fades in
// from black, holds the maker's logo, fades out and switches to the title.
// Once the hold has run for a while a touch cuts it short, and a tap during
// the closing fade finishes that at once.
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"
#include "game/menu/uDrologoGUI.h"

class aScrnLogo : public aAppArea {
  KX_DECLARE_DTI(aScrnLogo)
 public:
  // mRno.
  enum : u32 { STATE_FADE_IN = 0, STATE_SHOW = 6, STATE_HOLD = 7, STATE_FADE_OUT = 8, STATE_LEAVE = 9 };
  static constexpr f32 FADE_FRAMES = 30.0f;
  static constexpr f32 HOLD_FRAMES = 90.0f;
  static constexpr const char* ARCHIVE_PATH = "archive\\logo_jpn";
  // The pad's entry that stands for a touch.
  static constexpr u32 PAD_ENTRY_TOUCH = 14;

  aScrnLogo() = default;
  // The logo goes with the screen.
  ~aScrnLogo() override;

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override {}

  uDrologoGUI* getLogo() const { return mpLogo.get(); }

 private:
  cUnitRef<uDrologoGUI> mpLogo;
};
