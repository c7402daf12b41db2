// The check screen commands and the chapter end: the card shown and taken
// down, and the sequence that closes a chapter over the card, the system
// message window and the sub panel's save panel. The chapter end writes the
// story into the game save record with bit 30 of the scenario flag word set,
// so that a game loaded from a save taken there runs the command again and
// passes through at once.
#include "engine/core/KxDebugReport.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

// Bit 30 is in the live word only while step 0 saves. Bit 31 is set by steps 11 and 24 and left
// set; kind 2 passes neither step, so it ends without setting it.
constexpr u32 kSceFlagLoadedHere = 1u << 30, kSceFlagChapterEnd = 1u << 31;
constexpr u32 kSceFlag2ChapterEnd = 1u << 3, kSceFlag2Frame = 1u << 4;
constexpr s32 kBgmRequest = 20;
constexpr s32 kMsgSave = 40, kMsgNotice = 102, kMsgWallpaper = 131;
constexpr s32 kWindowType = 2;
constexpr s32 kPanelNone = 0, kPanelSave = 30, kPanelNext = 31, kPanelSaveEpisode = 32;
constexpr u32 kFadeLong = 2000, kFadeShort = 800;
constexpr u32 kKindNum = 4;

u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }

uCheckMainGUI* card() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistCheckMainGUI() ? units->getCheckMainGUI().get() : nullptr;
}
uSysMsgGUI* window() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSysMsgGUI() ? units->getSysMsgGUI().get() : nullptr;
}
uSubPanelCtrlGUI* panel() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
sAppSound* sound() { return sAppSound::get(); }

// A missing card or window counts as ready and idle: the sequence goes on
// without them rather than wait for ever.
bool isCardReady() {
  const uCheckMainGUI* c = card();
  return !c || c->isPanelAnimationEnd();
}
// A missing card counts as answered too, so steps 6 and 18 go on to the music fade without one.
bool isCardAnswered() {
  const uCheckMainGUI* c = card();
  return !c || c->isDecided();
}
bool isWindowIdle() {
  const uSysMsgGUI* w = window();
  return !w || w->isIdle();
}
bool isBgmFading() {
  const sAppSound* s = sound();
  return s && s->isStreamFading(0);
}
// Without a sound system this is false, so step 5 can still finish.
bool isRequestPlaying() {
  const sAppSound* s = sound();
  return s && s->isStreamPlaying(0, kBgmRequest);
}
void playRequest() {
  if (sAppSound* s = sound()) s->playStream(0, kBgmRequest);
}
void fadeOutBgm(u32 ms) {
  if (sAppSound* s = sound()) s->stopStreamFade(0, -1, ms);
}
// A missing panel reads as 0, which is neither a save state nor 31.
s32 panelState() {
  const uSubPanelCtrlGUI* p = panel();
  return p ? p->mState : kPanelNone;
}
// States 30 and 32 count alike, so the waits need not know which of the two the kind opened.
bool isSavePanel() {
  const s32 state = panelState();
  return state == kPanelSave || state == kPanelSaveEpisode;
}
void setPanel(s32 state) {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}
void openWindow(s32 message) {
  if (uSysMsgGUI* w = window()) w->open(message, -1, kWindowType, 1, 2, 0);
}
void closeWindow() {
  if (uSysMsgGUI* w = window()) w->forceClose(true);
}
void closeCard() {
  if (uCheckMainGUI* c = card()) c->close();
}
// The notice byte of the system save: the first chapter end shows the notice.
bool takeNotice() {
  // Test and mark are one act: a byte of 0 becomes 1 before true is returned, so the next call
  // gives false. Without save data the answer is false and the notice is skipped.
  sAppSaveData* save = sAppSaveData::get();
  if (!save || save->getNotice(sAppSaveData::NOTICE_SP) != 0) return false;
  save->setNotice(sAppSaveData::NOTICE_SP, 1);
  return true;
}

// Each GUI is made only if it does not exist, so the handler can call this once and the routine
// again on each run.
void createGUIs() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  if (!units->isExistCheckMainGUI()) units->createCheckMainGUI();
  if (!units->isExistIntervalGUI()) units->createIntervalGUI();
  if (!units->isExistIntervalWallpaperGUI()) units->createIntervalWallpaperGUI();
}
void deleteGUIs() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->deleteIntervalGUI();
  units->deleteIntervalWallpaperGUI();
  units->deleteCheckMainGUI();
}

// ---- 395, 396: the card alone ----
void cmdCard(Player* p, const cScriptCommand*) {
  sAppUnit* units = sAppUnit::get();
  if (units && !units->isExistCheckMainGUI()) units->createCheckMainGUI();
  p->setExtendRoutine(0);
}
void routineCard(Player* p) {
  // The first run only moves the step on; the card is told what to show on the second. An argument
  // other than 0 to 2 shows nothing, but still ends the command.
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    return;
  }
  if (uCheckMainGUI* c = card()) {
    switch (arg(p, 0)) {
      case 0: c->showQuestion(); break;
      case 1: c->showEpisodeQuestion(); break;
      case 2: c->showNotice2(); break;
      default: break;
    }
  }
  p->endExtendRoutine();
}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
// The animation test guards both steps: the card is hidden only after its current movement ends,
// and deleted only after the movement that follows the hide. The step number keeps hide from being
// called twice.
void routineCardEnd(Player* p) {
  uCheckMainGUI* c = card();
  if (!c) {
    p->endExtendRoutine();
    return;
  }
  if (!c->isPanelAnimationEnd()) return;
  if (p->mRoutineNo == 0) {
    c->hide();
    p->mRoutineNo = 1;
    return;
  }
  if (sAppUnit* units = sAppUnit::get()) units->deleteCheckMainGUI();
  p->endExtendRoutine();
}

