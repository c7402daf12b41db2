/*
 * Supplies the DTI definition for aQuietGameScreen, which derives from aAppArea.
 */
#include "tests/support/QuietGameScreen.h"

KX_DEFINE_DTI(aQuietGameScreen, aAppArea, 0);
