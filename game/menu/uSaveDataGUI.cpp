/*
 * Runs one save-data process at a time as a small state machine, stepped once per frame from
 * moveSecond. A request stores its arguments and enters a process at step 0; the process then
 * shows its message, waits for the window and the storage, posts its storage call, and reads the
 * outcome in a later frame. Every process leaves through finish, finishWithNotice or
 * finishWithKeptNotice, which set mFailed and choose whether a notice comes before idle. The steps
 * share one timer and one message window, so the order of the waits decides what the player sees.
 */
#include "game/menu/uSaveDataGUI.h"

#include <atomic>
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSaveDataGUI, uAppGUI, 0);

namespace {

// Relaxed order is enough because the number stands alone: no other data is published along with
// it.
std::atomic<s32> sNotSavedMessage{uSaveDataGUI::MSG_NOT_SAVED_DEFAULT};

constexpr u32 ANSWER_REFUSED = sSavedataEx::ANSWER_REFUSED;

}  // namespace

void uSaveDataGUI::setNotSavedMessage(s32 message) { sNotSavedMessage.store(message, std::memory_order_relaxed); }
s32 uSaveDataGUI::getNotSavedMessage() { return sNotSavedMessage.load(std::memory_order_relaxed); }

// ---- requests ----

void uSaveDataGUI::requestCheckSystem() { enter(PROC_CHECK_SYSTEM); }

void uSaveDataGUI::requestLoad(s64 slot) {
  mSlot = slot;
  enter(PROC_LOAD);
}

void uSaveDataGUI::requestSave(s64 slot, bool quiet, u8 mark) {
  mSlot = slot;
  mFlag = quiet ? 1 : 0;
  mMark = mark;
  enter(PROC_SAVE);
}

void uSaveDataGUI::requestDelete(s64 slot, bool withMessage) {
  mSlot = slot;
  mFlag = withMessage ? 1 : 0;
  enter(PROC_DELETE);
}

void uSaveDataGUI::requestInitialize() { enter(PROC_INITIALIZE); }

// enter overwrites the whole of mRno, so the next process starts at step 0. finish(-1) is idle at
// once, while finish(33) first passes through PROC_NOTICE. mTimer is left running, and the notice
// waits for what remains of it.
void uSaveDataGUI::finish(s32 message) {
  mFailed = 0;
  mNotice = message;
  enter(message < 0 ? PROC_IDLE : PROC_NOTICE);
}

// The GUI becomes idle only after the player has closed the notice, so a caller that polls isIdle
// sees mFailed no earlier than that.
void uSaveDataGUI::finishWithNotice(s32 message) {
  mFailed = 1;
  mNotice = message;
  enter(PROC_ERROR_NOTICE);
}

void uSaveDataGUI::finishWithKeptNotice(s32 message) {
  mFailed = 1;
  mNotice = message;
  enter(PROC_KEPT_NOTICE);
}

// ---- helpers ----

uSysMsgGUI* uSaveDataGUI::window() const {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSysMsgGUI() ? units->getSysMsgGUI().get() : nullptr;
}

void uSaveDataGUI::show(s32 message, s32 windowType) {
  if (uSysMsgGUI* w = window()) w->open(message, -1, windowType, SE_1, SE_2, 0);
}

bool uSaveDataGUI::isWindowIdle() const {
  const uSysMsgGUI* w = window();
  return !w || w->getState() == uSysMsgGUI::STATE_IDLE;
}

bool uSaveDataGUI::isWindowShown() const {
  const uSysMsgGUI* w = window();
  return !w || (w->getFlags() & uSysMsgGUI::FLAG_OPEN);
}

bool uSaveDataGUI::isStorageBusy() {
  sAppSaveData* save = sAppSaveData::get();
  return save && save->poll() != 0;
}

template <class F>
u32 uSaveDataGUI::post(F call) {
  sAppSaveData* save = sAppSaveData::get();
  if (!save) return ANSWER_REFUSED;
  // The former mode is put back after the call, so code that uses the storage outside post keeps
  // the mode it had set. The answer tells only whether the call was accepted; its result is read
  // once isStorageBusy is false.
  const bool was = save->isPostOnly();
  save->setPostOnly(true);
  const u32 answer = call(save);
  save->setPostOnly(was);
  return answer;
}