// ---- 397: the chapter end ----
void cmdChapterEnd(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->mFrameKeep = 0;
  createGUIs();
  p->setExtendRoutine(0);
}

void finish(Player* p) {
  if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~(kSceFlag2ChapterEnd | kSceFlag2Frame);
  // From step 5 the request has already stopped playing; this stop matters when an unknown step
  // number leads here while it still plays.
  if (sAppSound* snd = sound()) snd->stopStream(0, kBgmRequest);
  deleteGUIs();
  p->endExtendRoutine();
}

// The step that shows the question of the kind.
void showQuestion(Player* p, u32 kind) {
  uCheckMainGUI* c = card();
  uSysMsgGUI* w = window();
  if (sScenario* s = sScenario::get()) s->mSceFlag2 |= kSceFlag2ChapterEnd;
  // The answered byte is taken from a touch on the card.
  if (c && kind != 3) c->enableTouch();
  // Picks the step that follows the question: kind 0 goes to 18, kind 1 to 20, kind 2 to 6 and
  // kind 3 to 11. Only 6 and 18 wait for the card's answer.
  switch (kind) {
    case 0:
    case 1:
      if (c) c->showEpisodeQuestion();
      if (w) w->showPlainLook();
      p->mRoutineNo = kind == 0 ? 18 : 20;
      break;
    case 2:
      if (c) c->showQuestion();
      if (w) w->showSubPart();
      p->mRoutineNo = 6;
      break;
    default:
      if (c) c->showWallpaperQuestion();
      p->mRoutineNo = 11;
      break;
  }
  setPanel(kPanelNone);
}

