/*
 * Drives one script player: it loads a message resource, lets a text object type the page and
 * carries out the commands met on the way. In a frame, move advances the typing and runs the
 * current wait or page-end routine, moveThird turns request flags into jumps, and draw shows the
 * result; only the active player goes through these steps in full. analyze looks up each command
 * in static tables filled by installCommands, and a command that takes time parks the text with
 * setExtendRoutine until endExtendRoutine releases it. saveState and restoreState carry the
 * player's fields through a byte record of fixed layout.
 */
#include "game/script/uScriptPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/special/cGUIObjInsight.h"

KX_DEFINE_DTI(uScriptPlayer, uAppGUI, 0);

namespace {

constexpr u32 kSpace = 0x20, kIdeographicSpace = 0x3000;
constexpr u32 kFullStop = 0x2E, kEllipsisTwo = 0x2025;

// The commands that take time (232 ids), as ranges.
constexpr u16 kWaitRoutineIds[][2] = {
    {3, 4}, {21, 22}, {26, 26}, {30, 33}, {39, 41}, {50, 50}, {52, 52}, {54, 54}, {56, 58}, {60, 63}, {66, 67},
    {71, 71}, {73, 73}, {75, 75}, {77, 79}, {81, 81}, {84, 85}, {88, 98}, {107, 108}, {110, 111}, {119, 120},
    {123, 123}, {126, 127}, {138, 140}, {142, 144}, {149, 149}, {152, 152}, {158, 159}, {162, 162}, {171, 171},
    {173, 175}, {178, 178}, {180, 180}, {184, 184}, {186, 186}, {188, 189}, {191, 192}, {194, 195}, {198, 198},
    {202, 202}, {204, 205}, {208, 209}, {211, 211}, {216, 220}, {223, 227}, {230, 234}, {238, 239}, {243, 243},
    {247, 249}, {253, 255}, {257, 257}, {260, 260}, {265, 265}, {272, 272}, {274, 274}, {277, 277}, {282, 282},
    {284, 285}, {288, 288}, {290, 290}, {293, 294}, {305, 305}, {307, 307}, {314, 314}, {316, 316}, {320, 320},
    {324, 325}, {327, 327}, {340, 340}, {344, 344}, {365, 366}, {368, 368}, {371, 371}, {381, 381}, {384, 384},
    {387, 387}, {393, 397}, {402, 402}, {407, 407}, {423, 423}, {437, 437}, {441, 441}, {463, 463}, {468, 469},
    {475, 476}, {481, 481}, {493, 497}, {511, 511}, {515, 517}, {520, 520}, {523, 523}, {525, 525}, {527, 529},
    {532, 534}, {537, 537}, {539, 540}, {543, 543}, {545, 550}, {557, 557}, {560, 563}, {567, 568}, {570, 571},
    {573, 575}, {579, 580}, {584, 584}, {586, 589}, {592, 592}, {599, 599}, {601, 602}, {610, 610}, {616, 617},
    {622, 622}, {624, 624}, {633, 633}, {644, 646}, {660, 660}, {662, 664}, {700, 702}, {728, 733}, {735, 736},
    {775, 775}, {797, 797},
};

// These tables are indexed by command id and shared by all players. An entry left null makes its
// caller pass over the command. Page-end routines have a table of their own, apart from the wait
// routines.
uScriptPlayer::Handler sHandler[uScriptPlayer::COMMAND_ID_NUM] = {};
uScriptPlayer::Routine sRoutine[uScriptPlayer::COMMAND_ID_NUM] = {};
uScriptPlayer::Routine sPageClear[uScriptPlayer::COMMAND_ID_NUM] = {};

// The player's text is Japanese when language setting 0 is Japanese (id 0).
bool isJapaneseText() {
  // Without a GUI system the text counts as Japanese.
  const sGUI* gui = sGUI::get();
  return !gui || gui->getLanguageId(0) == 0;
}

// The low byte goes first whatever the order of the host, so 0x01020304 is stored as 04 03 02 01
// and readU32 gets the same number back on any machine.
void writeU32(u8* out, u32 offset, u32 v) {
  for (u32 i = 0; i < 4; ++i) out[offset + i] = u8(v >> (8 * i));
}
void writeF32(u8* out, u32 offset, f32 v) {
  u32 w;
  // Copying the bytes keeps the exact bit pattern of the float without breaking the aliasing
  // rules, as a pointer cast would.
  std::memcpy(&w, &v, 4);
  writeU32(out, offset, w);
}
u32 readU32(const u8* in, u32 offset) {
  u32 v = 0;
  for (u32 i = 0; i < 4; ++i) v |= u32(in[offset + i]) << (8 * i);
  return v;
}
f32 readF32(const u8* in, u32 offset) {
  const u32 w = readU32(in, offset);
  f32 v;
  std::memcpy(&v, &w, 4);
  return v;
}
u16 readU16(const u8* in, u32 offset) { return u16(in[offset] | in[offset + 1] << 8); }

// Offsets of the player state record.
enum : u32 {
  // Offsets are in bytes and saveState, checkState and restoreState must agree on them. The gaps
  // at 60 and 176 stay zero through the memset in saveState. The character buffer shows how the
  // fields fit: 128 entries of 4 bytes from 196 end at 708, where the start index follows.
  OFS_ID = 0,
  OFS_FLAG = 4,
  OFS_TYPE = 8,
  OFS_INDEX = 12,
  OFS_LABEL = 16,
  OFS_PAGE = 20,
  OFS_READ_FLAG = 24,
  OFS_DRAW_CHAR_NUM = 28,
  OFS_TALK_CHR = 32,
  OFS_TALK_SE = 36,
  OFS_NAME_TAG = 40,
  OFS_EXCEL_ROW = 44,
  OFS_MACRO_FILE = 48,
  OFS_MACRO_LABEL = 52,
  OFS_TEXT_COLOR = 56,
  OFS_EXTEND = 64,
  OFS_PAGE_CLEAR = 68,
  OFS_AP_RNO = 72,
  OFS_LATE = 76,
  OFS_PARAM = 80,
  OFS_WORK = 148,
  OFS_ROUTINE_NO = 164,
  OFS_ROUTINE_TIMER = 168,
  OFS_AP_ROUTINE_NO = 172,
  OFS_REQ_LABEL = 180,
  OFS_SCENE_JUMP = 184,
  OFS_BRANCH_JUMP = 188,
  OFS_BG_JUMP = 192,
  OFS_DRAW_CHAR = 196,
  OFS_DRAW_START = 708,
  OFS_DRAW_COUNT = 710,
  OFS_LINE_EFFECT = 712,
  OFS_COMMAND_WORD = 716,
  OFS_TEXT_POSITION = 720,
  OFS_TYPING_STATE = 724,
};

}  // namespace

uScriptPlayer::uScriptPlayer() : uAppGUI(kLayoutPath) { nScriptScenario::addPlayer(this); }

uScriptPlayer::uScriptPlayer(s32 playerId) : uAppGUI(kLayoutPath), mID(playerId) { nScriptScenario::addPlayer(this); }

