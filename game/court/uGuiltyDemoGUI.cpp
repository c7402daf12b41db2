#include "game/court/uGuiltyDemoGUI.h"

KX_DEFINE_DTI(uGuiltyDemoGUI, uDemoGUI, 0);

void uGuiltyDemoGUI::request(bool detachAtEnd) {
  loadScheduler(timelinePath(), true);
  play();
  setStep(detachAtEnd ? 1 : 2);
}

void uGuiltyDemoGUI::move() {
  uDemoGUI::move();
  const u32 step = getStep();
  if (step == 0) return;
  if (getSubStep() == 0) {
    setStep(step, 1);
    return;
  }
  if (!isTimelineEnd()) return;
  if (step == 1) setScheduler(nullptr);
  setStep(0);
}

void uGuiltyDemoGUI::stop() {
  setScheduler(nullptr);
  setStep(0);
}