// Each run handles one step and returns. Kind 0 takes steps 0, 1, 18, 19, 11, 37, 43, 38, 39, 4,
// 5; kind 1 takes 0, 1, 20, 21, 24, 25, 30, 4, 5; kind 2 takes 0, 1, 6, 2, 3, 7, 8, 9, 10, 28, 4,
// 5; kind 3 takes 0, 1, 11, 37, 45, 46, 47, 43, 38, 39, 4, 5. When the notice is due, 34 comes
// between 20 and 21, or 44 between 43 and 38.
void routineChapterEnd(Player* p) {
  sScenario* s = sScenario::get();
  const u32 kind = arg(p, 0);
  createGUIs();
  switch (p->mRoutineNo) {
    case 0:
      if (s && (s->mSceFlag & kSceFlagLoadedHere)) {
        // Loaded from the save taken below: the chapter end has been seen.
        deleteGUIs();
        // Cleared so that the next chapter end is played in full instead of being passed through
        // as well.
        s->mSceFlag &= ~kSceFlagLoadedHere;
        p->endExtendRoutine();
        return;
      }
      // The kind is checked only here, before anything is saved or shown. It is unsigned, so a
      // negative script value arrives as a huge number and is caught too.
      if (kind >= kKindNum) {
        nativeDebugPrintf(KX_DEBUG_ERROR, "chapter end of kind %u: there are kinds 0 to 3\n", kind);
        deleteGUIs();
        p->endExtendRoutine();
        return;
      }
      if (s) {
        // The bit must be set before the save and cleared right after it: the record keeps it,
        // while the running game goes on without it.
        s->mSceFlag |= kSceFlagLoadedHere;
        if (sAppSaveData* save = sAppSaveData::get()) s->save(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
        s->mSceFlag &= ~kSceFlagLoadedHere;
      }
      if (sAppSound* snd = sound()) snd->releaseIdleStream();
      if (uSysMsgGUI* w = window()) w->hideBasePart();
      p->mRoutineNo = 1;
      return;
    case 1:
      showQuestion(p, kind);
      return;
    case 2:
      // The request played in step 7 uses the same stream slot 0 as the music, so the fade begun
      // in step 6 must be over first.
      if (isCardReady() && !isBgmFading()) p->mRoutineNo = 3;
      return;
    case 3:
      p->mRoutineNo = kind == 2 ? 7 : kind == 1 ? 20 : 11;
      return;
    case 6:
      if (!isCardAnswered()) return;
      fadeOutBgm(kFadeLong);
      p->mRoutineNo = 2;
      return;
    case 7:
      if (!isCardReady()) return;
      if (uSysMsgGUI* w = window()) w->showSubPart();
      playRequest();
      openWindow(kMsgSave);
      p->mRoutineNo = 8;
      return;
    case 8: {
      uSysMsgGUI* w = window();
      if (!isWindowIdle()) return;
      // The result is read before the window is forced closed in the next line.
      const s32 result = w ? w->getResult() : uSysMsgGUI::RESULT_NONE;
      closeWindow();
      // A result other than 0 skips the save panel: step 28 then finds no save state, closes the
      // card at once and goes on to the end.
      if (result != 0) {
        fadeOutBgm(kFadeShort);
        p->mRoutineNo = 28;
      } else {
        p->mRoutineNo = 9;
      }
      return;
    }
    case 9:
      if (!isWindowIdle()) return;
      setPanel(kind == 1 ? kPanelSaveEpisode : kPanelSave);
      p->mRoutineNo = 10;
      return;
    case 10:
      // Waits for the panel to reach a save state before step 28 waits for it to leave one;
      // without this, step 28 could take a panel not yet open for one already closed.
      if (isSavePanel()) p->mRoutineNo = 28;
      return;
    case 11: {
      uCheckMainGUI* c = card();
      if (kind == 3) {
        if ((c && !c->isTitleCardDone()) || !isWindowIdle()) return;
        if (s) s->mSceFlag |= kSceFlagChapterEnd;
        // Only the text goes for kind 3. The card itself stays up behind the wallpaper message
        // until step 46 closes it.
        if (c) c->hideText();
      } else {
        if (!isCardReady() || !isWindowIdle()) return;
        if (s) s->mSceFlag |= kSceFlagChapterEnd;
        closeWindow();
        closeCard();
      }
      p->mRoutineNo = 37;
      return;
    }
    case 18:
      if (!isCardAnswered()) return;
      fadeOutBgm(kFadeLong);
      p->mRoutineNo = 19;
      return;
    case 19:
      // The music faded in step 18 must have died away before the sequence reaches the request in
      // step 43 or 44.
      if (!isBgmFading()) p->mRoutineNo = 11;
      return;
    case 20:
      if (!isCardReady() || !isWindowIdle()) return;
      if (!takeNotice()) {
        playRequest();
        p->mRoutineNo = 21;
      } else {
        // Here the request plays together with the notice; in steps 43 and 44 it waits until the
        // notice has been read.
        openWindow(kMsgNotice);
        playRequest();
        p->mRoutineNo = 34;
      }
      return;
    case 34:
      if (isWindowIdle()) p->mRoutineNo = 21;
      return;
    case 21:
      if (isCardReady() && isWindowIdle()) p->mRoutineNo = 24;
      return;
    case 24:
      if (!isWindowIdle()) return;
      closeWindow();
      // The flag is raised before the save panel opens, so it already stands in the flag word
      // while the panel is up.
      if (s) s->mSceFlag |= kSceFlagChapterEnd;
      setPanel(kind == 1 ? kPanelSaveEpisode : kPanelSave);
      p->mRoutineNo = 25;
      return;
    case 25:
      if (isSavePanel()) p->mRoutineNo = 30;
      return;
    case 28:
      if (isSavePanel()) return;
      closeCard();
      p->mRoutineNo = 4;
      return;
    case 30:
      // The counterpart of step 25: first the save state must appear, then it must go.
      if (!isSavePanel()) p->mRoutineNo = 4;
      return;
    case 37:
      if (isWindowIdle()) p->mRoutineNo = kind == 3 ? 45 : 43;
      return;
    case 43:
      if (!takeNotice()) {
        playRequest();
        p->mRoutineNo = 38;
      } else {
        openWindow(kMsgNotice);
        p->mRoutineNo = 44;
      }
      return;
    case 44:
      if (!isWindowIdle()) return;
      playRequest();
      closeWindow();
      closeCard();
      p->mRoutineNo = 38;
      return;
    case 45:
      openWindow(kMsgWallpaper);
      p->mRoutineNo = 46;
      return;
    case 46:
      if (!isWindowIdle()) return;
      closeWindow();
      closeCard();
      p->mRoutineNo = 47;
      return;
    case 47:
      // The wallpaper message and the card must both have finished closing before step 43 may open
      // the notice in the same window.
      if (isWindowIdle() && isCardReady()) p->mRoutineNo = 43;
      return;
    case 38:
      setPanel(kPanelNext);
      p->mRoutineNo = 39;
      return;
    case 39:
      // Any state other than 31 ends the wait, so a missing panel does not hold the sequence here.
      if (panelState() != kPanelNext) p->mRoutineNo = 4;
      return;
    case 4:
      p->mRoutineNo = 5;
      return;
    case 5:
      // The GUIs and the stream are taken down only when the window is idle and the request has
      // played out.
      if (isWindowIdle() && !isRequestPlaying()) finish(p);
      return;
    default:
      // A step this routine does not have (a damaged save) ends it.
      finish(p);
      return;
  }
}

}  // namespace

void uScriptPlayer::installChapterEndCommands() {
  setHandler(395, cmdCard);
  setRoutine(395, routineCard);
  setHandler(396, enterWait);
  setRoutine(396, routineCardEnd);
  setHandler(397, cmdChapterEnd);
  setRoutine(397, routineChapterEnd);
}
