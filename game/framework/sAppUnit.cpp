/*
 * Creates the game's units, hooks them into the move lines of the unit system and hands them out
 * again by slot. A table built from the slot list gives each slot its class, line and groups;
 * createSlot turns a row into a unit through createUnit, and the getters and the small per-slot
 * queries read it back from mSlot. Scenes, script players, message input and characters have no
 * slot of their own, so their callers keep what is returned. Nearly every slot query accepts an
 * empty slot and answers with a neutral value. updateDrawGroup separately derives from the system
 * flags which lines and groups are drawn.
 */
#include "game/framework/sAppUnit.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "game/character/rCharacter.h"
#include "game/character/uActCharacter.h"
#include "game/character/uBigFaceBgGUI.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uGadgetGUI.h"
#include "game/court/uGuiltyDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uNotGuiltyDemoGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uRetryDemoGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/court/uVsFaceGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uIntervalGUI.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/framework/uSkipGUI.h"
#include "game/framework/uTopViewGUI.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uCreditScrTextGUI.h"
#include "game/menu/uCreditTextGUI.h"
#include "game/menu/uDrologoGUI.h"
#include "game/menu/uGameOverGUI.h"
#include "game/menu/uIOSExtraEvtcutGUI.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/menu/uIOSManualGUI.h"
#include "game/menu/uIOSOptionGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uIOSTitleMainGUI.h"
#include "game/menu/uIOSTitleTapScreenGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/uIntervalWallpaperGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uOpTitleGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uStaffRoll.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uTextcutGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uInsightGUI.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uOracleDemo.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uPsychoGUI.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "game/special/uSpiritVision.h"
#include "game/movie/uMovieAnime.h"

KX_DEFINE_DTI(sAppUnit, sUnit, 0);

