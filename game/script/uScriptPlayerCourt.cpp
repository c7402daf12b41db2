// The court record and courtroom commands: held items added, removed and
// replaced, received items announced, the thumbnail, presenting from the
// court record and resolving it, the decision panel, shouts and the
// testimony banner, the courtroom demos, the life gauge and the game over
// with its retry or title choice.
//
// A courtroom unit that is absent does nothing and is not waited for. Jumps
// are made from the wait routine, as the flow commands make them.
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/gui/sGUI.h"
#include "engine/framework/sMain.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uExamStart.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uGuiltyDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uNotGuiltyDemoGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uRetryDemoGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/menu/uGameOverGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uThumbnailGUI.h"

namespace {

using Player = uScriptPlayer;
using Units = sAppUnit;

// mFlag[0] bits of these commands.
constexpr u32 FLAG_RECEIVED = 1u << 18;
// Told apart from the received flag so that later steps know which of the two announcements was
// made; announceItem sets the one its caller names.
constexpr u32 FLAG_REPLACED = 1u << 19;
// Set by command 255 and cleared in the last step of routineResolve, so it does not leak into a
// later plain 225.
constexpr u32 FLAG_QUIET_ANSWER = 1u << 25;  // a right item is answered without a shout

// mSceFlag bits.
constexpr u32 SCE_DECISION = 0x2;
// Raised when routinePresent opens the court record. It stays raised when an item is chosen and is
// dropped by routineResolve, or by the way back.
constexpr u32 SCE_PRESENT = 0x8;
// Bit 13 (0x2000 = 1 << 13). It picks decision state 50, and the decision then ends without
// setting the panel back to plain.
constexpr u32 SCE_PANEL_VARIANT_13 = 0x2000;
// Bit 23. It picks states 56 and 57, in which the player may also go back instead of answering.
constexpr u32 SCE_PANEL_VARIANT_23 = 0x800000;
// Set means hidden, the reverse of the show parameter that showButton3 takes.
constexpr u32 SCE_BUTTON3_HIDDEN = 0x2000000;

// System flags.
constexpr u32 SYS_FLAG_NO_DIM = 10;
// Cleared when a presentation opens and again when it is resolved; in between it is one of the
// conditions for stopping stream 0.
constexpr u32 SYS_FLAG_PRESENTED = 49;

// Sub-panel states.
enum : s32 {
  // The numbers are handed to setState as they are, so they must agree with the panel control's
  // own states.
  PANEL_NONE = 0,
  PANEL_PLAIN = 1,
  PANEL_DECISION = 7,
  PANEL_COURT_RECORD = 8,
  PANEL_RECEIVED = 17,
  PANEL_REPLACED = 18,
  PANEL_TESTIMONY_DEMO = 19,
  PANEL_EXAMINE_DEMO = 20,
  PANEL_DECISION_13 = 50,
  PANEL_COURT_RECORD_23 = 56,
  PANEL_DECISION_23 = 57,
};

constexpr s32 BUTTON_COURT_RECORD = 1;
constexpr s32 BUTTON_KIND_3 = 3;
constexpr s32 SHOUT_PLAYER = 3;
constexpr u32 NAME_TAG_NONE = 10;
constexpr s32 TALK_SE_RECEIVED = 2;
constexpr s32 TALK_SE_PLAIN = 7;
constexpr s32 SYSMSG_TO_TITLE = 28;
// The screen goes to half black, over two frames. Fades that undo it start from this same level,
// since a fade request names its own starting value.
constexpr f32 DIM_LEVEL = 0.5f;
constexpr f32 DIM_FRAMES = 2.0f;
constexpr f32 GAME_OVER_PLAIN_FRAMES = 8.0f;
constexpr u32 ARCHIVE_LIST_EVENT = 1;
constexpr s32 SILENT_CHARACTER = 25;
// Court positions searched by silenceCourt; a position with nobody on it is passed over.
constexpr s32 kSilencedPositions[] = {3, 15, 16, 17, 18, 19, 20, 21};
// The not-guilty demo's cuts in which the reacting characters take action A.
constexpr u32 kActionACuts[] = {0, 4, 5, 8, 17, 18, 19, 20, 25, 26, 35, 43};
// A routine step past every other: the request is made, the frame carries it out.
constexpr u32 STEP_REQUESTED = 99;

const KxColor kBlack(0, 0, 0, 255);

// Signed, so ids and modes can be compared with negative values, as cmdSetDamage does.
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
void setFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() | bits); }
void clearFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() & ~bits); }

// Moving to step 99 first parks the calling routine: its later runs match no step and do nothing,
// so the label is requested once. The wait itself is not ended here.
void requestLabel(Player* p, s32 label) {
  p->mRoutineNo = STEP_REQUESTED;
  p->requestLabelJump(label);
}

void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void doNothing(Player*, const cScriptCommand*) {}

// ---- the units ----

uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(Units::SLOT_SubPanelCtrlGUI); }
uMsgWndGUI* window() { return Player::getMsgWnd(); }
uMentalGaugeGUI* gauge() { return sAppUnit::findSlot<uMentalGaugeGUI>(Units::SLOT_MentalGaugeGUI); }
uObjectionGUI* objection() { return sAppUnit::findSlot<uObjectionGUI>(Units::SLOT_ObjectionGUI); }
uThumbnailGUI* thumbnail() { return sAppUnit::findSlot<uThumbnailGUI>(Units::SLOT_ThumbnailGUI); }
uCourtFileGUI* courtFile() { return sAppUnit::findSlot<uCourtFileGUI>(Units::SLOT_CourtFileGUI); }
uSysMsgGUI* sysMsg() { return sAppUnit::findSlot<uSysMsgGUI>(Units::SLOT_SysMsgGUI); }
uGameOverGUI* gameOver() { return sAppUnit::findSlot<uGameOverGUI>(Units::SLOT_GameOverGUI); }

template <class T>
T* createHubUnit(Units::Slot slot) {
  // Makes the unit in its slot and then looks it up by type. Callers test the result, because it
  // is null without a unit hub or when the slot holds no such unit afterwards.
  Units* units = Units::get();
  if (!units) return nullptr;
  units->createSlot(slot);
  return sAppUnit::findSlot<T>(slot);
}
void deleteHubUnit(Units::Slot slot) {
  if (Units* units = Units::get()) units->deleteSlot(slot);
}

