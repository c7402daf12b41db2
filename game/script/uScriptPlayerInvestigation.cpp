// The investigation mode commands: the examination's points, camera cuts
// and check flags set up from the script, the point-out, examination and
// evidence-check modes started, and the routines that wait until the
// player's choice there becomes a jump.
//
// A command whose investigation GUI is missing does nothing and does not
// wait. A jump is requested from a routine and carried out after the
// frame; a routine that has asked for one rests in kRested.
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;
using Inv = uInvestigationGUI;
using Panel = uSubPanelCtrlGUI;

// The step a routine is in once it has asked for a jump. A routine whose default branch ends the
// wait must handle this value before it.
constexpr u32 kRested = Player::ROUTINE_RESTED;
// Bit 23 of the scenario flags is the same bit the insight commands set as kScePsycho while the
// psycho display is up. A point-out begun then takes the alternate panel state.
constexpr u32 kSceFlagPointOut = 1u << 7, kSceFlagContinue = 1u << 16, kSceFlagCameraBack = 1u << 17,
              kSceFlagPointOutAlt = 1u << 23;
constexpr u32 kSysFlagPointOut = 49;
// These bits belong to word 0 of the panel's events. kEvent1Back below belongs to word 1, so the
// two must not be mixed.
constexpr u32 kEventPointOut = 0x400, kEventPoint = 0x80000, kEventLeft = 0x200000, kEventEvidence = 0x2000000;
constexpr u32 kEvent1Back = 0x2;
constexpr s32 kStatePlain = 1, kStateExamine = 12, kStateExamineContinue = 13, kStatePointOut = 15,
              kStatePointOutAlt = 58, kStateEvidence = 66;
constexpr s32 kPhaseTalk = 0, kPhaseExamine = 1, kPhaseClosed = 5;
constexpr s32 kShoutKind = 3;
// Indexed by the scenario's player number, so only 0 to 2 may be used.
constexpr s32 kShoutSe[3] = {32, 33, 35};
constexpr u32 kFadeIndex = 3, kFadeAllIndex = 4;
constexpr s32 kButtonKinds[3] = {3, 7, 6};  // the last only in the portrait layout

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
sScenario* scenario() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }

Panel* panel() {
  sAppUnit* units = hub();
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
// Looked up again on each use; no pointer to the GUI is kept from one frame to the next. Null when
// either the panel or its investigation GUI is missing.
Inv* investigation() {
  const Panel* p = panel();
  return p ? p->getInvestigationGUI() : nullptr;
}
void setPanelState(s32 state) {
  if (sAppUnit* units = hub()) units->setStateSubPanelCtrlGUI(state);
}
bool isPanelChanging() {
  const Panel* p = panel();
  return p && p->isStateChanging();
}
// Without a panel no event is ever seen, as the word reads as 0.
u32 events(u32 word) {
  const Panel* p = panel();
  return p ? p->mEventFlag[word] : 0;
}
bool isInvBusy() {
  const Inv* inv = investigation();
  return inv && inv->isBusy();
}
bool isShoutPlaying() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI) && units->getObjectionGUI()->isPlaying();
}
uMsgWndGUI* window() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_MsgWndGUI) ? units->getMsgWndGUI().get() : nullptr;
}
void fadeInDisplay0(Player* p, u32 index) {
  p->requestFaderColor(0, Player::COLOR_WHITE, true, Player::getWaitFrame(index));
}
void setSceFlag(u32 bits, bool on) {
  if (sScenario* s = scenario()) s->mSceFlag = on ? s->mSceFlag | bits : s->mSceFlag & ~bits;
}

// Asking for the jump moves the routine off step 0, so further calls before the jump is carried
// out do nothing.
void jumpOnce(Player* p, s32 label) {
  if (p->mRoutineNo == 0) p->requestRoutineJump(label);
}
// Waits only where there is an investigation GUI to wait on.
bool waitWithGUI(Player* p) {
  // Returning before setExtendRoutine is what lets the script run on when the GUI is missing.
  if (!investigation()) return false;
  p->setExtendRoutine(0);
  return true;
}

