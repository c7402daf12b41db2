// The point-out movie and puzzle-box commands: set-up, run, test and
// release of the two mini-games. A command that needs its unit and finds
// none is script misuse and ends in the fatal report; a wait whose unit
// goes away ends at once.
#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uPointOutMovie.h"

namespace {

using Player = uScriptPlayer;

constexpr const char* kPointOutArchive = "archive\\pointoutmovie_jpn";
constexpr const char* kPuzzleBoxArchive = "archive\\puzzlebox_jpn";
constexpr u32 kSysFlagPointOut = 40;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
const char* className(const Player* p) { return p->getDTI()->getName(); }
// Every change goes to flag group 0. With no flag manager the call does nothing, so callers need
// no check of their own.
void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}
// A missing resource manager counts as loaded, so the set-up waits below cannot hang on it. The
// test covers all archives, not only the one a command has just added.
bool isArchivesLoaded() {
  const sAppResource* res = sAppResource::get();
  return !res || res->isLoadedAllArchive();
}
void addModeArchive(const char* path) {
  if (sAppResource* res = sAppResource::get()) res->addArchive(sAppResource::LIST_MODE, path, true);
}
void removeArchive(const char* path) {
  if (sAppResource* res = sAppResource::get()) res->removeArchive(path);
}

uPointOutMovie* pointOut() { return sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }
uPuzzleBox* puzzleBox() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
// The unit a command cannot go without.
uPointOutMovie* needPointOut(const Player* p, const char* command) {
  uPointOutMovie* m = pointOut();
  if (!m) debugReport(&gKxDebugChannel, "%s::analyze%s() PointOutMovie unit is nullptr.\n", className(p), command);
  return m;
}
uPuzzleBox* needPuzzleBox(const Player* p, const char* command) {
  uPuzzleBox* b = puzzleBox();
  if (!b) debugReport(&gKxDebugChannel, "%s::analyze%s() PuzzleBox unit is nullptr.\n", className(p), command);
  return b;
}

// The conditional commands enter their wait one frame late, so the jump
// comes at the next frame.
template <u32 LabelArg>
void routineJump(Player* p) {
  // LabelArg tells which argument holds the label: 567 keeps it in argument 0, while 568 needs
  // argument 0 for the hit ID and has it in argument 1. The jump is requested only while
  // mRoutineNo is 0.
  if (p->mRoutineNo == 0) p->requestRoutineJump(arg(p, LabelArg));
}

// ---- 562-568: the point-out movie ----
void cmdPomSetup(Player* p, const cScriptCommand*) {
  // The cast to unsigned lets one comparison reject both ends: a kind of -1 becomes 4294967295,
  // which is above KIND_NUM.
  if (u32(arg(p, 0)) >= u32(uPointOutMovie::KIND_NUM))
    debugReport(&gKxDebugChannel, "%s::analyzePOM_SETUP() 動画指摘の種類が不正です。\nkind=%u\n", className(p),
                u32(arg(p, 0)));
  addModeArchive(kPointOutArchive);
  p->setExtendRoutine(0);
}
void routinePomSetup(Player* p) {
  // Returning without endExtendRoutine keeps the command waiting. The movie is started only after
  // the archive added by cmdPomSetup is in.
  if (!isArchivesLoaded()) return;
  uPointOutMovie::startPointOutMovie(arg(p, 0));
  p->endExtendRoutine();
}
void cmdPomExecute(Player* p, const cScriptCommand*) {
  uPointOutMovie* m = needPointOut(p, "POM_EXECUTE");
  // The argument is inverted: 0 shows the gauge, any other value hides it.
  m->mShowGauge = arg(p, 0) == 0;
  m->execute();
  // The flag stays on for the whole run of the movie; routinePomExecute turns it off again, so the
  // two must stay paired.
  setSystemFlag(kSysFlagPointOut, true);
  p->setExtendRoutine(0);
}
void routinePomExecute(Player* p) {
  const uPointOutMovie* m = pointOut();
  // A unit that has gone counts as finished. Both ways out reach the lines below, so the system
  // flag is cleared even when the movie vanished midway.
  if (m && !m->mFinished) return;
  setSystemFlag(kSysFlagPointOut, false);
  p->endExtendRoutine();
}
void cmdPomEnd(Player*, const cScriptCommand*) {
  removeArchive(kPointOutArchive);
  uPointOutMovie::endPointOutMovie();
}
void cmdPomRegAnswer(Player* p, const cScriptCommand*) { needPointOut(p, "POM_REG_ANSWER")->registerAnswer(arg(p, 0)); }
void cmdPomClearAnswer(Player* p, const cScriptCommand*) { needPointOut(p, "POM_CLEAR_ANSWER")->clearAnswer(); }
void cmdPomIfCorrect(Player* p, const cScriptCommand*) {
  // The movie's last hit is judged by the movie itself, through isCorrect. When it is not correct
  // no routine is entered, so no jump is requested.
  if (uPointOutMovie* m = needPointOut(p, "POM_B_CORRECT"); m->isCorrect(m->mHitID)) p->setExtendRoutine(1);
}
void cmdPomIfHitId(Player* p, const cScriptCommand*) {
  // This compares the hit ID directly with argument 0 and does not ask isCorrect, so a script can
  // branch on a particular hit, right or wrong.
  if (needPointOut(p, "POM_B_HIT_ID")->mHitID == arg(p, 0)) p->setExtendRoutine(1);
}