void setPanel(s32 state) {
  if (uSubPanelCtrlGUI* c = ctrl()) c->setState(state);
}
// A missing panel is not changing, so steps waiting on it move on.
bool isPanelChanging() {
  const uSubPanelCtrlGUI* c = ctrl();
  return c && c->isStateChanging();
}
// Asks for the panel's whole busy state, where isPanelChanging() asks about the state change
// alone.
bool isPanelBusy() {
  const uSubPanelCtrlGUI* c = ctrl();
  return c && c->isBusy();
}
// Gives 0 without a panel, so no event bit is seen and a step waiting for the player's input stays
// where it is.
u32 eventWord(u32 n) {
  const uSubPanelCtrlGUI* c = ctrl();
  return c ? c->mEventFlag[n] : 0u;
}
uSubPanelButtonGUI* buttonPanel() {
  uSubPanelCtrlGUI* c = ctrl();
  return c ? c->getButtonGUI() : nullptr;
}
cSubPanelButton* button(s32 kind) {
  uSubPanelButtonGUI* b = buttonPanel();
  return b ? b->getButton(kind) : nullptr;
}
bool isWindowBusy() {
  const uMsgWndGUI* w = window();
  return w && w->isBusy();
}
bool isShoutPlaying() {
  const uObjectionGUI* o = objection();
  return o && o->isPlaying();
}

bool sysFlag(u32 bit) { return sAppFlag::isSystemFlag(bit); }
void clearSysFlag(u32 bit) {
  if (sAppFlag* f = sAppFlag::get()) f->offFlag(0, bit);
}
u32 sceFlag() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : 0u;
}
// The lock is held over both the read and the write, so a change made elsewhere under the same
// lock is not lost. The other bits are kept.
void setSceBits(u32 bits, bool on) {
  sScenario* s = sScenario::get();
  if (!s) return;
  sScenario::Lock lock(s);
  s->mSceFlag = on ? s->mSceFlag | bits : s->mSceFlag & ~bits;
}

// The start value is given by the caller, not read from the fader: a wrong one would show as a
// jump in brightness.
void screenFade(f32 from, f32 to, f32 frames) {
  sAppFade* fade = sAppFade::get();
  if (uScrnFader* f = fade ? fade->mpScrnFader[0].get() : nullptr) f->request(kBlack, from, to, frames);
}
void masterFade(u32 n, f32 from, f32 to, f32 frames) {
  sAppFade* fade = sAppFade::get();
  // The condition groups as (fade && n < 2), so a number past the two master faders is dropped
  // before the array is touched.
  if (uMasterFader* f = fade && n < 2 ? fade->mpMasterFader[n].get() : nullptr) f->request(kBlack, from, to, frames);
}
bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}
// The frame rate used as a frame count gives a fade of one second: 60 frames at 60 per second, or
// 30 when there is no main object to ask.
f32 secondFrames() {
  const sMain* main = sMain::get();
  return main ? main->getFps() : 30.0f;
}

void playSe(s32 kind, s32 no) {
  if (sAppSound* s = sAppSound::get()) s->playSe(kind, no);
}
s32 playerChara() {
  const sScenario* s = sScenario::get();
  return s ? s->mPlayer : 0;
}
// The player character's shout voice: kind 32, 33 or 35; kind 0 for another.
void playShoutVoice() {
  static constexpr s32 kKind[3] = {32, 33, 35};
  // Player 2 gives kind 35. The range test guards the three-entry table, and without a scenario
  // playerChara() gives 0 and so kind 32.
  const s32 n = playerChara();
  playSe(n >= 0 && n <= 2 ? kKind[n] : 0, 0);
}

uScene* scene() {
  const sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}

// The characters at the court positions fall silent during the demos;
// character 25 stays silent after them.
void silenceCourt(bool silent) {
  const uScene* sc = scene();
  if (!sc) return;
  for (s32 pos : kSilencedPositions) {
    uCharacter* c = sc->getCharacterByPosition(pos);
    // The skip applies in both directions, so the closing call with false does not switch this
    // character's sounds on.
    if (!c || c->mId == SILENT_CHARACTER) continue;
    if (silent)
      if (sAppSound* sound = sAppSound::get()) {
        // What the character is already playing is stopped by owner, for requests and object
        // sounds alike. The flag below is a separate setting and is written in both directions.
        const u64 owner = sAppSound::ownerOf(c);
        sound->stopRequest(nullptr, -1, owner, 0);
        sound->stopObjectSe(owner);
      }
    c->setSePlayFlag(!silent);
  }
}

// The talk back to plain and the window open again after a demo.
void resumeTalk(Player* p) {
  p->mTalkChrID = 0;
  p->mTalkTextSE = TALK_SE_PLAIN;
  p->mTalkNameTagID = s32(NAME_TAG_NONE);
  if (uMsgWndGUI* w = window()) {
    w->setNameTag(NAME_TAG_NONE);
    w->open(false);
  }
  setPanel(PANEL_PLAIN);
}

// ---- 56: the kind-3 button ----

void showButton3(bool show, bool atOnce) {
  setSceBits(SCE_BUTTON3_HIDDEN, !show);
  if (show)
    if (uSubPanelButtonGUI* b = buttonPanel()) b->setButtonKind(BUTTON_KIND_3);
  // Looked up after setButtonKind, so that a button the call has just put in place is found.
  cSubPanelButton* b = button(BUTTON_KIND_3);
  if (!b) return;
  if (atOnce) {
    // At once means both the state and the process are set to their end values. The other branch
    // sets the process alone and leaves the button to move there by itself.
    b->setState(show ? cSubPanelButton::STATE_NORMAL : cSubPanelButton::STATE_HIDDEN, false);
    b->mProc = show ? cSubPanelButton::PROC_READY : cSubPanelButton::PROC_IDLE;
  } else {
    b->mProc = show ? cSubPanelButton::PROC_APPEAR : cSubPanelButton::PROC_DISAPPEAR;
  }
}
// A nonzero second parameter makes the change here with no wait. Otherwise nothing has happened
// yet when the wait is entered: routineButton3 makes the change in its step 0.
void cmdButton3(Player* p, const cScriptCommand*) {
  if (arg(p, 1) != 0) {
    showButton3(arg(p, 0) != 0, true);
    return;
  }
  p->setExtendRoutine(0);
}
void routineButton3(Player* p) {
  if (p->mRoutineNo == 0) {
    // The change and the busy test fall in different runs, so the button has a chance to start
    // moving before it is asked whether it is done.
    showButton3(arg(p, 0) != 0, false);
    p->mRoutineNo = 1;
    return;
  }
  const cSubPanelButton* b = button(BUTTON_KIND_3);
  if (!b || !b->isBusy()) p->endExtendRoutine();
}