namespace {

// Indexed by line number, so the order is fixed: LAYOUT is 7, BG 9, CHARACTER 10. The last five
// entries are just their own index in hexadecimal, 1B being 27.
const char* const kLineNames[32] = {
    "SYSTEM",    "SCHEDULER",    "SCHEDULER_UNIT", "SCHEDULER_00", "SCRIPT",      "FADE",        "NOPAUSE_FADE",
    "LAYOUT",    "CAMERA",       "BG",             "CHARACTER",    "CHARACTER_00", "TEXTURE",    "EFFECT",
    "FILTER",    "NOPAUSE_FILTER", "NOPAUSE_GUI",  "GUI",          "GUI_00",      "GUI_01",      "SOUND",
    "MOVIE",     "ETC",          "TMP_T_EFC",      "TMP_EFC",      "TMP_T_EFC_EV", "TMP_EFC_EV", "1B_",
    "1C_",       "1D_",          "1E_",            "1F_",
};

// "SystemGroup5".."SystemGroup15" and "Group25".."Group63", built once.
struct GroupNames {
  // text points into this object's own numbered buffers, so a copied GroupNames would still point
  // at the buffers of the one it was copied from.
  char numbered[64][16] = {};
  const char* text[64] = {};
  GroupNames() {
    static const char* const kNamed[] = {"SystemFilter", "SystemShadow", "SystemLight", "SystemFog", "SystemEffect"};
    // Groups 16 to 24 in order; BG is the fourth, hence group 19, the group the draw rules switch.
    static const char* const kGame[] = {"STATIC", "PAUSE",     "CHARACTER",    "BG",          "GUI",
                                        "CAMERA", "COLLISION", "EXCEPT_MOVIE", "MENTAL_GAUGE"};
    for (u32 i = 0; i < 64; ++i) {
      if (i < 5) {
        text[i] = kNamed[i];
      } else if (i < 16) {
        // The longest result, "SystemGroup15", takes 14 bytes with its terminator and fits the
        // 16-byte buffer.
        std::snprintf(numbered[i], sizeof(numbered[i]), "SystemGroup%u", i);
        text[i] = numbered[i];
      } else if (i < 25) {
        text[i] = kGame[i - 16];
      } else {
        std::snprintf(numbered[i], sizeof(numbered[i]), "Group%u", i);
        text[i] = numbered[i];
      }
    }
  }
};
// Filled at run time during static initialization, and the sAppUnit constructor reads it, so the
// unit system must not be built from another static object's constructor that might run earlier.
const GroupNames kGroupNames;

// Packs a slot row's four 0/1 columns into one mask; 1, 1, 0, 0 gives OP_CREATE | OP_GET.
constexpr u32 ops(u32 c, u32 g, u32 d, u32 e) {
  return (c ? u32(sAppUnit::OP_CREATE) : 0u) | (g ? u32(sAppUnit::OP_GET) : 0u) |
         (d ? u32(sAppUnit::OP_DELETE) : 0u) | (e ? u32(sAppUnit::OP_EXIST) : 0u);
}

// Rows land here in list order and the n column does not place them, so the list has to stay in
// the order of the Slot values that index this array.
const sAppUnit::SlotInfo kSlots[sAppUnit::SLOT_NUM] = {
#define KX_APP_UNIT_ROW(n, Name, line, groups, c, g, d, e) \
  {&u##Name::DTI, sAppUnit::line, sAppUnit::groups, ops(c, g, d, e)},
    KX_APP_UNIT_SLOTS(KX_APP_UNIT_ROW)
#undef KX_APP_UNIT_ROW
};

// These are character ids, not model ids; addCharacter moves them from their default line to
// LINE_CHARACTER_00.
const u32 kCharacter00Ids[] = {82, 85, 87, 89};

}  // namespace

// An out-of-range slot yields row 0 instead of an error, so a caller that needs to know must check
// the number first.
const sAppUnit::SlotInfo& sAppUnit::getSlotInfo(u32 slot) { return kSlots[slot < SLOT_NUM ? slot : 0]; }

sAppUnit::sAppUnit() : sUnit(32, 64) {
  // The game's units call one another (the player opens the window, reads
  // the scenario, plays sounds), so their lines move on the game thread.
  for (u32 line = 0; line <= LINE_GAME_LAST; ++line) getMoveLine(line)->setParallel(false);
  // The name table holds 64 entries, so UNIT_GROUP_MAX may not grow beyond that without extending
  // GroupNames.
  for (u32 group = 0; group < UNIT_GROUP_MAX; ++group) getUnitGroup(group)->mName = kGroupNames.text[group];
}

sAppUnit::~sAppUnit() = default;

void sAppUnit::registerProperties(KxPropertyList* list) {
  sUnit::registerProperties(list);
  list->addField<KX_PROP_U32>("mEventID", this, &mEventID);
}

// Past the last line the answer is nullptr, while getGroupName answers with a printable text;
// callers that print a line name have to check it.
const char* sAppUnit::getLineName(u32 line) const { return line < 32 ? kLineNames[line] : nullptr; }

const char* sAppUnit::getGroupName(u32 group) const { return group < 64 ? kGroupNames.text[group] : "*Unknown*"; }

// ---- units ----

cUnit* sAppUnit::createUnit(const KxDTI* dti, u32 line, u64 groupMask, bool atEnd) {
  // Null comes back for a missing class, a class that is not a unit, or a line that does not
  // accept the unit. In each case nothing is left behind, so callers have nothing to clean up.
  if (!dti) return nullptr;
  KxObject* object = dti->newInstance();
  cUnit* unit = kxCast<cUnit>(object);
  if (!unit) {
    delete object;  // a class that is no unit is refused
    return nullptr;
  }
  // The position matters to findUnit, which counts matches from the head of the line.
  const bool added = atEnd ? sUnit::addUnit(line, unit, groupMask) : addUnitTop(line, unit, groupMask);
  if (!added) {
    // Outside every line nobody would ever delete it.
    unit->kill();
    delete unit;
    return nullptr;
  }
  return unit;
}

cUnit* sAppUnit::findUnit(u32 line, const KxDTI* dti, u32 n) {
  MoveLine* moveLine = getMoveLine(line);
  if (!moveLine || !dti) return nullptr;
  Lock lock(this);
  // n counts matching units only, from 0, because the decrement runs only after the class test has
  // passed. With a match, a non-match and a match on the line, n = 1 returns the third unit.
  // Derived classes match too, and the unit's state is not looked at.
  for (cUnit* u = moveLine->getHead(); u; u = u->getNext())
    if (u->getDTI()->isKindOf(dti) && n-- == 0) return u;
  return nullptr;
}

u32 sAppUnit::countUnit(u32 line, const KxDTI* dti) {
  MoveLine* moveLine = getMoveLine(line);
  if (!moveLine || !dti) return 0;
  Lock lock(this);
  u32 count = 0;
  // Uses the same class test as findUnit, so findUnit succeeds for n from 0 to count - 1 as long
  // as the line does not change in between; the lock is released on return.
  for (cUnit* u = moveLine->getHead(); u; u = u->getNext())
    if (u->getDTI()->isKindOf(dti)) ++count;
  return count;
}

void sAppUnit::killAllUnit() {
  // Held over the whole pass, since the loop walks the lists of all lines. It also reads getNext
  // after kill, so it relies on kill leaving the unit linked and allocated.
  Lock lock(this);
  for (u32 line = 0; line < MOVE_LINE_MAX; ++line)
    for (cUnit* u = getMoveLine(line)->getHead(); u; u = u->getNext()) {
      // Units in the static group survive the sweep, whichever line they are on.
      if (u->getUnitGroup() & MASK_STATIC) continue;
      const u32 state = u->getBeFlag();
      // A unit already on its way out is not killed a second time.
      if (state != cUnit::STATE_KILL && state != cUnit::STATE_DEAD) u->kill();
    }
}

// ---- slots ----

void sAppUnit::createSlot(Slot slot) {
  // A filled slot keeps its unit, so repeated calls are harmless but do not restart anything;
  // deleteSlot has to come first for a fresh unit.
  if (slot >= SLOT_NUM || mSlot[slot].get()) return;
  const SlotInfo& info = kSlots[slot];
  // If createUnit fails the slot simply stays empty, and nothing is reported until someone asks
  // for the unit through getSlot.
  mSlot[slot] = createUnit(info.dti, info.line, info.groups, true);
}

cUnit* sAppUnit::getSlot(Slot slot) const {
  if (slot >= SLOT_NUM) return nullptr;
  cUnit* unit = mSlot[slot].get();
  // Scripts reach units that may be absent; such a command does nothing.
  if (!unit) nativeDebugPrintf(KX_DEBUG_ERROR, "[%s]ユニットが生成されていません。\n", kSlots[slot].dti->getName());
  return unit;
}

void sAppUnit::deleteSlot(Slot slot) {
  if (slot >= SLOT_NUM) return;
  if (cUnit* unit = mSlot[slot].get()) {
    // The unit is killed but not deleted here. Clearing the slot at once lets createSlot put a new
    // unit in it without waiting for the old one to go.
    unit->kill();
    mSlot[slot] = nullptr;
  }
}

// Defines a typed getter for the rows whose g column enables it. The static_cast holds because a
// slot is filled from the class in its own row; an empty slot gives a null reference after getSlot
// has logged it.
#define KX_APP_UNIT_GETTER(n, Name, line, groups, c, g, d, e)                                \
  KX_APP_UNIT_IF_##g(cUnitRef<u##Name> sAppUnit::get##Name() const {                         \
    return cUnitRef<u##Name>(static_cast<u##Name*>(getSlot(SLOT_##Name)));                   \
  })
