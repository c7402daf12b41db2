#include "game/script/cMsgScenario.h"

cMsgScenario& cMsgScenario::get() {
  static cMsgScenario state;
  return state;
}