// ---- 60-62: the thumbnail ----

void cmdThumbnailOpen(Player* p, const cScriptCommand*) {
  uThumbnailGUI* t = thumbnail();
  if (!t) return;
  const bool atOnce = arg(p, 3) != 0;
  t->open(arg(p, 0), arg(p, 1), arg(p, 2) != 0 ? 1 : 0, atOnce);
  if (!atOnce) p->setExtendRoutine(0);
}
void cmdThumbnailClose(Player* p, const cScriptCommand*) {
  uThumbnailGUI* t = thumbnail();
  if (!t) return;
  const bool atOnce = arg(p, 0) != 0;
  t->close(atOnce);
  if (!atOnce) p->setExtendRoutine(0);
}
void routineThumbnail(Player* p) {
  const uThumbnailGUI* t = thumbnail();
  // Hidden and shown are the two resting states; the wait holds in the others. One routine can
  // therefore serve both opening and closing.
  if (!t || t->getState() == uThumbnailGUI::STATE_HIDDEN || t->getState() == uThumbnailGUI::STATE_SHOWN)
    p->endExtendRoutine();
}

// ---- 100-106: held items and received items ----

void cmdAddItem(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  if (arg(p, 0) == 0)
    s->addEvidence(u32(arg(p, 1)));
  else
    s->addProfile(u32(arg(p, 1)));
}
void cmdRemoveItem(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  if (arg(p, 0) == 0)
    s->removeEvidence(u32(arg(p, 1)));
  else
    s->removeProfile(u32(arg(p, 1)));
}
// Empties both lists, with no parameter to pick one of them.
void cmdClearItems(Player*, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    s->clearEvidence();
    s->clearProfile();
  }
}
// Passes both ids on in the script's order. It changes the held items without showing anything;
// the announcement is a separate command.
void cmdReplaceItem(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  if (arg(p, 0) == 0)
    s->replaceEvidence(u32(arg(p, 1)), u32(arg(p, 2)));
  else
    s->replaceProfile(u32(arg(p, 1)), u32(arg(p, 2)));
}
// The received item shows on the sub panel; the page end of type 104 opens it.
void announceItem(Player* p, s32 oldId, s32 newId, s32 state, u32 flag) {
  p->mTalkChrID = 0;
  p->mTalkTextSE = TALK_SE_RECEIVED;
  p->mTalkNameTagID = s32(NAME_TAG_NONE);
  if (uSubPanelCtrlGUI* c = ctrl()) {
    // The ids are written before the state changes, so the panel has them when it builds its new
    // state. A newId of -1 leaves mNewEvidenceID untouched.
    c->mEvidenceID = oldId;
    if (newId >= 0) c->mNewEvidenceID = newId;
    c->setState(state);
  }
  if (uMsgWndGUI* w = window()) {
    w->setNameTag(NAME_TAG_NONE);
    w->open(false);
  }
  // Raised even when the panel or the window is missing.
  setFlag(p, flag);
}
// One item and no replacement, hence the -1.
void cmdReceived(Player* p, const cScriptCommand*) { announceItem(p, arg(p, 0), -1, PANEL_RECEIVED, FLAG_RECEIVED); }
void cmdReplaced(Player* p, const cScriptCommand*) {
  announceItem(p, arg(p, 0), arg(p, 1), PANEL_REPLACED, FLAG_REPLACED);
}

// ---- 190, 191, 193: shouts and the testimony banner ----

void cmdShout(Player* p, const cScriptCommand*) {
  if (uObjectionGUI* o = objection()) o->request(arg(p, 0), arg(p, 1), 1);
  if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(false);
  if (uMsgWndGUI* w = window()) w->close(true);
  // Switching off drawing leaves the thumbnail open, so routineShoutEnd can show the same item
  // again without opening it anew.
  if (uThumbnailGUI* t = thumbnail(); t && t->isShownItem()) t->setDraw(false);
}
void routineShoutEnd(Player* p) {
  // Without an objection unit nothing is playing, so the gauge and the thumbnail come back on the
  // first run.
  if (isShoutPlaying()) return;
  if (uMentalGaugeGUI* g = gauge()) g->setVisibleEx(true);
  if (uThumbnailGUI* t = thumbnail(); t && t->isShownItem()) t->setDraw(true);
  p->endExtendRoutine();
}
// The parameters are passed in reverse: the second one is the on or off switch and the first goes
// along as the other value.
void cmdBanner(Player* p, const cScriptCommand*) {
  if (uTestimonyGUI* t = sAppUnit::findSlot<uTestimonyGUI>(Units::SLOT_TestimonyGUI)) t->show(arg(p, 1) != 0, arg(p, 0));
}

// ---- 195: the testimony-start demo ----

void routineTestimonyDemo(Player* p) {
  if (p->mRoutineNo == 0) {
    silenceCourt(true);
    if (uTestimonyDemoGUI* demo = createHubUnit<uTestimonyDemoGUI>(Units::SLOT_TestimonyDemoGUI)) demo->request(p);
    setPanel(PANEL_TESTIMONY_DEMO);
    p->mRoutineNo = 1;
    return;
  }
  const uTestimonyDemoGUI* demo = sAppUnit::findSlot<uTestimonyDemoGUI>(Units::SLOT_TestimonyDemoGUI);
  // If the demo could not be made, the step falls through and the sounds and the talk are restored
  // all the same.
  if (demo && !demo->isFinished()) return;
  silenceCourt(false);
  resumeTalk(p);
  p->endExtendRoutine();
}

// ---- 197, 198: the court-entrance demo ----

