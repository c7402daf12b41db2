#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeFileSystem.h"
#include "game/menu/sSavedata.h"

KX_DEFINE_DTI(sSavedataEx, sSavedata, 0);

namespace {

constexpr const char* kDefaultKeyText = "pWnoxr2qtvbeMzuhG7yacRfdKi3sLoV";
// Set at start-up on the game thread, read there before every request.
char sKeyText[sSavedata::KEY_TEXT_MAX + 1] = "pWnoxr2qtvbeMzuhG7yacRfdKi3sLoV";

std::atomic<sSavedataEx::StepHook> sStepHook{nullptr};

// "<name>.XXXXXX" as mkstemp leaves it beside `name`.
bool isTemporaryOf(const char* entry, const char* name) {
  const size_t n = std::strlen(name);
  if (std::strncmp(entry, name, n) != 0 || entry[n] != '.' || std::strlen(entry + n + 1) != 6) return false;
  for (const char* c = entry + n + 1; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
  return true;
}

}  // namespace

void sSavedataEx::setKeyText(const char* text) {
  std::memset(sKeyText, 0, sizeof sKeyText);
  std::strncpy(sKeyText, text ? text : kDefaultKeyText, KEY_TEXT_MAX);
}

const char* sSavedataEx::getKeyText() { return sKeyText; }

sSavedataEx::~sSavedataEx() {
  // A posted save left half way would leave its files beside their names.
  finishPosted();
  waitUntilIdle();
}

void sSavedataEx::update() { mTaskStatus = isBusy() ? TASK_BUSY : 0; }

void sSavedataEx::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("タスクステータス", this, &mTaskStatus);
  sSavedata::registerProperties(list);
}

u32 sSavedataEx::getLastOutcome(u32 record) const {
  return record < mOutcomeCount && record < RECORD_MAX ? mOutcome[record] : OUTCOME_NOT_RUN;
}

void sSavedataEx::recordOutcome(u32 index, u32 outcome) {
  if (index < RECORD_MAX) mOutcome[index] = outcome;
}

void sSavedataEx::setStepHookForTest(StepHook hook) { sStepHook.store(hook, std::memory_order_relaxed); }

void sSavedataEx::itemNameOf(const char* fileName, u32 index, char (&name)[ITEM_NAME_MAX + 1]) {
  char whole[FILE_NAME_SIZE + 16];
  std::snprintf(whole, sizeof whole, "%.*s_%u", int(FILE_NAME_SIZE - 1), fileName ? fileName : "", index);
  std::memcpy(name, whole, ITEM_NAME_MAX);
  name[ITEM_NAME_MAX] = '\0';
}

bool sSavedataEx::nameOf(u32 record, u8 name, char (&out)[FILE_NAME_SIZE + 8]) const {
  if (record >= mQueueCount) return false;
  // The record's name need not end inside its field.
  const char* suffix = name == NAME_STAGED ? STAGED_SUFFIX : name == NAME_KEPT ? KEPT_SUFFIX : "";
  std::snprintf(out, sizeof out, "%.*s%s", int(FILE_NAME_SIZE - 1), mQueue[record].mFileName, suffix);
  return true;
}

u32 sSavedataEx::requestStep(const cStep& step) {
  char path[FILE_NAME_SIZE + 8], from[FILE_NAME_SIZE + 8];
  if (!nameOf(step.record, step.name, path) || !nameOf(step.record, step.from, from) || !setFileName(path))
    return RESULT_REFUSED;
  setDataVersion(DATA_VERSION);
  clearItems();
  if (step.command == COMMAND_SAVE || step.command == COMMAND_LOAD) {
    // The item is named by the record's own file, whatever name the step writes.
    char plain[FILE_NAME_SIZE + 8], item[ITEM_NAME_MAX + 1];
    nameOf(step.record, NAME_FILE, plain);
    itemNameOf(plain, step.record, item);
    const cFileRecord& record = mQueue[step.record];
    if (addBlockItem(record.mpData, record.mSize, item) != RESULT_DONE) return RESULT_REFUSED;
  }
  setCipherKey(sKeyText);
  setWriteAsStored(mCallAsStored && step.command == COMMAND_SAVE);
  switch (step.command) {
    case COMMAND_SAVE: return requestSave();
    case COMMAND_LOAD: return requestLoad();
    case COMMAND_MOVE: return requestMove(from);
    default: return requestDelete();
  }
}

void sSavedataEx::addStep(Command command, u32 record, Name name, Name from, Role role) {
  if (mPlanCount < STEP_MAX) mPlan[mPlanCount++] = {command, u8(record), name, from, role};
}

