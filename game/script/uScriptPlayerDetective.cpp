// The detective-part menu commands: the menu's data (button switches and
// labels, talk topics per place, the present label, completion labels, end
// conditions) in the scenario, and the menu routine that opens the panels
// and turns the player's choice into a jump.
//
// A jump is requested from a routine and carried out after the frame, which
// ends the routine; a routine that has requested one rests in kRested so
// that it asks only once.
#include "engine/framework/sMain.h"
#include "game/character/uScene.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/cTopicTable.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cDetectivePanelLink.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uPsychoGUI.h"

namespace {

using Player = uScriptPlayer;
using Panel = uSubPanelCtrlGUI;

// Falls to the default case of routineMenu, which does nothing. Routines that set
// FLAG_REQ_BG_SCRIPT or FLAG_REQ_STORED themselves must store this value by hand, or the request
// would be made again on the next run.
constexpr u32 kRested = Player::ROUTINE_RESTED;
// Commands 366 and 368 each set one of these two bits; 365 and 371 leave both clear. startMenu
// clears the pair first, so at most one is set after a menu command.
constexpr u32 kSceFlag2Button1 = 1u << 9, kSceFlag2Button3 = 1u << 8;
// These two bits take turns in the examine phase: menuStep0 swaps the first for the second when it
// jumps to the continue label, and swaps them back once the investigation GUI has resumed and its
// camera routine is over.
constexpr u32 kSceFlagContinue = 1u << 16, kSceFlagCameraBack = 1u << 17;
// Event bits of the panels.
constexpr u32 kEventTopic = 0x800, kEventPresent = 0x2000, kEventMove = 0x8000, kEventOwnLabel = 0x10000,
              kEventCheck = 0x100000, kEventInsight = 0x1000000;
constexpr u32 kEvent1StoredLabel = 0x4000000, kEvent1Psycho = 0x1;
// Panel states the menu enters.
constexpr s32 kStateNone = 0, kStatePlain = 1, kStateButtons = 9, kStateTopic = 10, kStatePresent = 11,
              kStateMove = 14;
constexpr s32 kPhaseTalk = 0, kPhaseExamine = 1, kPhasePresent = 2, kPhaseMove = 3, kPhaseClosed = 5;
constexpr s32 kTopicModeNext = 7;
constexpr u32 kSysFlagInsight = 8, kSysFlagNoSave = 32, kSysFlagNoAutoSave = 63;
// The topic log: rows 0-7 are group 0's labels 23-30, rows 8-37 group 1's 48-77.
constexpr s32 kTopicLogScriptType = 13, kTopicLogNameTag = 10;
// One bit for each topic, packed into 32-bit words: 576 bits fill 18 words.
constexpr u32 kTopicBitNum = 576;
constexpr s32 kSeKindShout = 32;
constexpr u32 kButtonKindInsight = 9;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
// Reads, merges and writes back, so requests already pending in the flag word survive.
void setFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() | bits); }
sScenario* scenario() { return sScenario::get(); }

// Null while the unit manager or the panel is missing. Callers must test it on each run, since the
// pointer is fetched afresh and not kept.
Panel* panel() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
uInvestigationGUI* investigation() {
  const Panel* p = panel();
  return p ? p->getInvestigationGUI() : nullptr;
}
void setPanelState(s32 state) {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}
// A missing panel counts as settled, so a step that waits on this cannot hang for want of a panel.
bool isPanelChanging() {
  const Panel* p = panel();
  return p && p->isStateChanging();
}
cDetectivePanelLink* link() { return cDetectivePanelLink::get(); }
bool isTopicBusy() { return link()->isTopicBusy(); }

// A routine's label jump on its first run only.
void jumpOnce(Player* p, s32 label) {
  // Other step numbers are ignored, so the routine may be run again after the request without
  // harm.
  if (p->mRoutineNo == 0) p->requestRoutineJump(label);
}

void doNothing(Player*, const cScriptCommand*) {}
// Hands over to the routine registered under the same command number. A handler that does not call
// setExtendRoutine starts no routine.
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
// Command 387 stays in this routine: nothing here ends the wait or asks for a jump.
void routineNothing(Player*) {}