// ---- 570-575: the puzzle box ----
void cmdBoxSetup(Player* p, const cScriptCommand*) {
  addModeArchive(kPuzzleBoxArchive);
  p->setExtendRoutine(0);
}
void routineBoxSetup(Player* p) {
  if (!isArchivesLoaded()) return;
  uPuzzleBox::create();
  p->endExtendRoutine();
}
void cmdBoxExecute(Player* p, const cScriptCommand*) {
  needPuzzleBox(p, "BOX_EXECUTE")->execute();
  p->setExtendRoutine(0);
}
void cmdBoxOpen(Player* p, const cScriptCommand*) {
  needPuzzleBox(p, "BOX_OPEN")->open();
  p->setExtendRoutine(0);
}
// Shared by 571 and 575. Both waits read the same mIsEnd, so execute() and open() must each leave
// it false until their work is over; if it is still true at the first run, the wait ends at once.
void routineBoxDone(Player* p) {
  const uPuzzleBox* b = puzzleBox();
  if (!b || b->mIsEnd) p->endExtendRoutine();
}
void cmdBoxEnd(Player*, const cScriptCommand*) {
  removeArchive(kPuzzleBoxArchive);
  uPuzzleBox::destroy();
}
void cmdBoxIfRight(Player* p, const cScriptCommand*) {
  if (needPuzzleBox(p, "BOX_B_CORRECT")->mIsCorrect) p->setExtendRoutine(1);
}
// Its report names the right-result command: the two share it.
void cmdBoxIfWrong(Player* p, const cScriptCommand*) {
  // Wrong is a field of its own, not the negation of mIsCorrect. While both are false, neither 573
  // nor 574 jumps.
  if (needPuzzleBox(p, "BOX_B_CORRECT")->mIsWrong) p->setExtendRoutine(1);
}

}  // namespace

// A command with only a handler finishes within that call. One that calls setExtendRoutine also
// needs a routine under the same number, and that routine decides when the wait ends.
void uScriptPlayer::installPointOutCommands() {
  setHandler(562, cmdPomSetup);
  setRoutine(562, routinePomSetup);
  setHandler(563, cmdPomExecute);
  setRoutine(563, routinePomExecute);
  setHandler(564, cmdPomEnd);
  setHandler(565, cmdPomRegAnswer);
  setHandler(566, cmdPomClearAnswer);
  setHandler(567, cmdPomIfCorrect);
  setRoutine(567, routineJump<0>);
  setHandler(568, cmdPomIfHitId);
  setRoutine(568, routineJump<1>);
  setHandler(570, cmdBoxSetup);
  setRoutine(570, routineBoxSetup);
  setHandler(571, cmdBoxExecute);
  setRoutine(571, routineBoxDone);
  setHandler(572, cmdBoxEnd);
  setHandler(573, cmdBoxIfRight);
  setRoutine(573, routineJump<0>);
  setHandler(574, cmdBoxIfWrong);
  setRoutine(574, routineJump<0>);
  setHandler(575, cmdBoxOpen);
  setRoutine(575, routineBoxDone);
}