void cmdCourtIn(Player* p, const cScriptCommand*) {
  // Modes other than 0 and 1 make no demo, yet the court-in flag is still raised below and stays
  // up until routineCourtIn drops it.
  const s32 mode = arg(p, 0);
  if (mode == 0 || mode == 1)
    if (uCourtInDemoGUI* demo = createHubUnit<uCourtInDemoGUI>(Units::SLOT_CourtInDemoGUI))
      demo->request(mode);
  if (sScenario* s = sScenario::get()) s->mCourtInFlag = 1;
}
void routineCourtIn(Player* p) {
  const uCourtInDemoGUI* demo = sAppUnit::findSlot<uCourtInDemoGUI>(Units::SLOT_CourtInDemoGUI);
  if (demo && demo->isBusy()) return;
  const sAppSound* sound = sAppSound::get();
  // The demo may be over while stream 0 still plays; both must finish before the flag drops and
  // the script goes on.
  if (sound && sound->isStreamPlaying(0)) return;
  if (sScenario* s = sScenario::get()) s->mCourtInFlag = 0;
  p->endExtendRoutine();
}

// ---- 201-204, 263: the not-guilty and retry demos ----

void startNotGuilty(Player* p, bool alternate) {
  p->clearReactChara();
  if (uNotGuiltyDemoGUI* demo = createHubUnit<uNotGuiltyDemoGUI>(Units::SLOT_NotGuiltyDemoGUI))
    demo->request(alternate ? 1 : 0);
}
void cmdNotGuilty(Player* p, const cScriptCommand*) { startNotGuilty(p, false); }
void cmdNotGuiltyAlternate(Player* p, const cScriptCommand*) { startNotGuilty(p, true); }

// A plain search of the short table. A negative cut matches nothing, as the table is compared as
// signed.
bool isActionACut(s32 cut) {
  for (u32 c : kActionACuts)
    if (s32(c) == cut) return true;
  return false;
}
// mWork[0]: 0 while the reacting characters wait for a cut outside the set
// (then action B), 1 while they wait for one inside it (then action A).
void routineNotGuilty(Player* p) {
  const uNotGuiltyDemoGUI* demo = sAppUnit::findSlot<uNotGuiltyDemoGUI>(Units::SLOT_NotGuiltyDemoGUI);
  // The first test covers both the finished demo and one that was never made. The slot is emptied
  // here, since starting a demo makes a new unit in it.
  if (!demo || !demo->isBusy()) {
    deleteHubUnit(Units::SLOT_NotGuiltyDemoGUI);
    p->endExtendRoutine();
    return;
  }
  uScene* sc = scene();
  const uAppLayout* layout = sc ? sc->getLayout() : nullptr;
  // Without a layout there is no camera cut to read. The wait goes on, and the end of the demo is
  // still noticed above.
  if (!layout) return;
  const bool inSet = isActionACut(layout->getCameraCut());
  const bool waitingForB = p->mWork[0] == 0;
  // Nothing to do while the cut is on the side already dealt with. With mWork[0] at 0, cut 4 is in
  // the set and returns here; cut 6 then gives action B and stores 1; cut 8 gives action A and
  // stores 0 again.
  if (waitingForB == inSet) return;
  // Bounded by both the count and the array size, so a count larger than the array cannot lead
  // past it.
  for (u32 i = 0; i < p->mReactCharaNum && i < Player::REACT_CHARA_NUM; ++i) {
    const Player::ReactChara& r = p->mReactChara[i];
    if (uCharacter* c = sc->getCharacter(r.characterId, 0)) c->setActionDirect(waitingForB ? r.actionB : r.actionA, true);
  }
  p->mWork[0] = waitingForB ? 1 : 0;
}

void cmdRetryDemo(Player*, const cScriptCommand*) {
  if (uRetryDemoGUI* demo = createHubUnit<uRetryDemoGUI>(Units::SLOT_RetryDemoGUI))
    demo->request();
}
// Leaves the demo's unit in place; here just its busy state matters.
void routineRetryDemo(Player* p) {
  const uRetryDemoGUI* demo = sAppUnit::findSlot<uRetryDemoGUI>(Units::SLOT_RetryDemoGUI);
  if (!demo || !demo->isBusy()) p->endExtendRoutine();
}

// ---- 205: the examination-start demo ----

uExamStart* examStart() {
  Units* units = Units::get();
  return units ? static_cast<uExamStart*>(units->findUnit(Units::LINE_GUI, &uExamStart::DTI, 0)) : nullptr;
}
// Step 0 asks for the archive, step 1 starts the demo and its companion unit once the loading is
// over, and step 2 waits for both and restores the court.
void routineExamineDemo(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      if (sAppResource* res = sAppResource::get()) res->addArchive(ARCHIVE_LIST_EVENT, "archive\\event9220_jpn", true);
      p->mRoutineNo = 1;
      return;
    case 1: {
      const sAppResource* res = sAppResource::get();
      // The demo's units are made after the archives are in. Without a resource manager there is
      // nothing to wait for and the step goes on.
      if (res && !res->isLoadedAllArchive()) return;
      silenceCourt(true);
      if (uExamineDemoGUI* demo = createHubUnit<uExamineDemoGUI>(Units::SLOT_ExamineDemoGUI)) demo->request(p);
      if (Units* units = Units::get()) {
        // Carries the command's two parameters. If the line refuses the unit, examStart() finds
        // none in step 2 and the wait then depends on the demo alone.
        auto* unit = new uExamStart(arg(p, 0), arg(p, 1));
        if (!units->addUnit(unit, Units::LINE_GUI, Units::MASK_GUI))
          nativeDebugPrintf(KX_DEBUG_ERROR, "the examination-start unit was refused by its line.\n");
      }
      setPanel(PANEL_EXAMINE_DEMO);
      if (uMentalGaugeGUI* g = gauge()) {
        // Damage still shown on the gauge is set to none and its blinking stopped before the
        // examination begins.
        g->setDamageValue(0);
        g->setDamageBlink(false);
      }
      p->mRoutineNo = 2;
      return;
    }
    case 2: {
      const uExamineDemoGUI* demo = sAppUnit::findSlot<uExamineDemoGUI>(Units::SLOT_ExamineDemoGUI);
      uExamStart* start = examStart();
      // Both units must be done. Killing the start unit as soon as it is idle could otherwise come
      // while the demo is still running.
      if ((demo && !demo->isFinished()) || (start && start->isBusy())) return;
      if (start) start->kill();
      silenceCourt(false);
      resumeTalk(p);
      p->endExtendRoutine();
      return;
    }
    default:
      return;
  }
}