// Valid places run from 0 to PLACE_NUM - 1. The topic commands use the place directly as an index
// into mTopic, so each of them must pass this test first.
bool isPlace(s32 place) { return place >= 0 && u32(place) < sScenario::PLACE_NUM; }

// ---- the menu routine ----

bool isSysFlag(u32 bit) { return sAppFlag::isSystemFlag(bit); }

// Runs on each pass of step 2 but acts once per opening of the menu, with mWork[0] as the latch.
void autoSaveOnce(Player* p) {
  if (p->mWork[0] != 0) return;
  // Latched before the conditions are tested, so a refused save is not tried again until menuStep0
  // clears the latch.
  p->mWork[0] = 1;
  sScenario* s = scenario();
  sAppSaveData* save = sAppSaveData::get();
  sAppUnit* units = sAppUnit::get();
  if (!s || !save || isSysFlag(kSysFlagNoAutoSave) || isSysFlag(kSysFlagNoSave) || !s->isOperable()) return;
  if (s->isScenario6Early() || (units && units->isSpiritVisionTutorial())) return;
  // The scenario is written behind the head of the game block, and the snapshot is taken only
  // after that.
  s->save(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
  save->takeSnapshot();
}

// Adds the chosen topic's label to the back log. The log is given the row's file number plus one,
// so file 0 is logged as 1. Without a table row or a back log GUI nothing is added.
void addTopicLog(s32 topic) {
  nTopicTable::Row row;
  if (!nTopicTable::getRow(topic, &row)) return;
  sAppUnit* units = sAppUnit::get();
  if (units && units->isExistSlot(sAppUnit::SLOT_BackLogGUI))
    units->getBackLogGUI()->addLog(kTopicLogScriptType, row.file + 1, row.label, 0, kTopicLogNameTag);
}
void setTopicRead(sScenario* s, s32 topic) {
  if (topic < 0 || u32(topic) >= kTopicBitNum) return;
  // Topic 70 sets bit 6 of word 2, as 70 / 32 = 2 and 70 % 32 = 6.
  s->mTopicReadBits[u32(topic) / 32] |= 1u << (u32(topic) % 32);
}

uMasterFader* masterFader(u32 disp) {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[disp].get() : nullptr;
}
uBgFader* bgFader() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpBgFader.get() : nullptr;
}
f32 fps() {
  const sMain* main = sMain::get();
  // 30 frames a second is assumed while the main object is absent.
  return main ? main->getFps() : 30.0f;
}

// Opens the panel that suits the phase left by the last choice, so the player comes back to the
// list they were using. The examine phase opens no panel here and asks for a jump instead.
void menuStep0(Player* p, sScenario* s) {
  // Arms autoSaveOnce again for this opening of the menu.
  p->mWork[0] = 0;
  switch (s->mDetectivePhase) {
    case kPhaseExamine: {
      uInvestigationGUI* inv = investigation();
      if (s->mSceFlag & kSceFlagContinue) {
        // Both bits change before the jump, because the jump ends the routine and the next menu
        // command must find the camera-back half pending.
        s->mSceFlag = (s->mSceFlag & ~kSceFlagContinue) | kSceFlagCameraBack;
        // Without an investigation GUI there is no continue label to ask for, so the ordinary
        // examine label is used.
        p->requestRoutineJump(inv ? inv->getContinueLabel() : s->mDetectiveFlag.label[0]);
        return;
      }
      if ((s->mSceFlag & kSceFlagCameraBack) && inv) {
        inv->resumeMode();
        // While the camera is still moving the bits stay as they are, and the next opening in this
        // phase tries again. The jump to label 0 below happens either way.
        if (!inv->isCameraMoveRoutine()) {
          link()->resetDtcPanel();
          s->mSceFlag = (s->mSceFlag & ~kSceFlagCameraBack) | kSceFlagContinue;
        }
      }
      p->requestRoutineJump(s->mDetectiveFlag.label[0]);
      return;
    }
    case kPhasePresent:
      // A waiting next topic or a changed topic list takes precedence over the present panel: the
      // topic panel opens, with the remembered button set back to 0.
      if (s->hasTopicNextHere() || s->mTopicChanged) {
        link()->setRememberedButton(0);
        setPanelState(kStateTopic);
      } else {
        setPanelState(kStatePresent);
      }
      break;
    case kPhaseTalk: setPanelState(kStateTopic); break;
    case kPhaseMove: setPanelState(kStateMove); break;
    // Also covers kPhaseClosed, which cmdClose and the label choices store: the menu then opens on
    // its buttons.
    default: setPanelState(kStateButtons); break;
  }
  // Reached only when a panel state was requested; step 1 then waits for that change to finish.
  p->mRoutineNo = 1;
}

