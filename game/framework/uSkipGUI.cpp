/*
 * Runs the skip prompt as a small state machine. setup() finds the guide animation, fills in its
 * text and starts the hidden routine; move() then drives whichever routine setRoutine() chose.
 * Both routines step through mRno and report the result in mDecided.
 */
#include "game/framework/uSkipGUI.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(uSkipGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSkipGUI);

namespace {
constexpr u32 PRIORITY_MANUAL = 0x7FFFFFF, PRIORITY = 0xFFFFF;
constexpr u32 GUIDE_DRAW_PASS = 2;
}  // namespace

void uSkipGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(isManual3DPriority() ? PRIORITY_MANUAL : PRIORITY);
  mpInstGuide = kxCast<cGUIInstAnimation>(getInstance(u32(GUIDE_INSTANCE)));
  if (mpInstGuide) mpInstGuide->setDrawPass(GUIDE_DRAW_PASS);

  char path[sGUI::PATH_SIZE];
  // The default path is copied first, so path holds a usable name even when there is no sGUI to
  // put the language in.
  std::strcpy(path, MESSAGE_PATH);
  if (const sGUI* gui = sGUI::get()) gui->replaceLanguagePath(path, MESSAGE_PATH, 0);
  sResource* manager = sResource::get();
  auto* file = manager ? static_cast<rGUIMessage*>(manager->requestResource(&rGUIMessage::DTI, path,
                                                                              sResource::REQUEST_NOW))
                       : nullptr;
  if (!file) {
    // Missing data: the guide goes on without its text.
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::setup() Couldn't be created message resource.\npath=%s\n",
                      getDTI()->getName(), path);
  } else {
    if (auto* text = getObject<cGUIObjMessage>(mpInstGuide, TEXT_OBJECT)) {
      const char* message = file->getMessage(TEXT_MESSAGE);
      if (!message) message = "";
      text->setMessage(message, u32(std::strlen(message)));
    }
    manager->releaseResource(file);
  }
  setRoutine(false);
  mRno = 0;
}

void uSkipGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uSkipGUI::playGuide(u32 sequence) {
  if (mpInstGuide) mpInstGuide->setSequenceId(s32(sequence));
}

// A touch trigger or the pad's press button counts. A missing touch or pad system counts as no
// press.
bool uSkipGUI::isNewPress() {
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr;
  if (t && t->mTrigger == 1) return true;
  sAppPad* pad = kxCast<sAppPad>(sPad::get());
  return pad && pad->getTable(0).isTrigger(PAD_PRESS);
}

// Acts once: state 0 hides the guide and moves to 1, and later runs return at the top until mRno
// is 0 again.
void uSkipGUI::routineHide() {
  if (mRno != 0) return;
  playGuide(SEQ_HIDDEN);
  mDecided = false;
  mRno = 1;
}

// Each run handles one state, so the press that leads from 1 to 2 is not taken by state 3 as the
// second press. A timeout goes 3, 4, 0, and state 0 clears mTimer for the next showing.
void uSkipGUI::routineActive() {
  switch (mRno) {
    case 0:
      playGuide(SEQ_HIDDEN);
      mTimer = 0.0f;
      mDecided = false;
      mRno = 1;
      break;
    case 1:
      if (isNewPress()) mRno = 2;
      break;
    case 2:
      playGuide(SEQ_SHOW);
      mRno = 3;
      break;
    case 3:
      // The press is tested before the timer, so a press in the run where time would end still
      // decides the skip.
      if (isNewPress()) {
        mRno = 5;
        break;
      }
      mTimer += getDeltaTime();
      if (mTimer >= SHOW_TIME) mRno = 4;
      break;
    case 4:
      playGuide(SEQ_HIDDEN);
      mRno = 0;
      break;
    case 5:
      // There is no way out of this state from inside: mDecided stays true until a routine runs
      // its state 0 again.
      mDecided = true;
      break;
    default:
      break;
  }
}
