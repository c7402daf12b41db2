#include "game/script/uThumbnailGUI.h"

KX_DEFINE_DTI(uThumbnailGUI, uAppGUI, 0);