// Polls the panel's event bits for the player's choice. The order of the tests is the priority: if
// several bits are up, the first match wins and the others are not looked at. With none set, the
// menu stays in step 2.
void menuStep2(Player* p, sScenario* s, Panel* P) {
  autoSaveOnce(p);
  const u32 e0 = P->mEventFlag[0], e1 = P->mEventFlag[1];
  if (e0 & kEventTopic) {
    setPanelState(kStatePlain);
    // The phase outlives this routine in the scenario. After the topic's script has run, the next
    // menu command reads it in menuStep0 and opens the topic list again.
    s->mDetectivePhase = kPhaseTalk;
    p->mRoutineNo = 6;
  } else if (e0 & kEventPresent) {
    setPanelState(kStatePlain);
    s->mDetectivePhase = kPhasePresent;
    p->mRoutineNo = 7;
  } else if (e0 & kEventMove) {
    setPanelState(kStateNone);
    // Starts a fade to full black on display 0. Step 11 changes the scene only when this has
    // finished.
    if (uMasterFader* f = masterFader(0)) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 8.0f);
    p->mRoutineNo = 11;
  } else if (e0 & kEventOwnLabel) {
    s->mDetectivePhase = kPhaseClosed;
    p->mRoutineNo = 14;
  } else if (e1 & kEvent1StoredLabel) {
    s->mDetectivePhase = kPhaseClosed;
    p->mRoutineNo = 15;
  } else if (e0 & kEventCheck) {
    const uInvestigationGUI* inv = investigation();
    // Label 1 is for an investigation with all its checks done, label 0 for the rest, including
    // the case without an investigation GUI.
    p->requestRoutineJump(s->mDetectiveFlag.label[inv && inv->isCheckFlagAll() ? 1 : 0]);
  } else if (e0 & kEventInsight) {
    if (sAppSound* sound = sAppSound::get()) {
      sound->popPlayingBgmNo();
      // The BGM number is stored after the pop and before the stream is stopped.
      s->mInsightInfo.mWord[0] = sound->getPlayingBgmNo();
      sound->checkPlayingBgm();
      sound->stopStream(0);
    }
    if (sAppEffect* effect = sAppEffect::get())
      for (auto& flash : effect->mpFlashEffect)
        if (flash) flash->request(1, 4.0f, 0.0f);
    p->mRoutineNo = 16;
  } else if (e1 & kEvent1Psycho) {
    s->mDetectivePhase = kPhaseTalk;
    p->mRoutineNo = 20;
  }
}