uScriptPlayer::~uScriptPlayer() {
  // The player leaves the scenario's list before anything else is torn down, so the list does not
  // keep a pointer to a destroyed player.
  nScriptScenario::removePlayer(this);
  if (mpMsgRes) mpMsgRes->release();
}

void uScriptPlayer::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_S32>("mID", this, &mID);
  list->addField<KX_PROP_U32>("mFlag[0]", this, &mFlag[0]);
  list->addField<KX_PROP_S32>("mScriptType", this, &mScriptType);
  list->addField<KX_PROP_U32>("mScriptIndex", this, &mScriptIndex);
  list->addField<KX_PROP_U32>("mLabelNo", this, &mLabelNo);
  list->addField<KX_PROP_U32>("mPageNo", this, &mPageNo);
  list->addField<KX_PROP_U32>("mReadFlgPageNo", this, &mReadFlgPageNo);
  list->addField<KX_PROP_U32>("mDrawCharNum", this, &mDrawCharNum);
  list->addField<KX_PROP_S32>("mTalkChrID", this, &mTalkChrID);
  list->addField<KX_PROP_S32>("mTalkTextSE", this, &mTalkTextSE);
  list->addField<KX_PROP_S32>("mTalkNameTagID", this, &mTalkNameTagID);
  list->addField<KX_PROP_U32>("mExcelRow", this, &mExcelRow);
  list->addField<KX_PROP_U32>("mMacroFileNo", this, &mMacroFileNo);
  list->addField<KX_PROP_U32>("mMacroLabel", this, &mMacroLabel);
  list->addField<KX_PROP_U32>("mTextColor", this, &mTextColor);
  list->addField<KX_PROP_U32>("mExtendRoutine", this, &mExtendRoutine);
  list->addField<KX_PROP_U32>("mPageClearType", this, &mPageClearType);
  list->addField<KX_PROP_S32>("mAnalyzePauseRno", this, &mAnalyzePauseRno);
  list->addField<KX_PROP_S32>("mExtendRoutineLateFrame", this, &mExtendRoutineLateFrame);
  list->addField<KX_PROP_S32>("mParam.id", this, &mParam.id);
  list->addField<KX_PROP_U32>("mRoutineNo", this, &mRoutineNo);
  list->addField<KX_PROP_F32>("mRoutineTimer", this, &mRoutineTimer);
  list->addField<KX_PROP_U32>("mApRoutineNo", this, &mApRoutineNo);
  list->addField<KX_PROP_U32>("mReqLabelNo", this, &mReqLabelNo);
  list->addField<KX_PROP_U32>("mSceneJumpNo", this, &mSceneJumpNo);
  list->addField<KX_PROP_U32>("mBranchSceJumpNo", this, &mBranchSceJumpNo);
  list->addField<KX_PROP_U32>("mBgScriptjumpIndex", this, &mBgScriptjumpIndex);
  list->addField<KX_PROP_U32>("mLineEfcPos", this, &mLineEfcPos);
  list->addField<KX_PROP_F32>("mMuzaiPageClearHoldTime", this, &mMuzaiPageClearHoldTime);
}

// ---- life ----

void uScriptPlayer::setup() {
  uAppGUI::setup();
  // The script text is reached step by step, through instance 7, its child 12 and there object 4.
  // Where a step fails the pointer stays null, which the other methods test for.
  cGUIInstance* top = getInstance(7u);
  cGUIInstAnimation* inst = top ? kxCast<cGUIInstAnimation>(top->getInstance(12)) : nullptr;
  if (!inst) nativeDebugPrintf(KX_DEBUG_ERROR, "uScriptPlayer::setup() instance 12 is not an animation.\n");
  // A layout whose object 4 is of another class leaves the player without
  // text: setScript then refuses.
  mpScriptObj = inst ? getObject<cGUIObjScript>(inst, 4) : nullptr;
  if (mpScriptObj) mpScriptObj->setTypingFlag(cGUIObjText::TYPING_EVENT | cGUIObjText::TYPING_GLYPH_EVENT, true);
  const bool japanese = isJapaneseText();
  // The layout uses other object ids for Japanese than for the remaining languages. The order of
  // the three counts, because showInsightText colours them by index and holds back only index 2.
  const s32 insightIds[3] = {japanese ? 12 : 6, japanese ? 13 : 7, japanese ? 11 : 5};
  for (u32 i = 0; i < 3; ++i) {
    mpInsightObj[i] = inst ? kxCast<cGUIObjText>(uAppGUI::getObject<cGUIObject>(inst, insightIds[i])) : nullptr;
    if (!mpInsightObj[i]) continue;
    if (mpInsightObj[i]->getTypingState() == cGUIObjText::STATE_TYPING)
      mpInsightObj[i]->setTypingState(cGUIObjText::STATE_STAY);
    mpInsightObj[i]->setVisible(false);
  }
  updateScreenLayout();
  setPriority(GUI_PRIORITY);
  mNameTag.load();
}

// Gives up what the player holds before the base class ends the unit. mpMsgRes is set to null
// after its release, so the destructor does not release it a second time. The text pointers lead
// into the layout and are cleared too, so that later calls find null and do nothing with them.
void uScriptPlayer::kill() {
  if (mpMsgRes) mpMsgRes->release();
  mpMsgRes = nullptr;
  mNameTag.release();
  mLineEffect = nullptr;
  if (cUnit* relic = mRelicDemo.get()) relic->kill();
  mRelicDemo = nullptr;
  if (sAppUnit* units = sAppUnit::get()) units->deleteMovieAnime();
  mpScriptObj = nullptr;
  for (cGUIObjText*& o : mpInsightObj) o = nullptr;
  uAppGUI::kill();
}

// ---- scripts ----

bool uScriptPlayer::getScriptPath(const char* name, char* out, u32 size) {
  // The output is emptied first and filled only at the end, so every failure with a usable buffer
  // leaves an empty string. The name "abc" becomes script\output\_abc_jpn before the language is
  // replaced.
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!name) return false;
  char path[1024];
  const int n = std::snprintf(path, sizeof path, "%s\\_%s_jpn", "script\\output", name);
  // snprintf returns the length it would have needed, so a value of 1024 or more means that the
  // path was cut; a negative one is an encoding error.
  if (n < 0 || u32(n) >= sizeof path) return false;
  char localized[1024];
  const sGUI* gui = sGUI::get();
  if (gui) {
    if (!gui->replaceLanguagePath(localized, path, 0)) return false;
  } else {
    std::memcpy(localized, path, sizeof path);
  }
  const size_t len = std::strlen(localized);
  // A length equal to size is refused as well, because the terminating zero needs one more byte.
  if (len >= size) return false;
  std::memcpy(out, localized, len + 1);
  return true;
}

// The caller must release a message it gets from here. A resource of another class is released on
// the spot, since the caller receives null and could not do it.
rGUIMessage* uScriptPlayer::loadMessage(const char* path) {
  sResource* manager = sResource::get();
  if (!manager || !path) return nullptr;
  cResource* r = manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW);
  rGUIMessage* message = kxCast<rGUIMessage>(r);
  if (!message && r) r->release();
  return message;
}

