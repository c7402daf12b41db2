// The smaller control commands: label jumps, one-frame waits, player and
// scenario switches, the speaker name tag, the topic and move bits, the
// not-guilty list, the relic and event demos, the layout camera, the
// wallpaper, the screen frame and the commands that do nothing or must not
// be used.
#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/uScheduler.h"
#include "engine/gui/sGUI.h"
#include "game/character/uActCharacter.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

// Sizes in bits: 18 words give 576 topic bits and 2 words give 64 move bits. They must match the
// scenario's arrays, since setBit relies on them to stay inside.
constexpr u32 kTopicBits = 18 * 32, kMoveBits = 2 * 32;
constexpr u32 kLanguageEnglish = 1;
constexpr u32 kSceFlag2Relic = 1u << 2, kSceFlag2Frame = 1u << 4;
constexpr const char* kRelicArchive = "archive\\demo_relic";
constexpr const char* kRelicTimeline = "scene\\demo\\demo_relic\\demo_relic";
constexpr const char* kInvalid = "現在この命令は無効です。\n";

// Unsigned here: a script's -1 becomes 0xFFFFFFFF, which setBit's range test turns away.
u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }
// Reads the word, changes the given bits and stores it back, so the other flags survive. With a
// flag of 5, switching off bits 4 leaves 1.
void setFlag(Player* p, u32 bits, bool on) {
  const u32 flag = p->loadFlag();
  p->storeFlag(on ? flag | bits : flag & ~bits);
}
// Null both without a scenario and without a scene, so callers need a single test.
uScene* scene() {
  sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}

void doNothing(Player*, const cScriptCommand*) {}
// A saved wait of a command that does not wait any more ends on its first run.
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- 354, 389, 703, 776, 795, 796, 800: values ----
void cmdConsulted(Player* p, const cScriptCommand*) {
  // Stored as 0 or 1 whatever nonzero value the script gives.
  if (sScenario* s = sScenario::get()) s->mIsConsulted = arg(p, 0) != 0 ? 1 : 0;
}
// Sets the talk sound, the window's tag and the remembered tag id together. The id is kept even
// when the table has no such row or there is no window to show it.
void cmdNameTag(Player* p, const cScriptCommand*) {
  const auto* row = p->mNameTag.row(arg(p, 0));
  // A row the table lacks keeps the silent talk sound.
  p->mTalkTextSE = row ? s32(row->seType) : 7;
  if (uMsgWndGUI* window = Player::getMsgWnd()) window->setNameTag(arg(p, 0));
  p->mTalkNameTagID = s32(arg(p, 0));
}
// Besides keeping the word, this clears the same frame bit that cmdScreenFrame clears when a
// started frame appears again.
void cmdSpare(Player* p, const cScriptCommand*) {
  p->mCommandWord = arg(p, 0);
  if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~kSceFlag2Frame;
}
void cmdPlaySce0(Player*, const cScriptCommand*) {
  if (sAppSaveData* save = sAppSaveData::get()) save->setPlaySce0(true);
}
void cmdSkipWaitOn(Player* p, const cScriptCommand*) { setFlag(p, Player::FLAG_SKIP_WAIT, true); }
void cmdSkipWaitOff(Player* p, const cScriptCommand*) { setFlag(p, Player::FLAG_SKIP_WAIT, false); }
void cmdExcelRow(Player* p, const cScriptCommand*) { p->mExcelRow = arg(p, 0); }

// ---- 490, 512: topic and move bits ----
// The bit number comes from the script: one past its set is ignored.
void setBit(u32* words, u32 bits, u32 n, bool on) {
  // The test keeps the write inside the array. Topic bit 70 lands in word 2 with mask 0x40 (70 = 2
  // * 32 + 6), while move bit 64 is refused, as the move words end at 63.
  if (n >= bits) return;
  const u32 mask = 1u << (n % 32);
  words[n / 32] = on ? words[n / 32] | mask : words[n / 32] & ~mask;
}
void cmdTopicUnread(Player* p, const cScriptCommand*) {
  // A set bit means the topic was read, so marking it unread clears the bit.
  if (sScenario* s = sScenario::get()) setBit(s->mTopicReadBits, kTopicBits, arg(p, 0), false);
}
void cmdMoveBit(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) setBit(s->mMoveBit, kMoveBits, arg(p, 0), arg(p, 1) != 0);
}

