#include "game/investigation/uPuzzleBoxCutGUI.h"

KX_DEFINE_DTI(uPuzzleBoxCutGUI, uAppGUI, 0);
