/*
 * Picks a timeline, plays it for a script player and turns timeline event 0 into the finished
 * flag.
 */
#include "game/court/uTestimonyDemoGUI.h"

#include "game/framework/sAppFlag.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uTestimonyDemoGUI, uDemoGUI, 0);

const char* uTestimonyDemoGUI::timelinePath() {
  // The background wins over the flag, which is read only for background 0.
  if (getBackgroundNo() != 0) return "scene\\event\\event9210\\event9210_jpn";
  if (sAppFlag::isSystemFlag(SYS_FLAG_VARIANT)) return "scene\\event\\event9226\\event9226_jpn";
  return "scene\\demo\\demo002_jpn";
}

void uTestimonyDemoGUI::request(uScriptPlayer* player) {
  // Lowered first, so a finish left from an earlier request cannot end the new wait.
  mFinished = false;
  mpPlayer = player;
  loadScheduler(timelinePath(), true);
  setStep(1);
}

void uTestimonyDemoGUI::onTimelineEvent(s32 value) {
  if (value == 0) mFinished = true;
}