// ---- set-up commands ----
void cmdPointOut(Player* p, const cScriptCommand*) {
  // The flag is cleared here and again after the decision. In between, a set flag makes
  // pointOutDecided take the region mode.
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, kSysFlagPointOut);
  if (Inv* inv = investigation()) inv->startPointOut(arg(p, 1) != 0, arg(p, 0), arg(p, 2));
}
void cmdCloseCursor(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->closeCursor();
}
void cmdCloseCutAndCursor(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->closeCutAndCursor();
}
void cmdEndEvidence(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->endEvidenceExamine();
}
void cmdStartExamine(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->startExamine(0, arg(p, 0));
}
void cmdAddCameraCut(Player* p, const cScriptCommand*) {
  // The argument read is number 1, not 0. The point and camera commands below also take their
  // values from argument 1 on.
  if (Inv* inv = investigation()) inv->addCameraCut(arg(p, 1));
}
// Points off the 64 do nothing.
void cmdExaminePoint(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->setExaminePoint(arg(p, 1), arg(p, 2), arg(p, 3), arg(p, 4), arg(p, 5));
}
void cmdMarkedPoint(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  // The point has to exist first, otherwise the marker would be put on a point that was never set.
  // Arguments 5, 10 and 2 give setExaminePoint(5, 0, 0, 10, 2) and a marker on point 5.
  if (!inv || !inv->getExaminePoint(arg(p, 1))) return;
  inv->setExaminePoint(arg(p, 1), 0, 0, arg(p, 2), arg(p, 3));
  inv->setPointMarker(arg(p, 1));
}
void cmdMoveCamera(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->moveCamera(arg(p, 1), arg(p, 2), arg(p, 3), false);
}
void cmdReturnCamera(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->returnCamera();
}
void cmdPointEnable(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->setPointEnable(arg(p, 1), arg(p, 2) != 0);
}
template <bool AtEnd>
void cmdCameraCut(Player* p, const cScriptCommand*) {
  // Command 321 passes false and command 367 passes true; the cut number comes from argument 1 in
  // both.
  if (Inv* inv = investigation()) inv->setCameraCut(arg(p, 1), AtEnd);
}
void cmdNextCameraCut(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->nextCameraCut(arg(p, 1));
}
void cmdClearCameraList(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->clearCameraList();
}
void cmdCheckFlag(Player* p, const cScriptCommand*) {
  // The flags collected here are what command 325 tests as a whole.
  if (Inv* inv = investigation()) inv->addCheckFlag(arg(p, 0), arg(p, 1));
}
void cmdValue(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->mValue = arg(p, 0);
}
void cmdContinue(Player* p, const cScriptCommand*) {
  // Gives the examination a way out by jump: routineExamine reads mContinue and then leaves to the
  // continue label instead of ending.
  if (Inv* inv = investigation()) inv->setContinue(true, arg(p, 0));
}
void cmdCloseCursors(Player*, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->closeCursors();
}
void cmdEvidenceOverride(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->setEvidenceOverride(f32(arg(p, 0)), f32(arg(p, 1)), f32(arg(p, 2)), f32(arg(p, 3)));
}
void cmdSetMotion(Player* p, const cScriptCommand*) {
  // Does not wait for the motion. Argument 1 goes to the last parameter here, whereas command 580
  // gives it to the third and then waits.
  if (Inv* inv = investigation()) inv->playEvidenceMotion(arg(p, 0), false, false, arg(p, 1) != 0);
}

// ---- 314, 327: the current point ----
bool isCurrentPoint(const Player* p) {
  const Inv* inv = investigation();
  // Without the GUI no point matches, so the conditional jump is not taken.
  return inv && inv->mHitIndex == arg(p, 1);
}
void cmdPointNextFrame(Player* p, const cScriptCommand*) { waitWithGUI(p); }
// Step 0 is the frame of the command; the point is read in the next.
void routinePointNextFrame(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    return;
  }
  // Once the jump has been asked for the step is no longer 1. Without this test the point would be
  // read again and could end the routine.
  if (p->mRoutineNo != 1) return;
  if (isCurrentPoint(p))
    p->requestRoutineJump(arg(p, 2));
  else
    p->endExtendRoutine();
}
void cmdIfPoint(Player* p, const cScriptCommand*) {
  // Tests the point in the command's own frame, where command 314 waits one frame. If it does not
  // match, no wait begins and the script goes straight on.
  if (isCurrentPoint(p)) p->setExtendRoutine(0);
}
void routineJumpA2(Player* p) { jumpOnce(p, arg(p, 2)); }

