// The message window and text commands: text colours and speed, the speaker
// with its name tag and talk sound, opening and closing the window, the
// music marker waits and the two-speaker insight text.
#include "engine/gui/sGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

// Stands in for the talk sound when the name tag has no table row.
constexpr s32 kTalkSeNone = 7;
// Largest index used on the scenario's mTextSpeed, which therefore needs at least 11 entries.
constexpr u32 kSpeedIndexMax = 10;
// A marker with this value ends a marker wait even when the target is a larger number.
constexpr s32 kMarkerFinal = 0xFFFF;
constexpr f32 kInsightPauseFrames = 15.0f;

uMsgWndGUI* getWindow() { return uScriptPlayer::getMsgWnd(); }
bool sysFlag(u32 bit) { return sAppFlag::isSystemFlag(bit); }

// The talk sound of a name tag: its table row's, none for a row the table
// does not have.
s32 getNameTagSe(const uScriptPlayer* player, u32 nameTag) {
  const auto* row = player->mNameTag.row(nameTag);
  return row ? s32(row->seType) : kTalkSeNone;
}

// The player records the tag even with no window, so the talk state stays complete without one.
void showNameTag(uScriptPlayer* player, uMsgWndGUI* window, u32 nameTag) {
  player->mTalkNameTagID = s32(nameTag);
  if (window) window->setNameTag(nameTag);
}

// ---- colours and speed

void colorCommand(uScriptPlayer* player, const cScriptCommand* record) {
  // One handler serves ids 5 to 19: the command's own id picks the colour and no argument is read.
  player->mTextColor = uScriptPlayer::getTextColor(record->id);
}

void textSpeedCommand(uScriptPlayer* player, const cScriptCommand*) {
  // Unsigned, so that a negative index is clamped with the large ones.
  u32 index = player->mParam.arg[0];
  // An argument of -1 arrives as 0xFFFFFFFF and becomes 10. The clamped index is also written
  // back, so later readers of the argument see the value that was used.
  if (index > kSpeedIndexMax) {
    index = kSpeedIndexMax;
    player->mParam.arg[0] = index;
  }
  const sScenario* scenario = sScenario::get();
  // Without a scenario the speed is half the index: 4 gives 2.0 and the largest index gives 5.0.
  const f32 speed = scenario ? scenario->mTextSpeed[index] : f32(index) * 0.5f;
  if (cGUIObjScript* text = player->getScriptObj()) text->setTypingSpeed(speed);
}

// ---- window

// The open and close animations: the wait ends when the window is steady.
void windowWaitRoutine(uScriptPlayer* player) {
  const uMsgWndGUI* window = getWindow();
  // A missing window ends the wait too, otherwise the script would stay in it.
  if (!window || !window->isBusy()) player->endExtendRoutine();
}

// A nonzero first argument opens the window with the tag in the second; zero closes it.
void openCloseCommand(uScriptPlayer* player, const cScriptCommand*) {
  uMsgWndGUI* window = getWindow();
  if (!window) return;
  if (player->mParam.arg[0] != 0) {
    // An open window returns before the tag is touched, so this command cannot change the name on
    // a window already showing, and no wait is entered.
    if (window->isOpen()) return;
    showNameTag(player, window, player->mParam.arg[1]);
    window->open(false);
  } else {
    window->close(false);
  }
  player->setExtendRoutine(0);
}

// Shared by commands 41 and 67. It sets up who talks, then opens the window if needed; the talk
// state is written first, so it holds even when there is no window or it is already open.
void speaker(uScriptPlayer* player) {
  const u32 nameTag = player->mParam.arg[1];
  player->mTalkChrID = s32(player->mParam.arg[0]);
  player->mTalkTextSE = getNameTagSe(player, nameTag);
  player->mTextColor = uScriptPlayer::getTextColor(5);
  uMsgWndGUI* window = getWindow();
  const bool testimony = nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY;
  if (testimony && window) window->setTestimonyMark(true);
  sAppUnit* units = sAppUnit::get();
  // Sub-panel state 1 is requested only outside testimony and the spirit vision tutorial, with the
  // three system flags clear. The panel's existence is tested before its state is read, and a
  // panel already in state 1 is left alone.
  if (units && !sysFlag(44) && !sysFlag(118) && !sysFlag(32) && !testimony && !units->isSpiritVisionTutorial() &&
      units->isExistSubPanelCtrlGUI() && units->getStateSubPanelCtrlGUI() != 1)
    units->setStateSubPanelCtrlGUI(1);
  // Restarts the count for command 95: the first one after a speaker waits for marker 1, the next
  // for marker 2. The stream target is not reset here.
  player->mBgmMarkerTarget = 0;
  showNameTag(player, window, nameTag);
  if (!window || window->isOpen()) return;
  // With FLAG_OPEN_WINDOW set the window opens as command 86 does, at once; the wait below then
  // ends as soon as the window is not busy.
  window->open(player->loadFlag() & uScriptPlayer::FLAG_OPEN_WINDOW);
  player->setExtendRoutine(0);
}

