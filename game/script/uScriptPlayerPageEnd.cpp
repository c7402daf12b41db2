// The page-end commands and the routines that end a page.
#include "game/script/uScriptPlayer.h"

void uScriptPlayer::installPageEndCommands() {}
