#pragma once
// Runs one script: text, command tags and their waits.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uScriptPlayer : public uAppGUI {
  KX_DECLARE_DTI(uScriptPlayer)
 public:
  uScriptPlayer() = default;
  explicit uScriptPlayer(s32 playerId) : mPlayerId(playerId) {}

  s32 mPlayerId = 0;  // 0 runs sub-scripts, 1 the main script
};
