#include "game/menu/uIOSExtraGalleryGUI.h"

KX_DEFINE_DTI(uIOSExtraGalleryGUI, uAppGUI, 0);
