#include "game/court/uSubPanelBaseGUI.h"

#include "engine/core/KxPropertyList.h"
#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI(uSubPanelBaseGUI, uAppGUI, 0);

void uSubPanelBaseGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mRoutineNo", this, &mRoutineNo);
  uAppGUI::registerProperties(list);
}

void uSubPanelBaseGUI::setup() {
  uAppGUI::setup();
  // The panels live on the sub display's view whatever the resource set.
  setDrawView(4);
}

bool uSubPanelBaseGUI::isOwnerIdle() const { return !mpOwner || !mpOwner->mIsDecided; }