// ---- 220: the decision panel ----

void dimScreen(bool on, f32 frames) {
  // The flag suppresses dimming in both directions, so a screen that was not dimmed is not faded
  // back from half black.
  if (sysFlag(SYS_FLAG_NO_DIM)) return;
  screenFade(on ? 0.0f : DIM_LEVEL, on ? DIM_LEVEL : 0.0f, frames);
}
void endWithBackLabel(Player* p) {
  const sScenario* s = sScenario::get();
  // The way back leads to the second label of the scenario's pair, or to label 0 without a
  // scenario.
  requestLabel(p, s ? s->mPsychoInfo.mPair[1] : 0);
}
// The normal end of a decision: drops the decision bit, sets the mute count to 1 and lets the
// script go on. The way back does not pass here, as it jumps instead of ending the wait.
void finishDecision(Player* p) {
  setSceBits(SCE_DECISION, false);
  p->mTalkMuteFrame = 1;
  p->endExtendRoutine();
}
// An answer runs the steps 0, 1, 2, 3, 4; variant 13 ends in step 3 already. Going back, possible
// with variant 23, runs 0, 1, 2, 5 and ends in a label jump.
void routineDecision(Player* p) {
  // Read afresh on each run, before step 0 raises the decision bit. The variant bits it is tested
  // for are not changed by this routine.
  const u32 flag = sceFlag();
  switch (p->mRoutineNo) {
    case 0:
      setSceBits(SCE_DECISION, true);
      dimScreen(true, DIM_FRAMES);
      setPanel((flag & SCE_PANEL_VARIANT_23) ? PANEL_DECISION_23
               : (flag & SCE_PANEL_VARIANT_13) ? PANEL_DECISION_13
                                               : PANEL_DECISION);
      p->mRoutineNo = 1;
      return;
    case 1:
      // The answer is looked for after the panel has finished its change, not while it is still
      // coming in.
      if (!isPanelChanging()) p->mRoutineNo = 2;
      return;
    case 2:
      // The answer is tested before the way back, so it wins if both events are set in the same
      // run.
      if (eventWord(0) & uSubPanelCtrlGUI::EVENT_ANSWER) {
        if (sysFlag(SYS_FLAG_NO_DIM)) {
          // With dimming off there is no fade to undo; the window is closed instead, and step 3
          // waits for it.
          if (uMsgWndGUI* w = window()) w->close(false);
        } else {
          dimScreen(false, DIM_FRAMES);
        }
        p->mRoutineNo = 3;
      } else if ((flag & SCE_PANEL_VARIANT_23) && (eventWord(1) & uSubPanelCtrlGUI::EVENT1_BACK)) {
        dimScreen(false, DIM_FRAMES);
        setPanel(PANEL_PLAIN);
        p->mRoutineNo = 5;
      }
      return;
    case 3:
      if (isWindowBusy()) return;
      // Variant 13 leaves the panel in its decision state; the others go back to plain and wait
      // for that change in step 4.
      if (flag & SCE_PANEL_VARIANT_13) {
        finishDecision(p);
        return;
      }
      setPanel(PANEL_PLAIN);
      p->mRoutineNo = 4;
      return;
    case 4:
      if (!isPanelChanging()) finishDecision(p);
      return;
    case 5:
      if (isPanelChanging() || isWindowBusy()) return;
      // The bit is dropped by hand, because this path skips finishDecision().
      setSceBits(SCE_DECISION, false);
      endWithBackLabel(p);
      return;
    default:
      return;
  }
}

// ---- 224: present from the court record ----

void routinePresent(Player* p) {
  const u32 flag = sceFlag();
  switch (p->mRoutineNo) {
    case 0:
      setSceBits(SCE_PRESENT, true);
      // Cleared before the record opens, so a mark left by an earlier presentation does not count
      // for this one.
      clearSysFlag(SYS_FLAG_PRESENTED);
      screenFade(0.0f, DIM_LEVEL, DIM_FRAMES);
      if (uSubPanelCtrlGUI* c = ctrl()) {
        // The tab and the list are set before the state changes, so the court record opens on
        // them.
        c->mCourtOpenTab = 2;
        c->mCourtOpenList = arg(p, 1);
      }
      setPanel((flag & SCE_PANEL_VARIANT_23) ? PANEL_COURT_RECORD_23 : PANEL_COURT_RECORD);
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!isPanelChanging()) p->mRoutineNo = 2;
      return;
    case 2:
      if (eventWord(0) & uSubPanelCtrlGUI::EVENT_COURT_PRESENT) {
        sScenario* s = sScenario::get();
        const uCourtFileGUI* file = courtFile();
        if (s && file) {
          // One 64-bit value carries both halves: the kind in the low 32 bits and the id in the
          // high ones. 0x0000000500000001 gives kind 1 and id 5.
          const u64 info = file->getSelectInfo();
          s->mShowKind = s32(u32(info));
          s->mShowId = s32(u32(info >> 32));
        }
        // The screen is still dimmed and the present bit still set at this point; routineResolve
        // undoes both.
        p->endExtendRoutine();
      } else if ((flag & SCE_PANEL_VARIANT_23) && (eventWord(1) & uSubPanelCtrlGUI::EVENT1_BACK)) {
        // Going back has no resolve step after it, so the dimming and the panel are undone here
        // and the bit in step 4.
        screenFade(DIM_LEVEL, 0.0f, DIM_FRAMES);
        setPanel(PANEL_PLAIN);
        p->mRoutineNo = 4;
      }
      return;
    case 4:
      // The jump waits for the panel to be idle and the window to be still, so the label does not
      // start in the middle of the change.
      if (isPanelBusy() || isWindowBusy()) return;
      setSceBits(SCE_PRESENT, false);
      endWithBackLabel(p);
      return;
    default:
      return;
  }
}

// ---- 225, 255: resolve a presentation; 226, 250 ----

