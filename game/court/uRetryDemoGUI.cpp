/*
 * Loads and plays a timeline on request, then keeps its step nonzero until move() sees the
 * timeline end.
 */
#include "game/court/uRetryDemoGUI.h"

KX_DEFINE_DTI(uRetryDemoGUI, uDemoGUI, 0);

void uRetryDemoGUI::request() {
  loadScheduler(timelinePath(), false);
  play();
  setStep(1);
}

void uRetryDemoGUI::move() {
  uDemoGUI::move();
  if (getStep() == 0) return;
  if (getSubStep() == 0) {
    setStep(getStep(), 1);
    return;
  }
  if (!isTimelineEnd()) return;
  setScheduler(nullptr);
  setStep(0);
}
