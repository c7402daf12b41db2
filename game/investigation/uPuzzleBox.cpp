#include "game/investigation/uPuzzleBox.h"

KX_DEFINE_DTI(uPuzzleBox, uAppUnit, 0);