bool isPresented(s32 kind, s32 id) {
  const sScenario* s = sScenario::get();
  return s && s->mShowKind == kind && s->mShowId == id;
}
void cmdQuietResolve(Player* p, const cScriptCommand*) {
  // The flag is set before the wait so that step 0 of routineResolve, shared with 225, finds it.
  setFlag(p, FLAG_QUIET_ANSWER);
  p->setExtendRoutine(0);
}
void routineResolve(Player* p) {
  // Worked out again on each run. The stored choice is not changed by this routine, so steps 0 and
  // 2 come to the same answer.
  const bool match = isPresented(arg(p, 0), arg(p, 1));
  switch (p->mRoutineNo) {
    case 0: {
      sScenario* s = sScenario::get();
      // Stream 0 stops when two things hold: variant 23 or the presented flag is set, and the item
      // matches this command or the held pair. This must be tested before the lines below clear
      // the pair and the flag.
      if (s && ((s->mSceFlag & SCE_PANEL_VARIANT_23) || sysFlag(SYS_FLAG_PRESENTED)) &&
          (match || isPresented(s->mShowHold[0], s->mShowHold[1])))
        if (sAppSound* sound = sAppSound::get()) sound->stopStream(0);
      // The held pair serves one resolve; command 250 has to set it again for the next.
      if (s) s->mShowHold[0] = s->mShowHold[1] = 0;
      clearSysFlag(SYS_FLAG_PRESENTED);
      if (uMsgWndGUI* w = window()) w->close(true);
      // Takes the dimming away in zero frames, so the shout does not play over a half-black
      // screen.
      screenFade(DIM_LEVEL, 0.0f, 0.0f);
      // Starts the court record button's decision; step 1 waits until the button reports
      // PROC_DECIDED.
      if (cSubPanelButton* b = button(BUTTON_COURT_RECORD)) b->mProc = cSubPanelButton::PROC_DECIDE;
      // Quiet needs both the flag and a right item: a wrong one under command 255 is still
      // answered with the voice and the shout.
      if ((p->loadFlag() & FLAG_QUIET_ANSWER) && match) {
        playSe(0, 1);
      } else {
        playShoutVoice();
        if (uObjectionGUI* o = objection()) o->request(SHOUT_PLAYER, Player::getPlayerCharaType(playerChara()), 1);
      }
      if (uMentalGaugeGUI* g = gauge()) g->disappear();
      setSceBits(SCE_PRESENT, false);
      p->mRoutineNo = 1;
      return;
    }
    case 1: {
      const cSubPanelButton* b = button(BUTTON_COURT_RECORD);
      // A missing button has nothing to finish, so the step goes on.
      if (b && b->mProc != cSubPanelButton::PROC_DECIDED) return;
      setPanel(PANEL_PLAIN);
      p->mRoutineNo = 2;
      return;
    }
    case 2: {
      const uSubPanelButtonGUI* b = buttonPanel();
      // Both the buttons and the shout must be over before the script moves, or the next commands
      // would run into them.
      if ((b && b->isBusy()) || isShoutPlaying()) return;
      clearFlag(p, FLAG_QUIET_ANSWER);
      // A right item jumps to the third parameter's label. A wrong one ends the wait, so the
      // commands that follow are the answer to a wrong item.
      if (match)
        requestLabel(p, arg(p, 2));
      else
        p->endExtendRoutine();
      return;
    }
    default:
      return;
  }
}
// The bare comparison: no shout, no fade and no panel change. Step 99 set by requestLabel keeps a
// later run from asking again.
void routineIfPresented(Player* p) {
  if (p->mRoutineNo != 0) return;
  if (isPresented(arg(p, 0), arg(p, 1)))
    requestLabel(p, arg(p, 2));
  else
    p->endExtendRoutine();
}
// Names a second pair that the next resolve also accepts for stopping the stream. It does not
// count as a match for the jump.
void cmdHoldPresented(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    s->mShowHold[0] = arg(p, 0);
    s->mShowHold[1] = arg(p, 1);
  }
}

// ---- 279-287: the life gauge ----

void cmdSetDamage(Player* p, const cScriptCommand*) {
  // A negative damage would heal past the gauge: it counts as none.
  if (uMentalGaugeGUI* g = gauge()) g->setDamage(arg(p, 0) > 0 ? u32(arg(p, 0)) : 0u);
}
void cmdGaugeIn(Player* p, const cScriptCommand*) {
  uMentalGaugeGUI* g = gauge();
  if (!g) return;
  // Nonzero brings the gauge in with appear(), 0 through setForceIn(). Neither is waited for here;
  // command 282 does that.
  if (arg(p, 0) != 0)
    g->appear();
  else
    g->setForceIn();
}
void cmdGaugeOut(Player*, const cScriptCommand*) {
  if (uMentalGaugeGUI* g = gauge()) g->playOut();
}
void routineGaugeIdle(Player* p) {
  const uMentalGaugeGUI* g = gauge();
  // Covers the gauge's movement and its damage animation, so it can follow 280, 281 and 283 alike.
  if (g && (g->isMoving() || g->isDamageAnim())) return;
  p->mTalkMuteFrame = 1;
  p->endExtendRoutine();
}
void cmdDamage(Player*, const cScriptCommand*) {
  uMentalGaugeGUI* g = gauge();
  if (!g) return;
  // The gauge is called in before the damage is applied, so that the loss can be seen.
  g->appear();
  g->applyDamage();
}
void cmdIfNoLife(Player* p, const cScriptCommand*) {
  const sScenario* s = sScenario::get();
  // The wait is entered with a life of 0 or less, and routineIfNoLife then makes the jump. With
  // life left, or without a scenario, the script goes on to the next command.
  if (s && s->getLife() < 1) p->setExtendRoutine(0);
}
void routineIfNoLife(Player* p) {
  if (p->mRoutineNo == 0) requestLabel(p, arg(p, 0));
}
void cmdFullLife(Player*, const cScriptCommand*) {
  // Writes the scenario's life, not the gauge, so it works without a gauge unit.
  if (sScenario* s = sScenario::get()) s->setLife(uMentalGaugeGUI::LIFE_MAX);
}

// ---- 285, 288: the game over ----

enum : u32 {
  // Stored in mRoutineNo. START, DEMO and MENU come first; a retry then runs RETRY_DEMO, REVEAL,
  // RETRY, and the title TITLE_ASK, TITLE_FADE, TITLE. A no to the title question goes through
  // MENU_AGAIN back to MENU.
  OVER_START = 0,
  OVER_DEMO = 1,
  OVER_MENU_AGAIN = 2,
  OVER_MENU = 3,
  OVER_RETRY_DEMO = 5,
  OVER_REVEAL = 6,
  OVER_RETRY = 7,
  OVER_TITLE_ASK = 8,
  OVER_TITLE_FADE = 9,
  OVER_TITLE = 10,
};