// Clears what a new label must not inherit. The whole flag word becomes 0, pending requests and
// FLAG_RUN included, so setScript has to set FLAG_RUN again afterwards. The speaker, talk sound
// and name tag are not touched and carry over from the page before.
void uScriptPlayer::resetState(u32 label) {
  storeFlag(0);
  mPageNo = 0;
  mReadFlgPageNo = NO_READ_FLAG;
  mExtendRoutine = 0;
  mPageClearType = 0;
  mAnalyzePauseRno = 0;
  mExtendRoutineLateFrame = 0;
  mDrawCharNum = 0;
  clearDrawChar();
  mParam = {};
  std::memset(mWork, 0, sizeof mWork);
  mRoutineNo = 0;
  mRoutineTimer = 0.0f;
  mMacroFileNo = 0;
  mMacroLabel = 0;
  mTalkMuteFrame = 0;
  mCommandWord = 0;
  mTextColor = COLOR_WHITE;
  mLabelNo = label;
}

void uScriptPlayer::showScriptText() {
  if (!mpScriptObj) return;
  const char* text = mpMsgRes ? mpMsgRes->getMessage(s32(mLabelNo)) : nullptr;
  // A missing or empty message clears the object, so the previous page does not stay on it.
  if (text && text[0])
    mpScriptObj->setMessage(text, u32(std::strlen(text)));
  else
    mpScriptObj->clearMessage();
}

// Starts a script at a label. When the same script is already loaded and force is off, the
// resource is kept and only the state is reset; otherwise the old one is released before the new
// one is loaded. If that load fails the player is left stopped with no script, so the caller must
// look at the result.
bool uScriptPlayer::setScript(s32 type, u32 index, u32 label, bool force) {
  // Without its text object the player cannot show anything.
  if (!mpScriptObj) return false;
  const char* name = nScriptScenario::getScriptInfo(u32(type), index);
  if (!name) return false;
  // A name the loaded-name field cannot hold would be cut and then never
  // match again: refused.
  if (std::strlen(name) >= SCRIPT_NAME_SIZE) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uScriptPlayer::setScript() script name too long: %s\n", name);
    return false;
  }
  if (force || !mpMsgRes || std::strcmp(name, mScriptName) != 0) {
    stop();
    // stop has just set the label to 0, and showScriptText needs the requested one.
    mLabelNo = label;
    char path[1024];
    if (!getScriptPath(name, path, sizeof path)) return false;
    mpMsgRes = loadMessage(path);
    if (!mpMsgRes) return false;
    std::memcpy(mScriptName, name, std::strlen(name) + 1);
  } else {
    resetState(label);
  }
  showScriptText();
  setPlay(true);
  // Type, index and FLAG_RUN come last because stop zeroes all three, and resetState clears the
  // flag word on the other path.
  mScriptType = type;
  mScriptIndex = index;
  storeFlag(loadFlag() | FLAG_RUN);
  return true;
}

// The script is loaded here just to turn the label name into an index and is released at once.
// Player 0 then starts it, while this player's text is let out of its stay so that it can go on.
// An unknown label name changes nothing on either player.
bool uScriptPlayer::setScriptByLabelName(s32 type, u32 index, const char* labelName) {
  const char* name = nScriptScenario::getScriptInfo(u32(type), index);
  char path[1024];
  if (!name || !labelName || !getScriptPath(name, path, sizeof path)) return false;
  rGUIMessage* message = loadMessage(path);
  if (!message) return false;
  const s32 label = message->getIndex(labelName);
  message->release();
  if (label < 0) return false;
  uScriptPlayer* sub = nScriptScenario::getScriptPlayer(0);
  if (!sub || !sub->setScript(type, index, u32(label), false)) return false;
  if (mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_STAY_CANCEL);
  return true;
}

void uScriptPlayer::stop() {
  if (mpMsgRes) mpMsgRes->release();
  mpMsgRes = nullptr;
  mScriptName[0] = '\0';
  if (mpScriptObj) mpScriptObj->clearMessage();
  mScriptType = 0;
  mScriptIndex = 0;
  setPlay(false);
  resetState(0);
  // This number is reset here and not in resetState, so a jump to another label of the same script
  // keeps it.
  mApRoutineNo = 0;
}

// ---- frame ----

bool uScriptPlayer::isWorking() const {
  return (mFlag[0] & FLAG_RUN) && nScriptScenario::getState() == 1 && !(mFlag[0] & FLAG_ANALYZE_PAUSE);
}

// Works on a copy of the flags and stores it once at the end. Skipping starts only on a read page
// or in skip mode 2, with the window open at height 0 and the skip bit in the input mask. When
// none of the branches applies the flag keeps its value, so a skip under way does not end merely
// because the input bit goes away.
void uScriptPlayer::updateSkip() {
  u32 flag = mFlag[0];
  uMsgWndGUI* window = getMsgWnd();
  uMsgInput* input = nScriptScenario::getMsgInput();
  const s32 skipMode = nScriptScenario::getSkipMode();
  if (flag & FLAG_OPERABLE) {
    flag &= ~FLAG_SKIP;
  } else if (window && window->mBasePos.y != 0.0f) {
    flag &= ~FLAG_SKIP;
  } else if (!window || !window->isOpen() || skipMode == 1) {
    flag &= ~FLAG_SKIP;
  } else if (((flag & FLAG_READ) || skipMode == 2) && input && (input->getInputMask() & uMsgInput::MASK_SKIP)) {
    flag |= FLAG_SKIP;
    input->setTapLatch(true);
  }
  // This comes after the branches so that it overrules a skip they have just switched on.
  if ((nScriptScenario::getSceFlag() & nScriptScenario::SCE_FLAG_NO_SKIP) || (flag & FLAG_TWO_SPEAKERS))
    flag &= ~FLAG_SKIP;
  storeFlag(flag);
}