// ---- 524: the scene's saved byte ----
void cmdSceneByte(Player* p, const cScriptCommand*) {
  if (uScene* s = scene()) s->mSavedByte = arg(p, 0) != 0 ? 1 : 0;
}

// ---- 595: the not-guilty list ----
void cmdNotGuilty(Player* p, const cScriptCommand*) {
  // A full list drops the entry; without the test the row write below would run past the array.
  // The count goes up after the three values are in, so it covers filled rows.
  if (p->mNotGuiltyNum >= Player::NOT_GUILTY_NUM) return;
  for (u32 i = 0; i < 3; ++i) p->mNotGuilty[p->mNotGuiltyNum][i] = s32(arg(p, i));
  ++p->mNotGuiltyNum;
}

// ---- 644, 645: one frame ----
void cmdFrameWait(Player* p, const cScriptCommand*) {
  // With the skip flag set no wait is entered and the script goes straight on. Otherwise
  // routineEndAtOnce ends the wait on its first run, which makes the pause.
  if (!(p->loadFlag() & Player::FLAG_SKIP)) p->setExtendRoutine(0);
}

// ---- 728, 729, 775: label jumps ----
void routineJump(Player* p) {
  // The request is made once: step 0 stores the label and raises the flag, and later runs return
  // here. The routine does not end its own wait, so the script stays on this command until the
  // label request is carried out.
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = 1;
  // The label is stored before the flag is raised, so the flag stands for a number that is already
  // valid.
  p->mReqLabelNo = arg(p, 0);
  setFlag(p, Player::FLAG_REQ_LABEL, true);
}
// Without a GUI manager the answer is no, and command 728 falls through to the next command.
bool isEnglish() {
  const sGUI* gui = sGUI::get();
  return gui && gui->getLanguageId(0) == kLanguageEnglish;
}
// Entering the wait is what makes the jump, since routineJump is the part that requests the label.
// In another language no wait is set and the label parameter goes unused.
void cmdJumpIfEnglish(Player* p, const cScriptCommand*) {
  if (isEnglish()) p->setExtendRoutine(0);
}

// ---- 730, 731, 732: commands that must not be used ----
void cmdInvalid(Player*, const cScriptCommand*) { debugReport(&gKxDebugChannel, "%s", kInvalid); }

// ---- 660, 661: the relic demo ----
uScheduler* relicDemo(const Player* p) { return static_cast<uScheduler*>(p->mRelicDemo.get()); }
void cmdRelicDemo(Player* p, const cScriptCommand*) {
  // Added before the timeline is requested, because that request asks for its result at once.
  if (sAppResource* resources = sAppResource::get()) resources->addArchive(sAppResource::LIST_MODE, kRelicArchive, false);
  sResource* manager = sResource::get();
  cResource* timeline = manager ? manager->requestResource(&rScheduler::DTI, kRelicTimeline, sResource::REQUEST_NOW) : nullptr;
  // The cast is null for a missing resource and for one of another type. Just the second case
  // holds a reference, which is given back before leaving; no wait is set, so a demo that cannot
  // be had does not stop the script.
  if (!kxCast<rScheduler>(timeline)) {
    if (timeline) manager->releaseResource(timeline);
    return;
  }
  manager->releaseResource(timeline);  // the demo's unit takes its own
  // The earlier demo is killed while the player still refers to it; once the reference is
  // overwritten below, this code could no longer reach it.
  if (cUnit* old = p->mRelicDemo.get()) old->kill();
  p->mRelicDemo = startDemoTimeline(kRelicTimeline, sAppUnit::LINE_SCHEDULER);
  // Stays set after the wait ends and until command 661 clears it.
  if (sScenario* s = sScenario::get()) s->mSceFlag2 |= kSceFlag2Relic;
  p->setExtendRoutine(0);
}
// Ends the wait and nothing more: the timeline, its archive and the scenario bit stay until
// cmdRelicDemoEnd takes them away.
void routineRelicDemo(Player* p) {
  if (isDemoTimelineEnd(relicDemo(p))) p->endExtendRoutine();
}
void cmdRelicDemoEnd(Player* p, const cScriptCommand*) {
  // The timeline is stopped through a local reference, then the player's own is cleared. The
  // archive is removed last, after the timeline that came with it has stopped.
  cUnitRef<uScheduler> timeline = relicDemo(p);
  stopDemoTimeline(timeline);
  p->mRelicDemo = nullptr;
  if (sAppResource* resources = sAppResource::get()) resources->removeArchive(kRelicArchive);
  if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~kSceFlag2Relic;
}

