#include "game/menu/uLoadingIconGUI.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(uLoadingIconGUI, uAppGUI, 0);

namespace {
constexpr u32 PRIORITY_MANUAL = 0x7FFFFFF, PRIORITY = 0xFFFFF;
constexpr u32 ICON_DRAW_PASS = 2;
// Every step waits on something within a few hand-overs; the bound only
// keeps a frame finite.
constexpr int MAX_STEPS_PER_FRAME = 8;
}  // namespace

void uLoadingIconGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpInstLoad", this, &mpInstLoad);
  list->addField<KX_PROP_BOOL>("mNowLoading", this, &mNowLoading);
}

void uLoadingIconGUI::setup() {
  uAppGUI::setup();
  mpInstLoad = kxCast<cGUIInstAnimation>(getInstance(u32(ICON_INSTANCE)));
  if (mpInstLoad) {
    mpInstLoad->setVisible(false);
    mpInstLoad->setDrawPass(ICON_DRAW_PASS);
  } else {
    // Without its layout the icon stays inert; requests still come and go.
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getInstance() cGUIInstAnimation is null.\nid=%d\n", ICON_INSTANCE);
  }
  setDrawView(DRAW_VIEW_OVERLAY);
  setPriority(isManual3DPriority() ? PRIORITY_MANUAL : PRIORITY);
  setState(STATE_HIDDEN);
}

void uLoadingIconGUI::requestShow(bool delay) {
  if (sAppFlag::isSystemFlag(SYS_FLAG_NO_ICON)) return;
  mNowLoading = true;
  mDelay = delay;
}

void uLoadingIconGUI::requestHide(u32 keep) {
  mNowLoading = false;
  if (keep & HIDE_LATER) return;
  setIconVisible(false);
  setState(STATE_HIDDEN);
}

void uLoadingIconGUI::playIcon(u32 sequence) {
  if (!mpInstLoad) return;
  if (mpInstLoad->getSequenceId() == s32(sequence))
    mpInstLoad->resetFrame();  // cut short earlier: from its start again
  else
    mpInstLoad->setSequenceId(s32(sequence));
}

void uLoadingIconGUI::move() {
  uAppGUI::move();
  // A step that is done hands on to the next in the same frame, so that a
  // request without delay shows the icon on the next frame.
  for (int i = 0; i < MAX_STEPS_PER_FRAME && runStep(); ++i) {
  }
}

bool uLoadingIconGUI::runStep() {
  switch (getState()) {
    case STATE_HIDDEN:
      if (getStep() == 0) {
        if (!mNowLoading) return false;
        mTimer = 0.0f;
        nextStep();
        return true;
      }
      if (mDelay) {
        // A request withdrawn during the delay still shows the icon.
        mTimer += getDeltaTime();
        if (mTimer < DELAY_FRAMES) return false;
      }
      setState(STATE_SHOWING);
      return true;
    case STATE_SHOWING:
      switch (getStep()) {
        case 0:
          playIcon(SEQ_OPEN);
          setIconVisible(true);
          nextStep();
          return true;
        case 1:
          if (!isIconEnd()) return false;
          playIcon(SEQ_LOOP);
          setIconVisible(true);
          nextStep();
          return true;
        case 2:
          if (mNowLoading) return false;
          mTimer = 0.0f;
          nextStep();
          return false;  // the linger counts from the next frame
        default:
          if (mTimer < LINGER_FRAMES) {
            if (mNowLoading) {
              setStep(2);
              return false;
            }
            mTimer += 1.0f;
            return false;
          }
          setState(STATE_HIDING);
          return true;
      }
    case STATE_HIDING:
      if (getStep() == 0) {
        playIcon(SEQ_CLOSE);
        nextStep();
        return true;
      }
      if (!isIconEnd()) return false;
      setIconVisible(false);
      setState(STATE_HIDDEN);
      return true;
    default:
      return false;
  }
}
