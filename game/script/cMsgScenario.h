#pragma once
// What the message units (input, window, name tag, next icon, caption,
// backlog) and the sub panel read of the scenario system, its active script
// player and the camera layout, each answering its empty value while the
// system is absent. Game thread only.
#include "engine/core/KxTypes.h"

class uMsgInput;

class cMsgScenario {
 public:
  // Bits of the active player's flag word.
  enum : u32 { PLAYER_FLAG_PAGE_END = 1u << 2, PLAYER_FLAG_TWO_SPEAKER = 1u << 20 };

  static s32 state();
  static u32 sceFlag();
  static u32 sceFlag2();
  static s32 skipMode();
  static s32 statementCount();
  static s32 statementPos();
  static s32 consultHintState();
  // The active player's flag word; false when no player runs.
  static bool activePlayerFlag(u32* flag);
  static bool isBacklogOpen();
  // The camera system's display layout.
  static s32 displayLayout();
  static uMsgInput* msgInput();
  // The backlog's bit of the scenario's flag word.
  static void setBacklogOpen(bool on);
};