KX_APP_UNIT_SLOTS(KX_APP_UNIT_GETTER)
#undef KX_APP_UNIT_GETTER

void sAppUnit::createCommonGUI() {
  // Calling this again fills only the slots that are empty, as createSlot leaves the others alone.
  createSlot(SLOT_LoadingIconGUI);
  createSlot(SLOT_SkipGUI);
  createSlot(SLOT_BackBtnGUI);
  createSlot(SLOT_ScreenFrameGUI);
}

void sAppUnit::deleteCommonGUI() {
  deleteSlot(SLOT_LoadingIconGUI);
  deleteSlot(SLOT_SkipGUI);
  deleteSlot(SLOT_ScreenFrameGUI);
}

uScene* sAppUnit::createScene(s32 bgNo) {
  // Built directly rather than through createUnit, because the constructor needs the background
  // number and newInstance takes no arguments.
  uScene* scene = new uScene(bgNo);
  if (!scene || !sUnit::addUnit(LINE_LAYOUT, scene, MASK_BG)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "シーンユニット[bg:%d]の生成かライン接続に失敗しました。\n", bgNo);
    delete scene;
    return nullptr;
  }
  return scene;
}

cUnitRef<uScriptPlayer> sAppUnit::createScriptPlayer(s32 playerId) {
  uScriptPlayer* player = new uScriptPlayer(playerId);
  // A player that no line accepted is deleted, and the caller receives an empty reference, so the
  // result must be tested before use.
  if (player && !sUnit::addUnit(LINE_SCRIPT, player, MASK_PAUSE_GUI)) {
    delete player;
    player = nullptr;
  }
  return cUnitRef<uScriptPlayer>(player);
}

