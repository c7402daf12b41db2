/*
 * Plays one of three timelines and counts as finished on event 0 or at the timeline's end,
 * whichever comes first.
 */
#include "game/court/uExamineDemoGUI.h"

#include "game/framework/sAppFlag.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uExamineDemoGUI, uDemoGUI, 0);

const char* uExamineDemoGUI::timelinePath() {
  // A background other than 0 wins over the system flag, which is asked on background 0 alone.
  if (getBackgroundNo() != 0) return "scene\\event\\event9220\\event9220_jpn";
  if (sAppFlag::isSystemFlag(SYS_FLAG_VARIANT)) return "scene\\event\\event9227\\event9227_jpn";
  return "scene\\demo\\demo007_jpn";
}

void uExamineDemoGUI::request(uScriptPlayer* player) {
  mFinished = false;
  mpPlayer = player;
  loadScheduler(timelinePath(), true);
  setStep(1);
}

void uExamineDemoGUI::move() {
  uDemoGUI::move();
  // A flag left from an earlier timeline is dropped once the new one runs.
  if (getStep() == 1 && getSubStep() == 0) {
    mFinished = false;
    setStep(1, 1);
  }
}

void uExamineDemoGUI::onTimelineEvent(s32 value) {
  if (value == 0) mFinished = true;
}
