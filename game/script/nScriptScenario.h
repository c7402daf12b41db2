#pragma once
// What the script player reads and asks of the scenario, the sound layer and
// the units around it, in one place. Without a scenario (a player on its
// own) a stand-in holds the scenario state and the players are found among
// the units by number.
#include "engine/core/KxTypes.h"

class uScriptPlayer;
class uMsgInput;

namespace nScriptScenario {

// mSceFlag bits the player tests.
enum : u32 {
  SCE_FLAG_DECISION = 0x2,
  SCE_FLAG_CHAPTER_START = 0x4,
  SCE_FLAG_PRESENT = 0x8,
  SCE_FLAG_BACKLOG = 0x20,
  SCE_FLAG_TWO_SPEAKER_SE = 0x80000,
  SCE_FLAG_NO_SKIP = 0x200000,
  SCE_FLAG_TALK_MUTE = 0x400000,
  SCE_FLAG_NO_TALK = 0x4000000,
};

// The scenario state the player reads: the scenario's fields, or the
// stand-in's while there is no scenario.
u32 getSceFlag();
void setSceFlag(u32 flag);
s32 getState();
void setState(s32 state);
s32 getSkipMode();
void setSkipMode(s32 mode);
s32 getTalkSeVariant();
void setTalkSeVariant(s32 variant);

const char* getScriptInfo(u32 type, u32 index);
bool getStoredScript(s32 (&script)[3]);
bool getStatementLabel(u32 statement, s32* label);

// The players by number and the active one: the first running player in the
// order 0, 1; -1 when none runs.
void addPlayer(uScriptPlayer* player);
void removePlayer(uScriptPlayer* player);
uScriptPlayer* getScriptPlayer(u32 n);
s32 getActivePlayerNo();
uMsgInput* getMsgInput();

// The scene jump: the scenario archives again when the scenario changes,
// then the new position and the main script; a target the script tables
// do not hold is refused.
void jumpScene(u32 scenarioNo, u32 sceneNo);
// Out of the scenario through the start-up check to the title.
void returnToTitle();
// The current position again through the pre-jump screen, with start kind
// 3 (scene) or 4 (retry, keeping the scene's snapshot).
void restart(u32 startKind);

void playSe(s32 kind, s32 no);
bool isPlayingSe(s32 kind, s32 no);
bool isHeadphones();
void setBgmScriptVolume(u32 volume, u32 milliseconds);
bool isMentalGaugeBusy();
void createLineEffect(uScriptPlayer* player, u32 position);

// What the message units (input, window, name tag, next icon, caption,
// backlog) and the sub panel read besides: the second flag word, the
// testimony's counted statements and the current one's place among them,
// the consult hint (each 0 without a scenario), the backlog's bit of the
// flag word above, and the camera system's display layout.
u32 getSceFlag2();
s32 getStatementCount();
s32 getStatementPos();
s32 getConsultHintState();
// The active player's flag word (0 when none runs); false when none runs.
bool getActivePlayerFlag(u32* flag);
bool isBacklogOpen();
void setBacklogOpen(bool on);
s32 getDisplayLayout();

}  // namespace nScriptScenario