void uScriptPlayer::move() {
  if (mTalkMuteFrame > 0) --mTalkMuteFrame;
  // Clearing this flag allows a talk sound in the new update; pushDrawChar sets it once it has
  // played one, so a burst of characters does not start one for each.
  storeFlag(loadFlag() & ~FLAG_TALK_SE);
  if (nScriptScenario::getActivePlayerNo() != mID) return;
  const u32 sceFlag = nScriptScenario::getSceFlag();
  if (sceFlag & nScriptScenario::SCE_FLAG_BACKLOG) return;
  // The value is taken before the typing below, whose commands can pause or stop the player; the
  // test after moveAnimation still goes by it.
  const bool working = isWorking();
  if (working) {
    u32 flag = mFlag[0];
    const sAppFlag* flags = sAppFlag::get();
    const bool read = mReadFlgPageNo != NO_READ_FLAG && !(flag & FLAG_TWO_SPEAKERS) && flags &&
                      flags->mReadFlag.is(mReadFlgPageNo);
    flag = read ? flag | FLAG_READ : flag & ~FLAG_READ;
    if (sceFlag & nScriptScenario::SCE_FLAG_NO_SKIP) flag |= FLAG_READ;
    // The read mark must be stored before updateSkip, which reads it back to decide whether the
    // page may be skipped.
    storeFlag(flag);
    updateSkip();
    // A skipping page still types through its commands, each in one update,
    // so that every command runs and shortens its own wait; showing the page
    // at once would pass them over and lose the page-end command.
    if ((mFlag[0] & FLAG_SKIP) && mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_NO_WAIT);
  }
  updateScreenLayout();
  uAppGUI::move();
  // The text goes with the window when it moves aside for a caption.
  if (uMsgWndGUI* window = getMsgWnd(); window && mpScriptObj)
    mpScriptObj->setPositionY(window->mBasePos.y + f32(uMsgWndGUI::getLayoutOffset()));
  // The third pass carries out jump requests, so the layout (and the typing)
  // advances here.
  moveAnimation();
  if (!working || !mpScriptObj) return;
  const u32 state = mpScriptObj->getTypingState();
  if (state == cGUIObjText::STATE_PAGE) {
    updatePageClear();
  } else if (state == cGUIObjText::STATE_STAY) {
    // The count is lowered after this test. With a late count of 2 the first two checks pass the
    // routine by and the third one runs it.
    if (mExtendRoutine != 0 && mExtendRoutineLateFrame == 0) updateExtendRoutine();
    if (mExtendRoutineLateFrame > 0) --mExtendRoutineLateFrame;
  }
}

// Carries out at most one request in a pass, the first that matches in this order, so a stop
// outranks any jump. The jumps wait for this pass because they may replace the text that move is
// still typing.
void uScriptPlayer::moveThird() {
  if (nScriptScenario::getActivePlayerNo() != mID) return;
  if (nScriptScenario::getSceFlag() & nScriptScenario::SCE_FLAG_BACKLOG) return;
  if (!(mFlag[0] & FLAG_RUN) || nScriptScenario::getState() != 1) return;
  const u32 flag = mFlag[0];
  if (flag & FLAG_REQ_STOP) {
    stop();
  } else if (flag & FLAG_REQ_LABEL) {
    // Type and index are passed by value, so they survive the stop inside setScript that zeroes
    // the members.
    setScript(mScriptType, mScriptIndex, mReqLabelNo, false);
  } else if (flag & FLAG_REQ_SUB_LABEL) {
    uScriptPlayer* sub = nScriptScenario::getScriptPlayer(0);
    if (sub) sub->setScript(mScriptType, mScriptIndex, mReqLabelNo, false);
    if (mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_STAY_CANCEL);
  } else if (flag & FLAG_REQ_SCENE) {
    nScriptScenario::jumpScene(mJumpScenarioNo, mJumpSceneNo);
  } else if (flag & FLAG_REQ_BRANCH) {
    setScript(mScriptType, mScriptIndex, mBranchSceJumpNo, false);
  } else if (flag & FLAG_REQ_TITLE) {
    nScriptScenario::returnToTitle();
  } else if (flag & (FLAG_REQ_RESTART_3 | FLAG_REQ_RESTART_4)) {
    nScriptScenario::restart((flag & FLAG_REQ_RESTART_3) ? 3 : 4);
  } else if (flag & FLAG_REQ_BG_SCRIPT) {
    setScript(SCRIPT_TYPE_BG, mBgScriptjumpIndex, 0, false);
  } else if (flag & FLAG_REQ_STORED) {
    s32 stored[3] = {};
    if (nScriptScenario::getStoredScript(stored)) setScript(stored[0], u32(stored[1]), u32(stored[2]), false);
  } else if (flag & FLAG_REQ_LABEL_NAME) {
    setScriptByLabelName(s32(mJumpScriptType), mJumpScriptIndex, mJumpLabelName);
  }
  // The flags are read again because the call above may have replaced them. Storing the copy from
  // the start of the pass would set FLAG_RUN on a player that has just been stopped. Requests that
  // lost to a higher one are dropped with the mask and not kept for the next frame.
  storeFlag(loadFlag() & ~u32(REQUEST_CLEAR_MASK));
}

void uScriptPlayer::draw(cDraw* draw) {
  if (nScriptScenario::getActivePlayerNo() != mID) return;
  if (nScriptScenario::getSceFlag() & nScriptScenario::SCE_FLAG_BACKLOG) return;
  uMsgWndGUI* window = getMsgWnd();
  if (!window || !window->isOpen()) return;
  const sAppFlag* flags = sAppFlag::get();
  sAppUnit* units = sAppUnit::get();
  if (flags && flags->isFlag(0, 2) && units && units->isBusyMovieAnime()) return;
  uAppGUI::draw(draw);
}

// ---- text events ----

void uScriptPlayer::onTypingCharacters(cGUIObjText* text, s32 count) {
  // Other texts of the layout, such as the insight layers, must not add to the count or to the
  // characters used for lip-sync, so the sender is compared first.
  if (text == mpScriptObj) addDrawCharNum(count);
}

void uScriptPlayer::onTypingGlyph(cGUIObjText* text, u32 code) {
  if (text == mpScriptObj) pushDrawChar(code);
}

// Maps a talk type to a sound. Where checkPlaying is true, pushDrawChar does not start the sound
// again while it is still playing. Type 4 depends on the variant: 2 gives number 14 of kind 54,
// and a variant outside 1 to 3 falls back to number 4 of kind 0.
uScriptPlayer::TalkSe uScriptPlayer::getTalkSe(s32 type, bool headphones, s32 variant) {
  switch (type) {
    case 0: return {0, headphones ? 3 : 18, true};
    case 1: return {0, headphones ? 4 : 19, true};
    case 2: return {0, 6, false};
    case 3: return {56, headphones ? 0 : 33, true};
    case 4:
      if (variant >= 1 && variant <= 3) return {54, variant == 1 ? 15 : variant == 2 ? 14 : 16, true};
      return {0, 4, true};
    case 5: return {35, 10, true};
    case 6: return {0, 17, true};
    default: return {};
  }
}