u32 sSavedataEx::begin(cFileRecord* records, u32 count, Command command, bool asStored) {
  mOutcomeCount = count < RECORD_MAX ? count : RECORD_MAX;
  for (u32& outcome : mOutcome) outcome = OUTCOME_NOT_RUN;
  mQueueCount = mPlanCount = mPlanStep = 0;
  mRunning = -1;
  mRefused = false;
  mStaged = mAside = mMovedIn = 0;
  if (count == 0) return RESULT_DONE;
  if (!records) return ANSWER_REFUSED;
  if (count > RECORD_MAX) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedataEx: %u files are more than a call takes\n", count);
    return ANSWER_REFUSED;
  }
  std::memcpy(mQueue, records, sizeof(cFileRecord) * count);
  mQueueCount = count;
  mCallAsStored = asStored;
  if (command != COMMAND_SAVE || count == 1) {
    for (u32 i = 0; i < count; ++i) addStep(command, i, NAME_FILE, NAME_FILE, ROLE_RECORD);
    return RESULT_DONE;
  }
  // The first record's move is the point from which the new save stands.
  if (!records[0].mpData) return ANSWER_REFUSED;
  // Several files as one: written beside their names, every old file aside
  // (a failure past the first move still puts them back), then moved in.
  for (u32 i = 0; i < count; ++i)
    if (mQueue[i].mpData) addStep(COMMAND_SAVE, i, NAME_STAGED, NAME_STAGED, ROLE_PAIR);
  for (u32 i = 0; i < count; ++i) addStep(COMMAND_MOVE, i, NAME_KEPT, NAME_FILE, ROLE_KEEP);
  for (u32 i = 0; i < count; ++i)
    if (mQueue[i].mpData) addStep(COMMAND_MOVE, i, NAME_FILE, NAME_STAGED, ROLE_PAIR);
  // A file without data stays aside until here: that is its removal.
  for (u32 i = count; i-- > 0;) addStep(COMMAND_DELETE, i, NAME_KEPT, NAME_KEPT, ROLE_TIDY);
  return RESULT_DONE;
}

bool sSavedataEx::postNext() {
  while (mPlanStep < mPlanCount) {
    const u32 at = mPlanStep++;
    if (const StepHook hook = sStepHook.load(std::memory_order_relaxed)) hook(at);
    if (requestStep(mPlan[at]) == RESULT_DONE) {
      mRunning = s32(at);
      return true;
    }
    mRefused = true;
    const cStep step = mPlan[at];
    if (step.role == ROLE_RECORD) {
      // As before: a refused request ends the call.
      recordOutcome(step.record, RESULT_REFUSED);
      mPlanCount = mPlanStep;
      return false;
    }
    settle(step, RESULT_REFUSED);
  }
  return false;
}

void sSavedataEx::complete() {
  if (mRunning < 0) return;
  const cStep step = mPlan[mRunning];
  mRunning = -1;
  settle(step, sSavedata::getResult());
}

void sSavedataEx::settle(const cStep& step, u32 result) {
  switch (step.role) {
    case ROLE_RECORD:
      recordOutcome(step.record, result);
      return;
    case ROLE_KEEP:
      if (result == RESULT_DONE) mAside |= 1u << step.record;
      else if (result != RESULT_NO_FILE) withdraw(step, result);
      return;
    case ROLE_PAIR:
      if (result != RESULT_DONE) return withdraw(step, result);
      if (step.command == COMMAND_SAVE) {
        mStaged |= 1u << step.record;
        return;
      }
      mMovedIn |= 1u << step.record;
      recordOutcome(step.record, RESULT_DONE);  // in place
      if (step.record == 0)  // a file to be removed is gone from here on
        for (u32 i = 1; i < mQueueCount; ++i)
          if (!mQueue[i].mpData) recordOutcome(i, RESULT_DONE);
      return;
    case ROLE_UNDO:
      if (result == RESULT_DONE) return;
      // What is left says how far the save came: tidyFolder finishes it at the next start.
      nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedataEx: a failed save of %s could not be undone\n",
                        mQueue[0].mFileName);
      mPlanCount = mPlanStep;
      return;
    default:
      return;
  }
}