// ---- 662, 663: the scene's event unit ----
void cmdEventStart(Player* p, const cScriptCommand*) {
  uScene* s = scene();
  // No scene means no demo to make, and the script goes on without a wait.
  if (!s) return;
  s->createOpeningDemo();
  p->setExtendRoutine(0);
}
// Waits for the demo to start, not to finish; its end is left to command 663.
void routineEventStart(Player* p) {
  const uScene* s = scene();
  // A unit that could not be made never runs: the wait ends with it.
  if (!s || !s->getOpeningDemo() || s->isOpeningDemoPlaying()) p->endExtendRoutine();
}
// Deletes nothing itself: routineEventEnd lets the demo play out first.
void cmdEventEnd(Player* p, const cScriptCommand*) {
  if (scene()) p->setExtendRoutine(0);
}
void routineEventEnd(Player* p) {
  uScene* s = scene();
  // The unit is deleted once it has stopped playing, so a running demo is not cut off. A scene
  // that has gone ends the wait without a deletion.
  if (s && s->isOpeningDemoPlaying()) return;
  if (s) s->deleteOpeningDemo();
  p->endExtendRoutine();
}

// ---- 675 to 678: camera, wallpaper, panel and parts ----
void cmdActivateCamera(Player*, const cScriptCommand*) {
  uScene* s = scene();
  if (uAppLayout* l = s ? s->getLayout() : nullptr) l->activateCamera();
}
void cmdWallpaper(Player*, const cScriptCommand*) {
  sAppUnit* units = sAppUnit::get();
  const sScenario* s = sScenario::get();
  // The existence question comes first, so the getter is called just for a unit that is there.
  uIOSWallpaperGUI* wallpaper = units && units->isExistIOSWallpaperGUI() ? units->getIOSWallpaperGUI().get() : nullptr;
  if (!wallpaper || !s) return;
  // The picture follows from the story mode, the player character and one system flag, read at the
  // moment of the command.
  wallpaper->setWallpaper(uIOSWallpaperGUI::selectStoryWallpaper(s->mSceMode, s->mPlayer,
                                                                 sAppFlag::isSystemFlag(uIOSWallpaperGUI::SYS_FLAG_WALLPAPER)));
}
void cmdPanelExtra(Player* p, const cScriptCommand*) {
  sAppUnit* units = sAppUnit::get();
  // The panel and its button part can each be missing; either case leaves the command without
  // effect.
  const uSubPanelCtrlGUI* ctrl = units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (uSubPanelButtonGUI* buttons = ctrl ? ctrl->getButtonGUI() : nullptr) buttons->mIsExtraPart = arg(p, 0) != 0;
}
// A static call on the class: no scene or character has to be looked up, and both parameters are
// passed as signed.
void cmdPartsFlag(Player* p, const cScriptCommand*) { uActCharacter207::selectPartsFlag(s32(arg(p, 0)), s32(arg(p, 1))); }