void uScriptPlayer::pushDrawChar(u32 character) {
  // A page longer than the buffer keeps its first 128 characters; the
  // lip-sync test only reads the last two typed, so nothing is lost that
  // matters and nothing is reported.
  if (mDrawCharCount < DRAW_CHAR_NUM) {
    // The slot wraps round the buffer: with start 120 and count 10 the character goes to slot 2 of
    // 128.
    mDrawChar[(mDrawCharStart + mDrawCharCount) % DRAW_CHAR_NUM] = character;
    ++mDrawCharCount;
  }
  // A typed character ends the long-wait mark, which otherwise makes isTalking answer false.
  u32 flag = mFlag[0] & ~FLAG_LONG_WAIT;
  const bool japanese = isJapaneseText();
  if (!(flag & FLAG_TALK_SE)) {
    const u32 sceFlag = nScriptScenario::getSceFlag();
    if ((flag & FLAG_TWO_SPEAKERS) && (sceFlag & nScriptScenario::SCE_FLAG_TWO_SPEAKER_SE)) {
      nScriptScenario::playSe(10, 3);
    } else if (!(sceFlag & nScriptScenario::SCE_FLAG_TALK_MUTE)) {
      const TalkSe se = getTalkSe(mTalkTextSE, nScriptScenario::isHeadphones(), nScriptScenario::getTalkSeVariant());
      const bool space = character == (japanese ? kIdeographicSpace : kSpace);
      // A space is silent and leaves FLAG_TALK_SE clear, so the next character of the same update
      // can still start the sound.
      if (se.kind >= 0 && !space && !(se.checkPlaying && nScriptScenario::isPlayingSe(se.kind, se.no))) {
        nScriptScenario::playSe(se.kind, se.no);
        flag |= FLAG_TALK_SE;
      }
    }
  }
  // In text of the thought colour an opening bracket makes isTalking answer false until the
  // closing one is typed. Japanese text uses the full-width brackets, other languages the ASCII
  // ones.
  if (mTextColor == COLOR_THOUGHT) {
    if (character == (japanese ? 0xFF08u : u32('(')))
      flag |= FLAG_THOUGHT;
    else if (character == (japanese ? 0xFF09u : u32(')')))
      flag &= ~FLAG_THOUGHT;
  }
  storeFlag(flag);
}

// Judges by the last two characters whether the mouth still moves. Outside Japanese a single full
// stop after a letter does not close it, but a second one does: "k." gives true and ".." gives
// false. A letter after a full stop opens it again.
bool uScriptPlayer::isTalkingPunctuation(bool japanese) const {
  if (mDrawCharCount == 0) return false;
  const u32 last = getDrawChar(mDrawCharCount - 1u);
  const bool one = mDrawCharCount == 1;
  const u32 previous = one ? 0 : getDrawChar(mDrawCharCount - 2u);
  if (!japanese) {
    if (one) return !(last == '!' || last == kFullStop);
    if (previous == kFullStop) {
      return !(last == '!' || last == ')' || last == ',' || last == kFullStop || last == '?');
    }
    return last != ')';
  }
  // In Japanese the character 0x2025 closes the mouth at once. The mark 0x3002 closes it only
  // straight after that character; after ordinary text it still counts as talking.
  if (last == kEllipsisTwo) return false;
  if (one) return last != 0xFF01;
  if (previous == kEllipsisTwo)
    return !(last == 0xFF01 || last == 0xFF09 || last == 0xFF1F || last == 0x3001 || last == 0x3002);
  return last != 0xFF09;
}

// Tells whether the given character's mouth should move now. The character must first be a speaker
// of this page; after that each test is one reason for a closed mouth, and the last typed
// characters decide when none applies.
bool uScriptPlayer::isTalking(s32 characterId) const {
  const u32 sceFlag = nScriptScenario::getSceFlag();
  const u32 flag = mFlag[0];
  if (mTalkMuteFrame != 0 || (sceFlag & nScriptScenario::SCE_FLAG_NO_TALK)) return false;
  const sAppFlag* flags = sAppFlag::get();
  if (flag & FLAG_TWO_SPEAKERS) {
    if (characterId != mTalkChrID && characterId != mTalkSubChrID) return false;
  } else if (flags && flags->isFlag(0, 36)) {
    // While this flag is on, the ids 75 to 78 all count as the speaker and mTalkChrID is not
    // looked at.
    if (characterId < 75 || characterId > 78) return false;
  } else if (characterId != mTalkChrID) {
    return false;
  }
  if (mDrawCharCount == 0 || (flag & FLAG_OPERABLE) || mDrawCharNum == 0) return false;
  uMsgWndGUI* window = getMsgWnd();
  if (!window || !window->isOpen() || (sceFlag & (nScriptScenario::SCE_FLAG_DECISION | nScriptScenario::SCE_FLAG_PRESENT)))
    return false;
  if (mExtendRoutine == 220 || mExtendRoutine == 224) return false;
  // A short wait does not close the mouth: with FLAG_WAIT set, a first argument of 30 passes and
  // 31 ends the talking.
  if (((flag & FLAG_WAIT) && s32(mParam.arg[0]) > 30) || (flag & FLAG_THOUGHT)) return false;
  if (mpScriptObj && mpScriptObj->getTypingState() == cGUIObjText::STATE_PAGE) return false;
  if (nScriptScenario::isMentalGaugeBusy() || (flag & FLAG_LONG_WAIT)) return false;
  return isTalkingPunctuation(isJapaneseText());
}

// ---- commands ----

void uScriptPlayer::setHandler(s32 id, Handler handler) {
  if (id >= 0 && u32(id) < COMMAND_ID_NUM) sHandler[id] = handler;
}
// A wait routine with nothing to wait for: its first call releases the text. The command still
// passes through the stay state like the others.
void uScriptPlayer::routineEndAtOnce(uScriptPlayer* player) { player->endExtendRoutine(); }

void uScriptPlayer::setRoutine(s32 id, Routine routine) {
  if (id >= 0 && u32(id) < COMMAND_ID_NUM) sRoutine[id] = routine;
}
uScriptPlayer::Handler uScriptPlayer::getHandler(s32 id) {
  // Command ids are signed, so both ends are tested; an id outside the table gives null and
  // analyze then passes over the command.
  return id >= 0 && u32(id) < COMMAND_ID_NUM ? sHandler[id] : nullptr;
}
uScriptPlayer::Routine uScriptPlayer::getRoutine(s32 id) {
  return id >= 0 && u32(id) < COMMAND_ID_NUM ? sRoutine[id] : nullptr;
}

// Must run before the first command is analysed, since the tables start out null. The setters
// overwrite an entry, so if two groups name the same id the later group wins.
void uScriptPlayer::installCommands() {
  installPageEndCommands();
  installFlowCommands();
  installTextCommands();
  installFadeCommands();
  installSceneCommands();
  installCharacterCommands();
  installMovieCommands();
  installSoundCommands();
  installFlashCommands();
  installTestimonyCommands();
  installCourtCommands();
  installCameraCommands();
  installControlCommands();
  installChapterEndCommands();
  installDetectiveCommands();
  installEventcutCommands();
  installCreditCommands();
  installSpiritCommands();
  installPointOutCommands();
  installInsightCommands();
  installKokoroCommands();
  installComboCommands();
  installInvestigationCommands();
  installFingerprintCommands();
}

uMsgWndGUI* uScriptPlayer::getMsgWnd() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getMsgWndGUI().get() : nullptr;
}

// Both ends of a range belong to it: {30, 33} takes in 30, 31, 32 and 33. checkState relies on
// this list to refuse a saved wait routine with any other id, so a new waiting command must be
// added to it.
bool uScriptPlayer::hasWaitRoutine(u32 id) {
  for (const auto& r : kWaitRoutineIds)
    if (id >= r[0] && id <= r[1]) return true;
  return false;
}

