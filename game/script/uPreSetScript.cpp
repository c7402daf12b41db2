/*
 * Executes the tags of a preset script against the scenario and the application flags without
 * displaying any text. run loads the message and hands it to a text instance, whose analysis calls
 * back into runCommand. Command 750 stores a condition in the GUI system and the other commands
 * act only while it holds, so their order in the script decides what takes effect.
 */
#include "game/script/uPreSetScript.h"

#include <cstring>

#include "engine/gui/cGUIInstText.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/script/cScriptCommand.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uPreSetScript, uAppGUI, 0);

namespace {

static_assert(sizeof(sScenario::mTopicReadBits) * 8 == 576 && sizeof(sScenario::mMoveBit) * 8 == 64,
              "commands 761 and 762 address the 576 topic bits and the 64 move bits");

// The story position as one number; wraps as the 32-bit sum does.
u32 storyPosition(u32 scenario, u32 chapter, u32 scene) { return scenario * 1000000u + chapter * 10000u + scene; }

// A bit a script names outside the set is ignored.
template <size_t N>
void setBit(u32 (&words)[N], u32 bit, bool on) {
  // The 576 topic bits are 18 words: bit 575 is bit 31 of word 17, and bit 576 would already lie
  // past the array.
  if (bit >= N * 32) return;
  const u32 mask = 1u << (bit % 32);
  words[bit / 32] = on ? words[bit / 32] | mask : words[bit / 32] & ~mask;
}

}  // namespace

// run drops the message itself when it ends; this release covers a unit destroyed while one is
// still held.
uPreSetScript::~uPreSetScript() {
  if (mpMsgRes) mpMsgRes->release();
}

bool uPreSetScript::run(const char* scriptName) {
  // The text instance is made by the first run and used again by later ones; only the script is
  // loaded anew.
  if (!mpText) {
    mpText = static_cast<cGUIInstText*>(createInstance(&cGUIInstText::DTI));
    if (!mpText) return false;
    addInstance(mpText);
  }
  char path[1024];
  if (!uScriptPlayer::getScriptPath(scriptName, path, sizeof path)) return false;
  mpMsgRes = uScriptPlayer::loadMessage(path);
  if (!mpMsgRes) return false;
  // Setting the text analyses it: every tag reaches runCommand before this returns.
  if (const char* text = mpMsgRes->getMessage(0); text && text[0]) mpText->setMessage(text, u32(std::strlen(text)));
  mpText->clearMessage();
  mpMsgRes->release();
  mpMsgRes = nullptr;
  return true;
}

void uPreSetScript::runCommand(const cScriptCommand& command) {
  sAppGUI* gui = sAppGUI::get();
  sScenario* scenario = sScenario::get();
  if (!gui || !scenario) return;
  const u32 a0 = command.arg[0], a1 = command.arg[1], a2 = command.arg[2];
  if (command.id == 750) {
    // Scenario 1, chapter 2, scene 3 gives 1020003. The comparison is strict, so a 750 that names
    // the current position itself turns the condition off.
    const u32 now = storyPosition(scenario->mScenarioNo, scenario->mChapterNo,
                                  scenario->getScriptTableValue(scenario->mScenarioNo, scenario->mSceneNo));
    gui->setPresetCondition(now > storyPosition(a0, a1, a2));
    return;
  }
  // Command 750 is handled before this test; otherwise a condition that was once false could not
  // be set true again by the same script.
  if (!gui->isPresetCondition()) return;
  sAppFlag* flags = sAppFlag::get();
  sScenario& s = *scenario;
  switch (command.id) {
    case 751:
      if (a0 != 0)
        s.addProfile(a1);
      else
        s.addEvidence(a1);
      break;
    case 752:
      if (a0 != 0)
        s.removeProfile(a1);
      else
        s.removeEvidence(a1);
      break;
    case 753:
      s.clearProfile();
      s.clearEvidence();
      break;
    case 754:
      if (flags) flags->onFlag(a0, a1);
      break;
    case 755:
      if (flags) flags->offFlag(a0, a1);
      break;
    case 756:
      if (a0 != 0)
        s.replaceProfile(a1, a2);
      else
        s.replaceEvidence(a1, a2);
      break;
    case 761:
      setBit(s.mTopicReadBits, a0, true);
      break;
    case 762:
      setBit(s.mMoveBit, a0, a1 != 0);
      break;
    case 765:
      s.setNow(s32(a0), s32(a1), s32(a2));
      break;
    case 766:
      s.addMemoOpen(a0);
      // The display list is updated after the open list has changed, here and in 768; 767 clears
      // it directly.
      s.updateMemoDisp();
      break;
    case 767:
      s.clearMemoDone();
      s.clearMemoOpen();
      s.clearMemoDisp();
      s.mMemoSummaryKind = 0;
      s.mMemoSummaryNo = 0;
      break;
    case 768:
      s.addMemoDone(a0);
      s.removeMemoOpen(a0);
      s.updateMemoDisp();
      break;
    case 769:
      // Commands 769 and 773 write the same number and differ in the kind, so the later of the two
      // wins.
      s.mMemoSummaryNo = s32(a0);
      s.mMemoSummaryKind = 0;
      break;
    case 770:
      s.mMemoSubNo = s32(a0);
      break;
    case 771:
      s.mPlayer = s32(a0);
      break;
    case 772:
      s.mSceMode = s32(a0);
      break;
    case 773:
      s.mMemoSummaryNo = s32(a0);
      s.mMemoSummaryKind = 1;
      break;
    default:
      break;
  }
}