// ---- 325 ----
void cmdIfChecked(Player* p, const cScriptCommand*) {
  const Inv* inv = investigation();
  if (inv && inv->isCheckFlagAll()) p->setExtendRoutine(0);
}
void routineJumpA0(Player* p) { jumpOnce(p, arg(p, 0)); }

// ---- 316 ----
void cmdCameraWait(Player* p, const cScriptCommand*) { waitWithGUI(p); }
void routineCameraWait(Player* p) {
  // Waits only while the camera is really moving in the examination. Another mode, an empty camera
  // history or a camera at rest ends it at once.
  const Inv* inv = investigation();
  if (!inv || inv->mMode != Inv::MODE_EXAMINE || inv->getCameraHistoryIndex() < 0 || !inv->isCameraMoveRoutine())
    p->endExtendRoutine();
}

// ---- 307: the point-out ----
void cmdPointOutWait(Player* p, const cScriptCommand*) {
  if (!investigation()) return;
  // The flag stays up for the whole point-out. Both ways out of routinePointOut have to clear it.
  setSceFlag(kSceFlagPointOut, true);
  const sScenario* s = scenario();
  // State 58 when the alternate flag is set, otherwise 15.
  setPanelState(s && (s->mSceFlag & kSceFlagPointOutAlt) ? kStatePointOutAlt : kStatePointOut);
  p->setExtendRoutine(0);
}
// Handles the decision event. With mShout set it plays the shout and clears the screen around it;
// without it only the message window is shifted back. The flags it reads are reset last.
void pointOutDecided(Inv* inv) {
  inv->endMode();
  sScenario* s = scenario();
  sAppUnit* units = hub();
  uMsgWndGUI* wnd = window();
  if (inv->mShout) {
    const s32 player = s ? s->mPlayer : 0;
    if (units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI))
      units->getObjectionGUI()->request(kShoutKind, Player::getPlayerCharaType(player), 1);
    sAppSound* sound = sAppSound::get();
    // The range test guards the table: player 1 plays sound 33, and a number outside 0 to 2 plays
    // none, though the shout itself is still requested.
    if (sound && player >= 0 && player <= 2) sound->playSe(kShoutSe[player], 2);
    if (units && units->isExistSlot(sAppUnit::SLOT_MentalGaugeGUI)) units->getMentalGaugeGUI()->disappear();
    if (wnd) {
      wnd->shiftBack();
      wnd->mBasePos = KxVector3(0.0f, 0.0f, 0.0f);
    }
    // The music is stopped only when the point-out is in region mode and the answer flag is set.
    // Both the system flag and the answer flag are cleared at the end of this function, so they
    // have to be read before that.
    const bool regionMode = (s && (s->mSceFlag & kSceFlagPointOutAlt)) || sAppFlag::isSystemFlag(kSysFlagPointOut);
    if (regionMode && inv->isAnswerFlag())
      if (sAppSound* snd = sAppSound::get()) snd->stopAllStream();
  } else if (wnd) {
    wnd->shiftBack();
  }
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, kSysFlagPointOut);
  inv->clearAnswerFlag();
}
void endPointOut(Player* p) {
  setSceFlag(kSceFlagPointOut, false);
  p->endExtendRoutine();
}
void routinePointOut(Player* p) {
  // A GUI lost during the wait ends the command through endPointOut, so the scenario flag does not
  // stay set.
  Inv* inv = investigation();
  if (!inv) {
    endPointOut(p);
    return;
  }
  // A decision event goes through steps 1, 2 and 3. A decision already made skips step 1, and the
  // back event goes through 4 and 5 to a jump.
  switch (p->mRoutineNo) {
    case 0:
      // The order matters when several are true in one frame: a decision wins over going back.
      if (events(0) & kEventPointOut) {
        pointOutDecided(inv);
        p->mRoutineNo = 1;
      } else if (inv->mIsDecided) {
        inv->suspendMode();
        p->mRoutineNo = 2;
      } else if (events(1) & kEvent1Back) {
        if (uMsgWndGUI* wnd = window()) wnd->shiftBack();
        inv->suspendMode();
        inv->endEvidenceExamine();
        p->mRoutineNo = 4;
      }
      return;
    case 1:
      // The mode is suspended only after the work begun by the decision is over. Step 2 then waits
      // for the suspension itself.
      if (inv->isBusy()) return;
      inv->suspendMode();
      p->mRoutineNo = 2;
      return;
    case 2:
      if (inv->isBusy()) return;
      setPanelState(kStatePlain);
      p->mRoutineNo = 3;
      return;
    case 3: {
      // The script goes on only when the panel has settled and the shout has finished, whichever
      // takes longer.
      const Panel* P = panel();
      if ((P && P->isBusy()) || isShoutPlaying()) return;
      endPointOut(p);
      return;
    }
    case 4:
      if (inv->isBusy()) return;
      setPanelState(kStatePlain);
      // Cleared here because this path leaves by a jump and does not pass through endPointOut.
      setSceFlag(kSceFlagPointOut, false);
      p->mRoutineNo = 5;
      return;
    case 5:
      if (isPanelChanging()) return;
      p->requestRoutineJump(scenario() ? scenario()->mPsychoInfo.mPair[1] : 0);
      return;
    // Without this case the default branch would end the routine while its jump is still waiting
    // to be carried out.
    case kRested: return;
    default: endPointOut(p); return;
  }
}