// The setter and the getter use this test in place of a bounds check on their table. A negative id
// turns into a large unsigned number there and matches none of these.
bool uScriptPlayer::isPageClearType(u32 id) {
  return id == 23 || id == 24 || id == 104 || id == 183 || id == 196 || id == 206 || id == 212;
}
void uScriptPlayer::setPageClearRoutine(s32 id, Routine routine) {
  if (isPageClearType(u32(id))) sPageClear[id] = routine;
}
uScriptPlayer::Routine uScriptPlayer::getPageClearRoutine(s32 id) {
  return isPageClearType(u32(id)) ? sPageClear[id] : nullptr;
}
void uScriptPlayer::updatePageClear() {
  // The time is added before the checks below, so it also runs while the controller, the input or
  // the button panel is missing and the page has to wait.
  mRoutineTimer += getDeltaTime();
  // Every page end reads the controller, the input and the panel buttons.
  sAppUnit* units = sAppUnit::get();
  const uSubPanelCtrlGUI* ctrl = units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (!ctrl || !nScriptScenario::getMsgInput() || !ctrl->getButtonGUI()) return;
  if (Routine routine = getPageClearRoutine(s32(mPageClearType))) routine(this);
}

void uScriptPlayer::analyze(const cScriptCommand* record) {
  if (!record) return;
  mExtendRoutine = 0;
  // The record is copied so that a wait routine can still read its arguments in later frames, when
  // the caller's record may be gone.
  mParam = *record;
  // FLAG_OPEN_WINDOW outlives only the commands 41 and 800; any other command clears it before its
  // handler runs.
  if (mParam.id != 41 && mParam.id != 800) storeFlag(loadFlag() & ~FLAG_OPEN_WINDOW);
  if (mParam.id == cScriptCommand::ID_READ_FLAG) {
    mReadFlgPageNo = mParam.arg[0];
    return;
  }
  if (Handler handler = getHandler(mParam.id)) handler(this, record);
}

// Call this while mParam still holds the command, because the routine's id is taken from there.
// Only a typing text is put into the stay state; a text in another state, such as the page end,
// keeps it. A negative delay counts as 0.
void uScriptPlayer::setExtendRoutine(s32 lateFrames) {
  if (mpScriptObj && mpScriptObj->getTypingState() == cGUIObjText::STATE_TYPING)
    mpScriptObj->setTypingState(cGUIObjText::STATE_STAY);
  mExtendRoutine = u32(mParam.id);
  mRoutineNo = 0;
  mRoutineTimer = 0.0f;
  mExtendRoutineLateFrame = lateFrames > 0 ? lateFrames : 0;
  mOnce = false;
}

void uScriptPlayer::updateExtendRoutine() {
  // The time is added before the call, so a routine sees one frame's time, not 0, on its first
  // run.
  mRoutineTimer += getDeltaTime();
  if (Routine routine = getRoutine(s32(mExtendRoutine))) routine(this);
}

// Lets the text go on after a command that took time. Without the cleared id, move would call the
// routine again if the text were still in its stay at the next update.
void uScriptPlayer::endExtendRoutine() {
  if (mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_STAY_CANCEL);
  mExtendRoutine = 0;
  mRoutineNo = 0;
  mRoutineTimer = 0.0f;
}

u32 uScriptPlayer::getTextColor(s32 id) {
  static constexpr u8 kColor[15][3] = {
      {0xFF, 0xFF, 0xFF}, {0xFF, 0x6D, 0x18}, {0x18, 0xD7, 0xFA}, {0x80, 0xFB, 0x0A}, {0xFF, 0xFB, 0x2E},
      {0xFF, 0x30, 0x3F}, {0x00, 0xFF, 0xFF}, {0x80, 0x80, 0x80}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00},
      {0x00, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x00, 0x80, 0x80}, {0x80, 0x00, 0x80}, {0xA7, 0x57, 0xA8},
  };
  // Ids start at 5 and the red byte goes lowest: id 6 is entry 1, FF 6D 18, and gives 0xFF186DFF.
  // An id outside 5 to 19 gives white.
  if (id < 5 || id > 19) return COLOR_WHITE;
  const u8* c = kColor[id - 5];
  return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16 | 0xFF000000u;
}

// ---- shared services ----

// Script arguments index these tables; an index past the end (or negative,
// as unsigned) reads entry 0.
f32 uScriptPlayer::getWaitFrame(u32 index) {
  // Entries are sixtieths of a second and are turned into frames of the current rate: index 3 is
  // 45, which makes 22.5 frames at 30 per second. The result can be a fraction, so compare a timer
  // with it by order and not for equality.
  static constexpr f32 kWait[9] = {0, 15, 30, 45, 60, 80, 120, 180, 4};
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 30.0f;
  return kWait[index < 9 ? index : 0] * fps / 60.0f;
}

f32 uScriptPlayer::getShortWaitFrame(u32 index) {
  // Entries use the same unit as in getWaitFrame: index 6 is 40 here, or 20 frames at 30 per
  // second, against 120 and 60 frames there.
  static constexpr f32 kWait[9] = {0, 5, 10, 15, 20, 30, 40, 50, 4};
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 30.0f;
  return kWait[index < 9 ? index : 0] * fps / 60.0f;
}

u32 uScriptPlayer::getFadeTime(u32 index) { return index < 8 ? ::getFadeTime(s32(index)) : 0u; }

void uScriptPlayer::setBgmVolume(u32 volume, u32 timeIndex) { nScriptScenario::setBgmScriptVolume(volume, getFadeTime(timeIndex)); }

// Starts a fade on one of the first two master faders, where level 0 is clear and 1 is fully
// covered. A fade-in ignores the given colour, keeps the fader's own and does nothing when the
// level is already 0. A fade-out is left out only when the fader already covers fully in the same
// colour.
void uScriptPlayer::requestFaderColor(u32 fader, u32 color, bool fadeIn, f32 time) {
  sAppFade* fade = sAppFade::get();
  uMasterFader* f = fade && fader < 2 ? fade->mpMasterFader[fader].get() : nullptr;
  if (!f) return;
  const KxColor c(u8(color), u8(color >> 8), u8(color >> 16), u8(color >> 24));
  const f32 level = f->mValue.x;
  if (fadeIn) {
    if (level > 0.0f) f->request(f->getColor(), 1.0f, 0.0f, time);
  } else if (level < 1.0f || !(f->getColor() == c)) {
    f->request(c, 0.0f, 1.0f, time);
  }
}

void uScriptPlayer::requestFadeColor(u32 mode, u32 color, bool fadeIn, f32 time) {
  if (mode > 1) return;
  requestFaderColor(0, color, fadeIn, time);
}

// Colour type 0 fades in, 1 to 6 fade out to a table colour, and a higher type or a mode above 1
// does nothing. The low byte is the first component, so 0xFF0000FF is split into FF, 00, 00 and
// FF.
void uScriptPlayer::requestFade(u32 colorType, u32 mode, f32 time) {
  static constexpr u32 kColor[7] = {0, 0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u, 0xFFD5FEECu};
  if (mode > 1) return;
  if (colorType == 0) {
    requestFaderColor(0, 0, true, time);
  } else if (colorType <= 6) {
    requestFaderColor(0, kColor[colorType], false, time);
  }
}

