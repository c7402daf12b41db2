// The event-cut, text-cut and memo commands: still pictures opened, faded,
// cross-faded, panned and zoomed in the event-cut GUI's layer 0, placed in
// front at a depth row's depth, the text cuts, and the detective memo lists.
#include "game/framework/cAppParamPicture.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uTextcutGUI.h"

namespace {

using Player = uScriptPlayer;

// While this scenario flag is set, cmdZoom leaves the picture alone.
constexpr u32 kSceFlagNoZoom = 1u << 6;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
// Turns a wait-table index into frames. A negative index means no time, and is caught before the
// cast to unsigned would make it a huge index.
f32 timeOf(s32 index) { return index >= 0 ? Player::getWaitFrame(u32(index)) : 0.0f; }

// Looked up afresh for each command. When the result is null the command does nothing.
uEventcutGUI* eventcut() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistEventcutGUI() ? units->getEventcutGUI().get() : nullptr;
}
uTextcutGUI* textcut() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistTextcutGUI() ? units->getTextcutGUI().get() : nullptr;
}

// Opens a cut in layer 0; true when layer 0 now shows it.
bool openCut(uEventcutGUI* gui, s32 cut) {
  gui->openCut(cut, 0, false, false);
  // Compares the row the layer really shows with the one asked for, so callers adjust front and
  // depth only for a picture that came up.
  return gui->getShownRow() == cut;
}
// Layer 0 in front at the depth of a depth row; the table is held only
// while the command runs. A row the table lacks leaves the depth as it is.
void putInFront(uEventcutGUI* gui, s32 depthRow) {
  // The picture goes to the front even when the depth row is negative or absent; only its depth is
  // then left unchanged.
  gui->setFront(true);
  cAppParamHolder<APP_PARAM_EVENTCUT_BG> table;
  table.load();
  if (const APP_PARAM_EVENTCUT_BG::PARAM* r = depthRow >= 0 ? table.row(u32(depthRow)) : nullptr)
    gui->setDepth(0, r->z_i);
}

// ---- 300-305 ----
void cmdOpen(Player* p, const cScriptCommand*) {
  // A plain open puts the layer back behind, undoing what an earlier cmdOpenFront may have set.
  if (uEventcutGUI* gui = eventcut(); gui && openCut(gui, arg(p, 0))) gui->setFront(false);
}
void cmdClose(Player*, const cScriptCommand*) {
  if (uEventcutGUI* gui = eventcut()) {
    gui->closeCut(0);
    // Reset along with the close, so the next picture does not inherit the front setting.
    gui->setFront(false);
  }
}
void cmdTextOpen(Player* p, const cScriptCommand*) {
  if (uTextcutGUI* gui = textcut()) gui->open(arg(p, 0), 0, false);
}
void cmdTextClose(Player*, const cScriptCommand*) {
  if (uTextcutGUI* gui = textcut()) gui->close(0);
}
void cmdCrossFade(Player* p, const cScriptCommand*) {
  if (uEventcutGUI* gui = eventcut()) gui->crossFade(arg(p, 0), timeOf(arg(p, 1)));
}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void routineZoomWait(Player* p) {
  const uEventcutGUI* gui = eventcut();
  // Ends the wait when the zoom is over or when there is no GUI to wait for, so the script cannot
  // hang here.
  if (!gui || !gui->isZooming()) p->endExtendRoutine();
}

