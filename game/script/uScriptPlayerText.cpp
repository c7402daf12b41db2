// The message window and text commands.
#include "game/script/uScriptPlayer.h"

void uScriptPlayer::installTextCommands() {}
