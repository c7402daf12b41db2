/*
 * Looks up four choice instances and a title in the layout, makes them react to touches and sets
 * the sequence that hides them. Setup ends at the first one it cannot find and kills the panel.
 * After that, move() runs whatever routine the panel holds.
 */
#include "game/special/uSubPanelChoiceSenseGUI.h"

#include <cstdio>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(uSubPanelChoiceSenseGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelChoiceSenseGUI);

namespace {
bool isLanguage0() {
  const sGUI* gui = sGUI::get();
  return !gui || gui->getLanguageId(0) == 0;
}
void hide(cGUIInstance* instance, s32 sequence) {
  if (cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}
}  // namespace

void uSubPanelChoiceSenseGUI::setup() {
  uSubPanelBaseGUI::setup();
  updateAnimation(0.0f);
  setShown(false);
  if (cGUIInstance* touch = getInstance(INST_TOUCH)) touch->setMouseReaction(true);
  // Language 0, which is also assumed while no sGUI exists, uses text object 4 for the choices and
  // the title; other languages use 34 and 29.
  const s32 textId = isLanguage0() ? OBJ_TEXT_JPN : OBJ_TEXT;
  for (u32 i = 0; i < CHOICE_NUM; ++i) {
    char name[16];
    // For i = 2 this gives "i_choice_02", 11 characters and the terminator.
    std::snprintf(name, sizeof name, "i_choice_%02u", i);
    cGUIInstance* instance = getInstance<cGUIInstance>(name);
    // Layouts are data: a missing choice is printed by the lookup and the panel goes.
    if (!instance) {
      kill();
      return;
    }
    instance->setMouseReaction(true);
    mChoice[i].mpInstance = instance;
    mChoice[i].mpText = getObject<cGUIObjMessage>(instance, textId);
    hide(instance, SEQ_HIDDEN);
  }
  mpTitle = getInstance(INST_TITLE);
  if (!mpTitle) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelChoiceSenseGUI: the layout lacks instance %u\n", INST_TITLE);
    kill();
    return;
  }
  mpTitle->setMouseReaction(true);
  mpTitleText = getObject<cGUIObjMessage>(mpTitle, isLanguage0() ? OBJ_TEXT_JPN : OBJ_TITLE_TEXT);
  hide(mpTitle, SEQ_HIDDEN);
}

void uSubPanelChoiceSenseGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