// ---- 440-444 ----
void cmdZoom(Player* p, const cScriptCommand*) {
  // The third argument is the zoom in tenths above normal size: 5 gives 5 / 10 + 1 = 1.5, and 0
  // gives 1.0. The division is done in floating point, so the tenths are not lost.
  const sScenario* s = sScenario::get();
  if (s && (s->mSceFlag & kSceFlagNoZoom)) return;
  if (uEventcutGUI* gui = eventcut())
    gui->setZoom(f32(arg(p, 0)), f32(arg(p, 1)), arg(p, 4), f32(arg(p, 2)) / 10.0f + 1.0f, f32(arg(p, 3)));
}
void cmdFadeIn(Player* p, const cScriptCommand*) {
  if (uEventcutGUI* gui = eventcut()) {
    // Opened before the fade is asked for, so that the fade acts on the new picture.
    gui->openCut(arg(p, 0), 0, false, false);
    gui->fade(timeOf(arg(p, 1)));
  }
}
void cmdFadeOut(Player* p, const cScriptCommand*) {
  // The sign gives the direction: a positive time fades in, a negative one fades out.
  if (uEventcutGUI* gui = eventcut()) gui->fade(-timeOf(arg(p, 0)));
}
void cmdOpenFront(Player* p, const cScriptCommand*) {
  // When the cut did not come up, front and depth keep their former values.
  if (uEventcutGUI* gui = eventcut(); gui && openCut(gui, arg(p, 0))) putInFront(gui, arg(p, 1));
}

// ---- 453, 454 ----
void cmdFadeInFront(Player* p, const cScriptCommand*) {
  if (uEventcutGUI* gui = eventcut()) {
    gui->openCut(arg(p, 0), 0, false, false);
    gui->fade(timeOf(arg(p, 1)));
    putInFront(gui, arg(p, 2));
  }
}
void cmdFadeOutFront(Player* p, const cScriptCommand*) {
  if (uEventcutGUI* gui = eventcut()) {
    gui->fade(-timeOf(arg(p, 0)));
    // Sets front and depth again for the picture that is fading, so it can leave at another depth
    // than it came in.
    putInFront(gui, arg(p, 1));
  }
}

// ---- 449-452, 455, 522: the memo ----
void cmdMemoOpen(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    s->addMemoOpen(u32(arg(p, 0)));
    // The shown list is refreshed after each change to the open or done list; without this the
    // change would not reach it.
    s->updateMemoDisp();
  }
}
void cmdMemoClear(Player*, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    s->mMemoDoneList.clear();
    s->mMemoOpenList.clear();
    s->mMemoDispList.clear();
    s->mMemoSummaryKind = 0;
    s->mMemoSummaryNo = 0;
  }
}
void cmdMemoDone(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    // The memo moves from the open list to the done list, and the display is updated last so that
    // it sees both changes.
    s->addMemoDone(u32(arg(p, 0)));
    s->removeMemoOpen(u32(arg(p, 0)));
    s->updateMemoDisp();
  }
}
template <u8 Kind>
void cmdMemoSummary(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    // Commands 452 and 522 write the same pair with kinds 0 and 1, so the later one replaces the
    // earlier.
    s->mMemoSummaryNo = arg(p, 0);
    s->mMemoSummaryKind = Kind;
  }
}
void cmdMemoSub(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->mMemoSubNo = arg(p, 0);
}

}  // namespace

void uScriptPlayer::installEventcutCommands() {
  setHandler(300, cmdOpen);
  setHandler(301, cmdClose);
  setHandler(302, cmdTextOpen);
  setHandler(303, cmdTextClose);
  setHandler(304, cmdCrossFade);
  setHandler(305, enterWait);
  // Commands 305 and 441 wait in the same way, one after a cross-fade or picture command and one
  // after a zoom.
  setRoutine(305, routineZoomWait);
  setHandler(440, cmdZoom);
  setHandler(441, enterWait);
  setRoutine(441, routineZoomWait);
  setHandler(442, cmdFadeIn);
  setHandler(443, cmdFadeOut);
  setHandler(444, cmdOpenFront);
  setHandler(449, cmdMemoOpen);
  setHandler(450, cmdMemoClear);
  setHandler(451, cmdMemoDone);
  setHandler(452, cmdMemoSummary<0>);
  // Numbers 453 and 454 belong to the picture fades although they stand between the memo commands.
  setHandler(453, cmdFadeInFront);
  setHandler(454, cmdFadeOutFront);
  setHandler(455, cmdMemoSub);
  setHandler(522, cmdMemoSummary<1>);
}