bool uScriptPlayer::isFading() const {
  const sAppFade* fade = sAppFade::get();
  if (!fade) return false;
  // All master faders are asked, not just number 0 that requestFade uses, so a fade begun
  // elsewhere also keeps a waiting script back.
  for (const cUnitRef<uMasterFader>& ref : fade->mpMasterFader)
    if (const uMasterFader* f = ref.get(); f && f->isBusy()) return true;
  return false;
}

void uScriptPlayer::requestStatementJump(u32 statement) {
  s32 label = 0;
  // A statement without a label leaves the player as it is, with no jump requested.
  if (!nScriptScenario::getStatementLabel(statement, &label)) return;
  requestLabelJump(label);
}

void uScriptPlayer::requestLabelJump(s32 label) {
  // The label is only noted here and moveThird makes the jump, so a command can ask for it while
  // its own text is being typed. A second request before that pass replaces the label of the
  // first.
  mReqLabelNo = u32(label);
  storeFlag(loadFlag() | FLAG_REQ_LABEL);
}

// Holds the text without ending the script: FLAG_RUN stays set, but isWorking turns false, so move
// leaves skipping and routines alone. The pause routine's step starts from 0 each time, and its id
// goes back to 0 when the pause ends.
void uScriptPlayer::setAnalyzePause(bool on, s32 routineNo) {
  const u32 flag = loadFlag();
  storeFlag(on ? flag | FLAG_ANALYZE_PAUSE : flag & ~FLAG_ANALYZE_PAUSE);
  if (mpScriptObj) mpScriptObj->setPause(on);
  mApRoutineNo = 0;
  mAnalyzePauseRno = on ? routineNo : 0;
}

// Shows one message in three layers at the height of the script text, each in its own colour, and
// recolours the script text as well. An empty or missing label clears the layers but still makes
// them visible, so hideInsightText has to follow in either case to bring the colour back.
void uScriptPlayer::showInsightText(u32 label) {
  static const KxColor kLayer[3] = {{0x35, 0x35, 0x35, 0xFF}, {0xA6, 0xA6, 0xA6, 0xFF}, {0x00, 0xD7, 0xB5, 0xFF}};
  const char* text = mpMsgRes ? mpMsgRes->getMessage(s32(label)) : nullptr;
  for (u32 i = 0; i < 3; ++i) {
    cGUIObjText* o = mpInsightObj[i];
    if (!o) continue;
    if (text && text[0])
      o->setMessage(text, u32(std::strlen(text)));
    else
      o->clearMessage();
    o->setColor(kLayer[i]);
    if (mpScriptObj) o->setPositionY(mpScriptObj->getPositionY());
    o->setVisible(true);
    o->request(cGUIObjText::REQUEST_STAY_CANCEL);
    if (i == 2 && o->getTypingState() == cGUIObjText::STATE_TYPING) {
      // Paused it stays: the resume request just set would end the pause at once.
      o->setTypingFlag(cGUIObjText::REQUEST_STAY_CANCEL, false);
      o->setTypingState(cGUIObjText::STATE_STAY);
    }
  }
  if (mpScriptObj) mpScriptObj->setColor(KxColor(0xEE, 0x00, 0x00, 0xFF));
}

void uScriptPlayer::hideInsightText() {
  for (cGUIObjText* o : mpInsightObj) {
    if (!o) continue;
    o->clearMessage();
    if (o->getTypingState() == cGUIObjText::STATE_TYPING) o->setTypingState(cGUIObjText::STATE_IDLE);
    o->setVisible(false);
    if (auto* mirror = kxCast<cGUIObjInsight>(o)) {
      // A driving mirror hid the script text's glyphs: they show again.
      if (mirror->isMirrorEnable() && mirror->getMirrorMode() == cGUIObjInsight::MIRROR_DRIVE && mpScriptObj)
        cGUIObjInsight::showAllGlyphs(mpScriptObj);
      // The mirror is switched off after the test above, which needs to know whether it was still
      // on.
      mirror->setMirrorEnable(false);
    }
  }
  if (mpScriptObj) mpScriptObj->setColor(KxColor(255, 255, 255, 255));
}

// ---- state record ----

void uScriptPlayer::saveState(u8* out) const {
  if (!out) return;
  std::memset(out, 0, STATE_SIZE);
  const u32 flag = mFlag[0];
  writeU32(out, OFS_ID, u32(mID));
  writeU32(out, OFS_FLAG, flag);
  writeU32(out, OFS_TYPE, u32(mScriptType));
  writeU32(out, OFS_INDEX, mScriptIndex);
  writeU32(out, OFS_LABEL, mLabelNo);
  // A player that is not running stores page 0 whatever mPageNo still holds.
  writeU32(out, OFS_PAGE, (flag & FLAG_RUN) ? mPageNo : 0);
  writeU32(out, OFS_READ_FLAG, mReadFlgPageNo);
  writeU32(out, OFS_DRAW_CHAR_NUM, mDrawCharNum);
  writeU32(out, OFS_TALK_CHR, u32(mTalkChrID));
  writeU32(out, OFS_TALK_SE, u32(mTalkTextSE));
  writeU32(out, OFS_NAME_TAG, u32(mTalkNameTagID));
  writeU32(out, OFS_EXCEL_ROW, mExcelRow);
  writeU32(out, OFS_MACRO_FILE, mMacroFileNo);
  writeU32(out, OFS_MACRO_LABEL, mMacroLabel);
  writeU32(out, OFS_TEXT_COLOR, mTextColor);
  writeU32(out, OFS_EXTEND, mExtendRoutine);
  writeU32(out, OFS_PAGE_CLEAR, mPageClearType);
  writeU32(out, OFS_AP_RNO, u32(mAnalyzePauseRno));
  writeU32(out, OFS_LATE, u32(mExtendRoutineLateFrame));
  writeU32(out, OFS_PARAM, u32(mParam.id));
  for (u32 i = 0; i < cScriptCommand::ARG_NUM; ++i) writeU32(out, OFS_PARAM + 4 + 4 * i, mParam.arg[i]);
  std::memcpy(out + OFS_PARAM + 36, mParam.str, cScriptCommand::STRING_SIZE);
  for (u32 i = 0; i < 4; ++i) writeU32(out, OFS_WORK + 4 * i, mWork[i]);
  writeU32(out, OFS_ROUTINE_NO, mRoutineNo);
  writeF32(out, OFS_ROUTINE_TIMER, mRoutineTimer);
  writeU32(out, OFS_AP_ROUTINE_NO, mApRoutineNo);
  writeU32(out, OFS_REQ_LABEL, mReqLabelNo);
  writeU32(out, OFS_SCENE_JUMP, mSceneJumpNo);
  writeU32(out, OFS_BRANCH_JUMP, mBranchSceJumpNo);
  writeU32(out, OFS_BG_JUMP, mBgScriptjumpIndex);
  for (u32 i = 0; i < DRAW_CHAR_NUM; ++i) writeU32(out, OFS_DRAW_CHAR + 4 * i, mDrawChar[i]);
  out[OFS_DRAW_START] = u8(mDrawCharStart);
  out[OFS_DRAW_START + 1] = u8(mDrawCharStart >> 8);
  out[OFS_DRAW_COUNT] = u8(mDrawCharCount);
  out[OFS_DRAW_COUNT + 1] = u8(mDrawCharCount >> 8);
  writeU32(out, OFS_LINE_EFFECT, mLineEffect.get() ? mLineEfcPos : 0xFFFFFFFFu);
  writeU32(out, OFS_COMMAND_WORD, mCommandWord);
  u32 position = 0xFFFFFFFFu, state = 0;
  if (mpScriptObj) {
    // Only the low 32 bits of the typing position are kept. Without a text object all ones is
    // stored instead, and restoreState then leaves the position alone.
    const u64 p = mpScriptObj->getTypingPosition();
    position = u32(p);
    state = mpScriptObj->getTypingState();
  }
  writeU32(out, OFS_TEXT_POSITION, position);
  writeU32(out, OFS_TYPING_STATE, state);
}