// The menu as a step machine. Step 0 opens it, 1 waits for the panel, 2 polls for a choice. Steps
// 6, 7, 14 and 15 end in a label jump, 11 and 12 carry out a move, 16 to 19 play the insight
// lead-in and 20 to 23 the psycho one. Each step returns at once while its condition is unmet and
// is tried again on the next run.
void routineMenu(Player* p) {
  sScenario* s = scenario();
  Panel* P = panel();
  // The step number is left alone, so the menu goes on from the same place once both exist.
  if (!s || !P) return;
  sAppUnit* units = sAppUnit::get();
  switch (p->mRoutineNo) {
    case 0: menuStep0(p, s); return;
    case 1: {
      if (isPanelChanging()) return;
      const s32 phase = s->mDetectivePhase;
      // A waiting next topic is shown before the player gets control. In the talk phase (0) the
      // path is 1, 3, 2; in the present phase (2) it is 1, 4, 2.
      if (s->hasTopicNextHere() && (phase == kPhaseTalk || phase == kPhasePresent || phase == kPhaseExamine)) {
        link()->setTopicMode(kTopicModeNext);
        p->mRoutineNo = phase == kPhaseTalk ? 3 : phase == kPhasePresent ? 4 : 8;
      } else {
        p->mRoutineNo = 2;
      }
      return;
    }
    case 2: menuStep2(p, s, P); return;
    case 3:
    case 4:
      if (!isTopicBusy()) p->mRoutineNo = 2;
      return;
    case 9:
      if (!isPanelChanging()) p->mRoutineNo = 2;
      return;
    case 6: {
      // The panel must finish its change to the plain state before the script jumps away from it.
      if (isPanelChanging()) return;
      const s32 topic = link()->getTopicNo();
      // A topic number off the log table or the read set adds nothing there;
      // the jump still happens.
      addTopicLog(topic);
      setTopicRead(s, topic);
      // The topic list has now been seen, so a later opening in the present phase can go to the
      // present panel, unless a next topic is waiting.
      s->mTopicChanged = 0;
      p->requestRoutineJump(link()->getTopicLabel());
      return;
    }
    case 7:
      if (isPanelChanging()) return;
      s->mTopicChanged = 0;
      p->requestRoutineJump(s->mDetectivePresentLabel);
      return;
    case 8:
      if (isTopicBusy()) return;
      p->requestRoutineJump(s->mDetectiveFlag.label[0]);
      return;
    case 11: {
      const sAppFade* fade = sAppFade::get();
      // Both the closing panel and the black fade must be done, so that the layout is swapped
      // behind the cover.
      if (isPanelChanging() || (fade && fade->isBusy())) return;
      // The picture in layer 0 is left showing while a restore is in progress.
      if (!s->mIsRestore && units && units->isExistEventcutGUI()) units->getEventcutGUI()->hideCut(0);
      s->releaseInsight();
      s->releasePsycho();
      // Without a chosen destination the place stays as it is.
      const s32 layout = link()->getMoveLayoutNo();
      if (uScene* scene = s->getScene(); scene && layout >= 0) scene->setLayoutNo(layout, true);
      p->mRoutineNo = 12;
      return;
    }
    case 12: {
      const uScene* scene = s->getScene();
      // The destination's script must not start before its layout has loaded. Without a scene
      // there is nothing to wait for.
      if (scene && !scene->isLoadEnd()) return;
      // A move goes to a background script instead of a label. The index is stored before the flag
      // that asks for it.
      p->mBgScriptjumpIndex = u32(link()->getMoveBgScript());
      setFlag(p, Player::FLAG_REQ_BG_SCRIPT);
      p->mRoutineNo = kRested;
      return;
    }
    case 14:
      // The label is the menu command's own first argument.
      if (!isPanelChanging()) p->requestRoutineJump(arg(p, 0));
      return;
    case 15: {
      if (isPanelChanging()) return;
      const s32 sub = s->mDetectiveSub;
      // Only the four buttons carry a stored label; any other choice (the
      // reset value among them) opens the menu again.
      if (sub < 0 || sub > 3) {
        // Step 2 has already stored kPhaseClosed, so step 0 opens the button state, 9. It also
        // arms the automatic save again.
        p->mRoutineNo = 0;
        return;
      }
      p->requestRoutineJump(s->mDetectiveSel[sub]);
      return;
    }
    case 16: {
      uScene* scene = s->getScene();
      // This step runs repeatedly while it waits, so mBgDark guards the darkening: a rate of 1.0
      // drops to 0.8 once and does not go on falling.
      if (scene && !scene->mBgDark &&
          (scene->mBgNo == 0 || scene->mBgNo == 3 || scene->mBgNo == 4 || scene->mBgNo == 7)) {
        scene->mBgDark = 1;
        scene->setColorRate(scene->mColorRate - 0.2f);
      }
      const uBgFader* bg = bgFader();
      // The demo starts only when the panel has reached state 0, the background fade has ended and
      // no state change is under way.
      if (P->mState != 0 || (bg && bg->isRunning()) || isPanelChanging()) return;
      if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, kSysFlagInsight);
      if (units) {
        if (!units->isExistSlot(sAppUnit::SLOT_InsightDemoGUI)) units->createInsightDemoGUI();
        // Existence is tested again after the creation, so a GUI that could not be made is
        // skipped; step 17 treats that case as ready.
        if (units->isExistSlot(sAppUnit::SLOT_InsightDemoGUI)) units->getInsightDemoGUI()->requestDemo(1);
      }
      p->mRoutineNo = 17;
      return;
    }
    case 17: {
      const bool ready = !units || !units->isExistSlot(sAppUnit::SLOT_InsightDemoGUI) || units->getInsightDemoGUI()->isReady();
      if (!ready) return;
      // Half a second of fade on both displays, given in frames: 15 at 30 frames a second, 30 at
      // 60.
      for (u32 d = 0; d < 2; ++d)
        if (uMasterFader* f = masterFader(d)) f->request(KxColor(255, 255, 255, 255), 0.0f, 1.0f, fps() / 60.0f * 30.0f);
      p->mRoutineNo = 18;
      return;
    }
    case 18: {
      // The white cover stays up: idle means its fade has run.
      const uMasterFader* f = masterFader(0);
      if (f && f->isRunning()) return;
      // From one to one in no time: the background tint is set to plain white behind the cover.
      if (uBgFader* bg = bgFader()) bg->request(KxVector4(1, 1, 1, 1), KxVector4(1, 1, 1, 1), 0.0f);
      // Deleted only now, while the white cover hides the demo's disappearance.
      if (units) units->deleteInsightDemoGUI();
      if (uSubPanelButtonGUI* buttons = P->getButtonGUI())
        if (cSubPanelButton* b = buttons->getButton(kButtonKindInsight)) {
          b->setState(cSubPanelButton::STATE_HIDDEN, false);
          b->mProc = cSubPanelButton::PROC_IDLE;
        }
      p->mRoutineNo = 19;
      return;
    }
    case 19: p->requestRoutineJump(s->mInsightInfo.mCarried); return;
    case 20:
      if (sAppSound* sound = sAppSound::get()) {
        sound->stopStream(0);
        sound->playSe(kSeKindShout, 2);
      }
      // Both hold entries are cleared before the objection is requested.
      s->mShowHold[0] = s->mShowHold[1] = 0;
      if (units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI))
        units->getObjectionGUI()->request(3, Player::getPlayerCharaType(0), 1);
      p->mRoutineNo = 21;
      return;
    case 21:
      // An objection GUI that does not exist counts as finished, so the sequence still goes on.
      if (units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI) && units->getObjectionGUI()->isPlaying()) return;
      if (units) {
        if (!units->isExistSlot(sAppUnit::SLOT_PsychoGUI)) units->createPsychoGUI();
        // Started with the scenario's current psycho value; step 22 then waits for the GUI's
        // opening and for the panel.
        if (units->isExistSlot(sAppUnit::SLOT_PsychoGUI)) units->getPsychoGUI()->start(s->getPsychoValue());
      }
      p->mRoutineNo = 22;
      return;
    case 22:
      if (isPanelChanging() || (units && units->isExistSlot(sAppUnit::SLOT_PsychoGUI) && units->getPsychoGUI()->isBusy())) return;
      setPanelState(kStatePlain);
      p->mRoutineNo = 23;
      return;
    case 23:
      if (!isPanelChanging()) p->requestRoutineJump(s->mPsychoInfo.mPair[0]);
      return;
    default: return;  // a jump has been asked for
  }
}