cUnitRef<uMsgInput> sAppUnit::createMsgInput() {
  return cUnitRef<uMsgInput>(static_cast<uMsgInput*>(createUnit(&uMsgInput::DTI, LINE_SYSTEM, MASK_PAUSE)));
}

// ---- slots' own operations ----

void sAppUnit::setStateSubPanelCtrlGUI(s32 state) {
  if (uSubPanelCtrlGUI* panel = slotUnit<uSubPanelCtrlGUI>(SLOT_SubPanelCtrlGUI))
    panel->setState(state);
  else
    nativeDebugPrint(KX_DEBUG_ERROR, "sAppUnit::setStateSubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n");
}

s32 sAppUnit::getStateSubPanelCtrlGUI() {
  if (uSubPanelCtrlGUI* panel = slotUnit<uSubPanelCtrlGUI>(SLOT_SubPanelCtrlGUI)) return panel->mState;
  nativeDebugPrint(KX_DEBUG_ERROR, "sAppUnit::getStateSubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n");
  // 0 is also what a caller gets for a real state 0; only the log tells the two apart.
  return 0;
}

bool sAppUnit::isBusySubPanelCtrlGUI() {
  if (uSubPanelCtrlGUI* panel = slotUnit<uSubPanelCtrlGUI>(SLOT_SubPanelCtrlGUI))
    return panel->mStateProc != 0 || panel->isBusy();
  nativeDebugPrint(KX_DEBUG_ERROR, "sAppUnit::isBusySubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n");
  return false;
}

void sAppUnit::createMovieAnime(s32 movieNo, bool wait) {
  // The old movie must go first: two movies never share the slot, and the new one starts without
  // the previous one's settings.
  deleteSlot(SLOT_MovieAnime);
  const SlotInfo& info = kSlots[SLOT_MovieAnime];
  mSlot[SLOT_MovieAnime] = createUnit(info.dti, info.line, info.groups, true);
  // Creation can fail, so the slot is read back before the settings are applied.
  if (uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime)) {
    movie->setAnimeNo(movieNo);
    movie->mHoldAtEnd = wait;
  }
}

void sAppUnit::createMovieAnimeAtOnce(s32 movieNo) {
  createMovieAnime(movieNo, false);
  // Picks up the unit createMovieAnime has just put in the slot, so these settings have to follow
  // that call; made earlier, they would land on the movie being replaced.
  if (uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime)) {
    movie->mFadeFrame = 0;
    movie->mIsImmediate = true;
  }
}

void sAppUnit::endMovieAnime() {
  if (uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime)) movie->requestEnd();
}

void sAppUnit::forceEndMovieAnime() {
  if (uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime)) movie->forceEnd();
}

bool sAppUnit::isReadyMovieAnime() {
  const uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime);
  // A movie created without wait is ready as soon as it exists; one created with wait is ready
  // only while mIsRunning is set. No movie is never ready.
  return movie && (!movie->mHoldAtEnd || movie->mIsRunning);
}

bool sAppUnit::isBusyMovieAnime() {
  const uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime);
  return movie && movie->isExecute();
}

void sAppUnit::setMovieAnimeSkippable(bool on) {
  if (uMovieAnime* movie = slotUnit<uMovieAnime>(SLOT_MovieAnime)) movie->mSkippable = on;
}

bool sAppUnit::isKokoroScopeMode() {
  const uKokoroScope* scope = slotUnit<uKokoroScope>(SLOT_KokoroScope);
  return scope && scope->mMode != 0;
}

s32 sAppUnit::getSpiritVisionTutorial() {
  const uSpiritVision* vision = slotUnit<uSpiritVision>(SLOT_SpiritVision);
  // -1 stands both for no unit and for no tutorial, the same value the start-wait queries below
  // compare with.
  return vision ? vision->mTutorialNo : -1;
}