// Checks the record without changing anything, so that restoreState can refuse it before it has
// touched the player.
bool uScriptPlayer::checkState(const u8* in, s32 playerId) {
  if (!in) return false;
  // Another player's record would leave two players of one number.
  if (s32(readU32(in, OFS_ID)) != playerId) return false;
  const u32 flag = readU32(in, OFS_FLAG);
  if (flag & FLAG_RUN) {
    // The script must exist only for a player that was running; a stopped one does not load it.
    if (!nScriptScenario::getScriptInfo(readU32(in, OFS_TYPE), readU32(in, OFS_INDEX))) return false;
  }
  // The start is an index and must stay below 128, while the count may be 128 itself, which is a
  // full buffer. Greater values would make the reads of the character buffer wrong.
  if (readU16(in, OFS_DRAW_START) >= DRAW_CHAR_NUM || readU16(in, OFS_DRAW_COUNT) > DRAW_CHAR_NUM) return false;
  const u32 extend = readU32(in, OFS_EXTEND);
  if (extend != 0 && !hasWaitRoutine(extend)) return false;
  const u32 pageClear = readU32(in, OFS_PAGE_CLEAR);
  if (pageClear != 0 && !isPageClearType(pageClear)) return false;
  const s32 line = s32(readU32(in, OFS_LINE_EFFECT));
  if (line < -1 || line > 2) return false;
  if (readU32(in, OFS_TYPING_STATE) > cGUIObjText::STATE_DISP) return false;
  // A time that is not a number compares false with every limit, so a routine waiting for it to
  // pass one would not end.
  if (!std::isfinite(readF32(in, OFS_ROUTINE_TIMER))) return false;
  return true;
}

// Needs setup to have run, since setScript refuses without the text object. The script is started
// first and the fields are read afterwards, because starting it resets most of them.
bool uScriptPlayer::restoreState(const u8* in) {
  if (!checkState(in, mID)) return false;
  mID = s32(readU32(in, OFS_ID));
  const u32 flag = readU32(in, OFS_FLAG);
  storeFlag(flag);
  if (flag & FLAG_RUN) {
    if (!setScript(s32(readU32(in, OFS_TYPE)), readU32(in, OFS_INDEX), readU32(in, OFS_LABEL), false)) return false;
    const u32 position = readU32(in, OFS_TEXT_POSITION);
    if (mpScriptObj && position != 0xFFFFFFFFu)
      mpScriptObj->setTypingPosition(s32(position), readU32(in, OFS_TYPING_STATE));
    // setScript has cleared the flag word and set FLAG_RUN, so the saved flags are stored a second
    // time.
    storeFlag(flag);
  }
  // setScript started the layout playing; a player saved in a pause is halted again.
  if (flag & FLAG_ANALYZE_PAUSE) setPlay(false);
  mPageNo = readU32(in, OFS_PAGE);
  mReadFlgPageNo = readU32(in, OFS_READ_FLAG);
  mDrawCharNum = readU32(in, OFS_DRAW_CHAR_NUM);
  mTalkChrID = s32(readU32(in, OFS_TALK_CHR));
  mTalkTextSE = s32(readU32(in, OFS_TALK_SE));
  mTalkNameTagID = s32(readU32(in, OFS_NAME_TAG));
  mExcelRow = readU32(in, OFS_EXCEL_ROW);
  mMacroFileNo = readU32(in, OFS_MACRO_FILE);
  mMacroLabel = readU32(in, OFS_MACRO_LABEL);
  mTextColor = readU32(in, OFS_TEXT_COLOR);
  mExtendRoutine = readU32(in, OFS_EXTEND);
  mPageClearType = readU32(in, OFS_PAGE_CLEAR);
  mAnalyzePauseRno = s32(readU32(in, OFS_AP_RNO));
  mExtendRoutineLateFrame = s32(readU32(in, OFS_LATE));
  mParam.id = s32(readU32(in, OFS_PARAM));
  for (u32 i = 0; i < cScriptCommand::ARG_NUM; ++i) mParam.arg[i] = readU32(in, OFS_PARAM + 4 + 4 * i);
  std::memcpy(mParam.str, in + OFS_PARAM + 36, cScriptCommand::STRING_SIZE);
  // The last byte is forced to zero because the record's bytes are copied as they come and may
  // hold no end of string.
  mParam.str[cScriptCommand::STRING_SIZE - 1] = '\0';
  for (u32 i = 0; i < 4; ++i) mWork[i] = readU32(in, OFS_WORK + 4 * i);
  mRoutineNo = readU32(in, OFS_ROUTINE_NO);
  mRoutineTimer = readF32(in, OFS_ROUTINE_TIMER);
  mApRoutineNo = readU32(in, OFS_AP_ROUTINE_NO);
  mReqLabelNo = readU32(in, OFS_REQ_LABEL);
  mSceneJumpNo = readU32(in, OFS_SCENE_JUMP);
  mBranchSceJumpNo = readU32(in, OFS_BRANCH_JUMP);
  mBgScriptjumpIndex = readU32(in, OFS_BG_JUMP);
  for (u32 i = 0; i < DRAW_CHAR_NUM; ++i) mDrawChar[i] = readU32(in, OFS_DRAW_CHAR + 4 * i);
  mDrawCharStart = readU16(in, OFS_DRAW_START);
  mDrawCharCount = readU16(in, OFS_DRAW_COUNT);
  mCommandWord = readU32(in, OFS_COMMAND_WORD);
  const u32 line = readU32(in, OFS_LINE_EFFECT);
  mLineEfcPos = line;
  // The record holds the line and not the effect itself, so the effect is created anew, after all
  // other fields of the player are back.
  if (line != 0xFFFFFFFFu) nScriptScenario::createLineEffect(this, line);
  return true;
}
