#include <cstdio>

#include "game/script/sScenario.h"
#include "game/script/uPreSetScript.h"

bool sScenario::runPresetScript() {
  char name[32];
  std::snprintf(name, sizeof name, "sce%02u_preset", mScenarioNo);
  // Outside the unit system: never added to the unit hub, never drawn.
  auto* script = new uPreSetScript;
  const bool ran = script->run(name);
  delete script;
  return ran;
}
