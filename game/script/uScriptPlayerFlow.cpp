// The flow and branch commands.
#include "game/script/uScriptPlayer.h"

void uScriptPlayer::installFlowCommands() {}
