#include <cstdio>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "game/menu/sSavedata.h"

KX_DEFINE_DTI(sSavedataEx, sSavedata, 0);

namespace {

constexpr const char* kDefaultKeyText = "pWnoxr2qtvbeMzuhG7yacRfdKi3sLoV";
// Set at start-up on the game thread, read there before every request.
char sKeyText[sSavedata::KEY_TEXT_MAX + 1] = "pWnoxr2qtvbeMzuhG7yacRfdKi3sLoV";

}  // namespace

void sSavedataEx::setKeyText(const char* text) {
  std::memset(sKeyText, 0, sizeof sKeyText);
  std::strncpy(sKeyText, text ? text : kDefaultKeyText, KEY_TEXT_MAX);
}

const char* sSavedataEx::getKeyText() { return sKeyText; }

sSavedataEx::~sSavedataEx() { waitUntilIdle(); }

void sSavedataEx::update() { mTaskStatus = isBusy() ? TASK_BUSY : 0; }

void sSavedataEx::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("タスクステータス", this, &mTaskStatus);
  sSavedata::registerProperties(list);
}

u32 sSavedataEx::getLastOutcome(u32 record) const {
  return record < mOutcomeCount && record < OUTCOME_MAX ? mOutcome[record] : OUTCOME_NOT_RUN;
}

void sSavedataEx::recordOutcome(u32 index, u32 outcome) {
  if (index < OUTCOME_MAX) mOutcome[index] = outcome;
}

void sSavedataEx::itemNameOf(const char* fileName, u32 index, char (&name)[ITEM_NAME_MAX + 1]) {
  char whole[FILE_NAME_SIZE + 16];
  std::snprintf(whole, sizeof whole, "%.*s_%u", int(FILE_NAME_SIZE - 1), fileName ? fileName : "", index);
  std::memcpy(name, whole, ITEM_NAME_MAX);
  name[ITEM_NAME_MAX] = '\0';
}

bool sSavedataEx::prepare(const cFileRecord& record, u32 index, bool withItem) {
  // The record's name need not end inside its field.
  char fileName[FILE_NAME_SIZE];
  std::memcpy(fileName, record.mFileName, FILE_NAME_SIZE - 1);
  fileName[FILE_NAME_SIZE - 1] = '\0';
  char name[ITEM_NAME_MAX + 1];
  itemNameOf(fileName, index, name);
  if (!setFileName(fileName)) return false;
  setDataVersion(DATA_VERSION);
  clearItems();
  if (withItem && addBlockItem(record.mpData, record.mSize, name) != RESULT_DONE) return false;
  setCipherKey(sKeyText);
  return true;
}

u32 sSavedataEx::requestOne(const cFileRecord& record, u32 index, Command command) {
  if (!prepare(record, index, command != COMMAND_DELETE)) return RESULT_REFUSED;
  switch (command) {
    case COMMAND_SAVE: return requestSave();
    case COMMAND_LOAD: return requestLoad();
    default: return requestDelete();
  }
}

u32 sSavedataEx::run(cFileRecord* records, u32 count, Command command) {
  if (mPostOnly) return post(records, count, command);
  finishPosted();
  waitUntilIdle();
  mOutcomeCount = count < OUTCOME_MAX ? count : OUTCOME_MAX;
  for (u32 i = 0; i < mOutcomeCount; ++i) mOutcome[i] = OUTCOME_NOT_RUN;
  if (count == 0) return RESULT_DONE;
  if (!records) return ANSWER_REFUSED;
  const bool backwards = command == COMMAND_SAVE;
  for (u32 step = 0; step < count; ++step) {
    const u32 i = backwards ? count - 1 - step : step;
    if (requestOne(records[i], i, command) != RESULT_DONE) {
      recordOutcome(i, RESULT_REFUSED);
      return ANSWER_REFUSED;
    }
    waitUntilIdle();
    recordOutcome(i, sSavedata::getResult());
    // A game file that did not reach the disk leaves the system file naming the old saves.
    if (backwards && sSavedata::getResult() != RESULT_DONE) break;
  }
  return RESULT_DONE;
}

u32 sSavedataEx::post(cFileRecord* records, u32 count, Command command) {
  if (isBusy() || mQueueRunning >= 0) return ANSWER_REFUSED;
  if (count > OUTCOME_MAX) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedataEx: %u files are more than a posted call takes\n", count);
    return ANSWER_REFUSED;
  }
  mOutcomeCount = count;
  for (u32 i = 0; i < count; ++i) mOutcome[i] = OUTCOME_NOT_RUN;
  mQueueCount = 0;
  if (count == 0) return RESULT_DONE;
  if (!records) return ANSWER_REFUSED;
  // The caller's records may live on its stack.
  std::memcpy(mQueue, records, sizeof(cFileRecord) * count);
  mQueueCount = count;
  mQueueStep = 0;
  mQueueCommand = command;
  return postNext() ? RESULT_DONE : ANSWER_REFUSED;
}

bool sSavedataEx::postNext() {
  const u32 i = mQueueCommand == COMMAND_SAVE ? mQueueCount - 1 - mQueueStep : mQueueStep;
  ++mQueueStep;
  if (requestOne(mQueue[i], i, mQueueCommand) != RESULT_DONE) {
    recordOutcome(i, RESULT_REFUSED);
    mQueueRunning = -1;
    mQueueCount = 0;
    return false;
  }
  mQueueRunning = s32(i);
  return true;
}

u32 sSavedataEx::poll() {
  if (isBusy()) return 1;
  if (mQueueRunning < 0) return 0;
  const u32 result = sSavedata::getResult();
  recordOutcome(u32(mQueueRunning), result);
  mQueueRunning = -1;
  // As in a waiting save: a game file that did not reach the disk leaves
  // the system file naming the old saves.
  const bool stop = mQueueCommand == COMMAND_SAVE && result != RESULT_DONE;
  if (stop || mQueueStep >= mQueueCount) {
    mQueueCount = 0;
    return 0;
  }
  return postNext() ? 1 : 0;
}

void sSavedataEx::finishPosted() {
  while (poll() != 0) waitUntilIdle();
}

u32 sSavedataEx::save(cFileRecord* records, u32 count) { return run(records, count, COMMAND_SAVE); }
u32 sSavedataEx::load(cFileRecord* records, u32 count) { return run(records, count, COMMAND_LOAD); }
u32 sSavedataEx::deleteFiles(cFileRecord* records, u32 count) { return run(records, count, COMMAND_DELETE); }

u32 sSavedataEx::deleteByName(const char* name) {
  cFileRecord record = {};
  if (name) std::snprintf(record.mFileName, sizeof record.mFileName, "%s", name);
  return deleteFiles(&record, 1);
}

u32 sSavedataEx::exists(const char* name, bool* found) {
  if (!mPostOnly) finishPosted();
  waitUntilIdle();
  const bool there = setFileName(name) && KxFile::isExist(getFilePath());
  if (found) *found = there;
  return there ? RESULT_DONE : RESULT_NO_FILE;
}
