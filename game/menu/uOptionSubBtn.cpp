/*
 * Runs a three-button choice as a chain of routines driven from move. setup builds the buttons and
 * hands over to routineWait, which holds until no live button is still animating. routineSelect
 * then takes the first pad press or touch, records its index in mChosenNo, and routineChosen
 * clears the routine once the decided look has ended. The buttons are held through unit
 * references, so each routine copes with one that is missing.
 */
#include "game/menu/uOptionSubBtn.h"

#include <cstdio>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uOptionSubBtn, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uOptionSubBtn);

namespace {

const char kMessagePath[] = "msg\\Option_jpn";

// Slot of the layout, caption message and decide sound of each button.
struct ButtonConfig {
  s32 slot, message, seKind, seNo;
};
constexpr ButtonConfig BUTTONS[uOptionSubBtn::BUTTON_NUM] = {{3, 10, 0, 2}, {5, 11, 0, 1}, {2, 12, 0, 1}};

bool padTrigger(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(button);
}

}  // namespace

uOptionSubBtn::~uOptionSubBtn() = default;

void uOptionSubBtn::setup() {
  sAppUnit* units = sAppUnit::get();
  rGUIMessage* messages = uAppGUI::requestMessage(kMessagePath);
  for (s32 i = 0; i < BUTTON_NUM; ++i) {
    const ButtonConfig& c = BUTTONS[i];
    const char* text = messages ? messages->getMessage(c.message) : nullptr;
    std::snprintf(mCaption[i], MESSAGE_CHARS, "%s", text ? text : "");
    auto* button = new uSubBtnGUI;
    button->setup(c.slot, mCaption[i], c.seKind, c.seNo);
    button->mIsSelfDecide = false;
    // A button that could not be added has no other owner and is deleted here. Its reference stays
    // empty, yet its pad button can still choose it in routineSelect.
    if (!units || !units->addUnit(button, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI)) {
      delete button;
      continue;
    }
    mpButton[i].setUnit(button);
    button->open(true);
  }
  uAppGUI::releaseMessage(messages);
  mRoutine.set(this, &uOptionSubBtn::routineWait, 0);
}

void uOptionSubBtn::move() { mRoutine.run(this); }

void uOptionSubBtn::kill() {
  for (cUnitRef<uSubBtnGUI>& b : mpButton) {
    if (uSubBtnGUI* button = b.get()) button->kill();
    b.setUnit(nullptr);
  }
  uAppUnit::kill();
}

void uOptionSubBtn::routineWait() {
  for (const cUnitRef<uSubBtnGUI>& b : mpButton)
    if (const uSubBtnGUI* button = b.get(); button && !button->isAnimationEnd()) return;
  mRoutine.set(this, &uOptionSubBtn::routineSelect, 0);
}

void uOptionSubBtn::routineSelect() {
  if (mLock) return;
  // The lowest index wins when two buttons are pressed in the same frame, as the loop returns at
  // the first hit.
  for (s32 i = 0; i < BUTTON_NUM; ++i) {
    uSubBtnGUI* button = mpButton[i].get();
    if (!padTrigger(PAD_BUTTON[i]) && !(button && button->isTouchDecided())) continue;
    if (button) button->decide();
    mpChosen.setUnit(button);
    mChosenNo = i;
    mRoutine.set(this, &uOptionSubBtn::routineChosen, 1);
    return;
  }
}

void uOptionSubBtn::routineChosen() {
  const uSubBtnGUI* chosen = mpChosen.get();
  // A chosen button that is missing or already gone ends the choice at once.
  if (!chosen || chosen->isAnimationEnd()) mRoutine.clear();
}