// ---- 324: the examination ----
void cmdExamine(Player* p, const cScriptCommand*) { waitWithGUI(p); }
void routineExamine(Player* p) {
  Inv* inv = investigation();
  sScenario* s = scenario();
  const Panel* P = panel();
  if (!inv || !s || !P) {
    p->endExtendRoutine();
    return;
  }
  switch (p->mRoutineNo) {
    case 0:
      // A panel already in one of the two examination states is not set to it again; the suspended
      // mode is resumed instead. This is the case when the script comes back to 324.
      if (P->mState != kStateExamine && P->mState != kStateExamineContinue)
        setPanelState(inv->mContinue ? kStateExamineContinue : kStateExamine);
      else
        inv->resumeMode();
      p->mRoutineNo = 2;
      return;
    case 2:
      // Events are read only after the panel's change has ended. A chosen point is looked at
      // before the wish to leave.
      if (isPanelChanging()) return;
      if (events(0) & kEventPoint) {
        setPanelState(kStatePlain);
        s->mDetectivePhase = kPhaseExamine;
        p->mRoutineNo = 3;
      } else if (events(0) & kEventLeft) {
        s->mDetectivePhase = inv->mContinue ? kPhaseTalk : kPhaseExamine;
        p->mRoutineNo = 4;
      }
      return;
    case 3:
      // The label is fetched only when the panel is back in its plain state.
      if (!isPanelChanging()) p->requestRoutineJump(inv->getExamineLabel());
      return;
    // Reached when the player leaves. If the camera has history left, one step is taken back and
    // the examination goes on; otherwise it is really left.
    case 4:
      // The camera walks its history back before the examination is left.
      if (inv->mMode != Inv::MODE_EXAMINE || inv->getCameraHistoryIndex() < 0) {
        s->mSceFlag &= ~kSceFlagContinue;
        if (inv->mContinue) {
          if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(Player::getWaitFrame(kFadeAllIndex));
          s->mDetectivePhase = kPhaseTalk;
          // Reset before the jump, so the next examination does not leave by this label unless
          // command 328 sets it again.
          inv->mContinue = 0;
          inv->setEffectDecide(false, 0);
          p->requestRoutineJump(inv->getContinueLabel());
        } else {
          // Without a continue label the routine just ends, and the closed phase tells this from
          // the camera return, which ends with kPhaseExamine.
          s->mDetectivePhase = kPhaseClosed;
          p->endExtendRoutine();
        }
        return;
      }
      // Takes back one camera move per run. Step 5 waits for it and ends the command, so the
      // script must come to 324 again for the examination to continue.
      inv->returnCamera();
      s->mSceFlag |= kSceFlagCameraBack;
      p->mRoutineNo = 5;
      return;
    case 5:
      if (inv->isCameraMoveRoutine()) return;
      s->mDetectivePhase = kPhaseExamine;
      p->endExtendRoutine();
      return;
    // Also the resting place after a jump was asked for, so nothing may end the routine here.
    default: return;
  }
}