bool sAppUnit::isSpiritVisionStartWait() {
  const uSpiritVision* vision = slotUnit<uSpiritVision>(SLOT_SpiritVision);
  return vision && vision->isStartWait();
}

bool sAppUnit::isSpiritTutorialBlink() {
  const uSpiritVision* vision = slotUnit<uSpiritVision>(SLOT_SpiritVision);
  return vision && vision->isStartWait() && vision->mTutorialNo != -1;
}

bool sAppUnit::isSpiritVisionStartWaitBusy() {
  const uSpiritVision* vision = slotUnit<uSpiritVision>(SLOT_SpiritVision);
  if (!vision || !vision->isStartWait()) return false;
  // With a tutorial number set, only the tutorial's execution counts and mFinished is not
  // consulted. For example, tutorial 3 still executing is busy in play state 1 and no longer busy
  // in play state 2.
  if (vision->mTutorialNo != -1) return vision->isTutorialExecute() && vision->mPlayState != 2;
  if (vision->mFinished) return false;
  return vision->isExecute() && vision->mPlayState != 2;
}

void sAppUnit::addSpiritAssertionBacklog() {
  uSpiritVision* vision = slotUnit<uSpiritVision>(SLOT_SpiritVision);
  uBackLogGUI* backlog = slotUnit<uBackLogGUI>(SLOT_BackLogGUI);
  if (vision) vision->getAssertionMgr().writeBacklog(backlog);
}

bool sAppUnit::isPointOutMovieBusy() {
  const uPointOutMovie* movie = slotUnit<uPointOutMovie>(SLOT_PointOutMovie);
  // Busy means present and not waiting for the player to point; without a movie the answer is
  // false, so a script waiting on it goes on.
  return movie && !movie->isWaitPointing();
}

bool sAppUnit::isPuzzleBoxPastPhase1() {
  const uPuzzleBox* box = slotUnit<uPuzzleBox>(SLOT_PuzzleBox);
  // The phase is the box's routine step.
  return box && box->mRno > 1;
}

bool sAppUnit::isSkipDecided() {
  const uSkipGUI* skip = slotUnit<uSkipGUI>(SLOT_SkipGUI);
  return skip && skip->mDecided;
}

void sAppUnit::setSkipGUIDisp(bool on) {
  uSkipGUI* skip = slotUnit<uSkipGUI>(SLOT_SkipGUI);
  if (skip) skip->setRoutine(on);
}

void sAppUnit::endStaffRoll() {
  if (uStaffRoll* roll = slotUnit<uStaffRoll>(SLOT_StaffRoll)) roll->end();
}

// ---- drawing ----

namespace {

// The flag number must be 0 to 31, the width of the word; sysBit(7) is 0x80.
constexpr u32 sysBit(u32 flag) { return 1u << flag; }

// The stage's draw switches, first match wins: which system flags of the
// first word turn which of the stage lines and groups off.
struct DrawRule {
  u32 flags;
  bool layoutBg;    // lines 7 and 9, group 19
  bool characters;  // lines 10 and 11
};
// Row order is priority. With flags 8 and 9 both set, the second row wins and the characters stay
// visible, although the third row alone would hide them.
constexpr DrawRule kDrawRules[] = {
    {sysBit(1) | sysBit(2) | sysBit(3) | sysBit(7), true, true},
    {sysBit(8) | sysBit(19), true, false},
    {sysBit(9) | sysBit(10), true, true},
};

}  // namespace

void sAppUnit::updateDrawGroup() {
  // System flags 0-31: the first word of the flag system's SYS set.
  const sAppFlag* flags = sAppFlag::get();
  // Without a flag system the word is 0, so no rule matches and the whole stage is drawn.
  updateDrawGroup(flags ? flags->mSysFlag.mRaw[0] : 0);
}