void speakerCommand(uScriptPlayer* player, const cScriptCommand*) { speaker(player); }

void thoughtSpeakerCommand(uScriptPlayer* player, const cScriptCommand*) {
  speaker(player);
  // Has to follow speaker(), which sets colour 5 itself.
  player->mTextColor = uScriptPlayer::getTextColor(19);
}

void closeCommand(uScriptPlayer* player, const cScriptCommand*) {
  uMsgWndGUI* window = getWindow();
  if (!window) return;
  if (!window->isOpen()) {
    // A window that is not open is still told to close, but at once and with no wait.
    window->close(true);
    return;
  }
  window->close(false);
  player->setExtendRoutine(0);
}

// Takes the tag from the first argument, not the second as command 40 does. Opening at once has no
// animation to wait for, so no wait routine is registered for it.
void openAtOnceCommand(uScriptPlayer* player, const cScriptCommand*) {
  uMsgWndGUI* window = getWindow();
  if (!window || window->isOpen()) return;
  showNameTag(player, window, player->mParam.arg[0]);
  window->open(true);
}

void closeAtOnceCommand(uScriptPlayer*, const cScriptCommand*) {
  uMsgWndGUI* window = getWindow();
  if (window && window->isOpen()) window->close(true);
}

// The speaker without the sub-panel step, always with the testimony mark.
void testimonySpeakerCommand(uScriptPlayer* player, const cScriptCommand*) {
  const u32 nameTag = player->mParam.arg[1];
  player->mTalkChrID = s32(player->mParam.arg[0]);
  player->mTalkTextSE = getNameTagSe(player, nameTag);
  player->mTextColor = uScriptPlayer::getTextColor(5);
  uMsgWndGUI* window = getWindow();
  showNameTag(player, window, nameTag);
  // The chief talk fields are already stored by now; only the mark, the opening and the wait need
  // a window.
  if (!window) return;
  window->setTestimonyMark(true);
  if (window->isOpen()) return;
  window->open(false);
  player->setExtendRoutine(0);
}

// ---- marker waits

bool isBgmMarkerWait(u32 id) { return id == 81 || id == 95; }

// While skipping, no wait is entered, but the callers have already stored the new target, so later
// relative waits still count from the right marker.
void markerWait(uScriptPlayer* player) {
  if (player->loadFlag() & uScriptPlayer::FLAG_SKIP) return;
  player->setExtendRoutine(0);
}

void bgmMarkerCommand(uScriptPlayer* player, const cScriptCommand*) {
  player->mBgmMarkerTarget = s32(player->mParam.arg[0]);
  markerWait(player);
}

void streamMarkerCommand(uScriptPlayer* player, const cScriptCommand*) {
  player->mStreamMarkerTarget = s32(player->mParam.arg[0]);
  markerWait(player);
}

void nextBgmMarkerCommand(uScriptPlayer* player, const cScriptCommand*) {
  ++player->mBgmMarkerTarget;
  markerWait(player);
}

void nextStreamMarkerCommand(uScriptPlayer* player, const cScriptCommand*) {
  ++player->mStreamMarkerTarget;
  markerWait(player);
}

// Serves all four marker commands. The id of the running routine tells them apart: 81 and 95 watch
// channel 0 with the BGM target, 85 and 96 watch channel 1 with the stream target.
void markerWaitRoutine(uScriptPlayer* player) {
  const bool bgm = isBgmMarkerWait(player->mExtendRoutine);
  const s32 channel = bgm ? 0 : 1;
  const s32 target = bgm ? player->mBgmMarkerTarget : player->mStreamMarkerTarget;
  const sAppSound* sound = sAppSound::get();
  const s32 no = sound ? sound->findPlayingStreamNo(channel) : -1;
  // Skipping, or nothing playing on the channel, ends the wait. A missing sound system gives -1
  // and leaves here too, so the sound pointer is valid below.
  if ((player->loadFlag() & uScriptPlayer::FLAG_SKIP) || no < 0) {
    player->endExtendRoutine();
    return;
  }
  const s32 marker = sound->getStreamMarkerNo(channel, no);
  // Step 1 holds until some marker has been seen, because step 2 takes "no marker" as a reason to
  // end; without it, a stream still before its first marker would end the wait early. With target
  // 2, no marker stays in step 1, marker 1 moves to step 2, and marker 2 ends the wait.
  switch (player->mRoutineNo) {
    case 0:
      player->mRoutineNo = 1;
      break;
    case 1:
      if (marker != sAppSound::MARKER_NONE) player->mRoutineNo = 2;
      break;
    default:
      if (marker >= target || marker == kMarkerFinal || marker == sAppSound::MARKER_NONE) player->endExtendRoutine();
      break;
  }
}

