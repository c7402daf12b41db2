/*
 * Runs the court entrance as a chain of sub steps under step 1. request loads the timeline and
 * holds it; move then waits for the fader, starts playback, asks for the reveal, hides the sign
 * and waits for the end. The sign itself is started from outside that chain, by event 0 of the
 * timeline through onTimelineEvent. The second class shares the sign and the ending but goes
 * without the fade steps.
 */
#include "game/court/uCourtInDemoGUI.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFade.h"
#include "game/framework/uFader.h"

KX_DEFINE_DTI(uCourtInDemoGUI, uDemoGUI, 0);
KX_DEFINE_DTI(uMootCourtInDemoGUI, uCourtInDemoGUI, 0);

namespace {
const KxColor kBlack(0, 0, 0, 255);
constexpr f32 REVEAL_FRAMES = 2.0f;

// Null when there is no fade system; the entrance then neither waits for a fade nor asks for one.
uMasterFader* masterFaderM() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[0].get() : nullptr;
}
}  // namespace

void uCourtInDemoGUI::registerProperties(KxPropertyList* list) {
  uDemoGUI::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpInstAnim", this, &mpInstAnim, KX_PROP_NO_SAVE);
}

void uCourtInDemoGUI::setup() {
  uDemoGUI::setup();
  mpInstFrame = kxCast<cGUIInstNull>(getInstance(u32(FRAME_INSTANCE)));
  if (mpInstFrame) mpInstFrame->setDepthState(1);
  mpInstAnim = kxCast<cGUIInstAnimation>(getInstance(u32(SIGN_INSTANCE)));
}

void uCourtInDemoGUI::request(s32 kind) {
  mKind = kind;
  loadScheduler(timelinePath(), false);
  // Held at frame 0 until the fade is over: the entrance starts revealed.
  if (uScheduler* player = getScheduler()) {
    // Loading leaves the player unpaused and moved once, so the pause and the return to frame 0
    // must come after it.
    player->setPause(true);
    player->setFrame(0);
  }
  setStep(1);
}

void uCourtInDemoGUI::hideSign() {
  if (!mpInstAnim) return;
  mpInstAnim->setVisible(false);
  // isSignOver reads the play state: a stopped sign counts as over until event 0 starts it.
  mpInstAnim->setPlay(false);
}

bool uCourtInDemoGUI::isSignOver() const {
  if (!isTimelineEnd()) return false;
  // A sign that never started (no layout, or no event in the timeline)
  // holds nothing up.
  return !mpInstAnim || !mpInstAnim->isPlay() || mpInstAnim->isAnimationEnd();
}

void uCourtInDemoGUI::finish() {
  // The timeline is detached before kill, which drops the player; step 0 makes isBusy false.
  setScheduler(nullptr);
  setStep(0);
  kill();
}

void uCourtInDemoGUI::move() {
  uDemoGUI::move();
  if (getStep() != 1) return;
  switch (getSubStep()) {
    case 0: {
      const uMasterFader* fader = masterFaderM();
      if (fader && fader->isBusy()) return;
      play();
      if (mpInstFrame) mpInstFrame->setVisible(false);
      setStep(1, 1);
      return;
    }
    case 1:
      if (uMasterFader* fader = masterFaderM()) fader->request(kBlack, 1.0f, 0.0f, REVEAL_FRAMES);
      setStep(1, 2);
      return;
    case 2:
      // Event 0 has to come after this sub step, since a sign shown earlier is hidden again here.
      hideSign();
      setStep(1, 3);
      return;
    case 3:
      if (isSignOver()) finish();
      return;
    default:
      return;
  }
}

void uCourtInDemoGUI::onTimelineEvent(s32 value) {
  if (value != 0) return;
  if (mpInstFrame) mpInstFrame->setVisible(true);
  if (!mpInstAnim) return;
  mpInstAnim->setVisible(true);
  mpInstAnim->setPlay(true);
  // Kind 1 gives sequence 1000004 on a listed background and 1000001 on others.
  mpInstAnim->setSequenceId((isListedBg() ? SIGN_SEQUENCE_LISTED : SIGN_SEQUENCE) + mKind);
  mpInstAnim->setFrame(true, 0.0f);
}

void uMootCourtInDemoGUI::move() {
  // Calls the base demo's move directly, passing over the parent's sub steps and their fades.
  uDemoGUI::move();
  if (getStep() != 1) return;
  if (getSubStep() == 0) {
    hideSign();
    // Binds the controls the player holds by now, including those that joined after the player was
    // handed over.
    bindSceneCtrls();
    setStep(1, 1);
    return;
  }
  if (isSignOver()) finish();
}

void uMootCourtInDemoGUI::onTimelineEvent(s32 value) {
  if (value != 0 || !mpInstAnim) return;
  mpInstAnim->setVisible(true);
  mpInstAnim->setPlay(true);
  mpInstAnim->setSequenceId(SIGN_SEQUENCE);
  mpInstAnim->setFrame(true, 0.0f);
}
