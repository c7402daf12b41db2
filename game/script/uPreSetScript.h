#pragma once
// Runs a scenario's preset script: its tags are executed while its text is
// analysed, never shown, so that the holdings, flags and memo lists look as
// if the story had been played up to the chosen position. The unit lives
// outside the unit system for the length of one run.
#include "game/framework/uAppGUI.h"

struct cScriptCommand;
class cGUIInstText;
class rGUIMessage;

class uPreSetScript : public uAppGUI {
  KX_DECLARE_DTI(uPreSetScript)
 public:
  uPreSetScript() = default;
  ~uPreSetScript() override;

  // Message 0 of the named preset script through the text instance; false
  // when the script cannot be loaded (nothing has changed then).
  bool run(const char* scriptName);

  // One preset command, as the game's tag hook read it; the commands after
  // a 750 take effect only while the GUI system's condition holds.
  virtual void runCommand(const cScriptCommand& command);

  cGUIInstText* getText() const { return mpText; }

 private:
  cGUIInstText* mpText = nullptr;  // in the unit's instance tree
  rGUIMessage* mpMsgRes = nullptr;  // held during a run only
};