// Common start of the four menu commands. The button bits are replaced as a pair and the stored
// labels reset to -1, so that nothing set up for an earlier menu carries over.
void startMenu(Player* p, u32 sceFlag2) {
  if (sScenario* s = scenario()) {
    s->mSceFlag2 = (s->mSceFlag2 & ~(kSceFlag2Button1 | kSceFlag2Button3)) | sceFlag2;
    for (s32& sel : s->mDetectiveSel) sel = -1;
  }
  p->setExtendRoutine(0);
}

// ---- 365, 366, 368, 371 ----
void cmdMenuLabels(Player* p, const cScriptCommand*) {
  // Must come first: startMenu sets all four labels to -1, which would wipe the ones stored below.
  startMenu(p, 0);
  // The eight arguments are four pairs of condition and label, and a label is kept only if its
  // condition is 0. Arguments 0, 120, 1, 130 store 120 for button 0 and leave button 1 at -1.
  if (sScenario* s = scenario())
    for (u32 k = 0; k < 4; ++k)
      if (arg(p, 2 * k) == 0) s->mDetectiveSel[k] = arg(p, 2 * k + 1);
}
void cmdMenuButton1(Player* p, const cScriptCommand*) { startMenu(p, kSceFlag2Button1); }
void cmdMenuButton3(Player* p, const cScriptCommand*) { startMenu(p, kSceFlag2Button3); }
void cmdMenu(Player* p, const cScriptCommand*) { startMenu(p, 0); }