void sAppUnit::updateDrawGroup(u32 systemWord) {
  // Everything is switched on first, so the result depends on the current word alone. Without
  // this, a line turned off by an earlier call would stay off after its flag was cleared.
  for (u32 line : {LINE_LAYOUT, LINE_BG, LINE_CHARACTER, LINE_CHARACTER_00}) getMoveLine(line)->setDraw(true);
  for (u32 group : {GROUP_BG, GROUP_EXCEPT_MOVIE, GROUP_MENTAL_GAUGE}) setDrawGroup(group, true);
  for (const DrawRule& rule : kDrawRules) {
    if (!(systemWord & rule.flags)) continue;
    if (rule.layoutBg) {
      getMoveLine(LINE_LAYOUT)->setDraw(false);
      getMoveLine(LINE_BG)->setDraw(false);
      setDrawGroup(GROUP_BG, false);
    }
    if (rule.characters) {
      getMoveLine(LINE_CHARACTER)->setDraw(false);
      getMoveLine(LINE_CHARACTER_00)->setDraw(false);
    }
    break;
  }
  // Flag 2 also matches the first rule, so the stage and characters are already off here. A word
  // of 4 hides the EXCEPT_MOVIE group as well, while the mental gauge stays drawn as long as a
  // point-out movie exists and has not finished.
  if (systemWord & sysBit(2)) {
    setDrawGroup(GROUP_EXCEPT_MOVIE, false);
    const uPointOutMovie* movie = slotUnit<uPointOutMovie>(SLOT_PointOutMovie);
    if (!movie || movie->mFinished) setDrawGroup(GROUP_MENTAL_GAUGE, false);
  }
  // This part runs on every call, whatever the flags say. Calling the function twice therefore
  // also updates the gadget and shifts the character's event table twice.
  if (uGadgetGUI* gadget = slotUnit<uGadgetGUI>(SLOT_GadgetGUI)) gadget->update();
  if (uCharacter* character = mId4Character.get()) {
    character->refreshGadgetFace();
    character->shiftEventTable();
  }
}

// ---- characters ----

void sAppUnit::setId4Character(uCharacter* character) { mId4Character = character; }

cUnit* sAppUnit::addCharacter(s32 characterId, s32 modelId, const char* resourcePath) {
  // modelId selects the class and is stored as mResId; characterId selects the line and the
  // gadget. The resource is requested before the character is built, so a failed request has
  // nothing to undo.
  rCharacter* resource = nullptr;
  if (resourcePath) {
    sResource* manager = sResource::get();
    resource = manager ? kxCast<rCharacter>(manager->requestResource(&rCharacter::DTI, resourcePath, 1)) : nullptr;
    // A path that cannot be resolved refuses the character, whereas a null path is allowed and
    // gives a character without a resource.
    if (!resource) return nullptr;
  }
  uCharacter* character = nullptr;
  bool fromTable = false;
  for (const ActCharacterClass& row : gActCharacterClass)
    if (row.id == modelId) {
      KxObject* object = row.dti->newInstance();
      character = kxCast<uCharacter>(object);
      if (!character) delete object;
      // Set even when the instance could not be made, so a failing table class ends in the error
      // below and is not quietly replaced by a plain uCharacter.
      fromTable = true;
      break;
    }
  if (!fromTable) character = new uCharacter(characterId, modelId);
  if (!character) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sAppUnit::addCharacter() uCharacterが生成できませんでした。\nid=%d\n", modelId);
    if (resource) resource->release();
    return nullptr;
  }
  character->setResource(resource);
  character->mResId = modelId;
  // Gives up the reference taken by the request. It must come after setResource, which has to hold
  // its own reference for the character to keep the resource.
  if (resource) resource->release();

  u32 line = character->getDefaultLine();
  // Overrides the class's default line for the listed ids; 85 goes to LINE_CHARACTER_00, 86 stays
  // on its default. A negative id becomes a huge unsigned value and matches none.
  for (u32 id : kCharacter00Ids)
    if (u32(characterId) == id) line = LINE_CHARACTER_00;
  if (!sUnit::addUnit(line, character, MASK_PAUSE_CHARACTER)) {
    delete character;
    return nullptr;
  }
  // Only this character carries the gadget. If the gadget slot is already filled, createSlot keeps
  // that unit and it is attached to the new character.
  if (characterId == 87) {
    createSlot(SLOT_GadgetGUI);
    cUnitRef<uGadgetGUI> gadget(slotUnit<uGadgetGUI>(SLOT_GadgetGUI));
    if (!gadget) {
      // The character is already on its line, so it is killed and left to the unit system rather
      // than deleted as above.
      character->kill();
      return nullptr;
    }
    gadget->setParent(character, 0);
    gadget->setParentFlags(1);
  }
  return character;
}