// ---- 493: the mode resumed ----
void cmdResume(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  if (!inv) return;
  inv->setContinueFlag(true);
  inv->mShout = 1;
  inv->resumeMode();
  p->setExtendRoutine(0);
}
void routineResume(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    // The fade is asked for only if the investigation is not busy at this moment. If it is, step 1
    // ends as soon as no fade is running.
    if (!isInvBusy()) fadeInDisplay0(p, kFadeIndex);
    return;
  }
  if (!p->isFading()) p->endExtendRoutine();
}

// ---- 579: the evidence check ----
void cmdEvidenceCheck(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  if (!inv) return;
  setPanelState(kStateEvidence);
  // Preset for step 1 of the routine, which reads mShout when the evidence event arrives.
  inv->mShout = 1;
  p->setExtendRoutine(0);
}
void routineEvidenceCheck(Player* p) {
  const Inv* inv = investigation();
  if (!inv) {
    p->endExtendRoutine();
    return;
  }
  // Step 0 waits for the view to open, 1 for the evidence event, 2 for the fade back in and 3 for
  // the shout. A mode already started passes through 2 before 1.
  switch (p->mRoutineNo) {
    case 0:
      if (inv->isBusy() || isPanelChanging()) return;
      if (inv->mStarted) {
        fadeInDisplay0(p, kFadeIndex);
        p->mRoutineNo = 2;
      } else {
        p->mRoutineNo = 1;
      }
      return;
    case 1:
      if (!(events(0) & kEventEvidence)) return;
      // With mShout nonzero the shout has to finish first; with zero the command ends at once.
      if (inv->mShout)
        p->mRoutineNo = 3;
      else
        p->endExtendRoutine();
      return;
    case 2:
      if (!p->isFading()) p->mRoutineNo = 1;
      return;
    case 3:
      if (!inv->isBusy() && !isShoutPlaying()) p->endExtendRoutine();
      return;
    default: p->endExtendRoutine(); return;
  }
}

// ---- 580: an evidence motion ----
void cmdPlayMotion(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  if (!inv) return;
  inv->playEvidenceMotion(arg(p, 0), true, arg(p, 1) != 0, false);
  p->setExtendRoutine(0);
}
void routineSubRoutine(Player* p) {
  const Inv* inv = investigation();
  // A missing GUI ends the wait like a finished sub routine.
  if (!inv || !inv->isSubRoutineExecute()) p->endExtendRoutine();
}

// ---- 622: suspended until the evidence view has closed ----
void cmdSuspend(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  if (!inv) return;
  inv->suspendMode();
  p->setExtendRoutine(0);
}
void routineSuspend(Player* p) {
  const Inv* inv = investigation();
  if (p->mRoutineNo == 0) {
    // The closing is noted in one call and the script goes on in the next. A missing GUI counts as
    // closed.
    if (!inv || inv->isEvidenceGUIClosed()) p->mRoutineNo = 1;
    return;
  }
  p->endExtendRoutine();
}