// Takes down the three units cmdGameOver made, on the way to the retry and to the title alike.
void deleteGameOverGUIs() {
  deleteHubUnit(Units::SLOT_GuiltyDemoGUI);
  deleteHubUnit(Units::SLOT_RetryDemoGUI);
  deleteHubUnit(Units::SLOT_GameOverGUI);
}
bool hasMenuResult() {
  const uGameOverGUI* g = gameOver();
  // A missing menu counts as decided. isTitleChoice() is then false, so the game over goes on to
  // the retry instead of waiting for good.
  return !g || (g->mDecided && !g->isBusy());
}
bool isTitleChoice() {
  const uGameOverGUI* g = gameOver();
  return g && g->mChoice == uGameOverGUI::BUTTON_TITLE;
}
void openMenu() {
  if (uGameOverGUI* g = gameOver()) {
    // Cleared before opening: after a no to the title question the old choice is still there, and
    // hasMenuResult() would take it as a new one.
    g->mDecided = 0;
    g->open();
  }
}
void askToTitle() {
  if (uGameOverGUI* g = gameOver()) g->close();
  uSysMsgGUI* m = sysMsg();
  // The message window may not exist yet, so it is made when the slot is empty.
  if (!m) m = createHubUnit<uSysMsgGUI>(Units::SLOT_SysMsgGUI);
  if (m) m->open(SYSMSG_TO_TITLE, -1, 2, 1, 2, 0);
}
// The system message's answer: 0 to the title, 1 back; -1 none yet. Without
// the window the player stays in the menu.
s32 titleAnswer() {
  const uSysMsgGUI* m = sysMsg();
  if (!m) return 1;
  // While the window is working its result is not read; an idle window without a result also
  // counts as no answer yet.
  if (!m->isIdle()) return -1;
  const s32 result = m->getResult();
  return result == uSysMsgGUI::RESULT_NONE ? -1 : result;
}
void keepRetry(Player* p) {
  // The retry data is kept before the restart is requested, so the restart finds it. Step 99 then
  // parks the routine.
  if (sScenario* s = sScenario::get()) s->keepRetryData();
  setFlag(p, Player::FLAG_REQ_RESTART_4);
  p->mRoutineNo = STEP_REQUESTED;
}
void toTitle(Player* p) {
  setFlag(p, Player::FLAG_REQ_TITLE);
  p->mRoutineNo = STEP_REQUESTED;
}

// The three units are made before the wait starts, so the routine's first steps just have to look
// them up.
void cmdGameOver(Player* p, const cScriptCommand*) {
  if (Units* units = Units::get()) {
    units->createGuiltyDemoGUI();
    units->createRetryDemoGUI();
    units->createGameOverGUI();
  }
  p->setExtendRoutine(0);
}
void routineGameOver(Player* p) {
  switch (p->mRoutineNo) {
    case OVER_START:
      setPanel(PANEL_NONE);
      if (uGuiltyDemoGUI* d = sAppUnit::findSlot<uGuiltyDemoGUI>(Units::SLOT_GuiltyDemoGUI)) d->request(false);
      p->mRoutineNo = OVER_DEMO;
      return;
    case OVER_DEMO: {
      const uGuiltyDemoGUI* d = sAppUnit::findSlot<uGuiltyDemoGUI>(Units::SLOT_GuiltyDemoGUI);
      // Both tests must pass in the same run before the menu opens: the demo over and the panel at
      // rest.
      if (d && d->isBusy()) return;
      // The cover comes only once the bar has left: the bar is drawn above it.
      if (isPanelChanging()) return;
      openMenu();
      p->mRoutineNo = OVER_MENU;
      return;
    }
    case OVER_MENU_AGAIN:
      openMenu();
      p->mRoutineNo = OVER_MENU;
      return;
    case OVER_MENU:
      if (!hasMenuResult()) return;
      // The title needs a second question, so nothing is taken down yet; the guilty demo is
      // stopped on the retry path alone.
      if (isTitleChoice()) {
        askToTitle();
        p->mRoutineNo = OVER_TITLE_ASK;
        return;
      }
      if (uGuiltyDemoGUI* d = sAppUnit::findSlot<uGuiltyDemoGUI>(Units::SLOT_GuiltyDemoGUI)) d->stop();
      if (uRetryDemoGUI* d = sAppUnit::findSlot<uRetryDemoGUI>(Units::SLOT_RetryDemoGUI)) d->request();
      if (uGameOverGUI* g = gameOver()) g->close();
      p->mRoutineNo = OVER_RETRY_DEMO;
      return;
    case OVER_RETRY_DEMO: {
      const uGameOverGUI* g = gameOver();
      const uRetryDemoGUI* d = sAppUnit::findSlot<uRetryDemoGUI>(Units::SLOT_RetryDemoGUI);
      // The menu's closing and the retry demo run side by side, and the step waits for the later
      // of the two.
      if ((g && g->isBusy()) || (d && d->isBusy())) return;
      // Equal start and end values over zero frames set the screen fader to full black at once.
      // The units are deleted two steps later, behind this black.
      screenFade(1.0f, 1.0f, 0.0f);
      p->mRoutineNo = OVER_REVEAL;
      return;
    }
    case OVER_REVEAL:
      // Back to the picture only when the master fader covers it: a clear
      // one is left alone and the retry does not wait a second for nothing.
      p->requestFade(0, 0, secondFrames());
      p->mRoutineNo = OVER_RETRY;
      return;
    case OVER_RETRY:
      if (isFadeBusy()) return;
      // Deleted after the fades are over, then the restart is requested.
      deleteGameOverGUIs();
      keepRetry(p);
      return;
    case OVER_TITLE_ASK: {
      const s32 answer = titleAnswer();
      if (answer < 0) return;
      if (answer != 0) {
        // The message window is closed by force and the menu opens again in the next run, with its
        // choice cleared.
        if (uSysMsgGUI* m = sysMsg()) m->forceClose(true);
        p->mRoutineNo = OVER_MENU_AGAIN;
        return;
      }
      // Both master faders go to black over one second, and the title is requested after they have
      // finished.
      masterFade(0, 0.0f, 1.0f, secondFrames());
      masterFade(1, 0.0f, 1.0f, secondFrames());
      p->mRoutineNo = OVER_TITLE_FADE;
      return;
    }
    case OVER_TITLE_FADE:
      if (!isFadeBusy()) p->mRoutineNo = OVER_TITLE;
      return;
    case OVER_TITLE:
      deleteGameOverGUIs();
      toTitle(p);
      return;
    default:
      return;
  }
}