// ---- insight text

void insightTextCommand(uScriptPlayer* player, const cScriptCommand*) {
  const u32 nameTag = player->mParam.arg[2];
  // Adds the flag to those already set rather than replacing them.
  player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_TWO_SPEAKERS);
  player->mTalkChrID = s32(player->mParam.arg[0]);
  player->mTalkSubChrID = s32(player->mParam.arg[1]);
  player->mTalkTextSE = getNameTagSe(player, nameTag);
  uMsgWndGUI* window = getWindow();
  showNameTag(player, window, nameTag);
  const sGUI* gui = sGUI::get();
  // Language id 0 counts as Japanese, and so does a missing GUI system; the choice only affects
  // the typing speed.
  const bool japanese = !gui || gui->getLanguageId(0) == 0;
  if (cGUIObjScript* text = player->getScriptObj()) text->setTypingSpeed(japanese ? 16.0f : 10.0f);
  // Unlike the speaker commands, this opens the window without entering a wait.
  if (window && !window->isOpen()) window->open(false);
  for (cGUIObjText* layer : player->mpInsightObj)
    if (layer) layer->setTypingSpeed(0.0f);
  player->showInsightText(player->mLabelNo);
  if (sScenario* scenario = sScenario::get()) scenario->mInsightInfo.mFlag = 0;
}

void insightPauseCommand(uScriptPlayer* player, const cScriptCommand*) {
  // Starts at 1, so the first insight text is not paused here. Layers that are not typing are
  // passed over and keep their state.
  for (u32 i = 1; i < 3; ++i) {
    cGUIObjText* layer = player->mpInsightObj[i];
    if (!layer || layer->getTypingState() != cGUIObjText::STATE_TYPING) continue;
    // The resume request the layers were shown with would end the pause at
    // their next update.
    layer->setTypingFlag(cGUIObjText::REQUEST_STAY_CANCEL, false);
    layer->setTypingState(cGUIObjText::STATE_STAY);
  }
  player->setExtendRoutine(0);
}

// Frames of the player's own clock, not scaled by the frame rate.
void insightPauseRoutine(uScriptPlayer* player) {
  if (player->mRoutineTimer < kInsightPauseFrames) return;
  if (sScenario* scenario = sScenario::get()) scenario->mInsightInfo.mFlag = 0;
  // Layers 1 and 2 are both asked to resume, including one that went into the stay state by itself
  // on reaching the pause command.
  for (u32 i = 1; i < 3; ++i)
    if (cGUIObjText* layer = player->mpInsightObj[i]) layer->request(cGUIObjText::REQUEST_STAY_CANCEL);
  player->endExtendRoutine();
}

// The flag stays up until the next command 180 or the end of a pause from command 184, which both
// clear it.
void insightFlagCommand(uScriptPlayer*, const cScriptCommand*) {
  if (sScenario* scenario = sScenario::get()) scenario->mInsightInfo.mFlag = 1;
}

}  // namespace

// A handler that enters a wait needs a routine under its own id. The colours and 25, 86, 87 and
// 185 finish within their handler and have none.
void uScriptPlayer::installTextCommands() {
  for (s32 id = 5; id <= 19; ++id) setHandler(id, colorCommand);
  setHandler(25, textSpeedCommand);
  setHandler(40, openCloseCommand);
  setRoutine(40, windowWaitRoutine);
  setHandler(41, speakerCommand);
  setRoutine(41, windowWaitRoutine);
  setHandler(63, closeCommand);
  setRoutine(63, windowWaitRoutine);
  setHandler(67, thoughtSpeakerCommand);
  setRoutine(67, windowWaitRoutine);
  setHandler(81, bgmMarkerCommand);
  setHandler(85, streamMarkerCommand);
  setHandler(95, nextBgmMarkerCommand);
  setHandler(96, nextStreamMarkerCommand);
  for (s32 id : {81, 85, 95, 96}) setRoutine(id, markerWaitRoutine);
  setHandler(86, openAtOnceCommand);
  setHandler(87, closeAtOnceCommand);
  setHandler(180, insightTextCommand);
  // A wait routine its handler never enters: a saved wait on it ends at once.
  setRoutine(180, uScriptPlayer::routineEndAtOnce);
  setHandler(184, insightPauseCommand);
  setRoutine(184, insightPauseRoutine);
  setHandler(185, insightFlagCommand);
  setHandler(260, testimonySpeakerCommand);
  setRoutine(260, windowWaitRoutine);
}