// ---- 623, 624: the panel buttons beside the investigation ----
template <class F>
void forButtons(F f) {
  const Panel* P = panel();
  uSubPanelButtonGUI* bar = P ? P->getButtonGUI() : nullptr;
  if (!bar) return;
  // The portrait layout takes all three kinds, 3, 7 and 6; the other layout leaves out kind 6.
  // Buttons the bar does not have are skipped.
  const u32 count = uAppGUI::isPortraitLayout() ? 3 : 2;
  for (u32 i = 0; i < count; ++i)
    if (cSubPanelButton* b = bar->getButton(kButtonKinds[i])) f(*b);
}
bool isShown(const cSubPanelButton& b) {
  // A button on its way out counts as not shown and one coming in as shown. Showing or hiding can
  // therefore turn a button around in the middle of its change, while one already going the right
  // way is not restarted.
  const s32 r = b.mProc;
  return r != cSubPanelButton::PROC_IDLE && r != cSubPanelButton::PROC_DISAPPEAR;
}
void cmdShowButtons(Player*, const cScriptCommand*) {
  forButtons([](cSubPanelButton& b) {
    if (!isShown(b)) b.mProc = cSubPanelButton::PROC_APPEAR;
  });
}
void cmdHideButtons(Player* p, const cScriptCommand*) {
  forButtons([](cSubPanelButton& b) {
    if (isShown(b)) b.mProc = cSubPanelButton::PROC_DISAPPEAR;
  });
  p->setExtendRoutine(0);
}
void routineHideButtons(Player* p) {
  if (p->mRoutineNo == 0) {
    // One busy button is enough to keep waiting, so all of them are asked. Without a button bar
    // none is busy and the wait ends.
    bool busy = false;
    forButtons([&](cSubPanelButton& b) { busy |= b.isBusy(); });
    if (!busy) p->mRoutineNo = 1;
    return;
  }
  p->endExtendRoutine();
}

}  // namespace

// Numbers whose handler can start a wait have a routine beside them; the others finish in the
// handler. A new waiting command needs both entries.
void uScriptPlayer::installInvestigationCommands() {
  setHandler(306, cmdPointOut);
  setHandler(307, cmdPointOutWait);
  setRoutine(307, routinePointOut);
  setHandler(308, cmdCloseCursor);
  setHandler(309, cmdCloseCutAndCursor);
  setHandler(310, cmdEndEvidence);
  setHandler(311, cmdStartExamine);
  setHandler(312, cmdAddCameraCut);
  setHandler(313, cmdExaminePoint);
  setHandler(314, cmdPointNextFrame);
  setRoutine(314, routinePointNextFrame);
  setHandler(315, cmdMoveCamera);
  setHandler(316, cmdCameraWait);
  setRoutine(316, routineCameraWait);
  setHandler(317, cmdReturnCamera);
  setHandler(318, cmdPointEnable);
  setHandler(321, cmdCameraCut<false>);
  setHandler(322, cmdCheckFlag);
  setHandler(323, cmdValue);
  setHandler(324, cmdExamine);
  setRoutine(324, routineExamine);
  setHandler(325, cmdIfChecked);
  setRoutine(325, routineJumpA0);
  setHandler(326, cmdMarkedPoint);
  setHandler(327, cmdIfPoint);
  setRoutine(327, routineJumpA2);
  setHandler(328, cmdContinue);
  setHandler(355, cmdClearCameraList);
  setHandler(367, cmdCameraCut<true>);
  setHandler(491, cmdNextCameraCut);
  setHandler(492, cmdCloseCursors);
  setHandler(493, cmdResume);
  setRoutine(493, routineResume);
  setHandler(578, cmdEvidenceOverride);
  setHandler(579, cmdEvidenceCheck);
  setRoutine(579, routineEvidenceCheck);
  setHandler(580, cmdPlayMotion);
  setRoutine(580, routineSubRoutine);
  // Same handler as 318, so both numbers switch a point on or off.
  setHandler(581, cmdPointEnable);
  setHandler(582, cmdSetMotion);
  setHandler(622, cmdSuspend);
  setRoutine(622, routineSuspend);
  setHandler(623, cmdShowButtons);
  setHandler(624, cmdHideButtons);
  setRoutine(624, routineHideButtons);
}