void cmdPlainGameOver(Player* p, const cScriptCommand*) {
  // Makes the menu alone: this game over has neither the guilty demo nor the retry demo.
  if (Units* units = Units::get()) units->createGameOverGUI();
  p->setExtendRoutine(0);
}
// Steps: 0 panel off, 1 the menu, 3 its result, 5 the retry, 6 the title
// question, 7 the title.
void routinePlainGameOver(Player* p) {
  // Step 2 belongs to the way back: a no in step 6 leads to it, and it opens the menu without
  // repeating the fades of step 1.
  switch (p->mRoutineNo) {
    case 0:
      setPanel(PANEL_NONE);
      p->mRoutineNo = 1;
      return;
    case 1: {
      // The menu waits until the panel switched off in step 0 is idle.
      if (isPanelBusy()) return;
      p->requestFade(0, 0, 0.0f);
      // The screen fader is set to full black in zero frames before the menu opens.
      screenFade(1.0f, 1.0f, 0.0f);
      sAppFade* fade = sAppFade::get();
      // An active colour effect drops to none at once.
      if (uColorEffectFader* c = fade ? fade->mpColorEffectFader[0].get() : nullptr; c && (c->isRunning() || c->mValue.x > 0.0f))
        c->request(0, 0.0f, 0.0f, 0.0f);
      openMenu();
      p->mRoutineNo = 3;
      return;
    }
    case 2:
      openMenu();
      p->mRoutineNo = 3;
      return;
    case 3:
      if (!hasMenuResult()) return;
      // Title and retry part here. The retry fades both master faders to black over 8 frames right
      // away, the title not before its question is answered.
      if (isTitleChoice()) {
        askToTitle();
        p->mRoutineNo = 6;
        return;
      }
      masterFade(0, 0.0f, 1.0f, GAME_OVER_PLAIN_FRAMES);
      masterFade(1, 0.0f, 1.0f, GAME_OVER_PLAIN_FRAMES);
      p->mRoutineNo = 5;
      return;
    case 5:
      if (isFadeBusy()) return;
      // One slot to empty, since cmdPlainGameOver made one unit. It goes after the fade, when the
      // screen is covered.
      deleteHubUnit(Units::SLOT_GameOverGUI);
      keepRetry(p);
      return;
    case 6: {
      const s32 answer = titleAnswer();
      if (answer < 0) return;
      // Any answer other than 0 means back, including the 1 that titleAnswer() gives when there is
      // no message window.
      if (answer != 0) {
        if (uSysMsgGUI* m = sysMsg()) m->forceClose(true);
        p->mRoutineNo = 2;
        return;
      }
      masterFade(0, 0.0f, 1.0f, GAME_OVER_PLAIN_FRAMES);
      masterFade(1, 0.0f, 1.0f, GAME_OVER_PLAIN_FRAMES);
      p->mRoutineNo = 7;
      return;
    }
    case 7:
      if (isFadeBusy()) return;
      deleteHubUnit(Units::SLOT_GameOverGUI);
      toTitle(p);
      return;
    default:
      return;
  }
}

}  // namespace

// Handlers that start something and numbers that wait for it are often separate, such as 190 and
// 191, 197 and 198 or 201 and 202, so a script can place other commands between them.
void uScriptPlayer::installCourtCommands() {
  setHandler(56, cmdButton3);
  setRoutine(56, routineButton3);
  setHandler(60, cmdThumbnailOpen);
  setRoutine(60, routineThumbnail);
  setHandler(61, cmdThumbnailClose);
  setRoutine(61, routineThumbnail);
  setHandler(62, cmdThumbnailOpen);
  setRoutine(62, routineThumbnail);
  setHandler(100, cmdAddItem);
  setHandler(101, cmdRemoveItem);
  setHandler(102, cmdClearItems);
  setHandler(103, cmdReceived);
  setHandler(105, cmdReplaced);
  setHandler(106, cmdReplaceItem);
  setHandler(190, cmdShout);
  setHandler(191, enterWait);
  setRoutine(191, routineShoutEnd);
  setHandler(193, cmdBanner);
  setHandler(195, enterWait);
  setRoutine(195, routineTestimonyDemo);
  setHandler(197, cmdCourtIn);
  setHandler(198, enterWait);
  setRoutine(198, routineCourtIn);
  setHandler(201, cmdNotGuilty);
  setHandler(202, enterWait);
  setRoutine(202, routineNotGuilty);
  setHandler(203, cmdRetryDemo);
  setHandler(204, enterWait);
  setRoutine(204, routineRetryDemo);
  setHandler(205, enterWait);
  setRoutine(205, routineExamineDemo);
  setHandler(220, enterWait);
  setRoutine(220, routineDecision);
  setHandler(224, enterWait);
  setRoutine(224, routinePresent);
  // Shares routineResolve with 255; the quiet flag set by that command's handler is the one
  // difference between them.
  setHandler(225, enterWait);
  setRoutine(225, routineResolve);
  setHandler(226, enterWait);
  setRoutine(226, routineIfPresented);
  setHandler(250, cmdHoldPresented);
  setHandler(255, cmdQuietResolve);
  setRoutine(255, routineResolve);
  setHandler(263, cmdNotGuiltyAlternate);
  setHandler(279, cmdSetDamage);
  setHandler(280, cmdGaugeIn);
  setHandler(281, cmdGaugeOut);
  setHandler(282, enterWait);
  setRoutine(282, routineGaugeIdle);
  setHandler(283, cmdDamage);
  setHandler(284, cmdIfNoLife);
  setRoutine(284, routineIfNoLife);
  setHandler(285, cmdGameOver);
  setRoutine(285, routineGameOver);
  setHandler(286, cmdFullLife);
  setHandler(287, doNothing);
  setHandler(288, cmdPlainGameOver);
  setRoutine(288, routinePlainGameOver);
}