// ---- 700, 701: the screen frame ----
uScreenFrameGUI* screenFrame() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistScreenFrameGUI() ? units->getScreenFrameGUI().get() : nullptr;
}
// The first parameter acts on the frame and the second asks for the wait. So 1, 1 starts it and
// waits, 1, 0 starts it and goes on, and 0, 1 just waits for a frame already under way.
void cmdScreenFrame(Player* p, const cScriptCommand*) {
  uScreenFrameGUI* frame = screenFrame();
  if (arg(p, 0) != 0 && frame) {
    if (frame->isStarted()) {
      // The frame bit is dropped before the frame appears. A frame not yet started gets its type
      // set instead, and the bit stays as it was.
      if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~kSceFlag2Frame;
      frame->startAppear();
    } else {
      frame->setFrameType(false);
    }
  }
  if (arg(p, 1) != 0 && frame) p->setExtendRoutine(0);
}
void routineScreenFrame(Player* p) {
  const uScreenFrameGUI* frame = screenFrame();
  // A missing frame counts as settled, so a wait does not hang when the unit goes away.
  if (!frame || frame->isSettled()) p->endExtendRoutine();
}
// The parameter is stored inverted: nonzero writes 0 to mFrameKeep and refreshes the court record
// button, while 0 writes 1 and leaves the button alone.
void cmdFrameKeep(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  sAppUnit* units = sAppUnit::get();
  if (arg(p, 0) != 0) {
    // Written before the button update, so the update runs with the new value in place.
    if (s) s->mFrameKeep = 0;
    if (units && units->isExistSubPanelCtrlGUI())
      if (uSubPanelCtrlGUI* ctrl = units->getSubPanelCtrlGUI().get()) ctrl->updateCourtRecordButton();
  } else if (s) {
    s->mFrameKeep = 1;
  }
  // The wait is entered in both cases and ended by routineEndAtOnce on its first run, so the
  // command costs a step of the player without waiting for anything.
  p->setExtendRoutine(0);
}

}  // namespace

void uScriptPlayer::installControlCommands() {
  setHandler(354, cmdConsulted);
  // These numbers stay installed so that scripts holding them run on. A routine is set just where
  // hasWaitRoutine says the number has one.
  for (s32 id : {357, 358, 359, 360, 361, 362, 363, 364, 702, 733, 734, 735, 736, 797}) {
    setHandler(id, doNothing);
    if (hasWaitRoutine(u32(id))) setRoutine(id, routineEndAtOnce);
  }
  setHandler(389, cmdNameTag);
  setHandler(490, cmdTopicUnread);
  setHandler(512, cmdMoveBit);
  setHandler(524, cmdSceneByte);
  setHandler(595, cmdNotGuilty);
  for (s32 id : {644, 645}) {
    setHandler(id, cmdFrameWait);
    setRoutine(id, routineEndAtOnce);
  }
  setHandler(703, cmdSpare);
  // Shares routineJump with 729 and 775; here the handler decides whether to jump, there enterWait
  // makes the jump unconditional.
  setHandler(728, cmdJumpIfEnglish);
  setRoutine(728, routineJump);
  for (s32 id : {729, 775}) {
    setHandler(id, enterWait);
    setRoutine(id, routineJump);
  }
  // The handler reports and returns, so the script continues after the message.
  for (s32 id : {730, 731, 732}) {
    setHandler(id, cmdInvalid);
    if (hasWaitRoutine(u32(id))) setRoutine(id, routineEndAtOnce);
  }
  setHandler(776, cmdPlaySce0);
  setHandler(795, cmdSkipWaitOn);
  setHandler(796, cmdSkipWaitOff);
  setHandler(800, cmdExcelRow);
  setHandler(660, cmdRelicDemo);
  setRoutine(660, routineRelicDemo);
  setHandler(661, cmdRelicDemoEnd);
  setHandler(662, cmdEventStart);
  setRoutine(662, routineEventStart);
  setHandler(663, cmdEventEnd);
  setRoutine(663, routineEventEnd);
  setHandler(675, cmdActivateCamera);
  setHandler(676, cmdWallpaper);
  setHandler(677, cmdPanelExtra);
  setHandler(678, cmdPartsFlag);
  setHandler(700, cmdScreenFrame);
  setRoutine(700, routineScreenFrame);
  setHandler(701, cmdFrameKeep);
  setRoutine(701, routineEndAtOnce);
}
