#include "game/menu/uSysMsgGUI.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "game/framework/cInfoTagElement.h"
#include "game/script/cScriptCommand.h"

KX_DEFINE_DTI(uSysMsgGUI, uAppGUI, 0);

void uSysMsgGUI::onTextCommand(const cInfoTagElement* element) {
  if (!element) return;
  switch (element->tag) {
    case cGUIMessageAnalyzer::tagCode("CLS"):
      mClearFlag = true;
      break;
    case cGUIMessageAnalyzer::tagCode("PRGD"):
      playWindowSequence(SEQUENCE_PROGRESS_DONE);
      break;
    case cGUIMessageAnalyzer::tagCode("PRGI"):
      playWindowSequence(SEQUENCE_PROGRESS_IDLE);
      break;
    case cGUIMessageAnalyzer::tagCode("PRGS"):
      playWindowSequence(SEQUENCE_PROGRESS_START);
      break;
    case cGUIMessageAnalyzer::tagCode("CHOI"): {
      cScriptCommand c = {};
      parseScriptCommandArg(element->text, &c, sizeof element->text);
      for (u32 n = 0; n < CHOICE_NUM; ++n) mChoice[n] = s32(c.arg[n]);
      break;
    }
    default:
      break;
  }
}

void uSysMsgGUI::playWindowSequence(u32 id) {
  if (mpWindowInst) mpWindowInst->setSequenceId(s32(id));
}
