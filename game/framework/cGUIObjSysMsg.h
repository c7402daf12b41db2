#pragma once
// The typed text of the system message window: the info tag elements its
// typing reaches go to the window.
#include "engine/gui/cGUIObjText.h"

class uSysMsgGUI;

class cGUIObjSysMsg : public cGUIObjText {
  KX_DECLARE_DTI(cGUIObjSysMsg)
 public:
  cGUIObjSysMsg() = default;

  using cGUIObjText::setOwner;
  // The window that handles the text commands (not the GUI unit of the tree).
  void setOwner(uSysMsgGUI* window) { mpSysMsg = window; }
  uSysMsgGUI* getSysMsgOwner() const { return mpSysMsg; }

  void onUserElement(void* userData) override;

 private:
  uSysMsgGUI* mpSysMsg = nullptr;
};
