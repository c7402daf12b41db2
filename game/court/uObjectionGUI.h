#pragma once
// The objection call-out over the courtroom.
// Not yet: its layout, pictures and voices; here a shout plays for a fixed
// time.
#include "game/framework/uAppGUI.h"

class uObjectionGUI : public uAppGUI {
  KX_DECLARE_DTI(uObjectionGUI)
 public:
  static constexpr f32 SHOUT_FRAMES = 6.0f;

  uObjectionGUI() = default;

  void move() override;
  // Starts the shout bubble of a kind for a speaker.
  void request(s32 kind, s32 speaker, s32 mode);
  bool isPlaying() const { return mTime > 0.0f; }

  s32 mKind = -1;
  s32 mSpeaker = 0;
  u32 mRequestCount = 0;
  f32 mTime = 0.0f;
};