// ---- 369, 370 ----
void cmdClear(Player*, const cScriptCommand*) {
  // Empties what the script has gathered for the detective part: values, topics, end conditions,
  // insight and psycho data. The phase and the button switches are not touched here; cmdClose
  // resets those.
  sScenario* s = scenario();
  if (!s) return;
  for (auto& v : s->mDetectiveValue) v = sScenario::cDetectiveValue{};
  for (auto& t : s->mTopic) t = sScenario::cTopic{};
  s->mTopicSel = 0;
  s->clearDetectiveEnd();
  s->clearInsight();
  s->clearPsycho();
}
void cmdClose(Player*, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s) return;
  s->mDetectiveFlag = sScenario::cDetectiveFlag{};
  // The next menu opens on its buttons and not on a list from before.
  s->mDetectivePhase = kPhaseClosed;
  s->resetInsight();
  s->resetPsycho();
  s->mTopicChanged = 0;
  link()->setRememberedButton(5);
  s->mSceFlag2 &= ~(kSceFlag2Button1 | kSceFlag2Button3);
  // No stored label survives a close; -1 is the empty value that startMenu uses too.
  for (s32& sel : s->mDetectiveSel) sel = -1;
}

// ---- 372-376: button switches, talk first ----
template <u32 Byte>
void cmdButton(Player* p, const cScriptCommand*) {
  // Any nonzero argument turns the button on, 0 turns it off.
  if (sScenario* s = scenario()) s->mDetectiveFlag.button[Byte] = arg(p, 0) != 0;
}
void cmdTalkFirst(Player*, const cScriptCommand*) {
  // Only the phase changes. The effect is seen at the next menu command, when menuStep0 opens the
  // topic list at once.
  if (sScenario* s = scenario()) s->mDetectivePhase = kPhaseTalk;
}

// ---- 377, 378, 384, 385: topics by place ----
// The place indexes the place records; one past them does nothing.
void cmdSetTopic(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s || !isPlace(arg(p, 0))) return;
  s->setTopic(u32(arg(p, 0)), arg(p, 1), arg(p, 2));
  // Makes the next opening in the present phase show the topic list first; choosing a topic or
  // presenting clears it.
  s->mTopicChanged = 1;
}
void cmdSetTopicNext(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  // Unlike cmdSetTopic this leaves mTopicChanged alone; the menu finds next topics through
  // hasTopicNextHere.
  if (s && isPlace(arg(p, 0))) s->setTopicNext(u32(arg(p, 0)), arg(p, 1), arg(p, 2), arg(p, 3));
}
// Jumps the first time it is run for a place and does nothing on later runs, until cmdClearPlace
// or cmdClear resets the place's record.
void cmdPlaceOnce(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s || !isPlace(arg(p, 0))) return;
  u8& done = s->mTopic[arg(p, 0)].mFlag;
  if (done) return;
  // Marked before the jump, as the jump leaves this routine and there is no later point to do it.
  done = 1;
  p->setExtendRoutine(0);
}
void routineJumpA1(Player* p) { jumpOnce(p, arg(p, 1)); }
void cmdClearPlace(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s || !isPlace(arg(p, 0))) return;
  s->mTopic[arg(p, 0)] = sScenario::cTopic{};
  // The selection is shared by the places, so it is reset even though one record was cleared.
  s->mTopicSel = 0;
}

// ---- 379-381: presenting ----
void cmdClearPresent(Player*, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s) return;
  for (s32& v : s->mDetectivePresent) v = 0;
  s->mDetectivePresentLabel = 0;
}
void cmdPresentLabel(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->mDetectivePresentLabel = arg(p, 0);
}
// Id 0 is no item: a cleared present never matches.
void cmdIfPresented(Player* p, const cScriptCommand*) {
  const sScenario* s = scenario();
  // Both numbers must match. With 2 and 15 presented, the arguments 2, 15, 300 start the routine,
  // which jumps to label 300; other pairs let the script run on.
  if (s && s->mDetectivePresent[1] != 0 && s->mDetectivePresent[0] == arg(p, 0) && s->mDetectivePresent[1] == arg(p, 1))
    p->setExtendRoutine(0);
}
void routineJumpA2(Player* p) { jumpOnce(p, arg(p, 2)); }

