/*
 * Defines the type information of a class whose methods are inline.
 */
#include "game/menu/uIOSTitleTapScreenGUI.h"

KX_DEFINE_DTI(uIOSTitleTapScreenGUI, uAppGUI, 0);
