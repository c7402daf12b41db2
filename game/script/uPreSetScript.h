#pragma once
// Runs a scenario's preset script: its tags are executed while its text is
// analysed, never shown.
// Not yet: the run and the preset command table; a command reaches
// `runCommand`, which does nothing here.
#include "game/framework/uAppGUI.h"

struct cScriptCommand;

class uPreSetScript : public uAppGUI {
  KX_DECLARE_DTI(uPreSetScript)
 public:
  uPreSetScript() = default;

  // One preset command, as the game's tag hook read it.
  virtual void runCommand(const cScriptCommand& command) { (void)command; }
};