// ---- 383, 386 ----
void cmdExamineLabels(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) {
    // Label 0 is where examining goes in general; label 1 is taken by the check event when every
    // check is done.
    s->mDetectiveFlag.label[0] = arg(p, 0);
    s->mDetectiveFlag.label[1] = arg(p, 1);
  }
}
// Sets the value kept under an id. The whole table is searched for the id before a free entry is
// taken, so an id is not stored twice. With no match and no free entry the command has no effect.
void cmdValue(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s) return;
  for (auto& v : s->mDetectiveValue)
    if (v.used && v.id == arg(p, 0)) {
      v.value = arg(p, 1);
      return;
    }
  for (auto& v : s->mDetectiveValue)
    if (!v.used) {
      v = sScenario::cDetectiveValue{1, arg(p, 0), arg(p, 1)};
      return;
    }
}

// ---- 390-394: end conditions and the stored script ----
void cmdClearEnd(Player*, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->clearDetectiveEnd();
}
void cmdEndItem(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->addDetectiveEndItem(arg(p, 0), arg(p, 1));
}
void cmdEndFlag(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->addDetectiveEndFlag(arg(p, 0), arg(p, 1));
}
// Asks for a background script after noting the current script's type, its index and the second
// argument in mStoredScript. All three must be saved before the request, because the change of
// script replaces the current one.
void routineBgScript(Player* p) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = kRested;
  if (sScenario* s = scenario()) {
    s->mStoredScript[0] = p->mScriptType;
    s->mStoredScript[1] = s32(p->mScriptIndex);
    s->mStoredScript[2] = arg(p, 1);
  }
  p->mBgScriptjumpIndex = u32(arg(p, 0));
  setFlag(p, Player::FLAG_REQ_BG_SCRIPT);
}
// Lets the script run on until the end conditions are met. Then the insight and psycho data are
// released and the conditions cleared, so that the same set cannot fire twice, before the routine
// asks for the stored script.
void cmdIfEnded(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s || !s->isDetectiveEnd()) return;
  s->releaseInsight();
  s->releasePsycho();
  s->clearDetectiveEnd();
  p->setExtendRoutine(0);
}
void routineStoredReturn(Player* p) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = kRested;
  setFlag(p, Player::FLAG_REQ_STORED);
}

}  // namespace

void uScriptPlayer::installDetectiveCommands() {
  setHandler(365, cmdMenuLabels);
  setHandler(366, cmdMenuButton1);
  setHandler(368, cmdMenuButton3);
  setHandler(371, cmdMenu);
  // The four commands share one routine and differ only in what their handlers put into the
  // scenario beforehand.
  for (s32 id : {365, 366, 368, 371}) setRoutine(id, routineMenu);
  setHandler(369, cmdClear);
  setHandler(370, cmdClose);
  setHandler(372, cmdButton<0>);
  setHandler(373, cmdButton<1>);
  // The switch index does not follow the command number here: 374 drives button 3 and 375 button
  // 2.
  setHandler(374, cmdButton<3>);
  setHandler(375, cmdButton<2>);
  setHandler(376, cmdTalkFirst);
  setHandler(377, cmdSetTopic);
  setHandler(378, cmdSetTopicNext);
  setHandler(379, cmdClearPresent);
  setHandler(380, cmdPresentLabel);
  setHandler(381, cmdIfPresented);
  setRoutine(381, routineJumpA2);
  // Registered so that the number has a handler, though it changes nothing; 388 is the same.
  setHandler(382, doNothing);
  setHandler(383, cmdExamineLabels);
  setHandler(384, cmdPlaceOnce);
  setRoutine(384, routineJumpA1);
  setHandler(385, cmdClearPlace);
  setHandler(386, cmdValue);
  setHandler(387, enterWait);
  setRoutine(387, routineNothing);
  setHandler(388, doNothing);
  setHandler(390, cmdClearEnd);
  setHandler(391, cmdEndItem);
  setHandler(392, cmdEndFlag);
  setHandler(393, enterWait);
  setRoutine(393, routineBgScript);
  setHandler(394, cmdIfEnded);
  setRoutine(394, routineStoredReturn);
}
