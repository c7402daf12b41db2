#include "game/court/uCourtFileGUIThumbnailSub.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uThumbnailSub, "uCourtFileGUI::uThumbnailSub", uAppGUI, 0);

void uCourtFileGUI::uThumbnailSub::setup() {
  uAppGUI::setup();
  setDrawView(1u << 2);
  setPriority(220);
}
