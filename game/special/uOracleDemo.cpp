/*
 * Drops the end flag before loading, so a replay starts unfinished.
 */
#include "game/special/uOracleDemo.h"

KX_DEFINE_DTI(uOracleDemo, uDemoGUI, 0);

void uOracleDemo::start() {
  mEnd = false;
  loadScheduler(TIMELINE_PATH, true);
}