// One record with another outcome fails the whole call. A call with no records counts as stored,
// but a missing save manager does not.
bool uSaveDataGUI::isStoredWhole() const {
  const sAppSaveData* save = sAppSaveData::get();
  if (!save) return false;
  for (u32 i = 0; i < save->getLastOutcomeCount(); ++i)
    if (save->getLastOutcome(i) != sSavedata::RESULT_DONE) return false;
  return true;
}

// Judges the buffers before anything is taken over from them: first the slot's header, then the
// signature of the system file, and last the game file.
s32 uSaveDataGUI::checkReadSlot() const {
  const sAppSaveData* save = sAppSaveData::get();
  if (!save || !save->getSlotHeader(mSlot)) return MSG_BAD_DATA;
  if (!nSaveData::isSigned(save->getSystemFileBuffer(), sAppSaveData::SIGNATURE_SYSTEM)) return MSG_BAD_DATA;
  return checkReadGame();
}

s32 uSaveDataGUI::checkReadGame() const {
  const sAppSaveData* save = sAppSaveData::get();
  if (!save) return MSG_BAD_DATA;
  const u8* game = save->getGameFileBuffer();
  if (!nSaveData::isSigned(game, sAppSaveData::SIGNATURE_GAME)) return MSG_BAD_DATA;
  const u8* record = game + nSaveData::GAME_RECORD;
  const cSaveBlockView view(record, nSaveData::GAME_RECORD_SIZE);
  // Scenario numbers 0 to 5 pass. A stored 6 or -1 gives MSG_NOT_PLAYABLE, a different notice from
  // the one for damaged data.
  if (!isScenarioPlayable(view.getS32(nSaveData::RECORD_SCENARIO_NO))) return MSG_NOT_PLAYABLE;
  // What the scenario's store would refuse after the slot became current.
  if (const sScenario* scenario = sScenario::get(); scenario && !scenario->checkRecord(record)) return MSG_BAD_DATA;
  return 0;
}

// The player keeps the game files: each carries its own digest, and the
// damaged system file stays on the side for a look later. Whatever stands
// under the file's name goes, a folder too: else no save could be written.
void uSaveDataGUI::setDamagedSystemFileAside() {
  const sAppSaveData* save = sAppSaveData::get();
  if (!save) return;
  namespace fs = native::filesystem;
  // The second buffer is 16 characters longer than the first, so the 8 characters of the suffix
  // and the terminator fit even after a path that fills its own buffer.
  char path[sAppSaveData::FILE_NAME_CHARS + 32], aside[sAppSaveData::FILE_NAME_CHARS + 48];
  std::snprintf(path, sizeof path, "%s%s", sSavedata::FOLDER, save->getSystemFileName());
  std::snprintf(aside, sizeof aside, "%s%s", path, DAMAGED_SUFFIX);
  // One put aside before gives way, as a rename over a folder would not.
  if (fs::exists(aside) && !fs::remove(aside))
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSaveDataGUI: %s could not be removed\n", aside);
  if (!fs::moveReplacing(path, aside))
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSaveDataGUI: %s could not be put aside; the next save cannot be written\n",
                      path);
}

// ---- the processes ----

void uSaveDataGUI::moveSecond() {
  // The timer runs down before the process is stepped, so a delay set in this frame first shrinks
  // in the next one. It may end below zero, which isTimerDone accepts.
  if (mTimer > 0.0f) mTimer -= getDeltaTime();
  switch (getProcess()) {
    case PROC_NOTICE: processNotice(); break;
    case PROC_CHECK_SYSTEM: processCheckSystem(); break;
    case PROC_LOAD: processLoad(); break;
    case PROC_SAVE: processSave(); break;
    case PROC_DELETE: processDelete(); break;
    case PROC_INITIALIZE: processInitialize(); break;
    case PROC_ERROR_NOTICE: processErrorNotice(); break;
    case PROC_KEPT_NOTICE: processKeptNotice(); break;
    default: break;
  }
}