void sSavedataEx::withdraw(const cStep& failed, u32 result) {
  recordOutcome(failed.record, result);
  // Written beside, aside or in place: withdrawn.
  for (u32 i = 0; i < mQueueCount; ++i)
    if (i != failed.record && (mOutcome[i] == RESULT_DONE || ((mStaged | mAside | mMovedIn) >> i & 1)))
      recordOutcome(i, RESULT_WRITE_FAILED);
  mPlanCount = mPlanStep;
  // New copies moved in go back beside their files, the first record's
  // last: from then on a cut reads as a save not in place.
  for (u32 i = mQueueCount; i-- > 1;)
    if (mMovedIn >> i & 1) addStep(COMMAND_MOVE, i, NAME_STAGED, NAME_FILE, ROLE_UNDO);
  if (mMovedIn & 1) addStep(COMMAND_MOVE, 0, NAME_STAGED, NAME_FILE, ROLE_UNDO);
  for (u32 i = 0; i < mQueueCount; ++i)
    if (mAside >> i & 1) addStep(COMMAND_MOVE, i, NAME_FILE, NAME_KEPT, ROLE_UNDO);
  for (u32 i = mQueueCount; i-- > 1;)
    if (mQueue[i].mpData) addStep(COMMAND_DELETE, i, NAME_STAGED, NAME_STAGED, ROLE_TIDY);
  // Last: while it is there, the save is not in place.
  addStep(COMMAND_DELETE, 0, NAME_STAGED, NAME_STAGED, ROLE_TIDY);
  nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedataEx: %s not saved (%u); the old files stay\n",
                    mQueue[failed.record].mFileName, result);
}

u32 sSavedataEx::run(cFileRecord* records, u32 count, Command command, bool asStored) {
  if (mPostOnly) {
    if (isBusy() || isCallRunning()) return ANSWER_REFUSED;
    if (begin(records, count, command, asStored) != RESULT_DONE) return ANSWER_REFUSED;
    postNext();
    return mRefused ? ANSWER_REFUSED : RESULT_DONE;
  }
  finishPosted();
  waitUntilIdle();
  if (begin(records, count, command, asStored) != RESULT_DONE) return ANSWER_REFUSED;
  while (postNext()) {
    waitUntilIdle();
    complete();
  }
  return mRefused ? ANSWER_REFUSED : RESULT_DONE;
}

u32 sSavedataEx::poll() {
  if (isBusy()) return 1;
  if (mRunning < 0) return 0;
  complete();
  return postNext() ? 1 : 0;
}

void sSavedataEx::finishPosted() {
  while (poll() != 0) waitUntilIdle();
}

u32 sSavedataEx::save(cFileRecord* records, u32 count) { return run(records, count, COMMAND_SAVE); }
u32 sSavedataEx::saveStored(cFileRecord* records, u32 count) {
  return run(records, count, COMMAND_SAVE, true);
}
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

void sSavedataEx::tidyFolder(const char* const* names, u32 count) {
  if (!names || count == 0 || !names[0]) return;
  finishPosted();
  waitUntilIdle();
  namespace fs = native::filesystem;
  const auto at = [](const char* name, const char* suffix) { return std::string(FOLDER) + name + suffix; };
  const auto say = [](const char* what, const std::string& path) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedataEx: %s %s, left by a save that was cut short\n", what, path.c_str());
  };
  // The first file's new copy still beside it: the save never stood.
  const bool undo = fs::exists(at(names[0], STAGED_SUFFIX).c_str());
  for (u32 i = 0; i < count; ++i) {
    if (!names[i]) continue;
    const std::string file = at(names[i], ""), staged = at(names[i], STAGED_SUFFIX), kept = at(names[i], KEPT_SUFFIX);
    if (i > 0 && fs::exists(staged.c_str())) {
      if (undo && fs::deleteFile(staged.c_str())) say("withdrew", staged);
      if (!undo && fs::moveReplacing(staged.c_str(), file.c_str())) say("moved in", staged);
    }
    if (!fs::exists(kept.c_str())) continue;
    // Finished, a file aside is an old one, or one the save removed; the
    // first file always has a new copy, so without one its old file returns.
    if (!undo && (i > 0 || fs::exists(file.c_str()))) {
      if (fs::deleteFile(kept.c_str())) say("removed", kept);
    } else if (fs::moveReplacing(kept.c_str(), file.c_str())) {
      say("put back", kept);
    }
  }
  // Last: while it is there, the others read as not in place.
  if (undo && fs::deleteFile(at(names[0], STAGED_SUFFIX).c_str())) say("withdrew", at(names[0], STAGED_SUFFIX));

  fs::DirectorySearch search;
  // An empty folder answers false but still holds its iterator.
  if (fs::startSearch(&search, FOLDER)) do {
      bool leftover = false;
      for (u32 i = 0; i < count && !leftover; ++i)
        leftover = names[i] && (isTemporaryOf(search.name, names[i]) ||
                                isTemporaryOf(search.name, (std::string(names[i]) + STAGED_SUFFIX).c_str()));
      if (!leftover || search.isDirectory) continue;
      const std::string path = at(search.name, "");
      if (fs::deleteFile(path.c_str())) say("removed", path);
    } while (fs::nextEntry(&search));
  fs::releaseSearch(&search);
}
