#pragma once
// Runs one script: text, command tags and their waits.
// Not yet: its layout and behaviour.
#include <atomic>

#include "game/framework/uAppGUI.h"

class uScriptPlayer : public uAppGUI {
  KX_DECLARE_DTI(uScriptPlayer)
 public:
  uScriptPlayer() = default;
  explicit uScriptPlayer(s32 playerId) : mPlayerId(playerId) {}

  enum : u32 { FLAG_RUN = 1u << 0, FLAG_OPERABLE = 1u << 2 };
  // The flag word as the scenario reads it: whole, in one atomic load.
  u32 loadFlag() const { return std::atomic_ref<u32>(const_cast<u32&>(mFlag[0])).load(std::memory_order_acquire); }
  void storeFlag(u32 flag) { std::atomic_ref<u32>(mFlag[0]).store(flag, std::memory_order_release); }
  bool isRunning() const { return loadFlag() & FLAG_RUN; }

  s32 mPlayerId = 0;  // 0 runs sub-scripts, 1 the main script
  alignas(std::atomic_ref<u32>::required_alignment) u32 mFlag[1] = {};
};