// A system file that loads ends the check in step 1. A damaged one goes through steps 2 to 4, with
// a message for each stage, and a missing one jumps to step 5. Steps 5 and 6 then alternate, one
// slot per round, until all slots have been read, and step 7 waits for the window and the storage.
void uSaveDataGUI::processCheckSystem() {
  sAppSaveData* save = sAppSaveData::get();
  if (!save) return finish(MSG_NONE);
  switch (getStep()) {
    case 0:
      if (isStorageBusy()) return;
      // A refusal here ends the check without a failure; the slot reads of step 5 are asked again
      // in the next frame instead.
      if (post([](sAppSaveData* s) { return s->readSystemFile(); }) == ANSWER_REFUSED) return finish(MSG_NONE);
      return setStep(1);
    case 1: {
      if (isStorageBusy()) return;
      const bool there = save->isSystemFileExist();
      if (there && save->loadSystem()) return finish(MSG_NONE);
      mRebuildSlot = 0;
      // No system file, but game files may be there: they keep their slots.
      if (!there) return setStep(5);
      show(MSG_SYSTEM_DAMAGED, 2);
      return setStep(2);
    }
    case 2:
      if (!isWindowIdle()) return;
      show(MSG_SYSTEM_REPAIRING, 2);
      return setStep(3);
    case 3:
      // The file is moved only once the repairing message is on screen and the storage is at rest,
      // so the rename does not run against a storage call.
      if (!isWindowShown() || isStorageBusy()) return;
      setDamagedSystemFileAside();
      mTimer = DELAY_FRAMES;
      return setStep(4);
    case 4:
      if (!isTimerDone() || isStorageBusy()) return;
      show(MSG_SYSTEM_REPAIRED, 2);
      save->setDefaultOptions();
      mRebuildSlot = 0;
      return setStep(5);
    case 5:
      // The slot headers lived in the system file: each game file that
      // loads as a load of its slot would take it gets its header again.
      if (isStorageBusy()) return;
      if (post([this](sAppSaveData* s) { return s->readSlotFiles(mRebuildSlot); }) == ANSWER_REFUSED) return;
      return setStep(6);
    case 6:
      if (isStorageBusy()) return;
      // The outcome is tested first, so the game buffer is judged only after a read that
      // succeeded. A slot that fails either test gets no header and the loop goes on.
      if (save->getLastOutcome(1) == sSavedata::RESULT_DONE && checkReadGame() == 0) save->adoptGameFile(mRebuildSlot);
      // The counter is raised before the comparison: after slot 0 it is 1 and step 5 reads slot 1,
      // and after slot SLOT_NUM - 1 it equals SLOT_NUM and step 7 follows.
      return setStep(++mRebuildSlot < s64(sAppSaveData::SLOT_NUM) ? 5 : 7);
    default:
      if (isWindowIdle() && !isStorageBusy()) finish(MSG_NONE);
      return;
  }
}

void uSaveDataGUI::processLoad() {
  sAppSaveData* save = sAppSaveData::get();
  if (!save) return finishWithNotice(MSG_BAD_DATA);
  switch (getStep()) {
    case 0:
      mTimer = DELAY_FRAMES;
      show(MSG_LOADING, 1);
      return setStep(1);
    case 1:
      // A slot without a header is refused before any read is posted. The notice still waits for
      // the rest of the delay set in step 0.
      if (!save->getSlotHeader(mSlot)) return finishWithNotice(MSG_BAD_DATA);
      if (!isWindowShown() || isStorageBusy()) return;
      if (post([this](sAppSaveData* s) { return s->readSlotFiles(mSlot); }) == ANSWER_REFUSED) return;
      return setStep(2);
    default: {
      if (!isTimerDone() || isStorageBusy()) return;
      // A refused slot leaves the current blocks and every system as they were.
      if (const s32 notice = checkReadSlot()) return finishWithNotice(notice);
      if (!save->load(mSlot)) return finishWithNotice(MSG_BAD_DATA);
      // A load of SLOT_NONE does not change which slot counts as current.
      if (mSlot != sAppSaveData::SLOT_NONE) save->mCurrentSlot = mSlot;
      if (uSysMsgGUI* w = window()) w->requestClose();
      return finish(MSG_NONE);
    }
  }
}

