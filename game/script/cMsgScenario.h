#pragma once
// What the message units (input, window, name tag, next icon, caption,
// backlog) and the sub panel read of the scenario, its active script player
// and the camera layout. The scenario system does not carry these fields
// yet; until it does they are kept here under the scenario's own names, so
// that moving them over is one change in one place. Game thread only.
#include "engine/core/KxTypes.h"
#include "engine/framework/cUnitRef.h"

class uMsgInput;

class cMsgScenario {
 public:
  // mSceFlag bits the message units test.
  enum : u32 { SCE_FLAG_TESTIMONY = 0x1, SCE_FLAG_BACKLOG = 0x20, SCE_FLAG_NO_SKIP = 0x200000 };
  // Bits of the active player's mFlag[0].
  enum : u32 { PLAYER_FLAG_PAGE_END = 1u << 2, PLAYER_FLAG_TWO_SPEAKER = 1u << 20 };

  static cMsgScenario& get();
  void reset();

  s32 mState = 0;  // 1 while the scenario runs
  u32 mSceFlag = 0;
  u32 mSceFlag2 = 0;
  s32 mSkipMode = 0;
  s32 mStatementCount = 0;  // counted statements of the testimony
  s32 mStatementPos = 0;    // the current one's place among them
  s32 mConsultHintState = 0;
  bool mPlayerActive = false;  // a script player runs
  u32 mPlayerFlag0 = 0;        // the active player's mFlag[0]
  s32 mDisplayLayout = 0;      // the camera system's display layout
  cUnitRef<uMsgInput> mMsgInput;  // the scenario's message input
};