// A quiet save falls through steps 0 to 2 and can post in its first frame. Otherwise the saving
// message must have been up for the delay before anything is written.
void uSaveDataGUI::processSave() {
  const bool quiet = mFlag != 0;
  switch (getStep()) {
    case 0:
      mTimer = quiet ? 0.0f : DELAY_FRAMES;
      if (!quiet) show(MSG_SAVING, mSlot == sAppSaveData::SLOT_NONE ? 2 : 1);
      setStep(1);
      [[fallthrough]];
    case 1:
      if (!quiet && (!isTimerDone() || !isWindowShown())) return;
      // Once passed, the window wait is not repeated: a busy storage or a refused call is tried
      // again from step 2.
      setStep(2);
      [[fallthrough]];
    case 2:
      if (isStorageBusy()) return;
      if (post([this](sAppSaveData* s) { return s->save(mSlot, mMark, 0); }) == ANSWER_REFUSED) return;
      return setStep(3);
    default:
      // The window stays open: the caller closes it and commits the written system block.
      if (!isTimerDone() || isStorageBusy()) return;
      if (!isStoredWhole()) return finishWithNotice(getNotSavedMessage());
      return finish(MSG_NONE);
  }
}

void uSaveDataGUI::processDelete() {
  const bool withMessage = mFlag != 0;
  switch (getStep()) {
    case 0:
      // The delay only keeps the message readable.
      mTimer = withMessage ? DELAY_FRAMES : 0.0f;
      if (withMessage) show(MSG_DELETING, 1);
      setStep(1);
      [[fallthrough]];
    case 1: {
      const sAppSaveData* save = sAppSaveData::get();
      // Tested again in each frame of the wait, so a slot whose header disappears meanwhile ends
      // in the notice and not in a delete.
      if (!save || !save->getSlotHeader(mSlot)) return finishWithNotice(getNotSavedMessage());
      if ((withMessage && !isWindowShown()) || isStorageBusy()) return;
      if (post([this](sAppSaveData* s) { return s->deleteSlot(mSlot); }) == ANSWER_REFUSED) return;
      return setStep(2);
    }
    default:
      if (!isTimerDone() || isStorageBusy()) return;
      if (!isStoredWhole()) return finishWithNotice(getNotSavedMessage());
      return finish(MSG_NONE);
  }
}

// Removes no file: the start-up check resets the data in memory afterwards.
void uSaveDataGUI::processInitialize() {
  const uSysMsgGUI* w = window();
  // The two questions go on with opposite answers: 1 for the first, 0 for the second. Without a
  // window the answer is taken as 1, which passes step 1 and cancels in step 2, so nothing is
  // initialised unasked.
  const s32 answer = w ? w->getResult() : 1;
  switch (getStep()) {
    case 0:
      mTimer = DELAY_FRAMES;
      if (!isWindowIdle()) return;
      show(MSG_INIT_QUESTION, 2);
      return setStep(1);
    case 1:
      if (!isWindowIdle()) return;
      if (answer != 1) return finish(MSG_NONE);
      show(MSG_INIT_CONFIRM, 2);
      return setStep(2);
    case 2:
      if (!isWindowIdle()) return;
      if (answer != 0) return finish(MSG_NONE);
      show(MSG_INITIALIZING, 2);
      return setStep(3);
    case 3:
      if (!isWindowShown() || isStorageBusy()) return;
      return setStep(4);
    case 4:
      if (isStorageBusy()) return;
      return setStep(5);
    default:
      if (isTimerDone() && !isStorageBusy()) finish(MSG_INITIALIZED);
      return;
  }
}

// Waits for what is left of the delay, so that the progress message stays readable, then shows the
// notice and becomes idle when the window does.
void uSaveDataGUI::processNotice() {
  if (getStep() == 0) {
    if (!isTimerDone()) return;
    show(mNotice, mWindowType);
    return setStep(1);
  }
  if (isWindowIdle()) enter(PROC_IDLE);
}

// Differs from the plain notice by a forced close of the window after the player's answer; the
// process ends in a later frame, when the window is idle again.
void uSaveDataGUI::processErrorNotice() {
  switch (getStep()) {
    case 0:
      if (!isTimerDone()) return;
      show(mNotice, mWindowType);
      return setStep(1);
    case 1:
      if (!isWindowIdle()) return;
      if (uSysMsgGUI* w = window()) w->forceClose(true);
      return setStep(2);
    default:
      if (isWindowIdle()) enter(PROC_IDLE);
      return;
  }
}

// Has no step after the notice, so only a new request or a call of a finish method leaves this
// process.
void uSaveDataGUI::processKeptNotice() {
  if (getStep() != 0 || !isTimerDone()) return;
  show(mNotice, mWindowType);
  setStep(1);
}
